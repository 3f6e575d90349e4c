// The world's timetable: each event type's handler, run by the queue inside the world tick on small worlds.
#include "EventHandlers.h"
#include "HaendlerStatistik.h"
#include "ClockOnlyTickWork.h"
#include "EreignisListe.h"
#include "HarbourListHead.h"
#include "LooseDataFiles.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "RecordingNetGame.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "Verstecke.h"
#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using namespace TradeWorld;

// Only the queue runs: the towns' and traders' days stay out of what a handler is tested for.
class CEventsOnlyTickWork : public CClockOnlyTickWork
{
public:
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
};

// Counts the records sent to an instance and ends it on the given delivery.
class CCountingMissions : public MissionHandler
{
public:
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        ++delivered;
        lastWords = event.words;
        if (delivered == endOn)
        {
            CEreignisListe::Get().RemoveMissionEvents(instance);
            return 65535;
        }
        return 0;
    }
    int delivered = 0;
    int endOn = -1;
    std::array<std::uint32_t, 17> lastWords{};
};

constexpr GameTime Start = 100 * 512;

class EventHandlersTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        SimRandom::ResetWorld();
        RegisterWorldEventHandlers(CEreignisListe::Get());
        World::SetTickWork(&m_work);
        World::SetGameTime(Start);
    }
    void TearDown() override
    {
        for (std::uint16_t t = 0; t < EREIGNIS_TYPE_COUNT; ++t)
            CEreignisListe::Get().SetHandler(t, nullptr);
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        WorldTestBase::TearDown();
    }

    static std::uint16_t Queue(std::uint16_t type, GameTime due, const std::function<void(CEreignis&)>& fill = {})
    {
        const std::uint16_t index = CEreignisListe::Get().AddGetIndex(due);
        CEreignis& e = *CEreignisListe::Get().GetEntry(index);
        e.type = type;
        if (fill)
            fill(e);
        return index;
    }
    static CEreignis& Entry(std::uint16_t index) { return *CEreignisListe::Get().GetEntry(index); }
    static bool Finished(std::uint16_t index) { return Entry(index).type == EREIGNIS_NONE; }
    static void RunTo(GameTime target) { World::Tick(target, 0, 0); }

    CEventsOnlyTickWork m_work;
};
} // namespace

TEST_F(EventHandlersTest, EachSimpleTypeFinishesOrWaitsItsTime)
{
    struct Case
    {
        std::uint16_t type;
        std::uint8_t byte0;
        std::int64_t requeue; // -1: finished
    };
    // Nation 4 stands for no nation: the three control events only wait 100 days.
    const Case cases[] = {
        {EREIGNIS_NATION_AI_SHIP_CONTROL, 4, 51200},
        {EREIGNIS_NATION_AI_MANUFACTURE_CONTROL, 4, 51200},
        {EREIGNIS_NATION_AI_TRANSPORT_CONTROL, 7, 51200},
        {EREIGNIS_GOVERNOR_AI_MISSION_CREATE, 0, 2560},
        {EREIGNIS_GOVERNOR_AI_MISSION_CREATE, 1, -1},
        {EREIGNIS_NATION_AI_SHIP_CREATE, 0, -1},
        {EREIGNIS_WORLD_CAPTAIN_LEVELUP, 0, -1},
        {EREIGNIS_WORLD_DEL_TAVERN_CAPTAINS, 0, -1},
        {EREIGNIS_WORLD_UPDATE_PLAYER_PIRATES, 0, -1},
        {EREIGNIS_DEAKTIVIERE_SUCHE, 0, -1},
        {EREIGNIS_EMPTY_CONVOY, 0, -1},
        {EREIGNIS_AKTIVIERE_KONVOI, 0, -1},
        {EREIGNIS_SHIP_REPAIR, 0, -1},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        World::SetGameTime(Start);
        CEreignisListe::Get().Clear();
        AddTown(0); // town 0, without the colonial flag
        const std::uint16_t e = Queue(c.type, Start + 1, [&](CEreignis& x) { x.SetU8(0, c.byte0); });
        for (int round = 0; round < 3; ++round)
        {
            const GameTime due = Entry(e).due;
            RunTo(due);
            if (c.requeue < 0)
            {
                EXPECT_TRUE(Finished(e)) << c.type;
                break;
            }
            ASSERT_EQ(Entry(e).type, c.type);
            EXPECT_EQ(std::int64_t{Entry(e).due} - due, c.requeue) << c.type;
        }
    }
}

TEST_F(EventHandlersTest, ALoanIsRetriedDailyLateAndPaidInFullOnTheFirstDayTheMoneySuffices)
{
    CHaendler& debtor = AddPlayer(400);
    CHaendler& creditor = AddComputerHouse(0);
    const std::uint16_t e = Queue(EREIGNIS_LOAN_PAYOFF, Start + 10,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(0, 1000);
                                      x.SetU32(4, 1100);
                                      x.SetU8(10, 3);
                                      x.SetU8(11, static_cast<std::uint8_t>(debtor.ownIndex));
                                      x.SetU8(12, static_cast<std::uint8_t>(creditor.ownIndex));
                                      x.SetU8(13, 0);
                                  });
    RunTo(Start + 10);
    EXPECT_EQ(Entry(e).GetU8(13), 1);
    EXPECT_EQ(Entry(e).due, Start + 10 + 512);
    EXPECT_EQ(debtor.money, 400);
    RunTo(Start + 10 + 512);
    EXPECT_EQ(Entry(e).due, Start + 10 + 1024);
    debtor.money = 1500;
    RunTo(Start + 10 + 1024);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(debtor.money, 400);
}

TEST_F(EventHandlersTest, MoneyOwedToACreditorIsPaidIn)
{
    CHaendler& creditor = AddComputerHouse(50);
    const std::uint16_t e = Queue(EREIGNIS_LOAN_PAYOFF, Start + 1,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(4, 700);
                                      x.SetU8(11, 255);
                                      x.SetU8(12, static_cast<std::uint8_t>(creditor.ownIndex));
                                  });
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(creditor.money, 750);
}

TEST_F(EventHandlersTest, AFourStepRepairMendsAQuarterAThirdAHalfAndEndsWithAnActivation)
{
    AddTown(0);
    CHaendler& player = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(player.ownIndex), {SCHIFF_FLEUTE, SCHIFF_BRIGG});
    std::vector<CSchiff*> ships = k.GetShips();
    ships[0]->hull = 20 << 16; // 80 points of damage
    ships[1]->hull = 60 << 16; // 40
    k.state = REPAIRS;
    const GameTime end = Start + 2000;
    const std::uint16_t e = Queue(EREIGNIS_REPARIEREKONVOI, Start + 128,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(0, end);
                                      x.SetU16(4, k.index);
                                      x.SetU16(6, 4);
                                  });
    const std::int32_t expected[3][2] = {{40, 70}, {60, 80}, {80, 90}};
    for (int step = 0; step < 3; ++step)
    {
        RunTo(Entry(e).due);
        EXPECT_EQ(ships[0]->hull, expected[step][0] << 16) << step;
        EXPECT_EQ(ships[1]->hull, expected[step][1] << 16) << step;
        EXPECT_EQ(k.condition, (expected[step][0] + expected[step][1]) / 2) << step;
    }
    ASSERT_EQ(Entry(e).type, EREIGNIS_AKTIVIERE_KONVOI);
    EXPECT_EQ(Entry(e).due, end);
    EXPECT_EQ(Entry(e).GetU16(0), k.index);
    EXPECT_EQ(Entry(e).GetU8(2), 1);
    EXPECT_EQ(k.state, WARTEND);
    RunTo(end);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(ships[0]->hull, ships[0]->maxHull);
}

TEST_F(EventHandlersTest, AShipInTheShipyardIsMendedEveryEightTicksAndLeavesWhole)
{
    AddTown(0);
    CHaendler& player = AddPlayer(0);
    CSchiff& ship = *World::GetSchiff(AddShip(0, static_cast<std::uint8_t>(player.ownIndex), SCHIFF_FLEUTE));
    ship.hull = 10 << 16;
    const std::uint16_t e = Queue(EREIGNIS_SHIP_REPAIR, Start + 1,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(0, Start + 1 + 24);
                                      x.SetU16(4, 30);
                                      x.SetU16(6, 0);
                                      x.SetU8(8, 0);
                                  });
    RunTo(Start + 1);
    EXPECT_EQ(ship.hull, 40 << 16);
    EXPECT_EQ(ship.state, 3);
    EXPECT_EQ(Entry(e).due, Start + 9);
    RunTo(Start + 17);
    EXPECT_EQ(ship.hull, 100 << 16); // never above the maximum
    RunTo(Start + 25);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(ship.state, 0);
}

TEST_F(EventHandlersTest, AMissionEventWithThreeRunsArrivesThreeTimesUnlessTheInstanceEnds)
{
    for (int endOn : {-1, 2})
    {
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        CCountingMissions missions;
        missions.endOn = endOn;
        MissionHandler::SetInstance(&missions);
        const std::uint16_t e = Queue(EREIGNIS_MISSION_EVENT, Start + 1,
                                      [](CEreignis& x)
                                      {
                                          x.SetU16(0, 7);
                                          x.SetU8(2, 3);
                                          x.SetU32(4, 1000);
                                      });
        RunTo(Start + 5000);
        EXPECT_EQ(missions.delivered, endOn < 0 ? 3 : 2);
        EXPECT_EQ(missions.lastWords[0], 8u);
        EXPECT_EQ(missions.lastWords[1], 0x1000000u);
        EXPECT_EQ(missions.lastWords[2], e);
        EXPECT_TRUE(Finished(e));
        EXPECT_EQ(CEreignisListe::Get().GetHead(), CEreignisListe::None);
        MissionHandler::SetInstance(nullptr);
    }
}

TEST_F(EventHandlersTest, CreatePeaceWithoutACandidatePairWaitsThirtyToSixtyDaysWithNationsFourAndFour)
{
    for (std::uint8_t a = 0; a < 4; ++a)
        for (std::uint8_t b = 0; b < 4; ++b)
            if (a != b)
                World::SetAlliance(a, b, true);
    const std::uint16_t e = Queue(EREIGNIS_CREATEPEACE, Start + 1,
                                  [](CEreignis& x)
                                  {
                                      x.SetU8(0, 4);
                                      x.SetU8(1, 4);
                                      x.SetU8(2, 1);
                                  });
    for (int round = 0; round < 4; ++round)
    {
        const GameTime due = Entry(e).due;
        RunTo(due);
        ASSERT_EQ(Entry(e).type, EREIGNIS_CREATEPEACE);
        EXPECT_GE(Entry(e).due - due, 30u * 512);
        EXPECT_LT(Entry(e).due - due, 60u * 512);
        EXPECT_EQ(Entry(e).GetU8(0), 4);
        EXPECT_EQ(Entry(e).GetU8(1), 4);
    }
}

TEST_F(EventHandlersTest, CreatePeaceChangesTheRelationAndDrawsAnotherPair)
{
    const std::uint16_t e = Queue(EREIGNIS_CREATEPEACE, Start + 1,
                                  [](CEreignis& x)
                                  {
                                      x.SetU8(0, 0);
                                      x.SetU8(1, 1);
                                      x.SetU8(2, 1);
                                  });
    RunTo(Start + 1);
    EXPECT_EQ(World::GetNation(0)->relations[1], 1);
    EXPECT_EQ(World::GetNation(1)->relations[0], 1);
    const std::uint8_t a = Entry(e).GetU8(0), b = Entry(e).GetU8(1);
    EXPECT_LT(a, 4);
    EXPECT_LT(b, 4);
    EXPECT_NE(a, b);
    EXPECT_FALSE((a == 0 && b == 1) || (a == 1 && b == 0));
}

TEST_F(EventHandlersTest, APrivateerWithAFullHoldOrNoFreeHideoutSailsForEurope)
{
    struct Case
    {
        std::int32_t freeRoom;
        GameTime end;
    };
    // A nearly full hold; time over; and a free hold while no hideout is free (no goal from unread coordinates).
    const Case cases[] = {{500, Start + 5000}, {5000, Start}, {5000, Start + 5000}};
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        CKonvoi& k = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_BUCCANEER);
        k.load = static_cast<std::int32_t>(k.capacity) - c.freeRoom;
        const std::uint16_t e = Queue(EREIGNIS_FREIBEUTER_PATROILLE, Start + 1,
                                      [&](CEreignis& x)
                                      {
                                          x.SetU32(0, c.end);
                                          x.SetU8(4, 200);
                                          x.SetU8(5, 200);
                                          x.SetU8(6, 200);
                                          x.SetU8(7, 0);
                                          x.SetU16(8, k.index);
                                          x.SetU8(11, 2);
                                      });
        RunTo(Start + 1);
        ASSERT_EQ(Entry(e).type, EREIGNIS_TO_EUROPE) << c.end;
        EXPECT_EQ(Entry(e).GetU32(0), c.end);
        EXPECT_EQ(Entry(e).GetU16(4), k.index);
        EXPECT_EQ(Entry(e).GetU16(6), 0xFFFF);
        EXPECT_EQ(Entry(e).GetU8(10), CONVOY_BUCCANEER);
        EXPECT_EQ(Entry(e).due, Start + 2);
    }
}

// Away from its hideout and with nobody to hunt, a privateer turns hostile to its nation's foes and sails on.
TEST_F(EventHandlersTest, APrivateerWithoutPreySailsForItsHideout)
{
    LooseDataFiles files("vendral_privateer_event");
    files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=1\nPos0=125,125,0\n");
    ASSERT_TRUE(g_Verstecke.Load());
    std::uint16_t hx = 0, hy = 0;
    ASSERT_TRUE(g_Verstecke.GetPosition(0, hx, hy));
    CKonvoi& k = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_BUCCANEER);
    k.x = FixedPoint16::FromInt(hx + 400);
    k.y = FixedPoint16::FromInt(hy);
    const std::uint16_t e = Queue(EREIGNIS_FREIBEUTER_PATROILLE, Start + 1,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(0, Start + 5000);
                                      x.SetU8(4, 0);
                                      x.SetU8(5, 0);
                                      x.SetU8(6, 0);
                                      x.SetU8(7, 0);
                                      x.SetU16(8, k.index);
                                      x.SetU8(11, 2);
                                  });
    RunTo(Start + 1);
    EXPECT_EQ(Entry(e).type, EREIGNIS_FREIBEUTER_PATROILLE);
    EXPECT_EQ(Entry(e).due, Start + 1 + 64) << "nobody followed";
    EXPECT_EQ(k.hostility, 1 << 2);
    EXPECT_EQ(k.followTarget, 0xFFFF);
    ASSERT_NE(k.route, nullptr);
    ASSERT_GT(k.route->Count(), 0u);
    const SeaPoint& end = (*k.route)[k.route->Count() - 1];
    EXPECT_EQ(end.x, hx);
    EXPECT_EQ(end.y, hy);
    g_Verstecke.ResetUsed();
}

TEST_F(EventHandlersTest, TheNewsOfAWorldWithoutTownsIsRequeuedAsUsual)
{
    const std::uint16_t e = Queue(EREIGNIS_WORLD_NEWS, Start + 1);
    RunTo(Start + 1);
    ASSERT_EQ(Entry(e).type, EREIGNIS_WORLD_NEWS);
    EXPECT_GE(Entry(e).due, Start + 1 + 20 * 512);
    EXPECT_LT(Entry(e).due, Start + 1 + 40 * 512);
}

TEST_F(EventHandlersTest, StartEventsTakeTheirTimesAndBytesFromTheSeed)
{
    for (std::uint32_t seed : {0x12345678u, 0xFFFFFFFFu})
    {
        CEreignisListe& queue = CEreignisListe::Get();
        queue.Clear();
        queue.AddStartEvents(Start, seed);
        auto find = [&](std::uint16_t type, int sub = -1) -> const CEreignis*
        {
            const std::uint16_t i =
                queue.Find(type, [sub](const CEreignis& x) { return sub < 0 || x.GetU8(0) == sub; });
            return queue.GetEntry(i);
        };
        auto spread = [&](unsigned k) { return Start + 512 + ((seed >> k) & 0xFFFF) * 7168 / 65536; };
        const CEreignis* system = find(EREIGNIS_SYSTEM_CONTROL);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->due, Start + 50);
        const CEreignis* settlers = find(EREIGNIS_SETTLERSHOME);
        ASSERT_NE(settlers, nullptr);
        EXPECT_EQ(settlers->due, Start + 512);
        EXPECT_EQ(settlers->GetU8(10), 255);
        EXPECT_EQ(settlers->GetU8(11), 5);
        const CEreignis* storm = find(EREIGNIS_NEUERSTURM);
        ASSERT_NE(storm, nullptr);
        EXPECT_EQ(storm->due, Start + 512 + (seed & 127));
        EXPECT_EQ(static_cast<std::int32_t>(storm->GetU32(0)), static_cast<std::int8_t>(seed & 0xFF));
        EXPECT_EQ(storm->GetU32(4), 0u);
        EXPECT_EQ(storm->GetU8(8), 5);
        const int kinds[] = {0, 1, 3, 4};
        for (unsigned k = 0; k < 4; ++k)
        {
            const CEreignis* town = find(EREIGNIS_CONTROLEREIGNIS, kinds[k]);
            ASSERT_NE(town, nullptr);
            EXPECT_EQ(town->due, spread(k));
            EXPECT_EQ(town->GetU8(1), 255);
            EXPECT_EQ(town->GetU8(2), 5);
        }
        const CEreignis* peace = find(EREIGNIS_CREATEPEACE);
        ASSERT_NE(peace, nullptr);
        EXPECT_EQ(peace->due, spread(4));
        EXPECT_EQ(peace->GetU8(0), 4);
        EXPECT_EQ(peace->GetU8(1), 4);
        EXPECT_EQ(peace->GetU8(2), 1);
        EXPECT_EQ(peace->GetU8(3), 5);
        EXPECT_EQ(find(EREIGNIS_WORLD_CREATE_TREASURE_FLEET)->due, Start + 25600);
        EXPECT_EQ(find(EREIGNIS_WORLD_NEWS)->due, Start + 20480);
    }
}

TEST_F(EventHandlersTest, ATownEventWithoutACandidateIssuesTownNoneAndStillTheNextTime)
{
    // Sub-kind 3 in a world without towns, sub-kind 2 without an unclaimed report.
    for (std::uint8_t subKind : {3, 2})
    {
        CRecordingNetGame session;
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        const std::uint16_t e = Queue(EREIGNIS_CONTROLEREIGNIS, Start + 1,
                                      [&](CEreignis& x)
                                      {
                                          x.SetU8(0, subKind);
                                          x.SetU8(1, 255);
                                      });
        RunTo(Start + 1);
        EXPECT_TRUE(Finished(e));
        ASSERT_EQ(session.sent.size(), 1u);
        const CommandRecord& command = session.sent[0];
        EXPECT_EQ(command.type, CmdScheduleTownEvent);
        EXPECT_EQ(command.GetU8(12), subKind);
        EXPECT_EQ(command.GetU8(13), 255);
        const std::uint32_t wait = subKind == 3 ? 15360 : 2560;
        EXPECT_GE(command.a1, Start + 1 + wait);
        EXPECT_LT(command.a1, Start + 1 + wait + (subKind == 3 ? 15360 : 5120));
        EXPECT_EQ(command.a2, subKind == 3 ? 1u : 0u);
    }
}

TEST_F(EventHandlersTest, ATownEventRecountsWhatComesToEachTown)
{
    CRecordingNetGame session;
    CStadt& town = AddTown(0);
    town.incoming[3] = 999;
    CHaendler& house = AddComputerHouse(0);
    CKonvoi& k = AddConvoy(255, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    k.toTown = 0;
    k.cargo[5] = 4000;
    CHaendler& player = AddPlayer(0);
    CKonvoi& own = AddConvoy(255, static_cast<std::uint8_t>(player.ownIndex), {SCHIFF_FLEUTE});
    own.toTown = 0;
    own.cargo[5] = 1000;
    Queue(EREIGNIS_CONTROLEREIGNIS, Start + 1, [](CEreignis& x) { x.SetU8(0, 0); });
    RunTo(Start + 1);
    EXPECT_EQ(town.incoming[3], 0);
    EXPECT_EQ(town.incoming[5], 4000);
}

TEST_F(EventHandlersTest, TheGameEndWaitsForABattleOfAPlayerAndThenEndsTheLocalGame)
{
    CRecordingNetGame session;
    CHaendler& player = AddPlayer(0);
    session.SetLocalTraderIndex(player.ownIndex);
    player.CreateStatistics();
    player.GetStatistics()->townsTaken = 200;
    const std::uint16_t e = Queue(EREIGNIS_SPIELENDE, Start + 1);
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    EXPECT_TRUE(player.GetStatistics()->goalFlag);
    ASSERT_EQ(session.messages.size(), 1u);
    EXPECT_EQ(session.messages[0][0], 20u);
    ASSERT_EQ(session.notifications.size(), 1u);
    EXPECT_EQ(session.notifications[0][0], 24u);
}

TEST_F(EventHandlersTest, ALeavingConvoyPastTheExitIsSunkAndTheEntryEnds)
{
    CKonvoi& k = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_BUCCANEER);
    k.state = AUF_SEE;
    k.flagNation = 2;
    k.x = FixedPoint16::FromInt(9700);
    k.y = FixedPoint16::FromInt(10);
    const std::uint16_t e = Queue(EREIGNIS_TO_EUROPE, Start + 1,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(0, 0);
                                      x.SetU16(4, k.index);
                                      x.SetU16(6, 0xFFFF);
                                      x.SetU8(8, 255);
                                      x.SetU8(9, 2);
                                      x.SetU8(10, CONVOY_BUCCANEER);
                                  });
    k.pendingEvent = e;
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(k.GetShips()[0]->hull, 7);
    EXPECT_EQ(k.pendingEvent, 0xFFFF);
    EXPECT_NE(k.flags & 0x10u, 0u);
}

TEST_F(EventHandlersTest, ASettlersEventWaitsADayAndHalfADayForEveryTownNotEligible)
{
    CStadt& a = AddTown(0);
    a.freeHousing = 5;
    a.moodLevel = 4;
    CStadt& b = AddTown(0);
    b.freeHousing = 20;
    const std::uint16_t e = Queue(EREIGNIS_SETTLERSHOME, Start + 1,
                                  [](CEreignis& x)
                                  {
                                      x.SetU32(0, 3);
                                      x.SetU32(4, 0);
                                      x.SetU8(10, 0);
                                  });
    RunTo(Start + 1);
    EXPECT_EQ(Entry(e).due, Start + 1 + 512 + 256);
    EXPECT_EQ(Entry(e).GetU32(0), 1u); // town 1 left the mask
    EXPECT_EQ(Entry(e).GetU8(10), 7);  // town 0 examined, the first of the mask
}
