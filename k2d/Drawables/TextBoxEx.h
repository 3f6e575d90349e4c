#pragma once

#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"
#include "SigC.h"
#include "TextPiece.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CFont;
class CTextBox;
class CTextLayouter;

// The rich-text box: its mark-up text laid out inside its rectangle as child text boxes and graphics, over an
// optional background fill and inside an optional four-sided border, which a child text box draws.
class CTextBoxEx : public CDrawable
{
public:
    // State flags.
    static constexpr std::uint8_t kHasFont = 1;
    static constexpr std::uint8_t kLaidOut = 2;
    static constexpr std::uint8_t kHasBorderBox = 4;

    enum EHorizontal : std::int32_t
    {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
        ALIGN_BLOCK = 3,
    };
    enum EVertical : std::int32_t
    {
        VALIGN_CENTER = 0,
        VALIGN_TOP = 1,
        VALIGN_BOTTOM = 2,
    };
    enum EShadow : std::int32_t
    {
        SHADOW_NONE = 0,
        SHADOW_OUTLINE = 1,
        SHADOW_BR = 2,
        SHADOW_TL = 3,
    };
    // Border indices.
    enum EBorder : int
    {
        BORDER_TOP = 0,
        BORDER_RIGHT = 1,
        BORDER_BOTTOM = 2,
        BORDER_LEFT = 3,
    };

    static constexpr std::uint32_t kRecordSize = 596;
    static constexpr std::uint32_t kNameSize = 512;

    CTextBoxEx(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CTextBoxEx() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool Load(CChunkStream& stream) override;
    // Writes the font name it keeps and no string id.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnCreate(CCreateMessage& message) override;

    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetText() const { return m_text; }
    // Lays the text out again now and remakes the children; nothing before the box is created.
    void UpdateLayout();
    // Removes the layout's children; the next draw lays the text out again.
    void DestroySubBoxes();
    std::int32_t GetLayoutBottom() const { return m_layoutBottom; }

    CFont* GetFont() const;
    const CResourceRef& GetFontRef() const { return m_font; }
    const std::string& GetFontName() const { return m_fontName; }
    std::uint8_t GetLayoutFlags() const { return m_layoutFlags; }
    const std::vector<CTextPiece>& GetPieces() const { return m_pieces; }
    const std::vector<CTextBox*>& GetSubBoxes() const { return m_subBoxes; }

    void SetTextOrigin(const CScreenPoint& origin) { m_textOrigin = origin; }
    const CScreenPoint& GetTextOrigin() const { return m_textOrigin; }
    void SetBackgroundColor(std::uint32_t colour) { m_backgroundColour = colour; }
    std::uint32_t GetBackgroundColor() const { return m_backgroundColour; }
    void SetDefaultTextColor(std::uint32_t colour) { m_defaultTextColour = colour; }
    std::uint32_t GetDefaultTextColor() const { return m_defaultTextColour; }
    void SetDefaultShadowColor(std::uint32_t colour) { m_defaultShadowColour = colour; }
    std::uint32_t GetDefaultShadowColor() const { return m_defaultShadowColour; }
    void SetHorizontalAlignment(std::int32_t alignment) { m_horizontalAlignment = alignment; }
    std::int32_t GetHorizontalAlignment() const { return m_horizontalAlignment; }
    void SetVerticalAlignment(std::int32_t alignment) { m_verticalAlignment = alignment; }
    std::int32_t GetVerticalAlignment() const { return m_verticalAlignment; }
    void SetBorderWidth(int index, std::int32_t width);
    std::int32_t GetBorderWidth(int index) const;
    void SetBorderColor(int index, std::uint32_t colour);
    std::uint32_t GetBorderColor(int index) const;
    void SetDefaultShadowType(std::int32_t type) { m_defaultShadowType = type; }
    std::int32_t GetDefaultShadowType() const { return m_defaultShadowType; }
    void SetDefaultShadowSize(std::int32_t size) { m_defaultShadowSize = size; }
    std::int32_t GetDefaultShadowSize() const { return m_defaultShadowSize; }

    // Emitted after every layout, the one of a box without a font too.
    SigC::Signal<void> LayoutChanged;

private:
    friend class CTextLayouter;

    void CreateSubBoxes();
    void CreateBorderBox();
    // Makes the child of a graphic piece from its screen file; nothing when the file yields no drawable.
    void CreateGraphic(const CTextPiece& piece, std::vector<CDrawable*>& backgrounds);

    std::uint8_t m_layoutFlags = 0;
    std::u16string m_text;
    CResourceRef m_font;
    std::string m_fontName;
    std::vector<CTextPiece> m_pieces;
    CScreenPoint m_textOrigin;
    std::uint32_t m_backgroundColour = 0;
    std::uint32_t m_defaultTextColour = 0xFF000000u;
    std::uint32_t m_defaultShadowColour = 0xFF000000u;
    std::int32_t m_horizontalAlignment = ALIGN_CENTER;
    std::int32_t m_verticalAlignment = VALIGN_TOP;
    std::array<std::int32_t, 4> m_borderWidths{};
    std::array<std::uint32_t, 4> m_borderColours{};
    std::int32_t m_defaultShadowType = SHADOW_NONE;
    std::int32_t m_defaultShadowSize = 0;
    std::int32_t m_layoutBottom = 0;
    std::vector<CTextBox*> m_subBoxes;
};
} // namespace NK2dLib
