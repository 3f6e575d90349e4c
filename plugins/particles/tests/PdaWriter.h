#pragma once

#include <array>
#include <string>
#include <vector>

// Writes PDA particle files for the tests and the fuzz seeds.
namespace NPdaWriter
{
using Point = std::array<float, 3>;

// The three headers, "BEGIN DATA" and one line "x y z" per point, lines ending in LF.
std::string Write(const std::vector<Point>& points);
// The same with the declared count given separately from the lines that follow.
std::string Write(const std::vector<Point>& points, long declaredCount);
} // namespace NPdaWriter
