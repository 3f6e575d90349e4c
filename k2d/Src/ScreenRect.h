#pragma once

#include "ScreenPoint.h"
#include "Win32Types.h"

#include <cstdint>

namespace NK2dLib
{
// A pixel rectangle, stored top, left, bottom, right (not in RECT's order); bottom and right are exclusive.
// Nothing normalises it: an inverted rectangle stays inverted unless an operation says otherwise.
class CScreenRect
{
public:
    CScreenRect() = default;
    CScreenRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : top(y), left(x), bottom(y + height), right(x + width)
    {
    }
    explicit CScreenRect(const RECT& rect) : top(rect.top), left(rect.left), bottom(rect.bottom), right(rect.right) {}

    void Assign(const CScreenRect& other) { *this = other; }
    void SetEmpty() { *this = CScreenRect(); }
    // Origin-anchored: every caller passes (0, 0), so the size alone counts.
    void Set(const CScreenPoint& origin, std::int32_t width, std::int32_t height);
    CScreenRect& Offset(const CScreenPoint& point);
    // Clamps each edge on its own into the box; a rectangle outside it collapses onto its nearest side.
    CScreenRect& ClipTo(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }

    bool operator==(const CScreenRect&) const = default;

    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
};

// The rectangle moved by the point, with its top-left corner kept and its extent made positive.
CScreenRect operator+(const CScreenRect& rect, const CScreenPoint& point);
} // namespace NK2dLib
