/*
 * Checks where files go when the program's own folder cannot be written, and where reads and file
 * searches then look. A test hook reports that folder as writable or not, and two environment
 * settings point the per-user folders into the temporary folder. Kept files go below "data" and
 * rebuildable ones below "cache", while the current folder plays the program's folder. Once the
 * hook reports writable, reads, writes and searches by relative name stay in the program's folder.
 */
#include "FindFile.h"
#include "Paths.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class PerUserFolderTest : public ::testing::Test
{
protected:
    // Starts each test with a read-only program folder; a test that needs the other case calls
    // ReportWritable(true) itself.
    void SetUp() override { ReportWritable(false); }
    // The hook outlives the fixture object, so an empty one is put back for the tests that follow.
    void TearDown() override { NWin32::SetProgramFolderWritableTest({}); }
    void ReportWritable(bool writable)
    {
        NWin32::SetProgramFolderWritableTest([writable] { return writable; });
    }
    // ASSERT_NE needs a function that returns void. On failure it leaves only Write, and the
    // calling test goes on to its own checks.
    static void Write(const std::string& name, const std::string& bytes, const char* mode = "wb")
    {
        std::FILE* file = NWin32::OpenFile(name, mode);
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    static std::string Read(const std::string& name)
    {
        std::FILE* file = NWin32::OpenFile(name, "rb");
        if (!file)
            return "<none>";
        std::string bytes;
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
        return bytes;
    }

    // Has to stay the first member: the two settings below take their paths from it, and members
    // are constructed in order of declaration.
    CCurrentTempFolder m_folder{"peruser"};
    CEnvironmentSetting m_data{"XDG_DATA_HOME", (m_folder.Path() / "data").c_str()};
    CEnvironmentSetting m_cache{"XDG_CACHE_HOME", (m_folder.Path() / "cache").c_str()};
};

TEST_F(PerUserFolderTest, EachKindHasItsFolderWhileTheProgramsFolderCannotBeWritten)
{
    EXPECT_EQ(NWin32::PerUserFolder(NWin32::EFileKind::Kept), m_folder.Path() / "data" / "vendral");
    EXPECT_EQ(NWin32::PerUserFolder(NWin32::EFileKind::Rebuildable), m_folder.Path() / "cache" / "vendral");
    ReportWritable(true);
    EXPECT_TRUE(NWin32::PerUserFolder(NWin32::EFileKind::Kept).empty());
    EXPECT_TRUE(NWin32::PerUserFolder(NWin32::EFileKind::Rebuildable).empty());
}

TEST_F(PerUserFolderTest, WithoutTheVariablesTheFoldersLieInTheHomeFolder)
{
    // These locals take over from the fixture's settings and are destroyed before them, so the
    // settings end in reverse order.
    CEnvironmentSetting home("HOME", m_folder.Path().c_str());
    CEnvironmentSetting data("XDG_DATA_HOME", nullptr);
    // A relative value is no folder of the standard; it counts as unset.
    CEnvironmentSetting cache("XDG_CACHE_HOME", "relative/cache");
    EXPECT_EQ(NWin32::PerUserFolder(NWin32::EFileKind::Kept), m_folder.Path() / ".local/share/vendral");
    EXPECT_EQ(NWin32::PerUserFolder(NWin32::EFileKind::Rebuildable), m_folder.Path() / ".cache/vendral");
}

TEST_F(PerUserFolderTest, WritesGoToTheFolderOfTheirKindAndAreReadBackByName)
{
    // No folder "Save" exists anywhere yet, so the write has to create it below the per-user
    // folder.
    Write("Save\\Game1.brq", "kept");
    EXPECT_EQ(m_folder.Read("data/vendral/Save/Game1.brq"), "kept");
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Save"));
    EXPECT_TRUE(NWin32::FileExists("save/game1.brq"));
    EXPECT_EQ(Read("save/game1.brq"), "kept");

    ASSERT_TRUE(NWin32::WriteFileSafely("scripts/fonts.ini.00000003", "font", 4, NWin32::EFileKind::Rebuildable));
    EXPECT_EQ(m_folder.Read("cache/vendral/scripts/fonts.ini.00000003"), "font");
    EXPECT_EQ(Read("scripts\\fonts.ini.00000003"), "font");
    // Without a kind argument the file is treated as kept and lands in "data", not in "cache".
    ASSERT_TRUE(NWin32::WriteFileSafely("options.dat", "o", 1));
    EXPECT_EQ(m_folder.Read("data/vendral/options.dat"), "o");

    Write("log.txt", "a", "a");
    // The second append has to open the per-user file again; a fresh file would hold "b" instead
    // of "ab".
    Write("log.txt", "b", "a");
    EXPECT_EQ(m_folder.Read("data/vendral/log.txt"), "ab");
}

TEST_F(PerUserFolderTest, ReadsLookInTheDataThenTheCacheThenTheProgramsFolder)
{
    // The copies are added from the lowest rank up, so each read shows that the newest copy hides
    // those below it.
    m_folder.Write("only.txt", "program");
    EXPECT_EQ(Read("only.txt"), "program");
    m_folder.Write("both.txt", "program");
    m_folder.Write("cache/vendral/both.txt", "cache");
    EXPECT_EQ(Read("both.txt"), "cache");
    m_folder.Write("data/vendral/both.txt", "data");
    EXPECT_EQ(Read("both.txt"), "data");
    // An absolute name is read where it is.
    EXPECT_EQ(Read((m_folder.Path() / "both.txt").string()), "program");
}

TEST_F(PerUserFolderTest, WhileTheProgramsFolderIsWritableNothingLeavesIt)
{
    ReportWritable(true);
    // Made by hand because opening a kept file for writing does not create its folder in the
    // program's folder.
    fs::create_directories("Save");
    Write("Save\\Game1.brq", "kept");
    ASSERT_TRUE(NWin32::WriteFileSafely("cached.bin", "c", 1, NWin32::EFileKind::Rebuildable));
    EXPECT_EQ(m_folder.Read("Save/Game1.brq"), "kept");
    EXPECT_EQ(m_folder.Read("cached.bin"), "c");
    EXPECT_FALSE(fs::exists(m_folder.Path() / "data"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "cache"));
    // What a read-only run left in the per-user folders is not read while the folder can be written.
    m_folder.Write("data/vendral/cached.bin", "old");
    EXPECT_EQ(Read("cached.bin"), "c");
}

// The game's compiled fonts went nowhere in the sample world's folder, whose "scripts" lies only in the archive, and
// every text of the title menu stayed blank: a rebuildable file gets its folder, a kept one does not.
TEST_F(PerUserFolderTest, ACompiledFileGetsItsFolderInTheProgramsFolder)
{
    ReportWritable(true);
    ASSERT_TRUE(NWin32::WriteFileSafely("scripts/fonts.ini.00000016", "font", 4, NWin32::EFileKind::Rebuildable));
    EXPECT_EQ(m_folder.Read("scripts/fonts.ini.00000016"), "font");
    EXPECT_EQ(NWin32::OpenFile("Save/Game1.brq", "wb"), nullptr) << "a kept file's folder must exist";
    // The refused open must not leave an empty folder behind either.
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Save"));
}
} // namespace

TEST_F(PerUserFolderTest, TheFileSearchListsThePerUserFilesFirstAndANameInBothOnce)
{
    // Four files make three names: "Both.brq" and "both.BRQ" differ only in case and count as one.
    m_folder.Write("Save/old.brq", "program");
    m_folder.Write("Save/Both.brq", "program");
    m_folder.Write("data/vendral/save/both.BRQ", "user");
    m_folder.Write("data/vendral/save/mine.brq", "user");
    // Collects the names a pattern finds. FindFirstFileA already fills in the first entry, hence
    // the do loop, and an invalid handle returns an empty list without being closed.
    const auto names = [](const char* pattern)
    {
        std::vector<std::string> found;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern, &data);
        if (find == INVALID_HANDLE_VALUE)
            return found;
        do
            found.emplace_back(data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
        return found;
    };
    std::vector<std::string> listed = names("save\\*.brq");
    ASSERT_EQ(listed.size(), 3u);
    // Only the first two are sorted, since their order within one folder is left open. "old.brq"
    // stays where the search put it, so the comparison still proves that the program's folder
    // comes last.
    std::sort(listed.begin(), listed.begin() + 2);
    EXPECT_EQ(listed, (std::vector<std::string>{"both.BRQ", "mine.brq", "old.brq"}))
        << "the per-user folder's two first, its spelling of the shared name";
    EXPECT_EQ(Read("save/Both.brq"), "user") << "as a read finds it";

    ReportWritable(true);
    listed = names("save\\*.brq");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Both.brq", "old.brq"})) << "a writable program folder lists its own";
    ReportWritable(false);
    // With the program's "Save" gone, the search has to succeed from the per-user folder alone.
    fs::remove_all(m_folder.Path() / "Save");
    EXPECT_EQ(names("save\\*.brq").size(), 2u) << "only the per-user folder has one";
    EXPECT_EQ(names((m_folder.Path() / "data/vendral/save/*.brq").c_str()).size(), 2u) << "an absolute pattern";
}
