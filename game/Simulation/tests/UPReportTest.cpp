/*
 * Puts records of unique pirates through World::CheckUPReports and compares what is left of them.
 * A test fills a record in place in the world's table, runs the check on its index and then reads
 * the fields, the saved bytes or the log. The log is opened by a relative name, so the fixture's
 * change of working folder must come before the check. World::PeekUPReport is held against the
 * check as the way to read a record without changing it.
 */
#include "ByteWriter.h"
#include "Konvoi.h"
#include "Stadt.h"
#include "TradeWorld.h"
#include "UPReport.h"
#include "WorldState.h"
#include "WorldTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::uint8_t> Image(const CUPReport& report)
{
    // Comparing the saved bytes covers the whole stored record at once, so a change in a field the
    // test does not name shows up too.
    CByteWriter out;
    report.Save(out);
    return out.Take();
}

std::vector<std::string> LogLines()
{
    // A missing log gives an empty list, the same as an empty file.
    std::ifstream in("PR_UPRError.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each test runs in a folder of its own, where the check writes its log.
class UPReportTest : public WorldTestBase
{
protected:
    // The old folder is stored before the change, and the process id in the name keeps test
    // programs running side by side apart.
    void SetUp() override
    {
        WorldTestBase::SetUp();
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("up_reports_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
    }
    // The working folder is left before it is deleted, and the base class is torn down last.
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
        WorldTestBase::TearDown();
    }
    // The world holds the clock and the calendar date separately, so both are set together.
    static void SetDate(GameTime clock)
    {
        WorldState& w = TheWorldState();
        w.clock = clock;
        GameTimeToDate(clock, w.day, w.month, w.year);
    }
    // Returns the live record, so a test can spoil one field afterwards. The index is not checked.
    static CUPReport& Fill(std::uint8_t i, std::uint16_t konvoi)
    {
        CUPReport& r = *World::GetUPReportRecord(i);
        r.state = 2;
        r.konvoi = konvoi;
        r.town = 0;
        r.reward = 5000;
        return r;
    }

    std::filesystem::path m_old;
    std::filesystem::path m_dir;
};
} // namespace

TEST_F(UPReportTest, EmptyRecordIsTwentyBytesOfTheEmptyValues)
{
    CUPReport r;
    r.state = 9;
    r.Empty();
    EXPECT_EQ(Image(r), (std::vector<std::uint8_t>{255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));
    EXPECT_TRUE(r.IsEmpty());
}

// World::StartPirates gives record 19 a reward of 500000, more than the check lets other records
// keep, so this record has to be passed over.
TEST_F(UPReportTest, RecordNineteenIsNeverChanged)
{
    CUPReport& r = Fill(19, 4000);
    r.reward = 500000;
    r.town = 200;
    const auto before = Image(r);
    World::CheckUPReports(19);
    World::CheckUPReports(25);
    EXPECT_EQ(Image(r), before);
    EXPECT_FALSE(std::filesystem::exists("PR_UPRError.txt"));
}

TEST_F(UPReportTest, RecordInUseBeyondTheCountIsLoggedAndEmptied)
{
    TheWorldState().upReportCount = 3;
    // Day 0 is 1 January. January and February take 59 days in 1602, so day 66 is 8 March.
    SetDate(FirstTickOfYear(1602) + 66 * TicksPerDay);
    Fill(5, 0);
    World::CheckUPReports(5);
    EXPECT_TRUE(World::GetUPReportRecord(5)->IsEmpty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Error in m_aclUPReport[ 10 ]. Game date: 8.3.1602"}));

    SetDate(FirstTickOfYear(1603));
    // A state of 255 does not by itself make a record empty. The second entry replaces the first,
    // and its text shows 10 for record 7 as it did for record 5.
    Fill(7, 0).state = 255;
    World::CheckUPReports(7);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"Error in m_aclUPReport[ 10 ]. Game date: 1.1.1603"}));

    // An empty record beyond the count is in order.
    World::CheckUPReports(9);
    EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(UPReportTest, RewardAboveTheLimitIsRedrawnFromTheLevels)
{
    TradeWorld::AddTown();
    const std::uint16_t konvoi = TradeWorld::AddConvoy(255, 255, {1}, CONVOY_UNIQUE_PIRATE).index;
    TheWorldState().upReportCount = 2;
    for (GameTime clock : {1000u, 2000u, 77777u, 123456u, 9999999u})
    {
        SetDate(clock);
        CUPReport& r = Fill(1, konvoi);
        r.reward = 100000;
        r.firstLevel = 2;
        r.secondLevel = 3;
        World::CheckUPReports(1);
        // The two bounds and the remainder together leave 13500, 14500, 15500, 16500 and 17500.
        EXPECT_GE(r.reward, 13500u) << clock;
        EXPECT_LE(r.reward, 17500u) << clock;
        EXPECT_EQ(r.reward % 1000, 500u) << clock;
    }
    CUPReport& sound = Fill(1, konvoi);
    sound.reward = CUPReport::MaxReward;
    World::CheckUPReports(1);
    EXPECT_EQ(sound.reward, CUPReport::MaxReward);
}

TEST_F(UPReportTest, LostTownBecomesTheTownNearestToTheConvoy)
{
    TradeWorld::AddTown().PlaceAt(0, 0);
    TradeWorld::AddTown().PlaceAt(300, 300);
    TradeWorld::AddTown().PlaceAt(300, 300);
    CKonvoi& pirate = TradeWorld::AddConvoy(255, 255, {1}, CONVOY_UNIQUE_PIRATE);
    pirate.PlaceAt(250, 280);
    TheWorldState().upReportCount = 1;
    CUPReport& r = Fill(0, pirate.index);
    // No town 40 exists. From (250, 280) the squared distance is 140900 to town 0 and 2900 to
    // towns 1 and 2, and the tie goes to the lower index.
    r.town = 40;
    World::CheckUPReports(0);
    EXPECT_EQ(r.town, 1);
}

TEST_F(UPReportTest, TheLogIsWrittenThroughThePathLayer)
{
    // A log of another spelling is the same file to the game, as for every other name it writes.
    {
        // The inner block closes the stream, so the old text is on disk before the check writes.
        std::ofstream("pr_uprerror.TXT") << "earlier\n";
    }
    TheWorldState().upReportCount = 0;
    SetDate(FirstTickOfYear(1602));
    Fill(2, 0);
    World::CheckUPReports(2);
    std::ifstream in("pr_uprerror.TXT");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Error in m_aclUPReport[ 10 ]. Game date: 1.1.1602");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++files;
    EXPECT_EQ(files, 1u) << "no second log beside it";
}

TEST_F(UPReportTest, ReadOnlyFormLeavesAFaultyRecordAndTheLogAsTheyAre)
{
    { std::ofstream("PR_UPRError.txt") << "earlier\n"; }
    // The old log text and the excessive reward would both change if reading the record also ran
    // the check.
    Fill(5, 0).reward = 500000;
    const auto before = Image(*World::GetUPReportRecord(5));
    const CUPReport* seen = World::PeekUPReport(5);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(Image(*seen), before);
    EXPECT_EQ(Image(*World::GetUPReportRecord(5)), before);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"earlier"}));
    EXPECT_EQ(World::PeekUPReport(20), nullptr);
}
