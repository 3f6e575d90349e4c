#include "NavWriter.h"

#include <gtest/gtest.h>

TEST(NavWriter, RejectsBadMasks)
{
    for (const char* mask : {"", "\n\n", "..\n...\n", "..x\n...\n"})
    {
        EXPECT_THROW(CNavWriter::FromText(mask), std::invalid_argument) << mask;
    }
}

TEST(NavWriter, FilesHaveTheirSizesAndBits)
{
    // 3 x 2 grid, land at (1,0); nodes at (0,0) and (2,1). The segment between the cell centres, (0.5,0.5) to
    // (2.5,1.5), passes through cell (1,0) between x 1 and 1.5, so the nodes are not neighbours.
    const CNavWriter w = CNavWriter::FromText("N#.\n..N\n");
    const CNavWriter::Files f = w.Build(1, 1);
    EXPECT_EQ(f.navMatrix, (std::vector<std::uint8_t>{3, 0, 2, 0, 0x40}));
    EXPECT_EQ(f.navVec, (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0}));
    ASSERT_EQ(f.matrixInt.size(), 4u * 6);
    // (0,1): unreachable, next stays at 0.
    EXPECT_EQ(f.matrixInt[6], 0xFF);
    EXPECT_EQ(f.matrixInt[10], 0);
    EXPECT_EQ(f.junction, (std::vector<std::uint8_t>{1, 1, 0x80}));
    EXPECT_EQ(f.playerNav.size(), 4864u * 3840 / 8);
    // Fine row 0: coarse cells water, land, water -> nibbles 0, F, 0, then land.
    EXPECT_EQ(f.playerNav[0], 0x0F);
    EXPECT_EQ(f.playerNav[1], 0x0F);
    EXPECT_EQ(f.playerNav[4 * 608], 0x00); // fine row 4 is coarse row 1, all water
    EXPECT_EQ(f.playerNav[4 * 608 + 1], 0x0F);
    EXPECT_EQ(f.playerNav[8 * 608], 0xFF); // below the mask
}

TEST(NavWriter, ShortestPathsGoRoundLand)
{
    const CNavWriter w = CNavWriter::FromText("N...N\n.###.\nN...N\n");
    EXPECT_TRUE(w.Clear({0, 0}, {4, 0}));
    EXPECT_FALSE(w.Clear({0, 0}, {4, 2}));
    const CNavWriter::Files f = w.Build();
    auto cost = [&](int a, int b)
    {
        const std::size_t o = (a * 4 + b) * 6;
        return f.matrixInt[o] | f.matrixInt[o + 1] << 8 | f.matrixInt[o + 2] << 16 | f.matrixInt[o + 3] << 24;
    };
    auto next = [&](int a, int b) { return f.matrixInt[(a * 4 + b) * 6 + 4]; };
    EXPECT_EQ(cost(0, 1), 4 * 65536);
    EXPECT_EQ(next(0, 1), 1);
    EXPECT_EQ(cost(0, 3), 6 * 65536);
    EXPECT_EQ(next(0, 3), 1); // via node 1 or 2 at equal cost: the first found is kept
    EXPECT_EQ(cost(2, 2), 0);
    EXPECT_TRUE(f.junction.empty());
}

TEST(NavWriter, ScaledMaskCoversBlocksOfCells)
{
    const CNavWriter w = CNavWriter::FromText("N#\n..\n", 3);
    EXPECT_EQ(w.Width(), 6);
    EXPECT_EQ(w.Height(), 6);
    ASSERT_EQ(w.Nodes().size(), 1u);
    EXPECT_EQ(w.Nodes()[0].x, 1);
    EXPECT_EQ(w.Nodes()[0].y, 1);
    EXPECT_FALSE(w.IsLand(2, 2));
    EXPECT_TRUE(w.IsLand(3, 0));
    EXPECT_TRUE(w.IsLand(5, 2));
    EXPECT_FALSE(w.IsLand(5, 3));
    EXPECT_THROW(CNavWriter::FromText("..\n", 0), std::invalid_argument);
    EXPECT_THROW(CNavWriter::FromText("..\n", 700), std::invalid_argument);
}
