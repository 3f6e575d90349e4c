/*
 * Declares the single-line text box, with the numbers its records use and the state kept for
 * justified text. Owners set text, font and look, and OnDraw reads them on each draw. Setters that
 * call InvalidateLayout mark the stored words and gap as stale, while the inline colour and
 * vertical alignment setters leave them alone, because LayoutJustified does not use those values.
 */
#pragma once

#include "Drawable.h"
#include "ResourceRef.h"
#include "ScreenPoint.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CFont;

// A one-line text label: one text in one font on an optional background with four border strips, with a
// shadow or an outline, aligned inside the box or spread over its width word by word.
class CTextBox : public CDrawable
{
public:
    // These numbers are written to records, so they must not change. CTextBoxEx also hands a
    // piece's shadow type straight to SetEffectKind, which reads it by this numbering.
    enum EEffect : std::int32_t
    {
        EFFECT_NONE = 0,
        EFFECT_OUTLINE = 1,
        EFFECT_SHADOW = 2,
        EFFECT_SHADOW_UP_LEFT = 3,
    };
    // Stored in records by number. OnDraw centres the text for a value not listed here.
    enum EHorizontal : std::int32_t
    {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
        ALIGN_JUSTIFIED = 3,
    };
    // Stored in records by number. Property files reach only the first three; VALIGN_FULL_HEIGHT
    // centres without regard to the borders.
    enum EVertical : std::int32_t
    {
        VALIGN_CENTER = 0,
        VALIGN_TOP = 1,
        VALIGN_BOTTOM = 2,
        VALIGN_FULL_HEIGHT = 3,
    };
    // Border indices.
    enum EBorder : int
    {
        // Index into m_borderWidths and m_borderColours, and the order of both in a record.
        // DrawBorders paints in a different order.
        BORDER_TOP = 0,
        BORDER_RIGHT = 1,
        BORDER_BOTTOM = 2,
        BORDER_LEFT = 3,
    };

    // Current layout, the one Save writes: two names, a string id, nine shared fields and the
    // borders.
    static constexpr std::uint32_t kRecordSize = 600;
    // Smaller than version 1, although it adds borders, because its shared fields start at byte
    // 268 and not at 520.
    static constexpr std::uint32_t kRecordSizeV2 = 344;
    static constexpr std::uint32_t kRecordSizeV1 = 564;
    // Size of a name field in the record; a new name must leave room for the closing zero.
    static constexpr std::uint32_t kNameSize = 256;
    // The gap of a justified layout that has to be made again.
    static constexpr float kLayoutInvalid = -1.0f;

    CTextBox(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CTextBox() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    // Also the name by which the drawable factory is asked for this class.
    const std::string& GetClassName() const override;
    // The "TEXTBOX<id>" section; an empty name resets the box instead.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // Neither the font nor the text is stored.
    bool Save(CChunkStream& stream) override;
    // Leaves the text untouched.
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnSize(CSizeMessage& message) override;

    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    void SetFont(const CResourceRef& font);
    // May be null; OnDraw then paints the background and borders only.
    CFont* GetFont() const;
    void SetEffectKind(std::int32_t kind);
    std::int32_t GetEffectKind() const { return m_effectKind; }
    void SetEffectSize(std::int32_t size);
    std::int32_t GetEffectSize() const { return m_effectSize; }
    void SetTextOffset(const CScreenPoint& offset);
    const CScreenPoint& GetTextOffset() const { return m_textOffset; }
    void SetHorizontalAlignment(std::int32_t alignment);
    std::int32_t GetHorizontalAlignment() const { return m_horizontalAlignment; }
    void SetVerticalAlignment(std::int32_t alignment) { m_verticalAlignment = alignment; }
    std::int32_t GetVerticalAlignment() const { return m_verticalAlignment; }
    void SetTextColor(std::uint32_t colour) { m_textColour = colour; }
    std::uint32_t GetTextColor() const { return m_textColour; }
    void SetEffectColor(std::uint32_t colour) { m_effectColour = colour; }
    std::uint32_t GetEffectColor() const { return m_effectColour; }
    void SetBackgroundColor(std::uint32_t colour) { m_backgroundColour = colour; }
    std::uint32_t GetBackgroundColor() const { return m_backgroundColour; }
    void SetBorderColor(int index, std::uint32_t colour);
    std::uint32_t GetBorderColor(int index) const;
    void SetBorderWidth(int index, std::int32_t width);
    std::int32_t GetBorderWidth(int index) const;

    // The justified layout: the words (each with its leading blanks) and their widths, and the gap between them.
    void LayoutJustified();
    // The gap doubles as the valid flag. The exact float comparison works because InvalidateLayout
    // stores this same constant.
    bool IsLayoutValid() const { return m_gap != kLayoutInvalid; }
    float GetGap() const { return m_gap; }
    float GetGapFraction() const { return m_gapFraction; }
    const std::vector<std::u16string>& GetWords() const { return m_words; }
    const std::vector<std::int32_t>& GetWordWidths() const { return m_wordWidths; }

private:
    void InvalidateLayout() { m_gap = kLayoutInvalid; }
    void DrawBorders(CRenderData& context);
    // Needs a font; x and y are the text position before any effect shift.
    void DrawRun(CRenderData& context, const char16_t* text, std::int32_t x, std::int32_t y);

    std::u16string m_text;
    CResourceRef m_font;
    std::int32_t m_effectKind = EFFECT_NONE;
    std::int32_t m_effectSize = 0;
    std::array<std::int32_t, 4> m_borderWidths{};
    std::uint32_t m_textColour = 0xFF000000u;
    std::uint32_t m_effectColour = 0xFF000000u;
    std::uint32_t m_backgroundColour = 0;
    std::array<std::uint32_t, 4> m_borderColours{};
    // Pixels between words, fraction included. OnDraw uses the whole part directly and spreads the
    // fraction.
    float m_gap = kLayoutInvalid;
    float m_gapFraction = 0.0f;
    // Runs parallel to m_wordWidths: entry i of one belongs to entry i of the other, so both are
    // filled and cleared together.
    std::vector<std::u16string> m_words;
    std::vector<std::int32_t> m_wordWidths;
    CScreenPoint m_textOffset;
    std::int32_t m_horizontalAlignment = ALIGN_CENTER;
    std::int32_t m_verticalAlignment = VALIGN_CENTER;
};
} // namespace NK2dLib
