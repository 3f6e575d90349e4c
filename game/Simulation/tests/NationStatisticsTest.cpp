/*
 * Checks the population and ware statistics kept for four nations. DailyStep takes the date and
 * the towns from the shared world, notes the day's population, names a short and a surplus ware
 * per nation and, on the first of a month, adds an average to the history. The date therefore has
 * to be set before each step that depends on it. Load and Save are tested against records built
 * byte by byte, whose values reveal their own position.
 */
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "Kontor.h"
#include "NationStatistics.h"
#include "Stadt.h"
#include "TradeWorld.h"
#include "WorldState.h"
#include "WorldTestSupport.h"

#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes Saved(NationStatistics& s)
{
    CByteWriter out;
    s.Save(out);
    return out.Take();
}

// A record of count monthly values, day counter and start tick as given.
Bytes Record(std::uint16_t count, std::uint8_t dayCounter, std::size_t dailyBlock = 512, bool oldExtra = false)
{
    CByteWriter out;
    for (std::size_t i = 0; i < dailyBlock / 4; ++i)
        out.U32(static_cast<std::uint32_t>(i));
    for (int n = 0; n < 4; ++n)
    {
        out.U8(static_cast<std::uint8_t>(n));
        out.U8(static_cast<std::uint8_t>(10 + n));
    }
    out.U8(dayCounter);
    if (oldExtra)
        out.U8(0xEE);
    out.U32(123456);
    out.U16(count);
    for (std::uint16_t i = 0; i < count; ++i)
        for (int n = 0; n < 4; ++n)
            out.U32(i * 4u + static_cast<std::uint32_t>(n));
    return out.Take();
}

class NationStatisticsTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        stats.Reset();
    }
    void TearDown() override
    {
        stats.Reset();
        WorldTestBase::TearDown();
    }
    // Sets the clock and the calendar fields derived from it together, so that the two cannot
    // disagree.
    static void SetDate(GameTime clock)
    {
        WorldState& w = TheWorldState();
        w.clock = clock;
        GameTimeToDate(clock, w.day, w.month, w.year);
    }

    NationStatistics stats;
};
} // namespace

TEST_F(NationStatisticsTest, MonthlyRecordsAverageTheDaysSinceTheLastOne)
{
    CStadt& town = TradeWorld::AddTown(2);
    const GameTime start = FirstTickOfYear(1600);
    SetDate(start);
    town.population = 1;
    // Starting a game already notes the first day: the counter is 1 and day 31, the newest, holds
    // the population of 1.
    stats.StartNewGame();
    EXPECT_EQ(stats.GetRecordCount(), 0);
    EXPECT_EQ(stats.GetDayCounter(), 1);
    EXPECT_EQ(stats.GetStartTick(), start);
    EXPECT_EQ(stats.GetDailyPopulation(2, 31), 1u);
    // Days 2 January to 1 February and on to 1 March, the population rising by one a day.
    for (std::uint32_t day = 1; day <= 59; ++day)
    {
        SetDate(start + day * TicksPerDay);
        town.population = static_cast<std::uint16_t>(day + 1);
        stats.DailyStep();
        if (day == 31)
        {
            ASSERT_EQ(stats.GetRecordCount(), 1);
            // The start day counts too, so 32 values are averaged: 528 / 32 = 16.5, cut to 16. The
            // counter then returns to 0, and the next average begins with 2 February.
            EXPECT_EQ(stats.GetRecord(0)[2], (1u + 32u) * 32u / 2u / 32u); // 1 to 32 over 32 days
            EXPECT_EQ(stats.GetRecord(0)[0], 0u);
            EXPECT_EQ(stats.GetDayCounter(), 0);
        }
    }
    ASSERT_EQ(stats.GetRecordCount(), 2);
    EXPECT_EQ(stats.GetRecord(1)[2], (33u + 60u) * 28u / 2u / 28u); // 2 February to 1 March: 28 days
    EXPECT_EQ(stats.GetCapacity(), 256);
}

TEST_F(NationStatisticsTest, ShortageAndSurplusWares)
{
    struct SCase
    {
        const char* name;
        std::int32_t stock; // in days of need
        std::uint8_t shortage;
        std::uint8_t surplus;
    };
    // All wares are equally well stocked, so the first, ware 0, wins the tie; 255 means none. Ten
    // days of stock is neither short nor surplus.
    for (const SCase& c : {SCase{"nothing in store", 0, 0, 255}, SCase{"ten days", 10, 255, 255},
                           SCase{"plenty", 30, 255, 0}})
    {
        World::Reset();
        CStadt& town = TradeWorld::AddTown(1);
        for (int w = 0; w < 19; ++w)
        {
            town.popConsumption[w] = 100;
            // Wares 10 to 13 need twice the stock for the same number of days.
            town.stock.amount[w] = c.stock * (w >= 10 && w <= 13 ? 200 : 100);
        }
        stats.DailyStep();
        EXPECT_EQ(stats.GetShortageWare(1), c.shortage) << c.name;
        EXPECT_EQ(stats.GetSurplusWare(1), c.surplus) << c.name;
        EXPECT_EQ(stats.GetShortageWare(0), 255) << c.name; // no towns, no need
    }
}

TEST_F(NationStatisticsTest, TradingPostsAddTheirDailyUseToTheNeed)
{
    CStadt& town = TradeWorld::AddTown(0);
    CHaendler& house = TradeWorld::AddPlayer(0);
    World::AddKontor(house.ownIndex, 0);
    CKontor* post = World::GetKontor(house.ownIndex, 0, false);
    ASSERT_NE(post, nullptr);
    for (int w = 0; w < 19; ++w)
    {
        town.popConsumption[w] = 100;
        town.stock.amount[w] = 1000 * (w >= 10 && w <= 13 ? 2 : 1); // ten days for the town alone
    }
    // Ware 7 now needs 100 + 200 a day, so 1000 last a little over three days while the others
    // keep ten.
    post->stock.dailyUse[7] = 200; // a third of the need: three days
    stats.DailyStep();
    EXPECT_EQ(stats.GetShortageWare(0), 7);
}

TEST_F(NationStatisticsTest, SavedRecordsLoadWithRoomForMore)
{
    const Bytes record = Record(300, 4);
    CByteReader in(record);
    stats.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(stats.GetRecordCount(), 300);
    // Loading leaves room for 256 more records: 300 + 256 = 556.
    EXPECT_EQ(stats.GetCapacity(), 556);
    EXPECT_EQ(stats.GetRecord(299)[3], 299u * 4 + 3);
    EXPECT_EQ(stats.GetDayCounter(), 4);
    EXPECT_EQ(stats.GetStartTick(), 123456u);
    EXPECT_EQ(stats.GetShortageWare(2), 2);
    EXPECT_EQ(stats.GetSurplusWare(2), 12);
    EXPECT_EQ(Saved(stats), record);
    EXPECT_EQ(stats.GetSaveSize(), record.size());
}

TEST_F(NationStatisticsTest, OldRecordsSkipTheLongDailyBlockAndTheExtraByte)
{
    // The old daily block is 8192 bytes, of which the first 512 are kept. Its values count up from
    // 0, so the last one kept is 127. If the extra byte were not passed over, the start tick and
    // the record count would be read one byte off.
    const Bytes record = Record(2, 3, 8192, true);
    CByteReader in(record);
    stats.Load(in, 4);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(stats.GetDailyPopulation(3, 31), 127u);
    EXPECT_EQ(stats.GetDayCounter(), 3);
    EXPECT_EQ(stats.GetRecordCount(), 2);
}

TEST_F(NationStatisticsTest, HostileRecordsAreRefusedAndChangeNothing)
{
    const Bytes good = Record(2, 3);
    CByteReader first(good);
    stats.Load(first, 502);
    const Bytes before = Saved(stats);
    // The daily block holds 32 days per nation, and day counters of 32 and 255 are refused.
    std::vector<Bytes> hostile = {Record(2, 32), Record(2, 255)};
    Bytes tooMany = Record(2, 3);
    tooMany[525] = 0xFF; // 65535 records claimed, two there
    tooMany[526] = 0xFF;
    hostile.push_back(tooMany);
    // The cuts fall before the first byte, inside the daily block, just before the day counter,
    // between the two bytes of the record count and one byte before the end.
    for (std::size_t cut : {std::size_t{0}, std::size_t{100}, std::size_t{520}, std::size_t{526}, good.size() - 1})
        hostile.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    for (const Bytes& h : hostile)
    {
        CByteReader in(h);
        try
        {
            stats.Load(in, 502);
            ADD_FAILURE() << "taken: " << h.size();
        }
        catch (const CExeptInfo& error)
        {
            EXPECT_STREQ(error.GetMessage(), "Statistik");
        }
        EXPECT_EQ(Saved(stats), before);
    }
}

TEST_F(NationStatisticsTest, MissingHistorySavesAsNoRecords)
{
    SetDate(FirstTickOfYear(1600) + 5 * TicksPerDay);
    // No game was started, so there is no history, and 6 January closes no month. The save is the
    // fixed 527 bytes with no records behind them.
    stats.DailyStep();
    EXPECT_EQ(stats.GetSaveSize(), 527u);
    const Bytes saved = Saved(stats);
    EXPECT_EQ(saved.size(), 527u);
    EXPECT_EQ(saved[520], 1); // the day counter
}
