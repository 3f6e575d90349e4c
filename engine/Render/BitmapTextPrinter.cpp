/*
 * Lays out single-line or multi-line text in a bitmap font, drawing it glyph by glyph from the
 * font's sheet or just measuring it. Both print calls need a font set first; they pass the text to
 * SetText, which stores the pointer and the character count, and then to Walk. Walk pulls
 * characters through ReadNext, which handles line breaks itself by moving the pen. The pen
 * position is shared by all these steps and goes back to its start after printing unless the flags
 * keep it.
 */
#include "BitmapTextPrinter.h"

#include "HeldSource.h"
#include "Renderer2D.h"
#include "ResrcBitmapFont.h"
#include "ResrcManager.h"

#include <cstddef>
#include <cstdint>

namespace
{
const char* const kBitmapTextPrinterSource = "Render\\BitmapTextPrinter";
} // namespace

CBitmapTextPrinter::~CBitmapTextPrinter()
{
    SetFont(nullptr);
}

void CBitmapTextPrinter::SetFont(CResrcBitmapFont* font)
{
    if (font == m_font)
        return;
    // The new font gains its reference before the old one loses its own, and the member already
    // names the new font when the release happens.
    CResrcManager* manager = CResrcManager::EngineManager();
    if (manager)
        manager->AddRef(font);
    CResrcBitmapFont* old = m_font;
    m_font = font;
    if (manager)
        manager->Release(old);
}

void CBitmapTextPrinter::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CBitmapTextPrinter::GetPosition(int* x, int* y) const
{
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

int CBitmapTextPrinter::MovePosition(int dx, int dy)
{
    m_x += dx;
    m_y += dy;
    return m_y;
}

void CBitmapTextPrinter::SetText(const void* text, int encoding, int length)
{
    m_text = static_cast<const std::uint8_t*>(text);
    m_encoding = encoding;
    m_next = 0;
    m_current = 0;
    m_count = 0;
    // 16-bit text in any other byte order ends at once.
    if (!m_text || (encoding != ENCODING_8BIT && encoding != ENCODING_LITTLE_ENDIAN && encoding != ENCODING_BIG_ENDIAN))
        return;
    // A positive length counts characters, not bytes. Zero or a negative length means the text
    // ends at a zero character, which must then exist.
    if (length > 0)
        m_count = length;
    else
        while (CharacterAt(m_count) != 0)
            ++m_count;
}

unsigned CBitmapTextPrinter::CharacterAt(int index) const
{
    if (m_encoding == ENCODING_8BIT)
        return m_text[index];
    // Two bytes make one character, so character 3 starts at byte 6. The bytes 0x41 0x00 give 0x41
    // in little-endian order and 0x4100 in big-endian order.
    const std::uint8_t* at = m_text + 2 * static_cast<std::size_t>(index);
    return m_encoding == ENCODING_LITTLE_ENDIAN ? at[0] | at[1] << 8 : at[0] << 8 | at[1];
}

bool CBitmapTextPrinter::ReadNext()
{
    while (m_next < m_count)
    {
        const unsigned c = CharacterAt(m_next++);
        if (c == 13)
            continue;
        // The pen returns to the x where Walk began, not to zero. Since carriage returns are
        // skipped above, a CR LF pair breaks the line once.
        if (c == 10)
        {
            m_x = m_savedX;
            m_y += m_font->CellHeight();
            continue;
        }
        m_current = c;
        return true;
    }
    m_current = 0;
    return false;
}

void CBitmapTextPrinter::Walk(CRenderer2D* renderer, unsigned flags, RECT* bounds)
{
    if (!renderer)
        flags &= ~kPrintDraw;
    const CHeldSource remembered(renderer ? renderer->Source() : nullptr);
    if (renderer)
        renderer->SetSourceImage(m_font->Image());
    // The start must be saved before the first ReadNext, because a leading line feed already
    // returns to it.
    m_savedX = m_x;
    m_savedY = m_y;
    m_flags = flags;
    CTextBounds box(m_x, m_y);
    const std::uint8_t* map = m_font->CharacterMap();
    const int cellWidth = m_font->CellWidth();
    const int height = m_font->CellHeight();
    const int baseline = m_font->Baseline();
    bool more = ReadNext();
    while (more)
    {
        const unsigned glyph = map[m_current & 0xFF];
        // The following character is only looked at, not consumed, as the advance depends on the
        // pair; after the last character it counts as 0.
        const unsigned next = m_next < m_count ? CharacterAt(m_next) : 0;
        const int width = m_font->WidthOfGlyph(glyph);
        const int advance = m_font->AdvanceOfGlyphs(glyph, map[next & 0xFF]);
        // The pen's y is the baseline: with y at 100 and a baseline of 12, the glyph's top is at
        // 88.
        const int left = m_x, top = m_y - baseline;
        box.Grow(left, top, left + width, top + height);
        // Glyphs past a sheet as wide as an int reaches have no place on it.
        const std::int64_t cellLeft = std::int64_t{glyph} * cellWidth;
        if ((flags & kPrintDraw) && width > 0 && height > 0 && cellLeft <= INT32_MAX)
            renderer->Blit(left, top, static_cast<int>(cellLeft), 0, width, height);
        m_x += advance;
        more = ReadNext();
    }
    if (!(m_flags & kPrintKeepHorizontal))
        m_x = m_savedX;
    if (!(m_flags & kPrintKeepVertical))
        m_y = m_savedY;
    box.WriteTo(bounds);
    if (renderer)
        renderer->SetSource(remembered.Get());
}

void CBitmapTextPrinter::PrintW(CRenderer2D* renderer, const char16_t* text, int byteOrder, unsigned flags,
                                RECT* bounds, int length)
{
    if (!m_font)
        ThrowNoFontSelected(kBitmapTextPrinterSource, __LINE__);
    SetText(text, byteOrder, length);
    Walk(renderer, flags, bounds);
}

void CBitmapTextPrinter::Print(CRenderer2D* renderer, const char* text, unsigned flags, RECT* bounds, int length)
{
    if (!m_font)
        ThrowNoFontSelected(kBitmapTextPrinterSource, __LINE__);
    SetText(text, ENCODING_8BIT, length);
    Walk(renderer, flags, bounds);
}

void CBitmapTextPrinter::Reset() {}
