/*
 * Tests CZBuffer, a software depth buffer with a coarse level that keeps the largest and smallest
 * entry of each 8 × 8 tile. The tests write entries straight into the buffer's memory and then
 * mark the area dirty, as the buffer cannot notice such writes itself. The first TestRect after
 * that fills the margin and sums up the dirty tiles, and then answers from the tiles alone where
 * it can. Smaller values are nearer. A 16-bit entry is the bare depth, while a 32-bit one holds
 * the clear generation in its top byte, then 16 bits of depth and 8 of fraction.
 */
#include "ZBuffer.h"
#include "GenericException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
// The pitch is in bytes, so the row is found on a byte pointer before the cast. Coordinates may
// run into the margin, up to the pitch and ArrayRows. Writing through the reference marks nothing
// dirty.
std::uint16_t& Entry16(CZBuffer& b, int x, int y)
{
    return reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(b.Data()) + b.Pitch() * y)[x];
}

// The caller supplies the whole entry, generation included; a bare depth would look nearer than
// anything of the current generation.
std::uint32_t& Entry32(CZBuffer& b, int x, int y)
{
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(b.Data()) + b.Pitch() * y)[x];
}

// The (largest, smallest) record of one tile of the coarse level.
std::array<std::uint32_t, 2> Tile(const CZBuffer& b, int tx, int ty)
{
    // Each tile has two entries side by side, as wide as the buffer's own, hence the step of 2 ×
    // tx.
    const auto* row = static_cast<const std::uint8_t*>(b.CoarseLevel()) + b.CoarsePitch() * ty;
    if (b.BytesPerPixel() == 2)
    {
        const auto* r = reinterpret_cast<const std::uint16_t*>(row) + 2 * tx;
        return {r[0], r[1]};
    }
    const auto* r = reinterpret_cast<const std::uint32_t*>(row) + 2 * tx;
    return {r[0], r[1]};
}

// Returns the error code of the exception thrown by the action, or -1 if there was none. The code
// is read before Delete frees the exception.
long CaughtId(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (CGenericException* e)
    {
        const long id = static_cast<long>(e->ErrorCode());
        e->Delete();
        return id;
    }
    return -1;
}

// The parameter is the number of bytes in an entry.
class ZBufferFormats : public ::testing::TestWithParam<int>
{
};

TEST_P(ZBufferFormats, FreshAndClearedBuffersAnswerVisibleAndTheUnclippedArea)
{
    CZBuffer b;
    b.Create(40, 30, GetParam(), 1);
    // The first round sees the buffer as Create left it, the later ones as Clear left it; both
    // must answer alike.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(b.State(), CZBuffer::STATE_CLEARED);
        EXPECT_EQ(b.TestRect(RECT{0, 0, 40, 30}, 0), CZBuffer::TEST_VISIBLE);
        // This rectangle lies wholly outside, yet a cleared buffer answers without looking at the
        // position. Once something is marked, the same question gets TEST_NO_TILES.
        EXPECT_EQ(b.TestRect(RECT{100, 100, 120, 130}, 0), CZBuffer::TEST_VISIBLE);
        // The rectangle is not clipped while nothing was written: 25 × 15.
        EXPECT_EQ(b.CountVisible(RECT{-5, -5, 20, 10}, 0), 375);
        EXPECT_EQ(b.CountVisibleUnclipped(RECT{-5, -5, 20, 10}, 0), 375);
        b.MarkAllDirty();
        EXPECT_EQ(b.State(), CZBuffer::STATE_DIRTY);
        b.Clear();
    }
}

TEST_P(ZBufferFormats, SizesFollowTheTileGrid)
{
    CZBuffer b;
    // Ten entries need two tiles of 8, so both sides are rounded up to 16. A coarse row holds two
    // tiles of two entries: 16 bytes in the 32-bit format.
    b.Create(10, 10, GetParam(), 1);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 10);
    EXPECT_EQ(b.Pitch(), 16 * GetParam());
    EXPECT_EQ(b.ArrayRows(), 16);
    EXPECT_EQ(b.TileColumns(), 2);
    EXPECT_EQ(b.TileRows(), 2);
    EXPECT_EQ(b.CoarsePitch(), 2 * GetParam() * 2);
}

TEST_P(ZBufferFormats, WithoutCoarseLevelTestRectAnswers20)
{
    CZBuffer b;
    // The last argument of 0 leaves out the coarse level. TestRect has to say so whether the
    // buffer is cleared or dirty.
    b.Create(16, 16, GetParam(), 0);
    EXPECT_EQ(b.CoarseLevel(), nullptr);
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 0), CZBuffer::TEST_NOT_HIERARCHICAL);
    b.MarkAllDirty();
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 0), CZBuffer::TEST_NOT_HIERARCHICAL);
    EXPECT_EQ(b.TestRectUnclipped(RECT{0, 0, 8, 8}, 0), CZBuffer::TEST_NOT_HIERARCHICAL);
}

TEST_P(ZBufferFormats, RectangleOutsideTheBufferAnswers12)
{
    CZBuffer b;
    b.Create(64, 64, GetParam(), 1);
    // Without this the buffer would count as cleared, and the answer would be TEST_VISIBLE.
    b.MarkAllDirty();
    EXPECT_EQ(b.TestRect(RECT{100, 100, 120, 120}, 0), CZBuffer::TEST_NO_TILES);
    EXPECT_EQ(b.TestRect(RECT{-20, -20, -1, -1}, 0), CZBuffer::TEST_NO_TILES);
    EXPECT_EQ(b.TestRect(RECT{10, 70, 20, 90}, 0), CZBuffer::TEST_NO_TILES);
    EXPECT_EQ(b.CountVisible(RECT{100, 100, 120, 120}, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(ZBuffer, ZBufferFormats, ::testing::Values(2, 4));

// In the 32-bit format a clear just lowers the generation by one in the top byte, which puts all
// older entries behind the new far value. When the generation has reached 0 it cannot go lower, so
// the next clear fills the memory and starts again at 0x7F.
TEST(ZBuffer, GenerationCountsDownAndRefillsEvery128Clears)
{
    CZBuffer b;
    b.Create(12, 9, 4, 1);
    EXPECT_EQ(b.Generation(), 0x7F000000u);
    EXPECT_EQ(b.FarValue(), 0x7FFFFFFFu);
    // The loops run over the rows and pitch of the array, 16 × 16, so the margin around the 12 × 9
    // entries is checked too.
    for (int y = 0; y < b.ArrayRows(); ++y)
        for (int x = 0; x < b.Pitch() / 4; ++x)
            ASSERT_EQ(Entry32(b, x, y), 0x7FFFFFFFu);
    // A mark that shows whether a clear writes to memory: it has to survive 127 clears and vanish
    // with the 128th.
    Entry32(b, 3, 4) = 0x12345678u;
    for (int i = 1; i <= 127; ++i)
    {
        b.Clear();
        // After the first clear the generation is 0x7E000000, after the 127th it is 0.
        ASSERT_EQ(b.Generation(), 0x7F000000u - std::uint32_t(i) * 0x01000000u);
        ASSERT_EQ(b.FarValue(), b.Generation() | 0xFFFFFFu);
    }
    // Lowering the generation touched no entry.
    EXPECT_EQ(Entry32(b, 3, 4), 0x12345678u);
    EXPECT_EQ(b.Generation(), 0u);
    b.Clear();
    EXPECT_EQ(b.Generation(), 0x7F000000u);
    EXPECT_EQ(b.FarValue(), 0x7FFFFFFFu);
    for (int y = 0; y < b.ArrayRows(); ++y)
        for (int x = 0; x < b.Pitch() / 4; ++x)
            ASSERT_EQ(Entry32(b, x, y), 0x7FFFFFFFu) << x << "," << y;
    for (int ty = 0; ty < b.TileRows(); ++ty)
        for (int tx = 0; tx < b.TileColumns(); ++tx)
            EXPECT_EQ(Tile(b, tx, ty), (std::array<std::uint32_t, 2>{0x7FFFFFFFu, 0x7FFFFFFFu}));
}

TEST(ZBuffer, EntriesOfAnOlderGenerationCountAsEmpty)
{
    CZBuffer b;
    b.Create(16, 8, 4, 1);
    // Depth 100 goes in above the 8 fraction bits. Against a query at depth 200 all entries are
    // nearer, so nothing is visible.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            Entry32(b, x, y) = b.Generation() + 100u * 256u;
    b.MarkAllDirty();
    EXPECT_EQ(b.CountVisible(RECT{0, 0, 16, 8}, 200), 0);
    EXPECT_EQ(b.TestRect(RECT{0, 0, 16, 8}, 200), CZBuffer::TEST_OCCLUDED);
    b.Clear();
    // A buffer that is merely cleared answers without reading its entries. Marking it makes both
    // calls compare the old ones, 0x7F006400, with the new generation, whose largest value is
    // 0x7EFFFFFF.
    b.MarkAllDirty();
    // Every value of the new generation lies below every value of the old one.
    EXPECT_EQ(b.CountVisible(RECT{0, 0, 16, 8}, 0xFFFF), 128);
    EXPECT_EQ(b.TestRect(RECT{0, 0, 16, 8}, 0xFFFF), CZBuffer::TEST_VISIBLE);
}

TEST(ZBuffer, DepthEqualToTheNearestEntryIsUndecided)
{
    CZBuffer b;
    b.Create(8, 8, 2, 1);
    // One near entry in an otherwise empty tile makes its record (0xFFFF, 100).
    Entry16(b, 3, 5) = 100;
    b.MarkAllDirty();
    // Not summed before a test needs it.
    EXPECT_EQ(Tile(b, 0, 0), (std::array<std::uint32_t, 2>{0xFFFFu, 0xFFFFu}));
    // At 100 the query is not in front of the smallest entry nor behind the largest, so the tile
    // cannot decide. At 99 it is in front of everything.
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 100), CZBuffer::TEST_UNDECIDED);
    EXPECT_EQ(Tile(b, 0, 0), (std::array<std::uint32_t, 2>{0xFFFFu, 100u}));
    EXPECT_EQ(b.State(), CZBuffer::STATE_COARSE_CURRENT);
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 99), CZBuffer::TEST_VISIBLE);
}

// One question to the buffer described below. The expected number is 0 for a hidden rectangle, 1
// for one in front of all its tiles and 2 where the tiles leave it open.
struct STestRectCase
{
    RECT rect;
    unsigned depth;
    int expected;
};

// A 32 × 32 buffer (4 × 4 tiles) whose tiles (1,1) to (2,2), the square [8,24)², hold depth 1000; every
// other entry is empty.
class ZBufferSquare : public ::testing::TestWithParam<std::tuple<int, STestRectCase>>
{
};

TEST_P(ZBufferSquare, TestRectAnswers)
{
    const int bytes = std::get<0>(GetParam());
    const STestRectCase& c = std::get<1>(GetParam());
    CZBuffer b;
    b.Create(32, 32, bytes, 1);
    // The square covers whole tiles, so each record is uniform, either 1000 twice or empty twice.
    // An answer of 2 then comes from mixed tiles or from equal depth, not from a mixture inside a
    // tile.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
        {
            if (bytes == 2)
                Entry16(b, x, y) = 1000;
            else
                Entry32(b, x, y) = b.Generation() + 1000u * 256u;
        }
    b.MarkAllDirty();
    EXPECT_EQ(b.TestRect(c.rect, c.depth), c.expected);
}

// Ten questions for each of the two formats. Moving the left edge from 8 to 7 brings in a column
// of empty tiles, so depth 2000 is hidden by some tiles and in front of others, and the answer
// turns from 0 to 2. Depth 500 over the whole buffer stays 1, being nearer than the square as
// well. The rectangles that reach outside are judged by the tiles they have inside.
INSTANTIATE_TEST_SUITE_P(
    ZBuffer, ZBufferSquare,
    ::testing::Combine(::testing::Values(2, 4),
                       ::testing::Values(STestRectCase{{8, 8, 24, 24}, 1001, 0}, // behind the square
                                         STestRectCase{{9, 10, 23, 20}, 2000, 0},
                                         STestRectCase{{8, 8, 24, 24}, 999, 1}, // in front of it
                                         STestRectCase{{0, 0, 8, 8}, 5000, 1},  // empty tile
                                         STestRectCase{{8, 8, 24, 24}, 1000, 2},
                                         STestRectCase{{0, 0, 16, 16}, 2000, 2}, // empty and covered tiles
                                         STestRectCase{{7, 8, 24, 24}, 2000, 2}, STestRectCase{{0, 0, 32, 32}, 500, 1},
                                         STestRectCase{{-40, -40, 12, 12}, 2000, 2},
                                         STestRectCase{{20, 20, 90, 90}, 0, 1})));

// Tiles that are uniform row by row but disagree between rows still need the pixel test.
TEST(ZBuffer, RowsThatDisagreeAnswerUndecided)
{
    CZBuffer b;
    b.Create(16, 16, 2, 1);
    // Fills the upper tile row with 10 and leaves the lower one empty. Depth 20 is hidden by the
    // first and in front of the second, so neither answer holds for both together.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            Entry16(b, x, y) = 10;
    b.MarkAllDirty();
    EXPECT_EQ(b.TestRect(RECT{0, 0, 16, 8}, 20), CZBuffer::TEST_OCCLUDED);
    EXPECT_EQ(b.TestRect(RECT{0, 8, 16, 16}, 20), CZBuffer::TEST_VISIBLE);
    EXPECT_EQ(b.TestRect(RECT{0, 0, 16, 16}, 20), CZBuffer::TEST_UNDECIDED);
}

TEST(ZBuffer, MarginRepeatsTheLastColumnAndCopiesRowsFourAbove)
{
    CZBuffer b;
    b.Create(10, 10, 4, 1);
    const std::uint32_t g = b.Generation();
    // Each entry gets a value of its own, row × 16 + column, so a margin entry tells which one it
    // was copied from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            Entry32(b, x, y) = g + std::uint32_t(y * 16 + x);
    b.MarkAllDirty();
    // The margin is filled when the tiles are summed, so a test has to run before the entries are
    // looked at.
    ASSERT_EQ(b.TestRect(RECT{0, 0, 10, 10}, 0xFFFF), CZBuffer::TEST_OCCLUDED);
    // Columns 10 to 15 repeat column 9; rows 10 to 15 are rows 6 to 11, the last two being copies of
    // rows 6 and 7 themselves.
    const int sourceRow[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Entry32(b, x, y), g + std::uint32_t(sourceRow[y] * 16 + std::min(x, 9))) << x << "," << y;
    // The records include the margin. Tile (0, 1) has the real rows 8 and 9, but its smallest
    // value is g + 96, from the copies of row 6 below them.
    EXPECT_EQ(Tile(b, 0, 0), (std::array<std::uint32_t, 2>{g + 7 * 16 + 7, g}));
    EXPECT_EQ(Tile(b, 1, 0), (std::array<std::uint32_t, 2>{g + 7 * 16 + 9, g + 8}));
    EXPECT_EQ(Tile(b, 0, 1), (std::array<std::uint32_t, 2>{g + 9 * 16 + 7, g + 6 * 16}));
    EXPECT_EQ(Tile(b, 1, 1), (std::array<std::uint32_t, 2>{g + 9 * 16 + 9, g + 6 * 16 + 8}));
}

TEST(ZBuffer, SixteenBitMarginCopiesRowsTwoAbove)
{
    CZBuffer b;
    b.Create(10, 10, 2, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            Entry16(b, x, y) = static_cast<std::uint16_t>(y * 16 + x);
    b.MarkAllDirty();
    // Called for its side effect of filling the margin; the answer does not matter here.
    b.TestRect(RECT{0, 0, 10, 10}, 0);
    // With a step of two, rows 10 to 15 alternate between rows 8 and 9.
    const int sourceRow[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 9, 8, 9, 8, 9};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(Entry16(b, x, y), sourceRow[y] * 16 + std::min(x, 9)) << x << "," << y;
}

// A buffer lower than the row step copies its first row into the margin instead of reading before it.
TEST(ZBuffer, OneRowBufferFillsItsMarginFromItsOnlyRow)
{
    CZBuffer b;
    b.Create(3, 1, 4, 1);
    const std::uint32_t g = b.Generation();
    // The largest value is put in the middle, so the last column, which fills the margin, holds
    // neither the largest nor the smallest.
    Entry32(b, 0, 0) = g + 5;
    Entry32(b, 1, 0) = g + 9;
    Entry32(b, 2, 0) = g + 7;
    b.MarkAllDirty();
    EXPECT_EQ(b.TestRect(RECT{0, 0, 3, 1}, 0), CZBuffer::TEST_VISIBLE);
    EXPECT_EQ(Tile(b, 0, 0), (std::array<std::uint32_t, 2>{g + 9, g + 5}));
    // Column 7 of the lower rows needs both fillings: column 2 repeated to the right, and row 0
    // copied down.
    for (int y = 1; y < 8; ++y)
        EXPECT_EQ(Entry32(b, 7, y), g + 7);
}

// A rectangle to mark, whether it leaves an entry in the dirty set, and the entry's left, top,
// right and bottom after rounding and clipping.
struct SMarkCase
{
    RECT rect;
    bool added;
    std::array<int, 4> stored;
};

class ZBufferMarkDirty : public ::testing::TestWithParam<SMarkCase>
{
};

TEST_P(ZBufferMarkDirty, RoundsOutwardToTilesAndClips)
{
    const SMarkCase& c = GetParam();
    CZBuffer b;
    b.Create(20, 20, 2, 1);
    b.MarkDirty(c.rect);
    const RectNode* n = b.DirtySet().First();
    // A rectangle that is dropped must leave the state alone as well, or the buffer would stop
    // answering as a cleared one.
    if (!c.added)
    {
        EXPECT_EQ(n, nullptr);
        EXPECT_EQ(b.State(), CZBuffer::STATE_CLEARED);
        return;
    }
    ASSERT_NE(n, nullptr);
    EXPECT_EQ((std::array<int, 4>{n->x0, n->y0, n->x1, n->y1}), c.stored);
    // One call stores a single entry.
    EXPECT_EQ(n->nextEntry, nullptr);
    EXPECT_EQ(b.State(), CZBuffer::STATE_DIRTY);
}

// The edges go outward to multiples of 8 and are then clipped to the 20 × 20 buffer: {7, 9, 9, 17}
// becomes {0, 8, 16, 24} and ends as {0, 8, 16, 20}. {-9, 3, -1, 5} becomes {-16, 0, 0, 8}, has
// nothing left inside and is dropped.
INSTANTIATE_TEST_SUITE_P(
    ZBuffer, ZBufferMarkDirty,
    ::testing::Values(SMarkCase{{1, 1, 2, 2}, true, {0, 0, 8, 8}}, SMarkCase{{8, 8, 16, 16}, true, {8, 8, 16, 16}},
                      SMarkCase{{7, 9, 9, 17}, true, {0, 8, 16, 20}}, SMarkCase{{-5, -5, 3, 3}, true, {0, 0, 8, 8}},
                      SMarkCase{{18, 0, 30, 5}, true, {16, 0, 20, 8}}, SMarkCase{{0, 0, 20, 20}, true, {0, 0, 20, 20}},
                      SMarkCase{{25, 25, 30, 30}, false, {}}, SMarkCase{{-9, 3, -1, 5}, false, {}},
                      // Widened before the emptiness check.
                      SMarkCase{{5, 5, 5, 9}, true, {0, 0, 8, 16}}));

TEST(ZBuffer, MarkDirtyUnclippedOnlyRounds)
{
    CZBuffer b;
    b.Create(20, 20, 2, 1);
    // Negative edges round down too, so -5 becomes -8, not 0. The stored rectangle keeps tiles
    // that lie outside the buffer.
    b.MarkDirtyUnclipped(RECT{-5, -5, 3, 21});
    const RectNode* n = b.DirtySet().First();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ((std::array<int, 4>{n->x0, n->y0, n->x1, n->y1}), (std::array<int, 4>{-8, -8, 8, 24}));
    EXPECT_EQ(b.State(), CZBuffer::STATE_DIRTY);
    // The coarse update sums only the tiles that exist.
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 0), CZBuffer::TEST_VISIBLE);
}

TEST(ZBuffer, CountVisibleCountsFartherEntriesInTheClippedRectangle)
{
    for (int bytes : {2, 4})
    {
        CZBuffer b;
        // Created without a coarse level, as counting goes by the entries themselves. Neither 37
        // nor 23 is a multiple of 8.
        b.Create(37, 23, bytes, 0);
        std::vector<unsigned> depth(37 * 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
            {
                // Scatters the depths over the 16-bit range in a repeatable way: (1, 0) gets 7919
                // and (0, 1) gets 104729 - 65536 = 39193.
                const unsigned d = (unsigned(x) * 7919u + unsigned(y) * 104729u) % 65536u;
                depth[y * 37 + x] = d;
                if (bytes == 2)
                    Entry16(b, x, y) = static_cast<std::uint16_t>(d);
                else
                    Entry32(b, x, y) = b.Generation() + d * 256u + 17u;
            }
        b.MarkAllDirty();
        // The whole buffer, one that overhangs on the left, top and bottom, a single entry, and
        // one that overhangs at the lower right.
        const RECT rects[] = {{0, 0, 37, 23}, {-10, -3, 12, 40}, {5, 6, 6, 7}, {30, 20, 50, 50}};
        for (const RECT& r : rects)
            for (unsigned query : {0u, 1000u, 30000u, 65535u, 0x1FFFFu})
            {
                // Counted again entry by entry with the clipping written out. Only the low 16 bits
                // of the query matter, so 0x1FFFF has to count the same as 65535.
                int expected = 0;
                for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, 23); ++y)
                    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, 37); ++x)
                    {
                        // A 32-bit entry holds fraction bits: equal 16-bit depths still count as farther.
                        const bool farther =
                            bytes == 2 ? depth[y * 37 + x] > (query & 0xFFFF) : depth[y * 37 + x] >= (query & 0xFFFF);
                        expected += farther ? 1 : 0;
                    }
                EXPECT_EQ(b.CountVisible(r, query), expected) << bytes << " bytes, depth " << query;
            }
        // At depth 0 the fraction of 17 puts all eight 32-bit entries behind the query, whereas a
        // 16-bit entry of 0 would be equal and not count. The rectangle lies inside the buffer, as
        // this call does not clip.
        int unclipped = 0;
        for (int y = 6; y < 8; ++y)
            for (int x = 5; x < 9; ++x)
                unclipped += (bytes == 4 || depth[y * 37 + x] > 0) ? 1 : 0;
        EXPECT_EQ(b.CountVisibleUnclipped(RECT{5, 6, 9, 8}, 0), unclipped);
    }
}

TEST(ZBuffer, CopyToWritesEveryFormatPairAndTheTileMaxima)
{
    // 16 × 9: 2 × 2 tiles, the lower tile row with a single real row.
    for (int bytes : {2, 4})
        for (int format : {2, 4})
        {
            CZBuffer b;
            b.Create(16, 9, bytes, 1);
            const std::uint32_t g = b.Generation();
            // Writes a depth in either format. The 32-bit entry gets a fraction of 0x80, to show
            // what becomes of it in the copy.
            auto set = [&](int x, int y, unsigned depth)
            {
                if (bytes == 2)
                    Entry16(b, x, y) = static_cast<std::uint16_t>(depth);
                else
                    Entry32(b, x, y) = g + depth * 256u + 0x80u;
            };
            // A plain background of 0x0500, into which single entries are then set. Farther ones
            // must show up as the maximum of their tile; the nearer 0x0100 and 0x0042 must not.
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 16; ++x)
                    set(x, y, 0x0500);
            set(3, 2, 0x1234);
            set(12, 1, 0x0100);
            set(12, 2, 0x0800);
            set(5, 8, 0x0042);
            // Empty: the 16-bit maximum, and in the 32-bit format the far value itself.
            if (bytes == 2)
                Entry16(b, 9, 8) = 0xFFFF;
            else
                Entry32(b, 9, 8) = b.FarValue();
            b.MarkAllDirty();

            // The output is 20 entries wide for a buffer of 16, so a row that runs too far would
            // overwrite the pattern.
            std::vector<std::uint32_t> out(20 * 9, 0xDEADBEEFu);
            b.CopyTo(out.data(), 20 * 4, format);
            auto read = [&](int x, int y) -> std::uint32_t
            {
                // The pitch of 80 bytes is 40 entries of 16 bits or 20 of 32.
                if (format == 2)
                    return reinterpret_cast<const std::uint16_t*>(out.data())[y * 40 + x];
                return out[y * 20 + x];
            };
            const std::uint32_t empty = format == 2 ? 0xFFFFu : 0xFFFFFFFFu;
            // A 16-bit copy keeps the depth alone. In a 32-bit copy the top byte is 0xFF: depth
            // 0x1234 comes out as 0xFF001234 from a 16-bit buffer and as 0xFF123480 from a 32-bit
            // one, which keeps its fraction.
            auto shown = [&](unsigned depth) -> std::uint32_t
            {
                if (format == 2)
                    return depth;
                return bytes == 2 ? 0xFF000000u + depth : ((g + depth * 256u + 0x80u) | 0xFF000000u);
            };
            SCOPED_TRACE(::testing::Message() << bytes << " bytes to format " << format);
            // The farthest entry of each tile over the corner.
            EXPECT_EQ(read(0, 0), shown(0x1234));
            // The first 2 × 2 output entries show the tile records in place of the buffer's own
            // corner, so (1, 0) stands for tile (1, 0), whose farthest entry is at (12, 2).
            EXPECT_EQ(read(1, 0), shown(0x0800));
            EXPECT_EQ(read(0, 1), shown(0x0500));
            EXPECT_EQ(read(1, 1), empty);
            // Just right of that corner the buffer's own entries begin.
            EXPECT_EQ(read(2, 0), shown(0x0500));
            EXPECT_EQ(read(3, 2), shown(0x1234));
            EXPECT_EQ(read(12, 1), shown(0x0100));
            EXPECT_EQ(read(12, 2), shown(0x0800));
            EXPECT_EQ(read(5, 8), shown(0x0042));
            EXPECT_EQ(read(9, 8), empty);
            EXPECT_EQ(read(15, 8), shown(0x0500));
            // Nothing past the width is written.
            const std::uint32_t beyond =
                format == 4 ? out[3 * 20 + 16] : reinterpret_cast<const std::uint16_t*>(out.data())[3 * 40 + 16];
            // The 16-bit view sees the low half of the pattern first, as the platform is
            // little-endian.
            EXPECT_EQ(beyond, format == 4 ? 0xDEADBEEFu : 0xBEEFu);
        }
}

TEST(ZBuffer, CopyToAnotherFormatWritesNothing)
{
    CZBuffer b;
    b.Create(8, 8, 4, 1);
    std::vector<std::uint32_t> out(64, 0xDEADBEEFu);
    b.CopyTo(out.data(), 32, 3);
    for (std::uint32_t v : out)
        EXPECT_EQ(v, 0xDEADBEEFu);
    // A null target with a valid format must simply return; the test passes if nothing is thrown.
    b.CopyTo(nullptr, 32, 4);
}

// A 16-bit clear resets the coarse level too, so tiles that the next frame does not mark never answer
// from the previous frame's depths.
TEST(ZBuffer, SixteenBitClearResetsTheCoarseLevel)
{
    // A 16-bit entry has no room for a generation, so here a clear has to reset the values
    // themselves.
    CZBuffer b;
    b.Create(16, 16, 2, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            Entry16(b, x, y) = 100;
    b.MarkAllDirty();
    ASSERT_EQ(b.TestRect(RECT{0, 0, 16, 16}, 200), CZBuffer::TEST_OCCLUDED);
    b.Clear();
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
            EXPECT_EQ(Tile(b, tx, ty), (std::array<std::uint32_t, 2>{0xFFFFu, 0xFFFFu}));
    // The next frame touches tile (0, 0) alone. Depth 200 then lies between its 100 and the empty
    // entries. Tile (1, 1) was not marked and is not summed again, so a record left at 100 would
    // wrongly hide the rectangle.
    Entry16(b, 2, 2) = 100;
    b.MarkDirty(RECT{2, 2, 3, 3});
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 200), CZBuffer::TEST_UNDECIDED);
    EXPECT_EQ(b.TestRect(RECT{8, 8, 16, 16}, 200), CZBuffer::TEST_VISIBLE);
}

TEST(ZBuffer, CreateRefusesSizesAndFormatsItCannotHold)
{
    CZBuffer b;
    // A valid buffer comes first, so that the last two checks can show that a refused Create
    // leaves its size and format as they were.
    b.Create(8, 8, 2, 0);
    EXPECT_EQ(CaughtId([&] { b.Create(0, 8, 2, 0); }), NGantrova::INVALIDPARAM);
    EXPECT_EQ(CaughtId([&] { b.Create(8, -1, 4, 0); }), NGantrova::INVALIDPARAM);
    EXPECT_EQ(CaughtId([&] { b.Create(8, 8, 0, 0); }), NGantrova::INVALIDPARAM);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.BytesPerPixel(), 2);
}

TEST(ZBuffer, OtherFormatsAnswer4AndCountNothing)
{
    CZBuffer b;
    // Create accepts 3 bytes, unlike 0. The refusal comes later, as an answer from TestRect and a
    // count of 0, not as an exception.
    b.Create(8, 8, 3, 1);
    b.MarkAllDirty();
    EXPECT_EQ(b.TestRect(RECT{0, 0, 8, 8}, 0), CZBuffer::TEST_BAD_FORMAT);
    EXPECT_EQ(b.CountVisible(RECT{0, 0, 8, 8}, 0), 0);
}
} // namespace
