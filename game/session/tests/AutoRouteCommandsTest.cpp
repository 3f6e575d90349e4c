// The automatic-route and trading-post commands against a small world made here.
#include "AutoRouteCommands.h"
#include "Autoorder.h"
#include "CommandTable.h"
#include "CommandTestSupport.h"
#include "Gewerbe.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "SessionFakes.h"
#include "WorldSignals.h"

#include "../../Simulation/tests/TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace
{
using namespace TradeWorld;

using NWare::FISCH;
using NWare::GETREIDE;
// One value per ware, from which the tests work out the limits of a fresh trade table: -11 times
// the value for selling and -9 times for buying. Ware 4 has 37, so its fresh limits are -407 and
// -333.
constexpr std::int32_t Base[20] = {8, 20, 26, 20, 37, 30, 24, 14, 4, 40, 80, 20, 40, 13, 10, 50, 30, 20, 40, 0};

// Takes the record by value, so whatever a handler writes back is lost with the copy. Tests that
// look at the record afterwards call ExecuteCommand themselves.
void Exec(CommandRecord r)
{
    ExecuteCommand(r);
}

// Runs the commands through the real dispatcher on a world of three towns, one player and one
// convoy with a single ship. The world and the command table are global, so both are emptied
// before and after each test. The convoy starts without stops; tests add them by command and read
// the chain back with Towns and Stops.
class AutoRouteCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        CCommandTable::Instance().Clear();
        RegisterAutoRouteCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        // The slot captures this fixture, so TearDown has to disconnect it before the object goes
        // away.
        created = World::Signals().autoRouteCreated.connect([this](std::uint32_t k, std::uint32_t stop)
                                                            { createdStops.emplace_back(k, stop); });
        AddTown();
        AddTown();
        AddTown();
        trader = &AddPlayer(100000);
        convoy = &AddConvoy(0, static_cast<std::uint8_t>(trader->ownIndex), {SCHIFF_FLEUTE});
    }
    void TearDown() override
    {
        created.disconnect();
        CCommandTable::Instance().Clear();
        World::Reset();
    }

    // The towns of the convoy's stops, first to last.
    std::vector<std::uint8_t> Towns() const
    {
        std::vector<std::uint8_t> towns;
        // The walk follows the next indices until one names no stop. The limit of 100 ends it
        // should a broken chain run in a circle, so the test fails on the comparison instead of
        // hanging.
        for (std::uint16_t o = convoy->autoorder; World::GetAutoorder(o) != nullptr && towns.size() < 100;
             o = World::GetAutoorder(o)->next)
            towns.push_back(World::GetAutoorder(o)->town);
        return towns;
    }
    std::vector<std::uint16_t> Stops() const
    {
        std::vector<std::uint16_t> stops;
        for (std::uint16_t o = convoy->autoorder; World::GetAutoorder(o) != nullptr && stops.size() < 100;
             o = World::GetAutoorder(o)->next)
            stops.push_back(o);
        return stops;
    }
    // Goes through the append command rather than building the chain by hand, so each stop added
    // here also lands in createdStops.
    void AddStops(std::initializer_list<std::uint8_t> towns)
    {
        for (std::uint8_t t : towns)
        {
            CommandRecord r = Make(CmdAutoRouteAppendStop, convoy->index);
            r.SetU8(8, t);
            Exec(r);
        }
    }

    CTestNetGame session;
    SigC::Connection created;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> createdStops;
    CHaendler* trader = nullptr;
    CKonvoi* convoy = nullptr;
};

TEST_F(AutoRouteCommandsTest, AppendOnAConvoyWithoutStopsEqualsInsert)
{
    CommandRecord r = Make(CmdAutoRouteAppendStop, convoy->index);
    r.SetU8(8, 2);
    Exec(r);
    const std::vector<std::uint16_t> appended = Stops();
    const auto appendedSignal = createdStops;

    // With the only stop deleted the convoy is back at an empty chain, and the insert is expected
    // to take the same record index again. That is what allows the two stop lists and the two
    // signals to be compared for equality.
    World::DeleteAutoorder(convoy->autoorder);
    createdStops.clear();
    r.type = CmdAutoRouteInsertStop;
    Exec(r);
    EXPECT_EQ(Stops(), appended);
    EXPECT_EQ(Towns(), std::vector<std::uint8_t>{2});
    EXPECT_EQ(createdStops, appendedSignal);
    ASSERT_EQ(createdStops.size(), 1u);
    EXPECT_EQ(createdStops[0], std::make_pair(std::uint32_t{convoy->index}, std::uint32_t{appended[0]}));
    const CAutoorder& stop = *World::GetAutoorder(appended[0]);
    EXPECT_EQ(stop.ownIndex, appended[0]);
    EXPECT_EQ(stop.stage, CAutoorder::ST_ANKUNFT);
}

TEST_F(AutoRouteCommandsTest, AppendGoesLastInsertGoesFirstAndThePoolGrows)
{
    AddStops({0, 1, 2, 0, 1, 2, 0, 1, 2}); // more than the first 8 records
    CommandRecord r = Make(CmdAutoRouteInsertStop, convoy->index);
    r.SetU8(8, 1);
    Exec(r);
    EXPECT_EQ(Towns(), (std::vector<std::uint8_t>{1, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(createdStops.size(), 10u);

    // No convoy has index 999, so the count must stay at the ten signals of nine appends and one
    // insert.
    r = Make(CmdAutoRouteAppendStop, 999);
    r.SetU8(8, 1);
    Exec(r);
    EXPECT_EQ(createdStops.size(), 10u) << "a stale convoy adds nothing";
}

TEST_F(AutoRouteCommandsTest, RemoveTheFirstStopUnsetsTheRouteStart)
{
    AddStops({0, 1});
    // Arbitrary values that differ from the unset ones, so that a reset can be told from fields
    // that were never touched.
    convoy->autoRouteStart = 5;
    convoy->autoRouteSum1 = 7;
    CommandRecord r = Make(CmdAutoRouteRemove);
    // The second stop goes first: removing it must leave the start time at 5. Only the removal of
    // the first stop, below, unsets the start and clears the sum.
    r.SetU16(4, Stops()[1]);
    Exec(r);
    EXPECT_EQ(Towns(), std::vector<std::uint8_t>{0});
    EXPECT_EQ(convoy->autoRouteStart, 5u);
    r.SetU16(4, Stops()[0]);
    Exec(r);
    EXPECT_TRUE(Towns().empty());
    EXPECT_EQ(convoy->autoRouteStart, 0xFFFFFFFFu);
    EXPECT_EQ(convoy->autoRouteSum1, 0u);
}

// The amount field is expected in the stop's priceLimit and the limit field in its amountLimit.
// With a limit of 0 both are stored as 0, yet the amount is still remembered for the trader: a
// positive one in slot 0, a negative one in slot 1.
struct EditCase
{
    const char* name;
    std::uint16_t amount, limit;
    std::int16_t wantPrice, wantAmount;
    std::int16_t wantRemembered[2];
};

TEST_F(AutoRouteCommandsTest, EditStoresAmountsOnlyWithALimitAndRemembersBySign)
{
    trader->CreateStatistics();
    const EditCase cases[] = {
        {"positive", 120, 30, 120, 30, {120, 0}},
        {"negative", static_cast<std::uint16_t>(-50), 10, -50, 10, {0, -50}},
        {"no limit", 120, 0, 0, 0, {120, 0}},
    };
    for (const EditCase& c : cases)
    {
        AddStops({0});
        // Cleared for each case, or the 120 remembered by the first would still stand in slot 0
        // during the second.
        trader->GetStatistics()->wareLimits[FISCH] = {0, 0};
        CommandRecord r = Make(CmdAutoRouteEdit);
        // 65534 stands for the first stop of the convoy named at offset 6. The handler replaces it
        // with the real index, which is why the record itself is executed here and not a copy.
        r.SetU16(4, 65534);
        r.SetU16(6, convoy->index);
        r.SetU16(8, c.amount);
        r.SetU16(10, c.limit);
        r.SetU8(12, 2);
        r.SetU8(13, AUTOORDER_UNLOAD_ALL);
        r.SetU8(14, 0);
        r.SetU8(15, FISCH);
        r.SetU8(16, static_cast<std::uint8_t>(trader->ownIndex));
        r.SetU8(17, 1);
        const std::uint16_t first = convoy->autoorder;
        ExecuteCommand(r);
        EXPECT_EQ(r.GetU16(4), first) << c.name << ": the first stop is written back";
        const CAutoorder& stop = *World::GetAutoorder(first);
        EXPECT_EQ(stop.town, 2) << c.name;
        EXPECT_EQ(stop.flags, AUTOORDER_UNLOAD_ALL) << c.name;
        EXPECT_EQ(stop.priceLimit[FISCH], c.wantPrice) << c.name;
        EXPECT_EQ(stop.amountLimit[FISCH], c.wantAmount) << c.name;
        EXPECT_EQ(stop.wareOrder[0], FISCH) << c.name;
        EXPECT_EQ(trader->GetStatistics()->wareLimits[FISCH][0], c.wantRemembered[0]) << c.name;
        EXPECT_EQ(trader->GetStatistics()->wareLimits[FISCH][1], c.wantRemembered[1]) << c.name;
        // Leaves the chain empty, so that the next case's new stop is the first one again.
        World::DeleteAutoorder(first);
    }
}

TEST_F(AutoRouteCommandsTest, EditIgnoresAFreeStopAndAConvoyWithoutOne)
{
    AddStops({0});
    const std::uint16_t first = convoy->autoorder;
    World::DeleteAutoorder(first);
    // Three ways to name no usable stop: an index whose record was freed, the first stop of a
    // convoy that has none, and 65535. The freed record must keep its free mark each time, so town
    // 2 may not be written into it.
    for (std::uint16_t stop : {first, std::uint16_t{65534}, std::uint16_t{65535}})
    {
        CommandRecord r = Make(CmdAutoRouteEdit);
        r.SetU16(4, stop);
        r.SetU16(6, convoy->index);
        r.SetU8(12, 2);
        r.SetU16(10, 5);
        ExecuteCommand(r);
        EXPECT_EQ(World::GetAutoorder(first)->town, CAutoorder::FreeTown) << stop;
    }
}

// a2 turns the route on or off. An a3 of 0 or 1 sets the repeat flag and 2 leaves it as it is. In
// the new-building state the command changes nothing at all, not even the flag.
struct StartCase
{
    const char* name;
    std::uint8_t state;
    std::uint32_t a2, a3;
    bool wantActive, wantRepeat, wantStartSet;
};

TEST_F(AutoRouteCommandsTest, StartByConvoyState)
{
    const StartCase cases[] = {
        {"in harbour", WARTEND, 1, 1, true, true, true},
        {"repairing", 2, 1, 0, true, false, true},
        {"new building leaves even the repeat flag", NEUBAU, 1, 1, false, false, false},
        {"stop", WARTEND, 0, 1, false, true, false},
        {"a3 of 2 leaves the repeat flag", 3, 1, 2, true, false, true},
    };
    AddStops({0, 1});
    World::SetGameTime(1234);
    for (const StartCase& c : cases)
    {
        // Every case starts from an unset start time and a sum of 9. A start must turn them into
        // 1234 and 0, while a stop or a refused command must leave both.
        convoy->autoRoute = false;
        convoy->autoRouteOption = false;
        convoy->autoRouteStart = 0xFFFFFFFFu;
        convoy->autoRouteSum1 = 9;
        convoy->state = c.state;
        Exec(Make(CmdAutoRouteStart, convoy->index, c.a2, c.a3));
        EXPECT_EQ(convoy->autoRoute, c.wantActive) << c.name;
        EXPECT_EQ(convoy->autoRouteOption, c.wantRepeat) << c.name;
        EXPECT_EQ(convoy->autoRouteStart, c.wantStartSet ? 1234u : 0xFFFFFFFFu) << c.name;
        EXPECT_EQ(convoy->autoRouteSum1, c.wantStartSet ? 0u : 9u) << c.name;
    }
}

TEST_F(AutoRouteCommandsTest, StartKeepsARunningRoutesStartTime)
{
    AddStops({0});
    convoy->state = 2;
    // A start time that is already set marks a route under way; starting it again must not move 77
    // to the current game time.
    convoy->autoRouteStart = 77;
    Exec(Make(CmdAutoRouteStart, convoy->index, 1, 5));
    EXPECT_TRUE(convoy->autoRoute);
    EXPECT_EQ(convoy->autoRouteStart, 77u);
}

TEST_F(AutoRouteCommandsTest, NotifyOnlyForTheLocalTrader)
{
    int notified = 0;
    SigC::Connection c = World::Signals().autoRouteNotify.connect([&notified] { ++notified; });
    session.SetLocalTraderIndex(3);
    // The command goes to trader 2 while the local trader is 3, so the signal stays silent until
    // the second command names 3.
    Exec(Make(CmdAutoRouteNotify, 2));
    EXPECT_EQ(notified, 0);
    Exec(Make(CmdAutoRouteNotify, 3));
    EXPECT_EQ(notified, 1);
    c.disconnect();
}

// Direction 0 moves the named stop one place later and 1 one place earlier. At the end of the
// chain it would have to pass, the stop stays where it is.
struct ReorderCase
{
    const char* name;
    int named; // position of the named stop in the chain
    std::uint32_t direction;
    std::vector<std::uint8_t> want;
};

TEST_F(AutoRouteCommandsTest, ReorderMovesAStopOnePlace)
{
    const ReorderCase cases[] = {
        {"first later", 0, 0, {1, 0, 2}},  {"middle later", 1, 0, {0, 2, 1}},  {"last later", 2, 0, {0, 1, 2}},
        {"last earlier", 2, 1, {0, 2, 1}}, {"first earlier", 0, 1, {0, 1, 2}},
    };
    for (const ReorderCase& c : cases)
    {
        // Stops is read anew on each round because deleting the head makes the next stop the
        // first.
        while (!Stops().empty())
            World::DeleteAutoorder(Stops()[0]);
        AddStops({0, 1, 2});
        CommandRecord r = Make(CmdAutoRouteReorder, convoy->index, 0, c.direction);
        r.SetU16(8, Stops()[c.named]);
        ExecuteCommand(r);
        EXPECT_EQ(Towns(), c.want) << c.name;
    }
}

TEST_F(AutoRouteCommandsTest, ReorderCarriesTheStages)
{
    // s is the first stop, which moves behind n. From 2 and 0, s keeps 2 and n becomes 4; from 4
    // and 1, s drops to 0 and n keeps 1. The pairs 0 and 2, and 5 and 4, pass through unchanged.
    struct
    {
        std::uint8_t s, n, wantS, wantN;
    } cases[] = {{2, 0, 2, 4}, {0, 2, 0, 2}, {4, 1, 0, 1}, {5, 4, 5, 4}};
    for (auto c : cases)
    {
        while (!Stops().empty())
            World::DeleteAutoorder(Stops()[0]);
        AddStops({0, 1});
        CAutoorder& s = *World::GetAutoorder(Stops()[0]);
        CAutoorder& n = *World::GetAutoorder(Stops()[1]);
        s.stage = c.s;
        n.stage = c.n;
        CommandRecord r = Make(CmdAutoRouteReorder, convoy->index);
        r.SetU16(8, s.ownIndex);
        ExecuteCommand(r);
        EXPECT_EQ(Towns(), (std::vector<std::uint8_t>{1, 0}));
        EXPECT_EQ(s.stage, c.wantS) << int(c.s) << "/" << int(c.n);
        EXPECT_EQ(n.stage, c.wantN) << int(c.s) << "/" << int(c.n);
    }
}

TEST_F(AutoRouteCommandsTest, ReorderIgnoresAStopOfAnotherConvoy)
{
    CKonvoi& other = AddConvoy(0, static_cast<std::uint8_t>(trader->ownIndex), {SCHIFF_FLEUTE});
    AddStops({0, 1});
    // The command names the second convoy but a stop from the first one's chain, and that chain
    // must keep its order.
    CommandRecord r = Make(CmdAutoRouteReorder, other.index);
    r.SetU16(8, Stops()[0]);
    ExecuteCommand(r);
    EXPECT_EQ(Towns(), (std::vector<std::uint8_t>{0, 1}));
}

// Adds a trading post of the trader in town 1 to the world of the route tests. Town 2 stays
// without one, for the commands that must find nothing.
class KontorCommandsTest : public AutoRouteCommandsTest
{
protected:
    void SetUp() override
    {
        AutoRouteCommandsTest::SetUp();
        // The last argument asks for the post to be made if there is none; with false, as used
        // further down, the call only looks it up.
        post = World::GetKontor(trader->ownIndex, 1, true);
        ASSERT_NE(post, nullptr);
    }
    // Price and units go into a1 and a2 as unsigned words and are read back with their sign. The
    // town is always 1, where the post stands.
    CommandRecord Order(CommandType type, std::int32_t price, std::int32_t units, std::uint8_t ware)
    {
        CommandRecord r = Make(type, static_cast<std::uint32_t>(price), static_cast<std::uint32_t>(units));
        r.SetU8(12, 1);
        r.SetU8(13, static_cast<std::uint8_t>(trader->ownIndex));
        r.SetU8(14, ware);
        return r;
    }
    CKontor* post = nullptr;
};

struct OrderCase
{
    const char* name;
    CommandType type;
    std::int32_t price, units;
    std::int32_t wantAmount, wantLimit;
};

TEST_F(KontorCommandsTest, BuyAndSellOrdersOnAFreshTable)
{
    // The table has blocks of 20 wares each: sell amounts from 0, sell limits from 20, buy amounts
    // from 40 and buy limits from 60. Ware 4 of a buy order thus sits at 44 and 64.
    constexpr std::uint32_t w = 4;
    // One unit is stored as 1000, so 5 units give 5000. Huge counts stop at the largest whole
    // thousand that fits 32 bits, 2147483000 either way. A negative sell amount turns the limit's
    // sign, 90 to -90. A buy order for nothing does so too, while a sell order for nothing keeps
    // 90. Without a positive price the fresh limit stays.
    const OrderCase cases[] = {
        {"sell, no price", CmdKontorSetSellOrder, 0, 0, 0, -11 * Base[w]},
        {"sell 5 at 120", CmdKontorSetSellOrder, 120, 5, 5000, 120},
        {"sell none at 90", CmdKontorSetSellOrder, 90, 0, 0, 90},
        {"sell a huge amount", CmdKontorSetSellOrder, 90, std::numeric_limits<std::int32_t>::max(), 2147483000, 90},
        {"sell a huge negative amount", CmdKontorSetSellOrder, 90, std::numeric_limits<std::int32_t>::min(),
         -2147483000, -90},
        {"buy none at 90", CmdKontorSetBuyOrder, 90, 0, 0, -90},
        {"buy 3 at 90", CmdKontorSetBuyOrder, 90, 3, 3000, 90},
        {"buy, no price", CmdKontorSetBuyOrder, -4, 2, 2000, -9 * Base[w]},
    };
    for (const OrderCase& c : cases)
    {
        // The command has to create the table itself, so each case begins without one and is
        // judged against fresh values only.
        post->tradeTable.reset();
        Exec(Order(c.type, c.price, c.units, w));
        ASSERT_TRUE(post->tradeTable) << c.name;
        const auto& t = *post->tradeTable;
        const int amountAt = c.type == CmdKontorSetBuyOrder ? 40 : 0;
        EXPECT_EQ(t[amountAt + w], c.wantAmount) << c.name;
        EXPECT_EQ(t[amountAt + 20 + w], c.wantLimit) << c.name;
        // The order may touch its own two entries and no others. Both amount blocks must still be
        // 0 and the limits at their fresh values, for example -11 * 8 = -88 at entry 20.
        for (int e = 0; e < CKontor::TradeTableSize; ++e)
        {
            if (e == amountAt + int(w) || e == amountAt + 20 + int(w))
                continue;
            const int ware = e % 20;
            const std::int32_t fresh = e < 20 || (e >= 40 && e < 60) ? 0 : e < 40 ? -11 * Base[ware] : -9 * Base[ware];
            EXPECT_EQ(t[e], fresh) << c.name << " entry " << e;
        }
    }
}

TEST_F(KontorCommandsTest, ASwitchedOffOrderKeepsItsLimit)
{
    Exec(Order(CmdKontorSetBuyOrder, 90, 3, GETREIDE));
    // A price of 0 turns the stored 90 into -90. Sending it a second time must leave -90 and
    // neither flip the sign back nor restore the fresh limit.
    Exec(Order(CmdKontorSetBuyOrder, 0, 3, GETREIDE));
    EXPECT_EQ((*post->tradeTable)[60 + GETREIDE], -90);
    Exec(Order(CmdKontorSetBuyOrder, 0, 3, GETREIDE));
    EXPECT_EQ((*post->tradeTable)[60 + GETREIDE], -90);
}

TEST_F(KontorCommandsTest, OrdersWithoutAPostOrWareAreIgnored)
{
    // Wares run from 0 to 19, so 20 is the first number past the end. It must be refused before a
    // table is made.
    CommandRecord r = Order(CmdKontorSetSellOrder, 90, 3, 20);
    Exec(r);
    EXPECT_FALSE(post->tradeTable) << "ware 20";
    r = Order(CmdKontorSetSellOrder, 90, 3, 0);
    r.SetU8(12, 2); // no post of the trader there
    Exec(r);
    EXPECT_FALSE(post->tradeTable);
    // Looked up without creating, since the point is that the refused order did not make a post in
    // town 2 either.
    EXPECT_EQ(World::GetKontor(trader->ownIndex, 2, false), nullptr);
}

// The post's own trade with its town is booked as ordinary trade, not as an automatic order's.
TEST_F(KontorCommandsTest, TradeGoodsGoesBothWaysAndIgnoresTheMostNegativeAmount)
{
    // The town goes from 5000 to 3000 with the first trade and to 4000 with the second, while the
    // post goes to 2000 and then 1000.
    World::GetStadt(1)->stock.amount[GETREIDE] = 5000;
    trader->CreateStatistics();
    const CHaendlerStatistik& booked = *trader->GetStatistics();
    auto trade = [this](std::int32_t amount)
    {
        CommandRecord r = Make(CmdKontorTradeGoods, 0, static_cast<std::uint32_t>(amount));
        r.SetU16(4, post->ownIndex);
        r.SetU8(6, GETREIDE);
        Exec(r);
    };
    trade(2000);
    EXPECT_EQ(post->stock.amount[GETREIDE], 2000);
    const std::int32_t money = trader->money;
    EXPECT_LT(money, 100000);
    // The price is not written down here: the booked sum is compared with the money that really
    // left the trader.
    EXPECT_EQ(booked.CounterAt(CHaendlerStatistik::TradeAExpense), 100000 - money);
    EXPECT_EQ(booked.CounterAt(CHaendlerStatistik::TradeBExpense), 0);
    trade(-1000);
    EXPECT_EQ(post->stock.amount[GETREIDE], 1000);
    EXPECT_GT(trader->money, money);
    EXPECT_EQ(booked.CounterAt(CHaendlerStatistik::TradeAIncome), trader->money - money);
    EXPECT_EQ(booked.CounterAt(CHaendlerStatistik::TradeBIncome), 0);
    const std::int32_t before = trader->money;
    // The most negative 32-bit number has no positive counterpart, so it cannot be turned into an
    // amount to sell and must change nothing.
    trade(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(post->stock.amount[GETREIDE], 1000);
    EXPECT_EQ(trader->money, before);
    EXPECT_EQ(World::GetStadt(1)->stock.amount[GETREIDE], 4000);
}

// The flag's bit counts round the word's 32 bits and the mode keeps its two bits, whatever the byte holds.
TEST_F(KontorCommandsTest, FlagAndModeFoldTheirValuesAndPercentsWrap)
{
    // The cases build on each other, as the flags are not cleared in between. Bit 33 counts as 33
    // - 32 = 1 and gives 0x80000003; 255 counts as 31 and clears the top bit, leaving 3; 64 counts
    // as 0 and leaves 2. Clearing bit 0 once more changes nothing.
    struct
    {
        std::uint8_t bit, set;
        std::uint32_t want;
    } flags[] = {
        {0, 1, 1},          {31, 1, 0x80000001u}, {33, 1, 0x80000003u}, {255, 0, 0x00000003u}, {64, 0, 0x00000002u},
        {0, 0, 0x00000002u}};
    for (auto f : flags)
    {
        CommandRecord r = Make(CmdKontorSetFlag);
        r.SetU8(4, 1);
        r.SetU8(5, static_cast<std::uint8_t>(trader->ownIndex));
        r.SetU8(6, f.bit);
        r.SetU8(7, f.set);
        Exec(r);
        EXPECT_EQ(post->flags, f.want) << int(f.bit);
    }
    // Only the lowest two bits count: 4 becomes 0, 6 becomes 2 and 255 becomes 3.
    struct
    {
        std::uint8_t mode, want;
    } modes[] = {{3, 3}, {4, 0}, {255, 3}, {6, 2}, {0, 0}};
    for (auto m : modes)
    {
        CommandRecord r = Make(CmdKontorSetMode);
        r.SetU8(4, static_cast<std::uint8_t>(trader->ownIndex));
        r.SetU8(8, 1);
        r.SetU8(12, m.mode);
        Exec(r);
        EXPECT_EQ(post->mode, m.want) << int(m.mode);
    }
    // Two businesses in one chain, kind 3 before kind 7, so the handler has to walk past the first
    // to reach the second.
    post->businesses = std::make_unique<CGewerbe>(1);
    post->businesses->kind = 3;
    post->businesses->next = std::make_unique<CGewerbe>(1);
    post->businesses->next->kind = 7;
    // Values wrap at 101: 150 becomes 49, 100 stays and 101 becomes 0. The id picks the business
    // by kind and leaves the other alone; 9 matches neither, so both keep their earlier values.
    struct
    {
        std::uint32_t id, value;
        std::uint8_t want3, want7;
    } percents[] = {{7, 150, 100, 49}, {3, 100, 100, 49}, {3, 101, 0, 49}, {9, 20, 0, 49}};
    for (auto p : percents)
    {
        CommandRecord r = Make(CmdKontorSetPercent, 0, 0, p.id, p.value);
        r.SetU8(4, 1);
        r.SetU8(8, static_cast<std::uint8_t>(trader->ownIndex));
        Exec(r);
        EXPECT_EQ(post->businesses->outputPercent, p.want3) << p.id << " " << p.value;
        EXPECT_EQ(post->businesses->next->outputPercent, p.want7) << p.id << " " << p.value;
    }
}
} // namespace
