#pragma once

#include "GlyphTypes.h"

class GlyphCache;

// Walks a text over a glyph cache and tells, glyph by glyph, where it is on its page and where it goes on
// the screen. The pen is kept in 26.6 fixed point.
class TextCursor
{
public:
    virtual void Delete() = 0;
    // Forgets the glyph cache, the pen and the text.
    virtual int Reset() = 0;
    // Byte order 1 little-endian, 2 big-endian (0 reads the text as 8-bit characters, others end every walk);
    // a length of 0 walks up to the first zero character.
    virtual void SetTextW(const char16_t* text, std::int32_t byteOrder, std::int32_t length) = 0;
    virtual void SetText(const char* text, std::int32_t length) = 0;
    // Pixels in, the pen in 26.6 out.
    virtual NGanType::SPen SetPosition(std::int32_t x, std::int32_t y) = 0;
    // The pen in whole pixels (rounded down); returns y.
    virtual std::int32_t GetPosition(std::int32_t* x, std::int32_t* y) const = 0;
    // Returns the new pen y in 26.6.
    virtual std::int32_t MovePosition(std::int32_t dx, std::int32_t dy) = 0;
    // A cache made by the same library.
    virtual void SetGlyphCache(GlyphCache* cache) = 0;
    // Walk flags: bit 1 keeps the horizontal advance at End, bit 2 the vertical one. True when there is a
    // character to lay out.
    virtual bool Begin(std::uint32_t flags) = 0;
    // False when the walk is over.
    virtual bool Next(NGanType::SGlyphPlacement& placement) = 0;
    virtual void End() = 0;

protected:
    virtual ~TextCursor() = default;
};
