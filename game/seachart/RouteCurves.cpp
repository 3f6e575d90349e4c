/*
 * Turns a list of route points into geometry to draw, either line lists or a band of triangles.
 * SetPoints stores the list without repeated neighbours and calls the virtual Build, which works
 * from m_points, moves its result so that the top-left corner is (0, 0) and passes the extent to
 * SetBox. Rebuild first runs the stored points through Sample, then sends the rounded list back
 * through SetPoints. A changed half width therefore takes effect at the next Build.
 */
#include "RouteCurves.h"

#include "NavData.h"

#include <algorithm>
#include <climits>
#include <cmath>

void CurveBase::SetPoints(const CRoutePoints& points)
{
    // A zero-length segment has no direction: the band's normal would divide by zero.
    CRoutePoints copy(points);
    copy.RemoveConsecutiveDuplicates();
    m_points = copy;
    Build();
}

// The rounded list replaces m_points, so the original corners are gone afterwards and a second
// call rounds the already rounded list.
void CurveBase::Rebuild()
{
    Sample();
    const CRoutePoints rounded(m_rounded);
    SetPoints(rounded);
}

void CurveBase::Sample()
{
    m_rounded.Clear();
    const std::int32_t n = m_points.Count();
    if (n == 0)
        return;
    m_rounded.Append(m_points[0]);
    // Fewer than three points have no corner, so the list is copied as it is.
    if (n < 3)
    {
        if (n == 2)
            m_rounded.Append(m_points[1]);
        return;
    }
    // Each inner point is the middle of one triple: four points give (0, 1, 2) and (1, 2, 3). The
    // two end points are the middle of none and are appended outside the loop.
    for (std::int32_t i = 2; i < n; ++i)
        CNavData::AddCorner(m_points[i - 2], m_points[i - 1], m_points[i], m_rounded, false);
    m_rounded.Append(m_points[n - 1]);
}

void CurveBase::SetBox(std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY)
{
    // Left and top stay put and only the extent is applied: x from 10 to 30 gives origin x 10 and
    // right = left + 20.
    m_origin = NK2dLib::CScreenPoint(minX, minY);
    m_boundingRect.right = m_boundingRect.left + (maxX - minX);
    m_boundingRect.bottom = m_boundingRect.top + (maxY - minY);
}

void CourseCurve::Build()
{
    for (std::vector<POINT>& list : m_lines)
        list.clear();
    const std::int32_t n = m_points.Count();
    for (std::int32_t i = 1; i < n; ++i)
    {
        const POINT a{m_points[i - 1].x, m_points[i - 1].y};
        const POINT b{m_points[i].x, m_points[i].y};
        // The side lines shift along the axis in which the segment extends less, which keeps them
        // beside the centre line: (0, 0) to (10, 3) shifts by (0, 1), (0, 0) to (3, 10) by (1, 0).
        // Equal extents count as steep.
        const bool steep = std::abs(b.x - a.x) <= std::abs(b.y - a.y);
        const LONG sx = steep ? 1 : 0;
        const LONG sy = steep ? 0 : 1;
        m_lines[kCentre].push_back(a);
        m_lines[kCentre].push_back(b);
        m_lines[kSideA].push_back({a.x + sx, a.y + sy});
        m_lines[kSideA].push_back({b.x + sx, b.y + sy});
        m_lines[kSideB].push_back({a.x - sx, a.y - sy});
        m_lines[kSideB].push_back({b.x - sx, b.y - sy});
    }
    // Without a segment the origin and rectangle keep their previous values.
    if (m_lines[kCentre].empty())
        return;
    std::int32_t minX = INT_MAX, minY = INT_MAX, maxX = 0, maxY = 0;
    for (const std::vector<POINT>& list : m_lines)
        for (const POINT& point : list)
        {
            minX = std::min<std::int32_t>(minX, point.x);
            minY = std::min<std::int32_t>(minY, point.y);
            maxX = std::max<std::int32_t>(maxX, point.x);
            maxY = std::max<std::int32_t>(maxY, point.y);
        }
    for (std::vector<POINT>& list : m_lines)
        for (POINT& point : list)
        {
            point.x -= minX;
            point.y -= minY;
        }
    SetBox(minX, minY, maxX, maxY);
}

// The limit counts points, not segments, so an odd one below the list length ends on half a
// segment. Build fills the three lists in step, so one count fits all.
std::int32_t CourseCurve::GetLines(POINT* const out[kLists], std::int32_t max) const
{
    if (max < 0)
        return 0;
    const std::int32_t count = std::min(max, GetLineCount());
    for (int list = 0; list < kLists; ++list)
        std::copy_n(m_lines[list].begin(), count, out[list]);
    return count;
}

namespace
{
struct SPoint
{
    float x;
    float y;
};

// The crossing of the lines through (a, b) and (c, d); false for parallel lines, unless they share an end point,
// where they meet.
bool Intersect(SPoint a, SPoint b, SPoint c, SPoint d, SPoint& at)
{
    const float rx = b.x - a.x, ry = b.y - a.y;
    const float sx = d.x - c.x, sy = d.y - c.y;
    const float cross = rx * sy - ry * sx;
    if (cross == 0.0f)
    {
        for (const SPoint& p : {a, b})
            for (const SPoint& q : {c, d})
                if (p.x == q.x && p.y == q.y)
                {
                    at = p;
                    return true;
                }
        return false;
    }
    // The position along (a, b) may lie outside 0 to 1, because the lines are endless: outer edges
    // meet beyond their ends.
    const float t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / cross;
    at = {a.x + t * rx, a.y + t * ry};
    return true;
}
} // namespace

void RouteCurve::Build()
{
    m_vertices.clear();
    m_indices.clear();
    const std::int32_t n = m_points.Count();
    for (std::int32_t i = 1; i < n; ++i)
    {
        const float ax = m_points[i - 1].x, ay = m_points[i - 1].y;
        const float bx = m_points[i].x, by = m_points[i].y;
        const float dx = ax - bx, dy = ay - by;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The segment's direction turned by a right angle. From (0, 0) to (10, 0) it is (0, -1),
        // so half width 2 gives corners (0, -2), (0, 2), (10, -2), (10, 2).
        float px = -dy / length, py = dx / length;
        const float normal = std::sqrt(px * px + py * py);
        px /= normal;
        py /= normal;
        const float wx = m_halfWidth * px, wy = m_halfWidth * py;
        auto corner = [](float x, float y) {
            return SPoint{std::trunc(x), std::trunc(y)};
        };
        const SPoint corners[4] = {corner(ax + wx, ay + wy), corner(ax - wx, ay - wy), corner(bx + wx, by + wy),
                                   corner(bx - wx, by - wy)};
        const std::size_t first = m_vertices.size();
        for (int k = 0; k < 4; ++k)
            m_vertices.push_back({corners[k].x, corners[k].y, 0.0f, k % 2 == 0 ? 1.0f : 0.0f, 0xffffffffu});
        const auto index = [first](std::size_t k) { return static_cast<std::uint16_t>(first + k); };
        // Both triangles share the diagonal 1-2 and wind in opposite directions.
        m_indices.insert(m_indices.end(), {index(0), index(1), index(2), index(1), index(2), index(3)});
        if (first == 0)
            continue;
        // Each side: the previous segment's start and end vertex, this one's start and end vertex.
        for (std::size_t side = 0; side < 2; ++side)
        {
            STriangleVertex2D& previousStart = m_vertices[first - 4 + side];
            STriangleVertex2D& previousEnd = m_vertices[first - 2 + side];
            STriangleVertex2D& start = m_vertices[first + side];
            const STriangleVertex2D& end = m_vertices[first + 2 + side];
            SPoint at{};
            // A segment that reverses the one before has parallel edges that never meet: each keeps its own
            // square end.
            if (!Intersect({previousStart.x, previousStart.y}, {previousEnd.x, previousEnd.y}, {start.x, start.y},
                           {end.x, end.y}, at))
                continue;
            // Moving both vertices to the crossing closes the joint: if (10, 0) to (10, 10)
            // follows the example above, side 0 meets at (12, -2) and side 1 at (8, 2).
            previousEnd.x = start.x = at.x;
            previousEnd.y = start.y = at.y;
        }
    }
    if (m_vertices.empty())
        return;
    float minX = m_vertices[0].x, minY = m_vertices[0].y, maxX = minX, maxY = minY;
    for (const STriangleVertex2D& vertex : m_vertices)
    {
        minX = std::min(minX, vertex.x);
        minY = std::min(minY, vertex.y);
        maxX = std::max(maxX, vertex.x);
        maxY = std::max(maxY, vertex.y);
    }
    // Joined vertices can be fractional, so the box rounds outwards to enclose them.
    const std::int32_t left = static_cast<std::int32_t>(std::floor(minX));
    const std::int32_t top = static_cast<std::int32_t>(std::floor(minY));
    for (STriangleVertex2D& vertex : m_vertices)
    {
        vertex.x -= static_cast<float>(left);
        vertex.y -= static_cast<float>(top);
    }
    SetBox(left, top, static_cast<std::int32_t>(std::ceil(maxX)), static_cast<std::int32_t>(std::ceil(maxY)));
}
