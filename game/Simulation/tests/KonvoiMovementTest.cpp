// A convoy's way between harbours and the open sea, in a small world made here. Towns lie on the sea list as in
// the game; the game's own sea world answers, with no navigation data (an open sea of straight routes).
#include "BattleTableEntry.h"
#include "EreignisListe.h"
#include "HarbourListHead.h"
#include "MissionHandler.h"
#include "NavData.h"
#include "OptionFlag.h"
#include "RecordingNetGame.h"
#include "RoutePoints.h"
#include "SeaListHead.h"
#include "SeaWorld.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

using NWare::GETREIDE;

// The game's sea world with one storm of its own at a point.
class CStormSea : public ISeaWorld
{
public:
    // Takes the world in use before installing itself. If m_inner were fetched after Install, it
    // would refer to this object and each forwarded call would call itself without end.
    explicit CStormSea(SeaPoint storm) : m_inner(NSeaWorld::Get()), m_storm(storm) { NSeaWorld::Install(this); }
    // The installed pointer is this object's address, so the registration has to end with the
    // object. A test keeps the storm simply by holding the object as a local.
    ~CStormSea() override { NSeaWorld::Install(nullptr); }

    // Answers for the one storm itself instead of asking the inner world. The point is written for
    // whatever index is asked, and the result is true for storm 0 alone.
    bool StormPosition(std::uint16_t storm, SeaPoint& out) const override
    {
        out = m_storm;
        return storm == 0;
    }

    // From here to the end of the public part each override passes its arguments unchanged to
    // m_inner, so a test sees the game's own sea apart from the storm. A new method of the
    // interface needs a forwarder here too.
    CNavData& Nav() override { return m_inner.Nav(); }
    std::uint32_t NextRandom() override { return m_inner.NextRandom(); }
    bool GetAutoRouteFlag() const override { return m_inner.GetAutoRouteFlag(); }
    std::uint16_t MissionInstanceCount() const override { return m_inner.MissionInstanceCount(); }
    std::uint8_t TownCount() const override { return m_inner.TownCount(); }
    SeaPoint TownPosition(std::uint8_t t) const override { return m_inner.TownPosition(t); }
    std::uint8_t TownNation(std::uint8_t t) const override { return m_inner.TownNation(t); }
    std::uint32_t TownFlags(std::uint8_t t) const override { return m_inner.TownFlags(t); }
    void TownRepairCost(std::uint8_t t, std::uint16_t s, std::int32_t& p, std::uint32_t& d) const override
    {
        m_inner.TownRepairCost(t, s, p, d);
    }
    std::uint16_t TraderCount() const override { return m_inner.TraderCount(); }
    std::uint32_t TraderFlags(std::uint16_t t) const override { return m_inner.TraderFlags(t); }
    std::uint16_t TraderFirstConvoy(std::uint16_t t) const override { return m_inner.TraderFirstConvoy(t); }
    bool TraderKnowsTown(std::uint16_t t, std::uint8_t town) const override { return m_inner.TraderKnowsTown(t, town); }
    std::uint8_t TraderNation(std::uint16_t t) const override { return m_inner.TraderNation(t); }
    std::int32_t TraderMoney(std::uint16_t t) const override { return m_inner.TraderMoney(t); }
    std::uint16_t ConvoyTableSize() const override { return m_inner.ConvoyTableSize(); }
    SeaObject* Convoy(std::uint16_t i) override { return m_inner.Convoy(i); }
    std::uint8_t KonvoiState(const SeaObject& k) const override { return m_inner.KonvoiState(k); }
    std::uint8_t KonvoiKind(const SeaObject& k) const override { return m_inner.KonvoiKind(k); }
    std::uint8_t KonvoiOwner(const SeaObject& k) const override { return m_inner.KonvoiOwner(k); }
    std::uint16_t KonvoiIndex(const SeaObject& k) const override { return m_inner.KonvoiIndex(k); }
    std::uint8_t KonvoiFlagNation(const SeaObject& k) const override { return m_inner.KonvoiFlagNation(k); }
    void KonvoiRecomputeArrival(SeaObject& k) override { m_inner.KonvoiRecomputeArrival(k); }
    void KonvoiMarkSight(SeaObject& k) override { m_inner.KonvoiMarkSight(k); }
    void KonvoiAddWeapons(SeaObject& k, std::uint32_t s, std::int32_t a) override { m_inner.KonvoiAddWeapons(k, s, a); }
    std::uint32_t KonvoiRepairEndTime(const SeaObject& k) const override { return m_inner.KonvoiRepairEndTime(k); }
    std::uint32_t FindShipEventTime(std::uint32_t t, std::uint16_t s) const override
    {
        return m_inner.FindShipEventTime(t, s);
    }
    void IssueCommand(std::uint32_t type, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                      std::uint32_t a4) override
    {
        m_inner.IssueCommand(type, a1, a2, a3, a4);
    }

private:
    // A borrowed reference, not owned: the world it refers to must outlive this object.
    ISeaWorld& m_inner;
    SeaPoint m_storm;
};

// Records what the missions watching a convoy are told.
class CWatchingMissions : public MissionHandler
{
public:
    // Registers itself on construction, so a test has to declare it before the first event it
    // wants recorded.
    CWatchingMissions() { MissionHandler::SetInstance(this); }
    ~CWatchingMissions() override { MissionHandler::SetInstance(nullptr); }
    // Stores the instance followed by the first four words of the event, in order of arrival. The
    // answer is 0 whatever the event.
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        told.push_back({instance, event.words[0], event.words[1], event.words[2], event.words[3]});
        return 0;
    }
    // The watches in these tests use the instance numbers 2 and 3, which lie below this count.
    std::uint16_t GetInstanceCount() const override { return 10; }
    std::vector<std::array<std::uint32_t, 5>> told;
};

// Each test starts from an empty world at time 1000 with trader 0 as the local player. The
// expected due times and arrival times below are counted from that 1000.
class KonvoiMovementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clean();
        World::SetGameTime(1000);
        session.SetLocalTraderIndex(0);
    }
    void TearDown() override { Clean(); }

    // The world, the event queue and the two lists are globals that outlive a test. Tests that
    // loop over cases call this again, so that town 0 and trader 0 are the new ones in each round.
    static void Clean()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
        g_HarbourList.Reset();
    }

    // A town on the sea chart, as the game has them.
    static CStadt& TownAt(std::int16_t x, std::int16_t y, std::uint8_t nation = 0)
    {
        // Towns are numbered in the order they are made, so the first call in a test gives town 0
        // and the second town 1. Tests use these numbers directly.
        CStadt& town = AddTown(nation);
        town.PlaceAt(x, y);
        town.InsertSorted(&g_SeaList);
        return town;
    }

    // Compares addresses and starts behind the head, so the list head itself does not count as a
    // member.
    static bool InList(const SeaObject& list, const SeaObject& o)
    {
        for (const SeaObject* at = list.nextInList; at != nullptr; at = at->nextInList)
        {
            if (at == &o)
                return true;
        }
        return false;
    }

    // Copies the points, so a test can keep a route and compare it after the convoy has replaced
    // or deleted its own. No route gives an empty vector, on which back() must not be called.
    static std::vector<SeaPoint> Route(const CKonvoi& k)
    {
        std::vector<SeaPoint> points;
        for (std::int32_t i = 0; k.route != nullptr && i < k.route->Count(); ++i)
            points.push_back((*k.route)[i]);
        return points;
    }

    // Clean does not touch this record, so what is sent and told adds up over a whole test unless
    // the test clears it.
    CRecordingNetGame session;
};
} // namespace

TEST_F(KonvoiMovementTest, ACourseFromAHarbourAndBackToIt)
{
    // One round trip per case: the state the convoy starts in, the state it leaves by, and the
    // state it gets when it is called back before reaching the sea.
    struct Case
    {
        std::uint8_t from, leaving, back;
    };
    // Waiting in the harbour leaves by AUSLAUF and returns by ZUHAFEN. Both landing states leave
    // by LANDE_AB and return to LANDE_AN, so a convoy that was in LANDUNG does not get its old
    // state back.
    const Case cases[] = {{WARTEND, AUSLAUF, ZUHAFEN}, {LANDE_AN, LANDE_AB, LANDE_AN}, {LANDUNG, LANDE_AB, LANDE_AN}};
    for (const Case& c : cases)
    {
        Clean();
        CStadt& town = TownAt(300, 300);
        AddPlayer(0);
        CKonvoi& k = AddConvoy(0, 0, {SCHIFF_PINASSE});
        // Without sailors the Pinasse would be below its minimum crew of 4 and SetCourse would
        // refuse.
        k.spareCrew = 10;
        k.UpdateShipStats();
        k.SetState(c.from);
        ASSERT_TRUE(k.SetCourse(900, 300)) << int(c.from);
        EXPECT_EQ(k.state, c.leaving);
        EXPECT_EQ(k.GetShips()[0]->state, c.leaving);
        EXPECT_TRUE(InList(g_HarbourList, k));
        // The town's 300 whole units with a fraction of 0x1000, a sixteenth of a unit.
        EXPECT_EQ(k.x.Raw(), 300 << 16 | 0x1000);
        EXPECT_EQ(Route(k).back(), (SeaPoint{900, 300}));
        // Back to the harbour it is leaving: it turns round.
        EXPECT_FALSE(k.SetCourse(town.WholeX(), town.WholeY()));
        // The call above returned false and still changed the state: the result tells whether the
        // convoy has a course, not whether anything happened.
        EXPECT_EQ(k.state, c.back) << int(c.from);
        EXPECT_EQ(k.route, nullptr);
    }
    // A convoy waiting in the harbour that is told to go there stays as it is.
    CKonvoi& waiting = AddConvoy(0, 0, {SCHIFF_PINASSE});
    // The town of the loop's last round still stands at (300, 300) as town 0, so this asks for the
    // harbour the convoy already lies in.
    EXPECT_FALSE(waiting.SetCourse(300, 300));
    EXPECT_EQ(waiting.state, WARTEND);
}

TEST_F(KonvoiMovementTest, AShipShortOfCrewKeepsTheConvoyInHarbour)
{
    TownAt(300, 300);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_PINASSE});
    // The ship's crew and the convoy's total are written by hand, so both have to be set to agree.
    k.GetShips()[0]->crew = 2; // of at least 4
    k.crew = 2;
    k.autoRoute = true;
    EXPECT_FALSE(k.SetCourse(900, 300));
    EXPECT_EQ(k.state, WARTEND);
    // The refusal also ends the automatic route, which was switched on above to show it.
    EXPECT_FALSE(k.autoRoute);
    EXPECT_EQ(k.route, nullptr);

    // A mission's pirate fleet sails anyway.
    CKonvoi& pirates = AddConvoy(0, 0, {SCHIFF_PINASSE}, CONVOY_PLAYER_PIRATE);
    // This convoy has been given no sailors at all, and its kind alone lets it out.
    EXPECT_TRUE(pirates.SetCourse(900, 300));
    EXPECT_EQ(pirates.state, AUSLAUF);

    // Spare sailors are seated before the ships are judged.
    k.spareCrew = 4;
    EXPECT_TRUE(k.SetCourse(900, 300));
    // The 2 aboard and the 4 spares make 6, above the Pinasse's minimum of 4.
    EXPECT_EQ(k.crew, 6);
}

TEST_F(KonvoiMovementTest, StowingSparesForTheVoyage)
{
    TownAt(300, 300);
    AddPlayer(0);
    // 120 spare sailors and one empty Pinasse (30 berths): 30 aboard, 90 stay ashore.
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_PINASSE});
    // The ship is still empty here, since UpdateShipStats is not called: StowForDeparture does the
    // seating itself.
    k.spareCrew = 120;
    k.StowForDeparture();
    EXPECT_EQ(k.GetShips()[0]->crew, 30);
    EXPECT_EQ(k.crew, 30);
    // The 90 without a berth are not kept as spares. They leave the convoy's count altogether.
    EXPECT_EQ(k.spareCrew, 0);

    // A deficit comes off the ships down to their minimum crew.
    k.spareCrew = -30;
    k.StowForDeparture();
    // Of the deficit of 30 only 26 can be met, from 30 down to 4. The other 4 are written off,
    // which is why spareCrew ends at 0 and not at -4.
    EXPECT_EQ(k.GetShips()[0]->crew, 4);
    EXPECT_EQ(k.spareCrew, 0);

    // Spare cannons go to the gun ports (8 on a Pinasse); the rest are gone with their room.
    k.spareCannons = 11;
    // The convoy's cannon count and its load include the spares, so the three fields are set
    // together: 11 cannons at 1,000 each weigh 11,000.
    k.weapons[CKonvoi::CannonKind] = 11;
    k.load = 11000;
    k.StowForDeparture();
    EXPECT_EQ(k.GetShips()[0]->cannons, 8);
    EXPECT_EQ(k.weapons[CKonvoi::CannonKind], 8);
    // Three cannons found no port, so 3,000 goes from the load. The 8 in the ports still count in
    // both the weapons and the load.
    EXPECT_EQ(k.load, 8000);
    EXPECT_EQ(k.spareCannons, 0);
}

TEST_F(KonvoiMovementTest, AnOverloadedHoldLeavesTheExcessAshore)
{
    // extraLoad is weight in the hold that is not a ware, such as cannons. Stowing cannot reduce
    // it, so it stays in the expected load.
    struct Case
    {
        const char* what;
        std::uint32_t capacity;
        std::int32_t ware0, ware1, extraLoad;
        std::int32_t ware0After, ware1After;
    };
    const Case cases[] = {
        {"one ware: 60,000 into 50,000", 50000, 60000, 0, 0, 50000, 0},
        // Ware by ware against the load as it falls: 30,000 x 50/60 = 25,000 and 30,000 x 50/55 = 27,000 (cut to
        // whole units); a second pass: 25,000 x 50/52 = 24,000 and 27,000 x 50/51 = 26,000.
        {"two wares", 50000, 30000, 30000, 0, 24000, 26000},
        {"the cannons alone fill the hold", 1000, 2000, 0, 3000, 0, 0},
    };
    for (const Case& c : cases)
    {
        Clean();
        TownAt(300, 300);
        AddPlayer(0);
        CKonvoi& k = AddConvoy(0, 0, {SCHIFF_FLEUTE});
        // The capacity is written by hand in place of what the Fleute would give, so that the
        // divisions come out in round numbers.
        k.capacity = c.capacity;
        k.cargo[0] = c.ware0;
        k.cargo[1] = c.ware1;
        k.load = c.ware0 + c.ware1 + c.extraLoad;
        k.StowForDeparture();
        EXPECT_EQ(k.cargo[0], c.ware0After) << c.what;
        EXPECT_EQ(k.cargo[1], c.ware1After) << c.what;
        // In the third case the load ends at 3,000 against a capacity of 1,000. The cutting has to
        // stop when the wares are gone, not only when the load fits.
        EXPECT_EQ(k.load, c.ware0After + c.ware1After + c.extraLoad) << c.what;
    }
}

TEST_F(KonvoiMovementTest, SpeedOfTheSlowestShipAndItsLoad)
{
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE, SCHIFF_PINASSE});
    // Taken from the ships themselves, so the test holds whatever speeds the two types have.
    const std::uint32_t slowest = std::min(k.GetShips()[0]->GetSpeed(), k.GetShips()[1]->GetSpeed());
    ASSERT_GT(slowest, 0u);
    k.capacity = 50 * 1024;
    k.load = 0;
    EXPECT_EQ(k.GetSpeed(), slowest);
    k.load = 50 * 1024;
    // The tenth is a whole-number division, so the expected speed has to be written in the same
    // way to match the rounding.
    EXPECT_EQ(k.GetSpeed(), slowest - slowest / 10) << "a tenth slower at full load";
    k.capacity = 1024;
    // The hold is as full as in the case before, load equal to capacity, so the size of the hold
    // is the one thing that makes the difference.
    k.load = 1024;
    EXPECT_EQ(k.GetSpeed(), slowest) << "a small hold costs nothing";
    // Without ships nothing slows the convoy: the speed is the largest 32-bit value, not cut to 16 bits.
    CKonvoi& empty = *World::GetKonvoi(World::AddKonvoi(5, 5, 255, 0, 0xFFFF, CONVOY_PLAYER));
    EXPECT_EQ(empty.GetSpeed(), 0x7FFFFFFF);
}

TEST_F(KonvoiMovementTest, ArrivalTimeAlongTheRoute)
{
    TownAt(300, 400);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE});
    const std::int32_t v = k.GetSpeed();
    // Gives the convoy a new route of its own in place of the old one. DeleteRoute comes first
    // because the pointer is overwritten next, and routeOwned marks the new route as the convoy's.
    auto setRoute = [&](std::initializer_list<SeaPoint> points, std::uint8_t to)
    {
        k.DeleteRoute();
        k.route = new CRoutePoints(4);
        k.routeOwned = true;
        for (SeaPoint p : points)
            k.route->Append(p);
        k.toTown = to;
    };
    // A single point has no leg to sail and 255 is no town, so the convoy arrives now, at 1000.
    setRoute({{100, 100}}, 255);
    k.CalcArrivalTime();
    EXPECT_EQ(k.arrivalTime, 1000u);
    setRoute({{300, 400}}, 0);
    k.CalcArrivalTime();
    EXPECT_EQ(k.arrivalTime, 1001u) << "one more tick with a town to go to";
    // Legs of 500 and 600 units: each length x 65536 / (speed x 39) + 1.
    setRoute({{0, 0}, {300, 400}, {300, 1000}}, 0);
    k.CalcArrivalTime();
    // Each leg is rounded down by itself and then gets its own tick. Dividing the whole 1,100
    // units at once could give another result. The first 1001 is the present time and the tick for
    // the town.
    EXPECT_EQ(k.arrivalTime, 1001u + (500 * 65536) / (v * 39) + 1 + (600 * 65536) / (v * 39) + 1);

    // A convoy without ships covers a leg of 500 in no time at its speed of 0x7FFFFFFF: one tick a leg.
    CKonvoi& empty = *World::GetKonvoi(World::AddKonvoi(5, 5, 255, 0, 0xFFFF, CONVOY_PLAYER));
    empty.route = new CRoutePoints(4);
    empty.routeOwned = true;
    for (SeaPoint p : {SeaPoint{0, 0}, SeaPoint{300, 400}, SeaPoint{300, 1000}})
        empty.route->Append(p);
    empty.toTown = 255;
    empty.CalcArrivalTime();
    // Both divisions give 0, which leaves one tick a leg. With toTown at 255 no tick for a town is
    // added, so the result is 1002.
    EXPECT_EQ(empty.arrivalTime, 1000u + 1 + 1);

    // A computer house's convoy gets no estimate.
    AddComputerHouse(0);
    CKonvoi& other = AddConvoy(255, 1, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    other.route = new CRoutePoints(2);
    other.routeOwned = true;
    other.route->Append(SeaPoint{0, 0});
    other.route->Append(SeaPoint{30, 40});
    // An old value is planted to show that the call sets the time to 0 instead of returning early
    // and leaving it.
    other.arrivalTime = 77;
    other.CalcArrivalTime();
    EXPECT_EQ(other.arrivalTime, 0u);
}

// Kinds 3 and 5 claim the prey they follow; two of them never share one, and others are not kept off by a claim.
TEST_F(KonvoiMovementTest, HuntersClaimTheirPrey)
{
    struct Case
    {
        std::uint8_t second;
        bool follows;
    };
    // The first hunter is a CONVOY_PIRATE in each case, so the second one meets a claimed prey.
    // The two claiming kinds are turned away, the other three follow all the same.
    const Case cases[] = {{CONVOY_PIRATE, false},
                          {CONVOY_UNIQUE_PIRATE, false},
                          {CONVOY_BUCCANEER, true},
                          {CONVOY_AI_TRADER, true},
                          {CONVOY_PLAYER_PIRATE, true}};
    for (const Case& c : cases)
    {
        Clean();
        CKonvoi& prey = *World::GetKonvoi(World::AddKonvoi(10, 10, 255, 255, 0xFFFF, CONVOY_TRANSPORT));
        CKonvoi& first = *World::GetKonvoi(World::AddKonvoi(20, 20, 255, 255, 0xFFFF, CONVOY_PIRATE));
        CKonvoi& second = *World::GetKonvoi(World::AddKonvoi(30, 30, 255, 255, 0xFFFF, c.second));
        first.SetFollowTarget(prey.index);
        // The claim is a flag on the prey and not a record in the hunter, so SetFollowTarget
        // changes the convoy that is followed as well.
        EXPECT_NE(prey.flags & KONVOI_FLAG_CLAIMED, 0u);
        second.SetFollowTarget(prey.index);
        EXPECT_EQ(second.followTarget == prey.index, c.follows) << int(c.second);
        // Letting go frees the prey for the next hunter.
        first.SetFollowTarget(0xFFFF);
        // In the last three cases the second convoy still follows the prey here, yet the flag is
        // gone: those kinds leave no claim of their own.
        EXPECT_EQ(prey.flags & KONVOI_FLAG_CLAIMED, 0u);
    }
}

TEST_F(KonvoiMovementTest, AStormPushesAMerchantOnceAndSparesItsHull)
{
    // The storm lies 20 units ahead on the straight way from (500, 500) to (700, 500). It must be
    // declared before the course is set and live to the end of the test.
    CStormSea sea(SeaPoint{520, 500});
    AddComputerHouse(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    k.PlaceAt(500, 500);
    ASSERT_TRUE(k.SetCourse(700, 500));
    const std::vector<SeaPoint> straight = Route(k);
    // Kept to compare after the three hits. With a force of 50 << 16 a ship that storms can damage
    // would lose 50 points each time.
    const std::int32_t hull = k.GetShips()[0]->hull;
    k.HitByStorm(0, 50 << 16);
    const std::vector<SeaPoint> pushed = Route(k);
    EXPECT_NE(pushed, straight) << "the first hit sends it round the storm";
    EXPECT_EQ(k.lastStormHit, 1000u);
    // Exactly 64 ticks after the first hit, the last moment at which the storm leaves the route
    // alone.
    World::SetGameTime(1064);
    k.HitByStorm(0, 50 << 16);
    EXPECT_EQ(Route(k), pushed) << "within 64 ticks the storm does not push again";
    // 65 ticks after the hit at 1064 and 129 after the first push, so the limit is passed from
    // whichever of the two it is counted.
    World::SetGameTime(1129);
    // The course is set anew, so the comparison below is with a fresh route and not with the one
    // already bent by the first push.
    ASSERT_TRUE(k.SetCourse(700, 500));
    const std::vector<SeaPoint> before = Route(k);
    k.HitByStorm(0, 50 << 16);
    EXPECT_NE(Route(k), before) << "65 ticks after the last hit it pushes again";
    EXPECT_EQ(k.GetShips()[0]->hull, hull);
}

TEST_F(KonvoiMovementTest, AStormDamagesAPlayersShipsAndSinksTheWeakest)
{
    CWatchingMissions missions;
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE, SCHIFF_PINASSE});
    // Mission instance 3 watches for storm hits alone, so the loss of a ship adds no report of its
    // own.
    k.AddEventWatch(EVENT_CONVOY_HITSTORM, 3);
    CSchiff* fleute = k.GetShips()[0];
    CSchiff* pinasse = k.GetShips()[1];
    // The hulls are chosen so that the first hit of 20 leaves both ships afloat, at 180 and 10,
    // and the second sinks only the Pinasse.
    fleute->maxHull = 200 << 16;
    fleute->hull = 200 << 16;
    pinasse->hull = 30 << 16;
    k.HitByStorm(0, 20 << 16);
    // 180 of 200 and 10 of 100 points: 190 of 300.
    EXPECT_EQ(fleute->hull, 180 << 16);
    // The condition is the sum of the hulls against the sum of the full hulls, in whole percent:
    // 19,000 / 300 gives 63. It is not the average of the ships' own percentages, which would be
    // (90 + 10) / 2 = 50.
    EXPECT_EQ(k.condition, 190 * 100 / 300);
    k.HitByStorm(0, 20 << 16);
    EXPECT_EQ(k.GetShips().size(), 1u);
    // The wreck is taken out of the convoy while its record stays. The pointer taken above can
    // still be read.
    EXPECT_EQ(pinasse->convoy, 0xFFFF);
    EXPECT_EQ(pinasse->type, SCHIFF_PINASSE) << "a player's wreck stays in his books";
    EXPECT_EQ(pinasse->owner, 0);
    EXPECT_EQ(k.shipCount, 1);
    // One report for each hit, including the one that sank a ship.
    ASSERT_EQ(missions.told.size(), 2u);
    EXPECT_EQ(missions.told[0], (std::array<std::uint32_t, 5>{3, 8, EVENT_CONVOY_HITSTORM, k.index, 0}));

    // A computer house's sunk ship leaves the world; kind 1 is what storms damage.
    AddComputerHouse(0);
    CKonvoi& other = AddConvoy(255, 1, {SCHIFF_PINASSE});
    CSchiff* lost = other.GetShips()[0];
    // 200 points are more than the Pinasse's hull, so a single hit is enough.
    other.HitByStorm(0, 200 << 16);
    // What becomes of a wreck depends on the owner: here the ship's slot is emptied, while the
    // player's wreck above kept its type and owner.
    EXPECT_EQ(lost->type, SCHIFF_NONE);
    EXPECT_TRUE(other.GetShips().empty());
}

TEST_F(KonvoiMovementTest, MadeInATownItWaitsInTheHarbour)
{
    // Declared before the connection, so it is destroyed after it. The callback holds a reference
    // to this vector and must not outlive it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> signals;
    // The signal belongs to the world and not to the test, so the connection has to be cut when
    // the test ends. The scoped connection does that.
    SigC::ScopedConnection watch = World::Signals().konvoiChanged.connect([&](std::uint32_t town, std::uint32_t konvoi)
                                                                          { signals.emplace_back(town, konvoi); });
    TownAt(100, 100);
    CStadt& harbour = TownAt(400, 250);
    AddPlayer(0);
    AddPlayer(0);
    // Made for town 1, so the given position (7, 7) is not used and the convoy takes the
    // harbour's.
    const std::uint16_t k = World::AddKonvoi(7, 7, 1, 0, 0xFFFF, CONVOY_PLAYER);
    const CKonvoi& c = *World::GetKonvoi(k);
    EXPECT_EQ(c.state, WARTEND);
    EXPECT_EQ(c.WholePosition(), (SeaPoint{400, 250}));
    EXPECT_EQ(c.town, 1);
    EXPECT_EQ(c.lastTown, 1);
    EXPECT_EQ(harbour.firstKonvoi, k);
    EXPECT_TRUE(InList(g_HarbourList, c));
    // The pair is the town and then the convoy. The local player is trader 0, the owner of this
    // convoy.
    EXPECT_EQ(signals, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, k}}));
    // Another player's convoy, and a convoy made at sea, tell the interface nothing.
    World::AddKonvoi(7, 7, 1, 1, 0xFFFF, CONVOY_PLAYER);
    // Town 255 stands for the open sea. Here the position passed in counts, and the convoy goes on
    // the sea list instead of the harbour list.
    const std::uint16_t atSea = World::AddKonvoi(7, 9, 255, 0, 0xFFFF, CONVOY_PLAYER);
    EXPECT_EQ(signals.size(), 1u);
    EXPECT_EQ(World::GetKonvoi(atSea)->state, AUF_SEE);
    EXPECT_TRUE(InList(g_SeaList, *World::GetKonvoi(atSea)));
}

TEST_F(KonvoiMovementTest, LeavingTheHarbour)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> signals;
    SigC::ScopedConnection watch = World::Signals().konvoiChanged.connect([&](std::uint32_t town, std::uint32_t konvoi)
                                                                          { signals.emplace_back(town, konvoi); });
    CStadt& town = TownAt(300, 300);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_FLEUTE});
    k.spareCrew = 20;
    k.UpdateShipStats();
    // The value is counted in whole hundreds, so the odd 99 are worth nothing: 5,099 gives 50,
    // times 8 is 400.
    k.cargo[GETREIDE] = 5099; // 50 hundredths at 8
    k.cargo[10] = 2500;       // 25 at 80
    k.flags |= KONVOI_FLAG_IN_TRANSFER;
    // Making the convoy in town has already signalled once, so the record is emptied to leave only
    // what the departure sends.
    signals.clear();
    k.morale = 0x10000;
    g_HarbourList.TickAll();
    // A tick in harbour adds 0x80, that is 128 / 65,536 or about 0.002 of a point.
    EXPECT_EQ(k.morale, 0x10080) << "waiting in harbour lifts the spirits";
    ASSERT_TRUE(k.SetCourse(600, 300));
    g_HarbourList.TickAll();
    EXPECT_EQ(k.state, AUF_SEE) << "one tick after the course is set";
    EXPECT_EQ(k.town, 255);
    EXPECT_EQ(k.GetShips()[0]->state, AUF_SEE);
    EXPECT_EQ(k.GetShips()[0]->town, 255);
    EXPECT_EQ(k.flags & KONVOI_FLAG_IN_TRANSFER, 0u);
    // 65535 ends the town's chain of convoys, so the town now has none. Leaving has to unlink the
    // convoy here as well as move it from one list to the other.
    EXPECT_EQ(town.firstKonvoi, 65535);
    EXPECT_FALSE(InList(g_HarbourList, k));
    EXPECT_TRUE(InList(g_SeaList, k));
    // 400 for the grain and 2,000 for the second ware, together 2,400. The value is taken on
    // leaving, from the hold as it is then.
    EXPECT_EQ(k.cargoValue, 50 * 8 + 25 * 80);
    // The signal names town 0, the one just left, although the convoy's own town is already 255 by
    // now.
    EXPECT_EQ(signals, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, k.index}}));

    // A treasure fleet takes the town's mark with it.
    CKonvoi& fleet = AddConvoy(0, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
    World::UpdateKind7Mark(0);
    // Checked before the fleet sails, so that the last check shows the mark being removed and not
    // merely missing.
    EXPECT_NE(town.situation & STADT_SITUATION_TREASURE_FLEET, 0u);
    // The state is set directly, without a course, so the departure itself is tested. A single
    // tick of the harbour list brings the fleet out to sea.
    fleet.SetState(AUSLAUF);
    fleet.InsertSorted(&g_HarbourList);
    g_HarbourList.TickAll();
    EXPECT_EQ(fleet.state, AUF_SEE);
    EXPECT_EQ(town.situation & STADT_SITUATION_TREASURE_FLEET, 0u);
}

TEST_F(KonvoiMovementTest, OnlyAConvoyAtSeaStepsWhateverItsStateWasWhenMade)
{
    TownAt(300, 300);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_FLEUTE});
    k.spareCrew = 20;
    k.UpdateShipStats();
    ASSERT_TRUE(k.SetCourse(600, 300));
    g_HarbourList.TickAll();
    ASSERT_EQ(k.state, AUF_SEE);
    // A first step gives the convoy its eastward speed. Without it the loop below could not tell
    // standing still from having no speed.
    g_SeaList.MoveAll();
    ASSERT_GT(k.dx.Raw(), 0);
    // The step reads the state the convoy is in now, each time.
    for (const std::uint8_t state : {WARTEND, SEESCHLACHT, LANDE_AB, AUF_SEE, BESIEGT, AUF_SEE})
    {
        // Written straight into the field, not through SetState, so the convoy stays on the sea
        // list throughout. What stops it is the step's own look at the state, not its absence from
        // the list.
        k.state = state;
        const std::int32_t x = k.x.Raw();
        g_SeaList.MoveAll();
        // The position must change exactly when the state is AUF_SEE. That state comes twice in
        // the list to show that the convoy goes on after a stop.
        EXPECT_EQ(k.x.Raw() != x, state == AUF_SEE) << "state " << int{state};
    }
}

TEST_F(KonvoiMovementTest, APeacefulArrival)
{
    CWatchingMissions missions;
    CStadt& town = TownAt(600, 300);
    AddComputerHouse(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    k.AddEventWatch(EVENT_CONVOY_ENTER_TOWN | EVENT_CONVOY_ROUTE_END, 2);
    k.PlaceAt(600, 300);
    // Called directly with the convoy already on the town's point, so no sailing is needed to test
    // the arrival.
    k.OnRouteEnd();
    EXPECT_EQ(k.state, ZUHAFEN);
    // The counter of 1 is used up by the first tick, and the second tick then makes the convoy
    // enter.
    EXPECT_EQ(k.stateCounter, 1);
    EXPECT_EQ(k.town, 0);
    EXPECT_EQ(k.GetShips()[0]->town, 0);
    EXPECT_EQ(town.firstKonvoi, k.index);
    EXPECT_TRUE(InList(g_HarbourList, k));
    g_HarbourList.TickAll();
    EXPECT_EQ(k.state, ZUHAFEN) << "the entry takes one more tick";
    g_HarbourList.TickAll();
    EXPECT_EQ(k.state, WARTEND);
    EXPECT_TRUE(k.enteredTown);
    EXPECT_EQ(k.morale, CKonvoi::ClearedMorale);
    EXPECT_FALSE(InList(g_HarbourList, k)) << "a computer house's convoy waits for its activation";
    // The end of the route is told on arrival, the entry two ticks later. The last two words
    // differ in meaning: the first event gives the convoy and then 0, the second gives the town
    // and then the convoy.
    EXPECT_EQ(missions.told, (std::vector<std::array<std::uint32_t, 5>>{{2, 8, EVENT_CONVOY_ROUTE_END, k.index, 0},
                                                                        {2, 8, EVENT_CONVOY_ENTER_TOWN, 0, k.index}}));

    // A player's convoy is told where it lies and stays on the harbour list.
    CKonvoi& own = AddConvoy(255, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    AddPlayer(0);
    // The convoy was made for the computer house and is handed to the new player, trader 1, who
    // also becomes the local trader so that the messages are his.
    own.owner = 1;
    session.SetLocalTraderIndex(1);
    // A good name with the town's nation 0 lets the convoy in. A negative one would keep it
    // waiting off the town.
    World::GetHaendler(1)->reputation[0] = FixedPoint16::FromInt(10);
    own.PlaceAt(600, 300);
    own.OnRouteEnd();
    g_HarbourList.TickAll();
    g_HarbourList.TickAll();
    EXPECT_EQ(own.state, WARTEND);
    EXPECT_TRUE(InList(g_HarbourList, own));
    ASSERT_FALSE(session.messages.empty());
    EXPECT_EQ(session.messages.back(), (std::array<std::uint32_t, 5>{10, 1, 0xFFFFFFFF, own.index, 0}));
}

TEST_F(KonvoiMovementTest, AHostileArrivalOfAPlayersConvoyAsksForALanding)
{
    CStadt& town = TownAt(600, 300, 2);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FREGATTE}, CONVOY_PIRATE);
    // One bit for each nation: bit 2 is nation 2, the nation of the town above.
    k.hostility = 1 << 2;
    k.spareCrew = 100;
    k.UpdateShipStats();
    k.PlaceAt(600, 300);
    k.OnRouteEnd();
    EXPECT_EQ(k.state, LANDE_AN);
    EXPECT_EQ(k.stateCounter, 11);
    EXPECT_EQ(k.town, 0);
    // k.town names the town all the same, so that field alone does not mean the convoy is in the
    // town's chain.
    EXPECT_EQ(town.firstKonvoi, 65535) << "it lies off the town, not in it";
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.messages[0], (std::array<std::uint32_t, 5>{20, 0, 600, 300, 0xFFFF}));
    const std::uint16_t landing = World::FindBattleFor(0);
    ASSERT_NE(landing, 65535);
    EXPECT_EQ(World::GetBattleEntry(landing)->battleKind, BATTLE_KIND_TOWN_LANDING);
    ASSERT_EQ(session.notifications.size(), 1u);
    // The first word of the notification depends on whether the convoy can board: 11 if it can, 12
    // if not. Asking CanBoard keeps the test independent of the crew a Fregatte needs.
    EXPECT_EQ(session.notifications[0][0], k.CanBoard() ? 11u : 12u);
    EXPECT_EQ(session.notifications[0][1], k.index);
    // Waiting off a town it hunts: no entry, whatever its name there.
    World::GetHaendler(0)->reputation[2] = FixedPoint16::FromInt(50);
    // With a reputation of 50 a convoy that is not hostile would be let in on this tick. The
    // hostility bit outweighs the good name.
    g_HarbourList.TickAll();
    EXPECT_EQ(k.state, LANDE_AN);

    // A second convoy of the same house while the landing lasts stays at sea.
    CKonvoi& second = AddConvoy(255, 0, {SCHIFF_FREGATTE}, CONVOY_PIRATE);
    second.hostility = 1 << 2;
    second.PlaceAt(600, 300);
    second.OnRouteEnd();
    // The landing already under way belongs to the first convoy. The second is not sent off the
    // town, gets no town and causes no further message.
    EXPECT_EQ(second.state, AUF_SEE);
    EXPECT_EQ(second.town, 255);
    EXPECT_EQ(session.messages.size(), 1u);
}

TEST_F(KonvoiMovementTest, AnUnwelcomeArrivalWaitsElevenTicks)
{
    TownAt(600, 300, 1);
    AddPlayer(0);
    // Nation 1 is the town's. This convoy has no hostility set, so the bad name alone keeps it
    // out.
    World::GetHaendler(0)->reputation[1] = FixedPoint16::FromInt(-5);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FREGATTE}, CONVOY_AI_TRADER);
    k.PlaceAt(600, 300);
    k.OnRouteEnd();
    EXPECT_EQ(k.state, LANDE_AN);
    EXPECT_EQ(k.stateCounter, 11);
    EXPECT_EQ(session.messages.at(0), (std::array<std::uint32_t, 5>{16, 0, 600, 300, k.index}));
    EXPECT_EQ(session.notifications.at(0), (std::array<std::uint32_t, 4>{0, k.index, 1, 0}));
    // Welcome again: in, a tick to come in, then the harbour.
    World::GetHaendler(0)->reputation[1] = FixedPoint16::FromInt(30);
    g_HarbourList.TickAll();
    // The new reputation counts on the very next tick, without waiting for the eleven to run out.
    // From here the entry goes as in a peaceful arrival, with a counter of 1.
    EXPECT_EQ(k.state, ZUHAFEN);
    EXPECT_EQ(k.stateCounter, 1);
}

TEST_F(KonvoiMovementTest, TheEndOfALanding)
{
    TownAt(600, 300);
    TownAt(1500, 900);
    AddPlayer(0);
    AddComputerHouse(0);
    CKonvoi& own = AddConvoy(0, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    CKonvoi& theirs = AddConvoy(0, 1, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    // This convoy has to sail again at the end of the landing, so it needs sailors. The player's
    // convoy stays off the town and is given none.
    theirs.spareCrew = 40;
    theirs.UpdateShipStats();
    for (CKonvoi* c : {&own, &theirs})
    {
        c->SetState(LANDE_AN);
        // At 0 the waiting time is over, so the next tick decides what follows. The arrival time
        // of 5 is planted to show that it is cleared on leaving.
        c->stateCounter = 0;
        c->arrivalTime = 5;
    }
    // The tick is called on the convoy itself instead of through the list, so the two can be
    // looked at one after the other.
    own.TickInHarbour();
    EXPECT_EQ(own.state, LANDUNG);
    EXPECT_FALSE(InList(g_HarbourList, own));
    theirs.TickInHarbour();
    EXPECT_EQ(theirs.state, LANDE_AB);
    EXPECT_EQ(theirs.arrivalTime, 0u);
    // There are two towns here and the convoy lies at the first, so the second is the one place it
    // can be sent to.
    EXPECT_EQ(Route(theirs).back(), (SeaPoint{1500, 900})) << "to another town";
}

TEST_F(KonvoiMovementTest, RouteEndsAtSeaByKind)
{
    AddPlayer(0);
    AddComputerHouse(0);
    World::GetHaendler(1)->startTown = 0;
    // Far from the points used below, so that these routes end at sea and not at a town.
    TownAt(3000, 3000);
    CKonvoi& human = AddConvoy(255, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    human.PlaceAt(40, 50);
    human.OnRouteEnd();
    EXPECT_EQ(session.messages.at(0), (std::array<std::uint32_t, 5>{17, 0, 40, 50, human.index}));
    CKonvoi& computer = AddConvoy(255, 1, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    computer.PlaceAt(60, 70);
    computer.OnRouteEnd();
    // The command goes out through the session and does not change the convoy directly. The count
    // of 1 also shows that the player's convoy before it was only reported, not sent on.
    ASSERT_EQ(session.sent.size(), 1u) << "the host sends it on";
    EXPECT_EQ(session.sent[0].type, static_cast<std::uint32_t>(CmdConvoySetCourse));
    EXPECT_EQ(session.sent[0].a1, computer.index);
    EXPECT_EQ(session.sent[0].a2, 0u) << "the owner's start town";

    struct Case
    {
        std::uint8_t kind;
        std::int16_t x, y;
        bool deleted;
    };
    // Three kinds vanish wherever their route ends. A mission's convoy vanishes only near the
    // edge: at (9724, 500) and (5160, 4) it goes, at (5000, 4) it is given a new route off the
    // map.
    const Case cases[] = {{CONVOY_TREASURE, 500, 500, true}, {CONVOY_TRANSPORT, 500, 500, true},
                          {CONVOY_MISSION, 9724, 500, true}, {CONVOY_MISSION, 5160, 4, true},
                          {CONVOY_MISSION, 5000, 4, false},  {CONVOY_TOWN, 500, 500, true}};
    for (const Case& c : cases)
    {
        CKonvoi& k = *World::GetKonvoi(World::AddKonvoi(c.x, c.y, 255, 255, 0xFFFF, c.kind));
        // Read before the route ends, because the convoy may be deleted by the call. Afterwards k
        // is used only where the case says it lives on.
        const std::uint16_t index = k.index;
        k.OnRouteEnd();
        EXPECT_EQ(World::IsKonvoiFree(index), c.deleted) << int(c.kind) << " at " << c.x;
        if (!c.deleted)
        {
            EXPECT_EQ(Route(k).back(), (SeaPoint{9726, 2})) << "off the map";
        }
    }
}

TEST_F(KonvoiMovementTest, RepairsAndTheirEndTime)
{
    TownAt(300, 300);
    AddPlayer(0);
    AddComputerHouse(0);
    CKonvoi& own = AddConvoy(0, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    CKonvoi& theirs = AddConvoy(0, 1, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    CKonvoi& player = AddConvoy(0, 0, {SCHIFF_FLEUTE});
    // A damaged hull shows that the repair is really done here: a full hull would pass the check
    // below without any work.
    player.GetShips()[0]->hull = 10 << 16;
    player.StartRepair(3);
    EXPECT_EQ(player.GetShips()[0]->hull, player.GetShips()[0]->maxHull) << "kind 1 is repaired at once";
    EXPECT_EQ(player.state, WARTEND);

    EXPECT_EQ(own.GetRepairEndTime(), 0u) << "not under repair";
    own.StartRepair(3);
    EXPECT_EQ(own.state, REPAIRS);
    EXPECT_EQ(own.GetShips()[0]->state, REPAIRS);
    EXPECT_FALSE(InList(g_HarbourList, own));
    // A player's repair runs as steps from now + 128, ending 3 days on.
    EXPECT_EQ(own.GetRepairEndTime(), 1000u + 3 * 512);
    const CEreignisListe& queue = CEreignisListe::Get();
    const CEreignis& steps = *queue.GetEntry(queue.GetHead());
    EXPECT_EQ(steps.type, EREIGNIS_REPARIEREKONVOI);
    EXPECT_EQ(steps.due, 1128u);
    EXPECT_EQ(steps.GetU16(4), own.index);
    // Twelve steps are left, four a day for three days. At 128 ticks each they make 1,536, which
    // agrees with the end time above.
    EXPECT_EQ(steps.GetU16(6), 12);

    // A computer house's convoy wakes when the repair is done.
    theirs.StartRepair(2);
    EXPECT_EQ(theirs.GetRepairEndTime(), 1000u + 2 * 512);
    // The filter accepts any entry of this type, which is enough because just one such convoy has
    // been scheduled.
    const std::uint16_t wake = queue.Find(EREIGNIS_AKTIVIERE_KONVOI, [](const CEreignis&) { return true; });
    ASSERT_NE(wake, CEreignisListe::None);
    EXPECT_EQ(queue.GetEntry(wake)->GetU8(2), 1);
    // The byte tells whether waking also finishes a repair. The end time is read from the queued
    // event, so clearing the byte makes it 0 although the convoy's state has not changed.
    CEreignisListe::Get().GetEntry(wake)->SetU8(2, 0);
    EXPECT_EQ(theirs.GetRepairEndTime(), 0u) << "an activation that finishes no repair";

    theirs.GetShips()[0]->hull = 1;
    // Called directly, without running the queue. The hull was set to the smallest raw value above
    // 0, so the repair has nearly all of it to restore.
    theirs.FinishRepair(true);
    EXPECT_EQ(theirs.state, WARTEND);
    EXPECT_EQ(theirs.GetShips()[0]->hull, theirs.GetShips()[0]->maxHull);
}

TEST_F(KonvoiMovementTest, ShipsReachTheirConvoyAndTheQueue)
{
    TownAt(300, 300);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(0, 0, {SCHIFF_FLEUTE});
    CSchiff& ship = *k.GetShips()[0];
    k.weapons[0] = 5;
    // The units are added both to the ship and to its convoy's total, so 5 and 7 make 12 there.
    // Writing only the ship's field would leave the two apart.
    ship.AddWeaponUnits(7);
    EXPECT_EQ(k.weapons[0], 12);
    EXPECT_EQ(ship.weaponUnits, 7);

    // A ship repaired in the shipyard, in no convoy: its end time is its repair event's.
    const std::uint16_t yard = AddShip(0, 0, SCHIFF_BRIGG);
    World::GetSchiff(yard)->state = REPAIRS;
    // The neighbour's event goes in first and both are due at the same time, so the lookup has to
    // match the ship's number and cannot take the first repair it meets.
    for (std::uint16_t s : {std::uint16_t(yard + 1), yard})
    {
        CEreignis* e = CEreignisListe::Get().Add(1001);
        e->type = EREIGNIS_SHIP_REPAIR;
        // The end of the repair is stored in the event's data and is not its due time of 1001.
        e->SetU32(0, 5000u + s);
        e->SetU16(6, s);
    }
    EXPECT_EQ(World::GetSchiff(yard)->GetRepairEndTime(yard), 5000u + yard);
    // An event for this number is queued, but the slot's state is not REPAIRS, and that is asked
    // first.
    EXPECT_EQ(World::GetSchiff(yard + 1)->GetRepairEndTime(yard + 1), 0u) << "not under repair";
}

TEST_F(KonvoiMovementTest, ScheduledWakesAndTheirEnd)
{
    CKonvoi& transport = *World::GetKonvoi(World::AddKonvoi(50, 50, 255, 255, 0xFFFF, CONVOY_TRANSPORT));
    transport.ScheduleActivation(100, 3);
    const CEreignisListe& queue = CEreignisListe::Get();
    // pendingEvent is an index into the queue's pool, so it is checked against the size before the
    // entry is read.
    ASSERT_LT(transport.pendingEvent, queue.GetPoolSize());
    const CEreignis& e = *queue.GetEntry(transport.pendingEvent);
    EXPECT_EQ(e.due, 1100u);
    EXPECT_EQ(e.GetU16(0), transport.index);
    EXPECT_EQ(e.GetU8(2), 3);
    World::DeleteKonvoi(transport.index);
    EXPECT_EQ(queue.GetHead(), CEreignisListe::None) << "the convoy's wake goes with it";

    // An entry that no longer belongs to the convoy is left alone.
    CKonvoi& mission = *World::GetKonvoi(World::AddKonvoi(50, 50, 255, 255, 0xFFFF, CONVOY_MISSION));
    CEreignis* other = CEreignisListe::Get().Add(2000);
    other->type = EREIGNIS_SPIELENDE;
    // The convoy is made to point at another type of event, as if its own entry had gone and the
    // place had been used again. Deleting it must look at the entry before removing it.
    mission.pendingEvent = queue.GetHead();
    World::DeleteKonvoi(mission.index);
    EXPECT_NE(queue.GetHead(), CEreignisListe::None);
    // Despite the name the answer is the due time of the event, not a yes or no.
    EXPECT_EQ(HasQueuedEventType31(), 2000u);

    // Only a mission's pirate fleet takes a control event, and only one.
    CKonvoi& pirates = *World::GetKonvoi(World::AddKonvoi(50, 50, 255, 255, 0xFFFF, CONVOY_PLAYER_PIRATE));
    const std::uint16_t control = CEreignisListe::Get().AddGetIndex(3000);
    CEreignisListe::Get().GetEntry(control)->type = EREIGNIS_CONTROLPIRATE;
    const std::uint16_t another = CEreignisListe::Get().AddGetIndex(3000);
    CEreignisListe::Get().GetEntry(another)->type = EREIGNIS_CONTROLPIRATE;
    EXPECT_TRUE(pirates.AttachControlEvent(control, 0x21));
    EXPECT_EQ(pirates.hostility, 0x21);
    EXPECT_FALSE(pirates.AttachControlEvent(another, 0x22));
    // The event already attached is accepted again, while a second one is refused as long as the
    // first is held.
    EXPECT_TRUE(pirates.AttachControlEvent(control, 0x23));
    EXPECT_EQ(pirates.pendingEvent, control);
    CKonvoi& merchant = *World::GetKonvoi(World::AddKonvoi(50, 50, 255, 255, 0xFFFF, CONVOY_TRANSPORT));
    // The event has the right type here, so the refusal comes from the kind of the convoy.
    EXPECT_FALSE(merchant.AttachControlEvent(control, 1));
}

TEST_F(KonvoiMovementTest, ThePlayersConvoySeesAroundIt)
{
    CStadt& near = TownAt(700, 500);
    CStadt& far = TownAt(1000, 500);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE});
    k.PlaceAt(500, 500);
    k.InsertSorted(&g_SeaList);
    // The flags are cleared by hand, so that what is true afterwards was set by the update.
    near.visible = far.visible = k.visible = false;
    g_SeaList.UpdateVisibility();
    EXPECT_TRUE(k.visible);
    EXPECT_TRUE(near.visible);
    // The near town is 200 units from the convoy and the far one 500, so the range of sight lies
    // between the two.
    EXPECT_FALSE(far.visible);
}

TEST_F(KonvoiMovementTest, StancesAndLoops)
{
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE});
    k.routeLoops = true;
    k.SetStance(7, 0xFF, true);
    // Stance 7 is not taken: the convoy becomes a merchant, and the mask of 0xFF is dropped with
    // it, as a merchant hunts no nation.
    EXPECT_EQ(k.kind, CONVOY_AI_TRADER);
    EXPECT_EQ(k.hostility, 0);
    EXPECT_FALSE(k.routeLoops);
    k.SetStance(CONVOY_BUCCANEER, 0x0C, false);
    EXPECT_EQ(k.kind, CONVOY_BUCCANEER);
    // 0x0C sets bits 2 and 3, the nations 2 and 3. This kind keeps the mask it is given.
    EXPECT_EQ(k.hostility, 0x0C);
    EXPECT_FALSE(k.repeatRoute);
}

TEST_F(KonvoiMovementTest, PlacingAConvoyAndItsReadiness)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> signals;
    SigC::ScopedConnection watch = World::Signals().konvoiChanged.connect([&](std::uint32_t town, std::uint32_t konvoi)
                                                                          { signals.emplace_back(town, konvoi); });
    CStadt& town = TownAt(300, 300);
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE});
    CKonvoi& other = AddConvoy(255, 0, {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    k.PlaceAt(100, 100);
    other.PlaceAt(130, 140);
    EXPECT_EQ(k.DistanceSquaredTo(other.index), 30 * 30 + 40 * 40);
    // The table size is one past the last index. For a convoy that does not exist the answer is a
    // very large distance, so a search for the nearest passes over it.
    EXPECT_EQ(k.DistanceSquaredTo(World::GetKonvoiTableSize()), 0x3FFFFFFF);

    // Moved on the chart, but not beyond its edge.
    k.MoveTo(-5, 8000);
    EXPECT_EQ(k.WholePosition(), (SeaPoint{0, 7679}));
    EXPECT_EQ(k.x.Fraction(), 0);
    EXPECT_TRUE(InList(g_SeaList, k));
    other.MoveTo(500, 500);
    EXPECT_EQ(other.WholePosition(), (SeaPoint{130, 140})) << "only a player's convoy is moved so";

    // Put into a town that the session has no approach for: at (0, 0), waiting.
    k.PutIntoTown(0);
    EXPECT_EQ(k.state, WARTEND);
    EXPECT_EQ(k.town, 0);
    EXPECT_EQ(town.firstKonvoi, k.index);
    EXPECT_EQ(k.WholePosition(), (SeaPoint{0, 0}));
    EXPECT_EQ(k.DistanceSquaredTo(other.index), 0x3FFFFFFF) << "only two convoys at sea are apart";
    k.NotifyTownSignal(0);
    // Putting the convoy into the town and the call above give one signal between them.
    EXPECT_EQ(signals, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, k.index}}));

    // Back at sea after a battle.
    k.PlaceAtPosition(&g_SeaList);
    EXPECT_EQ(k.state, AUF_SEE);
    EXPECT_EQ(k.town, 255);
    // The ships carry a town of their own, which has to be reset along with the convoy's.
    EXPECT_EQ(k.GetShips()[0]->town, 255);

    // Ready to act once its departure time and battle immunity are over; a computer house's merchant only while
    // the option allows it.
    World::SetGameTime(2000);
    other.ResetDepartureTime();
    // 256 ticks from now, half a day. The player's convoy below has no such wait and gets 0.
    EXPECT_EQ(other.nextActionTime, 2256u);
    k.ResetDepartureTime();
    EXPECT_EQ(k.nextActionTime, 0u);
    other.SetBattleImmunity();
    EXPECT_FALSE(other.CanBeEngaged());
    // One tick past the departure time of 2256.
    World::SetGameTime(2257);
    EXPECT_TRUE(other.IsReadyToAct());
    SetOptionFlag(0);
    EXPECT_FALSE(other.CanBeEngaged());
    EXPECT_TRUE(k.CanBeEngaged());
    // The option is global and Clean does not reset it, so it is put back before the test goes on.
    SetOptionFlag(1);
    k.flags |= KONVOI_FLAG_SHIPWRECKED;
    EXPECT_FALSE(k.CanBeEngaged());

    // Whole days on the automatic route since it last counted.
    k.autoRouteStart = 2257 - 3 * 512 - 100;
    // 1,636 ticks have passed: three whole days of 512 and 100 ticks over. The start is then set
    // to the present, so those 100 are not carried into the next count.
    EXPECT_EQ(k.TakeAutoRouteDays(), 3);
    EXPECT_EQ(k.autoRouteStart, 2257u);
    k.autoRouteStart = 9000;
    // A start in the future counts as no days, not as the huge number an unsigned difference would
    // wrap round to.
    EXPECT_EQ(k.TakeAutoRouteDays(), 0);
}

TEST_F(KonvoiMovementTest, WhetherAnotherObjectIsApproaching)
{
    AddPlayer(0);
    CKonvoi& k = AddConvoy(255, 0, {SCHIFF_FLEUTE});
    CKonvoi& other = AddConvoy(255, 0, {SCHIFF_FLEUTE});
    k.PlaceAt(100, 100);
    other.PlaceAt(200, 100);
    EXPECT_TRUE(k.IsApproaching(other)) << "without a route it counts as coming";
    other.route = new CRoutePoints(2);
    other.routeOwned = true;
    other.route->Append(SeaPoint{0, 100});
    // A step of a quarter unit westward looks 16 steps ahead: 4 units nearer.
    other.dx = FixedPoint16::FromRaw(-0x4000);
    // From 100 units apart the look ahead gives 96, so the other convoy counts as coming nearer.
    EXPECT_TRUE(k.IsApproaching(other));
    other.dx = FixedPoint16::FromRaw(0x4000);
    // The route still leads west to (0, 100), but the step now leads east and the look ahead gives
    // 104. The direction of the step decides, not the goal of the route.
    EXPECT_FALSE(k.IsApproaching(other));
}
