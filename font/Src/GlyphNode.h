#pragma once

#include "CachedRect.h"
#include "GlyphTypes.h"

#include <cstdint>

namespace NGanType
{
// A cached glyph: where it lies on its page and how it is placed. Nodes live in the cache's hash buckets or
// on its free list.
struct SGlyphNode
{
    SGlyphNode* previous = nullptr;
    SGlyphNode* next = nullptr;
    std::uint16_t code = 0;
    std::int16_t uses = 0; // stops at its largest value
    CCachedRect* rect = nullptr;
    std::uint16_t page = 0;
    std::uint16_t boxWidth = 0; // as placed, with the gap
    std::uint16_t boxHeight = 0;
    std::int32_t leftBearing = 0; // 26.6
    std::int32_t topBearing = 0;
    std::int32_t advance = 0;
};
} // namespace NGanType
