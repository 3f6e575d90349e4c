// The harbour decisions of the convoys nobody steers: the fleets' stays, the refit and a computer house's trade
// voyage, on worlds made in memory.
#include "EreignisListe.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "Nation.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "Ware.h"
#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

// Two cargo slots of this file's own, apart from the wares' numbers.
constexpr std::uint32_t kHarbourSlotTen = 10, kHarbourSlotFifteen = 15;
using NWare::GETREIDE;

class KonvoiHarbourTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        SimRandom::ResetWorld();
        World::SetGameTime(50 * 512);
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        SimRandom::ResetWorld();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        WorldTestBase::TearDown();
    }

    static std::uint16_t ActivationOf(const CKonvoi& c)
    {
        const std::uint16_t self = c.index;
        return CEreignisListe::Get().Find(EREIGNIS_AKTIVIERE_KONVOI,
                                          [self](const CEreignis& e) { return e.GetU16(0) == self; });
    }

    // The ticks until the convoy's activation; -1 when none is queued.
    static std::int64_t WaitOf(const CKonvoi& c)
    {
        const std::uint16_t e = ActivationOf(c);
        if (e == CEreignisListe::None)
            return -1;
        return std::int64_t{CEreignisListe::Get().GetEntry(e)->due} - World::GetGameTime();
    }

    static void ClearQueue() { CEreignisListe::Get().Clear(); }

    // The world generator's next draws, taken from a copy so that the world's own stay untouched.
    static std::vector<std::uint32_t> NextDraws(int n)
    {
        SimRandom copy = SimRandom::GetWorld();
        std::vector<std::uint32_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(copy.Next());
        return out;
    }

    // Seeds the world generator so that its second draw has the given low two bits.
    static void SeedSecondDrawLowBits(std::uint32_t bits)
    {
        for (std::uint32_t seed = 1;; ++seed)
        {
            SimRandom::GetWorld().Seed(seed);
            if ((NextDraws(2)[1] & 3) == bits)
                return;
        }
    }

    static void Man(CKonvoi& c)
    {
        for (CSchiff* s : c.GetShips())
            s->crew = CSchiff::TypeValues(s->type).maxCrew;
    }
};
} // namespace

TEST_F(KonvoiHarbourTest, TraderFleetRecordsItsHoldFillingAndStays256Ticks)
{
    struct Case
    {
        std::uint32_t capacity;
        std::int32_t cannons, load, treasure;
    };
    const Case cases[] = {{100000, 4, 52000, 128},
                          {100000, 0, 100000, 256},
                          {80000, 0, 0, 0},
                          // A hold all taken by its cannons counts as empty.
                          {4000, 4, 4000, 0}};
    for (const Case& c : cases)
    {
        World::Reset();
        ClearQueue();
        AddTown(0);
        CHaendler& house = AddComputerHouse(1000);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
        Man(k);
        k.capacity = c.capacity;
        k.weapons[CKonvoi::CannonKind] = c.cannons;
        k.load = c.load;
        k.HarbourStay();
        EXPECT_EQ(k.treasure, c.treasure) << c.capacity << " " << c.load;
        EXPECT_EQ(WaitOf(k), 256);
    }
}

TEST_F(KonvoiHarbourTest, RefitFillsThinCrewsAndAsksForARepair)
{
    AddTown(0);
    CHaendler& house = AddComputerHouse(1000000);
    CKonvoi& k =
        AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE, SCHIFF_BRIGG}, CONVOY_AI_TRADER);
    const std::vector<CSchiff*> ships = k.GetShips();
    const SchiffTypeValues& fleute = CSchiff::TypeValues(SCHIFF_FLEUTE);
    const SchiffTypeValues& brigg = CSchiff::TypeValues(SCHIFF_BRIGG);
    ships[0]->crew = static_cast<std::uint8_t>(2 * fleute.minCrew - 1);
    ships[1]->crew = static_cast<std::uint8_t>(2 * brigg.minCrew);
    k.spareCrew = 7;
    std::uint32_t stay = 300;
    bool repair = true;
    k.RefitInHarbour(stay, repair);
    EXPECT_EQ(ships[0]->crew, (fleute.maxCrew + fleute.minCrew) / 2);
    EXPECT_EQ(ships[1]->crew, 2 * brigg.minCrew);
    EXPECT_EQ(k.crew, ships[0]->crew + ships[1]->crew);
    EXPECT_EQ(k.spareCrew, 0);
    EXPECT_FALSE(repair);
    EXPECT_EQ(stay, 300u);

    // Exactly three quarters is still sound; below it the town is asked.
    ships[1]->hull = ships[1]->maxHull / 4 * 3;
    k.RefitInHarbour(stay, repair);
    EXPECT_FALSE(repair);
    ships[1]->hull -= 1;
    k.state = WARTEND;
    k.RefitInHarbour(stay, repair);
    EXPECT_TRUE(repair);
    // An owner who cannot pay gets no repair.
    house.money = 0;
    k.RefitInHarbour(stay, repair);
    EXPECT_FALSE(repair);
}

TEST_F(KonvoiHarbourTest, TreasureFleetWalksItsRouteAmongSpanishTowns)
{
    struct Case
    {
        const char* what;
        std::uint8_t town;
        std::uint8_t direction;
        std::uint32_t lowBits;
        std::uint8_t spanishTown2;
        std::uint8_t destination;
    };
    const Case cases[] = {
        // Town 21 is the fourth entry: four places back leaves the table.
        {"four back from town 21", 21, 0, 3, 3, 255},
        {"one back from town 21", 21, 0, 0, 3, 2},
        {"a stop of another nation is passed", 21, 0, 0, 0, 1},
        {"toward the end", 2, 1, 1, 3, 22},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        ClearQueue();
        for (int t = 0; t < 30; ++t)
            AddTown(3);
        World::GetStadt(2)->nation = c.spanishTown2;
        CKonvoi& k = AddConvoy(c.town, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
        Man(k);
        k.kindArgument = c.direction;
        k.treasure = 1000;
        SeedSecondDrawLowBits(c.lowBits);
        const std::uint32_t first = NextDraws(1)[0];
        k.HarbourStay();
        // No player house: the highest rank is 0.
        EXPECT_EQ(k.treasure, static_cast<std::int32_t>(1000 + first % 1001 + 4000)) << c.what;
        EXPECT_EQ(k.destinationTown, c.destination) << c.what;
        EXPECT_EQ(WaitOf(k), 512) << c.what;
    }
}

TEST_F(KonvoiHarbourTest, TreasureFleetStaysLongOnceAndOutsideTheRouteOnlyTakesItsGold)
{
    for (int t = 0; t < 30; ++t)
        AddTown(3);
    CKonvoi& k = AddConvoy(1, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
    Man(k);
    k.flags |= KONVOI_FLAG_LONG_STAY;
    k.HarbourStay();
    EXPECT_EQ(WaitOf(k), 2560);
    EXPECT_EQ(k.flags & KONVOI_FLAG_LONG_STAY, 0u);

    ClearQueue();
    CKonvoi& away = AddConvoy(3, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
    away.destinationTown = 9;
    const std::uint32_t first = NextDraws(1)[0];
    away.HarbourStay();
    EXPECT_EQ(away.treasure, static_cast<std::int32_t>(first % 1001 + 4000));
    EXPECT_EQ(WaitOf(away), -1);
    EXPECT_EQ(away.destinationTown, 9);
}

TEST_F(KonvoiHarbourTest, BuccaneerRestsAtHomeAndLeavesAForeignHarbour)
{
    AddTownAt(100, 100);
    AddTownAt(900, 900);
    World::GetStadt(0)->nation = 0;
    World::GetStadt(1)->nation = 1;
    CKonvoi& home = AddConvoy(0, 255, {SCHIFF_BRIGG}, CONVOY_BUCCANEER);
    Man(home);
    home.flagNation = 0;
    home.HarbourStay();
    EXPECT_EQ(WaitOf(home), 1024);
    EXPECT_EQ(home.state, WARTEND);

    ClearQueue();
    CKonvoi& abroad = AddConvoy(1, 255, {SCHIFF_BRIGG}, CONVOY_BUCCANEER);
    Man(abroad);
    abroad.flagNation = 0;
    abroad.HarbourStay();
    EXPECT_EQ(WaitOf(abroad), -1);
    // Off to a town of its own nation.
    ASSERT_NE(abroad.route, nullptr);
    EXPECT_EQ((*abroad.route)[abroad.route->Count() - 1].x, 100);
    EXPECT_EQ(abroad.state, AUSLAUF);
}

TEST_F(KonvoiHarbourTest, TransportFleetWalksItsFourHarbourStages)
{
    CStadt& town = AddTown(2);
    CNation& nation = *World::GetNation(2);
    // 1536 x 15 / 5120 = 4.5 days of use; 4 x 1000 per ware fits the hold.
    nation.transportInterval = 1536;
    for (std::uint32_t w = 10; w <= 14; ++w)
    {
        nation.consumption[w] = 1000;
        town.stock.amount[w] = 10000;
    }
    // Ware 12 would fall below its first threshold: only the excess is taken.
    town.stock.amount[12] = 3000;
    town.thresholds[12][0] = 1000;
    CHaendler& owner = AddComputerHouse(1000000);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(owner.ownIndex), {SCHIFF_FLEUTE}, CONVOY_TRANSPORT);
    Man(k);
    k.capacity = 1000000;
    k.flagNation = 2;
    k.kindArgument = 0;

    k.HarbourStay();
    EXPECT_EQ(k.kindArgument, 1);
    EXPECT_EQ(WaitOf(k), 102);

    ClearQueue();
    k.AddCargo(GETREIDE, 3000);
    k.HarbourStay();
    EXPECT_EQ(k.kindArgument, 2);
    EXPECT_EQ(k.cargo[GETREIDE], 0);
    EXPECT_EQ(WaitOf(k), 512);

    ClearQueue();
    const std::uint32_t draw = NextDraws(1)[0];
    k.HarbourStay();
    EXPECT_EQ(k.kindArgument, 3);
    // 4.5 x 1000 wanted, bought in whole units.
    EXPECT_EQ(k.cargo[kHarbourSlotTen], 4000);
    EXPECT_EQ(k.cargo[12], 2000);
    EXPECT_EQ(WaitOf(k), draw & 1023);

    const std::vector<std::uint32_t> draws = NextDraws(2);
    k.HarbourStay();
    ASSERT_NE(k.route, nullptr);
    const SeaPoint end = (*k.route)[k.route->Count() - 1];
    if ((draws[0] & 1) != 0)
    {
        EXPECT_EQ(end.x, 9720);
        EXPECT_EQ(end.y, static_cast<std::int16_t>(draws[1] % 3300));
    }
    else
    {
        EXPECT_EQ(end.x, static_cast<std::int16_t>(5160 + draws[1] % 4560));
        EXPECT_EQ(end.y, 0);
    }
}

// The hold's measure is the whole part of f x the day's use, not the whole part of f, and the fleet loads only what
// its hold takes, each ware alike, in whole thousands.
TEST_F(KonvoiHarbourTest, TransportFleetMeasuresItsHoldByTheDaysOfUseItTakes)
{
    const struct
    {
        std::uint32_t use;
        std::int32_t free;
        std::uint32_t each;
    } cases[] = {
        // 4.5 x 5000 wanted, 10000 free: f = 4.5 x 10000 / 22500 = 2.0 days of use.
        {1000, 10000, 2000},
        // f 4.5 and a use of 10000: 45000 wanted, more than the 44000 free, so 4.4 x 2000 = 8800 of each.
        {2000, 44000, 8000},
    };
    for (const auto& c : cases)
    {
        World::Reset();
        ClearQueue();
        CStadt& town = AddTown(2);
        CNation& nation = *World::GetNation(2);
        nation.transportInterval = 1536;
        for (std::uint32_t w = 10; w <= 14; ++w)
        {
            nation.consumption[w] = c.use;
            town.stock.amount[w] = 100000;
        }
        CHaendler& owner = AddComputerHouse(1000000);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(owner.ownIndex), {SCHIFF_FLEUTE}, CONVOY_TRANSPORT);
        Man(k);
        k.flagNation = 2;
        k.kindArgument = 2;
        k.capacity = static_cast<std::uint32_t>(k.load + c.free);
        ASSERT_EQ(k.GetFreeCapacity(), c.free);
        k.HarbourStay();
        for (std::uint32_t w = 10; w <= 14; ++w)
            EXPECT_EQ(k.cargo[w], c.each) << "use " << c.use << ", ware " << w;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The trade voyage of a computer house

namespace
{
// Two towns 2145 apart; a house's Fleute of base speed 640 lies in town 0: 11 days at sea.
class TradeVoyageTest : public KonvoiHarbourTest
{
protected:
    CKonvoi& MakeWorld(std::uint32_t distance = 2145, std::uint32_t speed = 640)
    {
        AddTownAt(100, 100);
        AddTownAt(900, 100);
        World::GetStadt(0)->nation = World::GetStadt(1)->nation = 0;
        const std::uint16_t matrix[] = {0, static_cast<std::uint16_t>(distance), static_cast<std::uint16_t>(distance),
                                        0};
        World::SetTownDistances(matrix);
        CHaendler& house = AddComputerHouse(1000000);
        house.startTown = 0;
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
        Man(k);
        k.flagNation = 0;
        k.baseSpeed = speed;
        k.capacity = 200000;
        return k;
    }

    // A trade of 18000 for the ware from town 0 to town 1.
    static void OfferTrade(std::uint32_t ware)
    {
        World::GetStadt(0)->stock.amount[ware] = 20000;
        World::GetStadt(1)->thresholds[ware] = {10000, 20000, 30000, 40000};
    }

    static FixedPoint32 ExpectedScore(const CKonvoi& k, std::uint32_t ware, std::int32_t days, std::int64_t factor)
    {
        FixedPoint32 margin;
        const std::int32_t amount = CStadt::EvaluateTrade(0, 1, ware, margin, days, 200000, k.owner);
        return FixedPoint32::Mul(FixedPoint32::MulInt(margin, amount), FixedPoint32::FromRaw(factor));
    }
};
} // namespace

TEST_F(TradeVoyageTest, TravelSpeedAndTheScoresExactBits)
{
    CKonvoi& k = MakeWorld(390);
    EXPECT_EQ(k.GetTravelSpeed(), 640u * 39);
    OfferTrade(GETREIDE);
    OfferTrade(kHarbourSlotFifteen);
    TradePlan plan;
    // 390 x 2^32 / 24960 / 512 is two days exactly.
    EXPECT_EQ(k.EvaluateTradeTown(0, 1, plan), GETREIDE);
    // 1.4 and 1.0 less two tenths, in the game's own fraction bits.
    const std::int64_t one = std::int64_t{1} << 32;
    EXPECT_EQ(plan[GETREIDE].score, ExpectedScore(k, GETREIDE, 2, one + 0x66666666 - 2 * 0x19999999));
    EXPECT_EQ(plan[kHarbourSlotFifteen].score, ExpectedScore(k, kHarbourSlotFifteen, 2, one - 2 * 0x19999999));
    EXPECT_EQ(plan[GETREIDE].ware, 0xFFFFFF00u);
    EXPECT_EQ(plan[GETREIDE].amount, 18000);
    EXPECT_EQ(plan[GETREIDE].reverse, 0);
    EXPECT_EQ(plan[1].ware, 0xFFFFFFFFu);
    EXPECT_EQ(plan[1].amount, 0);

    // The other way round the trade runs home, and flies another nation's flag: less a half.
    World::GetStadt(0)->nation = 1;
    EXPECT_EQ(k.EvaluateTradeTown(1, 0, plan), GETREIDE);
    EXPECT_EQ(plan[GETREIDE].reverse, 1);
    EXPECT_EQ(plan[GETREIDE].score, ExpectedScore(k, GETREIDE, 2, one + 0x66666666 - 2 * 0x19999999 - 0x80000000));

    // A post of the house in the selling town that uses the ware adds 0.4; a closed town takes 0.4 away.
    World::GetStadt(0)->nation = 0;
    const std::uint16_t post = World::AddKontor(k.owner, 1);
    k.GetHaendler()->kontorRights |= 2u;
    World::GetKontorByIndex(post)->stock.dailyUse[kHarbourSlotFifteen] = 5;
    World::GetStadt(1)->situation |= 0x4000;
    k.EvaluateTradeTown(0, 1, plan);
    EXPECT_EQ(plan[kHarbourSlotFifteen].score, ExpectedScore(k, kHarbourSlotFifteen, 2, one - 2 * 0x19999999));
    EXPECT_EQ(plan[GETREIDE].score, ExpectedScore(k, GETREIDE, 2, one + 0x66666666 - 2 * 0x19999999 - 0x66666666));
}

TEST_F(TradeVoyageTest, APostCountsInTheTownWhereTheWareIsSoldEitherWayInOneWeighing)
{
    CKonvoi& k = MakeWorld(390);
    // Getreide goes from town 0 to town 1, ware 3 the other way.
    OfferTrade(GETREIDE);
    World::GetStadt(1)->stock.amount[3] = 20000;
    World::GetStadt(0)->thresholds[3] = {10000, 20000, 30000, 40000};
    const std::int64_t one = std::int64_t{1} << 32;
    const std::int64_t twoDays = one + 0x66666666 - 2 * 0x19999999;
    auto expected = [&](std::uint32_t from, std::uint32_t to, std::uint32_t ware, std::int64_t factor)
    {
        FixedPoint32 margin;
        const std::int32_t amount = CStadt::EvaluateTrade(from, to, ware, margin, 2, 200000, k.owner);
        EXPECT_GE(amount, 5000) << "ware " << ware;
        return FixedPoint32::Mul(FixedPoint32::MulInt(margin, amount), FixedPoint32::FromRaw(factor));
    };
    struct Case
    {
        const char* what;
        std::uint8_t postTown;
        std::int64_t getreide;
        std::int64_t ware3;
    };
    // Both posts use both wares; each adds 0.4 only to the ware sold in its town.
    const Case cases[] = {{"no post", 255, twoDays, twoDays},
                          {"a post in town 1", 1, twoDays + 0x66666666, twoDays},
                          {"posts in towns 1 and 0", 0, twoDays + 0x66666666, twoDays + 0x66666666}};
    for (const Case& c : cases)
    {
        if (c.postTown != 255)
        {
            const std::uint16_t post = World::AddKontor(k.owner, c.postTown);
            k.GetHaendler()->kontorRights |= 1u << c.postTown;
            World::GetKontorByIndex(post)->stock.dailyUse[GETREIDE] = 5;
            World::GetKontorByIndex(post)->stock.dailyUse[3] = 5;
        }
        TradePlan plan;
        k.EvaluateTradeTown(0, 1, plan);
        EXPECT_EQ(plan[GETREIDE].reverse, 0) << c.what;
        EXPECT_EQ(plan[GETREIDE].score, expected(0, 1, GETREIDE, c.getreide)) << c.what;
        EXPECT_EQ(plan[3].reverse, 1) << c.what;
        EXPECT_EQ(plan[3].score, expected(1, 0, 3, c.ware3)) << c.what;
    }
}

TEST_F(TradeVoyageTest, NoRoomOrNoSpeedMeansNoTradeAndTheOldPlan)
{
    struct Case
    {
        const char* what;
        std::int32_t free;
        std::uint32_t speed;
        std::uint8_t other;
    };
    const Case cases[] = {
        {"999 free", 999, 640, 1}, {"a convoy that cannot move", 100000, 0, 1}, {"the same town", 100000, 640, 0}};
    for (const Case& c : cases)
    {
        World::Reset();
        CKonvoi& k = MakeWorld(2145, c.speed);
        OfferTrade(GETREIDE);
        k.capacity = static_cast<std::uint32_t>(k.load + c.free);
        TradePlan plan;
        plan[GETREIDE].amount = 77;
        plan[GETREIDE].score = FixedPoint32::FromInt(3);
        EXPECT_EQ(k.EvaluateTradeTown(0, c.other, plan), NoTrade) << c.what;
        EXPECT_EQ(plan[GETREIDE].amount, 77) << c.what;
        EXPECT_EQ(plan[GETREIDE].score, FixedPoint32::FromInt(3)) << c.what;
    }
}

TEST_F(TradeVoyageTest, WareWithoutScoreIsBoughtAfterTheBetterOnesAndSmallTradesNever)
{
    CKonvoi& k = MakeWorld();
    OfferTrade(GETREIDE);
    OfferTrade(kHarbourSlotFifteen);
    // Ware 3 would make a trade of 4000 at most: never bought.
    World::GetStadt(0)->stock.amount[3] = 10000;
    World::GetStadt(1)->thresholds[3] = {1000, 4000, 30000, 40000};
    // Eleven days: Tabak's factor 1.0 falls below 0 and becomes 0; Getreide keeps some.
    TradePlan plan;
    k.EvaluateTradeTown(0, 1, plan);
    EXPECT_EQ(plan[kHarbourSlotFifteen].score, FixedPoint32());
    EXPECT_EQ(plan[kHarbourSlotFifteen].amount, 18000);
    EXPECT_GT(plan[GETREIDE].score, FixedPoint32());
    EXPECT_EQ(plan[3].ware, 0xFFFFFFFFu);

    // Room for 20000: Getreide takes 18000 first, Tabak the rest.
    k.capacity = static_cast<std::uint32_t>(k.load + 20000);
    k.PlanTradeVoyage();
    EXPECT_EQ(k.cargo[GETREIDE], 18000);
    EXPECT_EQ(k.cargo[kHarbourSlotFifteen], 2000);
    EXPECT_EQ(k.cargo[3], 0);
    EXPECT_EQ(World::GetStadt(1)->incoming[GETREIDE], 18000);
    EXPECT_EQ(World::GetStadt(1)->incoming[kHarbourSlotFifteen], 2000);
    ASSERT_NE(k.route, nullptr);
    EXPECT_EQ((*k.route)[k.route->Count() - 1].x, 900);
}

TEST_F(TradeVoyageTest, AnEmptyMarketStillGivesAVoyage)
{
    CKonvoi& k = MakeWorld();
    k.PlanTradeVoyage();
    for (std::int32_t amount : k.cargo)
        EXPECT_EQ(amount, 0);
    ASSERT_NE(k.route, nullptr);
    EXPECT_EQ((*k.route)[k.route->Count() - 1].x, 900);
    EXPECT_EQ(WaitOf(k), -1);
}

TEST_F(TradeVoyageTest, ClosedTownsAreNotWeighedAndNoDestinationWaitsADay)
{
    CKonvoi& k = MakeWorld();
    OfferTrade(GETREIDE);
    World::GetStadt(1)->situation |= 0x10000;
    k.PlanTradeVoyage();
    EXPECT_EQ(k.cargo[GETREIDE], 0);
    EXPECT_EQ(WaitOf(k), 512);
    EXPECT_EQ(k.state, WARTEND);
}

TEST_F(TradeVoyageTest, AHouseBoundToItsStartTownSailsOnlyThere)
{
    // Town 1 would trade as well as town 2, but the house weighs only its start town.
    AddTownAt(100, 100);
    AddTownAt(900, 100);
    AddTownAt(500, 900);
    CHaendler& house = AddComputerHouse(1000000);
    house.kind = HAENDLER_KIND_TOWN_HOUSE;
    house.startTown = 2;
    CKonvoi& c = AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    Man(c);
    c.baseSpeed = 640;
    c.PlanTradeVoyage();
    ASSERT_NE(c.route, nullptr);
    EXPECT_EQ((*c.route)[c.route->Count() - 1].y, 900);

    // Its start town closed: nowhere to go.
    World::Reset();
    ClearQueue();
    AddTownAt(100, 100);
    AddTownAt(900, 100);
    CHaendler& bound = AddComputerHouse(1000000);
    bound.kind = HAENDLER_KIND_TOWN_HOUSE;
    bound.startTown = 1;
    World::GetStadt(1)->situation |= 0x4000;
    CKonvoi& d = AddConvoy(0, static_cast<std::uint8_t>(bound.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    Man(d);
    d.baseSpeed = 640;
    d.PlanTradeVoyage();
    EXPECT_EQ(WaitOf(d), 512);
}

TEST_F(TradeVoyageTest, SettlersGoWhereTheyAreWantedAndNoneLive)
{
    CKonvoi& k = MakeWorld();
    CStadt& here = *World::GetStadt(0);
    CStadt& there = *World::GetStadt(1);
    // Here 100 settlers, 96 of them for sale; there none, and 34 wanted.
    here.stock.amount[19] = 100000;
    there.workersWanted = 30;
    ASSERT_EQ(there.GetSettlerDemand(), 34);
    ASSERT_EQ(here.GetSettlersForSale(), 96);
    const std::uint32_t draw = NextDraws(1)[0];
    const std::int64_t share = (std::int64_t{draw % 26214 + 19660} * 100000) / 65536 + 1000;
    const std::int32_t expected = static_cast<std::int32_t>(std::min<std::int64_t>(share, 34000)) / 1000 * 1000;
    k.PlanTradeVoyage();
    EXPECT_EQ(k.cargo[19], expected);

    // A town that holds settlers already gets none.
    World::Reset();
    ClearQueue();
    CKonvoi& again = MakeWorld();
    World::GetStadt(0)->stock.amount[19] = 100000;
    World::GetStadt(1)->workersWanted = 30;
    World::GetStadt(1)->stock.amount[19] = 1000;
    again.PlanTradeVoyage();
    EXPECT_EQ(again.cargo[19], 0);
}
