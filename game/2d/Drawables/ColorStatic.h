#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Static.h"

#include <cstdint>
#include <string>

// The library's static drawn with a tint its owner changes at run time, and transparent to the mouse: symbols
// whose colour carries meaning.
class CColorStatic : public NK2dLib::CStatic
{
public:
    CColorStatic(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CColorStatic() override;

    const std::string& GetClassName() const override;
    // The static's copy, then the colour.
    void CopyTo(NK2dLib::CDrawable* other) override;
    // The animation in the drawable's render mode and the colour; both go back as they were afterwards.
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnHitTest(NK2dLib::CHitTestMessage& message) override;

    void SetColor(std::uint32_t colour) { m_colour = colour; }
    std::uint32_t GetColor() const { return m_colour; }

private:
    std::uint32_t m_colour = 0xFFFFFFFFu;
};
