/*
 * Builds the text of a PDA particle file from points; the short form passes their number as the
 * declared count to the other.
 */
#include "PdaWriter.h"

#include <cstdio>

namespace NPdaWriter
{
std::string Write(const std::vector<Point>& points)
{
    return Write(points, static_cast<long>(points.size()));
}

std::string Write(const std::vector<Point>& points, long declaredCount)
{
    std::string text =
        "ATTRIBUTES\nposition\nTYPES\nV\nNUMBER_OF_PARTICLES: " + std::to_string(declaredCount) + "\nBEGIN DATA\n";
    for (const Point& p : points)
    {
        char line[128];
        // Nine significant digits bring back the same float when read.
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", double(p[0]), double(p[1]), double(p[2]));
        text += line;
    }
    return text;
}
} // namespace NPdaWriter
