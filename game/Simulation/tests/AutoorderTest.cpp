// Automatic trade routes: the stop record, its stages in a harbour, the choice of the next stop and the circuit
// report, on worlds made in memory.
#include "Autoorder.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "EreignisListe.h"
#include "ExeptInfo.h"
#include "FakeTextApplication.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "SeaListHead.h"
#include "TradeWorld.h"
#include "Ware.h"
#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
using namespace TradeWorld;

// A cargo slot of this file's own, apart from the wares' numbers.
constexpr std::uint32_t kAutoorderSlotTwo = 2;
using NWare::GETREIDE;

// Gives each test an empty event list and message list and a clock at day 100, which leaves room
// to date the start of a circuit some days back. The lists are shared by the whole process, so
// they are emptied both before and after a test.
class AutoorderTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        World::SetGameTime(100 * 512);
    }
    void TearDown() override
    {
        // The lists are emptied while the world still exists; the base class takes that down last.
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        WorldTestBase::TearDown();
    }

    // A player's house with a convoy of a manned Fleute in town 0 of two towns.
    CKonvoi& MakeConvoy()
    {
        // The two towns get the indices 0 and 1, which the tests use as plain numbers.
        AddTownAt(100, 100);
        AddTownAt(600, 100);
        CHaendler& h = AddPlayer(100000);
        CKonvoi& c = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});
        for (CSchiff* s : c.GetShips())
            s->crew = CSchiff::TypeValues(s->type).maxCrew;
        // The figures are recalculated once the crew is aboard. Morale and condition are set
        // afterwards, because RecalcCapacity works out the condition itself and would replace the
        // 100.
        c.RecalcCapacity();
        c.morale = CKonvoi::ClearedMorale;
        c.condition = 100;
        c.autoRoute = true;
        return c;
    }

    // A route of stops in the given towns, each stop active and its stage 0.
    std::vector<std::uint16_t> MakeRoute(CKonvoi& c, std::initializer_list<std::uint8_t> towns)
    {
        // Returns the indices of the stops in route order, and the convoy points to the first of
        // them. The list of towns must not be empty. A town may occur more than once.
        std::vector<std::uint16_t> stops;
        for (std::uint8_t t : towns)
        {
            const std::uint16_t o = World::AddAutoorder();
            World::GetAutoorder(o)->town = t;
            World::GetAutoorder(o)->stage = CAutoorder::ST_ANKUNFT;
            if (!stops.empty())
                World::GetAutoorder(stops.back())->next = o;
            stops.push_back(o);
        }
        c.autoorder = stops.front();
        return stops;
    }

    static CAutoorder& Stop(std::uint16_t o) { return *World::GetAutoorder(o); }

    // The event that wakes this convoy again, found by the convoy index in its first two bytes, or
    // CEreignisListe::None when there is none.
    static std::uint16_t ActivationOf(const CKonvoi& c)
    {
        const std::uint16_t self = c.index;
        return CEreignisListe::Get().Find(EREIGNIS_AKTIVIERE_KONVOI,
                                          [self](const CEreignis& e) { return e.GetU16(0) == self; });
    }

    // The convoy has set sail for the town: its route ends there.
    static bool SailsFor(const CKonvoi& c, std::uint8_t town)
    {
        const CStadt* t = World::GetStadt(town);
        if (c.route == nullptr || c.route->Count() == 0 || t == nullptr || (c.state != AUSLAUF && c.state != AUF_SEE))
            return false;
        // The last point of the route must be the town's own position, not just a point near it.
        const SeaPoint end = (*c.route)[c.route->Count() - 1];
        return end.x == t->WholeX() && end.y == t->WholeY();
    }

    static std::vector<const CNachricht*> LogBook(const CHaendler& h)
    {
        std::vector<const CNachricht*> out;
        const CNachrichtenListe& list = CNachrichtenListe::Get();
        // 65535 ends the chain. The limit of 100 keeps a damaged chain from holding the test for
        // ever.
        for (std::uint16_t i = h.logBookHead; i != 65535 && out.size() < 100; i = list.GetRecord(i)->next)
            out.push_back(list.GetRecord(i));
        return out;
    }
};

// Fills up with zeros behind the wares given; more than 20 would run past the array.
std::array<std::uint8_t, 20> Order(std::initializer_list<std::uint8_t> wares)
{
    std::array<std::uint8_t, 20> out{};
    std::copy(wares.begin(), wares.end(), out.begin());
    return out;
}

std::array<std::uint8_t, 20> Identity()
{
    std::array<std::uint8_t, 20> out{};
    std::iota(out.begin(), out.end(), std::uint8_t{0});
    return out;
}
} // namespace

TEST_F(AutoorderTest, MoveWareKeepsAPermutationWithTheSettlersLast)
{
    // Moving ware 3 to position 0 pushes 0, 1 and 2 one place back; moving ware 0 to position 5
    // pulls 1 to 5 forward. A request that cannot be met leaves the order as it was.
    struct Case
    {
        const char* what;
        std::uint32_t ware, position;
        std::array<std::uint8_t, 20> expected;
    };
    const Case cases[] = {
        {"forward", 3, 0, Order({3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})},
        {"backward", 0, 5, Order({1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})},
        {"already there", 7, 7, Identity()},
        {"position past the list", 3, 20, Identity()},
        {"settlers cannot leave the end", 19, 0, Identity()},
    };
    for (const Case& c : cases)
    {
        CAutoorder o;
        o.MoveWare(c.ware, c.position);
        EXPECT_EQ(o.wareOrder, c.expected) << c.what;
    }
    // A damaged list is put right: each ware once, the missing ones behind in ascending order.
    CAutoorder damaged;
    // The 19 goes back to the end, the second 4 and the 30, which is no ware, are dropped, and 4,
    // 2, 0 stay in the order found. Ware 99 does not exist, so the call does no more than this
    // repair.
    damaged.wareOrder = Order({19, 4, 4, 30, 2});
    damaged.MoveWare(99, 0);
    EXPECT_EQ(damaged.wareOrder, Order({4, 2, 0, 1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST_F(AutoorderTest, RecordsOfThreeAndOneHundredFiveBytesRoundTrip)
{
    // This record has no town, which makes it a free one: the town byte and the link are saved,
    // three bytes in all.
    CAutoorder free;
    free.next = 0x1234;
    CAutoorder used;
    used.town = 7;
    used.next = 65535;
    used.flags = AUTOORDER_ACTIVE | AUTOORDER_SETTLERS;
    used.stage = CAutoorder::ST_REPARIERT;
    used.MoveWare(6, 1);
    used.priceLimit[4] = -50;
    used.priceLimit[18] = 321;
    used.amountLimit[4] = -3;
    used.amountLimit[0] = 5;
    for (const CAutoorder* original : {&free, &used})
    {
        CByteWriter out;
        original->Save(out);
        ASSERT_EQ(out.Data().size(), original->GetSaveSize());
        CAutoorder back;
        // A mark that Load must leave alone, as the check at the end of the loop shows.
        back.ownIndex = 9;
        CByteReader in(out.Data());
        back.Load(in);
        EXPECT_TRUE(in.AtEnd());
        // Saving the loaded record again and comparing the bytes covers the saved fields without
        // naming them one by one.
        CByteWriter again;
        back.Save(again);
        EXPECT_EQ(again.Data(), out.Data());
        EXPECT_EQ(back.ownIndex, 9) << "the index is the table's, not the record's";
    }
    EXPECT_EQ(free.GetSaveSize(), 3u);
    EXPECT_EQ(used.GetSaveSize(), 105u);
    // Byte 0 the town, 1-2 the link, then flags and stage, the order, the price and the amount limits.
    CByteWriter out;
    used.Save(out);
    const std::vector<std::uint8_t>& b = out.Data();
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[3], AUTOORDER_ACTIVE | AUTOORDER_SETTLERS);
    EXPECT_EQ(b[4], CAutoorder::ST_REPARIERT);
    // The order takes bytes 5 to 24, and MoveWare put ware 6 at position 1. The prices follow from
    // 25 with two bytes each, low byte first, so ware 4 lies at 33 and -50 gives 0xCE, 0xFF. The
    // amounts begin at 25 + 40 = 65 and end at 105.
    EXPECT_EQ(b[5 + 1], 6);
    EXPECT_EQ(b[25 + 8], static_cast<std::uint8_t>(-50));
    EXPECT_EQ(b[25 + 9], 0xFF);
    EXPECT_EQ(b[65], 5);
}

TEST_F(AutoorderTest, ShortUsedRecordIsRefusedAndChangesNothing)
{
    CAutoorder used;
    used.town = 3;
    used.priceLimit[2] = 10;
    CByteWriter out;
    used.Save(out);
    // The cuts fall within the link, right behind it, in the middle and one byte before the end.
    for (std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{50}, std::size_t{104}})
    {
        const std::vector<std::uint8_t> shortRecord(out.Data().begin(), out.Data().begin() + cut);
        CAutoorder target;
        target.town = 9;
        target.priceLimit[0] = -7;
        CByteReader in(shortRecord);
        // Load has to read the whole record before it takes over a value; otherwise the town or
        // the first price would already have changed when it throws.
        EXPECT_THROW(target.Load(in), CExeptInfo) << cut;
        EXPECT_EQ(target.town, 9) << cut;
        EXPECT_EQ(target.priceLimit[0], -7) << cut;
        EXPECT_EQ(target.priceLimit[2], 0) << cut;
    }
}

TEST_F(AutoorderTest, HasWorkByRule)
{
    // The signs choose the trade. A price above 0 buys and one below 0 sells; with a price of 0
    // the amount decides, loading from the trading post above 0 and unloading into it below 0.
    struct Case
    {
        const char* what;
        std::int16_t price, amount;
        std::int32_t cargo;
        bool post, unloadAll;
        std::uint8_t condition;
        bool expected;
    };
    const Case cases[] = {
        {"buying with room", 10, 1, 0, false, false, 100, true},
        {"selling what is aboard", -10, 1, 2000, false, false, 100, true},
        {"selling with nothing aboard", -10, 1, 0, false, false, 100, false},
        {"loading from the post", 0, 5, 0, true, false, 100, true},
        {"loading without a post", 0, 5, 0, false, false, 100, false},
        {"unloading into the post", 0, -5, 2000, true, false, 100, true},
        {"unloading everything", 0, 0, 0, true, true, 100, true},
        {"a repair before a stop without one", 0, 0, 0, false, false, 79, true},
        {"no rule", 0, 0, 0, false, false, 100, false},
    };
    for (const Case& c : cases)
    {
        // The world is built afresh for each row, so a post or cargo from one row cannot give the
        // next one work.
        World::Reset();
        CKonvoi& k = MakeConvoy();
        if (c.post)
            World::AddKontor(k.owner, 1);
        // The convoy lies in town 0 and the stop is in town 1, so the question is put before
        // arrival. The post is in town 1 as well.
        const std::vector<std::uint16_t> route = MakeRoute(k, {1, 0});
        CAutoorder& o = Stop(route[0]);
        o.priceLimit[kAutoorderSlotTwo] = c.price;
        o.amountLimit[kAutoorderSlotTwo] = c.amount;
        o.flags |= (c.unloadAll ? AUTOORDER_UNLOAD_ALL : 0) | (c.condition < 80 ? AUTOORDER_REPAIR : 0);
        k.cargo[kAutoorderSlotTwo] = c.cargo;
        k.condition = c.condition;
        EXPECT_EQ(o.HasWork(k.index), c.expected) << c.what;
        // The answer has a side effect: a stop without work is marked done, while one with work
        // keeps its stage.
        EXPECT_EQ(o.stage, c.expected ? CAutoorder::ST_ANKUNFT : CAutoorder::ST_FERTIG) << c.what;
    }
    // A stop that is switched off has nothing to do.
    World::Reset();
    CKonvoi& k = MakeConvoy();
    CAutoorder& off = Stop(MakeRoute(k, {1})[0]);
    off.priceLimit[kAutoorderSlotTwo] = 10;
    // Clearing the flags takes away AUTOORDER_ACTIVE, so even a valid buying rule no longer
    // counts.
    off.flags = 0;
    EXPECT_FALSE(off.HasWork(k.index));
}

TEST_F(AutoorderTest, SellingStopsAtTheAmountLimit)
{
    struct Case
    {
        const char* what;
        std::int16_t price, amount;
        std::int32_t sold;
    };
    // The town pays far more than one gold a unit for its first grain.
    const Case cases[] = {{"an amount limit of 0 never sells", -50, 0, 0},
                          {"at most the limit", -1, 2, 2000},
                          {"a negative amount counts by its size", -1, -3, 3000}};
    for (const Case& c : cases)
    {
        World::Reset();
        CKonvoi& k = MakeConvoy();
        // The second stop: the first one's circuit report would clear the sum.
        CAutoorder& o = Stop(MakeRoute(k, {1, 0})[1]);
        o.priceLimit[GETREIDE] = c.price;
        o.amountLimit[GETREIDE] = c.amount;
        // Amount limits count in thousands of cargo units: with 6000 aboard, a limit of 2 sells
        // 2000 and leaves 4000.
        k.AddCargo(GETREIDE, 6000);
        const std::int32_t money = k.GetHaendler()->money;
        o.Work(k.index);
        EXPECT_EQ(k.cargo[GETREIDE], 6000 - c.sold) << c.what;
        // autoRouteSum2 collects the income of the circuit, so it must match the owner's gain to
        // the coin.
        EXPECT_EQ(static_cast<std::int32_t>(k.autoRouteSum2), k.GetHaendler()->money - money) << c.what;
        EXPECT_EQ(c.sold > 0, k.GetHaendler()->money > money) << c.what;
    }
}

TEST_F(AutoorderTest, LoadingFromThePostKeepsItsReserve)
{
    struct Case
    {
        const char* what;
        bool flag, table;
        std::int32_t reserve, held, loaded;
    };
    // What is loaded is the smaller of the limit and the stock above the reserve: of 8000 held
    // with 6000 kept back, 2000 go aboard though the limit allows 5000. A reserve above the stock
    // gives 0, not a negative amount.
    const Case cases[] = {
        {"no reserve", false, false, 0, 8000, 5000},
        {"the excess over the reserve", true, true, 6000, 8000, 2000},
        {"nothing above the reserve", true, true, 9000, 8000, 0},
        // A post whose rule is on but which has no table keeps nothing back.
        {"flag without a table", true, false, 0, 8000, 5000},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CKonvoi& k = MakeConvoy();
        const std::uint16_t p = World::AddKontor(k.owner, 0);
        // The right to a post is one bit per town; bit 0 stands for town 0, where the post is.
        k.GetHaendler()->kontorRights |= 1u;
        CKontor& post = *World::GetKontorByIndex(p);
        post.stock.amount[kAutoorderSlotTwo] = c.held;
        if (c.flag)
            post.flags |= 1u << kAutoorderSlotTwo;
        if (c.table)
        {
            post.tradeTable = std::make_unique<std::array<std::int32_t, CKontor::TradeTableSize>>();
            post.tradeTable->fill(0);
            (*post.tradeTable)[kAutoorderSlotTwo] = c.reserve;
        }
        CAutoorder& o = Stop(MakeRoute(k, {0, 1})[0]);
        o.priceLimit[kAutoorderSlotTwo] = 0;
        o.amountLimit[kAutoorderSlotTwo] = 5;
        // Unloading and repair count as finished, so Work goes straight to loading.
        o.stage = CAutoorder::ST_REPARIERT;
        o.Work(k.index);
        EXPECT_EQ(k.cargo[kAutoorderSlotTwo], c.loaded) << c.what;
        EXPECT_EQ(post.stock.amount[kAutoorderSlotTwo], c.held - c.loaded) << c.what;
    }
}

TEST_F(AutoorderTest, BuyingBooksTheMoneySpent)
{
    CKonvoi& k = MakeConvoy();
    // The town holds more than the limit, and the price limit is set high, so the amount of 4 is
    // what ends the buying at 4000.
    World::GetStadt(0)->stock.amount[GETREIDE] = 20000;
    CAutoorder& o = Stop(MakeRoute(k, {0, 1})[0]);
    o.priceLimit[GETREIDE] = 500;
    o.amountLimit[GETREIDE] = 4;
    const std::int32_t money = k.GetHaendler()->money;
    o.Work(k.index);
    EXPECT_EQ(k.cargo[GETREIDE], 4000);
    EXPECT_GT(k.autoRouteSum1, 0u);
    // autoRouteSum1 is the counterpart on the buying side: the money that left the owner's purse.
    EXPECT_EQ(static_cast<std::int32_t>(k.autoRouteSum1), money - k.GetHaendler()->money);
}

TEST_F(AutoorderTest, SingleStopRouteSwitchesOffAfterItsFirstVisit)
{
    CKonvoi& k = MakeConvoy();
    World::GetStadt(0)->stock.amount[GETREIDE] = 20000;
    CAutoorder& o = Stop(MakeRoute(k, {0})[0]);
    o.priceLimit[GETREIDE] = 500;
    o.amountLimit[GETREIDE] = 2;
    // The stop does its trade first. With no other stop to sail to, the route is then switched
    // off, the stage goes back to arrival and the convoy stays in harbour.
    o.Execute(k.index);
    EXPECT_EQ(k.cargo[GETREIDE], 2000);
    EXPECT_FALSE(k.autoRoute);
    EXPECT_EQ(o.stage, CAutoorder::ST_ANKUNFT);
    EXPECT_EQ(k.state, WARTEND);
}

TEST_F(AutoorderTest, NextStopDecidesBetweenWaitingAndSailing)
{
    struct Case
    {
        const char* what;
        std::uint8_t nextTown;
        bool waits;
    };
    const Case cases[] = {{"the next stop in the same town waits 128 ticks", 0, true},
                          {"the next stop elsewhere sets sail", 1, false}};
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CKonvoi& k = MakeConvoy();
        const std::vector<std::uint16_t> route = MakeRoute(k, {0, c.nextTown});
        // The next stop needs a rule of its own; without work it would be passed over and neither
        // case could arise.
        Stop(route[1]).priceLimit[kAutoorderSlotTwo] = 10;
        Stop(route[0]).Execute(k.index);
        EXPECT_EQ(Stop(route[0]).stage, CAutoorder::ST_FERTIG) << c.what;
        EXPECT_TRUE(k.autoRoute) << c.what;
        const std::uint16_t event = ActivationOf(k);
        if (c.waits)
        {
            ASSERT_NE(event, CEreignisListe::None) << c.what;
            // 128 ticks are a quarter of a day.
            EXPECT_EQ(CEreignisListe::Get().GetEntry(event)->due, World::GetGameTime() + 128) << c.what;
            EXPECT_EQ(k.state, WARTEND) << c.what;
        }
        else
        {
            EXPECT_EQ(event, CEreignisListe::None) << c.what;
            // Once the convoy has sailed it needs no wake-up event, which is why the line above
            // expects none.
            EXPECT_TRUE(SailsFor(k, 1)) << c.what;
        }
    }
}

TEST_F(AutoorderTest, LowMoraleDelaysTheStopByADay)
{
    CKonvoi& k = MakeConvoy();
    // Morale is held in 65536ths, so this is 19 points.
    k.morale = 19 << 16;
    CAutoorder& o = Stop(MakeRoute(k, {0, 1})[0]);
    o.Work(k.index);
    // The unloading is finished and stays so; the later stages wait for the wake-up event a day
    // (512 ticks) ahead.
    EXPECT_EQ(o.stage, CAutoorder::ST_AUSGELADEN);
    const std::uint16_t event = ActivationOf(k);
    ASSERT_NE(event, CEreignisListe::None);
    EXPECT_EQ(CEreignisListe::Get().GetEntry(event)->due, World::GetGameTime() + 512);
    EXPECT_EQ(CEreignisListe::Get().GetEntry(event)->GetU8(2), 0);
}

TEST_F(AutoorderTest, AConvoyAwayFromTheStopSailsThere)
{
    CKonvoi& k = MakeConvoy();
    CAutoorder& o = Stop(MakeRoute(k, {1, 0})[0]);
    // The convoy lies in town 0 and the stop in town 1, so it is sent there first. The stage stays
    // at arrival, since none of the stop's work has been done yet.
    o.Execute(k.index);
    EXPECT_EQ(o.stage, CAutoorder::ST_ANKUNFT);
    EXPECT_TRUE(SailsFor(k, 1));
}

TEST_F(AutoorderTest, FindNextTownAndSelectNextStop)
{
    CKonvoi& k = MakeConvoy();
    // Only the second stop gets a rule, so the search has to look past the first to find work.
    const std::vector<std::uint16_t> route = MakeRoute(k, {0, 1});
    Stop(route[1]).priceLimit[kAutoorderSlotTwo] = 10;
    // Stop 0 has nothing to do; stop 1 buys.
    EXPECT_EQ(Stop(route[0]).FindNextTown(k.index), 1);
    // The search itself marks the stop without work as done, through HasWork.
    EXPECT_EQ(Stop(route[0]).stage, CAutoorder::ST_FERTIG);
    // Every stop done: the route starts over and still finds stop 1.
    Stop(route[1]).stage = CAutoorder::ST_FERTIG;
    EXPECT_EQ(Stop(route[0]).FindNextTown(k.index), 1);
    // Nothing anywhere: the town where the convoy lies.
    Stop(route[1]).priceLimit[kAutoorderSlotTwo] = 0;
    // Town 0 is where the convoy lies, so the answer means there is nowhere to sail.
    EXPECT_EQ(Stop(route[0]).FindNextTown(k.index), 0);

    // Arrived off town 1 whose stop has no work: the route is switched off.
    Stop(route[0]).stage = Stop(route[1]).stage = CAutoorder::ST_ANKUNFT;
    Stop(route[0]).SelectNextStop(k.index, 1);
    // Neither stop has work at this point: the rule of stop 1 was taken away above and stop 0 had
    // none.
    EXPECT_FALSE(k.autoRoute);
    // Off town 1 again with work at stop 0: the convoy sails for town 0.
    k.autoRoute = true;
    Stop(route[0]).priceLimit[kAutoorderSlotTwo] = 10;
    Stop(route[0]).stage = Stop(route[1]).stage = CAutoorder::ST_ANKUNFT;
    // At sea off town 1, where its sea route ended.
    k.SetState(AUF_SEE);
    // 255 is no town: the convoy is off the coast and not in a harbour, so SelectNextStop must
    // work from the town passed to it.
    k.SetTown(255);
    Stop(route[0]).SelectNextStop(k.index, 1);
    EXPECT_TRUE(k.autoRoute);
    EXPECT_TRUE(SailsFor(k, 0));
}

TEST_F(AutoorderTest, ExecuteResumesAtTheFirstStopNotYetDone)
{
    CKonvoi& k = MakeConvoy();
    // Stop 0 is done, stop 1 has finished loading in town 0 where the convoy lies, and stop 2 has
    // finished unloading in town 1.
    const std::vector<std::uint16_t> route = MakeRoute(k, {1, 0, 1});
    Stop(route[0]).stage = CAutoorder::ST_FERTIG;
    Stop(route[1]).stage = CAutoorder::ST_EINGELADEN;
    Stop(route[2]).stage = CAutoorder::ST_AUSGELADEN;
    // Stop 2 lies in town 1: the convoy sails there and the stop keeps its stage.
    Stop(route[0]).Execute(k.index);
    EXPECT_TRUE(SailsFor(k, 1));
    EXPECT_EQ(Stop(route[2]).stage, CAutoorder::ST_AUSGELADEN);
    EXPECT_EQ(Stop(route[0]).stage, CAutoorder::ST_FERTIG);
    // Every stop done: the circuit starts again at the first stop.
    World::Reset();
    CKonvoi& again = MakeConvoy();
    const std::vector<std::uint16_t> done = MakeRoute(again, {1, 0});
    Stop(done[0]).stage = Stop(done[1]).stage = CAutoorder::ST_FERTIG;
    Stop(done[0]).Execute(again.index);
    // Both stages are set back, not just the first; a stop left as done would be skipped in the
    // new circuit.
    EXPECT_EQ(Stop(done[0]).stage, CAutoorder::ST_ANKUNFT);
    EXPECT_EQ(Stop(done[1]).stage, CAutoorder::ST_ANKUNFT);
    EXPECT_TRUE(SailsFor(again, 1));
}

// A route whose chain runs round in a circle in memory must not hold the world tick.
TEST_F(AutoorderTest, WalksOverALoopingRouteEnd)
{
    CKonvoi& k = MakeConvoy();
    const std::vector<std::uint16_t> route = MakeRoute(k, {0, 1, 0});
    // The last stop now points back to the second, so following the links gives 1, 2, 1, 2 without
    // end. The calls below test that Execute, SelectNextStop, FindNextTown and Work come back at
    // all.
    Stop(route[2]).next = route[1];
    for (std::uint16_t o : route)
        Stop(o).stage = CAutoorder::ST_FERTIG;
    Stop(route[0]).Execute(k.index);
    Stop(route[0]).stage = CAutoorder::ST_ANKUNFT;
    Stop(route[0]).SelectNextStop(k.index, 1);
    EXPECT_EQ(Stop(route[0]).FindNextTown(k.index), 0);
    Stop(route[0]).stage = CAutoorder::ST_EINGELADEN;
    k.autoRoute = true;
    Stop(route[0]).Work(k.index);
    // With no work on the route, the stop that had finished loading finds no successor, and the
    // route is switched off.
    EXPECT_FALSE(k.autoRoute);
}

// The log book shows the report under the convoy's registered name, with the days and both sums of the circuit.
TEST_F(AutoorderTest, TheCircuitReportReadsWithTheConvoysNameAndItsSums)
{
    // The register of names outlives the test. The destructor clears it even when an ASSERT leaves
    // the test early.
    struct SNamesCleared
    {
        ~SNamesCleared() { CNamensregister::Get().Clear(); }
    } cleared;
    CFakeTextApplication texts;
    CKonvoi& k = MakeConvoy();
    CAutoorder& o = Stop(MakeRoute(k, {0, 1})[0]);
    k.name = CNamensregister::Get().AddName(2, u"Sea Hawk");
    // The name must be the first in the register, as the convoy stores its index and the report
    // looks it up.
    ASSERT_EQ(k.name, 0);
    k.autoRouteStart = World::GetGameTime() - 4 * 512;
    k.autoRouteSum1 = 2500;
    k.autoRouteSum2 = 1700;
    o.ReportCircuit(k.index);
    const std::vector<const CNachricht*> book = LogBook(*k.GetHaendler());
    ASSERT_EQ(book.size(), 1u);
    std::u16string headline, body, sender;
    book[0]->FormatHeadline(headline);
    book[0]->FormatText(body);
    book[0]->FormatSender(sender);
    EXPECT_EQ(headline, u"Sea Hawk");
    EXPECT_EQ(sender, u"Sea Hawk");
    // The fake prints a text as its number and arguments: 4 days, 1700 earned, 2500 spent, and the
    // result 1700 - 2500 = -800.
    EXPECT_EQ(body, u"T5494(4,T5385(1700),T5385(2500),T5385(-800))");
}

TEST_F(AutoorderTest, ReportCircuitReplacesTheEarlierReportAndClearsTheSums)
{
    CKonvoi& k = MakeConvoy();
    const CHaendler& owner = *k.GetHaendler();
    CAutoorder& o = Stop(MakeRoute(k, {0, 1})[0]);
    // Three days back, so that the circuit has a length to report.
    k.autoRouteStart = World::GetGameTime() - 3 * 512;
    k.autoRouteSum1 = 700;
    k.autoRouteSum2 = 1500;
    o.ReportCircuit(k.index);
    EXPECT_EQ(k.autoRouteSum1, 0u);
    EXPECT_EQ(k.autoRouteSum2, 0u);
    ASSERT_EQ(LogBook(owner).size(), 1u);

    World::SetGameTime(World::GetGameTime() + 5 * 512);
    k.autoRouteSum1 = 11;
    k.autoRouteSum2 = 22;
    o.ReportCircuit(k.index);
    const std::vector<const CNachricht*> book = LogBook(owner);
    // Still one entry: the new report has taken the place of the earlier one.
    ASSERT_EQ(book.size(), 1u);
    const CNachricht& m = *book[0];
    EXPECT_EQ(m.type, 601);
    EXPECT_EQ(m.GetU32(0), 11u);
    EXPECT_EQ(m.GetU32(4), 22u);
    // Five days, not eight: the first report also moved the start of the circuit to its own time.
    // The sums lie in front as four bytes each, spending before income, followed by days, convoy
    // and name as two bytes each.
    EXPECT_EQ(m.GetU16(8), 5);
    EXPECT_EQ(m.GetU16(10), k.index);
    EXPECT_EQ(m.GetU16(12), k.name);
    // No captain and no registered name: the sender is a person without names.
    EXPECT_EQ(m.parameters[14], 255);
    EXPECT_EQ(m.parameters[15], 255);
    EXPECT_EQ(m.senderKind, 2);
    EXPECT_EQ(m.senderA, 255);
    EXPECT_EQ(m.senderB, 255);

    // A circuit finished on the day it started reports nothing, but still clears the sums.
    k.autoRouteSum1 = 5;
    // The clock has not moved since the second report, so the circuit is zero days long. The one
    // entry left in the log book is the earlier report.
    o.ReportCircuit(k.index);
    EXPECT_EQ(k.autoRouteSum1, 0u);
    EXPECT_EQ(LogBook(owner).size(), 1u);
}

TEST_F(AutoorderTest, ReportCircuitNamesTheCaptain)
{
    CKonvoi& k = MakeConvoy();
    // The captain's two name numbers must appear twice, as the sender and in the last two
    // parameters. Different values for them show up a swap.
    const std::uint16_t captain = World::AddCaptain();
    World::GetCaptain(captain)->firstName = 12;
    World::GetCaptain(captain)->familyName = 34;
    k.captain = captain;
    k.autoRouteStart = World::GetGameTime() - 512;
    Stop(MakeRoute(k, {0})[0]).ReportCircuit(k.index);
    const std::vector<const CNachricht*> book = LogBook(*k.GetHaendler());
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0]->senderKind, 2);
    EXPECT_EQ(book[0]->senderA, 12);
    EXPECT_EQ(book[0]->senderB, 34);
    EXPECT_EQ(book[0]->parameters[14], 12);
    EXPECT_EQ(book[0]->parameters[15], 34);
}

TEST_F(AutoorderTest, RepairStopMendsTheConvoyOrWaitsFourDaysForMorale)
{
    struct Case
    {
        const char* what;
        std::int32_t money;
        bool damaged;
        std::int32_t morale;
        bool autoRoute;
        // The ticks until the wake-up event, or -1 where none is expected.
        std::int64_t wait;
    };
    const Case cases[] = {{"a damaged convoy is mended", 100000, true, 100, true, -1},
                          {"an owner who cannot pay ends the route", 0, true, 100, false, -1},
                          {"sound, but morale below 40", 100000, false, 39, true, 2048}};
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CKonvoi& k = MakeConvoy();
        k.GetHaendler()->money = c.money;
        if (c.damaged)
        {
            for (CSchiff* s : k.GetShips())
                s->hull = s->maxHull / 2;
            k.RecalcCapacity();
        }
        k.morale = c.morale << 16;
        ASSERT_EQ(k.condition < 80, c.damaged) << c.what;
        CAutoorder& o = Stop(MakeRoute(k, {0, 1})[0]);
        o.flags |= AUTOORDER_REPAIR;
        // Unloading is finished, so the repair is the next thing Work does.
        o.stage = CAutoorder::ST_AUSGELADEN;
        o.Work(k.index);
        // The stop has not moved on in any of the three cases, not even after a successful repair.
        EXPECT_EQ(o.stage, CAutoorder::ST_AUSGELADEN) << c.what;
        EXPECT_EQ(k.autoRoute, c.autoRoute) << c.what;
        const std::uint16_t event = ActivationOf(k);
        // Four days are 4 * 512 = 2048 ticks. The difference is taken in 64 bits so that both
        // branches have a type that can hold -1.
        EXPECT_EQ(event == CEreignisListe::None
                      ? -1
                      : std::int64_t{CEreignisListe::Get().GetEntry(event)->due} - World::GetGameTime(),
                  c.wait)
            << c.what;
        if (c.damaged && c.autoRoute)
        {
            for (const CSchiff* s : k.GetShips())
                EXPECT_EQ(s->hull, s->maxHull) << c.what;
        }
    }
}

TEST_F(AutoorderTest, SettlersAreCarriedToTheNextStopAndSoldThere)
{
    CKonvoi& k = MakeConvoy();
    // Here 50 settlers and no room for them; the next stop has room for 20.
    World::GetStadt(0)->stock.amount[19] = 50000;
    // Settlers are counted in thousandths like other cargo, so the 50000 above are 50 people and
    // the 20 wanted here let 20000 aboard.
    World::GetStadt(1)->workersWanted = 20;
    const std::vector<std::uint16_t> route = MakeRoute(k, {0, 1});
    Stop(route[0]).flags |= AUTOORDER_SETTLERS;
    // This rule gives the second stop work, so that the convoy sails there after loading.
    Stop(route[1]).priceLimit[kAutoorderSlotTwo] = 10;
    Stop(route[0]).Execute(k.index);
    EXPECT_EQ(k.cargo[19], 20000);
    EXPECT_TRUE(SailsFor(k, 1));

    // Arrived: every settler aboard joins the town's people.
    World::Reset();
    CKonvoi& there = MakeConvoy();
    World::GetStadt(0)->population = 1000;
    there.AddCargo(19, 5000);
    // Here the convoy already lies in the stop's town. The 5000 units aboard are five settlers, so
    // the population rises from 1000 to 1005.
    Stop(MakeRoute(there, {0, 1})[0]).Work(there.index);
    EXPECT_EQ(there.cargo[19], 0);
    EXPECT_EQ(World::GetStadt(0)->population, 1005);
}
