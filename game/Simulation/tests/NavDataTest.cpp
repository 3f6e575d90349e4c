#include "NavTestWorld.h"
#include "RoutePointsSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace NavTest;

namespace
{
class NavDataTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(world.nav.LoadFrom(SourceOf(IslandFiles()))) << world.nav.LastError(); }

    CTestWorld world;
};
} // namespace

TEST_F(NavDataTest, LoadsTheWrittenFiles)
{
    EXPECT_TRUE(world.nav.IsLoaded());
    EXPECT_EQ(world.nav.gridWidth, 20);
    EXPECT_EQ(world.nav.gridHeight, 12);
    ASSERT_EQ(world.nav.NodeCount(), 4);
    EXPECT_EQ(world.nav.Node(3), (SeaPoint{14, 10}));
    // Node 0 and node 1 see each other along row 1: 9 cells, 9.0 in 16.16.
    EXPECT_EQ(world.nav.Pair(0, 1).cost, 9u * 65536);
    EXPECT_EQ(world.nav.Pair(0, 1).next, 1);
    // Across the island only around it: 0 -> 1 -> 3 or 0 -> 2 -> 3, both 9 + 9 cells.
    EXPECT_EQ(world.nav.Pair(0, 3).cost, 18u * 65536);
    EXPECT_NE(world.nav.Pair(0, 3).next, 3);
}

TEST_F(NavDataTest, IsWaterInBothModesAndOutsideTheGrid)
{
    struct Case
    {
        std::int32_t x, y, mode;
        bool water;
    };
    const Case cases[] = {
        {0, 0, 0, true},        {63, 24, 0, true}, {64, 23, 0, true}, {64, 24, 0, false},  {64, 32, 0, false},
        {95, 71, 0, false},     {96, 71, 0, true}, {-1, 0, 0, false}, {0, -1, 0, false},   {159, 95, 0, true},
        {160, 0, 0, false},     {0, 96, 0, false}, {0, 0, 1, true},   {64, 32, 1, false},  {63, 32, 1, true},
        {95, 71, 1, false},     {96, 71, 1, true}, {-1, 5, 1, false}, {9728, 5, 1, false}, {5, 7680, 1, false},
        {2000, 2000, 1, false}, // the fine grid beyond our small mask is land
        {2000, 2000, 0, false}, // and the coarse test says "outside the grid"
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(world.nav.IsWaterXY(c.x, c.y, c.mode), c.water) << c.x << "," << c.y << " mode " << c.mode;
    }
}

TEST(NavDataFine, FineModeReadsItsOwnGrid)
{
    CTestWorld world;
    FileMap files = IslandFiles();
    // Fine cell (1, 0) covers map x 2..3, y 0..1: bit 1 of byte 0, most significant first.
    files["NavData/player_nav.dat"][0] |= 0x40;
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(files)));
    EXPECT_FALSE(world.nav.IsWaterXY(2, 1, 1));
    EXPECT_FALSE(world.nav.IsWaterXY(3, 0, 1));
    EXPECT_TRUE(world.nav.IsWaterXY(1, 0, 1));
    EXPECT_TRUE(world.nav.IsWaterXY(4, 0, 1));
    EXPECT_TRUE(world.nav.IsWaterXY(2, 1, 0));
}

TEST(NavDataFine, WithoutFineGridFineModeUsesTheCoarseGrid)
{
    CTestWorld world;
    FileMap files = IslandFiles();
    files.erase("NavData/player_nav.dat");
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(files)));
    EXPECT_EQ(world.nav.fineWaterBits, nullptr);
    EXPECT_FALSE(world.nav.IsWaterXY(64, 32, 1));
    EXPECT_TRUE(world.nav.IsWaterXY(63, 32, 1));
    EXPECT_FALSE(world.nav.IsWaterXY(160, 0, 1));
}

TEST_F(NavDataTest, LineOfSightAroundTheIsland)
{
    struct Case
    {
        SeaPoint a, b;
        bool clear;
    };
    const Case cases[] = {
        {{2, 6}, {17, 6}, false}, // straight through the island
        {{17, 6}, {2, 6}, false}, {{2, 1}, {17, 1}, true},  {{7, 0}, {7, 11}, true},
        {{8, 2}, {8, 9}, false},  {{2, 6}, {5, 1}, true},   {{2, 6}, {14, 1}, false},
        {{3, 3}, {3, 3}, true},   {{8, 3}, {8, 3}, true},   // equal points, even on land
        {{8, 3}, {7, 3}, true},                             // neither end cell is tested
        {{-1, 0}, {5, 0}, false}, {{0, 0}, {20, 0}, false}, // an end outside the grid
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(world.nav.LineOfSight(c.a, c.b), c.clear) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    }
}

TEST(NavDataLineOfSight, CornerCrossingPassesWhenEitherCellIsWater)
{
    // The walk from (0,0) to (4,2) reaches exact corners after cells (1,0) and (3,1): it steps on to (1,1) and
    // (3,2) and tests them only when the cell it leaves is land. (2,1) is always tested.
    struct Case
    {
        const char* mask;
        bool clear;
    };
    const Case cases[] = {
        {"....N\n.#...\n.....\n", true},                                   // (1,1) land, (1,0) water: not tested
        {".#..N\n.#...\n.....\n", false},                                  // (1,0) land: (1,1) tested
        {".#..N\n.....\n.....\n", true},                                   // (1,0) land, (1,1) water
        {"....N\n..#..\n.....\n", false},                                  // (2,1) always tested
        {"....N\n.....\n...#.\n", true},                                   // (3,2) not tested while (3,1) is water
        {"....N\n...#.\n...#.\n", false}, {"....N\n.....\n....#\n", true}, // the end cell is never tested
    };
    for (const Case& c : cases)
    {
        CTestWorld world;
        ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles(c.mask)))) << world.nav.LastError();
        EXPECT_EQ(world.nav.LineOfSight(SeaPoint{4, 2}, SeaPoint{0, 0}), c.clear) << c.mask;
    }
}

TEST(NavDataLineOfSight, EveryLineGivesTheAnswerOfItsCellWalk)
{
    // Land in about one cell of 25, scattered: many lines have a box of water only, many pass beside land
    // within their box, many are cut.
    constexpr int W = 40;
    constexpr int H = 24;
    std::vector<std::string> rows(H, std::string(W, '.'));
    std::uint32_t seed = 12345;
    for (int y = 0; y < H; ++y)
    {
        for (int x = 0; x < W; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 25 == 0)
                rows[y][x] = '#';
        }
    }
    rows[H - 1][W - 1] = 'N';
    std::string mask;
    for (const std::string& row : rows)
        mask += row + "\n";
    CTestWorld world;
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles(mask.c_str())))) << world.nav.LastError();

    // The cells a line from b towards a passes, one step of the longer axis at a time; at an exact corner it
    // goes on when either cell is water; neither end is tested.
    auto walked = [&rows](SeaPoint a, SeaPoint b)
    {
        auto land = [&rows](int x, int y) { return rows[y][x] == '#'; };
        const int dx = a.x - b.x;
        const int dy = a.y - b.y;
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const int major = xMajor ? std::abs(dx) : std::abs(dy);
        const int minor = xMajor ? std::abs(dy) : std::abs(dx);
        const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
        const int sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
        int x = b.x;
        int y = b.y;
        int e = major;
        for (int i = 0; i < major - 1; ++i)
        {
            e += 2 * minor;
            (xMajor ? x : y) += xMajor ? sx : sy;
            if (e < 2 * major)
            {
                if (land(x, y))
                    return false;
                continue;
            }
            e -= 2 * major;
            const bool test = e != 0 || land(x, y);
            (xMajor ? y : x) += xMajor ? sy : sx;
            if (test && land(x, y))
                return false;
        }
        return true;
    };
    int cut = 0;
    int seen = 0;
    for (std::int16_t ay = 0; ay < H; ay += 2)
    {
        for (std::int16_t ax = 0; ax < W; ax += 3)
        {
            for (std::int16_t by = 0; by < H; ++by)
            {
                for (std::int16_t bx = 0; bx < W; ++bx)
                {
                    const SeaPoint a{ax, ay};
                    const SeaPoint b{bx, by};
                    const bool expected = walked(a, b);
                    ASSERT_EQ(world.nav.LineOfSight(a, b), expected)
                        << ax << "," << ay << " -> " << bx << "," << by;
                    ++(expected ? seen : cut);
                }
            }
        }
    }
    // Both answers are common, so each way of reaching them is taken.
    EXPECT_GT(cut, 10000);
    EXPECT_GT(seen, 10000);
}

TEST(NavDataLineOfSight, RegionBitsCloseAPairInOneDirection)
{
    CTestWorld world;
    FileMap files = IslandFiles();
    // 2 x 2 regions on the 20 x 12 grid: (2,1) is region 0, (17,1) region 1. The bit for a from region 0 seen
    // from b in region 1 is 1 * 4 + 0 = 4: byte 0 of the bits, mask 0x80 >> 4.
    ASSERT_EQ(files["NavData/nac_junction.dat"].size(), 2u + 2u);
    EXPECT_EQ(files["NavData/nac_junction.dat"][2], 0xFF); // one sea: every pair open
    files["NavData/nac_junction.dat"][2] &= static_cast<std::uint8_t>(~0x08);
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(files)));
    EXPECT_FALSE(world.nav.LineOfSight(SeaPoint{2, 1}, SeaPoint{17, 1}));
    EXPECT_TRUE(world.nav.LineOfSight(SeaPoint{17, 1}, SeaPoint{2, 1}));
    EXPECT_TRUE(world.nav.LineOfSight(SeaPoint{2, 1}, SeaPoint{7, 1}));

    files.erase("NavData/nac_junction.dat");
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(files)));
    EXPECT_TRUE(world.nav.LineOfSight(SeaPoint{2, 1}, SeaPoint{17, 1}));
}

TEST(NavDataSnap, SnapToWaterChoices)
{
    struct Case
    {
        const char* name;
        const char* mask;
        SeaPoint start;
        std::int32_t radius;
        bool ok;
        SeaPoint result;
    };
    const Case cases[] = {
        // Water at offsets (1,1) and (0,2): ring 1 finds (1,1), close enough to stop.
        {"ring one", "#####\n#####\n##.##\n#N###\n#####\n", {1, 1}, 100, true, {2, 2}},
        // Ring 3 only has its corner (3,3), 18 > 16, so ring 4 is searched and (4,0) at 16 wins.
        {"next ring is nearer", "########\n####N###\n########\n########\n###.####\n", {0, 1}, 100, true, {4, 1}},
        {"search ends at the radius", "########\n########\n########\n########\n...N####\n", {0, 1}, 2, false, {0, 1}},
        {"water stays", "....\n...N\n", {3, 1}, 100, true, {3, 1}},
        {"no water within the radius", "####N\n#####\n", {0, 1}, 2, false, {0, 1}},
        // Mended: only points beyond the first column and row past the grid were refused, and then the cell
        // at x = W or y = H was read (the next row's first cell). Now x >= W and y >= H are refused.
        {"x = W", "...N\n....\n", {4, 0}, 100, false, {4, 0}},
        {"y = H", "...N\n....\n", {0, 2}, 100, false, {0, 2}},
        {"negative", "...N\n....\n", {-1, 0}, 100, false, {-1, 0}},
    };
    for (const Case& c : cases)
    {
        CTestWorld world;
        ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles(c.mask)))) << c.name << ": " << world.nav.LastError();
        SeaPoint p = c.start;
        EXPECT_EQ(world.nav.SnapToWater(p, c.radius), c.ok) << c.name;
        EXPECT_EQ(p, c.result) << c.name << ": " << p.x << "," << p.y;
    }
}

TEST(NavDataSnap, DiagonalBestIsKeptWhenTheSearchEndsAtTheRadius)
{
    CTestWorld world;
    // Only (3,3) off (0,0) on ring 3: too far to stop early, but with radius 3 the search ends and takes it.
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles("#######\n#######\n#######\n###.###\n######N\n"))));
    SeaPoint p{0, 0};
    EXPECT_TRUE(world.nav.SnapToWater(p, 3));
    EXPECT_EQ(p, (SeaPoint{3, 3}));
}

TEST_F(NavDataTest, BestNodePairGoesRoundTheShortSide)
{
    std::uint16_t a = 99;
    std::uint16_t b = 99;
    // From (2,6): nodes 0 (sqrt 34) and 2 (5) are in sight; from (17,6) nodes 1 and 3 likewise.
    world.nav.FindBestNodePair(SeaPoint{2, 6}, SeaPoint{17, 6}, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // From (2,4) node 1 is in sight over the island's top too, and from (17,4) node 0: (1,1) and (0,0) both
    // cost sqrt 153 + sqrt 18 with a pair cost of 0; the later pair in list order wins the full tie. The lists
    // run by falling distance: A = 1, 2, 0 and B = 0, 3, 1, so (0,0) comes after (1,1).
    world.nav.FindBestNodePair(SeaPoint{2, 4}, SeaPoint{17, 4}, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// From (2,10) to (17,10) under the island: nodes 2 and 3 lie 3 from the ends, node 0 9.49 from the start and 15 from
// the goal. As written, (2,2) costs 3 + 12 + 0 and ties (2,3) at 3 + 3 + 9, winning on its pair cost. A file may
// make a pair's path cheaper than the straight line between its nodes; then the far start node 0 still wins with
// (0,3) at 9.49 + 3 + 0, though its leg and straight line to the goal alone cost more than the best before it.
TEST(NavDataBestPair, APathCheaperThanItsStraightLineIsStillFound)
{
    const struct
    {
        const char* name;
        bool cheapPair;
        std::uint16_t a, b;
    } cases[] = {{"the written costs", false, 2, 2}, {"pair (0,3) costs nothing", true, 0, 3}};
    for (const auto& c : cases)
    {
        FileMap files = IslandFiles();
        if (c.cheapPair)
        {
            // Four nodes; each pair a cost (4 bytes) and a next node (2 bytes), row by row.
            std::vector<std::uint8_t>& matrix = files["NavData/matrix_int.dat"];
            ASSERT_GE(matrix.size(), 16u * 6u);
            std::fill_n(matrix.begin() + (0 * 4 + 3) * 6, 4, std::uint8_t{0});
        }
        CTestWorld world;
        ASSERT_TRUE(world.nav.LoadFrom(SourceOf(files))) << world.nav.LastError();
        std::uint16_t a = 99;
        std::uint16_t b = 99;
        world.nav.FindBestNodePair(SeaPoint{2, 10}, SeaPoint{17, 10}, a, b);
        EXPECT_EQ(a, c.a) << c.name;
        EXPECT_EQ(b, c.b) << c.name;
    }
}

TEST_F(NavDataTest, NoNodeInSightGivesNodeZero)
{
    CTestWorld w2;
    ASSERT_TRUE(w2.nav.LoadFrom(SourceOf(MaskFiles("N.#..\n..#..\n..#..\n"))));
    std::uint16_t a = 7;
    std::uint16_t b = 7;
    w2.nav.FindBestNodePair(SeaPoint{0, 2}, SeaPoint{4, 2}, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// The search keeps its answers; asked again it gives the same, and new data is searched afresh.
TEST_F(NavDataTest, BestNodePairIsTheSameWhenAskedAgainAndNewAfterALoad)
{
    std::uint16_t a = 99;
    std::uint16_t b = 99;
    world.nav.FindBestNodePair(SeaPoint{2, 6}, SeaPoint{17, 6}, a, b);
    world.nav.FindBestNodePair(SeaPoint{2, 4}, SeaPoint{17, 4}, a, b);
    world.nav.FindBestNodePair(SeaPoint{2, 6}, SeaPoint{17, 6}, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // Both ends lie outside the small grid, where no node is in sight.
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles("N.#..\n..#..\n..#..\n"))));
    world.nav.FindBestNodePair(SeaPoint{2, 6}, SeaPoint{17, 6}, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(IslandFiles())));
    world.nav.FindBestNodePair(SeaPoint{2, 6}, SeaPoint{17, 6}, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
}

TEST_F(NavDataTest, FreeLineGivesExactlyTheTwoEnds)
{
    CRoutePoints* route = nullptr;
    EXPECT_TRUE(world.nav.FindRoute(RouteOf({{16, 8}, {136, 8}}), route));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(Points(*route), (std::vector<SeaPoint>{{16, 8}, {136, 8}}));
    EXPECT_EQ(route->Capacity(), 2);
    delete route;
}

TEST_F(NavDataTest, NodePathCutsEveryCorner)
{
    // Hand-worked: p0 (16,48) -> node 2 (40,80) -> node 3 (112,80) -> p1 (136,48). At node 2 the half
    // segments are (12,16) and (36,0): alpha 53.13, beta 0, so d = 126.87 and r = min(0.705 * 20, 10) = 10,
    // giving (40-6, 80-8) and (40+10, 80). At node 3 the mirror image: (112-10, 80) and (112+6, 80-8).
    CRoutePoints* route = nullptr;
    EXPECT_TRUE(world.nav.FindRoute(RouteOf({{16, 48}, {136, 48}}), route));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(Points(*route), (std::vector<SeaPoint>{{16, 48}, {34, 72}, {50, 80}, {102, 80}, {118, 72}, {136, 48}}));
    delete route;
}

TEST_F(NavDataTest, SeveralLegsCutOnlyTheInteriorCorners)
{
    // Legs along row 1 and down column 17, both in sight. The corner at (136,8) has half segments (60,0) and
    // (0,20): d = 90, r = 0.5 * 20 = 10: (126,8) and (136,18).
    CRoutePoints* route = nullptr;
    EXPECT_TRUE(world.nav.FindRoute(RouteOf({{16, 8}, {136, 8}, {136, 48}}), route));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(Points(*route), (std::vector<SeaPoint>{{16, 8}, {126, 8}, {136, 18}, {136, 48}}));
    delete route;
}

TEST_F(NavDataTest, UnsnappableEndGivesTheWaypoints)
{
    CRoutePoints* route = nullptr;
    // (2000, 40) lies past the grid: no snapping, the caller gets its own points back.
    EXPECT_TRUE(world.nav.FindRoute(RouteOf({{16, 48}, {2000, 40}}), route));
    EXPECT_EQ(Points(*route), (std::vector<SeaPoint>{{16, 48}, {2000, 40}}));
    delete route;
    EXPECT_TRUE(world.nav.FindRoute(RouteOf({{16, 48}, {16, 8}, {2000, 40}}), route));
    EXPECT_EQ(Points(*route), (std::vector<SeaPoint>{{16, 48}, {16, 8}, {2000, 40}}));
    delete route;
}

// A course needs a way by water: round the island there is one, across a wall that parts the sea there is none.
TEST_F(NavDataTest, ASeaWayIsFoundWhereTheRouteSearchCanSailIt)
{
    CTestWorld parted;
    ASSERT_TRUE(parted.nav.LoadFrom(SourceOf(MaskFiles("N.#..\n..#..\n..#..\n"))));
    const struct
    {
        const char* what;
        const CNavData& nav;
        SeaPoint from, to;
        bool way;
    } cases[] = {
        {"in sight", world.nav, {16, 8}, {136, 8}, true},
        {"round the island", world.nav, {16, 48}, {136, 48}, true},
        {"from the island's shore", world.nav, {66, 40}, {16, 48}, true},
        {"to a point far off the map", world.nav, {16, 48}, {2000, 40}, false},
        {"across the wall", parted.nav, {8, 8}, {32, 16}, false},
        {"on the same side of the wall", parted.nav, {4, 4}, {12, 20}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.nav.HasSeaWay(c.from, c.to), c.way) << c.what;
}

TEST_F(NavDataTest, TownRouteIsCachedAndShared)
{
    world.towns = {CTestWorld::Town{{16, 48}}, CTestWorld::Town{{136, 48}}, CTestWorld::Town{{16, 8}}};
    world.nav.ResetTownRoutes();
    EXPECT_EQ(world.nav.townRouteSide, 3);
    CRoutePoints* first = nullptr;
    CRoutePoints* second = nullptr;
    EXPECT_FALSE(world.nav.FindRoute(RouteOf({{16, 48}, {136, 48}}), first));
    EXPECT_FALSE(world.nav.FindRoute(RouteOf({{16, 48}, {136, 48}}), second));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, world.nav.CachedTownRoute(0, 1));
    EXPECT_EQ(Points(*first), (std::vector<SeaPoint>{{16, 48}, {34, 72}, {50, 80}, {102, 80}, {118, 72}, {136, 48}}));
    // In sight of each other: the two towns alone.
    CRoutePoints* straight = nullptr;
    EXPECT_FALSE(world.nav.FindRoute(RouteOf({{16, 48}, {16, 8}}), straight));
    EXPECT_EQ(Points(*straight), (std::vector<SeaPoint>{{16, 48}, {16, 8}}));

    // A cached route whose ends no longer match is built again in place.
    (*first)[first->Count() - 1] = SeaPoint{1, 1};
    CRoutePoints* rebuilt = nullptr;
    EXPECT_FALSE(world.nav.FindRoute(RouteOf({{16, 48}, {136, 48}}), rebuilt));
    EXPECT_EQ(rebuilt->Last(), (SeaPoint{136, 48}));

    // A new town keeps the cached entries where they were.
    world.towns.push_back(CTestWorld::Town{{136, 8}});
    world.nav.ResizeTownRoutes();
    EXPECT_EQ(world.nav.townRouteSide, 4);
    EXPECT_EQ(world.nav.CachedTownRoute(0, 1), rebuilt);
    EXPECT_EQ(world.nav.CachedTownRoute(0, 2), straight);
    EXPECT_EQ(world.nav.CachedTownRoute(0, 3), nullptr);
}

TEST(NavDataCorner, AddCornerCases)
{
    struct Case
    {
        const char* name;
        SeaPoint a, b, c;
        bool skipFirst;
        std::vector<SeaPoint> appended;
    };
    const std::vector<Case> cases = {
        // Vertical run: alpha = beta = 90, d = 0: the node stays.
        {"vertical keeps node", {0, 0}, {0, 10}, {0, 20}, false, {{0, 0}, {0, 10}}},
        {"vertical skip first", {0, 0}, {0, 10}, {0, 20}, true, {{0, 10}}},
        // Horizontal run: d = 180, r = 5: two points on the line around the node.
        {"horizontal short", {0, 0}, {10, 0}, {20, 0}, false, {{5, 0}, {15, 0}}},
        {"horizontal capped at 10", {0, 0}, {100, 0}, {200, 0}, false, {{90, 0}, {110, 0}}},
        // A repeated point has no direction: the corner is kept.
        {"repeated point", {5, 5}, {5, 5}, {9, 9}, false, {{5, 5}, {5, 5}}},
    };
    for (const Case& c : cases)
    {
        CRoutePoints out;
        CNavData::AddCorner(c.a, c.b, c.c, out, c.skipFirst);
        EXPECT_EQ(Points(out), c.appended) << c.name;
    }
}

// A node's own record (k, k) names k as the next node, so k is among its neighbours: the storms' set-up draws
// through this, and the count decides every later draw.
TEST_F(NavDataTest, RandomSeaPointIsTheMidpointOfANodeAndANeighbour)
{
    ASSERT_EQ(world.nav.Pair(0, 0).next, 0);
    // Node 0 (5,1) and its neighbours in index order: 0 itself, 1 (14,1) and 2 (5,10).
    const struct Case
    {
        std::uint16_t r1, r2;
        SeaPoint expected;
    } cases[] = {
        {4, 0, {(5 + 5) * 4, (1 + 1) * 4}},
        {4, 1, {(5 + 14) * 4, (1 + 1) * 4}},
        {0, 2, {(5 + 5) * 4, (1 + 10) * 4}},
        {0, 3, {(5 + 5) * 4, (1 + 1) * 4}},
    };
    for (const Case& c : cases)
    {
        SeaPoint p;
        world.nav.RandomSeaPoint(p, c.r1, c.r2);
        EXPECT_EQ(p, c.expected) << c.r1 << ", " << c.r2;
    }
}

// Mended: a node without neighbours took a remainder by a count of 0; now it is a sea point of its own.
TEST(NavDataRandom, NodeWithoutNeighboursIsItsOwnPoint)
{
    CTestWorld world;
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles("N.#.N\n..#..\n"))));
    SeaPoint p;
    world.nav.RandomSeaPoint(p, 1, 5);
    EXPECT_EQ(p, (SeaPoint{32, 0}));
}

TEST_F(NavDataTest, PointAlongRoute)
{
    SeaPoint p;
    // Straight along row 1, 120 units: 25 percent is 30 units on.
    EXPECT_TRUE(world.nav.PointAlongRoute(SeaPoint{136, 8}, SeaPoint{16, 8}, 25, p));
    EXPECT_EQ(p, (SeaPoint{106, 8}));
    EXPECT_TRUE(world.nav.PointAlongRoute(SeaPoint{16, 8}, SeaPoint{136, 8}, 100, p));
    EXPECT_EQ(p, (SeaPoint{136, 8}));
    EXPECT_FALSE(world.nav.PointAlongRoute(SeaPoint{16, 8}, SeaPoint{16, 8}, 50, p));
}

// Mended: a missing mandatory file used to leave the data half filled; now the load is all or nothing and
// the routes fall back to straight lines.
TEST(NavDataLoad, MissingMandatoryFileLeavesNothing)
{
    for (const char* missing : {"NavData/nav_matrix.dat", "NavData/nav_vec.dat", "NavData/matrix_int.dat"})
    {
        CTestWorld world;
        FileMap files = IslandFiles();
        files.erase(missing);
        EXPECT_FALSE(world.nav.LoadFrom(SourceOf(files))) << missing;
        EXPECT_FALSE(world.nav.IsLoaded());
        EXPECT_NE(world.nav.LastError().find(missing), std::string::npos) << world.nav.LastError();
        EXPECT_EQ(world.nav.waterBits, nullptr);
        EXPECT_EQ(world.nav.nodes, nullptr);
        EXPECT_EQ(world.nav.nodeMatrix, nullptr);
        EXPECT_EQ(world.nav.NodeCount(), 0);
        // Open sea within the map, straight routes.
        EXPECT_TRUE(world.nav.IsWaterXY(70, 40, 0));
        EXPECT_TRUE(world.nav.IsWaterXY(70, 40, 1));
        EXPECT_FALSE(world.nav.IsWaterXY(9728, 40, 0));
        CRoutePoints* route = nullptr;
        EXPECT_TRUE(world.nav.FindRoute(RouteOf({{16, 48}, {136, 48}}), route));
        EXPECT_EQ(Points(*route), (std::vector<SeaPoint>{{16, 48}, {136, 48}}));
        delete route;
    }
}

TEST(NavDataLoad, FailedLoadDropsEarlierData)
{
    CTestWorld world;
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(IslandFiles())));
    FileMap files = IslandFiles();
    files.erase("NavData/matrix_int.dat");
    EXPECT_FALSE(world.nav.LoadFrom(SourceOf(files)));
    EXPECT_EQ(world.nav.waterBits, nullptr);
    EXPECT_EQ(world.nav.fineWaterBits, nullptr);
}

// Mended: every count and size read from a file is checked against the file's length.
TEST(NavDataLoad, ShortFilesAreRefused)
{
    struct Case
    {
        const char* name;
        const char* file;
        void (*change)(std::vector<std::uint8_t>&);
    };
    const Case cases[] = {
        {"grid one byte short", "NavData/nav_matrix.dat", [](auto& v) { v.pop_back(); }},
        {"grid header cut", "NavData/nav_matrix.dat", [](auto& v) { v.resize(3); }},
        {"grid width negative", "NavData/nav_matrix.dat", [](auto& v) { v[1] = 0x80; }},
        {"grid height zero", "NavData/nav_matrix.dat", [](auto& v) { v[2] = v[3] = 0; }},
        {"nodes short", "NavData/nav_vec.dat", [](auto& v) { v.pop_back(); }},
        {"node count huge", "NavData/nav_vec.dat", [](auto& v) { v[0] = 0xFF, v[1] = 0x7F; }},
        {"node count zero", "NavData/nav_vec.dat", [](auto& v) { v.resize(4), v[0] = v[1] = 0; }},
        {"pairs short", "NavData/matrix_int.dat", [](auto& v) { v.resize(v.size() - 6); }},
        {"pair next out of range", "NavData/matrix_int.dat", [](auto& v) { v[4] = 9; }},
        {"regions short", "NavData/nac_junction.dat", [](auto& v) { v.pop_back(); }},
        {"regions empty grid", "NavData/nac_junction.dat", [](auto& v) { v[0] = 0; }},
        {"regions cut", "NavData/nac_junction.dat", [](auto& v) { v.resize(1); }},
        {"fine grid short", "NavData/player_nav.dat", [](auto& v) { v.pop_back(); }},
    };
    for (const Case& c : cases)
    {
        CTestWorld world;
        FileMap files = IslandFiles();
        c.change(files[c.file]);
        EXPECT_FALSE(world.nav.LoadFrom(SourceOf(files))) << c.name;
        EXPECT_FALSE(world.nav.IsLoaded()) << c.name;
        EXPECT_FALSE(world.nav.LastError().empty()) << c.name;
        EXPECT_NE(world.nav.LastError().find(c.file), std::string::npos) << c.name << ": " << world.nav.LastError();
        EXPECT_EQ(world.nav.waterBits, nullptr) << c.name;
    }
}

// Bytes after what a file's header asks for are not part of the data: the files load as without them.
TEST(NavDataLoad, TrailingBytesAreIgnored)
{
    CTestWorld plain;
    ASSERT_TRUE(plain.nav.LoadFrom(SourceOf(IslandFiles())));
    for (const char* file : {"NavData/nav_matrix.dat", "NavData/nav_vec.dat", "NavData/matrix_int.dat",
                             "NavData/nac_junction.dat", "NavData/player_nav.dat"})
    {
        CTestWorld world;
        FileMap files = IslandFiles();
        files[file].insert(files[file].end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        ASSERT_TRUE(world.nav.LoadFrom(SourceOf(files))) << file << ": " << world.nav.LastError();
        EXPECT_EQ(world.nav.NodeCount(), plain.nav.NodeCount()) << file;
        EXPECT_EQ(world.nav.Pair(0, 3).cost, plain.nav.Pair(0, 3).cost) << file;
        EXPECT_EQ(world.nav.Node(3), plain.nav.Node(3)) << file;
        for (std::int32_t x : {0, 63, 64, 95, 96, 159})
        {
            EXPECT_EQ(world.nav.IsWaterXY(x, 30, 0), plain.nav.IsWaterXY(x, 30, 0)) << file << " x " << x;
            EXPECT_EQ(world.nav.IsWaterXY(x, 30, 1), plain.nav.IsWaterXY(x, 30, 1)) << file << " x " << x;
        }
        EXPECT_EQ(world.nav.LineOfSight(SeaPoint{5, 1}, SeaPoint{5, 10}),
                  plain.nav.LineOfSight(SeaPoint{5, 1}, SeaPoint{5, 10}))
            << file;
    }
}

TEST(NavDataRoute, SeparateSeasGiveAFiniteRoute)
{
    // Two seas split by a wall: the node pair has no path, and its next step names its own start.
    CTestWorld world;
    ASSERT_TRUE(world.nav.LoadFrom(SourceOf(MaskFiles("N.#.N\n..#..\n"))));
    EXPECT_EQ(world.nav.Pair(0, 1).cost, 0xFFFFFFFFu);
    CRoutePoints* route = nullptr;
    EXPECT_TRUE(world.nav.FindRoute(RouteOf({{4, 12}, {36, 12}}), route));
    ASSERT_NE(route, nullptr);
    ASSERT_GE(route->Count(), 2);
    EXPECT_LE(route->Count(), 4);
    EXPECT_EQ((*route)[0], (SeaPoint{4, 12}));
    EXPECT_EQ(route->Last(), (SeaPoint{36, 12}));
    delete route;
}
