// The route builders: the course's three line lists with their sideways rule, origin and rectangle; the band's
// corners, joins, a route that turns back and a repeated point; and the corner rounding of the sample step.
#include "RouteCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>

using namespace NK2dLib;

namespace
{
// Short routes worked out by hand go through CourseCurve and RouteCurve, and the resulting points,
// lines and vertices are compared as text, so a mismatch shows the whole list at once. SetPoints
// alone already yields the lines or the band; Rebuild is the further step that rounds the corners.
// Both curves store their geometry shifted so that its smallest x and y are 0 and keep the shift
// as the origin, which Band adds back.
CRoutePoints Route(std::initializer_list<SeaPoint> points)
{
    CRoutePoints route;
    for (const SeaPoint& point : points)
        route.Append(point);
    return route;
}

std::string Text(const std::vector<POINT>& points)
{
    std::ostringstream text;
    for (const POINT& point : points)
        text << '(' << point.x << ' ' << point.y << ')';
    return text.str();
}

std::string Text(const CRoutePoints& points)
{
    std::ostringstream text;
    for (std::int32_t i = 0; i < points.Count(); ++i)
        text << '(' << points[i].x << ' ' << points[i].y << ')';
    return text.str();
}

// Positions and v of the band's vertices, translated back by the origin.
std::string Band(const RouteCurve& curve)
{
    std::ostringstream text;
    for (const STriangleVertex2D& vertex : curve.GetVertices())
    {
        // These values are the same for all vertices, so they are checked here and left out of the
        // text.
        EXPECT_EQ(vertex.u, 0.0f);
        EXPECT_EQ(vertex.colour, 0xffffffffu);
        // Joining two parallel edges has no single crossing point, a case where a division could
        // leave NaN in a vertex.
        EXPECT_FALSE(std::isnan(vertex.x) || std::isnan(vertex.y));
        text << '(' << vertex.x + static_cast<float>(curve.GetOrigin().x) << ' '
             << vertex.y + static_cast<float>(curve.GetOrigin().y) << ' ' << vertex.v << ')';
    }
    return text.str();
}
} // namespace

TEST(CourseCurveTest, ThreeListsOfTwoPointsASegmentTranslatedToTheOrigin)
{
    struct SCase
    {
        const char* what;
        CRoutePoints points;
        std::string centre, sideA, sideB;
        CScreenPoint origin;
        std::int32_t width, height;
    };
    // The longer axis decides the sideways step. Flat has dx 50 and dy 20, so side A lies at y + 1
    // and side B at y - 1; the lowest y, 199, becomes the origin and the height is 221 - 199 = 22.
    // With equal lengths the step is in x. Each segment steps by its own direction, so at a corner
    // the side lines need not meet.
    const SCase cases[] = {
        {"flat: a unit down and up",
         Route({{100, 200}, {150, 220}}),
         "(0 1)(50 21)",
         "(0 2)(50 22)",
         "(0 0)(50 20)",
         {100, 199},
         50,
         22},
        {"steep: a unit right and left",
         Route({{10, 10}, {13, 20}}),
         "(1 0)(4 10)",
         "(2 0)(5 10)",
         "(0 0)(3 10)",
         {9, 10},
         5,
         10},
        {"diagonal: sideways in x",
         Route({{20, 20}, {25, 15}}),
         "(1 5)(6 0)",
         "(2 5)(7 0)",
         "(0 5)(5 0)",
         {19, 15},
         7,
         5},
        {"two segments",
         Route({{0, 10}, {10, 10}, {10, 30}}),
         "(0 1)(10 1)(10 1)(10 21)",
         "(0 2)(10 2)(11 1)(11 21)",
         "(0 0)(10 0)(9 1)(9 21)",
         {0, 9},
         11,
         21},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CourseCurve curve;
        curve.SetPoints(c.points);
        EXPECT_EQ(Text(curve.GetList(CourseCurve::kCentre)), c.centre);
        EXPECT_EQ(Text(curve.GetList(CourseCurve::kSideA)), c.sideA);
        EXPECT_EQ(Text(curve.GetList(CourseCurve::kSideB)), c.sideB);
        // The count is the points in one list, two per segment, not the number of lines: three
        // route points give 4.
        EXPECT_EQ(curve.GetLineCount(), 2 * (c.points.Count() - 1));
        EXPECT_EQ(curve.GetOrigin(), c.origin);
        EXPECT_EQ(*curve.Origin(), c.origin);
        EXPECT_EQ(curve.GetBoundingRect(), CScreenRect(0, 0, c.width, c.height));
    }
}

TEST(CourseCurveTest, GetLinesCopiesAtMostMaxPointsOfEachList)
{
    CourseCurve curve;
    curve.SetPoints(Route({{100, 200}, {150, 220}}));
    POINT lists[3][4] = {};
    // The -7 marks entries that GetLines has not written, so an overrun past the limit shows.
    for (auto& list : lists)
        for (POINT& point : list)
            point = {-7, -7};
    // The order is centre, side A, side B, which the first y values 1, 2 and 0 tell apart.
    POINT* const out[3] = {lists[0], lists[1], lists[2]};
    EXPECT_EQ(curve.GetLines(out, -1), 0);
    EXPECT_EQ(lists[0][0].x, -7);
    EXPECT_EQ(curve.GetLines(out, 1), 1);
    for (auto& list : lists)
        EXPECT_EQ(list[1].x, -7);
    EXPECT_EQ(lists[0][0].y, 1);
    EXPECT_EQ(lists[1][0].y, 2);
    EXPECT_EQ(lists[2][0].y, 0);
    // With room for 4 but just 2 points in each list, the return value is 2 and the third entry
    // keeps its mark.
    EXPECT_EQ(curve.GetLines(out, 4), 2);
    EXPECT_EQ(lists[0][1].x, 50);
    EXPECT_EQ(lists[0][2].x, -7);

    CourseCurve empty;
    EXPECT_EQ(empty.GetLines(out, 4), 0);
    // A single point forms no segment, so there is nothing to draw.
    empty.SetPoints(Route({{5, 5}}));
    EXPECT_EQ(empty.GetLineCount(), 0);
}

TEST(CurveSampleTest, RebuildRoundsTheCornersAsTheNavigationDataDoes)
{
    struct SCase
    {
        const char* what;
        CRoutePoints points;
        // Worked out on the corner rounding: the cut of a right angle is half the shorter half-segment.
        std::string rounded, built;
    };
    // For the right angle, the half-segments are 5 long and the cut is 2.5. That gives (7.5 0) and
    // (10 2.5), and the halves round up to (8 0) and (10 3).
    const SCase cases[] = {
        {"two points", Route({{0, 0}, {10, 0}}), "(0 0)(10 0)", "(0 0)(10 0)"},
        // Less than half a degree: the point before the corner and the corner itself, so point 0 twice.
        {"straight", Route({{0, 0}, {0, 5}, {0, 10}}), "(0 0)(0 0)(0 5)(0 10)", "(0 0)(0 5)(0 10)"},
        {"right angle", Route({{0, 0}, {10, 0}, {10, 10}}), "(0 0)(8 0)(10 3)(10 10)", "(0 0)(8 0)(10 3)(10 10)"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CourseCurve course;
        course.SetPoints(c.points);
        course.Rebuild();
        EXPECT_EQ(Text(course.GetRoundedPoints()), c.rounded);
        // The rounded list may hold a point twice in a row; the built one has such repeats
        // removed, as the straight case shows with its first point.
        EXPECT_EQ(Text(course.GetPoints()), c.built);
        RouteCurve band;
        band.SetPoints(c.points);
        band.Rebuild();
        EXPECT_EQ(Text(band.GetPoints()), c.built);
    }
}

TEST(RouteCurveTest, TheBandsCornersJoinsAndTurnsBack)
{
    struct SCase
    {
        const char* what;
        CRoutePoints points;
        std::string vertices;
        CScreenPoint origin;
    };
    // Each segment has four vertices, two at its start and two at its end, with v 1 on one edge
    // and 0 on the other. At the right angle the outer edges y = -1 and x = 11 cross at (11 -1)
    // and the inner ones y = 1 and x = 9 at (9 1), and both segments take those points. Turning
    // back swaps the edges, since the sides follow the direction of travel.
    const SCase cases[] = {
        {"one segment", Route({{0, 0}, {10, 0}}), "(0 -1 1)(0 1 0)(10 -1 1)(10 1 0)", {0, -1}},
        {"right angle joins on both sides",
         Route({{0, 0}, {10, 0}, {10, 10}}),
         "(0 -1 1)(0 1 0)(11 -1 1)(9 1 0)(11 -1 1)(9 1 0)(11 10 1)(9 10 0)",
         {0, -1}},
        {"straight on: the edges share their ends",
         Route({{0, 0}, {10, 0}, {20, 0}}),
         "(0 -1 1)(0 1 0)(10 -1 1)(10 1 0)(10 -1 1)(10 1 0)(20 -1 1)(20 1 0)",
         {0, -1}},
        // Parallel edges without a common point: each segment keeps its own square end, and nothing throws.
        {"turning back",
         Route({{0, 0}, {10, 0}, {0, 0}}),
         "(0 -1 1)(0 1 0)(10 -1 1)(10 1 0)(10 1 1)(10 -1 0)(0 1 1)(0 -1 0)",
         {0, -1}},
        {"a repeated point is dropped", Route({{0, 0}, {10, 0}, {10, 0}}), "(0 -1 1)(0 1 0)(10 -1 1)(10 1 0)", {0, -1}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RouteCurve curve;
        // The expected vertices all rest on this default, which puts the edges one unit to either
        // side of the route.
        EXPECT_EQ(curve.GetHalfWidth(), 1.0f);
        EXPECT_NO_THROW(curve.SetPoints(c.points));
        EXPECT_EQ(Band(curve), c.vertices);
        EXPECT_EQ(curve.GetOrigin(), c.origin);
        const std::int32_t segments = curve.GetVertexCount() / 4;
        // This has to stop the test on a mismatch, because the loop below builds iterators up to 6
        // * segments.
        ASSERT_EQ(curve.GetIndexCount(), 6 * segments);
        for (std::int32_t s = 0; s < segments; ++s)
        {
            const auto& indices = curve.GetIndices();
            const std::uint16_t first = static_cast<std::uint16_t>(4 * s);
            // Two triangles share the diagonal from the second to the third vertex; segment 1
            // gives 4 5 6 and 5 6 7. They wind in opposite directions, so back-face culling would
            // drop one of them.
            EXPECT_EQ(std::vector<std::uint16_t>(indices.begin() + 6 * s, indices.begin() + 6 * s + 6),
                      (std::vector<std::uint16_t>{
                          first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                          static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                          static_cast<std::uint16_t>(first + 3)}));
        }
        float minX = 1e9f, minY = 1e9f;
        for (const STriangleVertex2D& vertex : curve.GetVertices())
        {
            minX = std::min(minX, vertex.x);
            minY = std::min(minY, vertex.y);
        }
        // The origin takes in the half width: a route along y = 0 has its upper edge at -1, so the
        // origin's y is -1 and the smallest stored y is 0.
        EXPECT_EQ(minX, 0.0f);
        EXPECT_EQ(minY, 0.0f);
    }
}
