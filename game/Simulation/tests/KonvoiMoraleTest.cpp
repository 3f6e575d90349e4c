// A trader's convoy as a crew and as a fortune, in small worlds made here: rations and morale, mutiny and
// desertion, worth and booty, and what a battle leaves behind.
#include "Captain.h"
#include "EreignisListe.h"
#include "HaendlerStatistik.h"
#include "HarbourListHead.h"
#include "RecordingNetGame.h"
#include "SaveGameInfo.h"
#include "SeaListHead.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using namespace TradeWorld;

using NWare::FISCH;
using NWare::GETREIDE;
using NWare::RUM;
constexpr std::int32_t Point = 65536;

class KonvoiMoraleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clean();
        World::SetGameTime(5000);
        session.SetLocalTraderIndex(0);
        g_SaveGameInfo.setupRecord = 0; // difficulty 0
    }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
        g_HarbourList.Reset();
    }

    // A player's convoy at sea with the ships and the sailors spread over them.
    static CKonvoi& AtSea(std::uint8_t owner, std::initializer_list<std::uint8_t> types, std::uint16_t sailors)
    {
        CKonvoi& k = AddConvoy(255, owner, types);
        k.spareCrew = static_cast<std::int16_t>(sailors);
        k.UpdateShipStats();
        k.RecalcCapacity();
        return k;
    }

    static std::uint16_t ShipIndex(const CSchiff* s) { return static_cast<std::uint16_t>(s - World::GetSchiff(0)); }

    CRecordingNetGame session;
};
} // namespace

// The rations of a crew of 100: 200 of rum and of food a day, taken by whole units of 1,000, the excess carried.
TEST_F(KonvoiMoraleTest, TheRationsOfTheTradersDay)
{
    CHaendler& h = AddPlayer(1000);
    h.styleValue = 2; // the daily loss is 2.0
    CKonvoi& k = AtSea(0, {SCHIFF_GALEONE}, 100);
    ASSERT_EQ(k.crew, 100);
    k.AddCargo(RUM, 2000);
    k.AddCargo(GETREIDE, 2000);
    k.morale = 90 * Point;
    const struct
    {
        std::int32_t rum, grain;
        std::int16_t debt;
    } days[] = {
        {1000, 1000, 800}, {1000, 1000, 600}, {1000, 1000, 400}, {1000, 1000, 200}, {1000, 1000, 0}, {0, 0, 800},
    };
    std::int32_t expected = k.morale;
    for (std::size_t d = 0; d < std::size(days); ++d)
    {
        h.DailyUpdate(static_cast<std::uint32_t>(d));
        // A full ration of each: 0.4 + 0.6 point, less the day's 2.0.
        expected += 26214 + 39321 - 2 * Point;
        EXPECT_EQ(k.cargo[RUM], days[d].rum) << "day " << d + 1;
        EXPECT_EQ(k.cargo[GETREIDE], days[d].grain) << "day " << d + 1;
        EXPECT_EQ(k.rumDebt, days[d].debt) << "day " << d + 1;
        EXPECT_EQ(k.foodDebt, days[d].debt) << "day " << d + 1;
        EXPECT_EQ(k.morale, expected) << "day " << d + 1;
    }
}

TEST_F(KonvoiMoraleTest, RationsByHalvesFoodInOrderAndRankAndStyle)
{
    const struct Case
    {
        const char* what;
        std::int16_t rumDebt, foodDebt;
        std::int32_t rum, fish;
        std::uint8_t style;
        std::int32_t rankPoints;
        std::int32_t change;
    } cases[] = {
        // A debt of 100 covers half the need: 0.2 point for rum.
        {"half a rum ration", 100, 30000, 0, 0, 2, 0, 13107 + 39321 - 2 * Point},
        {"nothing on board", 0, 0, 0, 0, 2, 0, -2 * Point},
        {"fish when there is no grain", 0, 0, 0, 3000, 0, 0, 39321 - 0x28000},
    };
    for (const Case& c : cases)
    {
        Clean();
        CHaendler& h = AddPlayer(1000);
        h.styleValue = c.style;
        h.rankPoints = FixedPoint16::FromInt(c.rankPoints);
        CKonvoi& k = AtSea(0, {SCHIFF_GALEONE}, 100);
        k.rumDebt = c.rumDebt;
        k.foodDebt = c.foodDebt;
        k.AddCargo(RUM, c.rum);
        k.AddCargo(FISCH, c.fish);
        k.morale = 60 * Point;
        k.DailyProvisions();
        EXPECT_EQ(k.morale, 60 * Point + c.change) << c.what;
    }
    // Kept in harbour, nothing happens; a convoy without sailors keeps only the daily loss.
    CKonvoi& empty = AtSea(0, {SCHIFF_GALEONE}, 0);
    empty.AddCargo(RUM, 5000);
    empty.morale = 60 * Point;
    empty.DailyProvisions();
    EXPECT_EQ(empty.morale, 60 * Point - 0x28000);
    EXPECT_EQ(empty.cargo[RUM], 5000);
    empty.state = WARTEND;
    empty.DailyProvisions();
    EXPECT_EQ(empty.morale, 60 * Point - 0x28000);
}

TEST_F(KonvoiMoraleTest, FallingBelowTwentyIsToldOnce)
{
    CHaendler& h = AddPlayer(1000);
    h.styleValue = 2;
    CKonvoi& k = AtSea(0, {SCHIFF_GALEONE}, 100);
    k.morale = 21 * Point;
    k.DailyProvisions();
    EXPECT_EQ(k.morale >> 16, 19);
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.messages[0], (std::array<std::uint32_t, 5>{20, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF}));
    ASSERT_EQ(session.notifications.size(), 1u);
    EXPECT_EQ(session.notifications[0], (std::array<std::uint32_t, 4>{33, 0, 0, 0}));
    k.DailyProvisions();
    EXPECT_EQ(k.morale >> 16, 17);
    EXPECT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.notifications.size(), 1u);
}

TEST_F(KonvoiMoraleTest, ALifeboatKeepsItsMoraleAndNeverMutinies)
{
    AddPlayer(1000);
    CKonvoi& k = AtSea(0, {SCHIFF_RETTUNGSBOOT, SCHIFF_RETTUNGSBOOT}, 0);
    k.flags |= KONVOI_FLAG_SHIPWRECKED;
    for (int day = 0; day < 3; ++day)
    {
        k.morale = 0;
        k.DailyProvisions();
        EXPECT_EQ(k.morale, CKonvoi::ClearedMorale);
    }
    k.morale = 0;
    EXPECT_FALSE(k.Mutiny());
    EXPECT_EQ(k.GetShips().size(), 2u);
    k.RaiseMorale(-500);
    EXPECT_EQ(k.morale, CKonvoi::ClearedMorale);
    EXPECT_EQ(k.GetMoraleLevel(), 4);
}

TEST_F(KonvoiMoraleTest, AMutinyCostsShipsSailorsAndMoney)
{
    const struct
    {
        std::size_t ships, lost;
    } cases[] = {{2, 1}, {5, 3}, {10, 5}};
    for (const auto& c : cases)
    {
        Clean();
        CHaendler& h = AddPlayer(100000);
        CKonvoi& k = AtSea(0, {}, 0);
        for (std::size_t i = 0; i < c.ships; ++i)
            k.AddSchiff(AddShip(255, 0, SCHIFF_FLEUTE));
        k.spareCrew = static_cast<std::int16_t>(40 * c.ships);
        k.UpdateShipStats();
        k.RecalcCapacity();
        k.AddCargo(GETREIDE, static_cast<std::int32_t>(10000 * c.ships));
        const std::int32_t sailors = k.crew;
        k.morale = 0;
        ASSERT_TRUE(k.Mutiny());
        EXPECT_EQ(k.GetShips().size(), c.ships - c.lost) << c.ships;
        EXPECT_EQ(k.shipCount, c.ships - c.lost);
        EXPECT_EQ(k.morale, 40 * Point);
        // 30.0 to 49.9 % of the sailors desert, and take their share of the money with them.
        ASSERT_EQ(session.notifications.size(), 1u);
        const auto& told = session.notifications[0];
        EXPECT_EQ(told[0], 34u);
        const std::int32_t deserters = static_cast<std::int32_t>(told[1]);
        EXPECT_GE(deserters, sailors * 300 / 1000);
        EXPECT_LE(deserters, sailors * 499 / 1000);
        EXPECT_EQ(k.crew, sailors - deserters);
        EXPECT_EQ(told[2], c.lost);
        EXPECT_EQ(static_cast<std::int32_t>(told[3]), 100000 * deserters / k.crew);
        EXPECT_EQ(h.money, 100000 - static_cast<std::int32_t>(told[3]));
        // The lost ships' part of the hold went with them.
        EXPECT_EQ(k.cargo[GETREIDE], static_cast<std::int32_t>(10000 * (c.ships - c.lost)));
        session.notifications.clear();
        session.messages.clear();
    }
    // One ship does not mutiny.
    Clean();
    AddPlayer(1000);
    CKonvoi& single = AtSea(0, {SCHIFF_FLEUTE}, 40);
    EXPECT_FALSE(single.Mutiny());
}

TEST_F(KonvoiMoraleTest, TheCaptainKeepsTheMightiestShip)
{
    const struct
    {
        std::uint8_t first, later;
        std::uint8_t kept;
    } cases[] = {
        // A Linienschiff (9) does not exceed the first Kriegsfregatte's type number 11.
        {SCHIFF_KRIEGSFREGATTE, SCHIFF_LINIENSCHIFF, SCHIFF_KRIEGSFREGATTE},
        {SCHIFF_PINASSE, SCHIFF_GALEONE, SCHIFF_GALEONE},
        {SCHIFF_GALEONE, SCHIFF_PINASSE, SCHIFF_GALEONE},
    };
    for (const auto& c : cases)
    {
        for (std::uint32_t time = 5000; time < 5010; ++time)
        {
            Clean();
            World::SetGameTime(time);
            AddPlayer(1000);
            CKonvoi& k = AtSea(0, {c.first, c.later}, 100);
            ASSERT_TRUE(k.Mutiny());
            ASSERT_EQ(k.GetShips().size(), 1u);
            EXPECT_EQ(k.GetShips()[0]->type, c.kept) << int(c.first) << " then " << int(c.later);
        }
    }
}

TEST_F(KonvoiMoraleTest, MoraleReachingZeroAtSeaStartsTheMutiny)
{
    AddPlayer(1000);
    CKonvoi& k = AtSea(0, {SCHIFF_FLEUTE, SCHIFF_FLEUTE}, 80);
    k.morale = Point;
    k.DailyProvisions();
    EXPECT_EQ(k.morale, 40 * Point);
    EXPECT_EQ(k.GetShips().size(), 1u);
}

// Ships whose type needs no sailors can mutiny with nobody left aboard: no money is lost to nobody.
TEST_F(KonvoiMoraleTest, AMutinyWithNoCrewLeftCostsNoMoney)
{
    CHaendler& h = AddPlayer(5000);
    CKonvoi& k = AtSea(0, {SCHIFF_RETTUNGSBOOT, SCHIFF_RETTUNGSBOOT}, 0);
    ASSERT_TRUE(k.Mutiny());
    EXPECT_EQ(k.crew, 0);
    EXPECT_EQ(h.money, 5000);
}

TEST_F(KonvoiMoraleTest, DesertionInPortAtTheLowestMorale)
{
    AddTown();
    CHaendler& h = AddPlayer(18000);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_PINASSE});
    k.spareCrew = 30;
    k.UpdateShipStats();
    k.RecalcCapacity();
    ASSERT_EQ(k.crew, 30);
    k.morale = 25 * Point;
    k.DesertInPort();
    EXPECT_EQ(k.crew, 30) << "level 1 keeps its crew";
    k.morale = 10 * Point;
    k.DesertInPort();
    // 30 / 3 + 2 leave; they take 12 / 18 of the money.
    EXPECT_EQ(k.crew, 18);
    EXPECT_EQ(h.money, 18000 - 12000);
    ASSERT_EQ(session.notifications.size(), 1u);
    EXPECT_EQ(session.notifications[0], (std::array<std::uint32_t, 4>{35, 12, 12000, 0}));
    // 18 to 10 to 5, then never below the ships' minimum crew.
    k.DesertInPort();
    k.DesertInPort();
    EXPECT_EQ(k.crew, 5);
    k.DesertInPort();
    EXPECT_EQ(k.crew, 4);
    k.DesertInPort();
    EXPECT_EQ(k.crew, 4);
}

// The money the deserters take is the owner's money times their share, beyond 32 bits for a rich house.
TEST_F(KonvoiMoraleTest, DesertersOfARichHouseTakeTheirShareWithoutOverflow)
{
    AddTown();
    CHaendler& h = AddPlayer(200000000);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_PINASSE});
    k.spareCrew = 30;
    k.UpdateShipStats();
    k.RecalcCapacity();
    k.morale = 0;
    k.DesertInPort();
    // 200,000,000 x 12 / 18.
    EXPECT_EQ(h.money, 200000000 - 133333333);
}

TEST_F(KonvoiMoraleTest, RaisingMoraleByTheCrew)
{
    AddPlayer(1000);
    CKonvoi& k = AtSea(0, {SCHIFF_FLEUTE}, 10);
    k.morale = 50 * Point;
    k.RaiseMorale(5); // half a point a sailor
    EXPECT_EQ(k.morale, 50 * Point + Point / 2);
    k.RaiseMorale(5000);
    EXPECT_EQ(k.morale, 100 * Point);
    k.RaiseMorale(-2000);
    EXPECT_EQ(k.morale, -100 * Point);
    // Nobody aboard: nothing changes.
    CKonvoi& empty = AtSea(0, {SCHIFF_FLEUTE}, 0);
    empty.morale = 50 * Point;
    empty.RaiseMorale(5);
    EXPECT_EQ(empty.morale, 50 * Point);
    // The largest amounts stay within the word.
    k.RaiseMorale(std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(k.morale, std::numeric_limits<std::int32_t>::min());
}

TEST_F(KonvoiMoraleTest, WorthAndStartValue)
{
    const struct
    {
        std::uint8_t type;
        bool half;
        std::uint32_t value;
    } starts[] = {
        {0, false, 5690}, {9, false, 23750}, {14, false, 0}, {0, true, 3200 + 15 * 8 + 2250}, {1, false, 8270}};
    for (const auto& s : starts)
        EXPECT_EQ(CKonvoi::GetStartValue(s.type, s.half), s.value) << int(s.type);

    AddPlayer(1000);
    CKonvoi& k = AtSea(0, {SCHIFF_PINASSE, SCHIFF_GALEONE}, 20);
    k.AddCargo(RUM, 2999); // 2 x 37 x 10
    k.AddCargo(19, 50000); // settlers do not count
    k.weapons[2] = 29;     // 2 x 4
    k.weapons[4] = 10;     // 1 x 6
    k.weapons[0] = 500;    // hand weapons do not count
    k.weapons[CKonvoi::CannonKind] = 3;
    k.treasure = 99999;
    const std::int32_t cargo = 2 * 37 * 10 + 2 * 4 + 6 + 3 * 400;
    EXPECT_EQ(k.CalcAttackStrength(65535), 10000 + 180000 + cargo);
    EXPECT_EQ(k.CalcAttackStrength(ShipIndex(k.GetShips()[1])), 10000 + cargo);
    k.kind = CONVOY_AI_TRADER;
    EXPECT_EQ(k.CalcAttackStrength(65535), 0);
}

TEST_F(KonvoiMoraleTest, DividingTheLoot)
{
    const struct Case
    {
        const char* what;
        std::int32_t money;
        std::int32_t moneyAfter, ownShare, perSailor, grade;
    } cases[] = {
        // Loot = 10,000 (the Pinasse) + money - 10,000 - 8,270 (the Schaluppe's new equipment) = 2,353; the crew's
        // 15 % is 352, 2,001 over 10 sailors is 200 each.
        {"200 a sailor", 10623, 10000, 353, 200, 1},
        // 5,871: 880 for the crew, 4,991 over 10; 5,883: 882, 5,001 over 10.
        {"499 a sailor", 14141, 10000, 881, 499, 1},
        {"500 a sailor", 14153, 10000, 883, 500, 2},
        {"loot below 0", 5000, 5000, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Clean();
        CStadt& town = AddTown();
        town.sailors = 7;
        CHaendler& h = AddPlayer(c.money);
        h.CreateStatistics();
        CKonvoi& k = AddConvoy(0, 0, {SCHIFF_SCHALUPPE, SCHIFF_PINASSE});
        k.spareCrew = 10;
        k.UpdateShipStats();
        k.RecalcCapacity();
        ASSERT_EQ(k.crew, 10);
        const std::uint16_t kept = ShipIndex(k.GetShips()[0]);
        k.DivideLoot(kept);
        EXPECT_EQ(h.money, c.moneyAfter) << c.what;
        EXPECT_EQ(h.statistics->score, c.ownShare) << c.what;
        ASSERT_EQ(session.notifications.size(), 1u) << c.what;
        EXPECT_EQ(session.notifications[0], (std::array<std::uint32_t, 4>{50, static_cast<std::uint32_t>(c.ownShare),
                                                                          static_cast<std::uint32_t>(c.perSailor),
                                                                          static_cast<std::uint32_t>(c.grade)}))
            << c.what;
        session.notifications.clear();
        // Whatever the loot, one re-equipped ship is left and the sailors go ashore.
        ASSERT_EQ(k.GetShips().size(), 1u) << c.what;
        EXPECT_EQ(k.GetShips()[0]->type, SCHIFF_SCHALUPPE);
        EXPECT_EQ(k.shipCount, 1);
        EXPECT_EQ(k.GetShips()[0]->crew, 40);
        EXPECT_EQ(k.weapons[2], 280);
        EXPECT_EQ(k.cargo[GETREIDE], 5000);
        EXPECT_EQ(k.cargo[RUM], 5000);
        EXPECT_EQ(town.sailors, 7 + 10 / 4);
    }
}

TEST_F(KonvoiMoraleTest, DividingTheLootAsksForTheConvoysOwnShipInTown)
{
    AddTown();
    AddPlayer(50000);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_SCHALUPPE, SCHIFF_PINASSE});
    CKonvoi& other = AddConvoy(0, 0, {SCHIFF_PINASSE});
    k.DivideLoot(ShipIndex(other.GetShips()[0]));
    EXPECT_EQ(k.GetShips().size(), 2u);
    k.DivideLoot(65535);
    EXPECT_EQ(k.GetShips().size(), 2u);
    CKonvoi& atSea = AtSea(0, {SCHIFF_SCHALUPPE, SCHIFF_PINASSE}, 10);
    atSea.DivideLoot(ShipIndex(atSea.GetShips()[0]));
    EXPECT_EQ(atSea.GetShips().size(), 2u);
    EXPECT_TRUE(session.notifications.empty());
}

TEST_F(KonvoiMoraleTest, AShipsShareOfTheCargo)
{
    AddPlayer(1000);
    CKonvoi& k = AtSea(0, {SCHIFF_FLEUTE, SCHIFF_FLEUTE}, 20);
    k.cargo = {};
    k.cargo[0] = 3000;
    k.cargo[1] = 5000;
    k.cargo[2] = 1000;
    k.weapons[2] = 101;
    k.weapons[4] = 40;
    CKonvoi::ShareRecord share{};
    k.GetShipCargoShare(ShipIndex(k.GetShips()[1]), share);
    // Half of 9,000 is 4,500: 1,500 rounds up to 2,000, 2,500 to 3,000, and the remainder is used up.
    CKonvoi::ShareRecord expected{};
    expected[0] = 2000;
    expected[1] = 3000;
    expected[20] = 50;
    expected[22] = 20;
    EXPECT_EQ(share, expected);

    // A ship of another convoy has no share.
    CKonvoi& other = AtSea(0, {SCHIFF_FLEUTE}, 20);
    share.fill(7);
    k.GetShipCargoShare(ShipIndex(other.GetShips()[0]), share);
    EXPECT_EQ(share, CKonvoi::ShareRecord{});
}

// The battle's copy of a convoy remembers its hulls at the start; the damage since costs half its share of the
// cargo.
TEST_F(KonvoiMoraleTest, CargoLostWithTheHullDamageOfAFight)
{
    AddPlayer(1000);
    CKonvoi& k = AtSea(0, {SCHIFF_FLEUTE, SCHIFF_FLEUTE}, 20);
    k.AddCargo(0, 60000);
    k.AddCargo(1, 60000);
    const std::uint16_t copy = World::CopyKonvoi(k.index);
    ASSERT_NE(copy, 0xFFFF);
    k.GetShips()[0]->hull = 50 << 16;
    k.LoseCargoInBattle(copy);
    // A quarter of one ship's half of the load: 15,000, 8,000 of the first ware and 7,000 of the second with
    // the rounding carried over.
    EXPECT_EQ(k.cargo[0], 52000);
    EXPECT_EQ(k.cargo[1], 53000);
    EXPECT_EQ(k.load, 105000);

    // No damage, no loss; an invalid copy changes nothing.
    CKonvoi& calm = AtSea(0, {SCHIFF_FLEUTE}, 20);
    calm.AddCargo(0, 60000);
    calm.LoseCargoInBattle(World::CopyKonvoi(calm.index));
    EXPECT_EQ(calm.cargo[0], 60000);
    calm.LoseCargoInBattle(0xFFFF);
    EXPECT_EQ(calm.cargo[0], 60000);
}

TEST_F(KonvoiMoraleTest, AfterTheBattleSunkShipsGoAndBeatenShipsFormThePrize)
{
    CKonvoi& fleet = AtSea(255, {SCHIFF_GALEONE, SCHIFF_GALEONE, SCHIFF_GALEONE}, 60);
    fleet.kind = CONVOY_TREASURE;
    fleet.captain = World::AddCaptain();
    fleet.treasure = 100000;
    fleet.AddCargo(0, 90000);
    fleet.weapons[2] = 90;
    fleet.RecalcCapacity();
    const std::vector<CSchiff*> ships = fleet.GetShips();
    const std::uint16_t sunk = ShipIndex(ships[0]);
    const std::uint16_t beaten = ShipIndex(ships[1]);
    ships[0]->hull = 0;
    ships[1]->state = BESIEGT;
    const std::uint16_t copy = World::CopyKonvoi(fleet.index);
    ASSERT_NE(copy, 0xFFFF);

    const std::uint16_t prizeIndex = fleet.SplitAfterBattle();
    CKonvoi* prize = World::GetLiveKonvoi(prizeIndex);
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(World::GetSchiff(sunk)->type, SCHIFF_NONE);
    EXPECT_EQ(fleet.GetShips().size(), 1u);
    ASSERT_EQ(prize->GetShips().size(), 1u);
    EXPECT_EQ(ShipIndex(prize->GetShips()[0]), beaten);
    EXPECT_EQ(World::GetSchiff(beaten)->convoy, prizeIndex);
    EXPECT_EQ(World::GetSchiff(beaten)->state, BESIEGT);
    // The sunk ship takes its third of the hold (the wares rounded up to whole units, the shot not: 29 of 90);
    // the beaten ship carries half of the rest into the prize, and 240,000 / 480,001 of the gold after the sunk
    // ship's room is gone.
    EXPECT_EQ(fleet.cargo[0], 30000);
    EXPECT_EQ(prize->cargo[0], 30000);
    EXPECT_EQ(fleet.weapons[2], 31);
    EXPECT_EQ(prize->weapons[2], 30);
    EXPECT_EQ(prize->treasure, 49999);
    EXPECT_EQ(fleet.treasure, 100000 - 49999);
    EXPECT_EQ(prize->state, SEESCHLACHT);
    EXPECT_EQ(prize->captain, fleet.captain);
    EXPECT_NE(prize->flags & KONVOI_FLAG_SPLIT_OFF, 0u);
    EXPECT_EQ(prize->kind, CONVOY_TREASURE);

    // The victor takes the prize over: its hold and its ships, and the prize is no more.
    std::uint16_t merged = prizeIndex;
    fleet.MergeConvoy(merged);
    EXPECT_EQ(merged, 0xFFFF);
    EXPECT_EQ(World::GetLiveKonvoi(prizeIndex), nullptr);
    EXPECT_EQ(fleet.GetShips().size(), 2u);
    EXPECT_EQ(ShipIndex(fleet.GetShips()[0]), beaten);
    EXPECT_EQ(World::GetSchiff(beaten)->convoy, fleet.index);
    EXPECT_EQ(fleet.cargo[0], 60000);
    EXPECT_EQ(fleet.weapons[2], 61);
    // Merging into itself changes nothing.
    std::uint16_t self = fleet.index;
    fleet.MergeConvoy(self);
    EXPECT_EQ(self, 0xFFFF);
    EXPECT_NE(World::GetLiveKonvoi(fleet.index), nullptr);
    // Nothing beaten: no prize.
    World::GetSchiff(beaten)->state = AUF_SEE;
    EXPECT_EQ(fleet.SplitAfterBattle(), 0xFFFF);
    static_cast<void>(copy);
}

TEST_F(KonvoiMoraleTest, ACapturedShipJoinsTheTargetOrSinks)
{
    AddPlayer(1000);
    AddPlayer(1000);
    CKonvoi& from = AtSea(1, {SCHIFF_BRIGG, SCHIFF_BRIGG}, 40);
    for (std::size_t held : {3u, 4u})
    {
        CKonvoi& target = AtSea(0, {}, 0);
        for (std::size_t i = 0; i < held; ++i)
            target.AddSchiff(AddShip(255, 0, SCHIFF_PINASSE));
        const std::uint16_t ship = ShipIndex(from.GetShips()[0]);
        const bool taken = from.CaptureShip(ship, target.index);
        CSchiff& s = *World::GetSchiff(ship);
        if (held == 3)
        {
            ASSERT_TRUE(taken);
            EXPECT_EQ(target.GetShips().size(), 4u);
            EXPECT_EQ(ShipIndex(target.GetShips()[0]), ship);
            EXPECT_EQ(s.convoy, target.index);
            EXPECT_EQ(s.owner, 0);
            EXPECT_EQ(World::GetHaendler(0)->firstShip, ship);
            EXPECT_EQ(s.crew, 6);
            EXPECT_FALSE(s.fullCannons);
            EXPECT_EQ(from.GetShips().size(), 1u);
        }
        else
        {
            EXPECT_FALSE(taken);
            EXPECT_EQ(s.hull, 0);
            EXPECT_EQ(target.GetShips().size(), 4u);
        }
    }
    // A ship that is not the convoy's is not taken.
    CKonvoi& target = AtSea(0, {}, 0);
    CKonvoi& stranger = AtSea(0, {SCHIFF_BRIGG}, 10);
    EXPECT_FALSE(from.CaptureShip(ShipIndex(stranger.GetShips()[0]), target.index));
    EXPECT_EQ(stranger.GetShips().size(), 1u);
}

// A computer house's prize sails on with a cargo of its own when its hold is mostly empty.
TEST_F(KonvoiMoraleTest, AComputerHousesPrizeIsGivenACargo)
{
    AddComputerHouse(1000);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE, SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    k.GetShips()[1]->state = BESIEGT;
    const std::uint16_t prizeIndex = k.SplitAfterBattle();
    CKonvoi* prize = World::GetLiveKonvoi(prizeIndex);
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(prize->owner, 0);
    // 120,000 of room and nothing aboard: (120,000 / 4,000) units of the ware its index names.
    EXPECT_EQ(prize->cargo[prizeIndex & 15], 30000);
    EXPECT_EQ(prize->load, 30000);
}
