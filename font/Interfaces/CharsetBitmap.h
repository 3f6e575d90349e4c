#pragma once

#include "GlyphTypes.h"

namespace NGanType
{
// One glyph texture page, implemented by the caller of the library; the glyph cache fills it.
class CCharsetBitmap
{
public:
    // Makes the page's texture; afterwards the page reports its size.
    virtual void Create(std::int32_t width, std::int32_t height, std::int32_t index) = 0;
    // Drops the texture; the glyph cache calls it for every page when it goes.
    virtual void Release() = 0;
    // A writable buffer for that rectangle of the page; false when the rectangle is not inside the page.
    virtual bool Lock(SGlyphTarget& target, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom) = 0;
    // Writes the locked buffer into the page texture.
    virtual void Unlock() = 0;

    // 0 until created.
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }

protected:
    ~CCharsetBitmap() = default;

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};
} // namespace NGanType
