#pragma once

#include <cstdint>

// How a mip chain is built: mode 0 plain, 2 normal map, any other value weights colours by alpha;
// maxLevels 0 takes as many levels as the picture allows. size (12) is not read.
struct SMipMapParams
{
    std::uint32_t size;
    std::uint32_t mode;
    std::uint32_t maxLevels;
};

// Tiles are 2^tileShift pixels square. size (8) is not read.
struct STileParams
{
    std::uint32_t size;
    std::uint32_t tileShift;
};
