/*
 * Turns the mark-up text of a rich-text box into positioned pieces of text and graphics. Layout
 * walks the text in segments: SegmentEnd picks where a segment ends, BuildPieces splits it into
 * words and tags and queues the pieces in m_pending, and PlaceSegment gives them rectangles and
 * moves them to the output. Finish then shifts the finished lines for the vertical and horizontal
 * alignment. The steps share the pen, the pending space, the line advance and the current style,
 * which tags change on the way, so a segment can be measured only after the one before it has been
 * placed.
 */
#include "TextLayouter.h"

#include "ControlResources.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "Font.h"
#include "LibraryGlobals.h"
#include "Text.h"
#include "TextBoxEx.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

namespace NK2dLib
{
namespace
{
const char kLayouterSource[] = "K2d\\TextLayouter.cpp";
const char kPieceSuffix[] = "_TEXBOXEX_SUB";

// Positions are 32-bit; sums are taken in 64 bits and kept modulo 2^32, so absurd tag values wrap instead of
// overflowing.
std::int32_t WrapPixels(std::int64_t value)
{
    // The casts go through unsigned types because reducing those modulo 2^32 is well defined:
    // 4294967297 becomes 1 and 2147483648 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

bool IsLayoutBlank(char16_t c)
{
    // A newline character in the text is just another blank; a line ends through a tag or because
    // it is full.
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Where a segment that fits may end: blanks and the ideographic full stop and comma.
bool IsSegmentBreak(char16_t c)
{
    return IsLayoutBlank(c) || c == u'\x3002' || c == u'\x3001';
}

bool IsDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t LowerLetter(char16_t c)
{
    // Handles only A to Z, which is enough for tag letters and does not depend on the locale.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameLetters(const std::string& a, const char* b)
{
    const std::string other = b;
    if (a.size() != other.size())
        return false;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which characters above 127 have where char is signed.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(other[k])))
            return false;
    return true;
}

std::u16string TrimLayoutBlanks(const std::u16string& text)
{
    std::size_t first = 0;
    while (first < text.size() && IsLayoutBlank(text[first]))
        ++first;
    std::size_t last = text.size();
    // Stopping at first rather than at 0 makes a text of blanks alone come out empty instead of
    // giving a negative length.
    while (last > first && IsLayoutBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// "%i": blanks and a sign, then 0x for hexadecimal, a leading 0 for octal, else decimal; kept to 32 bits.
bool ReadTagNumber(const std::u16string& text, std::int32_t& value)
{
    // A result of false leaves value untouched, so callers keep what they put there. Characters
    // after the number are ignored. Colours survive the signed result: 0xFF0000FF is stored as
    // -16776961 and gives the same 32 bits when the caller casts it to unsigned.
    const std::string narrow = NText::Utf16ToCp1252(text);
    const char* begin = narrow.c_str();
    char* end = nullptr;
    const long long number = std::strtoll(begin, &end, 0);
    if (end == begin)
        return false;
    value = WrapPixels(static_cast<std::int64_t>(number));
    return true;
}

// Two decimal integers separated by ",".
bool ReadTagPair(const std::string& text, std::int32_t& first, std::int32_t& second)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long a = std::strtoll(begin, &end, 10);
    // The comma must follow the first number directly, so "12,-4" gives 12 and -4 while "12 ,4"
    // fails. Both outputs are written only once both numbers have been read.
    if (end == begin || *end != ',')
        return false;
    const char* next = end + 1;
    const long long b = std::strtoll(next, &end, 10);
    if (end == next)
        return false;
    first = WrapPixels(a);
    second = WrapPixels(b);
    return true;
}

// A rectangle whose four edges all belong to it. It is kept in 64 bits so that a position plus the
// box width or a height cannot overflow.
struct SLayoutBand
{
    std::int64_t left;
    std::int64_t top;
    std::int64_t right;
    std::int64_t bottom;

    bool Holds(std::int64_t x, std::int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// A graphic counts for a band when its top-left or its bottom-right corner lies inside it, edges included.
bool HasCornerIn(const CTextLayouter::SObstacle& obstacle, const SLayoutBand& band)
{
    return band.Holds(obstacle.left, obstacle.top) || band.Holds(obstacle.right, obstacle.bottom);
}

bool WithinEdges(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value >= low && value <= high;
}
} // namespace

CTextLayouter::CTextLayouter()
{
    Reset();
}

CTextLayouter::~CTextLayouter() = default;

void CTextLayouter::Reset()
{
    // Layout starts with this, so tab stops last for one layout only and the piece names count
    // from 0 again.
    m_tabStops.clear();
    m_nameCounter = 0;
    m_fixedAdvance = false;
    m_style.text.clear();
    m_style.name.clear();
}

void CTextLayouter::AddTabStop(std::int32_t stop)
{
    // Stops are distances from the text origin, from 0 up to and including the box width; others
    // are dropped silently. Duplicates may be stored, which makes no difference to TabTag, as it
    // looks for the nearest stop.
    if (stop < 0 || stop > m_boxWidth)
        return;
    m_tabStops.push_back(stop);
}

void CTextLayouter::RemoveTabStop(std::int32_t stop)
{
    // The value -1 can stand for all stops because AddTabStop stores no negative ones. Any other
    // value removes all its duplicates too.
    if (stop == -1)
        m_tabStops.clear();
    else
        m_tabStops.erase(std::remove(m_tabStops.begin(), m_tabStops.end(), stop), m_tabStops.end());
}

CFont* CTextLayouter::CurrentFont() const
{
    return SharedFont(m_style.font);
}

std::int32_t CTextLayouter::AutomaticAdvance() const
{
    // The line advance is the font height plus an eighth of it, rounded down: a height of 20 gives
    // 22. It follows the font of the current style, so it must be computed again when that font
    // changes.
    const CFont* font = CurrentFont();
    const std::int32_t height = font ? font->GetHeight() : 0;
    return WrapPixels(std::int64_t{height} + height / 8);
}

std::int32_t CTextLayouter::Available() const
{
    // The pending space counts only when something stands before it on the line. With a box width
    // of 200, the origin at 0, the pen at 50 and a space of 4, the result is 144; SegmentEnd asks
    // for less than that, so at most 143 pixels fit.
    const std::int64_t spacing = m_pen.x != m_start.x ? m_spacing : 0;
    return WrapPixels(std::int64_t{m_boxWidth} - 2 - m_pen.x - spacing);
}

std::int32_t CTextLayouter::SpaceWidth()
{
    // Between two letters, as it stands between words: a space alone may measure as its ink, which is none.
    const CResource* font = m_style.font.Get();
    // Widths are kept for the length of one layout, by font, because a space is needed after
    // nearly every word and costs two measurements.
    if (auto known = m_spaceWidths.find(font); known != m_spaceWidths.end())
        return known->second;
    // If "x x" measures 21 and "xx" measures 16, the space is 5. The lower bound of 0 keeps a font
    // with odd metrics from pulling words together.
    const std::int32_t width = std::max(0, MeasurePlain(u"x x") - MeasurePlain(u"xx"));
    m_spaceWidths.emplace(font, width);
    return width;
}

void CTextLayouter::NewLine()
{
    m_spacing = 0;
    m_pen.x = m_start.x;
    // The pen moves by the advance of the line that ends, which a tall graphic may have enlarged.
    // Only afterwards is the automatic advance restored, so that the graphic does not spread the
    // lines below it. An advance set by the z tag is not recomputed.
    m_pen.y = WrapPixels(std::int64_t{m_pen.y} + m_lineAdvance);
    // Finish groups the pieces into lines by this number, so whatever moves the pen to another
    // line has to raise it.
    m_style.line = static_cast<std::int16_t>(m_style.line + 1);
    if (!m_fixedAdvance)
        m_lineAdvance = AutomaticAdvance();
}

bool CTextLayouter::IsTagStart(std::size_t position) const
{
    // A "<" counts as a tag only when a ">" follows somewhere, so a search for ">" from a tag
    // start always succeeds and its callers need no check for npos. The "<" in "a < b" is plain
    // text, but if any tag comes later it opens a tag, and a literal one has to be written with
    // the al tag.
    return (*m_text)[position] == u'<' && m_lastTagEnd != std::u16string::npos && position < m_lastTagEnd;
}

void CTextLayouter::Layout(std::vector<CTextPiece>& pieces, CTextBoxEx& box)
{
    Reset();
    pieces.clear();
    box.m_layoutBottom = 0;
    m_box = &box;
    m_pending.clear();
    m_obstacles.clear();
    m_placedObstacles = 0;
    m_graphicSizes.clear();
    m_spaceWidths.clear();
    m_widths.clear();
    CFont* font = box.GetFont();
    // Without a font the box ends up with no pieces and a layout bottom of 0, both already set
    // above.
    if (!font)
        return;
    m_pieces = &pieces;
    m_text = &box.m_text;
    m_lastTagEnd = m_text->rfind(u'>');
    m_boxWidth = std::abs(box.GetRect().Width());
    m_boxHeight = std::abs(box.GetRect().Height());

    m_verticalAlignment = box.m_verticalAlignment;
    // Starts from a fresh style, then takes over the box's settings. Tags change m_style during
    // the layout, while the m_default members keep the box's values for tags that come without an
    // argument.
    m_style = CTextPiece();
    m_style.font = box.m_font;
    m_style.horizontalAlignment = box.m_horizontalAlignment;
    m_style.textColour = box.m_defaultTextColour;
    m_style.shadowColour = box.m_defaultShadowColour;
    m_style.shadowType = box.m_defaultShadowType;
    m_style.shadowSize = static_cast<std::int16_t>(box.m_defaultShadowSize);
    m_style.flowMode = CTextPiece::FLOW_NORMAL;
    m_defaultTextColour = box.m_defaultTextColour;
    m_defaultShadowColour = box.m_defaultShadowColour;
    m_defaultShadowType = box.m_defaultShadowType;
    m_defaultShadowSize = static_cast<std::int16_t>(box.m_defaultShadowSize);
    m_fixedAdvance = false;
    // Has to come after the style's font is set, as the advance is taken from it.
    m_lineAdvance = AutomaticAdvance();
    m_spacing = 0;

    m_start = box.m_textOrigin;
    m_pen = m_start;
    // A text that yields no pieces therefore ends at the text origin, before Finish adds its
    // offset.
    m_lowestBottom = m_start.y;
    m_namePrefix = box.GetWindowName() + kPieceSuffix;
    // Taken once from the box's own font. A later font tag does not change it, and it is the
    // height PlaceSegment lines baseline and no-height graphics up with.
    m_textHeight = font->GetLineHeight();

    const std::size_t length = m_text->size();
    for (std::size_t i = 0; i < length;)
    {
        const std::size_t end = SegmentEnd(i);
        BuildPieces(i, end);
        // Places what BuildPieces left pending. Tags that end a line have already placed their
        // part of the segment, in which case there may be nothing left to do.
        PlaceSegment();
        i = end;
    }
    // Must run before the bottom is handed to the box, because it adds the vertical offset to
    // m_lowestBottom.
    Finish();
    box.m_layoutBottom = m_lowestBottom;
    // Both pointers are valid only while a layout runs; methods that use them must not be called
    // outside it.
    m_pieces = nullptr;
    m_text = nullptr;
}

std::int32_t CTextLayouter::MeasurePlain(const std::u16string& text)
{
    CFont* font = CurrentFont();
    if (!font || text.empty())
        return 0;
    return font->GetTextWidth(g_pRenderer2D, text.c_str());
}

std::int32_t CTextLayouter::MeasureRun(std::size_t start, std::size_t end)
{
    // Measures a stretch of mark-up without applying it. Plain characters are joined across tags
    // and measured as one string in the current font, graphic tags add the width of their graphic,
    // and other tags add nothing.
    const std::u16string& text = *m_text;
    std::u16string plain;
    std::int64_t graphics = 0;
    for (std::size_t k = start; k < end;)
    {
        if (!IsTagStart(k))
        {
            plain.push_back(text[k]);
            ++k;
            continue;
        }
        const std::size_t close = text.find(u'>', k);
        // A tag that the run ends inside counts for nothing yet.
        if (close >= end)
            break;
        // A graphic tag needs at least one character of file name: in "<g:x>" the closing bracket
        // is 4 places after the opening one, in "<g:>" only 3.
        if (close - k > 3 && LowerLetter(text[k + 1]) == u'g' && text[k + 2] == u':')
        {
            const SGraphicSize& size = GraphicSize(NText::Utf16ToCp1252(text.substr(k + 3, close - k - 3)));
            if (size.loaded)
                graphics += size.width;
        }
        k = close + 1;
    }
    return WrapPixels(MeasurePlain(plain) + graphics);
}

std::size_t CTextLayouter::SegmentEnd(std::size_t start)
{
    const std::u16string& text = *m_text;
    const std::size_t length = text.size();
    // A tag at the start is a segment of its own, so that its effect on font, pen or spacing is in
    // place before the text after it is measured.
    if (IsTagStart(start))
        return text.find(u'>', start) + 1;

    std::int32_t available = Available();
    std::size_t end = std::u16string::npos;
    // The segment grows one character at a time and j is the end of the part being tried, so
    // text[j] is the first character not yet measured.
    for (std::size_t j = start + 1; j <= length;)
    {
        if (MeasureRun(start, j) < available)
        {
            // The blank or punctuation mark goes with the segment before it. In "ab cd" the first
            // segment is "ab " and the next one starts at "c"; AddPlain turns the trailing blank
            // into the pending space.
            if (j < length && IsSegmentBreak(text[j]))
            {
                end = j + 1;
                break;
            }
            // A line break tag directly after fitting text is taken into the segment, so the text
            // is placed and the line ended in one go.
            if (length - j >= 3 && text.compare(j, 3, u"<n>") == 0)
            {
                end = j + 3;
                break;
            }
            ++j;
            continue;
        }
        // The text up to j does not fit: cut before its last character, or before the whole number it ends in.
        std::size_t cut = j - 1;
        // Digits stay together: if "abc123" overflows at the 3, the cut falls before the 1.
        if (IsDecimalDigit(text[j - 1]))
            while (cut > start && IsDecimalDigit(text[cut - 1]))
                --cut;
        if (cut > start)
        {
            end = cut;
            // The word ends at the next blank from j on, or with the text: a word that fits a whole line moves
            // there whole, also when its last letter is the one that overflows and when it is the text's last.
            std::size_t wordEnd = text.find_first_of(u" \t\n", j);
            if (wordEnd == std::u16string::npos)
                wordEnd = length;
            const std::size_t tag = text.find(u'<', j + 1);
            // The comparison is with the whole box width, not with what is left of this line. A
            // word too wide for the rest of the line is thus returned whole, and PlaceSegment
            // moves it down.
            if (MeasureRun(start, wordEnd) < m_boxWidth)
                end = wordEnd;
            else if (tag != std::u16string::npos && MeasureRun(start, tag) < available)
                end = tag;
            else if (MeasurePlain(text.substr(start)) < available)
                end = length;
            break;
        }
        // Not one character fits: it goes on a fresh line, where the first one counts as fitting.
        NewLine();
        available = Available();
        j += 2;
    }
    if (end == std::u16string::npos)
        end = length;
    // At least one character is consumed, otherwise the loop in Layout would never end.
    if (end <= start)
        end = start + 1;
    // Takes a run of blanks after the first character into the segment, except for its last blank.
    // In "a   b" the end moves from 2 to 3, so the next segment is " b"; the pending space is set
    // again, not added to, and stays one space wide.
    std::size_t word = start + 1;
    while (word < length && IsLayoutBlank(text[word]))
        ++word;
    if (word > end && word - start > 1)
        end = word - 1;
    return end;
}

void CTextLayouter::BuildPieces(std::size_t start, std::size_t end)
{
    const std::u16string& text = *m_text;
    for (std::size_t k = start; k < end;)
    {
        std::size_t open = std::u16string::npos;
        // The search stops at the segment's end, so a tag beyond it is left to a later segment.
        for (std::size_t p = k; p < end; ++p)
            if (IsTagStart(p))
            {
                open = p;
                break;
            }
        if (open == std::u16string::npos)
        {
            AddPlain(text.substr(k, end - k));
            break;
        }
        const std::size_t close = text.find(u'>', open);
        // A tag that goes on past the segment takes the rest of the segment with it.
        if (close >= end)
            break;
        AddPlain(text.substr(k, open - k));
        // Text before the tag is queued first, with the old style; the tag then affects only what
        // follows it.
        RunTag(text.substr(open + 1, close - open - 1));
        k = close + 1;
    }
}

void CTextLayouter::AddPlain(const std::u16string& part)
{
    if (part.empty())
        return;
    // Blanks make no piece, but a run of them leaves one space between the pieces of a line.
    const std::u16string word = TrimLayoutBlanks(part);
    // A leading blank must set the space before AddPiece, which uses it up, and a trailing blank
    // after it, for the next piece. The space is assigned rather than summed, so several blanks
    // count as one.
    if (word.empty() || IsLayoutBlank(part.front()))
        m_spacing = SpaceWidth();
    if (word.empty())
        return;
    AddPiece(word);
    if (IsLayoutBlank(part.back()))
        m_spacing = SpaceWidth();
}

void CTextLayouter::AddPiece(const std::u16string& text)
{
    SPending pending;
    // The pending space passes to this piece, and clearing it keeps the next piece from getting it
    // as well. PlaceSegment decides whether the first gap of a segment is used.
    pending.gapBefore = m_spacing;
    m_spacing = 0;
    // Copying the style fixes the font, colours, shadow and alignment for this piece; later tags
    // do not reach it.
    pending.piece = m_style;
    pending.piece.text = text;
    CScreenRect measured;
    if (CFont* font = CurrentFont())
        font->MeasureText(g_pRenderer2D, text.c_str(), measured);
    std::int64_t width = std::abs(std::int64_t{measured.right} - measured.left);
    std::int64_t height = std::abs(std::int64_t{measured.bottom} - measured.top);
    const std::int16_t shadow = m_style.shadowSize;
    // A shadow to one side widens the piece once, an outline on both sides. With a size of 2, a
    // text of 40 by 16 takes 42 by 18 or 44 by 20.
    if (shadow > 0)
    {
        if (m_style.shadowType == CTextBoxEx::SHADOW_BR || m_style.shadowType == CTextBoxEx::SHADOW_TL)
        {
            width += shadow;
            height += shadow;
        }
        else if (m_style.shadowType == CTextBoxEx::SHADOW_OUTLINE)
        {
            width += 2 * shadow;
            height += 2 * shadow;
        }
    }
    pending.width = WrapPixels(width);
    pending.height = WrapPixels(height);
    pending.piece.rect = CScreenRect();
    m_pending.push_back(std::move(pending));
}

void CTextLayouter::RunTag(const std::u16string& tag)
{
    if (tag.empty())
        return;
    // The first letter, in either case, selects the tag; a second letter matters only for a, w, t
    // and g. The argument is all that follows the first colon, further colons included. Unknown
    // tags are ignored.
    const char16_t first = LowerLetter(tag[0]);
    const char16_t second = tag.size() > 1 ? LowerLetter(tag[1]) : u'\0';
    const std::size_t colon = tag.find(u':');
    const std::u16string argument = colon == std::u16string::npos ? std::u16string() : tag.substr(colon + 1);
    const bool hasArgument = !argument.empty();
    std::int32_t number = 0;
    switch (first)
    {
    case u'n':
        // The pending pieces belong to the line that ends, so they are placed before the pen
        // moves.
        PlaceSegment();
        NewLine();
        if (hasArgument)
        {
            std::int32_t spacing = 0;
            ReadTagNumber(argument, spacing);
            const CFont* font = CurrentFont();
            // The number replaces the font height within the advance: with a height of 16 and an
            // advance of 18, a value of 20 moves the pen down by 18 + 20 - 16 = 22 pixels.
            m_pen.y = WrapPixels(std::int64_t{m_pen.y} + spacing - (font ? font->GetHeight() : 0));
        }
        break;
    case u'-':
        AddPiece(u"-");
        PlaceSegment();
        NewLine();
        break;
    case u'l':
        m_style.horizontalAlignment = CTextBoxEx::ALIGN_LEFT;
        break;
    case u'r':
        m_style.horizontalAlignment = CTextBoxEx::ALIGN_RIGHT;
        break;
    case u'c':
        m_style.horizontalAlignment = CTextBoxEx::ALIGN_CENTER;
        break;
    case u'b':
        m_style.horizontalAlignment = CTextBoxEx::ALIGN_BLOCK;
        break;
    case u'a':
        if (second == u'l')
            AddPiece(u"<");
        else if (second == u'r')
            AddPiece(u">");
        break;
    case u'o':
        // A missing or unreadable number brings back the box's default; the shadow colour and size
        // tags do the same.
        m_style.textColour =
            hasArgument && ReadTagNumber(argument, number) ? static_cast<std::uint32_t>(number) : m_defaultTextColour;
        break;
    case u'w':
        if (second == u'c')
            m_style.shadowColour = hasArgument && ReadTagNumber(argument, number) ? static_cast<std::uint32_t>(number)
                                                                                  : m_defaultShadowColour;
        else if (second == u's')
            m_style.shadowSize = hasArgument && ReadTagNumber(argument, number) ? static_cast<std::int16_t>(number)
                                                                                : m_defaultShadowSize;
        else if (second == u't')
        {
            // The position of a name is the value stored, so the order must match EShadow. Names
            // are compared with their exact case, and an unknown one leaves the shadow type as it
            // is.
            static const char16_t* const kShadowNames[] = {u"SHADOW_NONE", u"SHADOW_OUTLINE", u"SHADOW_BR",
                                                           u"SHADOW_TL"};
            if (!hasArgument)
                m_style.shadowType = m_defaultShadowType;
            for (std::int32_t type = 0; type < 4 && hasArgument; ++type)
                if (argument == kShadowNames[type])
                    m_style.shadowType = type;
        }
        break;
    case u'z':
        // Without a number the advance follows the font again. An unreadable number changes
        // nothing.
        if (!hasArgument)
        {
            m_fixedAdvance = false;
            m_lineAdvance = AutomaticAdvance();
        }
        else if (ReadTagNumber(argument, number))
        {
            m_fixedAdvance = true;
            m_lineAdvance = number;
        }
        break;
    case u'f':
        if (hasArgument)
            FontTag(argument);
        break;
    case u't':
        if (second == u's')
        {
            if (hasArgument && ReadTagNumber(argument, number))
                AddTabStop(number);
        }
        else if (second == u'r')
        {
            if (hasArgument && ReadTagNumber(argument, number))
                RemoveTabStop(number);
        }
        else
            TabTag();
        break;
    case u'g':
        if (tag.size() > 1 && tag[1] == u':')
        {
            if (hasArgument)
                GraphicTag(argument);
        }
        else if (second == u's')
            FlowTag(argument);
        break;
    default:
        break;
    }
}

void CTextLayouter::FontTag(const std::u16string& argument)
{
    const std::string name = TrimDefinitionWord(NText::Utf16ToCp1252(argument).c_str());
    CResourceRef font;
    try
    {
        font = AcquireSharedFont(name);
    }
    catch (const CExceptionResNotAdded&)
    {
        // Mission and advisor texts come from outside the program: an unknown font keeps the current one.
        DebugPrint(g_pErrorLog, kLayouterSource, __LINE__, "(%s): Couldn't load font %s\n",
                   m_box->GetWindowName().c_str(), name.c_str());
        return;
    }
    if (!font.Get())
        return;
    // The old height has to be read before the style's font is replaced, because CurrentFont goes
    // through the style.
    const CFont* old = CurrentFont();
    const std::int32_t oldHeight = old ? old->GetHeight() : 0;
    m_style.font = font;
    // Keeps the lower edge of the text level across the change: going from a height of 16 to one
    // of 24 raises the pen by 8.
    m_pen.y = WrapPixels(std::int64_t{m_pen.y} + oldHeight - CurrentFont()->GetHeight());
    if (!m_fixedAdvance)
        m_lineAdvance = AutomaticAdvance();
}

void CTextLayouter::TabTag()
{
    if (m_tabStops.empty())
        return;
    // The pending pieces have to be placed first, since the search for the next stop starts from
    // where they end.
    PlaceSegment();
    bool found = false;
    std::int64_t nearest = 0;
    for (std::int32_t stop : m_tabStops)
    {
        const std::int64_t x = std::int64_t{m_start.x} + stop;
        // Only stops strictly to the right count, so that a second tab in a row moves on. With the
        // origin at 0, stops at 50 and 120 and the pen at 70, the pen goes to 120.
        if (x > m_pen.x && (!found || x < nearest))
        {
            nearest = x;
            found = true;
        }
    }
    m_spacing = 0;
    if (found)
    {
        m_pen.x = WrapPixels(nearest);
        return;
    }
    // Past the last stop the tab wraps to the smallest one on the next line. In the example above
    // a pen at 130 goes to 50, one font height further down.
    const std::int32_t smallest = *std::min_element(m_tabStops.begin(), m_tabStops.end());
    const CFont* font = CurrentFont();
    m_pen.x = WrapPixels(std::int64_t{m_start.x} + smallest);
    m_pen.y = WrapPixels(std::int64_t{m_pen.y} + (font ? font->GetHeight() : 0));
    m_style.line = static_cast<std::int16_t>(m_style.line + 1);
}

const CTextLayouter::SGraphicSize& CTextLayouter::GraphicSize(const std::string& fileName)
{
    // Measuring asks for the same graphic again and again while a segment grows, so the result is
    // kept for the layout. Failures are kept too, and a broken file is loaded and logged only
    // once.
    if (auto found = m_graphicSizes.find(fileName); found != m_graphicSizes.end())
        return found->second;
    SGraphicSize size;
    if (g_pDrawableFactory)
    {
        try
        {
            // The drawable is loaded without a parent just to read its size and is destroyed at
            // the end of the block.
            const std::unique_ptr<CDrawable> drawable(g_pDrawableFactory->LoadScreenFile(fileName.c_str(), nullptr));
            if (drawable)
            {
                size.loaded = true;
                size.width = WrapPixels(std::abs(std::int64_t{drawable->GetRect().right} - drawable->GetRect().left));
                size.height = WrapPixels(std::abs(std::int64_t{drawable->GetRect().bottom} - drawable->GetRect().top));
            }
        }
        catch (const CVersionedFileException&)
        {
            // A screen file that ends early is a graphic that yields nothing.
            DebugPrint(g_pErrorLog, kLayouterSource, __LINE__, "(%s): Couldn't load graphic %s\n",
                       m_box->GetWindowName().c_str(), fileName.c_str());
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kLayouterSource, __LINE__, "(%s): Couldn't load graphic %s\n",
                       m_box->GetWindowName().c_str(), fileName.c_str());
        }
    }
    return m_graphicSizes.emplace(fileName, size).first->second;
}

void CTextLayouter::GraphicTag(const std::u16string& argument)
{
    const SGraphicSize size = GraphicSize(NText::Utf16ToCp1252(argument));
    // A graphic that cannot be loaded makes no piece and leaves the pending space for whatever
    // comes next.
    if (!size.loaded)
        return;
    if (size.width > std::int64_t{m_boxWidth} - m_start.x - m_pen.x)
        NewLine();
    SPending pending;
    pending.gapBefore = m_spacing;
    m_spacing = 0;
    // Where it will stand: after the space before it, unless it starts a line.
    const std::int64_t left = std::int64_t{m_pen.x} + (m_pen.x != m_start.x ? pending.gapBefore : 0);
    pending.piece = m_style;
    pending.piece.text = argument;
    pending.piece.flags = static_cast<std::uint8_t>(pending.piece.flags | CTextPiece::kGraphic);
    pending.piece.rect.left = WrapPixels(left);
    pending.piece.rect.top = 0;
    pending.piece.rect.right = WrapPixels(left + size.width);
    pending.piece.rect.bottom = size.height;
    pending.width = size.width;
    pending.height = size.height;
    ++m_nameCounter;
    // The obstacle takes the place the graphic is expected to get, with its top at 0. PlaceSegment
    // keeps that top for this flow mode, so obstacle and piece agree vertically.
    if (m_style.flowMode == CTextPiece::FLOW_WITH_TEXT)
        m_obstacles.push_back(SObstacle{pending.piece.rect.left, 0, pending.piece.rect.right, size.height});
    else if (m_style.flowMode == CTextPiece::FLOW_BACKGROUND)
    {
        // A background takes its vertical extent from the flow tag instead of from the file, while
        // its width remains that of the graphic.
        pending.piece.rect.top = m_style.backgroundTop;
        pending.piece.rect.bottom = m_style.backgroundBottom;
        pending.height = WrapPixels(std::int64_t{m_style.backgroundBottom} - m_style.backgroundTop);
        pending.piece.flags = static_cast<std::uint8_t>(pending.piece.flags | CTextPiece::kBackground);
    }
    m_pending.push_back(std::move(pending));
}

void CTextLayouter::FlowTag(const std::u16string& argument)
{
    static const struct
    {
        const char* name;
        std::int32_t mode;
    } kModes[] = {{"TEXTFLUSS_NORMAL", CTextPiece::FLOW_NORMAL},
                  {"TEXTFLUSS_MITTEXT", CTextPiece::FLOW_WITH_TEXT},
                  {"TEXTFLUSS_KEINEHOEHE", CTextPiece::FLOW_NO_HEIGHT},
                  {"TEXTFLUSS_HINTERGRUND", CTextPiece::FLOW_BACKGROUND},
                  {"TEXTFLUSS_BASELINE", CTextPiece::FLOW_BASELINE}};
    const std::string name = NText::Utf16ToCp1252(argument);
    for (const auto& mode : kModes)
        if (SameLetters(name, mode.name))
        {
            m_style.flowMode = mode.mode;
            if (mode.mode == CTextPiece::FLOW_BACKGROUND)
                m_style.backgroundBottom = m_style.backgroundTop = 0;
            return;
        }
    // The form with numbers gives the bottom first and the top second: after the colon, "20,5"
    // makes a background from 5 down to 20. Unreadable numbers make both 0.
    const std::string background = "TEXTFLUSS_HINTERGRUND:";
    if (name.size() >= background.size() && SameLetters(name.substr(0, background.size()), background.c_str()))
    {
        m_style.flowMode = CTextPiece::FLOW_BACKGROUND;
        std::int32_t bottom = 0;
        std::int32_t top = 0;
        if (!ReadTagPair(name.substr(background.size()), bottom, top))
            bottom = top = 0;
        m_style.backgroundBottom = static_cast<std::int16_t>(bottom);
        m_style.backgroundTop = static_cast<std::int16_t>(top);
        return;
    }
    // An empty or unknown name ends up here and selects the flow around the graphic.
    m_style.flowMode = CTextPiece::FLOW_WITH_TEXT;
}

std::vector<const CTextLayouter::SObstacle*> CTextLayouter::CollectObstacles(std::int64_t x, std::int64_t y) const
{
    // Covers a box width to the right of the point and one line advance down. The returned
    // pointers refer into m_obstacles and hold only until another obstacle is added.
    const SLayoutBand band{x, y, x + m_boxWidth, y + m_lineAdvance};
    std::vector<const SObstacle*> collected;
    // The graphics of the segment being placed are not in its way: they take the place they registered.
    for (std::size_t k = 0; k < m_placedObstacles; ++k)
        if (HasCornerIn(m_obstacles[k], band))
            collected.push_back(&m_obstacles[k]);
    return collected;
}

void CTextLayouter::PlaceSegment()
{
    if (m_pending.empty())
        return;
    // The segment's width: its pieces, the spaces between them, and the space before it while it stays where the
    // last segment ended, not at the start of a line.
    const CScreenPoint placedAfter = m_pen;
    const auto spaced = [&] { return m_pen == placedAfter && m_pen.x != m_start.x; };
    // The width without the first piece's gap, which is added by width() only while it applies.
    // Graphics do not count towards the height that is tested against obstacles.
    std::int64_t inner = 0;
    std::int64_t tallest = 0;
    for (std::size_t k = 0; k < m_pending.size(); ++k)
    {
        inner += m_pending[k].width + (k > 0 ? m_pending[k].gapBefore : 0);
        if (!m_pending[k].piece.IsGraphic())
            tallest = std::max<std::int64_t>(tallest, m_pending[k].height);
    }
    const auto width = [&] { return inner + (spaced() ? m_pending.front().gapBefore : 0); };

    // The segment skips the graphics it would overlap, on a line it breaks to as well. It stops where a pass of
    // it began before: with a line advance of 0 or less the line break brings it back to where a graphic pushed
    // it from, again and again.
    std::vector<CScreenPoint> passStarts;
    std::vector<const SObstacle*> collected;
    bool brokeLine = false;
    do
    {
        passStarts.push_back(m_pen);
        brokeLine = false;
        collected = CollectObstacles(m_pen.x, m_pen.y);
        for (const SObstacle* obstacle : collected)
        {
            const bool across = WithinEdges(m_pen.x, obstacle->left, obstacle->right) ||
                                WithinEdges(m_pen.x + width(), obstacle->left, obstacle->right);
            const bool down = WithinEdges(m_pen.y, obstacle->top, obstacle->bottom) ||
                              WithinEdges(m_pen.y + tallest, obstacle->top, obstacle->bottom);
            // Jumps to the first pixel after the graphic. The gap before the segment is dropped by
            // this, since the pen is no longer where the last segment ended.
            if (across && down)
                m_pen.x = WrapPixels(std::int64_t{obstacle->right} + 1);
        }
        // Breaks only when the pen is past the line's start; a segment wider than the box would
        // fit no better on the next line.
        if (m_pen.x > m_start.x && m_pen.x + width() > m_boxWidth)
        {
            NewLine();
            brokeLine = true;
            collected = CollectObstacles(m_pen.x, m_pen.y);
        }
        // Also ends the loop when the pass did not move the pen at all, as its own start is
        // already in the list.
        if (std::find(passStarts.begin(), passStarts.end(), m_pen) != passStarts.end())
            break;
    } while (!collected.empty() && (brokeLine || m_pen.x + width() >= std::int64_t{m_boxWidth} - m_start.x));

    // Has to be taken before the loop, because moving the pen changes what spaced() returns.
    const bool firstSpaced = spaced();
    for (std::size_t k = 0; k < m_pending.size(); ++k)
    {
        SPending& pending = m_pending[k];
        if (k > 0 || firstSpaced)
            m_pen.x = WrapPixels(std::int64_t{m_pen.x} + pending.gapBefore);
        CTextPiece& piece = pending.piece;
        const std::int64_t height = pending.height;
        std::int64_t top = m_pen.y;
        if (piece.IsGraphic())
        {
            switch (piece.flowMode)
            {
            case CTextPiece::FLOW_NORMAL:
                // Makes room for the graphic in the line: a height of 40 with an advance of 18
                // raises the advance to 45, which the next NewLine uses.
                if (height > m_lineAdvance)
                    m_lineAdvance = WrapPixels(height + height / 8);
                break;
            case CTextPiece::FLOW_BASELINE:
                // The graphic's lower edge is level with that of the text: with a text height of
                // 16, one of 24 starts 8 pixels above the pen.
                top = std::int64_t{m_pen.y} + m_textHeight - height;
                break;
            case CTextPiece::FLOW_NO_HEIGHT:
                // Centred on the text line, so the same graphic would start 4 pixels above the pen
                // and reach 4 below the text.
                top = std::int64_t{m_pen.y} + (m_textHeight - height) / 2;
                break;
            case CTextPiece::FLOW_WITH_TEXT:
            case CTextPiece::FLOW_BACKGROUND:
                top = piece.rect.top;
                break;
            default:
                break;
            }
        }
        piece.rect.left = m_pen.x;
        piece.rect.right = WrapPixels(std::int64_t{m_pen.x} + pending.width);
        piece.rect.top = WrapPixels(top);
        piece.rect.bottom = WrapPixels(top + height);
        // The right edge is the first pixel after the piece, and so the place where the next one
        // can start.
        m_pen.x = piece.rect.right;
        piece.name = m_namePrefix + std::to_string(m_nameCounter);
        ++m_nameCounter;
        piece.line = m_style.line;
        // Graphics without height and backgrounds do not push the layout's bottom down, so they
        // have no part in the vertical alignment.
        const bool counts = !piece.IsGraphic() || (piece.flowMode != CTextPiece::FLOW_NO_HEIGHT &&
                                                   piece.flowMode != CTextPiece::FLOW_BACKGROUND);
        if (counts && piece.rect.bottom > m_lowestBottom)
            m_lowestBottom = piece.rect.bottom;
        // Runs parallel to the output pieces, with the same index for both; the alignment methods
        // rely on it, so the two must grow together.
        m_widths.push_back(pending.width);
        m_pieces->push_back(std::move(piece));
    }
    m_pending.clear();
    // From here on the graphics of this segment are obstacles for the segments that follow.
    m_placedObstacles = m_obstacles.size();
    if (m_pen.x >= m_boxWidth)
        NewLine();
}

std::vector<std::size_t> CTextLayouter::PiecesOfLine(std::int16_t line) const
{
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < m_pieces->size(); ++k)
        if ((*m_pieces)[k].line == line)
            found.push_back(k);
    return found;
}

std::vector<CTextLayouter::SInterval> CTextLayouter::FreeIntervals(std::int64_t top, std::int64_t height) const
{
    // Returns the stretches of the box width that graphics leave free at this height, both ends
    // included. With a width of 200 and a graphic from 80 to 120 these are 0 to 79 and 121 to 200.
    const SLayoutBand band{0, top, m_boxWidth, top + height};
    std::vector<SInterval> intervals;
    std::int64_t start = band.left;
    for (const SObstacle& obstacle : m_obstacles)
    {
        if (!HasCornerIn(obstacle, band))
            continue;
        const std::int64_t end = std::min<std::int64_t>(std::int64_t{obstacle.left} - 1, band.right);
        if (end >= start)
            intervals.push_back(SInterval{start, end});
        start = std::int64_t{obstacle.right} + 1;
    }
    if (band.right >= start)
        intervals.push_back(SInterval{start, band.right});
    return intervals;
}

std::vector<std::size_t> CTextLayouter::PiecesInInterval(const std::vector<std::size_t>& line,
                                                         const SInterval& interval) const
{
    // Both ends of an interval are pixels of it; a piece's right edge is the first pixel after it.
    std::vector<std::size_t> inside;
    for (std::size_t index : line)
    {
        const CScreenRect& rect = (*m_pieces)[index].rect;
        // In an interval from 0 to 79, a piece at 70 with a width of 10 still belongs to it, as
        // its right edge is 80.
        if (rect.left >= interval.left && std::int64_t{rect.left} + m_widths[index] <= interval.right + 1)
            inside.push_back(index);
    }
    return inside;
}

void CTextLayouter::AlignRight(const std::vector<std::size_t>& pieces, const SInterval& interval)
{
    // The gaps are read before anything moves, since moving a piece changes the edges they are
    // computed from. Pieces at 0 to 30 and 35 to 60 with a right end of 200 go to 140 to 170 and
    // 175 to 200, still 5 apart.
    std::vector<std::int64_t> gaps(pieces.size(), 0);
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
        gaps[k] = std::int64_t{(*m_pieces)[pieces[k + 1]].rect.left} - (*m_pieces)[pieces[k]].rect.right;
    std::int64_t right = interval.right;
    for (std::size_t k = pieces.size(); k-- > 0;)
    {
        CTextPiece& piece = (*m_pieces)[pieces[k]];
        const std::int64_t left = right - m_widths[pieces[k]];
        piece.rect.left = WrapPixels(left);
        piece.rect.right = WrapPixels(right);
        if (k > 0)
            right = left - gaps[k - 1];
    }
}

void CTextLayouter::AlignBlock(const std::vector<std::size_t>& pieces, const SInterval& interval, bool holdsLast)
{
    const std::size_t count = pieces.size();
    std::int64_t total = 0;
    for (std::size_t index : pieces)
        total += m_widths[index];
    // Spreads the free pixels evenly between the pieces: three of 50 in an interval from 0 to 200
    // leave 201 - 150 = 51 pixels, a gap of 25.5. A single piece has no gap, and the test avoids a
    // division by zero.
    const double gap =
        count >= 2 ? static_cast<double>(interval.right - interval.left + 1 - total) / static_cast<double>(count - 1)
                   : 0.0;
    const auto place = [this](std::size_t index, std::int64_t left)
    {
        CTextPiece& piece = (*m_pieces)[index];
        piece.rect.left = WrapPixels(left);
        piece.rect.right = WrapPixels(left + m_widths[index]);
    };
    // The gap is a fraction: positions run on in fractions and only the stored ones are truncated, so that the
    // pieces do not drift by a pixel at every step.
    if (holdsLast)
    {
        // The line's last piece ends at the interval's right end; going left, each ends a gap before the next.
        double right = static_cast<double>(interval.right);
        for (std::size_t k = count; k-- > 0;)
        {
            const std::int64_t end = static_cast<std::int64_t>(std::trunc(right));
            place(pieces[k], end - m_widths[pieces[k]]);
            right -= static_cast<double>(m_widths[pieces[k]]) + gap;
        }
        // Sets the first piece exactly on the left end, which the walk from the right can miss
        // through rounding: in the example of 25.5 it would start at -1. It also needs at least
        // one piece, which Finish makes sure of.
        place(pieces.front(), interval.left);
        return;
    }
    double left = static_cast<double>(std::max<std::int64_t>(interval.left, 0));
    for (std::size_t k = 0; k < count; ++k)
    {
        place(pieces[k], static_cast<std::int64_t>(std::trunc(left)));
        left += static_cast<double>(m_widths[pieces[k]]) + gap;
    }
}

void CTextLayouter::Finish()
{
    std::int64_t offset = 0;
    if (m_verticalAlignment == CTextBoxEx::VALIGN_CENTER)
        offset = (std::int64_t{m_boxHeight} - m_lowestBottom) / 2;
    else if (m_verticalAlignment == CTextBoxEx::VALIGN_BOTTOM)
        offset = std::int64_t{m_boxHeight} + 1 - m_lowestBottom;
    // Text taller than the box stays at its top and runs over the lower edge. Otherwise, with a
    // height of 100 and a bottom of 60, centring moves the pieces by 20 and bottom alignment by
    // 41.
    if (offset < 0)
        offset = 0;

    std::set<std::int16_t> lines;
    for (const CTextPiece& piece : *m_pieces)
        lines.insert(piece.line);
    for (std::int16_t line : lines)
    {
        // The line number comes from an existing piece, so the list has at least one entry and
        // front() and back() are valid.
        const std::vector<std::size_t> indices = PiecesOfLine(line);
        for (std::size_t index : indices)
        {
            CTextPiece& piece = (*m_pieces)[index];
            piece.rect.top = WrapPixels(piece.rect.top + offset);
            piece.rect.bottom = WrapPixels(piece.rect.bottom + offset);
        }
        const CTextPiece& first = (*m_pieces)[indices.front()];
        const CTextPiece& last = (*m_pieces)[indices.back()];
        bool aligned = true;
        for (std::size_t index : indices)
        {
            const CTextPiece& piece = (*m_pieces)[index];
            // A line is aligned only as a whole. If its pieces differ in alignment, or it holds a
            // graphic that text flows around, it stays where PlaceSegment put it.
            if (piece.horizontalAlignment != first.horizontalAlignment ||
                (piece.IsGraphic() && piece.flowMode == CTextPiece::FLOW_WITH_TEXT))
                aligned = false;
        }
        if (!aligned)
            continue;
        switch (first.horizontalAlignment)
        {
        case CTextBoxEx::ALIGN_CENTER:
        {
            const std::int64_t middle =
                (std::int64_t{m_boxWidth} - (std::int64_t{last.rect.right} - first.rect.left)) / 2;
            // The line was laid out from the text origin, hence the subtraction: with a box width
            // of 200 and a line from 10 to 90 the middle is 60, the shift 50, and the line ends up
            // at 60 to 140. The shift is computed before the loop because first and last refer to
            // pieces the loop moves.
            const std::int64_t shift = middle - m_start.x;
            for (std::size_t index : indices)
            {
                CTextPiece& piece = (*m_pieces)[index];
                piece.rect.left = WrapPixels(piece.rect.left + shift);
                piece.rect.right = WrapPixels(piece.rect.right + shift);
            }
            break;
        }
        case CTextBoxEx::ALIGN_RIGHT:
        case CTextBoxEx::ALIGN_BLOCK:
        {
            const std::int64_t top = first.rect.top;
            const std::int64_t height = std::int64_t{first.rect.bottom} - first.rect.top;
            const bool right = first.horizontalAlignment == CTextBoxEx::ALIGN_RIGHT;
            for (const SInterval& interval : FreeIntervals(top, height))
            {
                const std::vector<std::size_t> inside = PiecesInInterval(indices, interval);
                if (inside.empty())
                    continue;
                // Right and block alignment work within one free interval at a time, so pieces
                // stay on their side of a graphic. In a block line only the interval with the
                // line's last piece is filled from the right, and a line of one piece stays at the
                // left.
                if (right)
                    AlignRight(inside, interval);
                else
                    AlignBlock(inside, interval,
                               indices.size() >= 2 &&
                                   std::find(inside.begin(), inside.end(), indices.back()) != inside.end());
            }
            break;
        }
        default:
            break;
        }
    }
    m_start.y = WrapPixels(m_start.y + offset);
    // Brings the bottom in step with the shifted pieces; Layout passes it on to the box.
    m_lowestBottom = WrapPixels(m_lowestBottom + offset);
}
} // namespace NK2dLib
