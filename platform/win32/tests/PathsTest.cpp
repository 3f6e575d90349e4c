/*
 * Checks how names written for Windows are found on a disk whose names are case-sensitive. The
 * fixture lays out a small tree in a temporary current folder, and the tests look it up with other
 * case, separators and "." parts. Lookups are compared with the spelling on disk, and new names
 * with the folder they should land in.
 */
#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test
{
protected:
    // Runs after m_folder is constructed, so the tree is written into a folder that exists.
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
    // Each part takes its spelling from the disk: DATA gives data, navdata gives NavData, and the
    // file name follows in the same way.
    EXPECT_EQ(NWin32::ResolvePath("DATA\\navdata\\Nav_Vec.dat"), fs::path("data/NavData/nav_vec.dat"));
    EXPECT_TRUE(NWin32::DirectoryExists("Data\\NAVDATA"));
    EXPECT_FALSE(NWin32::FileExists("Data\\missing.ini"));
    // The name resolves to the folder "data", but a folder does not count as a file.
    EXPECT_FALSE(NWin32::FileExists("Data"));

    std::FILE* f = NWin32::OpenFile("Data\\StadtDaten.ini", "rb");
    ASSERT_NE(f, nullptr);
    // Eight bytes are read into nine, so the last zero ends the string for the comparison below.
    char buf[9] = {};
    EXPECT_EQ(std::fread(buf, 1, 8, f), 8u);
    EXPECT_STREQ(buf, "[Stadt0]");
    std::fclose(f);
}

TEST_F(PathsTest, NewFilesKeepTheirSpellingInsideExistingFolders)
{
    // Only "DATA" exists. From the first missing part on, here "New", the caller's spelling is
    // kept.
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

// Two folders whose names differ only in case, as one folder of Windows: every spelling finds a file in whichever
// of them it lies, and a new file goes where its own spelling says.
TEST_F(PathsTest, EverySpellingOfANameFindsItsFileInEitherOfTwoFolders)
{
    fs::create_directories(m_folder.Path() / "save");
    m_folder.Write("Save/game.brq", "x");
    m_folder.Write("save/options.sav", "y");
    // "save" exists in exactly that spelling but does not hold game.brq, so an exact folder match
    // must not end the search.
    for (const char* name : {"save\\game.brq", "Save/game.brq", "SAVE\\GAME.BRQ", "./sAvE/game.brq"})
        EXPECT_EQ(NWin32::ResolvePath(name), fs::path("Save/game.brq")) << name;
    for (const char* name : {"save\\options.sav", "Save/options.sav", "SAVE\\OPTIONS.SAV"})
        EXPECT_EQ(NWin32::ResolvePath(name), fs::path("save/options.sav")) << name;
    EXPECT_TRUE(NWin32::FileExists("Save\\options.sav"));
    EXPECT_EQ(NWin32::ResolveWritePath("Save\\new.brq", NWin32::EFileKind::Kept), fs::path("Save/new.brq"));
    EXPECT_EQ(NWin32::ResolveWritePath("save\\new.brq", NWin32::EFileKind::Kept), fs::path("save/new.brq"));
    // "sAVE" equals neither folder exactly, so byte order decides: 'S' is 0x53 and 's' is 0x73,
    // which puts "Save" first.
    EXPECT_EQ(NWin32::ResolvePath("sAVE\\new.brq"), fs::path("Save/new.brq")) << "a new name takes the first in byte order";
    const std::vector<fs::path> folders = NWin32::FoldersBelow({}, "SAVE");
    EXPECT_EQ(folders, (std::vector<fs::path>{"Save", "save"}));
}
