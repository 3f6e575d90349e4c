/*
 * Follows a texture page from its ini description to the renderer. A [TEXn] section is compiled
 * into a binary page file, CTexturePage loads that file through the registry, and its part
 * rectangles drive the calls DrawTextureRect makes. The part map sits beside this path and turns
 * the hash of a part's name into a page file and an index. The tests share the fixture's registry,
 * part map, name table and resource manager, and a page they acquire has to be released again.
 * Loading and drawing are checked against exact bytes, reference counts and recorded call strings,
 * so a change of layout, rounding or call order shows up here.
 */
#include "TexturePage.h"
#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "FakeRenderer2D.h"
#include "HashName.h"
#include "IniReader.h"
#include "K2dFileWriter.h"
#include "PartMapperException.h"
#include "PictureFiles.h"
#include "ResourceFixture.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
class TexturePageTest : public CResourceFixture
{
protected:
    CTexturePage* AcquirePage(const char* name)
    {
        // The registry shares objects by name, so the result may be a page acquired earlier and
        // not the object created here. Work with the returned pointer only.
        return static_cast<CTexturePage*>(m_registry->Acquire(new CTexturePage, name, 0));
    }
    // Release reports how many references remain. The registry does not delete the page itself, so
    // whoever drops the last reference must do it.
    void ReleasePage(CTexturePage* page)
    {
        if (m_registry->Release(page) == 0)
            delete page;
    }
};

TEST_F(TexturePageTest, CompilesTheDescriptionIntoThePageFileAndLoadsIt)
{
    Mount({{"scripts/pages.ini", "[TEX5]\nTextureFile=pics\\page.tga\nCount=3\nOffsetNSize0=10 20 30 40\n"
                                 "OffsetNSize1=0 0 5 5\nOffsetNSize2=1 2 3 4\n"},
           {"pics/page.tga", ImageStub()}});
    // The compiled page is written to disk beside the ini's base name, so the directory has to
    // exist before the name is asked for.
    fs::create_directories("scripts");
    m_names.SetTextureBaseName("scripts/pages.ini");
    char out[260] = {};
    // Asking for the file name is what triggers the compile. The id is appended padded to eight
    // characters, so 5 gives ".00000005".
    ASSERT_TRUE(m_names.GetTexturePageFileName(5, out));
    EXPECT_STREQ(out, "scripts/pages.ini.00000005");

    // The page keeps the picture's name as written, backslash included, and each part's name is
    // that name plus its own padded index. The 0 after the count is the texture flag.
    const std::string expected = PageFile("pics\\page.tga", 3, 0,
                                          {{10, 20, 30, 40, "pics\\page.tga.00000000"},
                                           {0, 0, 5, 5, "pics\\page.tga.00000001"},
                                           {1, 2, 3, 4, "pics\\page.tga.00000002"}});
    EXPECT_EQ(ReadFile("scripts/pages.ini.00000005"), expected);

    // Every part's name went into the part map under the page file.
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        const std::string part = "pics\\page.tga.0000000" + std::to_string(i);
        // The map is keyed by the hash of the part's name, so the lookup must hash exactly the
        // string the compiler generated.
        const CPartMap::SEntry* entry = m_partMap->Lookup(HashName(part.c_str()));
        ASSERT_NE(entry, nullptr) << part;
        EXPECT_EQ(entry->pageFileName, "scripts/pages.ini.00000005");
        EXPECT_EQ(entry->index, i);
    }

    CTexturePage* page = AcquirePage(out);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_isTexture, 0);
    EXPECT_NE(page->m_image, nullptr);
    EXPECT_EQ(page->m_texture, nullptr);
    ASSERT_EQ(page->m_partCount, 3);
    // The ini gives x, y, width and height, while the loaded rectangle holds corners. For "10 20
    // 30 40" that makes right 10 + 30 = 40 and bottom 20 + 40 = 60.
    const CScreenRect& first = page->m_parts[0];
    EXPECT_EQ(first.top, 20);
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(first.bottom, 60);
    EXPECT_EQ(first.right, 40);
    EXPECT_STREQ(page->GetPartFileName(2), "pics\\page.tga.00000002");
    ReleasePage(page);
}

TEST_F(TexturePageTest, RefusedDescriptionsWriteNoFile)
{
    struct SCase
    {
        const char* section;
        // Selects the section by number. The -1 case has a valid [TEX1] section, so the id alone
        // must cause the refusal.
        std::int32_t id;
    } cases[] = {
        {"[TEX1]\nTextureFile=a.tga\nCount=-1\n", 1},
        {"[TEX1]\nTextureFile=a.tga\nCount=0\n", 1},
        {"[TEX1]\nTextureFile=a.tga\n", 1},
        {"[TEX1]\nTextureFile=\nCount=2\n", 1},
        {"[TEX1]\nTextureFile=a.tga\nCount=2\n", -1},
        // Counts past what the description can hold, which sized gigabytes before a part was read.
        {"[TEX1]\nTextureFile=a.tga\nCount=200000000\n", 1},
        {"[TEX1]\nTextureFile=a.tga\nCount=-7\n", 1},
        {"[TEX1]\nTextureFile=a.tga\nCount=100\nOffsetNSize0=0 0 1 1\n", 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.section);
        WriteFile("pages.ini", c.section);
        // Each case rewrites pages.ini under the same name. A new registry keeps anything
        // registered for an earlier case from answering for the new text.
        m_registry = std::make_unique<NamedObjectRegistry>();
        // Assigning m_registry destroyed the previous registry, so the global pointer has to be
        // moved along or it would dangle.
        g_pNamedObjectRegistry = m_registry.get();
        m_names.SetTextureBaseName("pages.ini");
        // The preset text shows that a refusal leaves the caller's buffer alone.
        char out[260] = "untouched";
        EXPECT_FALSE(m_names.GetTexturePageFileName(c.id, out));
        EXPECT_STREQ(out, "untouched");
        EXPECT_FALSE(fs::exists("pages.ini.00000001"));
        // This is the name that id -1 would produce, the sign taking one of the eight characters.
        EXPECT_FALSE(fs::exists("pages.ini.-0000001"));
    }
}

TEST_F(TexturePageTest, AnEmptyPartValueEndsThePartsAndAMissingKeyIsZero)
{
    // Key 1 is present but empty, which differs from a missing key: reading stops there, and parts
    // 1 and 2 stay zero although Count is still written as 3.
    WriteFile("pages.ini", "[TEX2]\nTextureFile=b.tga\nCount=3\nOffsetNSize0=1 2 3 4\nOffsetNSize1=\n");
    ASSERT_TRUE(CTexturePage::WriteTexturePageFile("pages.ini", 2, "out.page"));
    std::string zeros(284, '\0');
    CK2dFileWriter expected;
    const std::string name = PageNameField("b.tga");
    const std::string part0 = PageNameField("b.tga.00000000");
    // The page's own record is 8 + 4 + 4 + 256 + 4 + 8 = 284 bytes, the same size as a part record
    // of 4 + 16 + 256 + 8.
    expected.Bytes("SH_TEXPG", 8).U32(284).I32(3).Bytes(name.data(), 256).U32(0).Zeros(8);
    expected.U32(284).I32(1).I32(2).I32(3).I32(4).Bytes(part0.data(), 256).Zeros(8);
    // The two parts after the stop are blank throughout. Even their size field is 0 and not 284.
    expected.Zeros(284).Zeros(284);
    EXPECT_EQ(ReadFile("out.page"), expected.Bytes());

    // Without the key the part takes "0 0 0 0" and keeps its name.
    WriteFile("pages2.ini", "[TEX2]\nTextureFile=b.tga\nCount=2\nOffsetNSize0=1 2 3 4\n");
    ASSERT_TRUE(CTexturePage::WriteTexturePageFile("pages2.ini", 2, "out2.page"));
    const std::string written = ReadFile("out2.page");
    // 28 bytes come ahead of three 284-byte records, the page's own and two parts. The second part
    // therefore begins at 28 + 2 * 284 = 596.
    ASSERT_EQ(written.size(), 28u + 3 * 284);
    const std::string second = written.substr(28 + 2 * 284, 284);
    const std::string part1 = PageNameField("b.tga.00000001");
    // These bytes are 284, or 0x11C, in little-endian order. The explicit length is needed because
    // the literal contains zero bytes.
    EXPECT_EQ(second.substr(0, 4), std::string("\x1c\x01\0\0", 4));
    EXPECT_EQ(second.substr(4, 16), std::string(16, '\0'));
    EXPECT_EQ(second.substr(20, 256), part1);
}

TEST_F(TexturePageTest, APageWithTheTextureFlagHoldsATextureAndNoImage)
{
    // The 1 after the part count is the texture flag, which decides whether the load fills
    // m_texture or m_image.
    Mount({{"tex.page", PageFile("pics\\t.tga", 1, 1, {{0, 0, 8, 8, "pics\\t.tga.00000000"}})},
           {"pics/t.tga", ImageStub()}});
    CTexturePage* page = AcquirePage("tex.page");
    EXPECT_EQ(page->m_isTexture, 1);
    EXPECT_EQ(page->m_image, nullptr);
    ASSERT_NE(page->m_texture, nullptr);
    EXPECT_STREQ(static_cast<CBaseResrc*>(page->m_texture)->ResrcName(), "pics\\t.tga");
    ReleasePage(page);
}

TEST_F(TexturePageTest, IndicesOutsideThePageThrowWithTheirOperation)
{
    // Two parts make 0 and 1 the valid indices, so -1 and 2 test the nearest value beyond either
    // end.
    Mount({{"p.page", PageFile("i.tga", 2, 0, {{0, 0, 4, 4, "i.tga.00000000"}, {4, 0, 4, 4, "i.tga.00000001"}})},
           {"i.tga", ImageStub()}});
    CTexturePage* page = AcquirePage("p.page");
    struct SCase
    {
        std::int32_t index;
        // Chooses the accessor: 0 for GetPartRect, 1 for CopyPartRect, anything else for
        // GetPartFileName. Each one reports its own operation text in the exception.
        int operation;
        const char* text;
    } cases[] = {{-1, 0, "Offset Version 1"}, {2, 0, "Offset Version 1"}, {-1, 1, "Offset Version 2"},
                 {2, 1, "Offset Version 2"},  {-1, 2, "PartFileName"},    {2, 2, "PartFileName"}};
    for (const SCase& c : cases)
    {
        try
        {
            CScreenRect rect;
            if (c.operation == 0)
                page->GetPartRect(c.index);
            else if (c.operation == 1)
                page->CopyPartRect(c.index, rect);
            else
                page->GetPartFileName(c.index);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.text << " " << c.index << " did not throw";
        }
        catch (const CExceptionTexIdxOOB& e)
        {
            EXPECT_EQ(e.GetOperation(), c.text);
            EXPECT_EQ(e.GetResourceName(), "p.page");
            EXPECT_EQ(e.GetIndex(), c.index);
        }
    }
    // The page stays usable after the refused calls.
    EXPECT_EQ(page->GetPartRect(1)->left, 4);
    ReleasePage(page);
}

TEST_F(TexturePageTest, APageIsSharedByItsFileNameAndReleasedOnceAtTheLast)
{
    Mount({{"s.page", PageFile("s.tga", 1, 0, {{0, 0, 4, 4, "s.tga.00000000"}})}, {"s.tga", ImageStub()}});
    CTexturePage* first = AcquirePage("s.page");
    CTexturePage* second = AcquirePage("s.page");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 2u);
    // Taken while the page is alive, because the last ReleasePage deletes it. Afterwards the
    // pointer is only compared as an address in the released list.
    CBaseResrc* image = static_cast<CBaseResrc*>(first->m_image);
    // Counts how often this image appears in the list, so the checks below measure differences and
    // not the list's length.
    const auto releases = [&] { return std::count(m_manager->released.begin(), m_manager->released.end(), image); };
    // The load gave back the manager's own reference and kept one.
    const auto afterLoad = releases();
    ReleasePage(second);
    EXPECT_EQ(releases(), afterLoad);
    ReleasePage(first);
    // With no object to register, Acquire can only find an existing one. Null shows that the name
    // left the registry with the last reference.
    EXPECT_EQ(m_registry->Acquire(nullptr, "s.page", 0), nullptr);
    EXPECT_EQ(releases(), afterLoad + 1);
}

// A page file's count sized the parts before any was read: a huge count allocated gigabytes.
TEST_F(TexturePageTest, ACountTheFileCannotHoldFailsWithoutParts)
{
    struct SCase
    {
        const char* name;
        // The count written into the file, set apart from the number of part records that follow
        // it. "short.page" claims 3 but carries 2.
        std::int32_t count;
        std::size_t parts;
    } cases[] = {{"huge.page", 2147483647, 1}, {"short.page", 3, 2}, {"none.page", 0, 0}, {"minus.page", -4, 0}};
    // The picture is present, so a failed load cannot be put down to a missing image.
    std::map<std::string, std::string> entries{{"h.tga", ImageStub()}};
    for (const SCase& c : cases)
    {
        std::vector<SPagePart> parts;
        for (std::size_t i = 0; i < c.parts; ++i)
            parts.push_back({0, 0, 1, 1, "h"});
        entries[c.name] = PageFile("h.tga", c.count, 0, parts);
    }
    Mount(entries);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Loading straight into a local page lets the test inspect its fields after the failure,
        // which is not possible through AcquirePage because that throws.
        CTexturePage page;
        EXPECT_FALSE(page.Load(c.name, 0));
        EXPECT_EQ(page.m_partCount, 0);
        EXPECT_EQ(page.m_parts, nullptr);
        EXPECT_THROW(AcquirePage(c.name), CExceptionResNotAdded);
    }
}

// The part map

TEST_F(TexturePageTest, APartMapFileLoadsAndFindsItsPages)
{
    Mount(
        {{"scripts/Partmap.007", PartMapFile({{HashName("button"), "m.page", 1}, {HashName("frame"), "m.page", 0}}, 2)},
         {"m.page", PageFile("m.tga", 2, 0, {{0, 0, 4, 4, "a"}, {4, 4, 2, 2, "b"}})},
         {"m.tga", ImageStub()}});
    // The first entry for a hash wins, from a page compiled earlier as from an earlier file.
    EXPECT_TRUE(m_partMap->AddPart("earlier.page", "frame", 7));
    // An empty name stands for the default map, here the mounted scripts/Partmap.007.
    ASSERT_TRUE(m_partMap->LoadPartMap(""));
    // One entry was there and the file lists two, but "frame" is a duplicate, so 1 + 2 - 1 = 2
    // remain.
    EXPECT_EQ(m_partMap->GetSize(), 2u);
    EXPECT_EQ(m_partMap->Lookup(HashName("frame"))->pageFileName, "earlier.page");

    CTexturePage* page = nullptr;
    // A value no part here has, so reading 1 later proves that FindPart wrote the index.
    std::uint32_t index = 99;
    // FindPart sets page through its reference parameter and also returns it. The assertion
    // compares page after the call has filled it in.
    ASSERT_EQ(m_partMap->FindPart(page, "button", &index), page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(index, 1u);
    EXPECT_STREQ(page->GetName(), "m.page");
    // Part 1 starts at x 4 and is 2 wide, which puts its right edge at 6.
    EXPECT_EQ(page->GetPartRect(1)->right, 6);
    CTexturePage* again = nullptr;
    // The index pointer is optional. Each successful FindPart adds a reference, so this second
    // call has to be balanced by its own release.
    m_partMap->FindPart(again, "button", nullptr);
    EXPECT_EQ(again, page);
    EXPECT_EQ(page->GetRefCount(), 2u);
    ReleasePage(again);
    ReleasePage(page);
}

// Page files and ini files share the registry's names: a part whose page name stood for an ini reader got the
// reader as its page, and an ini lookup of a page's name got the page.
TEST_F(TexturePageTest, ANameRegisteredAsAnotherKindIsNoPageAndNoIni)
{
    Mount({{"shared.ini", "[A]\nB=7\n"},
           {"m.page", PageFile("m.tga", 1, 0, {{0, 0, 4, 4, "a"}})},
           {"m.tga", ImageStub()}});
    CIniReader* reader = AcquireIniReader("shared.ini");
    ASSERT_NE(reader, nullptr);
    // AddPart accepts the name without opening the file, so the mismatch of kinds only surfaces
    // when the part is looked up.
    ASSERT_TRUE(m_partMap->AddPart("shared.ini", "button", 0));
    CTexturePage* page = nullptr;
    EXPECT_THROW(m_partMap->FindPart(page, "button", nullptr), CExceptionResNotAdded);
    EXPECT_EQ(page, nullptr);
    // The failed lookup must hand back whatever reference it took, or the reader would outlive its
    // last user.
    EXPECT_EQ(reader->GetRefCount(), 1u);
    EXPECT_EQ(reader->GetInt("A", "B", 0), 7) << "the reader is untouched";

    CTexturePage* held = AcquirePage("m.page");
    ASSERT_NE(held, nullptr);
    // The same clash the other way round: asking for a reader under a page's name gives null and
    // leaves the page's count at 1.
    EXPECT_EQ(AcquireIniReader("m.page"), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1u);
    ReleasePage(held);
    if (m_registry->Release(reader) == 0)
        delete reader;
}

TEST_F(TexturePageTest, AnUnknownPartThrowsWithItsName)
{
    CTexturePage* page = nullptr;
    try
    {
        m_partMap->FindPart(page, "no such part", nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const CPartMapperException& e)
    {
        EXPECT_EQ(e.partName, "no such part");
    }
}

TEST_F(TexturePageTest, AMissingPartMapFileKeepsTheMap)
{
    m_partMap->AddPart("x.page", "kept", 3);
    // Nothing is mounted, so the load fails. It must do so without clearing the entries added
    // before it.
    EXPECT_FALSE(m_partMap->LoadPartMap("scripts\\Partmap.007"));
    EXPECT_EQ(m_partMap->GetSize(), 1u);
    EXPECT_EQ(m_partMap->Lookup(HashName("kept"))->index, 3u);
}

// A map that ended inside an entry let the chunk file's end-of-file exception out of the library's start.
TEST_F(TexturePageTest, AnEntryPastTheFileOrWithALongNameEndsTheMapWithoutThrowing)
{
    CK2dFileWriter truncated;
    // Three entries are promised. The first is complete, while the second announces a 40-byte name
    // and the file ends after 5 bytes of it.
    truncated.U32(3).U32(HashName("one")).String("a.page").U32(0).U32(HashName("two")).U32(40).Bytes("short", 5);
    CK2dFileWriter longName;
    longName.U32(3).U32(HashName("one")).String("a.page").U32(0);
    // Marks the limit on names: 511 characters are accepted, and the 512 of the next entry end the
    // load.
    longName.U32(HashName("fits")).String(std::string(511, 'n')).U32(1);
    longName.U32(HashName("three")).String(std::string(512, 'n')).U32(2);
    Mount({{"truncated.007", truncated.Bytes()}, {"long.007", longName.Bytes()}});

    EXPECT_FALSE(m_partMap->LoadPartMap("truncated.007"));
    // Entries read before the bad one stay in the map even though the load returns false.
    EXPECT_NE(m_partMap->Lookup(HashName("one")), nullptr);
    EXPECT_EQ(m_partMap->Lookup(HashName("two")), nullptr);

    EXPECT_FALSE(m_partMap->LoadPartMap("long.007"));
    ASSERT_NE(m_partMap->Lookup(HashName("fits")), nullptr);
    EXPECT_EQ(m_partMap->Lookup(HashName("fits"))->pageFileName.size(), 511u);
    EXPECT_EQ(m_partMap->Lookup(HashName("three")), nullptr);
}

// Drawing a part

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class DrawTextureRectTest : public TexturePageTest
{
protected:
    void SetUp() override
    {
        TexturePageTest::SetUp();
        // In "d.page" part 0 is a plain square, part 1 has unequal sides and part 2 has width 0.
        // "t.page" carries the texture flag, so it takes the other drawing path.
        Mount({{"d.page", PageFile("d.tga", 3, 0, {{5, 6, 20, 20, "p0"}, {30, 40, 10, 8, "p1"}, {7, 7, 0, 9, "flat"}})},
               {"t.page", PageFile("t.tga", 1, 1, {{3, 4, 16, 12, "t0"}})},
               {"w.page", PageFile("d.tga", 2, 0, {{kMin + 1, 0, -2, 4, "wide"}, {0, 5, 3, kMin, "tall"}})},
               {"d.tga", ImageStub()},
               {"t.tga", ImageStub()}});
        m_page = AcquirePage("d.page");
        m_texturePage = AcquirePage("t.page");
    }
    void TearDown() override
    {
        // The pages go back before the base TearDown, since ReleasePage still needs the registry.
        ReleasePage(m_page);
        ReleasePage(m_texturePage);
        TexturePageTest::TearDown();
    }

    std::vector<std::string> Draw(CTexturePage* page, std::int32_t index, std::int32_t x, std::int32_t y,
                                  std::int32_t width, std::int32_t height, std::uint32_t mode)
    {
        // A new recorder for each draw, so the result holds this draw's calls and no others.
        CRecordingRenderer2D renderer;
        DrawTextureRect(page, index, &renderer, x, y, width, height, mode);
        return renderer.calls;
    }

    CTexturePage* m_page = nullptr;
    CTexturePage* m_texturePage = nullptr;
};

TEST_F(DrawTextureRectTest, DrawsAtNaturalSizeStretchedAndTiled)
{
    using Calls = std::vector<std::string>;
    struct SCase
    {
        // BlitRect lists the target x, y, width and height and then the source rectangle. Blit
        // lists only the target position before the source, because tiles are not scaled.
        const char* what;
        // When stretching, -1 for a width or height means the part's own size. When tiling, an
        // area without positive width and height draws nothing.
        std::int32_t index, x, y, width, height;
        // Bit 1 tiles, bit 2 stretches and 0 draws at natural size. Tiling runs column by column
        // and cuts the last ones: width 50 splits into 20, 20 and 10, height 30 into 20 and 10.
        std::uint32_t mode;
        Calls expected;
    } cases[] = {
        {"natural size ignores width and height",
         1,
         100,
         50,
         999,
         999,
         0,
         {"SourceImage d.tga", "BlitRect 100 50 10 8 30 40 10 8"}},
        {"the last index draws", 2, 0, 0, 1, 1, 0, {"SourceImage d.tga", "BlitRect 0 0 0 9 7 7 0 9"}},
        {"stretch with the part's own width",
         1,
         1,
         2,
         -1,
         20,
         2,
         {"SourceImage d.tga", "BlitRect 1 2 10 20 30 40 10 8"}},
        {"stretch to the size given", 0, 1, 2, 50, 60, 2, {"SourceImage d.tga", "BlitRect 1 2 50 60 5 6 20 20"}},
        {"tile 50 x 30 with 20 x 20",
         0,
         10,
         10,
         50,
         30,
         1,
         {"SourceImage d.tga", "Blit 10 10 5 6 20 20", "Blit 10 30 5 6 20 10", "Blit 30 10 5 6 20 20",
          "Blit 30 30 5 6 20 10", "Blit 50 10 5 6 10 20", "Blit 50 30 5 6 10 10"}},
        {"tile wins over stretch", 1, 0, 0, 10, 8, 3, {"SourceImage d.tga", "Blit 0 0 30 40 10 8"}},
        {"tile with width 0", 0, 0, 0, 0, 30, 1, {"SourceImage d.tga"}},
        {"tile with a negative height", 0, 0, 0, 30, -1, 1, {"SourceImage d.tga"}},
        // A part without width never advanced over the area: the frame never ended.
        {"tile with a part of width 0", 2, 0, 0, 40, 40, 1, {"SourceImage d.tga"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Draw(m_page, c.index, c.x, c.y, c.width, c.height, c.mode), c.expected);
    }
}

// A page file's corners may lie at the ends of the 32-bit range: the part's extent overflowed an int and was taken
// as a small or negative size, and a quad's far edge wrapped round to the left.
TEST_F(DrawTextureRectTest, CornersAtTheEndsOfTheRangeKeepTheirExtent)
{
    // On "w.page": the wide part's left at kMin + 1 with a width of -2 ends at kMax; a height of kMin ends far
    // above the tall part's top.
    CTexturePage* page = AcquirePage("w.page");
    ASSERT_NE(page, nullptr);
    const std::string most = std::to_string(kMax);
    const std::string left = std::to_string(kMin + 1);
    using Calls = std::vector<std::string>;
    // The wide part runs from -2147483647 to 2147483647, an extent of 4294967294, so the size
    // passed on is held at kMax.
    EXPECT_EQ(Draw(page, 0, 0, 0, 0, 0, 0),
              (Calls{"SourceImage d.tga", "BlitRect 0 0 " + most + " 4 " + left + " 0 " + most + " 4"}));
    // Height kMin puts the bottom 2147483648 above the top. The size is taken without its sign and
    // again held at kMax.
    EXPECT_EQ(Draw(page, 1, 0, 0, -1, -1, 2),
              (Calls{"SourceImage d.tga", "BlitRect 0 0 3 " + most + " 0 5 3 " + most}));
    // The 50 x 8 area needs one column cut to 50 and two rows of height 4, at y 0 and y 4.
    EXPECT_EQ(Draw(page, 0, 0, 0, 50, 8, 1),
              (Calls{"SourceImage d.tga", "Blit 0 0 " + left + " 0 50 4", "Blit 0 4 " + left + " 0 50 4"}))
        << "one column of the wide part covers the area";
    ReleasePage(page);

    // The far edge would lie 10 past kMax. Had it wrapped round, the recorded vertex would show a
    // minus sign, which the search below looks for.
    const Calls quad = Draw(m_texturePage, 0, kMax - 10, 0, 20, 10, 1);
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[1].find('-'), std::string::npos) << quad[1];
}

TEST_F(DrawTextureRectTest, AnIndexOutsideThePageThrowsBeforeDrawing)
{
    // 3 equals the page's part count and is the first index past the end.
    for (std::int32_t index : {3, -1})
    {
        CRecordingRenderer2D renderer;
        try
        {
            DrawTextureRect(m_page, index, &renderer, 0, 0, 10, 10, 1);
            ADD_FAILURE() << index << " did not throw";
        }
        catch (const CExceptionTexIdxOOB& e)
        {
            EXPECT_EQ(e.GetOperation(), "DrawTextureRect");
            EXPECT_EQ(e.GetResourceName(), "d.page");
            EXPECT_EQ(e.GetIndex(), index);
        }
        // Not even the source call may be recorded, so the index has to be checked before the
        // renderer is touched.
        EXPECT_TRUE(renderer.calls.empty());
    }
}

TEST_F(DrawTextureRectTest, ATexturePageTilesAsOneWhiteQuadOfTheWholeTexture)
{
    // Vertices read x, y, u, v, colour. The far corner is 10 + 30 = 40 and 20 + 40 = 60, and u and
    // v run from 0 to 1, so the part's own rectangle has no influence.
    EXPECT_EQ(
        Draw(m_texturePage, 0, 10, 20, 30, 40, 1),
        (std::vector<std::string>{"SourceTexture t.tga", "DrawTriangles 4 2 (10,20,0,0,FFFFFFFF) (40,20,1,0,FFFFFFFF) "
                                                         "(40,60,1,1,FFFFFFFF) (10,60,0,1,FFFFFFFF) [0,1,2,0,2,3]"}));
}

// A page held as a texture has no image: its parts drawn from the image were invisible.
TEST_F(DrawTextureRectTest, ATexturePageDrawsItsPartsFromTheTexture)
{
    EXPECT_EQ(Draw(m_texturePage, 0, 1, 2, 0, 0, 0),
              (std::vector<std::string>{"SourceTexture t.tga", "BlitRect 1 2 16 12 3 4 16 12"}));
    // Width 50 is taken as given, while -1 falls back to the part's own height of 12.
    EXPECT_EQ(Draw(m_texturePage, 0, 1, 2, 50, -1, 2),
              (std::vector<std::string>{"SourceTexture t.tga", "BlitRect 1 2 50 12 3 4 16 12"}));
}
} // namespace
