/*
 * Lays out a run of text glyph by glyph, giving for each the page, the source rectangle and the
 * destination. Set a cache, text and position, call Begin, then Next until it returns false, then
 * End. The cursor reads one character ahead: m_current holds the one to place next, and 0 means
 * the run is over. The pen is kept in 26.6 fixed point, while positions go in and out in whole
 * pixels.
 */
#include "GanTextCursor.h"

#include "GanGlyphCache.h"

namespace NGanType
{
namespace
{
constexpr std::uint32_t kKeepHorizontal = 0x2;
constexpr std::uint32_t kKeepVertical = 0x4;
constexpr std::uint16_t kLineFeed = 10;
constexpr std::uint16_t kCarriageReturn = 13;

// Pen arithmetic wraps round instead of overflowing.
std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

std::int32_t Subtract(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

// Ten pixels become 640. Shifting as unsigned keeps negative positions well defined.
std::int32_t ToFixed(std::int32_t pixels)
{
    return std::int32_t(std::uint32_t(pixels) << 6);
}
} // namespace

void CGanTextCursor::Delete()
{
    delete this;
}

// The cache is dropped too, so SetGlyphCache is needed before Begin can succeed again.
int CGanTextCursor::Reset()
{
    m_cache = nullptr;
    m_penX = m_penY = 0;
    m_text = nullptr;
    m_length = 0;
    m_index = 0;
    m_current = 0;
    return 0;
}

// The length counts 16-bit units, and 0 means up to the terminating zero. The text is not copied
// and must last until the run is finished.
void CGanTextCursor::SetTextW(const char16_t* text, std::int32_t byteOrder, std::int32_t length)
{
    m_text = reinterpret_cast<const unsigned char*>(text);
    m_encoding = byteOrder;
    if (text == nullptr)
        length = 0;
    else if (length == 0)
        while (text[length] != 0)
            ++length;
    m_length = length;
}

void CGanTextCursor::SetText(const char* text, std::int32_t length)
{
    m_text = reinterpret_cast<const unsigned char*>(text);
    m_encoding = 0;
    if (text == nullptr)
        length = 0;
    else if (length == 0)
        while (text[length] != 0)
            ++length;
    m_length = length;
}

SPen CGanTextCursor::SetPosition(std::int32_t x, std::int32_t y)
{
    m_penX = ToFixed(x);
    m_penY = ToFixed(y);
    return Pen();
}

std::int32_t CGanTextCursor::GetPosition(std::int32_t* x, std::int32_t* y) const
{
    if (x)
        *x = m_penX >> 6;
    if (y)
        *y = m_penY >> 6;
    return m_penY >> 6;
}

std::int32_t CGanTextCursor::MovePosition(std::int32_t dx, std::int32_t dy)
{
    m_penX = Add(m_penX, ToFixed(dx));
    m_penY = Add(m_penY, ToFixed(dy));
    return m_penY;
}

void CGanTextCursor::SetGlyphCache(GlyphCache* cache)
{
    // Every cache is made by this library's factory.
    m_cache = static_cast<CGanGlyphCache*>(cache);
}

// Line breaks are consumed here, so Next sees only characters to draw. A zero character ends the
// run even before m_length.
void CGanTextCursor::ReadNext()
{
    m_current = 0;
    if (m_text == nullptr || m_encoding < 0 || m_encoding > 2)
        return;
    while (m_index < m_length)
    {
        std::uint16_t c = 0;
        if (m_encoding == 0)
            c = m_text[m_index];
        else
        {
            const unsigned char* unit = m_text + std::ptrdiff_t(m_index) * 2;
            // Encoding 1 has the low byte first, so 41 00 reads as 0x0041; encoding 2 has the high
            // byte first.
            c = m_encoding == 1 ? std::uint16_t(unit[0] | unit[1] << 8) : std::uint16_t(unit[0] << 8 | unit[1]);
        }
        if (c == 0)
            return;
        ++m_index;
        if (c == kLineFeed)
        {
            // A new line starts at the x the pen had in Begin.
            m_penX = m_savedX;
            m_penY = Add(m_penY, m_cache->Face().LineHeight());
        }
        else if (c != kCarriageReturn)
        {
            m_current = c;
            return;
        }
    }
}

bool CGanTextCursor::Begin(std::uint32_t flags)
{
    m_index = 0;
    if (m_cache == nullptr)
        return false;
    // Saved before ReadNext, because a leading line feed already moves the pen.
    m_savedX = m_penX;
    m_savedY = m_penY;
    m_flags = flags;
    // Line height and kerning are read at the face's current size, which another cache may have
    // changed.
    m_cache->Face().SetSize(m_cache->Size());
    ReadNext();
    return m_current != 0;
}

bool CGanTextCursor::Next(SGlyphPlacement& placement)
{
    if (m_current == 0 || m_cache == nullptr)
        return false;
    if (const SGlyphNode* node = m_cache->FindGlyph(m_current))
    {
        placement.page = m_cache->GlyphRect(*node, placement.source);
        SGlyphRect& destination = placement.destination;
        // Adds in 26.6, then rounds down: pen 640 with bearing 70 gives 710, pixel 11. The top
        // bearing is subtracted because y grows downwards.
        destination.left = Add(m_penX, node->leftBearing) >> 6;
        destination.top = Subtract(m_penY, node->topBearing) >> 6;
        destination.right = destination.left + (placement.source.right - placement.source.left);
        destination.bottom = destination.top + (placement.source.bottom - placement.source.top);
        // Advances by whole pixels, dropping the fraction: 650 moves the pen by 640.
        m_penX = Add(m_penX, node->advance & ~63);
    }
    else
    {
        // A missing glyph gives empty rectangles at the pen and no advance, and the run continues.
        placement.page = 0;
        placement.source = {};
        placement.destination = {m_penX >> 6, m_penY >> 6, m_penX >> 6, m_penY >> 6};
    }

    // Kept because ReadNext overwrites m_current, and kerning needs both characters of the pair.
    const std::uint16_t laid = m_current;
    ReadNext();
    if (m_current != 0 && (m_cache->Size().flags & kSizeKerning))
    {
        const SKerning kerning = m_cache->Face().Kerning(laid, m_current);
        m_penX = Add(m_penX, kerning.x);
        m_penY = Add(m_penY, kerning.y);
    }
    return true;
}

// Each axis returns to its value in Begin unless its flag was given there. With 0x2 alone, x stays
// after the text and y goes back.
void CGanTextCursor::End()
{
    if (!(m_flags & kKeepHorizontal))
        m_penX = m_savedX;
    if (!(m_flags & kKeepVertical))
        m_penY = m_savedY;
}
} // namespace NGanType
