#pragma once

#include <cstdint>

// Directions in the battle arena are byte angles, 256 to a full turn; a direction θ points along (sin θ, −cos θ).
// Both functions work from integer tables, so every machine computes the same.

// The sine of a byte angle as a 16.16 value.
std::int32_t ByteSin(std::int32_t angle);

// The byte angle that points along (dx, dy).
std::uint8_t ByteAtan2(std::int32_t dx, std::int32_t dy);

// The whole part of a 16.16 arena coordinate.
inline std::int16_t Whole(std::int32_t fixed)
{
    return static_cast<std::int16_t>(fixed >> 16);
}

// The length of (dx, dy), truncated: the battle measures every distance so.
std::int32_t Distance(std::int32_t dx, std::int32_t dy);
