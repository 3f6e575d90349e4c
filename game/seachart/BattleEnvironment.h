#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The battle's bump environment data: 512 rows of 512 texels, two signed bytes each (U, then V), row after row.
namespace NBattleEnvironment
{
constexpr std::uint32_t kSide = 512;
constexpr std::uint32_t kRowBytes = 2 * kSide;
constexpr std::uint32_t kSize = kRowBytes * kSide;

// Copies the data into a locked level of that pitch row by row; what the data lacks stays zero, what it has
// beyond kSize is left out. True when the data held exactly kSize bytes.
inline bool CopyRows(const std::uint8_t* data, std::size_t size, std::uint8_t* level, std::ptrdiff_t pitch)
{
    for (std::uint32_t row = 0; row < kSide; ++row)
    {
        std::uint8_t* line = level + static_cast<std::ptrdiff_t>(row) * pitch;
        const std::size_t start = static_cast<std::size_t>(row) * kRowBytes;
        const std::size_t present = data && size > start ? std::min<std::size_t>(kRowBytes, size - start) : 0;
        if (present)
            std::memcpy(line, data + start, present);
        std::memset(line + present, 0, kRowBytes - present);
    }
    return size == kSize;
}
} // namespace NBattleEnvironment
