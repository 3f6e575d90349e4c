#pragma once

#include <array>
#include <cstdint>

// The arithmetic of every conversion between the five plain pixel formats: channel tables, one row
// converter for any pair, and the error-diffusion dithering of the 16-bit targets. Converters work on raw
// rows, so they never allocate an image.
namespace NPixel
{
enum class EFormat
{
    Bgr24,    // bytes B, G, R
    Bgra32,   // bytes B, G, R, A
    Bgra1555, // word: B 0-4, G 5-9, R 10-14, A 15
    Bgra4444, // word: B 0-3, G 4-7, R 8-11, A 12-15
    Bgr565,   // word: B 0-4, G 5-10, R 11-15
};

constexpr std::uint32_t BytesPerPixel(EFormat format)
{
    return format == EFormat::Bgr24 ? 3 : format == EFormat::Bgra32 ? 4 : 2;
}

// Widening takes the floor of the exact ratio (5-bit 4 gives 32, not 33); narrowing truncates.
template <int Bits> constexpr std::array<std::uint8_t, (1 << Bits)> MakeExpand()
{
    std::array<std::uint8_t, (1 << Bits)> table{};
    for (int k = 0; k < (1 << Bits); ++k)
        table[k] = static_cast<std::uint8_t>(k * 255 / ((1 << Bits) - 1));
    return table;
}

template <int Bits> constexpr std::array<std::uint8_t, 256> MakeQuantise()
{
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<std::uint8_t>(v >> (8 - Bits));
    return table;
}

// Defined once in the library (inline tables would be unique symbols, which keep a library from unloading).
extern const std::array<std::uint8_t, 2> Expand1;
extern const std::array<std::uint8_t, 16> Expand4;
extern const std::array<std::uint8_t, 32> Expand5;
extern const std::array<std::uint8_t, 64> Expand6;
extern const std::array<std::uint8_t, 256> Quantise1;
extern const std::array<std::uint8_t, 256> Quantise4;
extern const std::array<std::uint8_t, 256> Quantise5;
extern const std::array<std::uint8_t, 256> Quantise6;

// Dither modes of the 16-bit targets: 0 none, 1 three-tap kernel, 2 Floyd-Steinberg, any other Stucki.
constexpr int kDitherNone = 0;
constexpr int kDitherThreeTap = 1;
constexpr int kDitherFloydSteinberg = 2;
constexpr int kDitherStucki = 3;

// Converts width pixels of each of height rows. Destination rows are written one after the other in memory
// order; the source is read in memory order, or from its last stored row upwards when flip is set. The
// dither mode only counts for the 16-bit targets. The same format on both sides copies rows.
void ConvertRows(EFormat from, EFormat to, std::uint32_t width, std::uint32_t height, bool flip,
                 std::uint8_t* destination, std::uint32_t destinationPitch, const std::uint8_t* source,
                 std::uint32_t sourcePitch, int ditherMode = kDitherNone);
} // namespace NPixel
