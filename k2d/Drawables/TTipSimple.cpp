/*
 * Draws a text tooltip with a background, four borders and an optional text effect, and sizes
 * itself to the text. Load fills the colours, the font and a packed style word, from which
 * StyleField takes the border widths and the effect. Layout measures the text and stores the size
 * and m_textPosition, which OnDraw then uses, so a change of text must be followed by
 * UpdateLayout. SetFont and SetTextMargin do the layout themselves.
 */
#include "TTipSimple.h"

#include "ByteReader.h"
#include "ControlResources.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "Font.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "VersionedFileException.h"

#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kTooltipSource[] = "K2d\\TTipSimple.cpp";
const char kTooltipNoName[] = "-none-";

// Where each border's width lies in the style word, by side (top, right, bottom, left).
constexpr int kTooltipWidthShift[4] = {0, 12, 8, 4};
// The border colours are kept top, left, bottom, right.
enum ETooltipColour : int
{
    // Left and right trade places against the side order of the width table, so a side number must
    // not be used as an index into m_borderColours.
    TOOLTIP_TOP = 0,
    TOOLTIP_LEFT = 1,
    TOOLTIP_BOTTOM = 2,
    TOOLTIP_RIGHT = 3,
};
} // namespace

CTTipSimple::CTTipSimple(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CTTipDrawable(name, parent, definitionId), m_animation("", this)
{
}

CTTipSimple::~CTTipSimple() = default;

CDrawable* CTTipSimple::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CTTipSimple>(windowName, parent, file);
}

CDrawable* CTTipSimple::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CTTipSimple>(windowName, parent);
}

bool CTTipSimple::Load(CChunkStream& stream)
{
    if (!CTTipDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    try
    {
        stream.Read(record, kRecordSize);
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    CByteReader reader(record, kRecordSize);
    // The style starts at byte 12, three colours follow from 16 and the border colours from 28, up
    // to the font name at 44.
    reader.Seek(12);
    m_style = reader.U32();
    m_backgroundColour = reader.U32();
    m_textColour = reader.U32();
    m_effectColour = reader.U32();
    for (std::uint32_t& colour : m_borderColours)
        colour = reader.U32();

    const std::string animationName = FixedFieldText(record + 300, kAnimationNameSize);
    // An empty or placeholder name means no animation. One that is named but fails to load ends
    // the load before the font is looked at.
    if (animationName != kTooltipNoName && !animationName.empty() &&
        !LoadAnimationFile(m_animation, animationName.c_str()))
        return false;

    const std::string fontName = FixedFieldText(record + 44, kFontNameSize);
    if (fontName == kTooltipNoName || fontName.empty())
        return true;
    try
    {
        CResourceRef font = AcquireSharedFont(fontName);
        // The held reference is replaced when the font differs; the same font keeps the existing
        // one.
        if (font.Get() != m_font.Get())
            m_font = font;
    }
    catch (const CExceptionResNotAdded&)
    {
        // The failure is logged but not final: a font held from before stays in use and makes the
        // load succeed.
        DebugPrint(g_pErrorLog, kTooltipSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                   fontName.c_str());
    }
    return m_font.Get() != nullptr;
}

bool CTTipSimple::Save(CChunkStream&)
{
    // Nothing goes to the stream, not even the base record, and the result is still success.
    return true;
}

void CTTipSimple::SetFont(const CResourceRef& font)
{
    if (font.Get() != m_font.Get())
        m_font = font;
    // Runs even for an unchanged font, and does nothing visible until there is text to measure.
    UpdateLayout();
}

CFont* CTTipSimple::GetFont() const
{
    return SharedFont(m_font);
}

void CTTipSimple::SetTextMargin(std::uint8_t margin)
{
    m_textMargin = margin;
    Layout(g_pRenderer2D);
}

std::int32_t CTTipSimple::GetBorderWidth(int side) const
{
    // Guards the table lookup; a side outside 0 to 3 counts as having no border.
    if (side < 0 || side > 3)
        return 0;
    return StyleField(kTooltipWidthShift[side]);
}

void CTTipSimple::UpdateLayout()
{
    Layout(g_pRenderer2D);
}

void CTTipSimple::Layout(CRenderer2D* renderer)
{
    CFont* font = GetFont();
    // With nothing to measure, the former size and text position stay.
    if (!font || GetText().empty())
        return;
    CScreenRect measured;
    font->MeasureText(renderer, GetText().c_str(), measured);
    const std::int32_t textWidth = std::abs(measured.right - measured.left);
    const std::int32_t textHeight = std::abs(measured.bottom - measured.top);
    const std::int32_t top = GetBorderWidth(SIDE_TOP);
    const std::int32_t right = GetBorderWidth(SIDE_RIGHT);
    const std::int32_t bottom = GetBorderWidth(SIDE_BOTTOM);
    const std::int32_t left = GetBorderWidth(SIDE_LEFT);
    // The margin counts on both sides of the width but not in the height. Borders of 2, a margin
    // of 4 and text of 50 by 16 give a width of 2 + 2 + 50 + 8 = 62 and a height of 2 + 2 + 16 =
    // 20.
    const std::int32_t width = right + left + textWidth + 2 * m_textMargin;
    const std::int32_t height = top + bottom + textHeight;
    SetSize(width, height);
    m_animation.SetSizeFromCorners(CScreenRect(0, 0, width, height));
    m_textPosition.x = (width + right + left - textWidth) / 2;
    m_textPosition.y = (height + std::abs(measured.top) - top - bottom) / 2;
}

void CTTipSimple::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    if (!context || !context->GetRenderer2D())
        return;
    CRenderer2D* renderer = context->GetRenderer2D();
    const CScreenPoint origin = context->GetOrigin();
    const std::int32_t width = std::abs(m_rect.Width());
    const std::int32_t height = std::abs(m_rect.Height());
    // The top byte is the alpha, so a fully transparent background is skipped.
    if ((m_backgroundColour >> 24) != 0)
    {
        renderer->SetColor(m_backgroundColour);
        renderer->DrawRect(origin.x, origin.y, width, height);
    }
    // The borders go over the background, and where they meet the later one wins: left covers top,
    // bottom covers left, and right covers both corners on its side. Changing the order changes
    // the corner colours.
    const std::int32_t top = GetBorderWidth(SIDE_TOP);
    if (top != 0)
    {
        renderer->SetColor(m_borderColours[TOOLTIP_TOP]);
        renderer->DrawRect(origin.x, origin.y, width, top);
    }
    const std::int32_t left = GetBorderWidth(SIDE_LEFT);
    if (left != 0)
    {
        renderer->SetColor(m_borderColours[TOOLTIP_LEFT]);
        renderer->DrawRect(origin.x, origin.y, left, height);
    }
    const std::int32_t bottom = GetBorderWidth(SIDE_BOTTOM);
    if (bottom != 0)
    {
        renderer->SetColor(m_borderColours[TOOLTIP_BOTTOM]);
        // Measured back from the far edge so the border lies inside the tooltip: a height of 20
        // and a border of 2 start it at row 18.
        renderer->DrawRect(origin.x, origin.y + height - bottom, width, bottom);
    }
    const std::int32_t right = GetBorderWidth(SIDE_RIGHT);
    if (right != 0)
    {
        renderer->SetColor(m_borderColours[TOOLTIP_RIGHT]);
        renderer->DrawRect(origin.x + width - right, origin.y, right, height);
    }

    CFont* font = GetFont();
    const std::u16string& text = GetText();
    if (text.empty() || !font)
        return;
    // The distance of the effect in pixels and its kind; a distance of zero turns the effect off
    // whatever the kind.
    const std::int32_t d = StyleField(20);
    const std::int32_t kind = StyleField(24);
    const CScreenPoint at = m_textPosition;
    if (d != 0)
    {
        if (kind == 1)
        {
            // An outline: the text is drawn in the effect colour at all eight neighbouring
            // offsets, leaving out the middle, where the real text goes.
            const int steps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
            for (const auto& step : steps)
                font->DrawText(*context, text.c_str(), CScreenPoint(at.x + step[0] * d, at.y + step[1] * d),
                               m_effectColour, false);
        }
        else if (kind == 2)
            font->DrawText(*context, text.c_str(), CScreenPoint(at.x + d, at.y + d), m_effectColour, false);
        else if (kind == 3)
            font->DrawText(*context, text.c_str(), CScreenPoint(at.x - d, at.y - d), m_effectColour, false);
    }
    // Drawn last so that the text lies on top of its outline or shadow.
    font->DrawText(*context, text.c_str(), at, m_textColour, false);
}
} // namespace NK2dLib
