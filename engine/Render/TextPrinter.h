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
