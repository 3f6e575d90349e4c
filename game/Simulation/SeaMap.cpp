/*
 * Extends the line from one chart point through another as y = m * x + b and finds the border it
 * runs into. Rays parallel to an axis are settled first, so the slope that follows is finite and
 * never zero. The signs of the slope and of y1 - y0 then leave two borders to choose from.
 */
#include "SeaMap.h"

#include <cmath>

namespace
{
// Truncates toward zero and keeps the low 16 bits; a value beyond any int is pinned first so that a wild ray
// cannot make the conversion undefined.
std::int16_t To16(double v)
{
    v = std::trunc(v);
    // Written as a negated comparison so that NaN, which compares false with everything, is pinned
    // here too.
    if (!(v > -2147483648.0))
    {
        v = -2147483648.0;
    }
    if (v > 2147483647.0)
    {
        v = 2147483647.0;
    }
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(v))));
}
} // namespace

void ClipRayToSeaMap(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t& outX,
                     std::int16_t& outY)
{
    outX = x0;
    outY = y0;
    if (x0 == x1)
    {
        outY = (y1 > y0) ? SeaMapHeight : 0;
        return;
    }
    if (y0 == y1)
    {
        outX = (x1 > x0) ? SeaMapWidth : 0;
        return;
    }

    const double m = static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0);
    const double b = y0 - x0 * m;
    double x = 0.0;
    double y = 0.0;
    // Both growing: from (0, 0) through (100, 50), m is 0.5 and y at the right border 4864, so the
    // ray leaves there and not at the bottom.
    if (m > 0 && y1 > y0)
    {
        const double yr = m * SeaMapWidth + b;
        if (yr < SeaMapHeight)
        {
            x = SeaMapWidth;
            y = yr;
        }
        else
        {
            x = (SeaMapHeight - b) / m;
            y = SeaMapHeight;
        }
    }
    else if (m > 0)
    {
        if (b >= 0)
        {
            x = 0;
            y = b;
        }
        else
        {
            x = -(b / m);
            y = 0;
        }
    }
    else if (y1 > y0)
    {
        if (b < SeaMapHeight)
        {
            x = 0;
            y = b;
        }
        else
        {
            x = (SeaMapHeight - b) / m;
            y = SeaMapHeight;
        }
    }
    else
    {
        const double yr = m * SeaMapWidth + b;
        if (yr >= 0)
        {
            x = SeaMapWidth;
            y = yr;
        }
        else
        {
            x = -(b / m);
            y = 0;
        }
    }
    outX = To16(x);
    outY = To16(y);
    // The borders were taken one past the last point, so 9728 becomes 9727 here.
    if (outX >= SeaMapWidth)
    {
        outX = SeaMapWidth - 1;
    }
    if (outY >= SeaMapHeight)
    {
        outY = SeaMapHeight - 1;
    }
}
