#include "NetGame.h"

#include "ArchiveFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
// Runs the test in a folder of its own holding Data/StadtDaten.ini.
class TownEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("vendral_towns_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Data");
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    void Write(const std::string& text) { std::ofstream(m_dir / "Data" / "StadtDaten.ini") << text; }

    std::filesystem::path m_old, m_dir;
};
} // namespace

TEST_F(TownEntries, ReadUpToTheFirstTownWithoutAPosition)
{
    Write("[Stadt0]\nStadtposition=100,200\nAnfahrt=110,190\nMeerAusrichtung=3\nName=Havanna\n"
          "[Stadt1]\nStadtposition=5,6\n"
          "[Stadt2]\nStadtposition=7\n"
          "[Stadt3]\nStadtposition=8,9\n");
    NetGame session;
    session.LoadTownEntries();
    EXPECT_EQ(session.GetTownEntryCount(), 2u);

    std::uint16_t x = 0, y = 0;
    session.GetTownPosition(0, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 400);
    ASSERT_TRUE(session.GetTownApproach(0, x, y));
    EXPECT_EQ(x, 220);
    EXPECT_EQ(y, 380);
    EXPECT_EQ(session.GetTownSeaSide(0), 3);

    // Without "Anfahrt" the approach is the town's own position.
    ASSERT_TRUE(session.GetTownApproach(1, x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(session.GetTownSeaSide(1), 0);

    // Beyond the table: a town that is not there.
    EXPECT_FALSE(session.GetTownApproach(2, x, y));
    EXPECT_EQ(x + y, 0);
    EXPECT_EQ(session.GetTownSeaSide(2), 255);
    session.GetTownPosition(2, x, y);
    EXPECT_EQ(x + y, 0);
}

TEST_F(TownEntries, EntryFieldsAndDefaults)
{
    Write("[Stadt0]\nStadtposition=1,2\nPosName=3,4\nNameAusrichtung=rechts\n");
    TownMapEntry entry;
    ASSERT_TRUE(TownMapEntry::Read(entry, 0));
    EXPECT_EQ(entry.namePosition[0], 6);
    EXPECT_EQ(entry.namePosition[1], 8);
    EXPECT_EQ(entry.iconPosition[0], 2); // the town position
    EXPECT_EQ(entry.nameAlignment, 'r');
    EXPECT_EQ(entry.name[0], '\0');
    TownMapEntry untouched;
    untouched.seaSide = 77;
    EXPECT_FALSE(TownMapEntry::Read(untouched, 1));
    EXPECT_EQ(untouched.seaSide, 77);
}

TEST_F(TownEntries, MissingFileLeavesNoTable)
{
    NetGame session;
    session.LoadTownEntries();
    EXPECT_EQ(session.GetTownEntryCount(), 0u);
    EXPECT_EQ(session.GetTownSeaSide(0), 255);
}

// A file with more sections than the town table holds stops at 64.
TEST_F(TownEntries, AtMost64)
{
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += "[Stadt" + std::to_string(i) + "]\nStadtposition=1,1\n";
    Write(text);
    NetGame session;
    session.LoadTownEntries();
    EXPECT_EQ(session.GetTownEntryCount(), 64u);
}

// The game's data lie in its archives: the town file is read from there before the disk, so that the towns stand at
// their own places and not at the hideouts that a game without the file gives them.
class TownEntriesInTheArchive : public ArchiveFixture
{
};

TEST_F(TownEntriesInTheArchive, TheArchivesFileIsReadBeforeTheDisks)
{
    WriteFile("Data/StadtDaten.ini", "[Stadt0]\nStadtposition=1,1\n");
    Mount({{"Data/StadtDaten.ini", "[Stadt0]\nStadtposition=100,200\nAnfahrt=110,190\nMeerAusrichtung=3\n"
                                   "NameAusrichtung=r\nName=Havanna\n[stadt1]\nSTADTPOSITION=5,6\n"}});
    NetGame session;
    session.LoadTownEntries();
    ASSERT_EQ(session.GetTownEntryCount(), 2u);
    std::uint16_t x = 0, y = 0;
    ASSERT_TRUE(session.GetTownApproach(0, x, y));
    EXPECT_EQ(x, 220);
    EXPECT_EQ(y, 380);
    EXPECT_EQ(session.GetTownSeaSide(0), 3);
    session.GetTownPosition(1, x, y);
    EXPECT_EQ(x, 10) << "sections and keys without regard to case";
    TownMapEntry entry;
    ASSERT_TRUE(TownMapEntry::Read(entry, 0));
    EXPECT_STREQ(entry.name.data(), "Havanna");
    EXPECT_EQ(entry.nameAlignment, 'r');
}
