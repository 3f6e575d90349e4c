/*
 * Checks how a glyph page divides its area: it starts as a grid of free cells, cuts glyphs out of
 * them, and clears a block of cells when no free rectangle is large enough. CTestPage replaces the
 * hooks a glyph cache would fill, so a test picks the victim and reads back which boxes were used
 * or evicted. Tests compare sorted box lists, as the order of the records is not part of what they
 * check. ExpectCoverage is the invariant to hold after any allocation: used and free records tile
 * the page without gap or overlap.
 */
#include "GlyphPage.h"
#include "ObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

using NGanType::CCachedRect;
using NGanType::CGlyphPage;
using NGanType::kRectFree;
using NGanType::kRectUsed;

namespace
{
using SBox = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>; // x, y, width, height

// A plain tuple outlives the record it was taken from and brings the comparison and sorting the
// tests need.
SBox BoxOf(const CCachedRect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// A page without a glyph cache: the test names the victim and sees the evictions.
class CTestPage : public CGlyphPage
{
public:
    std::optional<CCachedRect> victim;
    std::vector<SBox> evicted;
    std::vector<SBox> used;

    std::vector<SBox> Boxes(std::int32_t state) const
    {
        std::vector<SBox> boxes;
        for (const CCachedRect* rect : Records())
            if (rect->state == state)
                boxes.push_back(BoxOf(*rect));
        std::sort(boxes.begin(), boxes.end());
        return boxes;
    }

    // The records cover the page exactly once, and every one is used or free.
    void ExpectCoverage() const
    {
        // Three checks together prove the tiling: every record lies within the right and bottom
        // edges, no two overlap, and the areas add up to the page. A gap would make the sum too
        // small. A failed ASSERT only leaves this function, so loops wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        std::int64_t area = 0;
        const auto& records = Records();
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            const CCachedRect& a = *records[i];
            ASSERT_TRUE(a.state == kRectUsed || a.state == kRectFree);
            ASSERT_TRUE(a.Valid());
            ASSERT_LE(a.Right(), Width());
            ASSERT_LE(a.Bottom(), Height());
            area += a.Area();
            for (std::size_t j = i + 1; j < records.size(); ++j)
                ASSERT_FALSE(a.Overlaps(*records[j]))
                    << a.x << "," << a.y << " " << a.width << "x" << a.height << " and " << records[j]->x << ","
                    << records[j]->y << " " << records[j]->width << "x" << records[j]->height;
        }
        ASSERT_EQ(std::int64_t(Width()) * Height(), area);
    }

    // Fills a fresh page with one glyph in each cell.
    std::vector<CCachedRect*> FillCells()
    {
        std::vector<CCachedRect*> glyphs;
        // The divisions round down, so this fills the page completely only if its sides are
        // multiples of the cell; 256 x 256 takes 8 * 8 = 64 glyphs.
        for (int i = 0; i < (Width() / CellSize()) * (Height() / CellSize()); ++i)
            glyphs.push_back(Allocate(CellSize(), CellSize()));
        return glyphs;
    }

protected:
    void OnRectUsed(CCachedRect& rect) override { used.push_back(BoxOf(rect)); }
    void OnRectEvicted(CCachedRect& rect) override { evicted.push_back(BoxOf(rect)); }
    // The pointer leads into the test's own copy, so evicting the record it was copied from does
    // not disturb it. Without a victim the page gets null and clears from the origin.
    const CCachedRect* VictimRect() override { return victim ? &*victim : nullptr; }
};

// The grid a fresh page must show, with the last column and row cut off at the page. For 100 x 50
// and cell 8 the last column starts at 96 and is 4 wide, the last row at 48 and is 2 high.
std::vector<SBox> CellGrid(std::int32_t width, std::int32_t height, std::int32_t cell)
{
    std::vector<SBox> cells;
    for (std::int32_t y = 0; y < height; y += cell)
        for (std::int32_t x = 0; x < width; x += cell)
            cells.push_back({x, y, std::min(cell, width - x), std::min(cell, height - y)});
    // The loops run row by row but tuples order by x first, as in Boxes.
    std::sort(cells.begin(), cells.end());
    return cells;
}
} // namespace

TEST(GlyphPageTest, FreshPageIsCoveredByFreeCells)
{
    CTestPage page;
    EXPECT_FALSE(page.Initialised());
    page.Init(256, 256, nullptr);
    EXPECT_EQ(32, page.CellSize());
    EXPECT_EQ(64u, page.Records().size());
    EXPECT_EQ(CellGrid(256, 256, 32), page.Boxes(kRectFree));
    page.ExpectCoverage();
}

TEST(GlyphPageTest, CellIsThePowerOfTwoAtLeastAnEighthOfTheShorterSide)
{
    struct SCase
    {
        std::int32_t width, height, cell;
    };
    // For 300 x 300 an eighth is 37.5, which rounds up to 64; for 100 x 50 the shorter side gives
    // 6.25, so 8. Sides under 8 still get a cell of 1.
    const SCase cases[] = {{256, 256, 32}, {256, 64, 8}, {64, 64, 8}, {300, 300, 64},
                           {16, 16, 2},    {8, 8, 1},    {7, 40, 1},  {100, 50, 8}};
    for (const SCase& c : cases)
    {
        CTestPage page;
        page.Init(c.width, c.height, nullptr);
        EXPECT_EQ(c.cell, page.CellSize()) << c.width << "x" << c.height;
        EXPECT_EQ(CellGrid(c.width, c.height, c.cell), page.Boxes(kRectFree)) << c.width << "x" << c.height;
        page.ExpectCoverage();
    }
}

TEST(GlyphPageTest, SmallGlyphTakesACellsCornerAndLeavesTwoFreeParts)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    // The 32 x 32 cell splits into the glyph (120 pixels), 32 x 20 below (640) and 22 x 12 to the
    // right (264), 1024 in all.
    const CCachedRect* glyph = page.Allocate(10, 12);
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ(kRectUsed, glyph->state);
    EXPECT_EQ(0, glyph->x % 32);
    EXPECT_EQ(0, glyph->y % 32);
    EXPECT_EQ(10, glyph->width);
    EXPECT_EQ(12, glyph->height);
    const std::vector<SBox> free = page.Boxes(kRectFree);
    EXPECT_EQ(1, std::count(free.begin(), free.end(), SBox{glyph->x, glyph->y + 12, 32, 20})) << "below";
    EXPECT_EQ(1, std::count(free.begin(), free.end(), SBox{glyph->x + 10, glyph->y, 22, 12})) << "to the right";
    EXPECT_EQ(63u + 2u, free.size());
    EXPECT_EQ(std::vector<SBox>{BoxOf(*glyph)}, page.used);
    EXPECT_TRUE(page.evicted.empty());
    EXPECT_EQ(0, page.EvictingAllocations());
    page.ExpectCoverage();
}

// A wide area cuts whole-height strips first, a narrow one whole-width strips.
TEST(GlyphPageTest, WideGlyphLeavesAFullHeightStripToItsRight)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    const CCachedRect* glyph = page.Allocate(20, 6);
    ASSERT_NE(nullptr, glyph);
    const std::vector<SBox> free = page.Boxes(kRectFree);
    EXPECT_EQ(1, std::count(free.begin(), free.end(), SBox{glyph->x + 20, glyph->y, 12, 32}));
    EXPECT_EQ(1, std::count(free.begin(), free.end(), SBox{glyph->x, glyph->y + 6, 20, 26}));
}

TEST(GlyphPageTest, GlyphThatFitsNoCellClearsTheCellsFromTheOrigin)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    const std::vector<CCachedRect*> cells = page.FillCells();
    std::vector<SBox> inside, outside;
    // The cleared block is 200 rounded up to whole cells, 7 * 32 = 224, so 7 * 7 = 49 of the 64
    // glyphs go. Their boxes are copied now, because the evicted records cannot be relied on
    // afterwards.
    for (const CCachedRect* cell : cells)
        (cell->x < 224 && cell->y < 224 ? inside : outside).push_back(BoxOf(*cell));
    ASSERT_EQ(49u, inside.size());

    const CCachedRect* glyph = page.Allocate(200, 200);
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ((SBox{0, 0, 200, 200}), BoxOf(*glyph));
    EXPECT_EQ(1, page.EvictingAllocations());
    std::sort(page.evicted.begin(), page.evicted.end());
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, page.evicted) << "every glyph in (0, 0)-(224, 224) goes, and only those";
    std::vector<SBox> stillUsed = page.Boxes(kRectUsed);
    std::sort(outside.begin(), outside.end());
    outside.push_back(BoxOf(*glyph));
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(outside, stillUsed);
    page.ExpectCoverage();
}

TEST(GlyphPageTest, VictimNearTheEdgeIsMovedOntoThePage)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    page.FillCells();
    // A 20 pixel glyph at 250 would end at 270, so it moves back to 256 - 20 = 236. From there to
    // the edge it touches just the cell at 224.
    page.victim = CCachedRect{250, 250, 4, 4, NGanType::kRectScratch};
    const CCachedRect* glyph = page.Allocate(20, 20);
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ((SBox{236, 236, 20, 20}), BoxOf(*glyph));
    EXPECT_EQ(std::vector<SBox>{SBox(224, 224, 32, 32)}, page.evicted);
    page.ExpectCoverage();
}

// On a page whose sides are no multiple of the cell, the cleared cells end at the page instead of running
// past it, where glyphs would be placed that no page can hold.
TEST(GlyphPageTest, ClearedCellsAtAnUnevenEdgeEndAtThePage)
{
    CTestPage page;
    page.Init(100, 50, nullptr);
    ASSERT_EQ(8, page.CellSize());
    // The glyph moves back to (100 - 10, 50 - 10) = (90, 40). The cells it touches start at 88 and
    // 96 across, and the second would run to 104 if it were not cut at 100.
    page.victim = CCachedRect{95, 45, 1, 1, NGanType::kRectScratch};
    const CCachedRect* glyph = page.Allocate(10, 10);
    ASSERT_NE(nullptr, glyph);
    EXPECT_EQ((SBox{90, 40, 10, 10}), BoxOf(*glyph));
    page.ExpectCoverage();
    for (int i = 0; i < 40; ++i)
    {
        // Each request is wider and higher than the 8 pixel cell, and the changing widths of 9, 10
        // and 11 vary the cuts made near the uneven corner.
        page.victim = CCachedRect{97, 47, 1, 1, NGanType::kRectScratch};
        ASSERT_NE(nullptr, page.Allocate(9 + i % 3, 9));
        ASSERT_NO_FATAL_FAILURE(page.ExpectCoverage()) << i;
    }
}

TEST(GlyphPageTest, RequestLargerThanThePageFailsAfterTheRebuild)
{
    for (SBox request : {SBox{0, 0, 300, 10}, SBox{0, 0, 10, 300}})
    {
        CTestPage page;
        page.Init(256, 256, nullptr);
        // The request goes through the whole path before it fails: the attempt counts as evicting
        // and the 64 free cells become one rectangle, although no glyph is placed.
        EXPECT_EQ(nullptr, page.Allocate(std::get<2>(request), std::get<3>(request)));
        EXPECT_EQ(1, page.EvictingAllocations());
        EXPECT_TRUE(page.evicted.empty()) << "an area off the page clears nothing";
        EXPECT_EQ(std::vector<SBox>{SBox(0, 0, 256, 256)}, page.Boxes(kRectFree)) << "the free cells were merged";
    }
}

TEST(GlyphPageTest, EmptyRequestFailsAndLeavesThePageAlone)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    // Zero and negative sizes are turned away before any merging, so the original grid is still
    // there.
    EXPECT_EQ(nullptr, page.Allocate(0, 10));
    EXPECT_EQ(nullptr, page.Allocate(10, -1));
    EXPECT_EQ(CellGrid(256, 256, 32), page.Boxes(kRectFree));
    EXPECT_TRUE(page.used.empty());
}

TEST(GlyphPageTest, RectanglesThatOnlyTouchAreNotCarved)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    const CCachedRect* glyph = page.Allocate(32, 32);
    ASSERT_NE(nullptr, glyph);
    std::vector<SBox> expected = CellGrid(256, 256, 32);
    expected.erase(std::find(expected.begin(), expected.end(), BoxOf(*glyph)));
    EXPECT_EQ(expected, page.Boxes(kRectFree)) << "the neighbouring cells are untouched";

    // This rectangle begins exactly where the glyph ends, at x + 32, and a shared edge is no
    // overlap.
    const CCachedRect right{glyph->x + 32, glyph->y, 5, 32, NGanType::kRectScratch};
    for (const CCachedRect* rect : page.CollectOverlapping(right, NGanType::kRectAny, false))
        EXPECT_NE(BoxOf(*glyph), BoxOf(*rect));
    EXPECT_EQ(65u - 1u, page.Records().size()) << "collecting without removing keeps the store";
}

TEST(GlyphPageTest, BestFitTakesTheSmallestRecordThatIsLargeEnough)
{
    CTestPage page;
    page.Init(256, 256, nullptr);
    const CCachedRect* glyph = page.Allocate(10, 12); // leaves 32 x 20 and 22 x 12 beside 62 whole cells
    ASSERT_NE(nullptr, glyph);
    // Both leftovers and the whole cells could hold 20 x 10, and 22 x 12 has the smallest area.
    // The next request, 30 x 15, is too wide for it and gets 32 x 20.
    const CCachedRect* fit = page.BestFit(20, 10, kRectFree);
    ASSERT_NE(nullptr, fit);
    EXPECT_EQ((SBox{glyph->x + 10, glyph->y, 22, 12}), BoxOf(*fit));
    fit = page.BestFit(30, 15, kRectFree);
    ASSERT_NE(nullptr, fit);
    EXPECT_EQ((SBox{glyph->x, glyph->y + 12, 32, 20}), BoxOf(*fit));
    // The search looks at single records and joins no neighbours, so 33 exceeds the widest one,
    // 32.
    EXPECT_EQ(nullptr, page.BestFit(33, 1, kRectFree));
    EXPECT_EQ(glyph, page.BestFit(1, 1, kRectUsed));
}

// Many glyphs of random sizes with random victims: the page stays covered exactly once, and the glyph just
// placed is in the store, used.
TEST(GlyphPageTest, PageStaysCoveredThroughEvictionsAndRebuilds)
{
    // The fixed seed repeats the same sequence on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(24);
    CTestPage page;
    page.Init(256, 256, nullptr);
    for (int i = 0; i < 600; ++i)
    {
        const std::int32_t width = std::int32_t(random() % 60) + 1;
        const std::int32_t height = std::int32_t(random() % 60) + 1;
        const std::vector<CCachedRect*> used = page.Collect(kRectUsed, false);
        // On the first pass nothing is used yet, so the victim stays unset.
        if (!used.empty())
            page.victim = *used[random() % used.size()];
        const CCachedRect* glyph = page.Allocate(width, height);
        ASSERT_NE(nullptr, glyph) << i;
        EXPECT_EQ(width, glyph->width);
        EXPECT_EQ(height, glyph->height);
        EXPECT_EQ(kRectUsed, glyph->state);
        EXPECT_EQ(1, std::count(page.Records().begin(), page.Records().end(), glyph));
        ASSERT_NO_FATAL_FAILURE(page.ExpectCoverage()) << i;
    }
    // Guards the test itself: 600 glyphs of about 930 pixels on average far exceed the 65536 of
    // the page, so evictions must have happened.
    EXPECT_GT(page.EvictingAllocations(), 0);
}

TEST(GlyphPageTest, RecordsGoBackToThePool)
{
    CObjectPool& pool = NGanType::RectPool();
    EXPECT_STREQ("CachedRect", pool.Name());
    EXPECT_EQ(64u, pool.PerBlock());
    // The pool is shared, so the counts are compared with what was in use before, not with zero.
    const std::uint32_t inUse = pool.Total() - pool.FreeCount();
    {
        CTestPage page;
        page.Init(256, 256, nullptr);
        page.FillCells();
        page.Allocate(200, 200);
        EXPECT_GT(pool.Total() - pool.FreeCount(), inUse);
        page.Init(64, 64, nullptr);
        // A 64 x 64 page has 8 pixel cells, hence 8 * 8 = 64 records.
        EXPECT_EQ(inUse + 64, pool.Total() - pool.FreeCount()) << "a second Init gives the old records back";
    }
    EXPECT_EQ(inUse, pool.Total() - pool.FreeCount());
}
