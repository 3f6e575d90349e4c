#pragma once

#include <cstdint>

// SLD, the library's own lossless byte coder: LZ77 with a direct two-byte index, eight distance classes whose
// bit widths come from one of eight levels, a growing match-length code, fields packed least significant bit
// first into 32-bit little-endian words, and a stored form when coding does not pay.
namespace NSld
{
constexpr std::uint32_t kHeaderSize = 12;
// Room the coder needs beyond the input.
constexpr std::uint32_t kOutputSlack = 4096;
// The stored form's bytes are combined with this constant.
constexpr std::uint8_t kStoredMix = 0x5A;
constexpr std::uint32_t kModeStored = 0x80000000u;
constexpr std::uint32_t kModeMixed = 0x40000000u;
constexpr std::uint32_t kModeCompressed = 1;

// The level for n input bytes: 0 below 800 up to 7 from 70000 on; always 0 in SLD mode 1.
int LevelFor(std::uint32_t n);
// The class-width word of a level's streams.
std::uint32_t ClassWidthWord(int level);

// Writes one stream of the n (≥ 1) input bytes into output, which holds at least n + kOutputSlack zero
// bytes; returns the stream's length, at most n + 12. Its working memory is its own, so calls may overlap.
std::uint32_t Compress(int level, const std::uint8_t* input, std::uint32_t n, std::uint8_t* output);

// The uncompressed size a stream announces; code 3 when the stream is shorter than its header.
std::uint32_t DecompressedSize(const std::uint8_t* stream, std::uint32_t streamSize);
// Writes the stream's bytes to output and returns their number. Code 9 when capacity is below it, before
// anything is written; code 3 for a stream that would read outside itself or write outside its n bytes.
std::uint32_t Decompress(const std::uint8_t* stream, std::uint32_t streamSize, std::uint8_t* output,
                         std::uint32_t capacity);
} // namespace NSld
