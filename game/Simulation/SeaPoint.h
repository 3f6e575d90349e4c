#pragma once

#include <cstdint>

// A whole point on the sea map, packed into 32 bits as the files and save records hold it:
// x in the low half, y in the high half.
struct SeaPoint
{
    std::int16_t x = 0;
    std::int16_t y = 0;

    static constexpr SeaPoint Unpack(std::uint32_t packed)
    {
        return SeaPoint{static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16)};
    }
    constexpr std::uint32_t Pack() const
    {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
    }

    friend constexpr bool operator==(const SeaPoint& a, const SeaPoint& b) = default;
};
