#pragma once

// Reads the PNG files of the pixel tests back: 8-bit RGB or RGBA, not interlaced, in the form PngWriter writes
// (any of the five row filters, the picture data over one or more IDAT chunks).

#include <cstdint>
#include <string>
#include <vector>

namespace NPngReader
{
struct SPicture
{
    int width = 0;
    int height = 0;
    // width * height pixels, top row first, four bytes each in B, G, R, A order (A 255 for RGB files).
    std::vector<std::uint8_t> bgra;
};

// False, with the reason and the picture as it was, for a file that cannot be read or holds another form.
bool Read(const std::string& path, SPicture& picture, std::string& reason);
} // namespace NPngReader
