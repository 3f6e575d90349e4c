#pragma once

#include <cstddef>
#include <cstdint>

class CObjectPool;

namespace NGanType
{
// States of a rectangle, tested as bit masks.
constexpr std::int32_t kRectUsed = 1;
constexpr std::int32_t kRectFree = 2;
constexpr std::int32_t kRectAny = kRectUsed | kRectFree;
constexpr std::int32_t kRectScratch = -1; // in no store

// A rectangle of a glyph page. Those in a page's store come from the library's pool "CachedRect".
struct CCachedRect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t state = kRectScratch;

    std::int32_t Right() const { return x + width; }
    std::int32_t Bottom() const { return y + height; }
    std::int64_t Area() const { return std::int64_t(width) * height; }
    bool Valid() const { return width > 0 && height > 0 && x >= 0 && y >= 0; }
    // Touching edges do not overlap.
    bool Overlaps(const CCachedRect& other) const
    {
        return x < other.Right() && other.x < Right() && y < other.Bottom() && other.y < Bottom();
    }

    static void* operator new(std::size_t size);
    static void operator delete(void* rect);
};

// The pool every page's rectangles come from; made when the library is loaded.
CObjectPool& RectPool();
} // namespace NGanType
