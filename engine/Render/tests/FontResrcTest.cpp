/*
 * Tests the font resources from file to screen: bitmap fonts built from a tagged description and a
 * glyph sheet, TrueType fonts with their faces and page textures, and the text they put on the
 * back buffer. Most tests write their input through the fixture, get a resource from m_manager,
 * check its answers and hand it back with Release, after which IsLoaded tells whether what it held
 * went with it. Refusals run inside Catch, which yields the error's id and text. The drawing tests
 * clear the target, print between the renderer's Begin and End, and read pixels back only after
 * that.
 */
#include "Archiver.h"
#include "DemoScreen.h"
#include "ErrorId.h"
#include "FontFixture.h"
#include "GanTypeTextPrinter.h"
#include "GlyphCache.h"
#include "PngWriter.h"
#include "ResrcDynamicTexture.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace
{
// Builds the 256-entry table from character code to glyph index that a description carries.
// Characters not listed stand for glyph 0, and a later entry for the same character replaces an
// earlier one. Codes must be below 256, since they index the table directly.
std::vector<std::uint8_t> MapOf(std::initializer_list<std::pair<unsigned, std::uint8_t>> entries)
{
    std::vector<std::uint8_t> map(256, 0);
    for (const auto& [c, glyph] : entries)
        map[c] = glyph;
    return map;
}

// A pixel of an A4R4G4B4 page texture.
std::uint16_t PagePixel(CResrcDynamicTexture* page, int x, int y)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, page->Texture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    std::uint16_t pixel = 0;
    // Rows are Pitch bytes apart, which can be more than the width needs, and a pixel takes two
    // bytes: x = 3, y = 2 lies at 2 * Pitch + 6.
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 2, 2);
    page->Texture()->UnlockRect(0);
    return pixel;
}

// Adds the check shared by the refusal tests: a font that fails must give its error and leave
// nothing behind in the manager or the archive.
class FontResrcTest : public FontTest
{
protected:
    // The error a font description gives, with the glyph sheet and the file's mapping given back.
    SCaught Refused(const CFontDescription& description)
    {
        // The sheet itself is sound, so a refusal has to come from the description.
        const std::string sheet = WriteSheet("sheet.vyr", 4, 6, 10);
        const std::string path = WriteFile("broken.fnt", description.bytes);
        const SCaught caught = Catch(
            [&] {
                // The sheet's name travels as the creation parameter, which is not const, hence
                // the cast.
                m_manager->GetResource(path.c_str(), CResrcBitmapFont::kTypeId, const_cast<char*>(sheet.c_str()),
                                       false);
            });
        EXPECT_FALSE(m_manager->IsLoaded(sheet.c_str())) << "the glyph sheet goes again";
        EXPECT_FALSE(m_manager->IsLoaded(path.c_str()));
        EXPECT_EQ(0, arc_ReleaseMemMapped(m_archive, path.c_str())) << "the description is no longer mapped";
        return caught;
    }
};
} // namespace

// Several fonts over one sheet show where an advance comes from: the cell width when there are no
// tables, the glyph's own width when there is a width table, and the pair table for pairs when
// that is present too.
TEST_F(FontResrcTest, BitmapFontReadsItsDescriptionAndAdvancesByItsTables)
{
    const std::string sheet = WriteSheet("sheet.vyr", 3, 6, 10);
    const auto map = MapOf({{'A', 1}, {'B', 2}});
    // Without tables every character advances by the cell width.
    auto* plain = BitmapFont("plain.fnt", CFontDescription().Header().Info(3, 10, 6).Map(map).Stop(), sheet);
    // Unlike the TrueType font further down, which starts suspended, a bitmap font is ready as
    // soon as it is handed out.
    EXPECT_EQ(0, plain->IsSuspended());
    EXPECT_EQ(6, plain->CellWidth());
    EXPECT_EQ(10, plain->CellHeight());
    // Until SetBaseline is called the baseline lies at the bottom of the cell, so it equals the
    // cell height.
    EXPECT_EQ(10, plain->Baseline());
    EXPECT_EQ(3, plain->GlyphCount());
    EXPECT_EQ(nullptr, plain->Widths());
    EXPECT_EQ(nullptr, plain->Pairs());
    // 'z' is not in the map and so falls to glyph 0; it still advances by a full cell.
    for (unsigned c : {'A', 'B', 'z'})
    {
        EXPECT_EQ(6, plain->GlyphWidth(c));
        EXPECT_EQ(6, plain->PairAdvance(c, 'A'));
    }
    EXPECT_TRUE(m_manager->IsLoaded(sheet.c_str()));

    // An STAB of odd length puts the STOP at an odd offset; the info block may come after the map.
    auto* narrow =
        BitmapFont("narrow.fnt", CFontDescription().Header().Map(map).Info(3, 10, 6).Widths({5, 3, 4}).Stop(), sheet);
    // The character gives a glyph and the glyph indexes {5, 3, 4}: 'A' is glyph 1 and gives 3, 'B'
    // is glyph 2 and gives 4, the unmapped 'x' is glyph 0 and gives 5.
    EXPECT_EQ(3, narrow->GlyphWidth('A'));
    EXPECT_EQ(4, narrow->GlyphWidth('B'));
    EXPECT_EQ(5, narrow->GlyphWidth('x'));
    // With widths but no pair table, a pair advances by the width of its first character, here the
    // 3 of 'A'.
    EXPECT_EQ(3, narrow->PairAdvance('A', 'B'));

    // Three glyphs need a 3 × 3 table, with the first glyph as the row and the second as the
    // column. 'A' then 'B' reads entry 1 * 3 + 2 = 5, the one set to 1; 'B' then 'A' reads entry 2
    // * 3 + 1 = 7, which keeps the filler 7. Swapping row and column would therefore show.
    std::vector<std::uint8_t> pairs(9, 7);
    pairs[1 * 3 + 2] = 1;
    auto* kerned = BitmapFont(
        "kerned.fnt", CFontDescription().Header().Info(3, 10, 6).Widths({5, 3, 4}).Pairs(pairs).Map(map).Stop(), sheet);
    EXPECT_EQ(1, kerned->PairAdvance('A', 'B'));
    EXPECT_EQ(7, kerned->PairAdvance('B', 'A'));
    // The pair table affects pairs only; a single glyph still takes its width from the width
    // table.
    EXPECT_EQ(3, kerned->GlyphWidth('A'));

    // A FINF whose size word is not 28 is passed over by its tag alone: the word is the next tag.
    CFontDescription odd;
    // Were the word after the lone tag swallowed too, the real block behind it would be lost and
    // the font refused for having no FINF.
    odd.Header().Tag("FINF").Info(3, 10, 6).Map(map).Stop();
    auto* skipped = BitmapFont("skipped.fnt", odd, sheet);
    EXPECT_EQ(6, skipped->CellWidth());

    // The four fonts share the sheet, so it may be unloaded only once the last of them is
    // released.
    for (CResrcBitmapFont* font : {plain, narrow, kerned, skipped})
        m_manager->Release(font);
    EXPECT_FALSE(m_manager->IsLoaded(sheet.c_str()));
}

// SetBaseline raises a negative value to 0 and returns the result, while the stored baseline is
// also limited to the cell height. Asking for 11 in a cell 10 high therefore returns 11 but stores
// 10, so callers cannot take the return value for the baseline in force.
TEST_F(FontResrcTest, BaselineIsKeptWithinTheCell)
{
    const std::string sheet = WriteSheet("sheet.vyr", 1, 6, 10);
    auto* font = BitmapFont("font.fnt", CFontDescription().Header().Info(1, 10, 6).Map(MapOf({})).Stop(), sheet);
    struct SCase
    {
        int given, returned, stored;
    };
    for (const SCase& c : {SCase{-5, 0, 0}, SCase{4, 4, 4}, SCase{10, 10, 10}, SCase{11, 11, 10}})
    {
        EXPECT_EQ(c.returned, font->SetBaseline(c.given)) << c.given;
        EXPECT_EQ(c.stored, font->Baseline()) << c.given;
    }
    m_manager->Release(font);
}

TEST_F(FontResrcTest, WrongTagVersionOrMissingDescriptionAreRefused)
{
    const auto map = MapOf({});
    // The first word is one more than the one in the "tag only" case below, so the whole word has
    // to match; everything after it is well formed.
    EXPECT_EQ(NGantrova::INVALID_FORMAT,
              Refused(CFontDescription().Word(0x53464E55).Word(1).Info(1, 10, 6).Map(map).Stop()).id);
    EXPECT_EQ(NGantrova::INVALID_VERSION, Refused(CFontDescription().Header(2).Info(1, 10, 6).Map(map).Stop()).id);
    // The sheet exists here, so only the description can be what is not found.
    const std::string sheet = WriteSheet("sheet.vyr", 1, 6, 10);
    const std::string missing = (m_folder / "missing.fnt").string();
    EXPECT_EQ(NGantrova::RESRC_NOT_FOUND, Catch(
                                              [&] {
                                                  m_manager->GetResource(missing.c_str(), CResrcBitmapFont::kTypeId,
                                                                         const_cast<char*>(sheet.c_str()), false);
                                              })
                                              .id);
}

// Each description goes through two routes: straight into the reader, to show that it stays within
// its buffer and leaves its output alone, and then through the manager, to show that the font
// passes the error on and gives back what it took.
TEST_F(FontResrcTest, BrokenDescriptionsAreRefusedWithoutReadingPastTheFile)
{
    const auto map = MapOf({{'A', 2}});
    // With three glyphs the valid indices are 0 to 2, so 3 is the smallest that has to be refused.
    const auto far = MapOf({{'A', 3}});
    struct SCase
    {
        const char* what;
        CFontDescription description;
    };
    // Info takes the glyph count N, the cell height and the cell width, in that order. The map
    // needs 256 bytes, so 255 are one short; widths need N bytes and pairs N × N, so both depend
    // on an earlier FINF, and 3 bytes of pairs are too few for 9. For N = 0x10000 the product is
    // 2^32, which 32 bits would hold as 0. Height and width count as signed, which makes
    // 0x80000006 negative although its low bits look like 6.
    std::vector<SCase> cases = {
        {"unknown block", CFontDescription().Header().Info(3, 10, 6).Map(map).Tag("XTAB").Stop()},
        {"no STOP", CFontDescription().Header().Info(3, 10, 6).Map(map)},
        {"STOP cut short", CFontDescription().Header().Info(3, 10, 6).Map(map).Bytes({'P', 'O'})},
        {"map past the end",
         CFontDescription().Header().Info(3, 10, 6).Tag("FTAB").Bytes(std::vector<std::uint8_t>(255))},
        {"info past the end", CFontDescription().Header().Tag("FINF").Word(28).Word(3).Word(10)},
        {"widths past the end", CFontDescription().Header().Info(300, 10, 6).Map(map).Widths({1, 2, 3})},
        {"pairs past the end",
         CFontDescription().Header().Info(3, 10, 6).Map(map).Widths({1, 2, 3}).Pairs({1, 2, 3}).Stop()},
        {"widths before FINF", CFontDescription().Header().Map(map).Widths({1, 2, 3}).Info(3, 10, 6).Stop()},
        {"pairs before FINF",
         CFontDescription().Header().Map(map).Pairs({1, 2, 3, 4, 5, 6, 7, 8, 9}).Info(3, 10, 6).Stop()},
        {"pairs without widths",
         CFontDescription().Header().Info(3, 10, 6).Map(map).Pairs({1, 2, 3, 4, 5, 6, 7, 8, 9}).Stop()},
        {"N × N overflows", CFontDescription().Header().Info(0x10000, 10, 6).Map(map).Widths({}).Pairs({}).Stop()},
        {"map entry not below N", CFontDescription().Header().Info(3, 10, 6).Map(far).Widths({1, 2, 3}).Stop()},
        {"FINF changes N under the widths",
         CFontDescription().Header().Info(3, 10, 6).Map(map).Widths({1, 2, 3}).Info(4, 10, 6).Stop()},
        {"no FINF", CFontDescription().Header().Map(map).Stop()},
        {"cells of no width", CFontDescription().Header().Info(3, 10, 0).Map(map).Stop()},
        {"cells of no height", CFontDescription().Header().Info(3, 0, 6).Map(map).Stop()},
        {"cells of a negative width", CFontDescription().Header().Info(3, 10, 0x80000006u).Map(map).Stop()},
        {"cells of a negative height", CFontDescription().Header().Info(3, 0xFFFFFFFFu, 6).Map(map).Stop()},
        {"no map", CFontDescription().Header().Info(3, 10, 6).Stop()},
        {"header only", CFontDescription().Header()},
        {"tag only", CFontDescription().Word(0x53464E54)},
        {"empty", CFontDescription()},
    };
    for (SCase& c : cases)
    {
        // Exactly the file's bytes on the heap: a read past them is caught by the sanitizer builds.
        std::vector<std::uint8_t> exact(c.description.bytes);
        SBitmapFontTables tables;
        // A marker value: if the reader stored a cell width before it found the error, 77 would be
        // gone.
        tables.cellWidth = 77;
        EXPECT_EQ(NGantrova::INVALID_FORMAT,
                  ReadBitmapFontDescription(exact.data(), std::uint32_t(exact.size()), tables))
            << c.what;
        EXPECT_EQ(77, tables.cellWidth) << c.what << ": a refusal changes nothing";
        EXPECT_EQ(nullptr, tables.map) << c.what;
        EXPECT_EQ(NGantrova::INVALID_FORMAT, Refused(c.description).id) << c.what;
    }
}

// A cell larger than any sheet can be (a static image's sides are below 0xFFFF) is refused when the font is made,
// without reading the sheet; the largest one is taken.
TEST_F(FontResrcTest, CellsLargerThanAnySheetAreRefused)
{
    const auto map = MapOf({{'A', 0}});
    // These sizes are positive, so a check of the sign alone would let them through: 0xFFFF is the
    // first width refused, 0x10000 lies above the limit for the height, and 0x7FFFFFFF is the
    // largest positive 32-bit value.
    EXPECT_EQ(NGantrova::INVALID_FORMAT, Refused(CFontDescription().Header().Info(1, 10, 0xFFFF).Map(map).Stop()).id);
    EXPECT_EQ(NGantrova::INVALID_FORMAT, Refused(CFontDescription().Header().Info(1, 0x10000, 6).Map(map).Stop()).id);
    EXPECT_EQ(NGantrova::INVALID_FORMAT,
              Refused(CFontDescription().Header().Info(1, 10, 0x7FFFFFFFu).Map(map).Stop()).id);
    const std::string sheet = WriteSheet("sheet.vyr", 4, 6, 10);
    // The sheet's own cells are just 6 by 10, so success here shows that the size is held against
    // the general limit and not against this sheet.
    auto* wide = BitmapFont("wide.fnt", CFontDescription().Header().Info(1, 0xFFFE, 0xFFFE).Map(map).Stop(), sheet);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(0xFFFE, wide->CellWidth());
    m_manager->Release(wide);
}

// A TrueType font is handed out suspended and brought in by the first question put to it, here
// FaceCount. Errors in the file's contents thus surface at that first use and not in GetResource.
TEST_F(FontResrcTest, TrueTypeFontAnswersFromItsFace)
{
    // The creation parameter is a pointer to the index, which the error text further down reports
    // as FamilyIndex.
    std::int32_t index = 0;
    auto* font = static_cast<CResrcTrueTypeFont*>(
        m_manager->GetResource(kDejaVuSans, CResrcTrueTypeFont::kTypeId, &index, false));
    EXPECT_EQ(1, font->IsSuspended());
    EXPECT_EQ(1, font->FaceCount());
    EXPECT_EQ(0, font->IsSuspended());
    EXPECT_STREQ("DejaVu Sans", font->FamilyName());
    EXPECT_STREQ("Book", font->StyleName());
    EXPECT_GT(font->CharmapCount(), 0);
    EXPECT_STREQ("unicode", font->SelectedCharmapName());
    // The count is one past the last valid index; such an index gets a fixed name instead of an
    // error.
    EXPECT_STREQ("Unknown", font->CharmapName(font->CharmapCount()));
    m_manager->Release(font);

    // Bytes the library cannot read are refused at the first use.
    const std::string junk = WriteFile("junk.ttf", std::vector<std::uint8_t>(64, 0x11));
    index = 3;
    auto* broken = static_cast<CResrcTrueTypeFont*>(
        m_manager->GetResource(junk.c_str(), CResrcTrueTypeFont::kTypeId, &index, false));
    const SCaught caught = Catch([&] { broken->Ping(); });
    EXPECT_EQ(NGantrova::INVALID_FORMAT, caught.id);
    EXPECT_EQ(std::string("Fontresource: ") + broken->ResrcName() + "\nFamilyIndex: 3\nUnable to create resource\n",
              caught.info);
    // A failed creation leaves the font suspended but still held, so it has to be released like a
    // working one.
    EXPECT_EQ(1, broken->IsSuspended());
    m_manager->Release(broken);

    const std::string empty = WriteFile("empty.ttf", {});
    // This time GetResource itself throws, so there is no font to release.
    EXPECT_EQ(NGantrova::INVALIDPARAM,
              Catch([&] { m_manager->GetResource(empty.c_str(), CResrcTrueTypeFont::kTypeId, nullptr, false); }).id);
}

// Two sizes of the same font must share one font resource while each keeps its own page textures,
// and the font must stay loaded until the second face is gone.
TEST_F(FontResrcTest, FacesOfOneFontShareItAndHaveTheirOwnPages)
{
    auto* small = Face("Small", 12);
    auto* large = Face("Large", 24);
    EXPECT_EQ(1, small->IsSuspended());
    ASSERT_NE(nullptr, small->Font());
    EXPECT_EQ(small->Font(), large->Font());
    EXPECT_EQ(2, small->PageCount());
    EXPECT_LT(small->LineHeight(), large->LineHeight());
    // The questions above were enough to bring the face in; no separate call is needed.
    EXPECT_EQ(0, small->IsSuspended());
    ASSERT_NE(nullptr, small->Glyph('A'));
    // 0x10041 cut to 16 bits is 0x41, the code of 'A', so a glyph is found.
    ASSERT_NE(nullptr, large->Glyph(0x10041)) << "codes are taken to 16 bits";
    CResrcDynamicTexture* smallPage = small->PageTexture(0);
    CResrcDynamicTexture* largePage = large->PageTexture(0);
    ASSERT_NE(nullptr, smallPage);
    ASSERT_NE(nullptr, largePage);
    EXPECT_NE(smallPage, largePage);
    // A page is named after its face with an underscore and the page index. Faces therefore need
    // different names, or their pages would clash in the manager.
    EXPECT_STREQ("Small_0", smallPage->ResrcName());
    EXPECT_STREQ("Large_0", largePage->ResrcName());
    EXPECT_EQ(256u, smallPage->Width());
    EXPECT_EQ(256u, smallPage->Height());
    EXPECT_STREQ("Small_1", small->PageTexture(1)->ResrcName());
    // The face has pages 0 and 1; an index past the last gives null.
    EXPECT_EQ(nullptr, small->PageTexture(2));
    EXPECT_TRUE(m_manager->IsLoaded("Small_0"));

    m_manager->Release(small);
    EXPECT_FALSE(m_manager->IsLoaded("Small_0")) << "the pages go with their face";
    EXPECT_TRUE(m_manager->IsLoaded(kDejaVuSans)) << "the other face keeps the font";
    m_manager->Release(large);
    EXPECT_FALSE(m_manager->IsLoaded(kDejaVuSans));

    STrueTypeFaceParams zero{0, 12, 0, kDejaVuSans, 0};
    EXPECT_EQ(NGantrova::INVALIDPARAM,
              Catch([&] { m_manager->GetResource("Zero", CResrcTrueTypeFontFace::kTypeId, &zero, false); }).id);
}

// Right and bottom are exclusive, so on a 256 by 256 page a rectangle may end at 256 but not at
// 257, and neither left nor top may be negative.
TEST_F(FontResrcTest, PageLocksOnlyRectanglesInsideIt)
{
    CGanCharsetBitmap page;
    // The name set here and the 1 passed to Create together form the texture's name, Page_1, so
    // the name has to be set first.
    page.SetFaceName("Page");
    page.Create(256, 256, 1);
    ASSERT_NE(nullptr, page.Texture());
    EXPECT_STREQ("Page_1", page.Texture()->ResrcName());
    NGanType::SGlyphTarget target;
    struct SCase
    {
        std::int32_t left, top, right, bottom;
        bool locks;
    };
    for (const SCase& c : {SCase{246, 0, 256, 12, true}, SCase{246, 0, 257, 12, false}, SCase{0, 250, 4, 256, true},
                           SCase{0, 250, 4, 257, false}, SCase{-1, 0, 4, 4, false}, SCase{0, -1, 4, 4, false}})
    {
        // Cleared for each case, since pixels left over from an earlier lock would hide what a
        // refused one does to the target.
        target = {};
        EXPECT_EQ(c.locks, page.Lock(target, c.left, c.top, c.right, c.bottom)) << c.left << "," << c.right;
        if (!c.locks)
        {
            EXPECT_EQ(nullptr, target.pixels);
            continue;
        }
        EXPECT_EQ(c.right - c.left, target.width);
        EXPECT_EQ(c.bottom - c.top, target.height);
        // The caller writes four-byte pixels although the page texture holds two-byte ones. The
        // pitch may exceed the row's own bytes, so rows are stepped by pitch and just 4 * width
        // bytes are filled in each.
        EXPECT_GE(target.pitch, 4 * target.width);
        EXPECT_EQ(NGanType::kTargetArgbWhite, target.format);
        // A white, opaque rectangle reaches the texture where it was locked.
        for (int y = 0; y < target.height; ++y)
            std::memset(static_cast<std::uint8_t*>(target.pixels) + y * target.pitch, 0xFF, 4 * target.width);
        page.Unlock();
        // Channels of 0xFF shrink to four bits of 0xF, so white and opaque reads back as 0xFFFF.
        // As the far edges are exclusive, the last pixel is at right - 1, bottom - 1.
        EXPECT_EQ(0xFFFFu, PagePixel(page.Texture(), c.left, c.top));
        EXPECT_EQ(0xFFFFu, PagePixel(page.Texture(), c.right - 1, c.bottom - 1));
    }
    EXPECT_EQ(0u, PagePixel(page.Texture(), 100, 100));
    // The pixel directly left of the rectangle that began at 246 shows that nothing spilled over
    // its edge.
    EXPECT_EQ(0u, PagePixel(page.Texture(), 245, 0));
    page.Release();
    EXPECT_EQ(nullptr, page.Texture());
    EXPECT_FALSE(m_manager->IsLoaded("Page_1"));
}

TEST_F(FontResrcTest, FaceMeasuresTextAsItsPrinterDoes)
{
    auto* face = Face("Sans16", 16);
    CGanTypeTextPrinter printer;
    printer.SetFace(face);
    printer.SetPosition(10, 30);
    RECT printed{};
    printer.Print(nullptr, "Ag", 0, &printed, 0);
    RECT measured{}, measuredW{};
    // The last argument is 12345 here and 0 in the wide call, yet both rectangles must agree with
    // the printed one, so it has no bearing on the measure.
    face->MeasureText(&measured, "Ag", 10, 30, 0, 12345);
    const char16_t wide[] = u"Ag";
    face->MeasureTextW(&measuredW, wide, 10, 30, 1, 0, 0);
    // Four equal but empty rectangles would prove nothing, so the printed one must first have an
    // extent.
    EXPECT_LT(printed.left, printed.right);
    EXPECT_LT(printed.top, printed.bottom);
    for (const RECT& r : {measured, measuredW})
    {
        EXPECT_EQ(printed.left, r.left);
        EXPECT_EQ(printed.top, r.top);
        EXPECT_EQ(printed.right, r.right);
        EXPECT_EQ(printed.bottom, r.bottom);
    }
    // The printer lets go of the face before the manager does, so it is not left pointing at a
    // released one.
    printer.SetFace(nullptr);
    m_manager->Release(face);
}

TEST_F(FontResrcTest, PageIsWrittenAsATgaFile)
{
    auto* face = Face("Sans16", 16);
    ASSERT_NE(nullptr, face->Glyph('A'));
    const std::string path = (m_folder / "page0.tga").string();
    EXPECT_TRUE(face->SavePage(0, path.c_str()));
    auto image = CRef<CImageBase>::Adopt(m_vyr->LoadImageFile(path.c_str()));
    ASSERT_TRUE(image);
    // The file holds the whole page, not just the part that glyphs occupy.
    EXPECT_EQ(256u, image->Width());
    EXPECT_EQ(256u, image->Height());
    // Page 2 is past the last one, so saving it reports false.
    EXPECT_FALSE(face->SavePage(2, path.c_str()));
    m_manager->Release(face);
}

// "Ag" on the screen: every lit pixel lies in a glyph's destination, and every glyph lights some.
TEST_F(FontResrcTest, PrintedGlyphsCoverTheirDestinationsOnly)
{
    auto* face = Face("Sans16", 16);
    // On a black ground any colour other than 0 marks a lit pixel.
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->Begin();
    m_renderer->SetColor(0xFFFFFFFF);
    m_renderer->SetTrueTypeFont(face);
    m_renderer->SetTextPosition(40, 60);
    // Forget comes right before Print so that the recorded blits are those of this text alone, one
    // for each of its two characters.
    m_renderer->Forget();
    m_renderer->Print("Ag", 1, nullptr, 0);
    const std::vector<CRecordingRenderer::SBlit> glyphs = m_renderer->blits;
    m_renderer->SetFont(nullptr);
    m_renderer->End();
    ASSERT_EQ(2u, glyphs.size());
    std::vector<int> lit(glyphs.size(), 0);
    int outside = 0;
    // Only a window around the pen at (40, 60) is searched, x from 30 to 79 and y from 30 to 89,
    // which leaves a margin in which stray pixels would show.
    for (int y = 30; y < 90; ++y)
        for (int x = 30; x < 80; ++x)
        {
            if ((BackBufferPixel(x, y) & 0xFFFFFF) == 0)
                continue;
            bool inside = false;
            // The loop does not stop at the first hit: a pixel in two overlapping destinations
            // counts for both glyphs.
            for (std::size_t i = 0; i < glyphs.size(); ++i)
                if (x >= glyphs[i].x && x < glyphs[i].x + glyphs[i].width && y >= glyphs[i].y &&
                    y < glyphs[i].y + glyphs[i].height)
                {
                    ++lit[i];
                    inside = true;
                }
            outside += inside ? 0 : 1;
        }
    EXPECT_EQ(0, outside);
    EXPECT_GT(lit[0], 10);
    EXPECT_GT(lit[1], 10);
    m_manager->Release(face);
}

// A bitmap font's glyph cells land on the screen at the pen, hanging from it by the baseline.
TEST_F(FontResrcTest, BitmapGlyphsArePutOnTheScreenFromTheirCells)
{
    const std::string sheet = WriteSheet("cells.vyr", 3, 6, 10);
    auto* font = BitmapFont("cells.fnt",
                            CFontDescription().Header().Info(3, 10, 6).Map(MapOf({{'A', 1}, {'B', 2}})).Stop(), sheet);
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->Begin();
    m_renderer->SetRenderMode(1);
    m_renderer->SetColor(0xFFFFFFFF);
    m_renderer->SetBitmapFont(font);
    // The baseline is 10, the cell height, so with the pen at y = 60 the cells cover y from 50 to
    // 59. 'A' takes x from 40 to 45 and 'B', one cell width on, from 46 to 51.
    m_renderer->SetTextPosition(40, 60);
    m_renderer->Print("AB", 1, nullptr, 0);
    m_renderer->SetFont(nullptr);
    m_renderer->End();
    // Glyph i of the sheet is grey 0x10 × (i + 1).
    EXPECT_EQ(0x202020u, BackBufferPixel(40, 50));
    // Opposite corners of each cell are checked. 'A' is glyph 1 with grey 0x20 and 'B' glyph 2
    // with grey 0x30, so a wrong glyph or a shift by one pixel shows.
    EXPECT_EQ(0x202020u, BackBufferPixel(45, 59));
    EXPECT_EQ(0x303030u, BackBufferPixel(46, 50));
    EXPECT_EQ(0x303030u, BackBufferPixel(51, 59));
    // One pixel beyond the text on each side, left, right, above and below, must still be ground.
    for (const auto& [x, y] : {std::pair{39, 50}, std::pair{52, 50}, std::pair{40, 49}, std::pair{40, 60}})
        EXPECT_EQ(0u, BackBufferPixel(x, y)) << x << "," << y;
    m_manager->Release(font);
}

// A font made by name before the engine has its resource manager is refused, not a crash.
TEST(BitmapFontWithoutManager, IsRefusedAsNotInitialized)
{
    // A plain TEST without the fixture, because the case depends on no manager being there; the
    // assertion stops it if one is left over.
    ASSERT_EQ(nullptr, CResrcManager::EngineManager());
    EXPECT_EQ(NGantrova::NOT_INITIALIZED, Catch([] { CResrcBitmapFont font("cells.fnt", "cells.vyr"); }).id);
}

namespace
{
// The demo's screen size.
class DemoTextTest : public FontTest
{
protected:
    // GoogleTest runs the constructor before SetUp, so the size is in place for whatever is set up
    // there.
    DemoTextTest()
    {
        m_backBufferWidth = 640;
        m_backBufferHeight = 480;
    }
};
} // namespace

// The demo's two lines of text on a dark ground: printed as the game prints text, each glyph's shape leaves the
// ground around it, where glyphs drawn without blending would cover their whole cells in white.
TEST_F(DemoTextTest, TheDemosTextShowsGlyphsOnTheGround)
{
    SDemoFonts fonts = LoadDemoFonts(*m_manager);
    ASSERT_NE(nullptr, fonts.face);
    ASSERT_NE(nullptr, fonts.bitmap);
    const D3DCOLOR ground = 0x000040;
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000 | ground, 1.0f, 0);
    m_renderer->Begin();
    m_renderer->Forget();
    DrawDemoText(*m_renderer, fonts);
    // A copy, so whatever End records cannot change the list.
    const std::vector<CRecordingRenderer::SBlit> glyphs = m_renderer->blits;
    m_renderer->End();
    ASSERT_FALSE(glyphs.empty());
    const std::vector<D3DCOLOR> pixels = BackBufferPixels();
    std::vector<std::uint8_t> png(640 * 480 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        std::memcpy(&png[i * 4], &pixels[i], 4);
        // In a little-endian D3DCOLOR byte 3 is alpha. Forcing it to 0xFF makes the picture opaque
        // whatever alpha the back buffer holds.
        png[i * 4 + 3] = 0xFF;
    }
    // The picture is for looking at; no check below depends on it.
    NPngWriter::Write(::testing::TempDir() + "demo-text.png", 640, 480, png);
    // Within the glyphs' cells: some pixels white, many still the ground.
    std::size_t white = 0, groundLeft = 0, inCells = 0;
    // The pixels lie row after row, 640 to a row, so (x, y) is entry y * 640 + x and the cells
    // have to lie on the screen. Where cells overlap, a pixel is counted once for each.
    for (const CRecordingRenderer::SBlit& g : glyphs)
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
            {
                const D3DCOLOR p = pixels[std::size_t(y) * 640 + std::size_t(x)] & 0xFFFFFF;
                ++inCells;
                white += p == 0xFFFFFF;
                groundLeft += p == ground;
            }
    // Of 3000 cell pixels more than 150 must be white and more than 1000 still ground. Text that
    // was not drawn fails the first check, and solid white cells fail the second.
    EXPECT_GT(white, inCells / 20) << "white of " << inCells;
    EXPECT_GT(groundLeft, inCells / 3) << "ground of " << inCells;
    ReleaseDemoFonts(*m_manager, fonts);
}
