// The sail cloth: its strip, its shape by set state and its texture rectangles, on a 10 x 10 sail in the z = 0
// plane whose values are worked out by hand.
#include "Sail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using SPoint = CSail::SPoint;

// Lower corners on y = 0, the yard on y = 10; the cloth's perpendicular V is then (0, 0, -5).
void SetSquare(CSail& sail)
{
    sail.corners[0] = {0.0f, 0.0f, 0.0f};
    sail.corners[1] = {0.0f, 10.0f, 0.0f};
    sail.corners[2] = {10.0f, 0.0f, 0.0f};
    sail.corners[3] = {10.0f, 10.0f, 0.0f};
}

void ExpectPoint(SPoint expected, SPoint actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.z, actual.z) << what;
}

// Output space for BuildSail, filled with marker values so that a test can see where writing
// stopped. A vertex takes eight floats.
struct SBuffers
{
    std::vector<WORD> indices = std::vector<WORD>(3712, 0xBEEF);
    std::vector<float> vertices = std::vector<float>(1152 * 8, -7.0f);
    // BuildSail appends at these two counts and moves them on, so several sails can share one pair
    // of buffers.
    int indexCount = 0;
    int floatCount = 0;
};

// Takes the state before the number, as BuildSail does. Sail numbers start at 1.
void Build(CSail& sail, SBuffers& buffers, float state, int number)
{
    sail.BuildSail(state, number, buffers.indices.data(), &buffers.indexCount, buffers.vertices.data(),
                   &buffers.floatCount);
}
} // namespace

TEST(SailTest, EachDetailAddsItsGridAndTwoStrips)
{
    for (int n = 1; n <= 5; ++n)
    {
        CSail sail;
        sail.SetDetail(n);
        SetSquare(sail);
        SBuffers buffers;
        Build(sail, buffers, 1.0f, 1);
        // Detail n gives a grid of n + 1 by n + 1 vertices: 4 for n = 1, 36 for n = 5.
        EXPECT_EQ((n + 1) * (n + 1) * 8, buffers.floatCount) << n;
        // Each strip spends 2n + 4 indices on each of its n rows, which is 2(n + 1) grid vertices
        // and two repeats. For n = 5 that is 2 * 5 * 14 = 140.
        EXPECT_EQ(2 * n * (2 * n + 4), buffers.indexCount) << n;
        // The first element past the count must still hold its marker.
        EXPECT_EQ(-7.0f, buffers.vertices[static_cast<size_t>(buffers.floatCount)]) << n;
        EXPECT_EQ(0xBEEF, buffers.indices[static_cast<size_t>(buffers.indexCount)]) << n;
    }
    // Without SetDetail the sail has detail 5.
    CSail sail;
    SetSquare(sail);
    SBuffers buffers;
    Build(sail, buffers, 1.0f, 1);
    EXPECT_EQ(36 * 8, buffers.floatCount);
    EXPECT_EQ(140, buffers.indexCount);
}

TEST(SailTest, DetailOneWritesTheTwelveIndicesInOrder)
{
    CSail sail;
    sail.SetDetail(1);
    SetSquare(sail);
    SBuffers buffers;
    Build(sail, buffers, 1.0f, 1);
    // Pairs are row and column, the row counted from the lower edge, so the indices are 0 0 2 1 3
    // 3 and 2 2 0 3 1 1. The repeated ends make triangles without area that join the strips. The
    // second strip covers the same square with the opposite winding, giving the cloth its other
    // side.
    const std::pair<int, int> expected[12] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 1},
                                              {1, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 1}, {0, 1}};
    ASSERT_EQ(12, buffers.indexCount);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(2 * expected[i].first + expected[i].second, buffers.indices[static_cast<size_t>(i)]) << i;
}

TEST(SailTest, ASecondSailIndexesItsOwnVertices)
{
    CSail sail;
    SetSquare(sail);
    SBuffers buffers;
    Build(sail, buffers, 1.0f, 1);
    EXPECT_EQ(0, buffers.indices[0]);
    SetSquare(sail);
    Build(sail, buffers, 1.0f, 2);
    // The first sail used vertices 0 to 35 and indices 0 to 139, so the second starts at vertex 36
    // in index slot 140.
    EXPECT_EQ(36, buffers.indices[140]);
    EXPECT_EQ(72 * 8, buffers.floatCount);
    EXPECT_EQ(280, buffers.indexCount);
    int highest = 0;
    for (int i = 140; i < 280; ++i)
        highest = std::max<int>(highest, buffers.indices[static_cast<size_t>(i)]);
    // Two sails of 36 vertices end at vertex 71.
    EXPECT_EQ(71, highest);
}

TEST(SailTest, SailFourteenAppendsNothing)
{
    CSail sail;
    SetSquare(sail);
    SBuffers buffers;
    // Counts other than zero show that a refused sail neither resets nor advances them.
    buffers.indexCount = 12;
    buffers.floatCount = 40;
    Build(sail, buffers, 1.0f, 14);
    EXPECT_EQ(12, buffers.indexCount);
    EXPECT_EQ(40, buffers.floatCount);
    EXPECT_EQ(0xBEEF, buffers.indices[12]);
    EXPECT_EQ(-7.0f, buffers.vertices[40]);
    // The refused number is not stored either.
    EXPECT_EQ(0, sail.sailNumber);
}

TEST(SailTest, DetailOutsideOneToFiveKeepsTheCountAndRecomputesTheStep)
{
    CSail sail;
    EXPECT_EQ(5, sail.Detail());
    EXPECT_EQ(0.2f, sail.Step());
    sail.SetDetail(3);
    for (int refused : {0, 6, -1})
    {
        // The step is one over the kept count, so it stays 1/3 and a refused 0 is never divided
        // by.
        sail.SetDetail(refused);
        EXPECT_EQ(3, sail.Detail()) << refused;
        EXPECT_EQ(1.0f / 3.0f, sail.Step()) << refused;
    }
}

TEST(SailTest, FurledSailLiesOnItsYard)
{
    CSail sail;
    SetSquare(sail);
    // Shaping changes the corners in place: at state 0 the lower ones move up onto the yard, so a
    // sail has to get its corners again before it is set.
    sail.ShapeSail(0.0f);
    ExpectPoint(sail.corners[1], sail.corners[0], "P0 on P1");
    ExpectPoint(sail.corners[3], sail.corners[2], "P2 on P3");
    ExpectPoint(sail.controls[4], sail.controls[6], "C6 on C4");
    ExpectPoint(sail.controls[5], sail.controls[7], "C7 on C5");
    // The upper side points stand 0.2 V off their corners.
    ExpectPoint({0.0f, 10.0f, -1.0f}, sail.controls[1], "C1");
    // 0.2 V is (0, 0, -1) for V = (0, 0, -5).
    ExpectPoint({10.0f, 10.0f, -1.0f}, sail.controls[3], "C3");
}

TEST(SailTest, SetSailBelliesItsLowerEdgeByAFifthOfV)
{
    CSail sail;
    SetSquare(sail);
    sail.ShapeSail(1.0f);
    ExpectPoint({0.0f, 0.0f, 0.0f}, sail.corners[0], "P0 stays");
    ExpectPoint({10.0f, 0.0f, 0.0f}, sail.corners[2], "P2 stays");
    // A quarter of the way along the 10 wide edge, pushed out by 0.2 * -5 = -1.
    ExpectPoint({2.5f, 0.0f, -1.0f}, sail.controls[6], "C6");
    ExpectPoint({7.5f, 0.0f, -1.0f}, sail.controls[7], "C7");
    ExpectPoint({2.5f, 10.0f, 0.0f}, sail.controls[4], "C4");
    // The sides bulge by 0.15 V and their heights are drawn 40 % towards the lower edge's.
    ExpectPoint({0.0f, 1.5f, -0.75f}, sail.controls[0], "C0");
    // Undrawn, the side points would stand at heights 2.5 and 7.5; 40 % towards the lower edge at
    // 0 leaves 1.5 and 4.5. The bulge is 0.15 * -5 = -0.75.
    ExpectPoint({0.0f, 4.5f, -0.75f}, sail.controls[1], "C1");
    // N1 = (C4 - P1) x (C1 - P1) = (2.5, 0, 0) x (0, -5.5, -0.75).
    const float length = std::sqrt(1.875f * 1.875f + 13.75f * 13.75f);
    ExpectPoint({0.0f, 1.875f / length, -13.75f / length}, sail.normals[1], "N1");
}

TEST(SailTest, StatesAboveOneSwingTheLowerCorners)
{
    // On this square the corners go to z = -(state - 1) for 1.5 and 2.0, and to z = 3 - state for
    // 2.5 and 3.0. State 2.0 therefore still belongs to the first swing with -1, and 3.0 is back
    // at rest.
    const struct
    {
        float state;
        float z;
    } cases[] = {{1.5f, -0.5f}, {2.5f, 0.5f}, {2.0f, -1.0f}, {3.0f, 0.0f}};
    for (const auto& c : cases)
    {
        CSail sail;
        SetSquare(sail);
        sail.ShapeSail(c.state);
        ExpectPoint({0.0f, 0.0f, c.z}, sail.corners[0], "P0");
        ExpectPoint({10.0f, 0.0f, c.z}, sail.corners[2], "P2");
        ExpectPoint({0.0f, 10.0f, 0.0f}, sail.corners[1], "P1 stays");
    }
    // d = 0.5: the lower edge's control points stand 0.55 V off it, the sides 0.45 V.
    CSail sail;
    SetSquare(sail);
    sail.ShapeSail(1.5f);
    // The lower edge has swung to -0.5, and 0.55 * -5 = -2.75 is added to that.
    ExpectPoint({2.5f, 0.0f, -0.5f - 2.75f}, sail.controls[6], "C6");
    // A quarter of the way up from P0 at -0.5 to P1 at 0 the side is at -0.375, and 0.45 * -5 =
    // -2.25 is added.
    EXPECT_FLOAT_EQ(-0.375f - 2.25f, sail.controls[0].z);
}

TEST(SailTest, CornerVerticesAreTheCornersExactly)
{
    // Corners that are not round numbers, so any blend would show.
    for (int n = 1; n <= 5; ++n)
    {
        CSail sail;
        sail.SetDetail(n);
        sail.corners[0] = {0.3f, -1.7f, 2.9f};
        sail.corners[1] = {-0.1f, 7.3f, 1.1f};
        sail.corners[2] = {6.7f, -1.3f, 3.7f};
        sail.corners[3] = {7.9f, 7.1f, 0.7f};
        // Copied before the build, so the last vertex is compared with the corner as it was set.
        const SPoint p3 = sail.corners[3];
        SBuffers buffers;
        Build(sail, buffers, 1.0f, 5);
        const float* first = buffers.vertices.data();
        // The last vertex of the grid, (n, n), starts eight floats before the end.
        const float* last = buffers.vertices.data() + buffers.floatCount - 8;
        // Compared exactly, not within a tolerance, because a corner has to come through the
        // blending without any rounding.
        EXPECT_EQ(sail.corners[0].x, first[0]) << n;
        EXPECT_EQ(sail.corners[0].y, first[1]) << n;
        EXPECT_EQ(sail.corners[0].z, first[2]) << n;
        EXPECT_EQ(p3.x, last[0]) << n;
        EXPECT_EQ(p3.y, last[1]) << n;
        EXPECT_EQ(p3.z, last[2]) << n;
        // The row ends of the lower edge: P2 at s = 1, t = 0.
        const float* p2 = buffers.vertices.data() + n * 8;
        EXPECT_EQ(sail.corners[2].x, p2[0]) << n;
        EXPECT_EQ(sail.corners[2].z, p2[2]) << n;
    }
}

TEST(SailTest, TheCentreBulgesAlongV)
{
    CSail sail;
    sail.SetDetail(2);
    SetSquare(sail);
    SBuffers buffers;
    Build(sail, buffers, 1.0f, 1);
    // Vertex (1, 1) of the 3 x 3 grid is s = t = 0.5.
    const float* centre = buffers.vertices.data() + 4 * 8;
    // The square is symmetrical about x = 5, so the middle column stays there; z goes negative
    // because V points that way.
    EXPECT_FLOAT_EQ(5.0f, centre[0]);
    EXPECT_GT(centre[1], 0.0f);
    EXPECT_LT(centre[1], 10.0f);
    EXPECT_LT(centre[2], -0.5f);
}

TEST(SailTest, TextureRectanglesByRowAndSail)
{
    // Row 0 is a grid of quarters filled row by row: sail 6 has (6 - 1) % 4 = 1 and (6 - 1) / 4 =
    // 1, so it starts at 0.25, 0.25. Its cells stop 1/256 short of the next one, except where they
    // end at 1. Row 1 uses halves with a gap of 1/128, and sail 2 lies below sail 1, not beside
    // it. In row 2 both sails tested share one rectangle.
    const struct
    {
        int row;
        int sail;
        float u0, v0, u1, v1;
    } cases[] = {
        {0, 1, 0.0f, 0.0f, 0.24609375f, 0.24609375f},
        {0, 4, 0.75f, 0.0f, 1.0f, 0.24609375f},
        {0, 13, 0.0f, 0.75f, 0.24609375f, 1.0f},
        {0, 6, 0.25f, 0.25f, 0.49609375f, 0.49609375f},
        {1, 1, 0.0f, 0.0f, 0.4921875f, 0.4921875f},
        {1, 2, 0.0f, 0.5f, 0.4921875f, 1.0f},
        {1, 3, 0.5f, 0.0f, 1.0f, 0.4921875f},
        {1, 12, 0.0f, 0.5f, 0.4921875f, 1.0f},
        {2, 1, 0.0f, 0.0f, 0.75f, 1.0f},
        {2, 13, 0.0f, 0.0f, 0.75f, 1.0f},
    };
    for (const auto& c : cases)
    {
        CSail sail;
        sail.SetDetail(1);
        sail.SetTextureRow(c.row);
        SetSquare(sail);
        SBuffers buffers;
        Build(sail, buffers, 1.0f, c.sail);
        // Vertex (0, 0) is s = 0 on the lower edge t = 0, vertex (1, 1) s = 1 on the yard.
        const float* lower = buffers.vertices.data();
        const float* upper = buffers.vertices.data() + 3 * 8;
        EXPECT_EQ(c.u0, lower[6]) << c.row << " " << c.sail;
        EXPECT_EQ(c.v1, lower[7]) << c.row << " " << c.sail;
        EXPECT_EQ(c.u1, upper[6]) << c.row << " " << c.sail;
        EXPECT_EQ(c.v0, upper[7]) << c.row << " " << c.sail;
    }
    // The table of rectangles is filled by construction, before any build.
    const CSail sail;
    EXPECT_EQ(1.0f, sail.textureMax[0][0]);
    EXPECT_EQ(0.4921875f, sail.textureMax[18][1]);
    EXPECT_EQ(0.75f, sail.textureMax[36][0]);
}
