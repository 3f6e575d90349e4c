#pragma once

#include <cstddef>
#include <cstdint>

// The layout of a QVM video: a 32-byte header, a table of n + 1 entries (frame position, picture size) and
// the frames right after the table, each a JFIF picture followed by its sound.
namespace NQvm
{
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kTableEntrySize = 8;

inline std::uint32_t ReadWord(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Where frame 0 starts for a video of n frames.
inline std::uint64_t FirstFrameOffset(std::uint64_t frames)
{
    return kTableEntrySize * frames + 40;
}

// True when the header, the table and every frame lie inside the bytes: at least one frame, a width and a height,
// positions that never fall, and no picture longer than its frame. Only such a file may be played.
bool CheckFile(const void* data, std::size_t size);
} // namespace NQvm
