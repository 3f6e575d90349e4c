/*
 * Draws one line of text over a background colour and four border strips, and loads, saves and
 * copies the properties behind it. LoadProperties takes them from an ini section and Load from a
 * versioned binary record. OnDraw paints background, borders and text in that order and works out
 * the text position from the alignments on each draw. Only justified text needs stored state:
 * LayoutJustified splits it into words and computes a gap, and a gap equal to kLayoutInvalid marks
 * that result as stale. Changes to its inputs reset the gap, and the next justified draw computes
 * it again.
 */
#include "TextBox.h"

#include "Application.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "Font.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "VersionedFileException.h"

#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kTextBoxSource[] = "K2d\\TextBox.cpp";
const char kTextBoxNoFont[] = "-none-";
// The top byte is alpha, so this colour is opaque, but it shows only once a border width is set,
// as the widths start at 0.
constexpr std::uint32_t kTextBoxBorderColour = 0xFF002046u;
constexpr std::size_t kTextBoxValueSize = 8192;

// Where a record layout keeps its string id, its offset and whether it holds the borders.
struct STextBoxLayout
{
    std::uint32_t size;
    // Byte offset of the string id, or -1 for a layout that has none.
    std::int32_t stringId;
    // Byte offset of the text offset, the first of nine 4-byte fields that the three layouts share
    // in the same order.
    std::size_t offset;
    // True when four border colours and then four border widths follow the shared fields.
    bool borders;
};

// Every version number other than 1 and 2 gets the current layout. The shared fields take 36 bytes
// and the borders 32, which leaves 8 bytes at the end of each record: 520 + 36 + 8 = 564, 268 + 36
// + 32 + 8 = 344 and 524 + 36 + 32 + 8 = 600.
STextBoxLayout TextBoxLayoutOf(std::uint32_t version)
{
    if (version == 1)
        return {CTextBox::kRecordSizeV1, -1, 520, false};
    if (version == 2)
        return {CTextBox::kRecordSizeV2, 260, 268, true};
    return {CTextBox::kRecordSize, 516, 524, true};
}

// The font list beside a property file: its folder (up to the last '/', else the last '\'), then "/fonts.ini".
std::string TextBoxFontList(const std::string& iniFile)
{
    // The forward slash is tried first: "ui/menu.ini" gives "ui/fonts.ini", and "ui\menu.ini"
    // gives the same through the second search.
    std::size_t separator = iniFile.rfind('/');
    if (separator == std::string::npos)
        separator = iniFile.rfind('\\');
    const std::string folder = separator == std::string::npos ? std::string() : iniFile.substr(0, separator);
    return folder + "/fonts.ini";
}
} // namespace

CTextBox::CTextBox(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    // The qualified call makes plain that this class's own version runs; during construction a
    // virtual call would not reach a derived override anyway.
    CTextBox::ResetProperties();
}

CTextBox::~CTextBox()
{
    m_words.clear();
    m_wordWidths.clear();
}

CDrawable* CTextBox::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    CDrawable* box = LoadDrawableInstance<CTextBox>(windowName, parent, file);
    // A null result is logged and still returned, so the caller has to test for it.
    if (!box)
        DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Couldn't load Textbox Properties!\n",
                   windowName.c_str());
    return box;
}

CDrawable* CTextBox::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CTextBox>(windowName, parent);
}

CDrawable* CTextBox::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                          const char* iniFile)
{
    return CreateDrawableWithProperties<CTextBox>(windowName, parent, definitionId, iniFile);
}

const std::string& CTextBox::GetClassName() const
{
    static const std::string name = "CTextBox";
    return name;
}

// Restores the built-in look of everything except m_text, which keeps its value; CTextBoxEx sets
// the text right after calling this on a new sub-box. The words and widths are emptied together
// with the gap, so no part of an old justified layout survives.
void CTextBox::ResetProperties()
{
    SetSize(100, 25);
    SetPosition(0, 0);
    m_font = CResourceRef();
    m_effectKind = EFFECT_NONE;
    m_effectSize = 0;
    m_borderWidths.fill(0);
    m_textColour = 0xFF000000u;
    m_effectColour = 0xFF000000u;
    m_backgroundColour = 0;
    m_borderColours.fill(kTextBoxBorderColour);
    m_gap = kLayoutInvalid;
    m_gapFraction = 0.0f;
    m_words.clear();
    m_wordWidths.clear();
    m_textOffset = CScreenPoint(0, 0);
    m_horizontalAlignment = ALIGN_CENTER;
    m_verticalAlignment = VALIGN_CENTER;
}

// Reads the section key by key, each with its own default, so a missing key gets that default and
// not the box's present value. Some defaults differ from ResetProperties: the text colour is white
// here and black there. The result is true on each return, even when the font could not be loaded.
bool CTextBox::LoadProperties(const char* iniFile)
{
    if (!iniFile || !*iniFile)
    {
        ResetProperties();
        return true;
    }
    // A box with definition id 12 reads the section "TEXTBOX12".
    char section[32];
    std::snprintf(section, sizeof section, "TEXTBOX%d", m_definitionId);
    // A property file that cannot be read is the caller's to handle.
    CResourceRef held = AcquireDefinitionFile(iniFile);
    // The reader is obtained from the held reference, which stays in scope until the last key is
    // read. Without a reader the box keeps its present properties.
    CIniReader* reader = DefinitionReader(held);
    if (!reader)
        return true;
    char value[kTextBoxValueSize] = {};

    if (reader->GetString(section, "Size", "100 25", value, sizeof value) != 0)
    {
        int width = 0;
        int height = 0;
        // Both numbers must parse or the old size stays. Signs are dropped, so "-120 30" makes a
        // box of 120 by 30.
        if (std::sscanf(value, "%d %d", &width, &height) == 2)
            SetSize(std::abs(width), std::abs(height));
    }
    if (reader->GetString(section, "Pos", "0 0", value, sizeof value) != 0)
    {
        int x = 0;
        int y = 0;
        if (std::sscanf(value, "%d %d", &x, &y) == 2)
            SetPosition(x, y);
    }
    if (reader->GetString(section, "Special", "none", value, sizeof value) != 0)
    {
        // A word other than "shadow" or "outline" means no effect. Both effects get a size of one
        // pixel, and the up-left shadow cannot be chosen from a property file.
        const std::string word = TrimDefinitionWord(value);
        m_effectKind = EFFECT_NONE;
        m_effectSize = 0;
        if (word == "shadow")
        {
            m_effectKind = EFFECT_SHADOW;
            m_effectSize = 1;
        }
        else if (word == "outline")
        {
            m_effectKind = EFFECT_OUTLINE;
            m_effectSize = 1;
        }
        InvalidateLayout();
    }
    if (reader->GetString(section, "HAlign", "center", value, sizeof value) != 0)
    {
        const std::string word = TrimDefinitionWord(value);
        // An unknown word falls back to centred. Justified text has no word here and has to come
        // from a record, a copy or SetHorizontalAlignment.
        m_horizontalAlignment = word == "left" ? ALIGN_LEFT : word == "right" ? ALIGN_RIGHT : ALIGN_CENTER;
        InvalidateLayout();
    }
    if (reader->GetString(section, "VAlign", "vcenter", value, sizeof value) != 0)
    {
        const std::string word = TrimDefinitionWord(value);
        // The layout is not invalidated, because LayoutJustified does not use the vertical
        // alignment.
        m_verticalAlignment = word == "top" ? VALIGN_TOP : word == "bottom" ? VALIGN_BOTTOM : VALIGN_CENTER;
    }
    // The default -1 converts to 0xFFFFFFFF, opaque white.
    m_textColour = static_cast<std::uint32_t>(reader->GetInt(section, "TextColor0", -1));
    m_effectColour =
        static_cast<std::uint32_t>(reader->GetInt(section, "TextColor2", static_cast<std::int32_t>(0xFF000000u)));
    // The background is kept under the key "BorderCol4"; without that key it becomes opaque black,
    // whereas ResetProperties makes it transparent.
    m_backgroundColour =
        static_cast<std::uint32_t>(reader->GetInt(section, "BorderCol4", static_cast<std::int32_t>(0xFF000000u)));
    const std::int32_t fontId = reader->GetInt(section, "Font", -1);
    if (fontId != -1 && g_pResourceFileNames)
    {
        // The font list has to be named before the id is looked up, since the id is resolved to a
        // file name through it.
        g_pResourceFileNames->SetFontBaseName(TextBoxFontList(iniFile).c_str());
        char fontFile[CResourceFileNames::kPathSize] = {};
        if (g_pResourceFileNames->GetFontFileName(fontId, fontFile))
        {
            try
            {
                CResourceRef font = AcquireSharedFont(fontFile);
                // Setting the font would throw away the justified layout, so this is skipped when
                // the box already holds the same resource.
                if (font.Get() != m_font.Get())
                    SetFont(font);
            }
            catch (const CExceptionResNotAdded&)
            {
                // The box keeps the font it had, and loading goes on.
                DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                           fontFile);
            }
            catch (const CExceptionHashValCollision&)
            {
                DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                           fontFile);
            }
        }
    }
    return true;
}

// Reads the base part, then one record whose layout depends on the stream's version, and picks the
// fields out by offset. A missing string or a font that was not added is only logged; false is
// returned only when the base part or the record cannot be read.
bool CTextBox::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    const std::uint32_t version = stream.GetVersion();
    const STextBoxLayout layout = TextBoxLayoutOf(version);
    // Sized for the largest of the three layouts, so the shorter ones fit too; only layout.size
    // bytes are read and parsed.
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, layout.size, kTextBoxSource, m_windowName, "text box"))
        return false;
    CByteReader reader(record, layout.size);
    reader.Seek(layout.offset);
    m_textOffset.x = reader.I32();
    m_textOffset.y = reader.I32();
    m_textColour = reader.U32();
    m_effectColour = reader.U32();
    m_backgroundColour = reader.U32();
    m_effectKind = reader.I32();
    // A negative size is skipped and the box keeps the one it had. The value is consumed either
    // way, so the fields after it stay in step.
    if (const std::int32_t size = reader.I32(); size >= 0)
        m_effectSize = size;
    m_horizontalAlignment = reader.I32();
    m_verticalAlignment = reader.I32();
    if (layout.borders)
    {
        for (std::uint32_t& colour : m_borderColours)
            colour = reader.U32();
        for (std::int32_t& width : m_borderWidths)
            width = reader.I32();
    }
    else
        m_borderWidths.fill(0);
    InvalidateLayout();

    if (layout.stringId < 0)
        DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Old format Textbox. Loaded without StringID!\n",
                   m_windowName.c_str());
    else
    {
        // The id lies before the fields already read, so the reader has to go back: to 516 in the
        // current layout and 260 in version 2.
        reader.Seek(static_cast<std::size_t>(layout.stringId));
        const std::int32_t id = reader.I32();
        if (id == -1)
            DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Textbox loaded without StringID!\n",
                       m_windowName.c_str());
        else if (g_pApplication)
        {
            std::u16string text;
            // The text changes only when the string was found; otherwise the box keeps what it
            // had.
            if (g_pApplication->LoadString(static_cast<std::uint32_t>(id), text))
                SetText(text);
        }
    }

    // The font name follows the 4-byte size word in each layout, so this needs no offset from the
    // table.
    const std::string fontName = FixedFieldText(record + 4, kNameSize);
    if (fontName == kTextBoxNoFont || fontName.empty())
        DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Textbox loaded without Font!\n", m_windowName.c_str());
    else
    {
        try
        {
            SetFont(AcquireSharedFont(fontName));
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kTextBoxSource, __LINE__, "(%s): Couldn't load font %s\n", m_windowName.c_str(),
                       fontName.c_str());
        }
    }
    return true;
}

// Writes the current layout whatever version the box was loaded from. The two names, the id -1 and
// the zero word are placeholders: 4 + 256 + 256 + 4 + 4 = 524 bytes, just where TextBoxLayoutOf
// looks for the first field. The field order must stay the same as in Load.
bool CTextBox::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    char name[kNameSize] = {};
    std::snprintf(name, sizeof name, "%s", kTextBoxNoFont);
    out.Bytes(name, kNameSize);
    char idName[kNameSize] = {};
    std::snprintf(idName, sizeof idName, "%s", "ID_NONE");
    out.Bytes(idName, kNameSize);
    // Load takes -1 as "no string", so the text has to be set again after loading.
    out.I32(-1);
    out.U32(0);
    out.I32(m_textOffset.x);
    out.I32(m_textOffset.y);
    out.U32(m_textColour);
    out.U32(m_effectColour);
    out.U32(m_backgroundColour);
    out.I32(m_effectKind);
    out.I32(m_effectSize);
    out.I32(m_horizontalAlignment);
    out.I32(m_verticalAlignment);
    for (std::uint32_t colour : m_borderColours)
        out.U32(colour);
    for (std::int32_t width : m_borderWidths)
        out.I32(width);
    // Fills the record from 592 bytes up to kRecordSize, 600.
    out.Zeros(8);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

// The base part is copied to a drawable of any class, the rest only to another CTextBox. The
// target shares the font resource through its own reference.
void CTextBox::CopyTo(CDrawable* other)
{
    if (!other)
        return;
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CTextBox*>(other);
    if (!target || target == this)
        return;
    target->m_text = m_text;
    target->m_font = m_font;
    target->m_effectKind = m_effectKind;
    // A negative size is not passed on; the target then keeps its own.
    if (m_effectSize >= 0)
        target->m_effectSize = m_effectSize;
    target->m_textOffset = m_textOffset;
    target->m_backgroundColour = m_backgroundColour;
    target->m_horizontalAlignment = m_horizontalAlignment;
    target->m_verticalAlignment = m_verticalAlignment;
    target->m_textColour = m_textColour;
    target->m_effectColour = m_effectColour;
    target->m_borderColours = m_borderColours;
    target->m_borderWidths = m_borderWidths;
    // Gap, words and widths are copied as one set, because a valid gap promises that the words and
    // widths belong to the text.
    target->m_gap = m_gap;
    target->m_gapFraction = m_gapFraction;
    target->m_words = m_words;
    target->m_wordWidths = m_wordWidths;
}

void CTextBox::OnSize(CSizeMessage& message)
{
    // The justified gap depends on the box width, so a new size makes it stale.
    InvalidateLayout();
    CDrawable::OnSize(message);
}

// Paints the strips inside the box: with a height of 25 and a bottom width of 2 the bottom strip
// starts at row 23. The strips run the full length of their side and overlap at the corners, where
// the later one is painted on top, so the order decides the corner colours: right over top, left
// over top, bottom over both sides.
void CTextBox::DrawBorders(CRenderData& context)
{
    CRenderer2D* renderer = context.GetRenderer2D();
    const CScreenPoint& origin = context.GetOrigin();
    const std::int32_t width = std::abs(m_rect.Width());
    const std::int32_t height = std::abs(m_rect.Height());
    const int order[] = {BORDER_TOP, BORDER_RIGHT, BORDER_LEFT, BORDER_BOTTOM};
    for (int side : order)
    {
        const std::int32_t w = m_borderWidths[static_cast<std::size_t>(side)];
        if (w == 0)
            continue;
        renderer->SetColor(m_borderColours[static_cast<std::size_t>(side)]);
        switch (side)
        {
        case BORDER_TOP:
            renderer->DrawRect(origin.x, origin.y, width, w);
            break;
        case BORDER_RIGHT:
            renderer->DrawRect(origin.x + width - w, origin.y, w, height);
            break;
        case BORDER_LEFT:
            renderer->DrawRect(origin.x, origin.y, w, height);
            break;
        default:
            renderer->DrawRect(origin.x, origin.y + height - w, width, w);
            break;
        }
    }
}

// Paints the effect copies first and the text last, so that the text lies on top. The font is used
// without a null test; OnDraw returns before calling this when there is none. An unknown effect
// kind paints just the text.
void CTextBox::DrawRun(CRenderData& context, const char16_t* text, std::int32_t x, std::int32_t y)
{
    CFont* font = GetFont();
    const std::int32_t e = m_effectSize;
    switch (m_effectKind)
    {
    case EFFECT_OUTLINE:
    {
        // The eight neighbours at distance e. With e = 2 and the text at (10, 10) the copies run
        // from (8, 8) to (12, 12).
        const int steps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& step : steps)
            font->DrawText(context, text, CScreenPoint(x + step[0] * e, y + step[1] * e), m_effectColour, false);
        break;
    }
    case EFFECT_SHADOW:
        font->DrawText(context, text, CScreenPoint(x + e, y + e), m_effectColour, false);
        break;
    case EFFECT_SHADOW_UP_LEFT:
        font->DrawText(context, text, CScreenPoint(x - e, y - e), m_effectColour, false);
        break;
    default:
        break;
    }
    font->DrawText(context, text, CScreenPoint(x, y), m_textColour, false);
}

void CTextBox::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    if (!context || !context->GetRenderer2D())
        return;
    CRenderer2D* renderer = context->GetRenderer2D();
    const CScreenPoint origin = context->GetOrigin();
    const std::int32_t width = std::abs(m_rect.Width());
    const std::int32_t height = std::abs(m_rect.Height());
    renderer->SetColor(m_backgroundColour);
    // A colour with zero alpha would be invisible, so the rectangle is left out; this is the case
    // for the value ResetProperties sets.
    if ((m_backgroundColour >> 24) != 0)
        renderer->DrawRect(origin.x, origin.y, width, height);
    // Borders come before the font test, so a box without a font still shows its frame.
    DrawBorders(*context);
    CFont* font = GetFont();
    if (!font)
        return;

    CScreenRect measured;
    font->MeasureText(renderer, m_text.c_str(), measured);
    const std::int32_t textWidth = std::abs(measured.right - measured.left);
    const std::int32_t e = m_effectSize;
    const std::int32_t k = m_effectKind;
    const std::int32_t top = m_borderWidths[BORDER_TOP];
    const std::int32_t right = m_borderWidths[BORDER_RIGHT];
    const std::int32_t bottom = m_borderWidths[BORDER_BOTTOM];
    const std::int32_t left = m_borderWidths[BORDER_LEFT];

    std::int32_t x = 0;
    switch (m_horizontalAlignment)
    {
    case ALIGN_LEFT:
    case ALIGN_JUSTIFIED:
        // An outline also paints e pixels to the left, so the text moves in by e. With a left
        // border of 2 and an outline of 1, x is 3 and the leftmost copy starts at 2, beside the
        // border.
        x = left + (k == EFFECT_OUTLINE ? e : 0);
        break;
    case ALIGN_RIGHT:
        // Leaves room for the effect on the right. With a width of 100, a border of 2, a text of
        // 40 and a shadow of 1, x is 57, and the shadow copy ends at 58 + 40 = 98, where the
        // border begins.
        x = width - right - textWidth - (k != EFFECT_NONE ? e : 0);
        break;
    default:
        x = (left + right + width - textWidth) / 2;
        break;
    }
    std::int32_t y = 0;
    switch (m_verticalAlignment)
    {
    case VALIGN_TOP:
        y = top + measured.top + (k == EFFECT_OUTLINE ? e : 0);
        break;
    case VALIGN_BOTTOM:
        y = height - bottom + measured.bottom - (k != EFFECT_NONE ? e : 0);
        break;
    case VALIGN_FULL_HEIGHT:
    {
        const std::int32_t textHeight = std::abs(measured.bottom - measured.top);
        // Takes the last row of a block centred in the full height, borders left out: height 25
        // and text height 15 give rows 5 to 19, so y is 19.
        y = (height - textHeight) / 2 + textHeight - 1;
        break;
    }
    default:
        y = (height + measured.top - bottom - top) / 2;
        break;
    }
    // Added after the alignment, so the offset shifts the text the same way for each alignment; in
    // a justified line it moves the first word.
    x += m_textOffset.x;
    y += m_textOffset.y;

    if (m_horizontalAlignment != ALIGN_JUSTIFIED)
    {
        DrawRun(*context, m_text.c_str(), x, y);
        return;
    }
    // Justified text is split and measured only when something it depends on has changed, not on
    // each draw.
    if (!IsLayoutValid())
        LayoutJustified();
    // Pixels are whole but the gap may not be. The lost fractions add up here and are paid back
    // one pixel at a time: with a gap of 3.4 the carry goes 0.4, 0.8, 1.2, so the third word is
    // followed by one extra pixel and 0.2 is kept.
    float carry = 0.0f;
    for (std::size_t i = 0; i < m_words.size(); ++i)
    {
        // The last word is placed from the right edge, not from the running x, so rounding in the
        // gaps cannot move the end of the line.
        if (i + 1 == m_words.size())
            x = width - m_textOffset.x - m_wordWidths[i];
        DrawRun(*context, m_words[i].c_str(), x, y);
        x += static_cast<std::int32_t>(m_gap) + m_wordWidths[i];
        carry += m_gapFraction;
        while (carry > 1.0f)
        {
            carry -= 1.0f;
            ++x;
        }
    }
}

// Splits the text at blanks, measures each word and shares the free width among the gaps. One
// blank after a word is dropped as the separator; further blanks stay at the front of the next
// word, and each counts as one more slot. "ab  cd" gives "ab" and " cd" with three slots. An empty
// text leaves no words but still sets a gap, so the layout counts as valid.
void CTextBox::LayoutJustified()
{
    m_words.clear();
    m_wordWidths.clear();
    std::int32_t total = 0;
    std::int32_t slots = 0;
    std::size_t consumed = 0;
    const std::size_t length = m_text.size();
    CFont* font = GetFont();
    while (consumed < length)
    {
        const std::u16string rest = m_text.substr(consumed);
        const std::size_t blanks =
            rest.find_first_not_of(u' ') == std::u16string::npos ? rest.size() : rest.find_first_not_of(u' ');
        // The search starts behind the leading blanks, so those blanks do not end the word.
        // Without a further blank the word takes the rest of the text.
        const std::size_t end = rest.find(u' ', blanks);
        const std::u16string word = rest.substr(0, end);
        slots += static_cast<std::int32_t>(blanks) + 1;
        if (word.empty())
            break;
        std::int32_t wordWidth = 0;
        // Without a font the words are still split, with widths of 0. SetFont invalidates the
        // layout, so they are measured once a font arrives.
        if (font)
        {
            CScreenRect measured;
            font->MeasureText(g_pRenderer2D, word.c_str(), measured);
            wordWidth = std::abs(measured.right - measured.left);
        }
        m_words.push_back(word);
        m_wordWidths.push_back(wordWidth);
        total += wordWidth;
        // Skips the word and the blank that ended it. After the last word this passes the end of
        // the text, which stops the loop.
        consumed += word.size() + 1;
    }
    const std::int32_t width = std::abs(m_rect.Width());
    // Words that fill the box or overrun it get no gap.
    if (total >= width)
        m_gap = 0.0f;
    else if (slots > 1)
        m_gap = static_cast<float>(width - 2 * m_textOffset.x - m_borderWidths[BORDER_RIGHT] -
                                   m_borderWidths[BORDER_LEFT] - total) /
                static_cast<float>(slots - 1);
    else
        m_gap = static_cast<float>(width - total);
    float fraction = m_gap;
    while (fraction >= 1.0f)
        fraction -= 1.0f;
    m_gapFraction = fraction;
}

// The words and widths stay as they are until the next justified draw replaces them.
void CTextBox::SetText(const std::u16string& text)
{
    m_text = text;
    InvalidateLayout();
}

void CTextBox::SetFont(const CResourceRef& font)
{
    m_font = font;
    InvalidateLayout();
}

CFont* CTextBox::GetFont() const
{
    return SharedFont(m_font);
}

// The number is stored unchecked; DrawRun paints no effect for one it does not know.
void CTextBox::SetEffectKind(std::int32_t kind)
{
    m_effectKind = kind;
    InvalidateLayout();
}

void CTextBox::SetEffectSize(std::int32_t size)
{
    m_effectSize = size;
    InvalidateLayout();
}

void CTextBox::SetTextOffset(const CScreenPoint& offset)
{
    m_textOffset = offset;
    InvalidateLayout();
}

void CTextBox::SetHorizontalAlignment(std::int32_t alignment)
{
    m_horizontalAlignment = alignment;
    InvalidateLayout();
}

// An index outside 0 to 3 is ignored. Colours play no part in the layout, so it stays valid.
void CTextBox::SetBorderColor(int index, std::uint32_t colour)
{
    if (index >= 0 && index < 4)
        m_borderColours[static_cast<std::size_t>(index)] = colour;
}

// An index outside 0 to 3 gives 0, which is also a possible colour, so the result does not tell a
// bad index apart.
std::uint32_t CTextBox::GetBorderColor(int index) const
{
    return index >= 0 && index < 4 ? m_borderColours[static_cast<std::size_t>(index)] : 0;
}

void CTextBox::SetBorderWidth(int index, std::int32_t width)
{
    if (index < 0 || index >= 4)
        return;
    m_borderWidths[static_cast<std::size_t>(index)] = width;
    // The left and right widths are taken off the space that LayoutJustified shares out, so its
    // result is stale after this.
    InvalidateLayout();
}

std::int32_t CTextBox::GetBorderWidth(int index) const
{
    return index >= 0 && index < 4 ? m_borderWidths[static_cast<std::size_t>(index)] : 0;
}
} // namespace NK2dLib
