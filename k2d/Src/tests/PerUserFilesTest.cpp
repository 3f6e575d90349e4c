/*
 * Compiles a texture page, a font and an animation from their text descriptions, then loads each
 * one by the file name the library returns. The same steps run twice, once with the program folder
 * reported as read-only and once as writable, and the tests compare where the compiled files land.
 * The fixture writes small descriptions and images and points the user folders into the test's own
 * folder, so nothing outside it is touched. Changes to the environment and to the writability
 * answer affect the whole process and are undone afterwards.
 */
#include "Animation.h"
#include "Font.h"
#include "FontWriter.h"
#include "Paths.h"
#include "ResourceFixture.h"
#include "TexturePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace NK2dLib;
namespace fs = std::filesystem;

namespace
{
// The compiled files of a read-only install: pages, fonts and animations go to the player's cache folder and are
// read back from there by the names the library gives them.
class PerUserFilesTest : public CResourceFixture
{
protected:
    void SetUp() override
    {
        CResourceFixture::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME"})
            if (const char* old = std::getenv(name))
                m_saved.emplace_back(name, old);
        ::setenv("XDG_DATA_HOME", (m_folder->Path() / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_folder->Path() / "cache").c_str(), 1);
        SBitmapFontCells cells;
        cells.cellWidth = 8;
        cells.cellHeight = 16;
        cells.glyphCount = 1;
        // One opaque white cell of 8 by 16 pixels, the smallest sheet that matches the sizes
        // above.
        cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
        const std::vector<std::uint8_t> font = WriteBitmapFontDescription(cells);
        WriteFile("fonts/small.fnt", std::string(font.begin(), font.end()));
        WriteFile("fonts/small.vyr", ImageStub());
        WriteFile("pics/page.tga", ImageStub());
        // The section numbers are the ids used for the lookups: Font3 is asked for as 3, TEX1 and
        // ANIM1 as 1. The id also ends the compiled file's name, as in fonts.ini.00000003.
        WriteFile("scripts/fonts.ini", "[Font3]\nFont=fonts\\small.vyr\nFntFile=fonts\\small.fnt\n");
        WriteFile("scripts/pages.ini", "[TEX1]\nTextureFile=pics\\page.tga\nCount=2\nOffsetNSize0=0 0 4 4\n"
                                       "OffsetNSize1=4 0 4 4\n");
        // Frame0 holds two groups separated by a comma, which is where the 2 expected from
        // GetCellPartCount comes from.
        WriteFile("scripts/anim.ini", "[ANIM1]\nTimers=timers.ini\nTimerIDs=1\nCount=1\n"
                                      "Frame0=1 0 0 0 0 4 4 0,1 1 4 0 0 4 4 0\n");
        WriteFile("timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
        m_names.SetTextureBaseName("scripts/pages.ini");
        m_names.SetFontBaseName("scripts/fonts.ini");
    }
    void TearDown() override
    {
        // An empty function takes the override away, so later tests get the real answer again.
        NWin32::SetProgramFolderWritableTest({});
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CACHE_HOME");
        // Only variables that had a value before were saved. Both are unset first, so one that was
        // missing at the start is missing again.
        for (const auto& [name, value] : m_saved)
            ::setenv(name.c_str(), value.c_str(), 1);
        CResourceFixture::TearDown();
    }
    // Stands in for the real check, so a read-only install can be tested without changing any
    // folder permissions.
    void ReportWritable(bool writable)
    {
        NWin32::SetProgramFolderWritableTest([writable] { return writable; });
    }
    // Compiles one of each and loads it by the name the library gave it.
    void CompileAndLoad()
    {
        char page[260] = {};
        ASSERT_TRUE(m_names.GetTexturePageFileName(1, page));
        CResource* loadedPage = m_registry->Acquire(new CTexturePage, page, 0);
        EXPECT_EQ(static_cast<CTexturePage*>(loadedPage)->GetPartCount(), 2);
        // The registry may return an object that others hold too, so it is deleted only when this
        // was the last count.
        if (m_registry->Release(loadedPage) == 0)
            delete loadedPage;

        char font[260] = {};
        ASSERT_TRUE(m_names.GetFontFileName(3, font));
        CResource* loadedFont = m_registry->Acquire(new CFont, font, 0);
        EXPECT_EQ(static_cast<CFont*>(loadedFont)->GetType(), CFont::TYPE_BITMAP);
        if (m_registry->Release(loadedFont) == 0)
            delete loadedFont;

        char animation[260] = {};
        ASSERT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 1, animation));
        CAnimation loaded("perUser", nullptr);
        ASSERT_TRUE(loaded.Load(animation));
        EXPECT_EQ(loaded.GetCellPartCount(), 2u);
    }

    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(PerUserFilesTest, AReadOnlyInstallCompilesIntoTheCacheFolderAndReadsBackFromIt)
{
    ReportWritable(false);
    CompileAndLoad();
    const fs::path cache = m_folder->Path() / "cache" / "vendral" / "scripts";
    EXPECT_TRUE(fs::is_regular_file(cache / "pages.ini.00000001"));
    EXPECT_TRUE(fs::is_regular_file(cache / "fonts.ini.00000003"));
    EXPECT_TRUE(fs::is_regular_file(cache / "anim.ini_anim.00000001"));
    for (const char* name : {"pages.ini.00000001", "fonts.ini.00000003", "anim.ini_anim.00000001"})
        EXPECT_FALSE(fs::exists(fs::path("scripts") / name)) << name;
    // Compiled files are cache content that can be made again, so the user's data folder must not
    // even be created.
    EXPECT_FALSE(fs::exists(m_folder->Path() / "data"));

    // The animation file found in the cache is taken as it is.
    const auto written = fs::last_write_time(cache / "anim.ini_anim.00000001");
    // A second request has to return the existing file. An unchanged write time shows that it was
    // not compiled again.
    char again[260] = {};
    EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("scripts/anim.ini", 1, again));
    EXPECT_EQ(fs::last_write_time(cache / "anim.ini_anim.00000001"), written);
}

TEST_F(PerUserFilesTest, AWritableInstallKeepsItsFilesBesideTheDescriptions)
{
    ReportWritable(true);
    CompileAndLoad();
    for (const char* name : {"pages.ini.00000001", "fonts.ini.00000003", "anim.ini_anim.00000001"})
        EXPECT_TRUE(fs::is_regular_file(fs::path("scripts") / name)) << name;
    // With a writable program folder the per-user places must stay unused, down to not being
    // created.
    EXPECT_FALSE(fs::exists(m_folder->Path() / "cache"));
    EXPECT_FALSE(fs::exists(m_folder->Path() / "data"));
}
} // namespace
