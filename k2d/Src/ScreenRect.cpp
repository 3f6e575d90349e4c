/*
 * Moves and clips rectangles by their edges; Offset and ClipTo change the object and return it for
 * chaining, while operator+ builds a new one.
 */
#include "ScreenRect.h"

#include <cstdlib>

namespace NK2dLib
{
void CScreenRect::Set(const CScreenPoint& origin, std::int32_t width, std::int32_t height)
{
    *this = CScreenRect(origin.x, origin.y, width, height);
}

CScreenRect& CScreenRect::Offset(const CScreenPoint& point)
{
    left += point.x;
    right += point.x;
    top += point.y;
    bottom += point.y;
    return *this;
}

// With the box (0, 0, 100, 100), a rectangle from x 120 to 150 ends with both edges at 100.
CScreenRect& CScreenRect::ClipTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const std::int32_t maxX = x + width;
    const std::int32_t maxY = y + height;
    if (left < x)
        left = x;
    else if (left > maxX)
        left = maxX;
    if (top < y)
        top = y;
    else if (top > maxY)
        top = maxY;
    if (right > maxX)
        right = maxX;
    else if (right < x)
        right = x;
    if (bottom > maxY)
        bottom = maxY;
    else if (bottom < y)
        bottom = y;
    return *this;
}

// Left 10 and right 4 moved by 5 give left 15 and width 6, so right becomes 21.
CScreenRect operator+(const CScreenRect& rect, const CScreenPoint& point)
{
    return CScreenRect(rect.left + point.x, rect.top + point.y, std::abs(rect.right - rect.left),
                       std::abs(rect.bottom - rect.top));
}
} // namespace NK2dLib
