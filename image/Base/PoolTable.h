#pragma once

#include <cstdint>
#include <string_view>

// The library's named pools and the objects each one adds per block; every pooled class takes its pool's
// numbers from here.
namespace NVyr
{
struct SPoolEntry
{
    std::string_view name;
    std::uint32_t perBlock;
};

constexpr SPoolEntry kPoolTable[] = {
    {"CPalNode", 16},         {"CBitfieldImage", 2}, {"CJpg32Image", 16},   {"CPartEnum", 2},
    {"CImageTiler", 2},       {"CDxt1Image", 16},    {"CSld1555Image", 16}, {"CTiledImage", 16},
    {"CVyrResource", 16},     {"CDxt3Image", 16},    {"CSld32Image", 16},   {"CBgr24Image", 2},
    {"CBmpResource", 2},      {"CDxt5Image", 16},    {"CSld4444Image", 16}, {"CBgra32Image", 16},
    {"CTgaResource", 16},     {"CJpg24A1Image", 16}, {"CSld565Image", 16},  {"CBgra1555Image", 16},
    {"CJpgResource", 16},     {"CJpg24Image", 16},   {"CSld8Image", 16},    {"CBgra4444Image", 2},
    {"CBgraPalette", 16},     {"CBuffer", 16},       {"CSldDxt1Image", 16}, {"CBgr565Image", 16},
    {"CMipMapContainer", 16}, {"CStaticBuffer", 16}, {"CSldDxt3Image", 16}, {"CDynamicBuffer", 16},
    {"CPal8Image", 16},       {"CSubBuffer", 16},    {"CSldDxt5Image", 16},
};

constexpr std::uint32_t PoolBlockSize(std::string_view name)
{
    for (const SPoolEntry& entry : kPoolTable)
        if (entry.name == name)
            return entry.perBlock;
    throw "no pool of that name"; // only reached in a constant expression, where it stops the build
}
} // namespace NVyr
