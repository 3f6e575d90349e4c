#pragma once

#include "Win32Types.h"

#include <cstdint>

class CRenderer2D;

// Where a mapped print puts the text: the source rectangle of the plain layout (null: the text's own
// bounding rectangle) and the four corners it is stretched onto, top-left, top-right, bottom-right,
// bottom-left, each with its colour.
struct STextMapping
{
    struct SCorner
    {
        float x;
        float y;
        std::uint32_t colour;
    };

    const RECT* source;
    SCorner corners[4];
};

// Lays a string out from a pen position and draws its glyphs through a 2D renderer. Flags: bit 0 draws
// (otherwise the walk only measures), bit 1 keeps the horizontal advance, bit 2 the vertical one.
class CTextPrinter
{
public:
    virtual ~CTextPrinter() = default;
    virtual void SetPosition(int x, int y) = 0;
    virtual void GetPosition(int* x, int* y) const = 0;
    virtual int MovePosition(int dx, int dy) = 0;
    virtual void PrintW(CRenderer2D* renderer, const char16_t* text, int byteOrder, unsigned flags, RECT* bounds,
                        int length) = 0;
    virtual void Print(CRenderer2D* renderer, const char* text, unsigned flags, RECT* bounds, int length) = 0;
    virtual void Reset() = 0;
};

// The bounding rectangle of a walk: the union of its glyphs' destinations, or an empty one at the pen
// when no glyph was walked.
class CTextBounds
{
public:
    CTextBounds(int x, int y) : m_rect{x, y, x, y} {}
    void Grow(int left, int top, int right, int bottom)
    {
        if (m_empty)
        {
            m_rect = RECT{left, top, right, bottom};
            m_empty = false;
            return;
        }
        m_rect.left = left < m_rect.left ? left : m_rect.left;
        m_rect.top = top < m_rect.top ? top : m_rect.top;
        m_rect.right = right > m_rect.right ? right : m_rect.right;
        m_rect.bottom = bottom > m_rect.bottom ? bottom : m_rect.bottom;
    }
    void WriteTo(RECT* out) const
    {
        if (out)
            *out = m_rect;
    }

private:
    RECT m_rect;
    bool m_empty = true;
};

// Error 0 of a print without a font; both printers say "TrueTypeFontFace".
[[noreturn]] void ThrowNoFontSelected(const char* source, unsigned line);

// The walk flags.
constexpr unsigned kPrintDraw = 1;
constexpr unsigned kPrintKeepHorizontal = 2;
constexpr unsigned kPrintKeepVertical = 4;
