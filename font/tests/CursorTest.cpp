/*
 * Tests how the text cursor turns a text into glyph placements and where it leaves the pen. A walk
 * is SetText or SetTextW, SetPosition, Begin, Next until it returns false, then End; Walk runs the
 * last three and collects the placements. Positions go in as pixels, while the pen is in 26.6, so
 * 10 pixels read as 640. Some tests force bearing, advance and kerning through m_freeType to get
 * exact numbers, others compare with the metrics of m_reference.
 */
#include "FontTestSupport.h"
#include "GanFontFace.h"
#include "GanGlyphCache.h"
#include "GanTextCursor.h"

#include <memory>

using NGanType::CGanFontFace;
using NGanType::CGanGlyphCache;
using NGanType::CGanTextCursor;
using NGanType::SGlyphPlacement;
using NGanType::SGlyphRect;
using NGanType::SGlyphSize;

namespace
{
// A cursor over a DejaVu Sans cache at 16 pixels; the FreeType calls can be changed through m_freeType.
class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_face = CGanFontFace::FromFile(kDejaVuSans, 0, m_freeType);
        ASSERT_NE(nullptr, m_face);
        m_cursor = new CGanTextCursor();
    }
    void TearDown() override
    {
        // Taken down in reverse order of dependence: the cursor uses the cache, and the cache uses
        // the face.
        m_cursor->Delete();
        if (m_cache)
            m_cache->Delete();
        m_face->Delete();
    }

    CGanGlyphCache& Cache(std::uint32_t flags = NGanType::kSizeAntiAliased)
    {
        // Overwrites m_cache, so a test that calls this twice must delete the first cache itself.
        // Forced metrics have to be set before a glyph is cached, since its node keeps the bearing
        // and advance.
        m_cache = new CGanGlyphCache(*m_face, SGlyphSize{16, 16, flags}, m_pagePointers, 2, 256, 256);
        m_cursor->SetGlyphCache(m_cache);
        return *m_cache;
    }

    // Every placement of a walk.
    std::vector<SGlyphPlacement> Walk(std::uint32_t flags)
    {
        std::vector<SGlyphPlacement> placements;
        // Begin returns false when there is nothing to lay out, and then End is not called.
        if (!m_cursor->Begin(flags))
            return placements;
        for (SGlyphPlacement placement; m_cursor->Next(placement);)
            placements.push_back(placement);
        m_cursor->End();
        return placements;
    }

    CRecordingSink m_sink;
    CCountingFreeType m_freeType;
    CGanFontFace* m_face = nullptr;
    CGanGlyphCache* m_cache = nullptr;
    CGanTextCursor* m_cursor = nullptr;
    CMemoryPage m_pages[2];
    NGanType::CCharsetBitmap* m_pagePointers[2] = {&m_pages[0], &m_pages[1]};
    CReferenceFace m_reference{16};
};
} // namespace

TEST_F(CursorTest, PositionsArePixelsAndThePenIsFixedPoint)
{
    const NGanType::SPen pen = m_cursor->SetPosition(10, 20);
    EXPECT_EQ(640, pen.x);
    EXPECT_EQ(1280, pen.y);
    std::int32_t x = 0, y = 0;
    // GetPosition returns y in whole pixels, while MovePosition below returns the new y in 26.6.
    EXPECT_EQ(20, m_cursor->GetPosition(&x, &y));
    EXPECT_EQ(10, x);
    EXPECT_EQ(20, y);
    EXPECT_EQ(1280, m_cursor->MovePosition(1, 0));
    EXPECT_EQ(704, m_cursor->Pen().x);
    // 1280 - 23 * 64 is -192, which is 3 pixels above the origin.
    EXPECT_EQ(-64 * 3, m_cursor->MovePosition(-1, -23));
    EXPECT_EQ(-3, m_cursor->GetPosition(&x, nullptr)) << "rounded down";
    EXPECT_EQ(10, x);
}

TEST_F(CursorTest, GlyphLandsByItsBearingAndThePenMovesByWholePixels)
{
    m_freeType.leftBearing = 96; // 1.5 pixels
    m_freeType.advance = 496;    // 7.75 pixels
    Cache();
    m_cursor->SetText("AB", 0);
    m_cursor->SetPosition(10, 20);
    ASSERT_TRUE(m_cursor->Begin(0));
    SGlyphPlacement placement;
    ASSERT_TRUE(m_cursor->Next(placement));
    // The pen at 640 plus the bearing of 96 is 736, or 11.5 pixels, and the placement takes the
    // whole pixel 11.
    EXPECT_EQ(11, placement.destination.left);
    // The advance of 496 loses its fraction before it is added: 496 & ~63 is 448.
    EXPECT_EQ(640 + 448, m_cursor->Pen().x) << "7 pixels";

    const FT_GlyphSlot slot = m_reference.Load('A');
    EXPECT_EQ(std::int32_t((1280 - slot->metrics.horiBearingY) >> 6), placement.destination.top);
    EXPECT_EQ(placement.source.right - placement.source.left, placement.destination.right - placement.destination.left);
    EXPECT_EQ(placement.source.bottom - placement.source.top, placement.destination.bottom - placement.destination.top);
    SGlyphRect rect;
    m_cache->GlyphRect(*m_cache->FindGlyph('A'), rect);
    EXPECT_EQ(rect, placement.source);
}

TEST_F(CursorTest, KerningMovesThePenBeforeTheSecondGlyphAndKeepsTheFraction)
{
    m_freeType.leftBearing = 96;
    m_freeType.advance = 496;
    m_freeType.kerningX = -80; // -1.25 pixels
    Cache(NGanType::kSizeAntiAliased | NGanType::kSizeKerning);
    m_cursor->SetText("AV", 0);
    m_cursor->SetPosition(10, 20);
    ASSERT_TRUE(m_cursor->Begin(0));
    SGlyphPlacement placement;
    ASSERT_TRUE(m_cursor->Next(placement));
    // The first Next already looks at the following character, so the pair's kerning is in the pen
    // before V is asked for. 1008 is 15.75 pixels: unlike the advance, kerning is not cut to whole
    // pixels.
    EXPECT_EQ(640 + 448 - 80, m_cursor->Pen().x);
    ASSERT_TRUE(m_cursor->Next(placement));
    // 1104 >> 6 is 17.
    EXPECT_EQ((1008 + 96) >> 6, placement.destination.left);
    EXPECT_EQ(1008 + 448, m_cursor->Pen().x) << "no kerning after the last glyph";
    EXPECT_FALSE(m_cursor->Next(placement));
}

TEST_F(CursorTest, DejaVuKernsAVAsFreeTypeSays)
{
    const FT_Vector kerning = m_reference.Kerning('A', 'V');
    // Without a kerned pair the two rounds below would expect the same pen and prove nothing.
    ASSERT_LT(kerning.x, 0) << "DejaVu Sans kerns A and V";
    const FT_Pos advanceA = m_reference.Load('A')->advance.x;
    const FT_Pos bearingV = m_reference.Load('V')->metrics.horiBearingX;
    for (bool kern : {true, false})
    {
        if (m_cache)
            m_cache->Delete();
        Cache(NGanType::kSizeAntiAliased | (kern ? NGanType::kSizeKerning : 0));
        m_cursor->SetText("AV", 0);
        m_cursor->SetPosition(10, 20);
        ASSERT_TRUE(m_cursor->Begin(0));
        SGlyphPlacement placement;
        ASSERT_TRUE(m_cursor->Next(placement));
        // Only the advance is cut to whole pixels; the kerning is added in full, and only when the
        // cache's size asks for it.
        const std::int32_t pen = std::int32_t(640 + (advanceA & ~63) + (kern ? kerning.x : 0));
        EXPECT_EQ(pen, m_cursor->Pen().x) << kern;
        ASSERT_TRUE(m_cursor->Next(placement));
        EXPECT_EQ(std::int32_t((pen + bearingV) >> 6), placement.destination.left) << kern;
        m_cursor->End();
    }
}

TEST_F(CursorTest, LineBreaksOnlyMoveThePen)
{
    Cache();
    m_cursor->SetText("\r\n", 0);
    m_cursor->SetPosition(10, 20);
    // Begin reads past the line breaks to find the first glyph. It finds none and returns false,
    // but the pen has moved down all the same.
    EXPECT_FALSE(m_cursor->Begin(0));
    EXPECT_EQ(640, m_cursor->Pen().x);
    EXPECT_EQ(1280 + m_reference.LineHeight(), m_cursor->Pen().y) << "a line down, unrounded";
}

TEST_F(CursorTest, LineFeedStartsTheNextLineAtTheWalksStart)
{
    Cache();
    const char text[] = {'A', 13, 10, 'B', 0};
    m_cursor->SetText(text, 0);
    m_cursor->SetPosition(10, 20);
    const std::vector<SGlyphPlacement> placements = Walk(0);
    ASSERT_EQ(2u, placements.size());
    const FT_GlyphSlot b = m_reference.Load('B');
    // B starts from x 640, where the walk began, and not from where A left the pen.
    EXPECT_EQ(std::int32_t((640 + b->metrics.horiBearingX) >> 6), placements[1].destination.left);
    EXPECT_EQ(std::int32_t((1280 + m_reference.LineHeight() - b->metrics.horiBearingY) >> 6),
              placements[1].destination.top);
}

TEST_F(CursorTest, EndKeepsTheAdvanceTheFlagsAskFor)
{
    Cache();
    const FT_Pos advanceB = m_reference.Load('B')->advance.x & ~63;
    const std::int32_t lineY = std::int32_t(1280 + m_reference.LineHeight());
    struct SCase
    {
        std::uint32_t flags;
        std::int32_t x, y;
    };
    // Flag 2 keeps the x the walk reached and flag 4 keeps the y; without them End puts the pen
    // back. The line feed returned x to 640, so only B's advance remains in it.
    const SCase cases[] = {
        {0, 640, 1280},
        {1, 640, 1280},
        {2, std::int32_t(640 + advanceB), 1280},
        {4, 640, lineY},
        {6, std::int32_t(640 + advanceB), lineY},
    };
    for (const SCase& c : cases)
    {
        m_cursor->SetText("A\nB", 0);
        m_cursor->SetPosition(10, 20);
        EXPECT_EQ(2u, Walk(c.flags).size());
        EXPECT_EQ(c.x, m_cursor->Pen().x) << c.flags;
        EXPECT_EQ(c.y, m_cursor->Pen().y) << c.flags;
    }
}

TEST_F(CursorTest, SixteenBitTextsFollowTheirByteOrder)
{
    Cache();
    m_cursor->SetText("A", 0);
    // Flags 0 put the pen back after each walk, so all the walks here start at the same place and
    // their destinations can be compared.
    const std::vector<SGlyphPlacement> plain = Walk(0);
    ASSERT_EQ(1u, plain.size());

    // In memory the bytes 0x41 0x00 and 0x00 0x41.
    const char16_t little[] = {0x0041, 0};
    char16_t big[2] = {0, 0};
    // Written byte by byte, because the value of a char16_t literal says nothing about its byte
    // order in memory.
    std::memcpy(big, "\x00\x41", 2);
    struct SCase
    {
        const char16_t* text;
        std::int32_t byteOrder;
        std::size_t glyphs;
    };
    // Byte orders other than 1 and 2 give no placements at all.
    const SCase cases[] = {{little, 1, 1}, {big, 2, 1}, {little, 3, 0}, {little, -1, 0}};
    for (const SCase& c : cases)
    {
        m_cursor->SetTextW(c.text, c.byteOrder, 0);
        const std::vector<SGlyphPlacement> placements = Walk(0);
        ASSERT_EQ(c.glyphs, placements.size()) << c.byteOrder;
        if (c.glyphs)
        {
            EXPECT_EQ(plain[0].source, placements[0].source) << c.byteOrder;
            EXPECT_EQ(plain[0].destination, placements[0].destination) << c.byteOrder;
        }
    }
}

TEST_F(CursorTest, LengthsCountCharactersAndZeroEndsTheText)
{
    Cache();
    m_cursor->SetText("ABC", 2);
    EXPECT_EQ(2u, Walk(0).size());
    const char withZero[] = {'A', 0, 'B'};
    // The zero at the second place ends the text although the length says 3. A length of 0, as
    // below, reads up to the terminator.
    m_cursor->SetText(withZero, 3);
    EXPECT_EQ(1u, Walk(0).size());
    m_cursor->SetTextW(u"ABCD", 1, 0);
    EXPECT_EQ(4u, Walk(0).size());
    m_cursor->SetText(nullptr, 0);
    EXPECT_FALSE(m_cursor->Begin(0));
}

TEST_F(CursorTest, MissingGlyphIsAnEmptyPlacementAtThePen)
{
    Cache();
    const char16_t text[] = {0x4E00, 0};
    m_cursor->SetTextW(text, 1, 0);
    m_cursor->SetPosition(10, 20);
    // Flag 2 keeps the x that was reached, so the unchanged pen below shows that the glyph adds no
    // advance and not that End restored it.
    const std::vector<SGlyphPlacement> placements = Walk(2);
    ASSERT_EQ(1u, placements.size());
    EXPECT_EQ(0, placements[0].page);
    EXPECT_EQ(SGlyphRect{}, placements[0].source);
    EXPECT_EQ((SGlyphRect{10, 20, 10, 20}), placements[0].destination);
    EXPECT_EQ(640, m_cursor->Pen().x) << "the pen does not move";
}

TEST_F(CursorTest, ResetForgetsTheCache)
{
    Cache();
    m_cursor->SetPosition(5, 5);
    EXPECT_EQ(0, m_cursor->Reset());
    EXPECT_EQ(0, m_cursor->Pen().x);
    EXPECT_EQ(0, m_cursor->Pen().y);
    m_cursor->SetText("A", 0);
    EXPECT_FALSE(m_cursor->Begin(0));
    m_cursor->SetGlyphCache(m_cache);
    // The text set before the failed Begin is still there, so giving the cursor a cache is enough
    // to start.
    EXPECT_TRUE(m_cursor->Begin(0));
    m_cursor->End();
}

TEST_F(CursorTest, WalkUsesTheCachesSizeWhateverTheFaceWasSetTo)
{
    Cache();
    m_cursor->SetText("A", 0);
    const std::vector<SGlyphPlacement> first = Walk(0);
    // Changes the shared face behind the cache's back; the second walk must still come out at 16
    // pixels.
    m_face->SetSize({40, 40, 0});
    m_cursor->SetText("A", 0);
    const std::vector<SGlyphPlacement> second = Walk(0);
    ASSERT_EQ(1u, second.size());
    EXPECT_EQ(first[0].destination, second[0].destination);
}
