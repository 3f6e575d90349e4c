#include "RectSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>
#include <vector>

namespace
{
using Rect = std::array<int, 4>; // x0, y0, x1, y1

std::vector<Rect> Stored(CRectSet& set)
{
    std::vector<Rect> out;
    for (const RectNode* n = set.First(); n; n = n->nextEntry)
        out.push_back({n->x0, n->y0, n->x1, n->y1});
    std::sort(out.begin(), out.end());
    return out;
}

struct SRectSetCase
{
    const char* name;
    std::vector<Rect> added;
    std::vector<int> results;
    std::vector<Rect> stored;
};

class RectSetCases : public ::testing::TestWithParam<SRectSetCase>
{
};

TEST_P(RectSetCases, AddsMergesAndCounts)
{
    const SRectSetCase& c = GetParam();
    CRectSet set;
    for (std::size_t i = 0; i < c.added.size(); ++i)
    {
        const Rect& r = c.added[i];
        EXPECT_EQ(set.Add(r[0], r[1], r[2], r[3]), c.results[i]) << "addition " << i;
    }
    EXPECT_EQ(Stored(set), c.stored);
    EXPECT_EQ(set.NodeCount(), static_cast<int>(c.stored.size()));
}

INSTANTIATE_TEST_SUITE_P(
    RectSet, RectSetCases,
    ::testing::Values(
        SRectSetCase{"Empty", {{0, 0, 0, 10}, {5, 5, 5, 5}, {3, 9, 8, 2}}, {0, 0, 0}, {}},
        SRectSetCase{"EmptyAfterOne", {{0, 0, 10, 10}, {4, 4, 2, 8}}, {1, 0}, {{0, 0, 10, 10}}},
        SRectSetCase{"OverlapRight", {{0, 0, 10, 10}, {5, 0, 15, 10}}, {1, 2}, {{0, 0, 15, 10}}},
        SRectSetCase{"Inside", {{0, 0, 10, 10}, {2, 3, 7, 8}}, {1, 2}, {{0, 0, 10, 10}}},
        SRectSetCase{"OverlapBelow", {{0, 0, 10, 10}, {0, 5, 10, 20}}, {1, 2}, {{0, 0, 10, 20}}},
        SRectSetCase{"TouchingStaysTwo", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {1, 2}, {{0, 0, 10, 10}, {0, 10, 10, 20}}},
        // The second rectangle's part left of the first is cut off by the first's left edge.
        SRectSetCase{"OverlapLeft", {{10, 0, 20, 10}, {5, 0, 15, 10}}, {1, 2}, {{5, 0, 20, 10}}},
        // The part right of the stored square is cut first, the part below it from the rest.
        SRectSetCase{
            "Corner", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {1, 2}, {{0, 0, 10, 10}, {5, 10, 10, 15}, {10, 5, 15, 15}}},
        // Covering the gap between two squares merges all three into one rectangle.
        SRectSetCase{"CascadingMerge", {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 0, 25, 10}}, {1, 2, 3}, {{0, 0, 30, 10}}},
        // The four pieces around the stored square merge back with it, one enlargement after another.
        SRectSetCase{"Containing", {{4, 4, 6, 6}, {0, 0, 10, 10}}, {1, 2}, {{0, 0, 10, 10}}}),
    [](const ::testing::TestParamInfo<SRectSetCase>& info) { return std::string(info.param.name); });

TEST(RectSet, ClearEmptiesTheSetAndItsCount)
{
    CRectSet set;
    set.Add(0, 0, 10, 10);
    set.Add(20, 20, 30, 30);
    ASSERT_EQ(set.NodeCount(), 2);
    set.Clear();
    EXPECT_EQ(set.First(), nullptr);
    EXPECT_EQ(set.NodeCount(), 0);
    EXPECT_EQ(set.Add(1, 1, 2, 2), 1);
}

TEST(RectSet, FirstListsEveryRectangleOnce)
{
    CRectSet set;
    // Nested x-ranges build a deep containment tree; every node must still be listed.
    set.Add(0, 0, 100, 1);
    set.Add(10, 2, 90, 3);
    set.Add(20, 4, 80, 5);
    set.Add(30, 6, 40, 7);
    set.Add(50, 6, 60, 7);
    const std::vector<Rect> expected{{0, 0, 100, 1}, {10, 2, 90, 3}, {20, 4, 80, 5}, {30, 6, 40, 7}, {50, 6, 60, 7}};
    EXPECT_EQ(Stored(set), expected);
}

// Stored rectangles never overlap and always describe exactly the union of everything added.
TEST(RectSet, RandomAdditionsKeepTheUnionWithoutOverlap)
{
    constexpr int kField = 64;
    std::mt19937 random(20261216u);
    std::uniform_int_distribution<int> coordinate(-4, kField + 4);
    std::uniform_int_distribution<int> size(0, 20);
    std::vector<std::uint8_t> added(kField * kField + 0, 0);
    std::vector<std::uint8_t> stored;
    CRectSet set;
    int nonEmpty = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const int x0 = std::clamp(coordinate(random), 0, kField), y0 = std::clamp(coordinate(random), 0, kField);
        const int x1 = std::min(x0 + size(random), kField), y1 = std::min(y0 + size(random), kField);
        const bool empty = !(x0 < x1 && y0 < y1);
        nonEmpty += empty ? 0 : 1;
        const int result = set.Add(x0, y0, x1, y1);
        ASSERT_EQ(result, empty ? 0 : nonEmpty) << "addition " << i;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                added[y * kField + x] = 1;

        const std::vector<Rect> rects = Stored(set);
        ASSERT_EQ(set.NodeCount(), static_cast<int>(rects.size()));
        stored.assign(kField * kField, 0);
        for (const Rect& r : rects)
        {
            ASSERT_TRUE(r[0] < r[2] && r[1] < r[3]);
            ASSERT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] <= kField && r[3] <= kField);
            for (int y = r[1]; y < r[3]; ++y)
                for (int x = r[0]; x < r[2]; ++x)
                {
                    ASSERT_EQ(stored[y * kField + x], 0) << "overlap at " << x << "," << y << " after " << i;
                    stored[y * kField + x] = 1;
                }
        }
        ASSERT_EQ(stored, added) << "after addition " << i;
    }
}
} // namespace
