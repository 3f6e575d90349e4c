/*
 * Holds a pair of 32-bit pixel coordinates with arithmetic on each axis. Add and Subtract return a
 * new point, while AddTo and SubtractFrom change the object itself.
 */
#pragma once

#include <cstdint>

namespace NK2dLib
{
// A pixel position: x grows to the right, y downwards. A plain value.
class CScreenPoint
{
public:
    CScreenPoint() = default;
    CScreenPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}

    void Assign(const CScreenPoint& other) { *this = other; }

    static CScreenPoint Add(const CScreenPoint& a, const CScreenPoint& b) { return {a.x + b.x, a.y + b.y}; }
    static CScreenPoint Subtract(const CScreenPoint& a, const CScreenPoint& b) { return {a.x - b.x, a.y - b.y}; }
    void AddTo(const CScreenPoint& other)
    {
        x += other.x;
        y += other.y;
    }
    // Takes other away from this point, not the reverse: (5, 7) with (2, 3) becomes (3, 4).
    void SubtractFrom(const CScreenPoint& other)
    {
        x -= other.x;
        y -= other.y;
    }

    bool operator==(const CScreenPoint&) const = default;

    std::int32_t x = 0;
    std::int32_t y = 0;
};
} // namespace NK2dLib
