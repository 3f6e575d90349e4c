/*
 * Tests PackFolder on small trees written to a temporary folder. They read an archive back through
 * the archive library, compare the bytes of two runs, and check the refusals along with their
 * messages.
 */
#include "CprPack.h"

#include "ArchiveContents.h"
#include "Archiver.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using NArchiveContents::Enumerate;
using NArchiveContents::MapText;

namespace
{
// Each test gets its own folder object. The tests write through it but pass bare relative paths to
// PackFolder, so it has to be the current directory while they run.
class CprPackTest : public ::testing::Test
{
protected:
    CCurrentTempFolder m_folder{"cprpack"};
};
} // namespace

TEST_F(CprPackTest, PacksAFolderThatTheArchiveLibraryReads)
{
    std::string big;
    // Repetitive text of 25890 bytes, which deflate shrinks far enough for the size check below to
    // prove compression.
    for (int i = 0; i < 3000; ++i)
        big += "row " + std::to_string(i) + "\n";
    m_folder.Write("data/Data/StadtDaten.ini", "[Stadt0]\nName=Havanna\n");
    m_folder.Write("data/scripts/menu.ini", big);
    m_folder.Write("data/maps/empty.gmf", "");
    m_folder.Write("data/b.txt", "b");
    m_folder.Write("data/\xC3\xA4rger.txt", "umlaut"); // UTF-8 on disk, one Windows-1252 byte in the archive

    std::string error;
    std::size_t packed = 0;
    ASSERT_TRUE(NCprPack::PackFolder("data", "smain.cpr", error, &packed)) << error;
    EXPECT_EQ(packed, 5u);
    EXPECT_LT(fs::file_size("smain.cpr"), big.size()) << "entries are compressed";

    fs::remove_all("data"); // nothing may come from the disk now
    ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
    ASSERT_EQ(arc_AppendArchive(container, "smain.cpr"), 1);
    // Stored as "Data/StadtDaten.ini": the lookup must ignore case and accept a backslash for the
    // slash.
    EXPECT_EQ(MapText(container, "data\\stadtdaten.ini"), "[Stadt0]\nName=Havanna\n");
    EXPECT_EQ(MapText(container, "scripts/menu.ini"), big);
    EXPECT_EQ(MapText(container, "maps/empty.gmf"), "");
    EXPECT_EQ(MapText(container, "\xE4rger.txt"), "umlaut");

    // The first bytes rise: D is 0x44, b 0x62, m 0x6D, s 0x73 and the umlaut 0xE4. A sort that
    // ignored case would put b.txt first.
    const std::vector<std::string> expected = {"Data\\StadtDaten.ini", "b.txt", "maps\\empty.gmf", "scripts\\menu.ini",
                                               "\xE4rger.txt"};
    EXPECT_EQ(Enumerate(container), expected) << "byte order of the names";
    arc_ReleaseContainer(container);
}

TEST_F(CprPackTest, TheSameFolderGivesTheSameBytes)
{
    m_folder.Write("data/a.txt", "a");
    m_folder.Write("data/sub/b.txt", "b");
    std::string error;
    ASSERT_TRUE(NCprPack::PackFolder("data", "one.cpr", error)) << error;
    // Moves the file's time back two days, so the archives would differ if file times were stored.
    fs::last_write_time("data/a.txt", fs::last_write_time("data/a.txt") - std::chrono::hours(48));
    ASSERT_TRUE(NCprPack::PackFolder("data", "two.cpr", error)) << error;
    EXPECT_EQ(m_folder.Read("one.cpr"), m_folder.Read("two.cpr"));
}

TEST_F(CprPackTest, TheArchiveInsideTheFolderIsNotPackedIntoItself)
{
    m_folder.Write("data/a.txt", "a");
    std::string error;
    std::size_t packed = 0;
    ASSERT_TRUE(NCprPack::PackFolder("data", "data/smain.cpr", error, &packed)) << error;
    // The second run is the real check, since only now does the archive from the first lie in the
    // folder. The count must stay 1.
    ASSERT_TRUE(NCprPack::PackFolder("data", "data/smain.cpr", error, &packed)) << error;
    EXPECT_EQ(packed, 1u);
}

TEST_F(CprPackTest, RefusesWhatItCannotPack)
{
    std::string error;
    EXPECT_FALSE(NCprPack::PackFolder("missing", "out.cpr", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists("out.cpr"));

    // The three bytes are one UTF-8 character, U+65E5, which Windows-1252 lacks.
    m_folder.Write("data/\xE6\x97\xA5.txt", "no Windows-1252 form");
    error.clear();
    EXPECT_FALSE(NCprPack::PackFolder("data", "out.cpr", error));
    EXPECT_NE(error.find("Windows-1252"), std::string::npos) << error;
    // Names are checked before the archive is created, so not even an empty file may remain.
    EXPECT_FALSE(fs::exists("out.cpr"));
}
