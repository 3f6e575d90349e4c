// The nine-slice panel: its layout at every size, its record, its drawing through the texture-page routine, and
// the mended faults of a name without its zero and of a panel smaller than its corners.
#include "k2d/Src/Messages.h"

#include "StretchBg.h"

#include "ExceptionResNotAdded.h"
#include "GameFonts.h"
#include "GameRecords.h"
#include "GameWidgetFixture.h"
#include "ResourceRef.h"
#include "TexturePage.h"

#include <filesystem>
#include <memory>

using namespace NK2dLib;

namespace
{
struct SPlace
{
    std::int32_t left, top, width, height;
};

std::string Text(const SPlace& place)
{
    return std::to_string(place.left) + " " + std::to_string(place.top) + " " + std::to_string(place.width) + " " +
           std::to_string(place.height);
}

std::string Text(const CScreenRect& rect)
{
    return Text(SPlace{rect.left, rect.top, rect.Width(), rect.Height()});
}

class StretchBgTest : public GameWidgetFixture
{
protected:
    // Nine parts side by side on one page, slice s from part s, of the sizes given.
    void NineParts(const std::vector<std::pair<std::int32_t, std::int32_t>>& sizes)
    {
        std::vector<SSolidPart> parts;
        for (std::size_t s = 0; s < sizes.size(); ++s)
            parts.push_back({"slice" + std::to_string(s), sizes[s].first, sizes[s].second,
                             0xFF000000u | static_cast<std::uint32_t>(s * 0x1C1C1C)});
        m_page = WriteSolidPage("nine", parts);
        for (std::int32_t s = 0; s < 9; ++s)
        {
            m_pages[static_cast<std::size_t>(s)] = m_page.file;
            m_parts[static_cast<std::size_t>(s)] = s;
        }
        m_sizes = sizes;
    }
    std::unique_ptr<CStretchBg> Loaded(std::int32_t width, std::int32_t height)
    {
        auto panel = std::make_unique<CStretchBg>("Panel", nullptr, -1);
        CMemoryChunkStream in(Record(WriteStretchBgRecord(m_pages, m_parts), width, height));
        EXPECT_TRUE(panel->Load(in));
        return panel;
    }
    // Where part s lies on the page: the parts sit side by side from the left.
    std::int32_t PartLeft(std::size_t s) const
    {
        std::int32_t left = 0;
        for (std::size_t i = 0; i < s; ++i)
            left += m_sizes[i].first;
        return left;
    }

    SSolidPage m_page;
    std::array<std::string, 9> m_pages;
    std::array<std::int32_t, 9> m_parts{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<std::pair<std::int32_t, std::int32_t>> m_sizes;
};

// Every slice's place, worked out by hand from the layout's steps: corners at their size in the corners, the
// top and bottom edges between the corners above and below, the side edges between those beside them, the centre
// from the smaller corner to the larger rest; sizes below 0 are 0.
TEST_F(StretchBgTest, TheSlicesAreLaidOutForEverySize)
{
    const std::vector<std::pair<std::int32_t, std::int32_t>> even(9, {10, 10});
    const std::vector<std::pair<std::int32_t, std::int32_t>> mixed = {{12, 8}, {4, 6},  {10, 14}, {5, 3},  {2, 2},
                                                                      {7, 9},  {9, 11}, {3, 5},   {15, 10}};
    struct SCase
    {
        const char* name;
        const std::vector<std::pair<std::int32_t, std::int32_t>>* sizes;
        std::int32_t width, height;
        SPlace places[9];
    } cases[] = {
        {"100 x 60",
         &even,
         100,
         60,
         {{0, 0, 10, 10},
          {10, 0, 80, 10},
          {90, 0, 10, 10},
          {0, 10, 10, 40},
          {10, 10, 80, 40},
          {90, 10, 10, 40},
          {0, 50, 10, 10},
          {10, 50, 80, 10},
          {90, 50, 10, 10}}},
        {"140 x 90",
         &even,
         140,
         90,
         {{0, 0, 10, 10},
          {10, 0, 120, 10},
          {130, 0, 10, 10},
          {0, 10, 10, 70},
          {10, 10, 120, 70},
          {130, 10, 10, 70},
          {0, 80, 10, 10},
          {10, 80, 120, 10},
          {130, 80, 10, 10}}},
        {"20 x 20: edges and centre 0",
         &even,
         20,
         20,
         {{0, 0, 10, 10},
          {10, 0, 0, 10},
          {10, 0, 10, 10},
          {0, 10, 10, 0},
          {10, 10, 0, 0},
          {10, 10, 10, 0},
          {0, 10, 10, 10},
          {10, 10, 0, 10},
          {10, 10, 10, 10}}},
        {"15 x 15: sizes below 0 are 0",
         &even,
         15,
         15,
         {{0, 0, 10, 10},
          {10, 0, 0, 10},
          {5, 0, 10, 10},
          {0, 10, 10, 0},
          {10, 10, 0, 0},
          {5, 10, 10, 0},
          {0, 5, 10, 10},
          {10, 5, 0, 10},
          {5, 5, 10, 10}}},
        // Corners of their own sizes: the centre starts at the smaller corner and takes the larger rest.
        {"100 x 60 of mixed parts",
         &mixed,
         100,
         60,
         {{0, 0, 12, 8},
          {12, 0, 78, 6},
          {90, 0, 10, 14},
          {0, 8, 5, 41},
          {9, 8, 78, 41},
          {93, 14, 7, 36},
          {0, 49, 9, 11},
          {9, 55, 76, 5},
          {85, 50, 15, 10}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NineParts(*c.sizes);
        std::unique_ptr<CStretchBg> panel = Loaded(c.width, c.height);
        std::vector<std::string> expected;
        for (std::size_t s = 0; s < 9; ++s)
        {
            EXPECT_EQ(Text(panel->GetSliceRect(static_cast<int>(s))), Text(c.places[s])) << "slice " << s;
            if (c.places[s].width > 0 && c.places[s].height > 0)
                expected.push_back("BlitRect " + std::to_string(c.places[s].left + 30) + " " +
                                   std::to_string(c.places[s].top + 40) + " " + std::to_string(c.places[s].width) +
                                   " " + std::to_string(c.places[s].height) + " " + std::to_string(PartLeft(s)) +
                                   " 0 " + std::to_string((*c.sizes)[s].first) + " " +
                                   std::to_string((*c.sizes)[s].second));
        }
        // Drawn at (30, 40) in stretch mode, a slice squeezed to nothing not at all.
        EXPECT_EQ(Only(Draw(*panel, 30, 40), {"BlitRect", "Blit ", "DrawTriangles"}), expected);
    }
}

// A page the engine holds as a texture has no image: every slice's part comes from the texture, scaled into the
// slice.
TEST_F(StretchBgTest, APageHeldAsATextureIsStretchedFromTheTexture)
{
    std::vector<SSolidPart> parts;
    for (int s = 0; s < 9; ++s)
        parts.push_back({"t" + std::to_string(s), 8, 6, 0xFF00FF00u});
    const SSolidPage page = WriteSolidPage("held", parts, {.asTexture = true});
    for (std::int32_t s = 0; s < 9; ++s)
    {
        m_pages[static_cast<std::size_t>(s)] = page.file;
        m_parts[static_cast<std::size_t>(s)] = s;
    }
    std::unique_ptr<CStretchBg> panel = Loaded(50, 30);
    ASSERT_NE(panel->GetSlicePage(0), nullptr);
    ASSERT_EQ(panel->GetSlicePage(0)->m_isTexture, 1);
    const std::vector<std::string> calls =
        Only(Draw(*panel), {"SourceTexture", "SourceImage", "BlitRect", "Blit ", "DrawTriangles"});
    // Corners 8 x 6, edges and centre stretched between them; source rectangles side by side, 8 apart.
    const std::vector<std::string> expected = {
        "SourceTexture held.vyr",      "BlitRect 0 0 8 6 0 0 8 6",   "SourceTexture held.vyr",
        "BlitRect 8 0 34 6 8 0 8 6",   "SourceTexture held.vyr",     "BlitRect 42 0 8 6 16 0 8 6",
        "SourceTexture held.vyr",      "BlitRect 0 6 8 18 24 0 8 6", "SourceTexture held.vyr",
        "BlitRect 8 6 34 18 32 0 8 6", "SourceTexture held.vyr",     "BlitRect 42 6 8 18 40 0 8 6",
        "SourceTexture held.vyr",      "BlitRect 0 24 8 6 48 0 8 6", "SourceTexture held.vyr",
        "BlitRect 8 24 34 6 56 0 8 6", "SourceTexture held.vyr",     "BlitRect 42 24 8 6 64 0 8 6"};
    EXPECT_EQ(calls, expected);
}

TEST_F(StretchBgTest, AResizeMovesTheRightAndBottomSlicesAndKeepsTheCorners)
{
    NineParts(std::vector<std::pair<std::int32_t, std::int32_t>>(9, {10, 10}));
    std::unique_ptr<CStretchBg> panel = Loaded(100, 60);
    panel->SetSize(140, 90);
    EXPECT_EQ(Text(panel->GetSliceRect(8)), "130 80 10 10");
    EXPECT_EQ(Text(panel->GetSliceRect(2)), "130 0 10 10");
    EXPECT_EQ(Text(panel->GetSliceRect(4)), "10 10 120 70");
    EXPECT_EQ(Text(panel->GetSliceRect(0)), "0 0 10 10");
    // A slice changed from code is laid out at the panel's size at once.
    std::vector<SSolidPart> wide = {{"wide", 30, 20, 0xFF00FF00u}};
    const SSolidPage other = WriteSolidPage("wide", wide);
    CTexturePage* page = nullptr;
    g_pPartMap->FindPart(page, "wide", nullptr);
    const CResourceRef held(page);
    panel->SetSlice(0, page, 0);
    EXPECT_EQ(Text(panel->GetSliceRect(0)), "0 0 30 20");
    EXPECT_EQ(Text(panel->GetSliceRect(1)), "30 0 100 10");
    EXPECT_EQ(page->GetRefCount(), 2u) << "the panel holds the page";
    panel.reset();
    EXPECT_EQ(page->GetRefCount(), 1u);
}

TEST_F(StretchBgTest, AnEmptyNameOrPartMinusOneLeavesTheSliceUndrawn)
{
    NineParts(std::vector<std::pair<std::int32_t, std::int32_t>>(9, {10, 10}));
    m_pages[4].clear();
    m_parts[1] = -1;
    m_parts[7] = -5;
    std::unique_ptr<CStretchBg> panel = Loaded(100, 60);
    for (int s : {1, 4, 7})
    {
        EXPECT_EQ(panel->GetSlicePage(s), nullptr) << s;
        EXPECT_EQ(panel->GetSlicePart(s), -1) << s;
        EXPECT_EQ(Text(panel->GetSliceRect(s)), "0 0 0 0") << "never placed: " << s;
    }
    const std::vector<std::string> blits = Only(Draw(*panel), {"BlitRect"});
    EXPECT_EQ(blits.size(), 6u);
    for (const std::string& blit : blits)
    {
        EXPECT_NE(blit.rfind("BlitRect 10 0 ", 0), 0u) << "the top edge is not drawn";
        EXPECT_NE(blit.rfind("BlitRect 10 10 ", 0), 0u) << "the centre is not drawn";
    }
    // Cleared from code, a slice goes as well.
    panel->SetSliceByName(0, m_page.file, -1);
    EXPECT_EQ(panel->GetSlicePage(0), nullptr);
    EXPECT_EQ(Only(Draw(*panel), {"BlitRect"}).size(), 5u);
}

TEST_F(StretchBgTest, ASavedPanelCarriesOnlyTheCommonRecord)
{
    NineParts(std::vector<std::pair<std::int32_t, std::int32_t>>(9, {10, 10}));
    std::unique_ptr<CStretchBg> panel = Loaded(100, 60);
    CMemoryChunkStream out;
    ASSERT_TRUE(panel->Save(out));
    SScreenDrawable common;
    common.x = 5;
    common.y = 6;
    common.width = 100;
    common.height = 60;
    EXPECT_EQ(out.Bytes(), WriteDrawableRecord(common, 13));
}

TEST_F(StretchBgTest, APageThatCannotLoadRefusesThePanel)
{
    m_pages[3] = "missing.page";
    m_parts[3] = 0;
    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CStretchBg", 100, WriteStretchBgRecord(m_pages, m_parts)));
    EXPECT_THROW(g_pDrawableFactory->CreateFromFile(&parent, in), CExceptionResNotAdded);
    EXPECT_EQ(parent.GetChildren(), nullptr);
}

// The registry holds fonts, ini files and sounds by file name as well: a panel naming a font's file as a page
// took the font for a page and drew from it.
TEST_F(StretchBgTest, AFileRegisteredAsAFontIsNoPage)
{
    NineParts(std::vector<std::pair<std::int32_t, std::int32_t>>(9, {10, 10}));
    WriteGameFonts();
    const CResourceRef held = AcquireGameFont(kGameFont12);
    CResource* font = held.Get();
    ASSERT_NE(font, nullptr);
    m_pages[3] = font->GetName();
    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CStretchBg", 100, WriteStretchBgRecord(m_pages, m_parts)));
    EXPECT_THROW(g_pDrawableFactory->CreateFromFile(&parent, in), CExceptionResNotAdded);
    EXPECT_EQ(parent.GetChildren(), nullptr);
    EXPECT_EQ(font->GetRefCount(), 1u) << "the font was not taken";

    CStretchBg panel("Panel", nullptr, -1);
    panel.SetSliceByName(0, m_page.file, 0);
    EXPECT_THROW(panel.SetSliceByName(0, font->GetName(), 0), CExceptionResNotAdded);
    ASSERT_NE(panel.GetSlicePage(0), nullptr);
    EXPECT_EQ(std::string(panel.GetSlicePage(0)->GetName()), m_page.file) << "the slice keeps its page";
    EXPECT_EQ(font->GetRefCount(), 1u);
}

// A name that fills its whole field is read to the field's end and no further: the next field is another
// slice's name, and the record's end lies behind the last one.
TEST_F(StretchBgTest, ANameWithoutItsZeroEndsAtItsField)
{
    // A page file whose path is exactly 256 characters long.
    std::string folder;
    while (folder.size() + 60 < 256 - 10)
        folder += std::string(59, 'd') + "/";
    std::string path = folder + std::string(256 - folder.size() - 5, 'p') + ".page";
    ASSERT_EQ(path.size(), 256u);
    std::filesystem::create_directories(folder);
    NineParts(std::vector<std::pair<std::int32_t, std::int32_t>>(9, {10, 10}));
    std::filesystem::copy_file(m_page.file, path);
    std::array<std::string, 9> pages;
    pages[0] = "placeholder";
    pages[1] = m_page.file;
    std::vector<std::uint8_t> own = WriteStretchBgRecord(pages, m_parts);
    std::copy(path.begin(), path.end(), own.begin() + 4);
    {
        CStretchBg panel("Panel", nullptr, -1);
        CMemoryChunkStream in(Record(own, 100, 60));
        ASSERT_TRUE(panel.Load(in));
        ASSERT_NE(panel.GetSlicePage(0), nullptr);
        EXPECT_STREQ(panel.GetSlicePage(0)->GetName(), path.c_str()) << "the name ends at its field";
        EXPECT_EQ(panel.GetSlicePart(1), 1) << "and the next field is the next slice's";
    }

    // The last field full, the part indices behind it without a zero byte up to the record's end.
    own = WriteStretchBgRecord({}, m_parts);
    std::fill(own.begin() + 4 + 8 * 256, own.begin() + 4 + 9 * 256, static_cast<std::uint8_t>('z'));
    std::fill(own.begin() + 2308, own.end(), static_cast<std::uint8_t>(0x7F));
    CStretchBg panel("Panel", nullptr, -1);
    CMemoryChunkStream in(Record(own, 100, 60));
    try
    {
        panel.Load(in);
        ADD_FAILURE() << "the last slice names no page";
    }
    catch (const CExceptionResNotAdded& e)
    {
        EXPECT_EQ(std::string(e.GetName()), std::string(256, 'z'));
    }
}
} // namespace
