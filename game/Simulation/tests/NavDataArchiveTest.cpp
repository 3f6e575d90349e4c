/*
 * Takes navigation data through real files: each test works in a fresh temporary directory,
 * because the writer and Load() meet through paths relative to the working directory.
 */
#include "NavTestWorld.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace NavTest;
namespace fs = std::filesystem;

namespace
{
class NavDataArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = fs::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // directories.
        m_dir = fs::temp_directory_path() / ("vendral_navdata_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        // Step out before deleting, or the process would be left in a removed directory.
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }

    fs::path m_old, m_dir;
    CTestWorld world;
};
} // namespace

// The game's own load: the writer's files on disk, read through the archive reader's disk fallback.
TEST_F(NavDataArchiveTest, LoadsWrittenFilesThroughTheArchiveReader)
{
    CNavWriter::Write(CNavWriter::FromText(ISLAND_MASK).Build(2, 2), ".");
    ASSERT_TRUE(world.nav.Load()) << world.nav.LastError();
    EXPECT_EQ(world.nav.NodeCount(), 4);
    // Load() also succeeds without the region and fine grid files, so its result alone would not
    // show that these two were read.
    EXPECT_NE(world.nav.junctionBits, nullptr);
    EXPECT_NE(world.nav.fineWaterBits, nullptr);
    // Mode 1 reads the fine grid, 2 map units a cell: (70, 40) is cell (35, 20), on the island.
    EXPECT_FALSE(world.nav.IsWaterXY(70, 40, 1));

    // The same object still holds the first load, so the null grid below shows that a failed load
    // drops earlier data.
    fs::remove("NavData/nav_vec.dat");
    EXPECT_FALSE(world.nav.Load());
    EXPECT_NE(world.nav.LastError().find("nav_vec.dat"), std::string::npos) << world.nav.LastError();
    EXPECT_FALSE(world.nav.IsLoaded());
    EXPECT_EQ(world.nav.waterBits, nullptr);
}
