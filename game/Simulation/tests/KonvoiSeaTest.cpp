// What convoys decide at sea, in small worlds made here: the game's own sea world answers, with no navigation
// data (an open sea of straight routes) unless a test loads the island of the navigation writer.
#include "ByteWriter.h"
#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "GameTime.h"
#include "HarbourListHead.h"
#include "LooseDataFiles.h"
#include "NachrichtenListe.h"
#include "NavTestWorld.h"
#include "OptionFlag.h"
#include "PirateIsland.h"
#include "RecordingNetGame.h"
#include "RoutePoints.h"
#include "SeaListHead.h"
#include "SeaWorld.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "Verstecke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace TradeWorld;

class KonvoiSeaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clean();
        session.SetLocalTraderIndex(0);
        SetOptionFlag(1); // the game's default; a test that turns it off must not decide the next
    }
    void TearDown() override
    {
        Clean();
        SetOptionFlag(1);
    }

    static void Clean()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        World::SetGameTime(1000);
    }

    static CStadt& TownAt(std::int16_t x, std::int16_t y, std::uint8_t nation = 0)
    {
        CStadt& town = AddTown(nation);
        town.PlaceAt(x, y);
        town.InsertSorted(&g_SeaList);
        return town;
    }

    static void Place(SeaObject& o, std::int16_t x, std::int16_t y)
    {
        o.Unlink();
        o.PlaceAt(x, y);
        o.InsertSorted(&g_SeaList);
    }

    // A convoy at sea at the point with ships of the types, the first at the head.
    static CKonvoi& AtSea(std::int16_t x, std::int16_t y, std::uint8_t owner, std::initializer_list<std::uint8_t> types,
                          std::uint8_t kind)
    {
        CKonvoi& k = AddConvoy(255, owner, types, kind);
        Place(k, x, y);
        return k;
    }

    // One manned and armed ship, the crew and cannons given.
    static void Man(CKonvoi& k, std::uint8_t crew, std::uint8_t cannons)
    {
        for (CSchiff* s : k.GetShips())
        {
            s->crew = crew;
            s->cannons = cannons;
        }
        k.RecalcCapacity();
    }

    static std::vector<SeaPoint> Route(const CKonvoi& k)
    {
        std::vector<SeaPoint> points;
        for (std::int32_t i = 0; k.route != nullptr && i < k.route->Count(); ++i)
            points.push_back((*k.route)[i]);
        return points;
    }

    static bool In(const std::list<std::uint16_t>& list, std::uint16_t k)
    {
        return std::find(list.begin(), list.end(), k) != list.end();
    }

    CRecordingNetGame session;
};
} // namespace

TEST_F(KonvoiSeaTest, ATradersConvoyMeetsATownOnceUntilItHasLeftItsSurroundings)
{
    for (std::int16_t t = 0; t < 5; ++t)
        TownAt(static_cast<std::int16_t>(300 + 400 * t), 300);
    TownAt(2000, 2000); // town 5
    AddPlayer(1000);
    CKonvoi& k = AtSea(2000, 2030, 0, {SCHIFF_PINASSE}, CONVOY_PLAYER);
    const struct
    {
        std::int16_t y;
        std::uint16_t met;
    } steps[] = {
        {2030, 0xFFFF}, // 30 away
        {2010, 0x8005}, // within 20: the town is met
        {2005, 0xFFFF}, // still there: no second meeting
        {2019, 0xFFFF}, // at 19
        {2025, 0xFFFF}, // left beyond 20
        {2012, 0x8005}, // back: met again
    };
    for (const auto& s : steps)
    {
        Place(k, 2000, s.y);
        EXPECT_EQ(k.ChooseEncounter(), s.met) << "at y " << s.y;
    }
    // The decision step at sea keeps the same memory of the town.
    Place(k, 2000, 2030);
    k.TickAtSea();
    EXPECT_EQ(k.lastTown, 6);
    Place(k, 2000, 2010);
    k.TickAtSea();
    EXPECT_EQ(k.lastTown, 5);
}

TEST_F(KonvoiSeaTest, NewSightingsByKindDelayDistanceAndCompany)
{
    enum Where
    {
        Sighted,
        Ignored,
        Nowhere
    };
    const struct Case
    {
        const char* what;
        std::uint8_t kind;
        std::int32_t delay;
        std::int16_t distance;
        bool visibleBeside;
        int tracked;
        Where where;
    } cases[] = {
        {"a merchant at 290", CONVOY_AI_TRADER, 0, 290, false, 0, Sighted},
        {"a merchant while the delay runs", CONVOY_AI_TRADER, 5, 290, false, 0, Ignored},
        {"a buccaneer while the delay runs", CONVOY_BUCCANEER, 5, 290, false, 0, Sighted},
        {"a treasure fleet while the delay runs", CONVOY_TREASURE, 5, 290, false, 0, Sighted},
        {"a merchant first seen at 280", CONVOY_AI_TRADER, 0, 280, false, 0, Ignored},
        {"a merchant beside a visible convoy", CONVOY_AI_TRADER, 0, 290, true, 0, Ignored},
        {"a merchant when three are tracked", CONVOY_AI_TRADER, 0, 290, false, 3, Ignored},
        {"a merchant when two are tracked", CONVOY_AI_TRADER, 0, 290, false, 2, Sighted},
        {"a merchant at 300", CONVOY_AI_TRADER, 0, 300, false, 0, Nowhere},
    };
    for (const Case& c : cases)
    {
        Clean();
        AddPlayer(1000);
        CKonvoi& k = AtSea(3000, 3000, 0, {SCHIFF_PINASSE}, CONVOY_PLAYER);
        k.encounterDelay = c.delay;
        CKonvoi& o = AtSea(static_cast<std::int16_t>(3000 + c.distance), 3000, 255, {SCHIFF_FLEUTE}, c.kind);
        o.flags &= ~KONVOI_FLAG_MISSION_MADE;
        if (c.visibleBeside)
        {
            CKonvoi& beside =
                AtSea(static_cast<std::int16_t>(3000 + c.distance), 3040, 255, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
            beside.visible = true;
        }
        for (int i = 0; i < c.tracked; ++i)
        {
            CKonvoi& t = AtSea(3000, static_cast<std::int16_t>(2900 + 10 * i), 255, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
            k.sightedConvoys.push_back(t.index);
        }
        k.UpdateEncounters();
        EXPECT_EQ(In(k.sightedConvoys, o.index), c.where == Sighted) << c.what;
        EXPECT_EQ(In(k.ignoredConvoys, o.index), c.where == Ignored) << c.what;
        EXPECT_FALSE(In(k.contactConvoys, o.index)) << c.what;
    }
}

TEST_F(KonvoiSeaTest, SightedConvoysCloseInAndAreDroppedBeyondSightOrInHarbour)
{
    TownAt(100, 100);
    AddPlayer(1000);
    CKonvoi& k = AtSea(3000, 3000, 0, {SCHIFF_PINASSE}, CONVOY_PLAYER);
    CKonvoi& o = AtSea(3290, 3000, 255, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    k.UpdateEncounters();
    ASSERT_TRUE(In(k.sightedConvoys, o.index));
    EXPECT_TRUE(k.IsTracked(o.index));
    EXPECT_FALSE(k.IsInGroup(o.index));

    Place(o, 3140, 3000);
    o.visible = false;
    k.UpdateEncounters();
    EXPECT_TRUE(In(k.contactConvoys, o.index));
    EXPECT_FALSE(In(k.sightedConvoys, o.index));
    EXPECT_TRUE(o.visible);
    EXPECT_TRUE(k.IsInGroup(o.index));

    // Within 50 the contact is met, when both can be engaged.
    Place(o, 3040, 3000);
    EXPECT_EQ(k.ChooseEncounter(), o.index);
    o.battleImmuneUntil = 2000;
    EXPECT_EQ(k.ChooseEncounter(), 0xFFFF);

    // Beyond 300 it is dropped, and so is one in a harbour; an ignored one is forgotten likewise.
    Place(o, 3301, 3000);
    k.UpdateEncounters();
    EXPECT_FALSE(k.IsTracked(o.index));
    EXPECT_TRUE(In(k.ignoredConvoys, o.index) == false);
    Place(o, 3200, 3000);
    k.UpdateEncounters();
    ASSERT_TRUE(In(k.contactConvoys, o.index) || In(k.sightedConvoys, o.index) || In(k.ignoredConvoys, o.index));
    // In a harbour it is off the sea list, and its town is valid.
    o.Unlink();
    o.town = 0;
    k.UpdateEncounters();
    EXPECT_FALSE(k.IsTracked(o.index));
    EXPECT_FALSE(k.IsIgnored(o.index));
    // Other kinds track everything and ignore nothing.
    EXPECT_TRUE(o.IsTracked(k.index));
    EXPECT_FALSE(o.IsIgnored(k.index));
    EXPECT_FALSE(o.IsTracked(0xFFFF));
}

TEST_F(KonvoiSeaTest, HuntersTakePlayersOnlyFromTheirRankAndComputerHousesAlways)
{
    SetOptionFlag(1); // computer merchants can be engaged
    const struct Case
    {
        const char* what;
        std::uint8_t hunterKind, limit;
        bool computerPrey;
        std::int32_t rankPoints;
        bool taken;
    } cases[] = {
        {"a buccaneer and a rank-0 player", CONVOY_BUCCANEER, 1, false, 0, false},
        {"a buccaneer and a computer house", CONVOY_BUCCANEER, 1, true, 0, true},
        {"a pirate and a rank-0 player", CONVOY_PIRATE, 1, false, 0, false},
        {"a pirate and a computer house", CONVOY_PIRATE, 1, true, 0, true},
        {"a pirate and a rank-0 player, limit 0", CONVOY_PIRATE, 0, false, 0, true},
    };
    for (const Case& c : cases)
    {
        Clean();
        CHaendler& h = c.computerPrey ? AddComputerHouse(1000) : AddPlayer(1000);
        h.rankPoints = FixedPoint16::FromInt(c.rankPoints);
        CKonvoi& hunter = AtSea(4000, 4000, 255, {SCHIFF_GALEONE, SCHIFF_GALEONE}, c.hunterKind);
        Man(hunter, 100, 40);
        hunter.flagNation = 1;
        hunter.hostility = 0xFF;
        CKonvoi& prey = AtSea(4200, 4000, 0, {SCHIFF_GALEONE}, c.computerPrey ? CONVOY_AI_TRADER : CONVOY_PLAYER);
        Man(prey, 20, 0);
        prey.sightedConvoys.push_back(hunter.index); // a player's convoy sees its hunter
        ASSERT_EQ(h.GetRank(), 0) << c.what;
        hunter.SeekPrey(c.limit);
        EXPECT_EQ(hunter.followTarget, c.taken ? prey.index : 0xFFFF) << c.what;
    }
}

TEST_F(KonvoiSeaTest, NoPreyAboveFourFifthsOfTheHuntersStrength)
{
    const struct
    {
        std::uint8_t preyCrew;
        std::uint32_t preyStrength;
        bool taken;
    } cases[] = {{100, 152, true}, {101, 153, false}};
    for (const auto& c : cases)
    {
        Clean();
        // 100 sailors + 100 / 2 hull + 2 x 20 cannons.
        CKonvoi& hunter = AtSea(4000, 4000, 255, {SCHIFF_GALEONE}, CONVOY_PIRATE);
        Man(hunter, 100, 20);
        hunter.hostility = 0x01;
        ASSERT_EQ(hunter.GetFightingStrength(), 190u);
        CKonvoi& prey = AtSea(3800, 4000, 255, {SCHIFF_GALEONE}, CONVOY_TRANSPORT);
        Man(prey, c.preyCrew, 1);
        prey.flagNation = 0;
        ASSERT_EQ(prey.GetFightingStrength(), c.preyStrength);
        hunter.SeekPrey(1);
        EXPECT_EQ(hunter.followTarget, c.taken ? prey.index : 0xFFFF) << int(c.preyCrew);
    }
}

TEST_F(KonvoiSeaTest, SeekPreyTakesTheNearestAndNothingWhenNotReady)
{
    CKonvoi& hunter = AtSea(4000, 4000, 255, {SCHIFF_GALEONE}, CONVOY_PIRATE);
    Man(hunter, 100, 20);
    hunter.hostility = 0x01;
    CKonvoi& far = AtSea(4250, 4000, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    CKonvoi& near = AtSea(3900, 4000, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    CKonvoi& otherNation = AtSea(4010, 4000, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    far.flagNation = near.flagNation = 0;
    otherNation.flagNation = 2;
    hunter.SeekPrey(1);
    EXPECT_EQ(hunter.followTarget, near.index);

    hunter.nextActionTime = 5000;
    hunter.SeekPrey(1);
    EXPECT_EQ(hunter.followTarget, 0xFFFF);
}

TEST_F(KonvoiSeaTest, ResumingALostChasePatrolsOrGivesUpByStrength)
{
    const struct
    {
        const char* what;
        std::uint8_t targetCannons;
        bool patrols;
    } cases[] = {
        // 4 x 190 against 5 x 152: the hunter is strong enough to wait for it.
        {"a target of four fifths", 1, true},
        // Equal strength: 4 x 190 < 5 x 190, the chase is given up.
        {"a target of equal strength", 20, false},
    };
    for (const auto& c : cases)
    {
        Clean();
        CKonvoi& hunter = AtSea(4000, 4000, 255, {SCHIFF_GALEONE}, CONVOY_MISSION);
        Man(hunter, 100, 20);
        CKonvoi& target = AtSea(4500, 4000, 255, {SCHIFF_GALEONE}, CONVOY_TRANSPORT);
        Man(target, 100, c.targetCannons);
        CKonvoiAuftrag follow;
        follow.kind = 1;
        follow.SetU16(0, target.index);
        hunter.SetOrder(follow);
        ASSERT_EQ(hunter.followTarget, target.index);
        hunter.SetFollowTarget(0xFFFF);
        hunter.ResumeOrder();
        if (!c.patrols)
        {
            EXPECT_EQ(hunter.order.kind, 0) << c.what;
            continue;
        }
        EXPECT_EQ(hunter.order.kind, 2) << c.what;
        EXPECT_EQ(hunter.order.GetU16(0), 4000);
        EXPECT_EQ(hunter.order.GetU16(2), 4000);
        EXPECT_EQ(hunter.order.GetU16(4), 75);
        EXPECT_EQ(hunter.order.GetU16(6), target.index);
        EXPECT_EQ(hunter.order.GetU32(12), 1000u + 512);
        EXPECT_TRUE(hunter.repeatRoute);
        const std::vector<SeaPoint> route = Route(hunter);
        ASSERT_EQ(route.size(), 17u);
        EXPECT_EQ(route[1], (SeaPoint{4000, 3925}));
        EXPECT_EQ(route[5], (SeaPoint{4075, 4000}));
        // The patrol lasts 512 ticks; then the order ends and the route with it.
        World::SetGameTime(1512);
        EXPECT_TRUE(hunter.IsOrderValid());
        World::SetGameTime(1513);
        hunter.TickAtSea();
        EXPECT_EQ(hunter.order.kind, 0);
        EXPECT_NE(Route(hunter), route);
    }
}

TEST_F(KonvoiSeaTest, OrdersAreTakenOnlyWhileTheyCanBeCarriedOut)
{
    CKonvoi& k = AtSea(4000, 4000, 255, {SCHIFF_GALEONE}, CONVOY_MISSION);
    CKonvoiAuftrag sail;
    sail.kind = 3;
    sail.SetU16(0, 4600);
    sail.SetU16(2, 4000);
    sail.SetU16(4, 65534);
    sail.SetU32(8, 5000);
    k.SetOrder(sail);
    ASSERT_EQ(k.order, sail);
    EXPECT_EQ(Route(k).back(), (SeaPoint{4600, 4000}));

    // A patrol whose deadline has passed changes nothing.
    CKonvoiAuftrag late;
    late.kind = 2;
    late.SetU16(0, 1000);
    late.SetU16(2, 1000);
    late.SetU16(4, 50);
    late.SetU32(12, 999);
    const std::vector<SeaPoint> before = Route(k);
    k.SetOrder(late);
    EXPECT_EQ(k.order, sail);
    EXPECT_EQ(Route(k), before);
    // Kinds 4 and above are ignored; a course that cannot be set is not taken.
    CKonvoiAuftrag unknown = sail;
    unknown.kind = 4;
    k.SetOrder(unknown);
    EXPECT_EQ(k.order, sail);

    // The area of a mission convoy's order, and the convoys it aims at.
    World::SetGameTime(2000);
    Place(k, 4000, 4300);
    EXPECT_FALSE(k.IsInOrderArea()); // 300 from the point
    Place(k, 4400, 4000);
    EXPECT_TRUE(k.IsInOrderArea());
    CKonvoi& ofNation = AtSea(4400, 4100, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    ofNation.flagNation = 2;
    k.order.SetU8(7, 2);
    EXPECT_TRUE(k.IsOrderTarget(ofNation.index));
    EXPECT_FALSE(k.IsOrderTarget(k.index + 100));
    k.order.SetU8(7, 3);
    EXPECT_FALSE(k.IsOrderTarget(ofNation.index));

    World::SetGameTime(5001);
    EXPECT_FALSE(k.IsOrderValid());
    EXPECT_EQ(k.order.kind, 0);
    EXPECT_TRUE(k.IsOrderValid());
}

TEST_F(KonvoiSeaTest, AMissionConvoyHuntsWhatItsOrderNames)
{
    AddPlayer(1000);
    AddPlayer(1000);
    CKonvoi& hunter = AtSea(4000, 4000, 255, {SCHIFF_GALEONE}, CONVOY_MISSION);
    CKonvoi& ownerless = AtSea(4100, 4000, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    CKonvoi& other = AtSea(4150, 4000, 0, {SCHIFF_PINASSE}, CONVOY_PLAYER);
    CKonvoi& prey = AtSea(3800, 4000, 1, {SCHIFF_PINASSE}, CONVOY_PLAYER);
    ownerless.flagNation = 2;
    for (CKonvoi* c : {&other, &prey})
        c->sightedConvoys.push_back(hunter.index);

    const struct
    {
        const char* what;
        std::uint16_t target;
        std::uint8_t owner, nation;
        std::uint16_t follows;
    } cases[] = {
        {"the convoys of trader 1", 0xFFFF, 1, 255, prey.index},
        {"the convoys of nation 2", 0xFFFF, 200, 2, ownerless.index},
        {"one convoy", other.index, 255, 255, other.index},
        {"nobody", 65534, 1, 2, 0xFFFF},
    };
    for (const auto& c : cases)
    {
        CKonvoiAuftrag patrol;
        patrol.kind = 2;
        patrol.SetU16(0, 4000);
        patrol.SetU16(2, 4000);
        patrol.SetU16(4, 200);
        patrol.SetU16(6, c.target);
        patrol.SetU8(8, c.owner);
        patrol.SetU8(9, c.nation);
        patrol.SetU32(12, 9000);
        hunter.SetOrder(patrol);
        hunter.SetFollowTarget(0xFFFF);
        hunter.HuntOrderTarget();
        EXPECT_EQ(hunter.followTarget, c.follows) << c.what;
    }
}

TEST_F(KonvoiSeaTest, FightingStrengthFromCaptainCrewHullAndGuns)
{
    const struct Case
    {
        const char* what;
        bool withCaptain;
        std::uint16_t crew;
        std::int32_t cannons, shot;
        std::uint32_t strength;
    } cases[] = {
        // 400 + 8 + 50 = 458, at the minimum crew and without cannons divided by 64.
        {"minimum crew, no cannons", true, 8, 0, 10, 458 >> 6},
        {"crew, cannons and shot", true, 20, 10, 10, 400 + 20 + 50 + 20},
        {"a player's convoy without shot", true, 20, 10, 0, (400 + 20 + 50 + 20) >> 3},
        {"no valid captain", false, 20, 10, 10, 20 + 50 + 20},
        {"the crew beyond the best ship's berths", true, 200, 10, 10, 400 + 80 + 50 + 20},
    };
    for (const Case& c : cases)
    {
        Clean();
        World::AddCaptain();
        World::GetCaptain(0)->skill1 = 200;
        World::GetCaptain(0)->skill2 = 200;
        AddPlayer(1000);
        CKonvoi& k = AtSea(4000, 4000, 0, {SCHIFF_FLEUTE}, CONVOY_PLAYER);
        k.captain = c.withCaptain ? 0 : 0xFFFF;
        k.crew = c.crew;
        k.weapons[CKonvoi::CannonKind] = c.cannons;
        k.weapons[2] = c.shot;
        EXPECT_EQ(k.GetFightingStrength(), c.strength) << c.what;
    }

    // The best ship fights; the other ships keep their minimum crews.
    Clean();
    AddPlayer(1000);
    CKonvoi& two = AtSea(4000, 4000, 0, {SCHIFF_PINASSE, SCHIFF_GALEONE}, CONVOY_PLAYER);
    two.crew = 4 + 50;
    two.weapons[CKonvoi::CannonKind] = 60;
    two.weapons[3] = 1;
    EXPECT_EQ(two.GetFightingStrength(), 50u + 50 + 2 * 46);

    // Other kinds add ship by ship, each shift acting on the running sum: (8 + 50 + 8) >> 3 = 8, then
    // (8 + 20 + 50) >> 3 = 9.
    CKonvoi& ownerless = AtSea(4000, 4000, 255, {SCHIFF_FLEUTE, SCHIFF_FLEUTE}, CONVOY_TRANSPORT);
    ownerless.GetShips()[0]->crew = 8;
    ownerless.GetShips()[0]->cannons = 4;
    ownerless.GetShips()[1]->crew = 20;
    ownerless.GetShips()[1]->cannons = 0;
    EXPECT_EQ(ownerless.GetFightingStrength(), 9u);

    // A convoy without ships has no strength, of any kind.
    CKonvoi& none = AtSea(4000, 4000, 0, {}, CONVOY_PLAYER);
    none.crew = 50;
    EXPECT_EQ(none.GetFightingStrength(), 0u);
    none.kind = CONVOY_PIRATE;
    EXPECT_EQ(none.GetFightingStrength(), 0u);
}

TEST_F(KonvoiSeaTest, SeekRepairSailsToTheNearestPirateIslandOrOffTheEastEdge)
{
    for (int i = 0; i < 13; ++i)
        AtSea(100, 100, 255, {SCHIFF_PINASSE}, CONVOY_PIRATE);
    CKonvoi& k = AtSea(5000, 1000, 255, {SCHIFF_PINASSE}, CONVOY_PIRATE);
    ASSERT_EQ(k.index, 13);
    k.SeekRepair();
    EXPECT_EQ(Route(k).back(), (SeaPoint{9726, 3041}));

    // At the edge it comes back mended and manned.
    k.RecomputeRoute(true);
    k.DeleteRoute();
    Place(k, 9720, 3041);
    k.GetShips()[0]->hull = 10 << 16;
    k.GetShips()[0]->crew = 3;
    k.SeekRepair();
    EXPECT_EQ(k.GetShips()[0]->hull, k.GetShips()[0]->maxHull);
    EXPECT_EQ(k.GetShips()[0]->crew, 30);
    EXPECT_EQ(k.route, nullptr);

    // Islands: the nearest within reach, the hunt given up on the way; one reached docks it.
    const std::uint32_t args[4] = {0, 250u << 8, 0, 0};
    CPirateIsland* far = World::GetPirateIsland(World::AddPirateIsland(args));
    CPirateIsland* near = World::GetPirateIsland(World::AddPirateIsland(args));
    Place(*far, 9000, 3000);
    Place(*near, 6000, 1500);
    Place(k, 5000, 1000);
    k.hostility = 0x20;
    k.SeekRepair();
    EXPECT_EQ(Route(k).back(), (SeaPoint{6000, 1500}));
    EXPECT_EQ(k.hostility, 0);
    Place(k, 6000, 1500);
    k.SeekRepair();
    EXPECT_EQ(k.state, INSELREP);
    EXPECT_EQ(near->repairChain, k.index);
}

TEST_F(KonvoiSeaTest, PatrolsOfThePiratesTheBuccaneersAndTheNamedPirates)
{
    // A buccaneer sails to the second nearest free town of its nation more than 200 away.
    TownAt(4100, 4000, 1); // too near
    TownAt(4500, 4000, 1); // nearest
    TownAt(5000, 4000, 1); // second nearest
    TownAt(4300, 4000, 2); // another nation
    CKonvoi& b = AtSea(4000, 4000, 255, {SCHIFF_BRIGG}, CONVOY_BUCCANEER);
    b.flagNation = 1;
    b.BuccaneerPatrol();
    EXPECT_EQ(Route(b).back(), (SeaPoint{5000, 4000}));

    // A thinly manned pirate goes for repair; a manned one heads for a town, its route end pulled back.
    CKonvoi& p = AtSea(4000, 4000, 255, {SCHIFF_BRIGG}, CONVOY_PIRATE);
    Man(p, 10, 0);
    p.PiratePatrol();
    EXPECT_EQ(Route(p).back(), (SeaPoint{9726, static_cast<std::int16_t>(608 * (p.index & 7) + 1)}));
    Man(p, 40, 0);
    p.RecomputeRoute(true);
    p.DeleteRoute();
    const std::uint8_t counter = p.stateCounter;
    p.PiratePatrol();
    EXPECT_EQ(p.stateCounter, (counter + p.index % 58 + 1) % 59);
    EXPECT_NE(p.route, nullptr);

    // A damaged named pirate goes for repair; a sound one circles its home point.
    CKonvoi& u = AtSea(3000, 3000, 255, {SCHIFF_BRIGG}, CONVOY_UNIQUE_PIRATE);
    u.homePoint = {3000, 3300};
    u.HomePointPatrol();
    const SeaPoint end = Route(u).back();
    const std::int32_t dx = end.x - 3000;
    const std::int32_t dy = end.y - 3300;
    EXPECT_NEAR(dx * dx + dy * dy, 40000, 2000);
    u.GetShips()[0]->hull = u.GetShips()[0]->maxHull / 2;
    u.HomePointPatrol();
    EXPECT_EQ(Route(u).back(), (SeaPoint{9726, static_cast<std::int16_t>(608 * (u.index & 7) + 1)}));
}

TEST_F(KonvoiSeaTest, TheDecisionStepByKind)
{
    // A convoy without ships: the event that gives a lifeboat or deletes it; other kinds leave the sea.
    CKonvoi& wreck = AtSea(3000, 3000, 0, {}, CONVOY_TRANSPORT);
    wreck.dx = FixedPoint16::FromInt(1);
    wreck.TickAtSea();
    const std::uint16_t e = CEreignisListe::Get().Find(EREIGNIS_EMPTY_CONVOY, [](const CEreignis&) { return true; });
    ASSERT_NE(e, CEreignisListe::None);
    EXPECT_EQ(CEreignisListe::Get().GetEntry(e)->GetU16(0), wreck.index);
    EXPECT_EQ(wreck.WholeX(), -1000);
    EXPECT_EQ(wreck.WholeY(), 1000);
    EXPECT_EQ(wreck.nextInList, nullptr);

    // Transports and merchants without a route sail off the map or to their town.
    TownAt(5000, 5000);
    CKonvoi& transport = AtSea(3000, 3000, 255, {SCHIFF_FLEUTE}, CONVOY_TRANSPORT);
    transport.TickAtSea();
    EXPECT_EQ(Route(transport).back(), (SeaPoint{9726, 2}));
    CKonvoi& merchant = AtSea(3000, 3000, 255, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    merchant.toTown = 0;
    merchant.TickAtSea();
    EXPECT_EQ(Route(merchant).back(), (SeaPoint{5000, 5000}));
    // A buccaneer sent off the map stops hunting.
    CKonvoi& leaving = AtSea(3000, 3000, 255, {SCHIFF_BRIGG}, CONVOY_BUCCANEER);
    leaving.flags |= KONVOI_FLAG_TO_MAP_EDGE;
    leaving.hostility = 0xF0;
    leaving.TickAtSea();
    EXPECT_EQ(Route(leaving).back(), (SeaPoint{9726, 2}));
    EXPECT_EQ(leaving.hostility, 0);
    EXPECT_NE(leaving.flags & KONVOI_FLAG_STARTED_TO_EDGE, 0u);

    // A chase beyond sight is given up.
    CKonvoi& hunter = AtSea(3000, 3000, 255, {SCHIFF_BRIGG}, CONVOY_PIRATE);
    CKonvoi& gone = AtSea(3400, 3000, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    hunter.SetFollowTarget(gone.index);
    hunter.TickAtSea();
    EXPECT_EQ(hunter.followTarget, 0xFFFF);
    // Within 300 it is intercepted.
    Place(gone, 3200, 3000);
    hunter.SetFollowTarget(gone.index);
    hunter.TickAtSea();
    EXPECT_EQ(hunter.followTarget, gone.index);
    EXPECT_NE(hunter.route, nullptr);
}

TEST_F(KonvoiSeaTest, APrivateerPatrolPlansThreeHideoutsOutward)
{
    LooseDataFiles files("vendral_privateer");
    // The file counts in eighths. From the town at (1000,1000): 0 lies within 200, 3 beside 1, and each pass
    // goes farther out: 1 at 304, 2 at 352, 4 at 400.
    files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=5\nPos0=137,125,0\nPos1=163,125,0\n"
                                      "Pos2=125,169,0\nPos3=164,126,0\nPos4=75,125,0\n");
    ASSERT_TRUE(g_Verstecke.Load());
    TownAt(1000, 1000, 2);
    CKonvoi& k = AtSea(1000, 1100, 255, {SCHIFF_BRIGG}, CONVOY_PLAYER_PIRATE);
    k.pendingEvent = 0xFFFF;
    k.SchedulePrivateerPatrol(0, 5120, true);
    const CEreignis* e = CEreignisListe::Get().GetEntry(k.pendingEvent);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, EREIGNIS_FREIBEUTER_PATROILLE);
    EXPECT_EQ(e->GetU32(0), 1000u + 5120);
    EXPECT_EQ(e->GetU8(4), 1);
    EXPECT_EQ(e->GetU8(5), 2);
    EXPECT_EQ(e->GetU8(6), 4);
    EXPECT_EQ(e->GetU8(7), 0);
    EXPECT_EQ(e->GetU16(8), k.index);
    EXPECT_EQ(e->GetU8(10), 0);
    EXPECT_EQ(e->GetU8(11), 2);

    // A pending event keeps the convoy from a second plan; an invalid town plans nothing.
    const std::uint16_t first = k.pendingEvent;
    k.SchedulePrivateerPatrol(0, 100, false);
    EXPECT_EQ(k.pendingEvent, first);
    CKonvoi& other = AtSea(1000, 1100, 255, {SCHIFF_BRIGG}, CONVOY_PLAYER_PIRATE);
    other.pendingEvent = 0xFFFF;
    other.SchedulePrivateerPatrol(7, 100, false);
    EXPECT_EQ(other.pendingEvent, 0xFFFF);
    // Without the nation flag byte 11 is 0; passes that find nothing leave 0.
    g_Verstecke.count = 1;
    other.SchedulePrivateerPatrol(0, 100, false);
    const CEreignis* second = CEreignisListe::Get().GetEntry(other.pendingEvent);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetU8(4), 0);
    EXPECT_EQ(second->GetU8(5), 0);
    EXPECT_EQ(second->GetU8(11), 0);
    g_Verstecke.count = 5;
    // The hideouts are the process's: the tests after this one start without any.
    files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=0\n");
    g_Verstecke.Load();
    EXPECT_EQ(g_Verstecke.count, 0u);
}

TEST_F(KonvoiSeaTest, APatrolCircleKeepsToTheWaterOfTheWrittenChart)
{
    // The island of the navigation writer covers x 64-95, y 24-71: the circle round (80,48) of radius 20 has
    // points on land, (80,28) among them, which the patrol leaves out; (100,48) is water.
    ASSERT_TRUE(NSeaWorld::Nav().LoadFrom(NavTest::SourceOf(NavTest::IslandFiles())));
    CKonvoi& k = AtSea(80, 10, 255, {SCHIFF_BRIGG}, CONVOY_MISSION);
    CKonvoiAuftrag patrol;
    patrol.kind = 2;
    patrol.SetU16(0, 80);
    patrol.SetU16(2, 48);
    patrol.SetU16(4, 20);
    patrol.SetU32(12, 5000);
    k.SetOrder(patrol);
    EXPECT_EQ(k.order, patrol);
    ASSERT_NE(k.route, nullptr);
    for (const SeaPoint& p : Route(k))
        EXPECT_TRUE(NSeaWorld::Nav().IsWater(p, 0)) << p.x << "," << p.y;
    const std::vector<SeaPoint> route = Route(k);
    EXPECT_EQ(std::count(route.begin(), route.end(), SeaPoint{80, 28}), 0);
    EXPECT_EQ(std::count(route.begin(), route.end(), SeaPoint{100, 48}), 1);
    NSeaWorld::Nav().Clear();
}

// The head convoy of every player house marks itself on every machine: the flag is saved and the encounter
// lists read it, so it must not depend on who sits at the machine.
TEST_F(KonvoiSeaTest, EveryPlayersHeadConvoyMarksItselfVisibleOnEveryMachine)
{
    AddPlayer(1000);
    AddPlayer(1000);
    CKonvoi& mine = AtSea(3000, 3000, 0, {SCHIFF_PINASSE}, CONVOY_PLAYER);
    CKonvoi& theirs = AtSea(6000, 3000, 1, {SCHIFF_PINASSE}, CONVOY_PLAYER);
    session.SetLocalTraderIndex(0);
    theirs.MarkSightings();
    EXPECT_TRUE(theirs.visible);
    static_cast<void>(mine);

    const auto run = [this](std::uint32_t local)
    {
        Clean();
        CNachrichtenListe::Get().Reset();
        SimRandom::GetWorld().Seed(77);
        World::SetGameTime(FirstTickOfYear(1600));
        session.SetLocalTraderIndex(local);
        TownAt(2000, 2000);
        TownAt(5000, 2500);
        for (int h = 0; h < 2; ++h)
        {
            CHaendler& house = AddPlayer(50000);
            house.styleValue = 2;
            CKonvoi& k = AtSea(static_cast<std::int16_t>(3000 + 200 * h), 3000, static_cast<std::uint8_t>(h),
                               {SCHIFF_FLEUTE}, CONVOY_PLAYER);
            Man(k, 40, 0);
            k.AddCargo(0, 90000);
            k.AddCargo(4, 90000);
        }
        // Merchants beside the houses' convoys, one of them beside the second house's.
        AtSea(3230, 3030, 255, {SCHIFF_FLEUTE}, CONVOY_TOWN);
        AtSea(3000, 3290, 255, {SCHIFF_FLEUTE}, CONVOY_TOWN);
        World::Tick(World::GetGameTime() + 30 * TicksPerDay, 0, 0);
        CByteWriter out;
        World::Save(out);
        return out.Data();
    };
    const std::vector<std::uint8_t> first = run(0);
    const std::vector<std::uint8_t> second = run(1);
    EXPECT_EQ(first, second);
    CNachrichtenListe::Get().Reset();
}
