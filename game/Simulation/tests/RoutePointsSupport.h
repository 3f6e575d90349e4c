#pragma once

#include "RoutePoints.h"

#include <vector>

// A route's points as a vector, to compare whole routes in one expectation.
inline std::vector<SeaPoint> Points(const CRoutePoints& r)
{
    std::vector<SeaPoint> out;
    for (std::int32_t i = 0; i < r.Count(); ++i)
    {
        out.push_back(r[i]);
    }
    return out;
}

// A route of the given points, appended in order.
inline CRoutePoints RouteOf(const std::vector<SeaPoint>& points)
{
    CRoutePoints r;
    for (SeaPoint p : points)
    {
        r.Append(p);
    }
    return r;
}
