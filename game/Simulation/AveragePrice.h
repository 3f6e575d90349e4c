#pragma once

#include <cstdint>

// Average purchase prices of goods and weapons are 16.16 gold per unit held; they are folded in 32.32 and cut
// back to 16.16.

// The average after an amount bought for a total value joins the amount held at the old average.
inline std::int64_t FoldedAverageRaw(std::int64_t averageRaw, std::int64_t held, std::int64_t amount,
                                     std::int64_t value)
{
    const std::int64_t count = held + amount;
    if (count <= 0)
        return 0;
    return (((averageRaw << 16) * held + (value << 32)) / count) >> 16;
}

// The whole value of an amount at a 16.16 average.
inline std::int32_t ValueAtAverage(std::int64_t averageRaw, std::int32_t amount)
{
    return static_cast<std::int32_t>(((averageRaw << 16) * amount) >> 32);
}
