#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"

#include <cstdint>
#include <string>

// The translucent loading bar of the battle overlays: a dark background over the whole drawable and a red bar
// from the left as long as the value's share of the maximum.
class CShipLoadProgress : public NK2dLib::CDrawable
{
public:
    CShipLoadProgress(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CShipLoadProgress() override;

    // The drawable's copy, then maximum, value and both colours.
    void CopyTo(NK2dLib::CDrawable* other) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    void SetMaximum(std::int32_t maximum) { m_maximum = maximum; }
    // A value above the maximum is ignored.
    void SetValue(std::int32_t value);

    std::int32_t GetMaximum() const { return m_maximum; }
    std::int32_t GetValue() const { return m_value; }
    std::uint32_t GetBackgroundColor() const { return m_backgroundColour; }
    std::uint32_t GetBarColor() const { return m_barColour; }

private:
    std::int32_t m_maximum = 0;
    std::int32_t m_value = 0;
    std::uint32_t m_backgroundColour = 0xA0000000u;
    std::uint32_t m_barColour = 0xA0C80000u;
};
