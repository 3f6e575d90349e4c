#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "RoutePointsSupport.h"

#include <gtest/gtest.h>

TEST(RoutePoints, GrowthSteps)
{
    CRoutePoints r;
    EXPECT_FALSE(r.HasStorage());
    r.Append(1, 1);
    EXPECT_EQ(r.Capacity(), 32);
    for (int i = 0; i < 32; ++i)
    {
        r.Append(static_cast<std::int16_t>(i), 0);
    }
    EXPECT_EQ(r.Capacity(), 64);
    EXPECT_EQ(r.Count(), 33);

    CRoutePoints full(2);
    EXPECT_EQ(full.Count(), 0);
    full.Append(1, 1);
    full.Append(3, 3);
    full.InsertAt(1, SeaPoint{2, 2});
    EXPECT_EQ(full.Capacity(), 18);
    EXPECT_EQ(Points(full), (std::vector<SeaPoint>{{1, 1}, {2, 2}, {3, 3}}));
    full.InsertAt(10, SeaPoint{4, 4});
    EXPECT_EQ(full.Last(), (SeaPoint{4, 4}));
    full.ShrinkToFit();
    EXPECT_EQ(full.Capacity(), 4);
    full.Truncate(99);
    EXPECT_EQ(full.Count(), 4);
    full.Truncate(1);
    EXPECT_EQ(Points(full), (std::vector<SeaPoint>{{1, 1}}));
}

TEST(RoutePoints, DuplicatesReverseAssign)
{
    // The first point is compared with (-1,-1), so a leading (-1,-1) goes as well.
    CRoutePoints r = RouteOf({{-1, -1}, {5, 5}, {5, 5}, {6, 6}, {5, 5}, {5, 5}});
    r.RemoveConsecutiveDuplicates();
    EXPECT_EQ(Points(r), (std::vector<SeaPoint>{{5, 5}, {6, 6}, {5, 5}}));
    r.Reverse();
    EXPECT_EQ(Points(r), (std::vector<SeaPoint>{{5, 5}, {6, 6}, {5, 5}}));
    CRoutePoints s = RouteOf({{1, 2}, {3, 4}});
    s.Reverse();
    EXPECT_EQ(Points(s), (std::vector<SeaPoint>{{3, 4}, {1, 2}}));
    r.Assign(s);
    EXPECT_EQ(Points(r), Points(s));
    EXPECT_EQ(r.Capacity(), s.Capacity());
    r.Assign(r);
    EXPECT_EQ(Points(r), Points(s));
    r.Free();
    EXPECT_FALSE(r.HasStorage());
    EXPECT_EQ(r.Count(), 0);
    r.Clear();
    EXPECT_EQ(r.Capacity(), 0);
}

TEST(RoutePoints, TrimEndCases)
{
    struct Case
    {
        const char* name;
        std::vector<SeaPoint> points;
        std::uint8_t distance, keep;
        std::vector<SeaPoint> result;
    };
    const std::vector<Case> cases = {
        {"within the last leg", {{0, 0}, {100, 0}}, 30, 0, {{0, 0}, {70, 0}}},
        {"whole leg and part of the next", {{0, 0}, {0, 100}, {40, 100}}, 50, 0, {{0, 0}, {0, 90}}},
        // A 3-4-5 leg: 2.5 of 5 back gives (1.5, 2) -> whole parts of the products added.
        {"diagonal", {{0, 0}, {3, 4}}, 2, 0, {{0, 0}, {1, 2}}},
        {"keeps the point sailed to", {{0, 0}, {10, 0}, {20, 0}}, 100, 1, {{0, 0}, {10, 0}}},
        {"zero distance", {{0, 0}, {10, 0}}, 0, 0, {{0, 0}, {10, 0}}},
        {"repeated point", {{0, 0}, {10, 0}, {10, 0}}, 0, 0, {{0, 0}, {10, 0}, {10, 0}}},
        // Length sqrt(22^2 + 39^2) = 44.7772 is 2934520 in 16.16; 31 / it truncates to 45371 (0.692307), and
        // 22 and 39 times that are 15.23 and 26.9999. The unrounded ratio 0.692317 would give 27.0004 for y.
        {"ratio in 16.16", {{1022, 1039}, {1000, 1000}}, 31, 0, {{1022, 1039}, {1015, 1026}}},
    };
    for (const Case& c : cases)
    {
        CRoutePoints r = RouteOf(c.points);
        r.TrimEnd(c.distance, c.keep);
        EXPECT_EQ(Points(r), c.result) << c.name;
    }
}

TEST(RoutePoints, SaveAndLoad)
{
    CRoutePoints r = RouteOf({{1, 2}, {9727, 7679}});
    CByteWriter w;
    r.Save(w);
    EXPECT_EQ(w.Data(), (std::vector<std::uint8_t>{2, 0, 0, 0, 1, 0, 2, 0, 0xFF, 0x25, 0xFF, 0x1D}));
    EXPECT_EQ(r.GetSaveSize(), w.Size());
    CRoutePoints back;
    CByteReader rd(w.Data());
    back.Load(rd, 0);
    EXPECT_EQ(Points(back), Points(r));
    EXPECT_EQ(back.Capacity(), 2);

    CRoutePoints empty;
    CByteWriter we;
    empty.Save(we);
    EXPECT_EQ(we.Data(), (std::vector<std::uint8_t>{0, 0, 0, 0}));

    // A count past the data is refused and the points stay.
    const std::vector<std::uint8_t> bad = {3, 0, 0, 0, 1, 0, 2, 0};
    CByteReader rb(bad);
    EXPECT_THROW(back.Load(rb, 0), CByteReaderOverrun);
    EXPECT_EQ(Points(back), Points(r));
}

// No route of the game leaves the map, and trimming the far ends of (-32768, 0) and (32767, 0) would overflow
// the squared length: a saved route with such a point is refused and the points stay.
TEST(RoutePoints, PointsOffTheMapAreRefused)
{
    const std::vector<std::vector<SeaPoint>> refused = {
        {{-32768, 0}, {32767, 0}}, {{5, 5}, {-1, 0}}, {{9728, 0}}, {{0, 7680}}, {{0, -1}}};
    for (const std::vector<SeaPoint>& points : refused)
    {
        CByteWriter w;
        RouteOf(points).Save(w);
        CRoutePoints back = RouteOf({{1, 2}});
        CByteReader in(w.Data());
        EXPECT_THROW(back.Load(in, 0), CExeptInfo) << points.back().x << ", " << points.back().y;
        EXPECT_EQ(Points(back), (std::vector<SeaPoint>{{1, 2}}));
    }
}
