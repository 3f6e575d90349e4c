// The flags' strip, wave and cell pictures, in simulated time.
#include "Flag.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
// A simulated clock starting at 1000 ms drives the flags, so the expected waves can be computed
// exactly. Build writes eight floats a vertex: the position at 0 to 2, three that the wave test
// wants zero, and the picture coordinates at 6 and 7.
class FlagTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = &NWin32::CurrentClock();
        // The clock is a member and dies with the fixture, so TearDown has to put the previous one
        // back.
        NWin32::SetClock(&m_clock);
    }
    void TearDown() override { NWin32::SetClock(m_previous); }

    // A flag 10 long along z from the pole at (1, 20, 2), 6 high downwards.
    static void Hoist(CFlag& flag)
    {
        flag.pole = {1.0f, 20.0f, 2.0f};
        flag.tip = {1.0f, 14.0f, 12.0f};
    }

    NWin32::CManualClock m_clock{1000};
    NWin32::IClock* m_previous = nullptr;
    std::vector<float> m_vertices = std::vector<float>(1152 * 8, -7.0f);
    int m_floatCount = 0;
};
} // namespace

TEST_F(FlagTest, EachFlagAddsFourVerticesPerSegmentAndSix)
{
    for (int n = 1; n <= 5; ++n)
    {
        CFlag flag;
        flag.SetDetail(n);
        Hoist(flag);
        m_floatCount = 8;
        flag.Build(m_vertices.data(), &m_floatCount, 0.0f, 0);
        // n segments have n + 1 positions with a top and a bottom vertex on two sides, 4n + 4, and
        // a join vertex at either end makes 4n + 6. One segment appended after the vertex already
        // counted ends at 8 + 10 * 8 = 88 floats.
        EXPECT_EQ(8 + (4 * n + 6) * 8, m_floatCount) << n;
        // The float after the last written one still holds the fill value. This needs n to rise,
        // since a longer flag built earlier would have overwritten it.
        EXPECT_EQ(-7.0f, m_vertices[static_cast<size_t>(m_floatCount)]) << n;
    }
}

TEST_F(FlagTest, DetailOutsideOneToFiveKeepsTheSegments)
{
    CFlag flag;
    flag.SetDetail(4);
    for (int refused : {0, 6, 8})
    {
        flag.SetDetail(refused);
        EXPECT_EQ(4, flag.Detail()) << refused;
        EXPECT_EQ(0.25f, flag.Step()) << refused;
    }
}

TEST_F(FlagTest, TheWaveRunsFromThePoleToTheFreeEndWithTheTicks)
{
    CFlag flag;
    Hoist(flag);
    flag.Build(m_vertices.data(), &m_floatCount, 0.0f, 0);
    EXPECT_EQ(1000, flag.time);
    // Unturned, the length goes along x and the wave across it in z.
    const float* front = m_vertices.data() + 8;
    // Without SetDetail the flag has five segments, so six positions of 16 floats, top vertex
    // before bottom.
    for (int i = 0; i <= 5; ++i)
    {
        const double w = 6.28 * 0.2 * i;
        // The factor w / 6.282 holds the wave at zero on the pole and lets it grow to nearly 1. At
        // i = 5 the sine is about -0.959, so z is about 2 - 0.959 = 1.04.
        const double x = std::sin(std::pow(6.282 - w, 1.5) + 5.0) * (w / 6.282);
        const float* top = front + 16 * i;
        const float* bottom = top + 8;
        EXPECT_NEAR(1.0 + 10.0 * 0.2 * i, top[0], 1e-4) << i;
        EXPECT_EQ(20.0f, top[1]) << i;
        EXPECT_NEAR(2.0 + x, top[2], 1e-4) << i;
        EXPECT_EQ(top[0], bottom[0]) << i;
        EXPECT_EQ(14.0f, bottom[1]) << i;
        EXPECT_EQ(top[2], bottom[2]) << i;
        EXPECT_EQ(0.0f, top[3] * top[3] + top[4] * top[4] + top[5] * top[5]) << i;
    }
    // The pole end does not move; the free end swings by up to 1.
    EXPECT_EQ(2.0f, front[2]);
    m_clock.Advance(300);
    int again = 0;
    std::vector<float> later(1152 * 8);
    flag.Build(later.data(), &again, 0.0f, 0);
    EXPECT_EQ(front[2], later[8 + 2]);
    EXPECT_NE(front[16 * 5 + 2], later[8 + 16 * 5 + 2]);
}

TEST_F(FlagTest, TheBackRepeatsTheFrontFromTheFreeEnd)
{
    CFlag flag;
    flag.SetDetail(2);
    Hoist(flag);
    flag.Build(m_vertices.data(), &m_floatCount, 0.7f, 0);
    ASSERT_EQ(14 * 8, m_floatCount);
    auto vertex = [&](int k) { return m_vertices.data() + 8 * k; };
    // With two segments the front is vertices 1 to 6 and the back 7 to 12, the positions reversed
    // but top still before bottom: 1 and 2 match 11 and 12, 5 and 6 match 7 and 8.
    for (int i = 0; i <= 2; ++i)
        for (int half = 0; half < 2; ++half)
            for (int f = 0; f < 8; ++f)
                EXPECT_EQ(vertex(1 + 2 * i + half)[f], vertex(7 + 2 * (2 - i) + half)[f]) << i << half << f;
    // The joins: the pole first, the last position again at the end.
    EXPECT_EQ(1.0f, vertex(0)[0]);
    EXPECT_EQ(20.0f, vertex(0)[1]);
    EXPECT_EQ(2.0f, vertex(0)[2]);
    // Positions alone are compared, since the closing join has picture coordinates of its own.
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(vertex(12)[f], vertex(13)[f]) << f;
}

TEST_F(FlagTest, TheAngleTurnsTheFlag)
{
    CFlag flag;
    Hoist(flag);
    const float angle = 1.2f;
    flag.Build(m_vertices.data(), &m_floatCount, angle, 0);
    CFlag straight;
    Hoist(straight);
    std::vector<float> unturned(1152 * 8);
    int count = 0;
    straight.Build(unturned.data(), &count, 0.0f, 0);
    for (int i = 0; i <= 5; ++i)
    {
        // Unturned the length z_i lies in x and the wave x_i in z.
        const float z = unturned[static_cast<size_t>(8 + 16 * i)] - 1.0f;
        const float x = unturned[static_cast<size_t>(8 + 16 * i + 2)] - 2.0f;
        EXPECT_NEAR(std::cos(angle) * z + std::sin(angle) * x, m_vertices[static_cast<size_t>(8 + 16 * i)] - 1.0f, 1e-4)
            << i;
        EXPECT_NEAR(std::cos(angle) * x - std::sin(angle) * z, m_vertices[static_cast<size_t>(8 + 16 * i + 2)] - 2.0f,
                    1e-4)
            << i;
    }
}

TEST_F(FlagTest, AFlagStraightBelowItsPoleHangsOnThePoleLine)
{
    CFlag flag;
    flag.pole = {3.0f, 20.0f, -4.0f};
    flag.tip = {3.0f, 12.0f, -4.0f};
    flag.Build(m_vertices.data(), &m_floatCount, 0.4f, 0);
    // Pole and tip share x and z, so there is no horizontal length to give a direction; the points
    // must still come out as the pole's.
    ASSERT_EQ(26 * 8, m_floatCount);
    for (int k = 0; k < 26; ++k)
    {
        EXPECT_EQ(3.0f, m_vertices[static_cast<size_t>(8 * k)]) << k;
        EXPECT_EQ(-4.0f, m_vertices[static_cast<size_t>(8 * k + 2)]) << k;
    }
}

TEST_F(FlagTest, CellRectanglesByRowAndCell)
{
    // A rectangle ends on its last pixel, not one past it: 128 to 159 is a 32-pixel cell. Row 0
    // has 12 cells, so cell 13 shows cell 1.
    const struct
    {
        int row;
        int cell;
        float u0, v0, u1, v1;
    } cases[] = {
        {0, 8, 128.0f / 256, 224.0f / 256, 159.0f / 256, 255.0f / 256},
        {0, 0, 64.0f / 256, 192.0f / 256, 95.0f / 256, 223.0f / 256},
        {1, 3, 96.0f / 128, 96.0f / 128, 127.0f / 128, 127.0f / 128},
        {2, 2, 0.75f, 32.0f / 64, 63.0f / 64, 47.0f / 64},
        // A cell the row does not define takes the cell of the same place modulo the row's count.
        {1, 8, 64.0f / 128, 64.0f / 128, 95.0f / 128, 95.0f / 128},
        {2, 5, 0.75f, 16.0f / 64, 63.0f / 64, 31.0f / 64},
        {0, 13, 96.0f / 256, 192.0f / 256, 127.0f / 256, 223.0f / 256},
    };
    for (const auto& c : cases)
    {
        CFlag flag;
        flag.SetDetail(1);
        flag.SetTextureRow(c.row);
        Hoist(flag);
        m_floatCount = 0;
        flag.Build(m_vertices.data(), &m_floatCount, 0.0f, c.cell);
        const float* first = m_vertices.data();
        // The last vertex sits at the pole's bottom yet carries the largest u and v.
        const float* last = m_vertices.data() + m_floatCount - 8;
        EXPECT_EQ(c.u0, first[6]) << c.row << " " << c.cell;
        EXPECT_EQ(c.v0, first[7]) << c.row << " " << c.cell;
        EXPECT_EQ(c.u1, last[6]) << c.row << " " << c.cell;
        EXPECT_EQ(c.v1, last[7]) << c.row << " " << c.cell;
        // The flag keeps the cell as asked, before the modulo: 13 stays 13.
        EXPECT_EQ(c.cell, flag.flagCell);
        // The free end's bottom vertex of the front: u max, v max.
        EXPECT_EQ(c.u1, first[8 * 4 + 6]) << c.row << " " << c.cell;
        EXPECT_EQ(c.v1, first[8 * 4 + 7]) << c.row << " " << c.cell;
    }
}

TEST_F(FlagTest, TextureRowIsClampedToTheThreeRows)
{
    CFlag flag;
    // A row out of range goes to the nearest valid one, unlike SetDetail, which keeps its old
    // value.
    for (const auto& [row, kept] : {std::pair{-1, 0}, {1, 1}, {2, 2}, {7, 2}})
    {
        flag.SetTextureRow(row);
        EXPECT_EQ(kept, flag.TextureRow()) << row;
    }
}
