/*
 * Tests the glyph cache against memory pages that count their locks, creations and releases, and
 * against a separate FreeType face that supplies the expected metrics and pixels. The fixture
 * opens one face for each test; Make builds pages and a cache over it through the factory, and
 * Drop deletes the cache so that a test can make another. The cache's own counters of hits, misses
 * and cached glyphs show whether a request rendered, found or evicted something. The cache has to
 * go before the face and the pages it was built on.
 */
#include "FontTestSupport.h"
#include "GanFontFace.h"
#include "GanFontFactory.h"
#include "GanGlyphCache.h"
#include "ObjectPool.h"

#include <memory>

using NGanType::CGanFontFace;
using NGanType::CGanGlyphCache;
using NGanType::SGlyphNode;
using NGanType::SGlyphRect;
using NGanType::SGlyphSize;

namespace
{
FontFactory& Factory()
{
    FontFactory* factory = nullptr;
    Initialize(&factory, 0x30313033);
    return *factory;
}

// A DejaVu Sans face with a cache over pages of its own.
class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_face = CGanFontFace::FromFile(kDejaVuSans, 0);
        ASSERT_NE(nullptr, m_face);
    }
    void TearDown() override
    {
        // The cache was built over the face, so it is deleted first. The pages are members of the
        // fixture and outlive both.
        if (m_cache)
            m_cache->Delete();
        m_face->Delete();
    }

    CGanGlyphCache& Make(SGlyphSize size, std::int32_t pageCount = 2, std::int32_t pageSide = 256)
    {
        // Pages are appended, while the factory gets the start of the pointer list. A second Make
        // in one test therefore reuses the first pages unless both lists are cleared.
        for (std::int32_t i = 0; i < pageCount; ++i)
        {
            // Each page is allocated on its own, so the raw pointers stay valid when m_pages
            // grows.
            m_pages.push_back(std::make_unique<CMemoryPage>());
            m_pagePointers.push_back(m_pages.back().get());
        }
        m_size = size;
        m_cache = static_cast<CGanGlyphCache*>(
            Factory().CreateGlyphCache(m_face, &m_size, m_pagePointers.data(), pageCount, pageSide, pageSide));
        EXPECT_NE(nullptr, m_cache);
        return *m_cache;
    }

    void Drop()
    {
        m_cache->Delete();
        m_cache = nullptr;
    }

    CRecordingSink m_sink;
    CGanFontFace* m_face = nullptr;
    CGanGlyphCache* m_cache = nullptr;
    SGlyphSize m_size;
    std::vector<std::unique_ptr<CMemoryPage>> m_pages;
    std::vector<NGanType::CCharsetBitmap*> m_pagePointers;
};
} // namespace

TEST_F(CacheTest, OneMissThenHitsAndFindingCountsUses)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased});
    SGlyphNode* first = cache.FindGlyph('A');
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, cache.Misses());
    EXPECT_EQ(0, cache.Hits());
    EXPECT_EQ(1, first->uses);
    // FindGlyph raises the use count on a hit as well, while CacheGlyph below counts as a request
    // but leaves uses at 2.
    EXPECT_EQ(first, cache.FindGlyph('A'));
    EXPECT_EQ(1, cache.Misses());
    EXPECT_EQ(1, cache.Hits());
    EXPECT_EQ(2, first->uses);
    EXPECT_EQ(first, cache.CacheGlyph('A'));
    EXPECT_EQ(2, first->uses) << "caching is no use";
    EXPECT_EQ(1, cache.CachedGlyphs());
    EXPECT_EQ(1, m_pages[0]->locks) << "rendered once";
}

TEST_F(CacheTest, CodesOfOneBucketAreBothFound)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased});
    // The two codes share their low byte, 0x41, and so their bucket; only a comparison of the
    // whole code tells them apart.
    const SGlyphNode* a = cache.CacheGlyph(0x41);
    const SGlyphNode* lStroke = cache.CacheGlyph(0x141);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, lStroke);
    EXPECT_NE(a, lStroke);
    EXPECT_EQ(a, cache.CacheGlyph(0x41));
    EXPECT_EQ(lStroke, cache.CacheGlyph(0x141));
    EXPECT_EQ(2, cache.Misses());
    EXPECT_EQ(2, cache.Hits());
}

TEST_F(CacheTest, GlyphIsRenderedWhereItsRectangleIsAndNothingElseIsTouched)
{
    for (std::uint32_t flags : {NGanType::kSizeAntiAliased, NGanType::kSizeAntiAliased | NGanType::kSizeGap})
    {
        // The old cache still points to the old pages, so it goes before they are cleared. Fresh
        // pages make sure that every pixel holds the fill value again and that the glyph lands on
        // page 0.
        if (m_cache)
            Drop();
        m_pages.clear();
        m_pagePointers.clear();
        CGanGlyphCache& cache = Make({16, 16, flags});
        const SGlyphNode* node = cache.FindGlyph('g');
        ASSERT_NE(nullptr, node);
        SGlyphRect rect;
        EXPECT_EQ(0, cache.GlyphRect(*node, rect));

        CReferenceFace reference(16);
        const FT_GlyphSlot slot = reference.Render('g', FT_RENDER_MODE_NORMAL);
        const bool gap = flags & NGanType::kSizeGap;
        // The rectangle is two pixels wider and higher than the glyph, with or without a gap. The
        // gap shows only in the node's box, which is one pixel wider than the rectangle.
        EXPECT_EQ(std::int32_t(slot->metrics.width >> 6) + 2, rect.right - rect.left) << gap;
        EXPECT_EQ(std::int32_t(slot->metrics.height >> 6) + 2, rect.bottom - rect.top) << gap;
        EXPECT_EQ(std::int32_t(slot->metrics.width >> 6) + 2 + (gap ? 1 : 0), node->boxWidth);
        EXPECT_EQ(slot->metrics.horiBearingX, node->leftBearing);
        EXPECT_EQ(slot->metrics.horiBearingY, node->topBearing);
        EXPECT_EQ(slot->advance.x, node->advance);

        const CMemoryPage& page = *m_pages[0];
        const FT_Bitmap& bitmap = slot->bitmap;
        for (std::int32_t y = 0; y < 256; ++y)
            for (std::int32_t x = 0; x < 256; ++x)
            {
                // Page coordinates turned into bitmap coordinates. They are negative left of or
                // above the rectangle, so inBox has to be tested before the buffer is indexed.
                const std::int32_t bx = x - rect.left, by = y - rect.top;
                const bool inBox =
                    x >= rect.left && x < rect.left + node->boxWidth && y >= rect.top && y < rect.top + node->boxHeight;
                std::uint8_t expected = 0x5A; // what the page held before
                // Inside the box, pixels beyond the bitmap must have been cleared to 0; outside it
                // the old value must survive.
                if (inBox)
                    expected = bx < std::int32_t(bitmap.width) && by < std::int32_t(bitmap.rows)
                                   ? bitmap.buffer[by * bitmap.pitch + bx]
                                   : 0;
                ASSERT_EQ(expected, page.Coverage(x, y)) << x << "," << y << " gap " << gap;
            }
    }
}

TEST_F(CacheTest, MissingGlyphIsNotCached)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased});
    EXPECT_EQ(nullptr, cache.CacheGlyph(0x4E00));
    EXPECT_EQ(nullptr, cache.FindGlyph(0x4E00));
    EXPECT_EQ(0, cache.CachedGlyphs());
    // A failed request leaves nothing behind, so the second one is a miss again.
    EXPECT_EQ(2, cache.Misses());
    EXPECT_EQ(0, m_pages[0]->locks);
}

// A glyph that fits on no page still lays out with its advance, but its rectangle is empty, so it draws
// nothing rather than whatever lies at the page's corner.
TEST_F(CacheTest, GlyphWiderThanAPageGetsTheEmptyRectangle)
{
    const std::int32_t side = 20;
    CReferenceFace reference(side);
    std::uint32_t wide = 0;
    // The cache adds two pixels to the glyph's width, so at a side of 20 a glyph 19 pixels wide is
    // already too wide. The first candidate that qualifies is used.
    for (std::uint32_t code : {0x57u, 0x4Du, 0x2014u, 0xC6u})
        if ((reference.Load(code)->metrics.width >> 6) + 2 > side)
        {
            wide = code;
            break;
        }
    ASSERT_NE(0u, wide) << "the test needs a glyph wider than the page";
    const FT_Pos advance = reference.Load(wide)->advance.x;

    CGanGlyphCache& cache = Make({side, side, NGanType::kSizeAntiAliased}, 1, side);
    const SGlyphNode* node = cache.FindGlyph(std::uint16_t(wide));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(1, cache.CachedGlyphs());
    EXPECT_EQ(advance, node->advance);
    // Starts with values other than zero, so that a GlyphRect that wrote nothing would be noticed.
    SGlyphRect rect{1, 2, 3, 4};
    cache.GlyphRect(*node, rect);
    EXPECT_EQ(SGlyphRect{}, rect);
    EXPECT_EQ(0, m_pages[0]->locks) << "nothing is drawn";
    EXPECT_EQ(node, cache.FindGlyph(std::uint16_t(wide))) << "it is cached";
}

// Evictions rotate over the pages: the miss after one that evicted goes to the next page.
TEST_F(CacheTest, EvictionsMoveTheCacheOnToTheNextPage)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased}, 2, 48);
    bool evictedOnPage[2] = {false, false};
    std::int32_t previousPage = 0;
    bool previousEvicted = false;
    // No code comes twice, so each glyph the face has is a miss that needs room, and 120 codes are
    // more than two pages of 48 x 48 can hold.
    for (std::uint16_t code = 0x41; code < 0x41 + 120; ++code)
    {
        const std::int32_t before = cache.CachedGlyphs();
        const SGlyphNode* node = cache.FindGlyph(code);
        if (node == nullptr)
            continue;
        // A miss without eviction adds one glyph. If 30 were cached and the count is still 30
        // afterwards, one glyph was added and another evicted.
        const bool evicted = cache.CachedGlyphs() < before + 1;
        // With two pages, 1 - previousPage is the other one. A code without a glyph is skipped
        // above and leaves this state alone.
        const std::int32_t expected = previousEvicted ? 1 - previousPage : previousPage;
        ASSERT_EQ(expected, node->page) << "code " << code;
        evictedOnPage[node->page] = evictedOnPage[node->page] || evicted;
        previousPage = node->page;
        previousEvicted = evicted;
    }
    EXPECT_TRUE(evictedOnPage[0]);
    EXPECT_TRUE(evictedOnPage[1]) << "the walk must come back from page 1 as well";
    EXPECT_GT(cache.PageRecord(0).EvictingAllocations(), 0);
}

TEST_F(CacheTest, PagesAreCreatedOnFirstUseAndAllReleasedByDelete)
{
    CObjectPool& pool = NGanType::RectPool();
    // The pool is shared, so the test compares the number of rectangles in use before and after
    // instead of expecting zero.
    const std::uint32_t inUse = pool.Total() - pool.FreeCount();
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased}, 3, 64);
    EXPECT_EQ(0, m_pages[0]->creates);
    cache.CacheText("Ag");
    EXPECT_EQ(1, m_pages[0]->creates);
    EXPECT_EQ(0, m_pages[0]->createdIndex);
    EXPECT_EQ(64, m_pages[0]->Width());
    EXPECT_EQ(m_pages[2].get(), cache.Page(2));
    EXPECT_EQ(1, m_pages[2]->creates);
    EXPECT_EQ(2, m_pages[2]->createdIndex);
    EXPECT_EQ(m_pages[2].get(), cache.Page(2));
    EXPECT_EQ(1, m_pages[2]->creates) << "created once";
    EXPECT_EQ(nullptr, cache.Page(3));
    EXPECT_EQ(nullptr, cache.Page(-1));
    EXPECT_EQ(0, m_pages[1]->creates);

    Drop();
    // Page 1 was never created, yet it is released once like the others.
    for (const auto& page : m_pages)
        EXPECT_EQ(1, page->releases);
    EXPECT_EQ(inUse, pool.Total() - pool.FreeCount()) << "the rectangles went back to the pool";
}

TEST_F(CacheTest, TextsCacheEveryCharacter)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased});
    cache.CacheText("AbA");
    EXPECT_EQ(2, cache.CachedGlyphs());
    // Of these three characters only b is cached already, so the count rises by two. The first,
    // 0x141, shares its bucket with the cached A.
    cache.CacheTextW(u"\u0141b\u00E9");
    EXPECT_EQ(4, cache.CachedGlyphs());
    EXPECT_NE(nullptr, cache.CacheGlyph(0xE9));
    cache.CacheText(nullptr);
    cache.CacheTextW(nullptr);
    EXPECT_EQ(4, cache.CachedGlyphs());
}

TEST_F(CacheTest, LineHeightIsTheFacesRoundedToPixels)
{
    for (std::int32_t side : {16, 23})
    {
        if (m_cache)
            Drop();
        CGanGlyphCache& cache = Make({side, side, 0});
        CReferenceFace reference{std::uint32_t(side)};
        // Adding 32, half a pixel in 26.6, before the shift rounds to the nearest pixel: 1192,
        // which is 18.625 pixels, gives 19.
        EXPECT_EQ(std::int32_t((reference.LineHeight() + 32) >> 6), cache.LineHeight()) << side;
    }
}

// A use count that ran past its 16 bits would turn negative and make the most-used glyph the victim.
TEST_F(CacheTest, UseCountStopsAtItsLargestValueSoTheMostUsedGlyphStaysLeastLikelyToGo)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased});
    SGlyphNode* often = nullptr;
    // More rounds than a signed 16-bit count can hold; wrapped around, 40000 would read as -25536.
    for (int i = 0; i < 40000; ++i)
        often = cache.FindGlyph('A');
    ASSERT_NE(nullptr, often);
    EXPECT_EQ(32767, often->uses);
    const SGlyphNode* rarely = nullptr;
    for (int i = 0; i < 5; ++i)
        rarely = cache.FindGlyph('B');
    ASSERT_NE(nullptr, rarely);
    // B has 5 uses against 32767, so it must be the victim.
    EXPECT_EQ(rarely->rect, cache.VictimRect());
}

TEST_F(CacheTest, VictimIsTheFirstOfTheLeastUsed)
{
    CGanGlyphCache& cache = Make({16, 16, NGanType::kSizeAntiAliased});
    EXPECT_EQ(nullptr, cache.VictimRect()) << "no glyph, no victim";
    // C is cached first but has two uses, so it loses to B and D with one each. The tie goes to
    // the one met first in the walk over the buckets.
    cache.FindGlyph('C');
    cache.FindGlyph('C');
    const SGlyphNode* b = cache.FindGlyph('B');
    const SGlyphNode* d = cache.FindGlyph('D');
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(b->rect, cache.VictimRect()) << "bucket 0x42 comes before bucket 0x44";
}
