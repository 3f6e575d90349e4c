#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("data/stadtdaten.ini", "[Stadt0]\n");
        m_folder.Write("data/NavData/nav_vec.dat", "x");
    }
    CCurrentTempFolder m_folder{"paths"};
};

TEST(Paths, NormalizeName)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Data\\StadtDaten.ini", "Data/StadtDaten.ini"},
        {"./Data/verstecke.ini", "Data/verstecke.ini"},
        {".\\Data\\.\\a.ini", "Data/a.ini"},
        {"scripts//menu.ini", "scripts/menu.ini"},
        {"/tmp/x", "/tmp/x"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NWin32::NormalizeName(c.in), c.out) << c.in;
}

TEST(Paths, NamesEqualIgnoresCaseAndSeparator)
{
    EXPECT_TRUE(NWin32::NamesEqual("Data\\StadtDaten.INI", "data/stadtdaten.ini"));
    EXPECT_FALSE(NWin32::NamesEqual("Data/a", "Data/ab"));
    EXPECT_FALSE(NWin32::NamesEqual("Data/a", "Data/b"));
}

TEST_F(PathsTest, FindsFilesWhateverTheCaseAndSeparator)
{
    EXPECT_TRUE(NWin32::FileExists("Data\\StadtDaten.ini"));
    EXPECT_TRUE(NWin32::FileExists("./DATA/STADTDATEN.INI"));
    EXPECT_TRUE(NWin32::FileExists("data\\navdata\\NAV_VEC.DAT"));
    EXPECT_EQ(NWin32::ResolvePath("DATA\\navdata\\Nav_Vec.dat"), fs::path("data/NavData/nav_vec.dat"));
    EXPECT_TRUE(NWin32::DirectoryExists("Data\\NAVDATA"));
    EXPECT_FALSE(NWin32::FileExists("Data\\missing.ini"));
    EXPECT_FALSE(NWin32::FileExists("Data"));

    std::FILE* f = NWin32::OpenFile("Data\\StadtDaten.ini", "rb");
    ASSERT_NE(f, nullptr);
    char buf[9] = {};
    EXPECT_EQ(std::fread(buf, 1, 8, f), 8u);
    EXPECT_STREQ(buf, "[Stadt0]");
    std::fclose(f);
}

TEST_F(PathsTest, NewFilesKeepTheirSpellingInsideExistingFolders)
{
    EXPECT_EQ(NWin32::ResolvePath("DATA\\New\\File.txt"), fs::path("data/New/File.txt"));
    std::FILE* f = NWin32::OpenFile("DATA\\Neu.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(m_folder.Path() / "data" / "Neu.txt"));
}

TEST_F(PathsTest, AbsolutePathsResolveToo)
{
    const std::string abs = (m_folder.Path() / "DATA" / "StadtDaten.INI").string();
    EXPECT_TRUE(NWin32::FileExists(abs));
}

// Two folders whose names differ only in case: a save written as "Save\x" is found again as "save\x", and a
// folder listing of either spelling shows it.
TEST_F(PathsTest, EverySpellingOfANameMeetsTheSameOneOfTwoFolders)
{
    fs::create_directories(m_folder.Path() / "save");
    m_folder.Write("Save/game.brq", "x");
    for (const char* name : {"save\\game.brq", "Save/game.brq", "SAVE\\GAME.BRQ", "./sAvE/game.brq"})
        EXPECT_EQ(NWin32::ResolvePath(name), fs::path("Save/game.brq")) << name;
    std::FILE* f = NWin32::OpenFile("save\\options.sav", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(m_folder.Path() / "Save" / "options.sav"));
    EXPECT_TRUE(fs::is_empty(m_folder.Path() / "save"));
    EXPECT_EQ(NWin32::ResolveWritePath("save\\new.brq", NWin32::EFileKind::Kept), fs::path("Save/new.brq"));
}
