/*
 * Checks the wording of a run's summary and its two checksums against a tiny world whose contents
 * are known. The tests that read the text first start the sample application and then add the
 * towns and houses, while the checksum tests work on the process-wide state directly. World and
 * log book are shared by the whole process, so the fixture resets them around each test. The tests
 * count on the order in which houses are added: the computer house is 0 and the player's house is
 * 1.
 */
#include "RunSummary.h"
#include "HeadlessFixture.h"
#include "ProgramRun.h"

#include "GameTime.h"
#include "Haendler.h"
#include "NachrichtenListe.h"
#include "Stadt.h"

#include <algorithm>
#include <cstddef>
#include <regex>
#include <vector>

namespace
{
class RunSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Leftovers from an earlier test would shift the town and house indexes used below and
        // raise the log-book count, so both stores are reset before a test as well as after it.
        ResetProcessGame();
        CNachrichtenListe::Get().Reset();
    }
    void TearDown() override
    {
        CNachrichtenListe::Get().Reset();
        ResetProcessGame();
    }

    // Two towns, one English and one Spanish, a computer house named for the second and the player's house at
    // home in the first; 15 March 1571.
    static void MakeWorld()
    {
        // The order fixes the indexes: nation 0 becomes town 0, listed under England, and nation 3
        // becomes town 1, listed under Spain.
        for (std::uint8_t nation : {0, 3})
        {
            auto* town = new CStadt();
            town->nation = nation;
            World::AddStadt(town);
        }
        CHaendler* computer = World::GetHaendler(World::AddHaendler());
        computer->kind = HAENDLER_KIND_KEEPS_HOME_REPUTATION;
        // Town 1 is San Juan, so the summary calls this house Merchants of San Juan.
        computer->ownIndex = 1;
        computer->money = 12345;
        CHaendler* player = World::GetHaendler(World::AddHaendler());
        player->homeTown = 0;
        player->money = 1000;
        // 31 days of January, 28 of February and 14 of March make 73 whole days after 1 January,
        // which is 15 March; the 100 extra ticks keep the time inside that day.
        World::SetGameTime(FirstTickOfYear(1571) + (31 + 28 + 14) * TicksPerDay + 100);
    }
};
} // namespace

TEST_F(RunSummaryTest, SpeaksOfDatesTownsHousesAndMoneyInWords)
{
    CSampleWorldApplication sample;
    ASSERT_TRUE(sample.Application().Startup());
    MakeWorld();
    SBattleCounts battles;
    battles.computer = 4;
    battles.player = 1;
    // The second argument is the index of the house the summary addresses as "your house".
    const std::vector<std::string> lines = Lines(CRunSummary::Format(battles, 1));
    const std::vector<std::string> expected = {
        "Date: 15 March 1571",
        "Towns: 2",
        "  England (1): Santo Domingo",
        "  France (0)",
        "  Holland (0)",
        "  Spain (1): San Juan",
        "Trading houses: 2 (1 computer houses, 1 player)",
        "  Richest computer houses: Merchants of San Juan (12,345 gold)",
        "Your house, at home in Santo Domingo: 1,000 gold",
        "Convoys: 0",
        "Ships: 0",
        "Storms: 0",
        "Pirate islands: 0",
        "Events waiting: 0",
        "Log-book entries: 0",
        "Battles between computer sides in this run: 4",
        "Battles your house fought in this run: 1",
    };
    // The two lines beyond the list are the checksums, matched by their form of eight upper-case
    // hex digits instead of a fixed value. The size must hold before the loop and the last two
    // matches index into the lines.
    ASSERT_EQ(lines.size(), expected.size() + 2);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    EXPECT_TRUE(std::regex_match(lines[expected.size()], std::regex("World check: [0-9A-F]{8}"))) << lines.back();
    EXPECT_TRUE(std::regex_match(lines[expected.size() + 1], std::regex("Generator check: [0-9A-F]{8}")));
}

TEST_F(RunSummaryTest, WithoutAPlayerHouseItSaysSo)
{
    CSampleWorldApplication sample;
    ASSERT_TRUE(sample.Application().Startup());
    MakeWorld();
    // The world still holds a player's house, so the wording depends on the index passed in and
    // not on which houses exist.
    const std::string text = CRunSummary::Format({}, NetGame::NoLocalTrader);
    // The line breaks on both sides make the match cover the whole line.
    EXPECT_NE(text.find("\nYour house: none yet\n"), std::string::npos) << text;
}

TEST_F(RunSummaryTest, WorldCheckFollowsTheWorld)
{
    MakeWorld();
    const std::uint32_t first = CRunSummary::WorldCrc();
    EXPECT_EQ(CRunSummary::WorldCrc(), first);
    // One gold more must change the checksum and taking it back must restore it, so the value
    // depends on the world's contents and not on how often it was read.
    World::GetHaendler(1)->money += 1;
    EXPECT_NE(CRunSummary::WorldCrc(), first);
    World::GetHaendler(1)->money -= 1;
    EXPECT_EQ(CRunSummary::WorldCrc(), first);
}

TEST_F(RunSummaryTest, GeneratorCheckFollowsTheStateAndLeavesItAlone)
{
    SimRandom& world = SimRandom::GetWorld();
    world.Seed(4357);
    const std::uint32_t seeded = CRunSummary::GeneratorCrc();
    // The copy is taken before the second reading: had that reading drawn a number, the world's
    // generator would be one step ahead and the next draws would differ.
    SimRandom copy = world;
    EXPECT_EQ(CRunSummary::GeneratorCrc(), seeded);
    // Reading the check does not draw from the world's generator.
    EXPECT_EQ(world.Next(), copy.Next());
    // The comparison above drew once from the world's generator, so its state has moved on.
    EXPECT_NE(CRunSummary::GeneratorCrc(), seeded);
    world.Seed(4356); // the same seed once its lowest bit is set
    EXPECT_EQ(CRunSummary::GeneratorCrc(), seeded);
}

TEST_F(RunSummaryTest, MoneyIsGroupedByThousands)
{
    CSampleWorldApplication sample;
    ASSERT_TRUE(sample.Application().Startup());
    MakeWorld();
    struct SCase
    {
        std::int64_t money;
        const char* shown;
    };
    // The cases sit at the edges of grouping: 999 needs no comma and 1000 the first, 10100000
    // keeps the zeros inside its groups, and -100 must not get a comma straight after its sign.
    const SCase cases[] = {{0, ": 0 gold\n"},
                           {999, ": 999 gold\n"},
                           {1000, ": 1,000 gold\n"},
                           {20000, ": 20,000 gold\n"},
                           {10100000, ": 10,100,000 gold\n"},
                           {-1234567, ": -1,234,567 gold\n"},
                           {-100, ": -100 gold\n"}};
    for (const SCase& c : cases)
    {
        World::GetHaendler(1)->money = c.money;
        const std::string text = CRunSummary::Format({}, 1);
        // The town name followed by a colon occurs in the line of the player's house, not in the
        // town list, where a line break follows it.
        EXPECT_NE(text.find(std::string("Santo Domingo") + c.shown), std::string::npos) << c.money << "\n" << text;
    }
}

// The house's five newest messages follow the count, newest first whatever their order in the log book, each as
// its date, headline and body in the world's own words; the chronicle's news is not the house's, and follows the
// log book with who sent each entry.
TEST_F(RunSummaryTest, TheHousesNewestLogBookEntriesAndTheChronicleFollowTheCountInWords)
{
    CSampleWorldApplication sample;
    ASSERT_TRUE(sample.Application().Startup());
    MakeWorld();
    struct SEntry
    {
        std::uint16_t type;
        std::uint8_t day, month;
        std::vector<std::uint8_t> bytes;
    };
    // Seven entries, deliberately out of date order. Sorted, they run 14, 12 and 10 March, 20 and
    // 3 February, then 5 and 1 January; the last two fall outside the five shown.
    const SEntry entries[] = {
        {19, 1, 1, {250, 0, 0, 0}}, {302, 3, 2, {1}}, {304, 10, 3, {0, 3, 1}}, {6, 20, 2, {}}, {7, 14, 3, {4}},
        {310, 5, 1, {0, 0}},        {100, 12, 3, {}}};
    CNachrichtenListe& pool = CNachrichtenListe::Get();
    for (const SEntry& e : entries)
    {
        CNachricht m;
        m.type = e.type;
        m.senderKind = 4;
        m.day = e.day;
        // The unread mark shares the month's byte, so the summary must strip it to print the
        // month's name.
        m.month = e.month | CNachricht::UnreadMark;
        m.year = 1571;
        for (std::size_t i = 0; i < e.bytes.size(); ++i)
            m.parameters[i] = e.bytes[i];
        // Each entry gets both texts, but just the one of type 100 shows them; the other expected
        // lines are worded from type and parameters.
        m.SetText1(u"Deliver it to San Juan.");
        m.SetText2(u"A letter");
        ASSERT_NE(pool.AddForTrader(1, m), CNachrichtenListe::NoRecord);
    }
    CNachricht news;
    news.type = 302;
    news.senderKind = 4;
    // The chronicle dates its news by the world's calendar, which a world made here does not keep.
    CNachricht* dated = pool.GetRecord(pool.Add(CNachrichtenListe::Chronicle, news));
    ASSERT_NE(dated, nullptr);
    // Set on the stored record after adding it, so that the date given here is the one that stays.
    dated->day = 15;
    dated->month = 3;
    dated->year = 1571;

    const std::vector<std::string> lines = Lines(CRunSummary::Format({}, 1));
    // The count of 8 takes in the seven house messages and the one chronicle entry.
    const std::vector<std::string> expected = {"Log-book entries: 8",
                                               "Your log book, newest first:",
                                               "  14 March 1571, News: Prices are rising.",
                                               "  12 March 1571, A letter: Deliver it to San Juan.",
                                               "  10 March 1571: England and Spain are at war.",
                                               "  20 February 1571, A storm has struck your convoy.",
                                               "  3 February 1571: The Spanish treasure fleet gathers in San Juan.",
                                               "The chronicle, newest first:",
                                               "  15 March 1571, The Crown: The Spanish treasure fleet gathers in "
                                               "Santo Domingo.",
                                               "Battles between computer sides in this run: 0"};
    const auto count = std::find(lines.begin(), lines.end(), expected[0]);
    ASSERT_NE(count, lines.end());
    // Makes sure enough lines follow the count before the loop indexes past it.
    ASSERT_GE(lines.end() - count, static_cast<std::ptrdiff_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(count[static_cast<std::ptrdiff_t>(i)], expected[i]);
}
