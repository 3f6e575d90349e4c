#pragma once

#include "Animation.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "TTipDrawable.h"

#include <array>
#include <cstdint>
#include <string>

class CRenderer2D;

namespace NK2dLib
{
class CFont;

// The library's tooltip: a box with a background, four borders of their own width and colour, and the text in
// a shared font with an optional outline or shadow.
class CTTipSimple : public CTTipDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 564;
    static constexpr std::uint32_t kFontNameSize = 256;
    static constexpr std::uint32_t kAnimationNameSize = 264;
    static constexpr std::uint32_t kDefaultStyle = 0x021F1111u;

    // Border sides of GetBorderWidth.
    enum ESide : int
    {
        SIDE_TOP = 0,
        SIDE_RIGHT = 1,
        SIDE_BOTTOM = 2,
        SIDE_LEFT = 3,
    };

    CTTipSimple(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CTTipSimple() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    bool Load(CChunkStream& stream) override;
    // The tooltip is made by the program, never kept in a screen: nothing is written.
    bool Save(CChunkStream& stream) override;
    void OnDraw(CDrawMessage& message) override;
    void UpdateLayout() override;

    void SetFont(const CResourceRef& font);
    CFont* GetFont() const;
    void SetTextMargin(std::uint8_t margin);
    std::uint8_t GetTextMargin() const { return m_textMargin; }
    std::int32_t GetBorderWidth(int side) const;
    // Sizes the box to the text and centres the text in it; nothing without a font or a text.
    void Layout(CRenderer2D* renderer);

    std::uint32_t GetStyle() const { return m_style; }
    void SetStyle(std::uint32_t style) { m_style = style; }
    // Top, left, bottom, right.
    std::uint32_t GetBorderColor(int index) const { return m_borderColours[static_cast<std::size_t>(index)]; }
    void SetBorderColor(int index, std::uint32_t colour) { m_borderColours[static_cast<std::size_t>(index)] = colour; }
    const CScreenPoint& GetTextPosition() const { return m_textPosition; }
    CAnimation& GetAnimation() { return m_animation; }
    // Set by the program once it has made the tooltip.
    void SetEffectColor(std::uint32_t colour) { m_effectColour = colour; }
    std::uint32_t GetEffectColor() const { return m_effectColour; }
    void SetBackgroundColor(std::uint32_t colour) { m_backgroundColour = colour; }
    std::uint32_t GetBackgroundColor() const { return m_backgroundColour; }
    void SetTextColor(std::uint32_t colour) { m_textColour = colour; }
    std::uint32_t GetTextColor() const { return m_textColour; }

private:
    std::int32_t StyleField(int shift) const { return static_cast<std::int32_t>((m_style >> shift) & 15u); }

    CResourceRef m_font;
    CAnimation m_animation;
    std::uint32_t m_style = kDefaultStyle;
    std::array<std::uint32_t, 4> m_borderColours{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    std::uint32_t m_effectColour = 0x80FFFFFFu;
    std::uint32_t m_backgroundColour = 0xFF808080u;
    std::uint32_t m_textColour = 0xFF000000u;
    CScreenPoint m_textPosition;
    std::uint8_t m_textMargin = 1;
};
} // namespace NK2dLib
