#pragma once

// Writes a frame as an RGBA PNG so a failed pixel comparison can be looked at.

#include <cstdint>
#include <string>
#include <vector>

namespace NPngWriter
{
// `bgra` holds width * height pixels, top row first, four bytes each in B, G, R, A order.
bool Write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& bgra);
} // namespace NPngWriter
