#pragma once

#include <cstdint>

class CBuffer;

// The baseline JPEG codec of the library, in memory. Three-channel streams are YCbCr; four-channel ones carry
// YCbCr and alpha as four components that only this library writes and reads.
namespace NJpeg
{
struct SParameters
{
    std::uint32_t width;
    std::uint32_t height;
    int components;
};

// The most pixels a stream may have: 8192 × 8192.
constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 26;

// The stream's size and component count; code 3 when they cannot be read, when the size is past kMostPixels, or
// when a Huffman-coded stream has fewer bits than its blocks (the decoder would make up the rest).
SParameters ReadParameters(const std::uint8_t* stream, std::uint32_t size);

enum class ELayout
{
    Bgr,  // 3 bytes a pixel
    Bgra, // 4 bytes, alpha as the codec gives it for colour streams (opaque)
    Raw4, // 4 bytes as they were coded, the four-component stream of colour and alpha
};

// Decodes the whole stream into rows of pitch bytes, first row first; code 4 when it cannot, code 5 when the
// stream's size is not width × height, and then nothing is written. A stream that fails part way leaves the rows
// it reached written, never a byte past the width's.
void Decode(const std::uint8_t* stream, std::uint32_t size, ELayout layout, std::uint8_t* rows, std::uint32_t pitch,
            std::uint32_t width, std::uint32_t height);

// Codes rows of pitch bytes (Bgr or Raw4) at the quality (0 to 100) into a new buffer (counted); code 4 when
// it cannot.
CBuffer* Encode(const std::uint8_t* rows, std::uint32_t pitch, std::uint32_t width, std::uint32_t height,
                ELayout layout, int quality);
} // namespace NJpeg
