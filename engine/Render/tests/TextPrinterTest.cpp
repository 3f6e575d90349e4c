/*
 * Prints short texts with the bitmap font printer and the TrueType printer into a renderer that
 * records its blits and triangles, then compares the records and the pen's final position. The
 * bitmap font has fixed cells, so its results are written out as numbers; the TrueType results
 * depend on the face, so they are compared with each other or with the face's line height. Each
 * check follows the same path: forget the old record, set the pen, print, read the record.
 * Printers must let go of their fonts before the fonts are released.
 */
#include "BitmapTextPrinter.h"
#include "ErrorId.h"
#include "FontFixture.h"
#include "GanTypeTextPrinter.h"
#include "GlyphCache.h"
#include "ResrcDynamicTexture.h"
#include "ResrcStaticImage.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using SBlit = CRecordingRenderer::SBlit;

// The defaulted comparison lets EXPECT_EQ compare both coordinates at once.
struct SPen
{
    int x, y;
    bool operator==(const SPen&) const = default;
};

SPen PenOf(const CTextPrinter& printer)
{
    SPen pen{};
    printer.GetPosition(&pen.x, &pen.y);
    return pen;
}

// The smallest rectangle around all blits, right and bottom exclusive. It starts from the first
// blit rather than from zeros, which would pull the corner to the origin; at(0) throws if nothing
// was drawn.
RECT UnionOf(const std::vector<SBlit>& blits)
{
    RECT r{blits.at(0).x, blits.at(0).y, blits.at(0).x + blits.at(0).width, blits.at(0).y + blits.at(0).height};
    for (const SBlit& b : blits)
    {
        r.left = std::min<LONG>(r.left, b.x);
        r.top = std::min<LONG>(r.top, b.y);
        r.right = std::max<LONG>(r.right, b.x + b.width);
        r.bottom = std::max<LONG>(r.bottom, b.y + b.height);
    }
    return r;
}

// RECT has no comparison of its own; a vector can be compared, and is printed when a check fails.
std::vector<LONG> Corners(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// 16-bit text laid out in memory in the byte order given (1 little-endian, 2 big-endian).
std::vector<char16_t> Text16(const std::vector<unsigned>& codes, int byteOrder)
{
    // One element more than the codes, left at 0 to end the text.
    std::vector<char16_t> text(codes.size() + 1, 0);
    for (std::size_t i = 0; i < codes.size(); ++i)
    {
        // Writing byte by byte makes the layout independent of the machine: 0x41 becomes 41 00 for
        // order 1 and 00 41 for order 2. Only the low 16 bits of a code are kept.
        const std::uint8_t bytes[2] = {
            static_cast<std::uint8_t>(byteOrder == 2 ? codes[i] >> 8 : codes[i]),
            static_cast<std::uint8_t>(byteOrder == 2 ? codes[i] : codes[i] >> 8)};
        std::memcpy(&text[i], bytes, 2);
    }
    return text;
}

// Holds one printer of each kind with its font selected, so that a test can put the same text
// through both.
class TextPrinterTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_face = Face("Sans16", 16);
        // Eight cells of 6 × 10; 'A' is glyph 1, 'B' glyph 2, 'g' glyph 3, everything else glyph 0.
        std::vector<std::uint8_t> map(256, 0);
        map['A'] = 1;
        map['B'] = 2;
        map['g'] = 3;
        m_sheet = WriteSheet("cells.vyr", 8, 6, 10);
        // Info takes the number of glyphs, the height and then the width, while WriteSheet takes
        // the width before the height.
        m_font = BitmapFont("cells.fnt", CFontDescription().Header().Info(8, 10, 6).Map(map).Stop(), m_sheet);
        // Made once the font library is bound: the printer takes its cursor from it.
        m_trueType = std::make_unique<CGanTypeTextPrinter>();
        m_trueType->SetFace(m_face);
        m_bitmap.SetFont(m_font);
        m_renderer->Begin();
    }

    void TearDown() override
    {
        // The printers let go first. The TrueType printer is destroyed while the font library is
        // still there; the bitmap printer is a member that outlives this method, so its font is
        // taken away before the release.
        m_trueType.reset();
        m_bitmap.SetFont(nullptr);
        m_manager->Release(m_font);
        m_manager->Release(m_face);
        FontTest::TearDown();
    }

    // What printing the text at the pen draws, from a clean record.
    std::vector<SBlit> Drawn(CTextPrinter& printer, const char* text, int x, int y, unsigned flags = 1)
    {
        // Clears the record, but leaves the pen where the print put it, so PenOf can be asked
        // afterwards. The blits are returned as a copy, which a later Forget does not touch.
        m_renderer->Forget();
        printer.SetPosition(x, y);
        printer.Print(m_renderer, text, flags, nullptr, 0);
        return m_renderer->blits;
    }

    CResrcTrueTypeFontFace* m_face = nullptr;
    CResrcBitmapFont* m_font = nullptr;
    std::string m_sheet;
    std::unique_ptr<CGanTypeTextPrinter> m_trueType;
    CBitmapTextPrinter m_bitmap;
};
} // namespace

// Bit 1 draws, bit 2 keeps the pen's new x and bit 4 its new y; a coordinate that is not kept goes
// back to where the print began. With cells of 6 × 10 from (10, 20), "AB" ends at x = 10 + 6 + 6 =
// 22, and "A\nB" at (16, 30), as the second line starts at x = 10 again.
TEST_F(TextPrinterTest, FlagsDecideWhereThePenEnds)
{
    const int line = m_face->LineHeight();
    ASSERT_GT(line, 0);
    struct SCase
    {
        const char* text;
        unsigned flags;
        SPen bitmapPen;
    };
    for (const SCase& c : {SCase{"AB", 1, {10, 20}}, SCase{"AB", 3, {22, 20}}, SCase{"A\nB", 5, {10, 30}},
                           SCase{"A\nB", 7, {16, 30}}})
    {
        const std::vector<SBlit> bitmap = Drawn(m_bitmap, c.text, 10, 20, c.flags);
        EXPECT_EQ(2u, bitmap.size()) << c.text << " " << c.flags;
        EXPECT_EQ(c.bitmapPen, PenOf(m_bitmap)) << c.text << " " << c.flags;

        const std::vector<SBlit> trueType = Drawn(*m_trueType, c.text, 10, 20, c.flags);
        // Asserted, not just expected, because the second blit is indexed below.
        ASSERT_EQ(2u, trueType.size()) << c.text << " " << c.flags;
        const SPen pen = PenOf(*m_trueType);
        if (c.flags == 1)
            EXPECT_EQ((SPen{10, 20}), pen);
        if (c.flags == 3)
        {
            // The advance may fall a pixel short of the glyph's drawn right edge, hence the - 1.
            EXPECT_GE(pen.x, trueType[1].x + trueType[1].width - 1) << "right of the second glyph";
            EXPECT_EQ(20, pen.y);
        }
        if (c.flags == 5)
            EXPECT_EQ((SPen{10, 20 + line}), pen);
        if (c.flags == 7)
            EXPECT_EQ(20 + line, pen.y);
    }
}

// With flags 0 the print only measures. The rectangle has to be the one that the same text covers
// when drawn from the same pen, and the pen must not move.
TEST_F(TextPrinterTest, MeasuringFillsTheRectangleAndDrawsNothing)
{
    for (CTextPrinter* printer : {static_cast<CTextPrinter*>(m_trueType.get()), static_cast<CTextPrinter*>(&m_bitmap)})
    {
        const std::vector<SBlit> drawn = Drawn(*printer, "AgB", 30, 40);
        ASSERT_EQ(3u, drawn.size());
        m_renderer->Forget();
        // No corner of the result is -1, so a side left unwritten would show.
        RECT bounds{-1, -1, -1, -1};
        printer->Print(m_renderer, "AgB", 0, &bounds, 0);
        EXPECT_TRUE(m_renderer->blits.empty());
        EXPECT_EQ(Corners(UnionOf(drawn)), Corners(bounds));
        EXPECT_EQ((SPen{30, 40}), PenOf(*printer));
    }
    // The bitmap font's glyphs hang from the pen by its baseline, the cell height at first.
    RECT bounds{};
    // The pen still stands at (30, 40) from the loop's last pass. Three cells of 6 reach x = 48,
    // and with a baseline of 10 the top is 40 - 10 = 30.
    m_bitmap.Print(m_renderer, "AgB", 0, &bounds, 0);
    EXPECT_EQ((std::vector<LONG>{30, 30, 48, 40}), Corners(bounds));
    // The printer sees the change without the font being selected again: the top moves to 40 - 7 =
    // 33 and the bottom to 43.
    EXPECT_EQ(7, m_font->SetBaseline(7));
    m_bitmap.Print(m_renderer, "A", 0, &bounds, 0);
    EXPECT_EQ((std::vector<LONG>{30, 33, 36, 43}), Corners(bounds));
}

TEST_F(TextPrinterTest, SixteenBitTextFollowsItsByteOrder)
{
    for (CTextPrinter* printer : {static_cast<CTextPrinter*>(m_trueType.get()), static_cast<CTextPrinter*>(&m_bitmap)})
    {
        // The 8-bit print is the reference that both byte orders have to match, blit for blit.
        const std::vector<SBlit> plain = Drawn(*printer, "AB", 5, 30);
        for (int order : {1, 2})
        {
            const std::vector<char16_t> text = Text16({0x41, 0x42}, order);
            m_renderer->Forget();
            printer->SetPosition(5, 30);
            printer->PrintW(m_renderer, text.data(), order, 1, nullptr, 0);
            EXPECT_EQ(plain, m_renderer->blits) << "byte order " << order;
        }
        // Any other byte order ends the walk at once.
        const std::vector<char16_t> text = Text16({0x41, 0x42}, 1);
        m_renderer->Forget();
        printer->PrintW(m_renderer, text.data(), 3, 1, nullptr, 0);
        EXPECT_TRUE(m_renderer->blits.empty());
    }
}

TEST_F(TextPrinterTest, LineFeedStartsTheNextLineAtTheStartAndCarriageReturnIsSkipped)
{
    const int line = m_face->LineHeight();
    const std::vector<SBlit> trueType = Drawn(*m_trueType, "A\r\nB", 12, 30);
    // A lone 'B' one line height lower at the same x is what the second line should look like.
    const std::vector<SBlit> alone = Drawn(*m_trueType, "B", 12, 30 + line);
    ASSERT_EQ(2u, trueType.size());
    ASSERT_EQ(1u, alone.size());
    EXPECT_EQ(alone[0], trueType[1]);

    const std::vector<SBlit> bitmap = Drawn(m_bitmap, "A\r\nB", 12, 30);
    // '\r' maps to glyph 0 in this font, so a carriage return that was not skipped would appear as
    // a third blit.
    ASSERT_EQ(2u, bitmap.size());
    // The fields are the target position, the source position, the size and the source. The top is
    // 30 - 10 = 20; glyph 1 starts at 6 in the sheet and glyph 2 at 12.
    EXPECT_EQ((SBlit{12, 20, 6, 0, 6, 10, bitmap[0].source}), bitmap[0]);
    EXPECT_EQ((SBlit{12, 30, 12, 0, 6, 10, bitmap[0].source}), bitmap[1]);
}

TEST_F(TextPrinterTest, GlyphsComeFromTheirPagesAndTheCallersSourceComesBack)
{
    auto* picture = static_cast<CResrcStaticImage*>(m_manager->GetResource(
        WriteVyr("picture.vyr", Picture(8, 8, Gradient).Get(), true).c_str(), CResrcStaticImage::kTypeId, nullptr,
        false));
    // A source of the caller's own is selected first, so that the checks after each print can tell
    // whether the printer put it back.
    m_renderer->SetSourceImage(picture);
    const std::vector<SBlit> trueType = Drawn(*m_trueType, "AB", 10, 30);
    ASSERT_EQ(2u, trueType.size());
    EXPECT_EQ(static_cast<CBaseResrc*>(m_face->PageTexture(0)), trueType[0].source);
    EXPECT_EQ(static_cast<CBaseResrc*>(m_face->PageTexture(0)), trueType[1].source);
    EXPECT_EQ(1, m_renderer->textureSelections) << "one page, one source change";
    EXPECT_EQ(static_cast<CBaseResrc*>(picture), m_renderer->Source());

    const std::vector<SBlit> bitmap = Drawn(m_bitmap, "AB", 10, 30);
    ASSERT_EQ(2u, bitmap.size());
    EXPECT_EQ(static_cast<CBaseResrc*>(m_font->Image()), bitmap[0].source);
    EXPECT_EQ(static_cast<CBaseResrc*>(picture), m_renderer->Source());
    // The renderer lets go of the picture before it is released.
    m_renderer->SetSource(nullptr);
    m_manager->Release(picture);
}

TEST_F(TextPrinterTest, WidthAndPairTablesSetTheBitmapAdvance)
{
    // Glyph 1 is 4 wide, glyph 2 is 3; from 1 to 2 the pen moves 2, from 2 to glyph 0 it moves 5.
    std::vector<std::uint8_t> map(256, 0);
    map['A'] = 1;
    map['B'] = 2;
    // A 3 × 3 table indexed by glyph * 3 + next glyph. The filler 9 makes a lookup in the wrong
    // entry visible in the positions.
    std::vector<std::uint8_t> pairs(9, 9);
    pairs[1 * 3 + 2] = 2;
    pairs[2 * 3 + 0] = 5;
    auto* kerned = BitmapFont(
        "kerned.fnt", CFontDescription().Header().Info(3, 10, 6).Map(map).Widths({6, 4, 3}).Pairs(pairs).Stop(),
        m_sheet);
    CBitmapTextPrinter printer;
    printer.SetFont(kerned);
    const std::vector<SBlit> drawn = Drawn(printer, "AB", 10, 30, 3);
    ASSERT_EQ(2u, drawn.size());
    // The widths narrow what is drawn, not the spacing of the cells in the sheet: glyph 2 still
    // starts at 2 * 6 = 12. The pair entry takes 'B' to 10 + 2 = 12, although 'A' is 4 wide.
    EXPECT_EQ((SBlit{10, 20, 6, 0, 4, 10, drawn[0].source}), drawn[0]);
    EXPECT_EQ((SBlit{12, 20, 12, 0, 3, 10, drawn[0].source}), drawn[1]);
    // After the last character the pair with glyph 0 applies, so the pen ends at 12 + 5 = 17.
    EXPECT_EQ((SPen{17, 30}), PenOf(printer));
    // The printer lives to the end of the test, so it gives up the font before the release.
    printer.SetFont(nullptr);
    m_manager->Release(kerned);
}

TEST_F(TextPrinterTest, WideBitmapCharactersSelectByTheirLowByte)
{
    // The low byte of 0x0100 is 0. The end of the text has to be judged by all 16 bits, and only
    // the choice of glyph by the low byte.
    const std::vector<char16_t> text = Text16({0x0100, 0x41}, 1);
    m_renderer->Forget();
    m_bitmap.SetPosition(0, 20);
    m_bitmap.PrintW(m_renderer, text.data(), 1, 1, nullptr, 0);
    ASSERT_EQ(2u, m_renderer->blits.size()) << "0x0100 is no end of the text";
    EXPECT_EQ(0, m_renderer->blits[0].sourceX) << "map[0]";
    EXPECT_EQ(6, m_renderer->blits[1].sourceX) << "map['A']";
}

// A mapped print draws each glyph as a four-cornered shape, its position and colour interpolated
// between the corners of a target area. When that area is the text's own rectangle, the corners
// must fall exactly on the blits of a plain print.
TEST_F(TextPrinterTest, MappedPrintOntoTheTextsOwnRectangleIsAPlainPrint)
{
    const std::vector<SBlit> plain = Drawn(*m_trueType, "Ag", 20, 40);
    ASSERT_EQ(2u, plain.size());
    RECT area{};
    m_trueType->Print(m_renderer, "Ag", 0, &area, 0);
    const auto fx = [](LONG v) { return static_cast<float>(v); };
    const std::uint32_t colour = 0xFF336699;
    // The corners run clockwise from the top left: 0 and 3 are the left side, 1 and 2 the right.
    STextMapping own{nullptr,
                     {{fx(area.left), fx(area.top), colour},
                      {fx(area.right), fx(area.top), colour},
                      {fx(area.right), fx(area.bottom), colour},
                      {fx(area.left), fx(area.bottom), colour}}};
    // Without a source rectangle the printer measures the text itself, so null and the measured
    // area must give the same triangles.
    for (const RECT* source : {static_cast<const RECT*>(nullptr), static_cast<const RECT*>(&area)})
    {
        own.source = source;
        m_renderer->Forget();
        m_trueType->SetPosition(20, 40);
        m_trueType->PrintMapped(m_renderer, "Ag", own, 1, 0);
        ASSERT_EQ(plain.size(), m_renderer->triangles.size());
        EXPECT_TRUE(m_renderer->blits.empty());
        for (std::size_t i = 0; i < plain.size(); ++i)
        {
            const SBlit& b = plain[i];
            const std::vector<STriangleVertex2D>& q = m_renderer->triangles[i];
            ASSERT_EQ(4u, q.size());
            EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0}), m_renderer->indexLists[i]);
            const float x[4] = {fx(b.x), fx(b.x + b.width), fx(b.x + b.width), fx(b.x)};
            const float y[4] = {fx(b.y), fx(b.y), fx(b.y + b.height), fx(b.y + b.height)};
            const float u[4] = {fx(b.sourceX), fx(b.sourceX + b.width), fx(b.sourceX + b.width), fx(b.sourceX)};
            const float v[4] = {fx(b.sourceY), fx(b.sourceY), fx(b.sourceY + b.height), fx(b.sourceY + b.height)};
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_FLOAT_EQ(x[k], q[k].x) << i << "/" << k;
                EXPECT_FLOAT_EQ(y[k], q[k].y) << i << "/" << k;
                // Blits give the source in texels, the vertices as a fraction of 256: texel 64
                // becomes 0.25.
                EXPECT_FLOAT_EQ(u[k] / 256.0f, q[k].u) << i << "/" << k;
                EXPECT_FLOAT_EQ(v[k] / 256.0f, q[k].v) << i << "/" << k;
                EXPECT_EQ(colour, q[k].colour);
            }
        }
    }

    // Stretched to twice the width, from black on the left to white on the right.
    STextMapping wide = own;
    // Only the right-hand corners move, so distances from the left edge double while heights stay
    // the same.
    wide.corners[1].x = wide.corners[2].x = fx(area.left) + 2 * fx(area.right - area.left);
    wide.corners[0].colour = wide.corners[3].colour = 0xFF000000;
    wide.corners[1].colour = wide.corners[2].colour = 0xFFFFFFFF;
    m_renderer->Forget();
    m_trueType->SetPosition(20, 40);
    m_trueType->PrintMapped(m_renderer, "Ag", wide, 1, 0);
    ASSERT_EQ(2u, m_renderer->triangles.size());
    const STriangleVertex2D& last = m_renderer->triangles[1][1];
    // The top right corner of the second glyph: an edge 15 pixels from the area's left lands 30
    // pixels from it.
    EXPECT_FLOAT_EQ(fx(area.left) + 2 * fx(plain[1].x + plain[1].width - area.left), last.x);
    EXPECT_EQ(0xFF000000u, m_renderer->triangles[0][0].colour) << "the first glyph starts the area";
    const float f = fx(plain[1].x - area.left) / fx(area.right - area.left);
    // The colour follows the glyph's place in the source area. A glyph starting halfway has f =
    // 0.5, and 127.5 rounds to 128, giving 0xFF808080.
    const auto grey = static_cast<std::uint32_t>(std::lround(255.0f * f));
    EXPECT_EQ(0xFF000000u | grey << 16 | grey << 8 | grey, m_renderer->triangles[1][0].colour);

    // Without the drawing flag nothing happens; with the keeping flags the pen moves as a plain print's.
    m_renderer->Forget();
    m_trueType->SetPosition(20, 40);
    // Flag 2 asks to keep x but not to draw; a mapped print then does nothing at all, so even the
    // pen stays.
    m_trueType->PrintMapped(m_renderer, "Ag", own, 2, 0);
    EXPECT_TRUE(m_renderer->triangles.empty());
    EXPECT_EQ((SPen{20, 40}), PenOf(*m_trueType));
    Drawn(*m_trueType, "Ag", 20, 40, 3);
    const SPen plainEnd = PenOf(*m_trueType);
    m_trueType->SetPosition(20, 40);
    own.source = nullptr;
    m_renderer->Forget();
    m_trueType->PrintMapped(m_renderer, "Ag", own, 3, 0);
    EXPECT_EQ(plainEnd, PenOf(*m_trueType));
    EXPECT_FLOAT_EQ(fx(plain[0].x), m_renderer->triangles.at(0)[0].x) << "measured where it is drawn";
}

TEST_F(TextPrinterTest, PrintingWithoutAFontIsError0)
{
    CGanTypeTextPrinter trueType;
    CBitmapTextPrinter bitmap;
    const std::vector<char16_t> text = Text16({0x41}, 1);
    STextMapping mapping{};
    // Each entry point is called on a printer that never had a font, including the 16-bit and
    // mapped ones.
    const std::vector<std::function<void()>> prints = {
        [&] { trueType.Print(m_renderer, "A", 1, nullptr, 0); },
        [&] { trueType.PrintW(m_renderer, text.data(), 1, 1, nullptr, 0); },
        [&] { trueType.PrintMapped(m_renderer, "A", mapping, 1, 0); },
        [&] { trueType.PrintMappedW(m_renderer, text.data(), 1, mapping, 1, 0); },
        [&] { bitmap.Print(m_renderer, "A", 1, nullptr, 0); },
        [&] { bitmap.PrintW(m_renderer, text.data(), 1, 1, nullptr, 0); },
    };
    for (const auto& print : prints)
    {
        const SCaught caught = Catch(print);
        EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, caught.id);
        // The text is compared whole, exactly as spelled here, and is the same for both kinds of
        // printer.
        EXPECT_EQ("No TrueTypeFontFace seleced", caught.info);
    }
}

TEST_F(TextPrinterTest, FaceWithoutGlyphsPrintsNothingAndKeepsThePen)
{
    auto* bare = new CResrcTrueTypeFontFace("Bare");
    // The test holds its own reference, which the Release at the end gives back.
    m_manager->AddRef(bare);
    CGanTypeTextPrinter printer;
    printer.SetFace(bare);
    RECT bounds{};
    // Flag 2 would keep an advance, so the unchanged pen below shows that missing glyphs add none.
    EXPECT_TRUE(Drawn(printer, "AB", 10, 20, 3).empty());
    EXPECT_EQ((SPen{10, 20}), PenOf(printer));
    printer.Print(m_renderer, "AB", 0, &bounds, 0);
    // An empty rectangle at the pen. It began as zeros, so the measuring did write it.
    EXPECT_EQ((std::vector<LONG>{10, 20, 10, 20}), Corners(bounds));
    printer.SetFace(nullptr);
    m_manager->Release(bare);
}

TEST_F(TextPrinterTest, RendererPrintsThroughTheSelectedFontsPrinter)
{
    m_renderer->SetTrueTypeFont(m_face);
    m_renderer->SetTextPosition(10, 40);
    m_renderer->Forget();
    m_renderer->Print("AB", 3, nullptr, 0);
    // Copied, because Drawn below clears and refills the record of this same renderer.
    const std::vector<SBlit> viaRenderer = m_renderer->blits;
    int x = 0, y = 0;
    m_renderer->GetTextPosition(&x, &y);
    EXPECT_EQ(Drawn(*m_trueType, "AB", 10, 40, 3), viaRenderer);
    // Flags 3 keep the advance, so this compares the pen after the text, not just its starting
    // point.
    EXPECT_EQ(PenOf(*m_trueType), (SPen{x, y}));

    m_renderer->SetBitmapFont(m_font);
    m_renderer->SetTextPosition(10, 40);
    m_renderer->Forget();
    m_renderer->Print("AB", 1, nullptr, 0);
    EXPECT_EQ(Drawn(m_bitmap, "AB", 10, 40), m_renderer->blits);
    // Deselects the font before TearDown releases it.
    m_renderer->SetFont(nullptr);
}
