#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"

#include <cstdint>
#include <string>

// A coloured area of a screen: the start colour over the background colour, which is drawn first when it is not
// fully transparent. Its screen record carries no colours; a new one draws colour 0, which shows nothing.
class CColorGradient : public NK2dLib::CDrawable
{
public:
    CColorGradient(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CColorGradient() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    void SetColors(std::uint32_t start, std::uint32_t background)
    {
        m_startColour = start;
        m_backgroundColour = background;
    }
    std::uint32_t GetStartColor() const { return m_startColour; }
    std::uint32_t GetBackgroundColor() const { return m_backgroundColour; }

private:
    std::uint32_t m_startColour = 0;
    std::uint32_t m_backgroundColour = 0;
};
