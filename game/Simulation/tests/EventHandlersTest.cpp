// The world's timetable: each event type's handler, run by the queue inside the world tick on small worlds.
#include "EventHandlers.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "ClockOnlyTickWork.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "EreignisListe.h"
#include "FakeTextApplication.h"
#include "GameCommands.h"
#include "HaendlerStatistik.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "LooseDataFiles.h"
#include "MissionEvent.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "Rand.h"
#include "RecordingNetGame.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "UPReport.h"
#include "Verstecke.h"
#include "Ware.h"
#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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
    // The fixture registers the real handlers, and this object stands where they deliver. On
    // delivery number endOn it removes the instance's entries while the handler is still working
    // on one of them and answers 65535; otherwise it answers 0.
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
    // Deliveries are counted from 1, so -1 is never reached and the instance does not end.
    int endOn = -1;
    std::array<std::uint32_t, 17> lastWords{};
};

// Day 100 at 512 ticks a day. The tests also use times before the start, such as nine days or 7681
// ticks earlier, and these stay above 0.
constexpr GameTime Start = 100 * 512;

class EventHandlersTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        g_Verstecke.Clear();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        SimRandom::ResetWorld();
        // Registered anew for each test, because TearDown takes all handlers out of the shared
        // queue again.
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
        g_Verstecke.Clear();
        WorldTestBase::TearDown();
    }

    // Adds an entry, sets its type and then lets fill write the parameter bytes. It returns the
    // index, since the entry keeps that through requeues and changes of type. Bytes that fill
    // leaves alone keep the value a new entry starts with.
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
    // A finished entry goes back to the free chain and loses its type. This answer holds only
    // until the slot is given out again, so it has to be asked before another event is queued.
    static bool Finished(std::uint16_t index) { return Entry(index).type == EREIGNIS_NONE; }
    // Goes through the world's own tick, so the clock moves on to the target and the entries that
    // fall due on the way run, several times if they requeue themselves before it.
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
        {EREIGNIS_WORLD_BUCCANEER_CHECK, 0, 7168},
        {EREIGNIS_WORLD_PIRATE_CHECK, 0, 3584},
        {EREIGNIS_WORLD_UNIQUE_PIRATE_CHECK, 0, 13824},
        {EREIGNIS_WORLD_PIRATE_DELETE, 0, 14336},
        {EREIGNIS_WORLD_CREATE_TREASURE_FLEET, 0, 25600},
        {EREIGNIS_TOWN_CELEBRATION, 0, -1},
        {EREIGNIS_MISSION_ACTIVATE, 0, -1},
        {EREIGNIS_RESETSTADTSITUATION, 0, -1},
        {EREIGNIS_NPC_ENDDATE, 0, -1},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        World::SetGameTime(Start);
        CEreignisListe::Get().Clear();
        AddTown(0); // town 0, without the colonial flag
        const std::uint16_t e = Queue(c.type, Start + 1, [&](CEreignis& x) { x.SetU8(0, c.byte0); });
        // Three rounds show that the wait is constant and counts from the entry's own due time, so
        // no delay builds up. The due time is read before the run, because the handler overwrites
        // it.
        for (int round = 0; round < 3; ++round)
        {
            const GameTime due = Entry(e).due;
            RunTo(due);
            if (c.requeue < 0)
            {
                EXPECT_TRUE(Finished(e)) << c.type;
                // The slot is free now, so another round would take a free entry's due time for an
                // event's.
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
                                      // The payment is the 1100 in the word at 4, not the 1000 in
                                      // the word at 0. Byte 10 is carried on into the log book,
                                      // bytes 11 and 12 name debtor and creditor, and byte 13
                                      // starts at 0 and is 1 after the first failed attempt.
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
    // 400 does not cover 1100, and nothing is taken in part: the debtor keeps all of it and the
    // entry comes back exactly one day, 512 ticks, later.
    EXPECT_EQ(debtor.money, 400);
    RunTo(Start + 10 + 512);
    EXPECT_EQ(Entry(e).due, Start + 10 + 1024);
    debtor.money = 1500;
    RunTo(Start + 10 + 1024);
    EXPECT_TRUE(Finished(e));
    // The same figure as at the start only by arithmetic: 1500 less the 1100 owed.
    EXPECT_EQ(debtor.money, 400);
    // The debtor's log book tells of the payment: the due time, the amount and the note.
    const CNachricht* paid = CNachrichtenListe::Get().GetRecord(debtor.logBookHead);
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->type, 3);
    EXPECT_EQ(paid->GetU32(4), 1100u);
    EXPECT_EQ(paid->parameters[8], 3);
    // It reads with the amount and the due day, 13 April of year 0; trader 3, whom the note names, does not exist.
    CFakeTextApplication texts;
    std::u16string headline, body;
    paid->FormatHeadline(headline);
    paid->FormatText(body);
    EXPECT_EQ(headline, u"T5599()");
    EXPECT_EQ(body, u"T5600(,T5368(1100),T5335(13,T6143(),0),T6927())");
}

TEST_F(EventHandlersTest, MoneyOwedToACreditorIsPaidIn)
{
    CHaendler& creditor = AddComputerHouse(50);
    const std::uint16_t e = Queue(EREIGNIS_LOAN_PAYOFF, Start + 1,
                                  [&](CEreignis& x)
                                  {
                                      x.SetU32(4, 700);
                                      // 255 names no trader as the debtor, so nobody's money is
                                      // checked or lowered and the creditor's 50 grows by 700 at
                                      // once.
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
    // Hulls are fixed-point numbers with 16 fraction bits, and these ships are whole at 100 << 16.
    ships[0]->hull = 20 << 16; // 80 points of damage
    ships[1]->hull = 60 << 16; // 40
    k.state = REPAIRS;
    const GameTime end = Start + 2000;
    const std::uint16_t e = Queue(EREIGNIS_REPARIEREKONVOI, Start + 128,
                                  [&](CEreignis& x)
                                  {
                                      // The word at 0 is the time at which the repair ends, the
                                      // number at 4 the convoy, and the number at 6 the steps
                                      // still to go, the closing activation included.
                                      x.SetU32(0, end);
                                      x.SetU16(4, k.index);
                                      x.SetU16(6, 4);
                                  });
    // Each step mends the remaining damage divided by the remaining steps. 80 points lose 80 / 4,
    // then 60 / 3, then 40 / 2, always 20; the second ship's 40 points shrink by 10 each time.
    const std::int32_t expected[3][2] = {{40, 70}, {60, 80}, {80, 90}};
    for (int step = 0; step < 3; ++step)
    {
        RunTo(Entry(e).due);
        EXPECT_EQ(ships[0]->hull, expected[step][0] << 16) << step;
        EXPECT_EQ(ships[1]->hull, expected[step][1] << 16) << step;
        // The convoy's condition is the mean of its ships, brought up to date with each step: 40
        // and 70 give 55.
        EXPECT_EQ(k.condition, (expected[step][0] + expected[step][1]) / 2) << step;
    }
    // The fourth step is not a repair run. The same entry changes its type, is due at the end time
    // and carries the convoy with byte 2 set to 1; when it runs, the hull is brought up to its
    // maximum.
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
                                      // The repair ends 24 ticks after its first step, and each
                                      // step adds the 30 points given at 4. The ship is the one
                                      // with index 0, the first in this world.
                                      x.SetU32(0, Start + 1 + 24);
                                      x.SetU16(4, 30);
                                      x.SetU16(6, 0);
                                      x.SetU8(8, 0);
                                  });
    RunTo(Start + 1);
    // 10 + 30 = 40 on the first step, then 70 at Start + 9 and 100 at Start + 17. State 3 holds
    // while the ship is in the yard; only the run at the end time, Start + 25, sets it back to 0.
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
                                          // Instance 7, three runs in byte 2, 1000 ticks apart.
                                          // They fall on Start + 1, + 1001 and + 2001, all before
                                          // the target of Start + 5000.
                                          x.SetU16(0, 7);
                                          x.SetU8(2, 3);
                                          x.SetU32(4, 1000);
                                      });
        RunTo(Start + 5000);
        // When the instance ends on the second delivery, its entry is removed while the handler is
        // running it. The handler must not bring it back for the third run.
        EXPECT_EQ(missions.delivered, endOn < 0 ? 3 : 2);
        EXPECT_EQ(missions.lastWords[0], 8u);
        EXPECT_EQ(missions.lastWords[1], 0x1000000u);
        EXPECT_EQ(missions.lastWords[2], e);
        EXPECT_TRUE(Finished(e));
        EXPECT_EQ(CEreignisListe::Get().GetHead(), CEreignisListe::None);
        // The handler object lives only for this round, so the global pointer to it has to be
        // cleared before it goes.
        MissionHandler::SetInstance(nullptr);
    }
}

TEST_F(EventHandlersTest, CreatePeaceWithoutACandidatePairWaitsThirtyToSixtyDaysWithNationsFourAndFour)
{
    // Every ordered pair is allied, which leaves no two nations between whom the event could
    // change anything. The entry then carries 4 and 4, the mark for no pair, and still has to come
    // back.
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
    // Each round draws a new wait, so four of them test the range of 30 to below 60 days and show
    // that the entry stays alive without a pair.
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
    // The relation is kept once on each side, and both have to change together.
    EXPECT_EQ(World::GetNation(0)->relations[1], 1);
    EXPECT_EQ(World::GetNation(1)->relations[0], 1);
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(news, nullptr) << "the chronicle announces the change";
    EXPECT_EQ(news->type, 304);
    // The entry that has just run already holds the next pair. It has to be two different nations
    // and must not be the pair just dealt with, whichever way round it is written.
    const std::uint8_t a = Entry(e).GetU8(0), b = Entry(e).GetU8(1);
    EXPECT_LT(a, 4);
    EXPECT_LT(b, 4);
    EXPECT_NE(a, b);
    EXPECT_FALSE((a == 0 && b == 1) || (a == 1 && b == 0));
}

// The chronicle's news of war and peace names both nations and comes from the first.
TEST_F(EventHandlersTest, TheNewsOfARelationNamesBothNations)
{
    CFakeTextApplication texts;
    const struct
    {
        std::uint8_t a, b, relation;
        const char16_t* body;
        const char16_t* sender;
    } cases[] = {{2, 1, 1, u"T5209(T6224(),T6223())", u"T6224()"}, {3, 0, 0, u"T5208(T6225(),T6222())", u"T6225()"}};
    for (const auto& c : cases)
    {
        // Emptied for each case, so that the head of the chronicle can only be the news of this
        // one.
        CNachrichtenListe::Get().Reset();
        Queue(EREIGNIS_CREATEPEACE, World::GetGameTime() + 1,
              [&c](CEreignis& x)
              {
                  x.SetU8(0, c.a);
                  x.SetU8(1, c.b);
                  x.SetU8(2, c.relation);
              });
        RunTo(World::GetGameTime() + 1);
        EXPECT_EQ(World::GetNation(c.a)->relations[c.b], c.relation);
        const CNachricht* news = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
        ASSERT_NE(news, nullptr);
        std::u16string body, sender;
        news->FormatText(body);
        news->FormatSender(sender);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(sender, c.sender);
    }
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
        // The entry is not replaced but turned into the voyage home, due on the next tick. The end
        // time stays at 0, the convoy's index moves from 8 to 4, and the convoy's kind is written
        // at 10.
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
    // The goal is read back from the loaded list, so the test does not depend on how the figures
    // in the ini file become map positions.
    ASSERT_TRUE(g_Verstecke.GetPosition(0, hx, hy));
    CKonvoi& k = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_BUCCANEER);
    // 400 away from the hideout, so the convoy is not yet there and has to set a course.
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
    // The count is unsigned, so an empty route would make Count() - 1 wrap round; the assertion
    // has to come before the last point is read.
    ASSERT_GT(k.route->Count(), 0u);
    const SeaPoint& end = (*k.route)[k.route->Count() - 1];
    EXPECT_EQ(end.x, hx);
    EXPECT_EQ(end.y, hy);
    // The hideouts are the process's: the tests after this one start without any.
    files.Write("Data/verstecke.ini", "[Positionen]\nAnzahl=0\n");
    g_Verstecke.Load();
    EXPECT_EQ(g_Verstecke.count, 0u);
}

TEST_F(EventHandlersTest, TheNewsOfAWorldWithoutTownsIsRequeuedAsUsual)
{
    const std::uint16_t e = Queue(EREIGNIS_WORLD_NEWS, Start + 1);
    RunTo(Start + 1);
    ASSERT_EQ(Entry(e).type, EREIGNIS_WORLD_NEWS);
    // From 20 to below 40 days. Without a town there is nothing to strike, but an entry that
    // finished here would end the news for the rest of the game.
    EXPECT_GE(Entry(e).due, Start + 1 + 20 * 512);
    EXPECT_LT(Entry(e).due, Start + 1 + 40 * 512);
}

TEST_F(EventHandlersTest, StartEventsTakeTheirTimesAndBytesFromTheSeed)
{
    // The second seed has all bits set, which brings out the ends of the ranges: the largest
    // spread and the signed reading of the low byte.
    for (std::uint32_t seed : {0x12345678u, 0xFFFFFFFFu})
    {
        CEreignisListe& queue = CEreignisListe::Get();
        queue.Clear();
        queue.AddStartEvents(Start, seed);
        auto find = [&](std::uint16_t type, int sub = -1) -> const CEreignis*
        {
            // If no entry matches, Find gives None and GetEntry turns that into null, which the
            // assertions catch. A sub of -1 accepts any byte 0, and the town events need it to be
            // told apart.
            const std::uint16_t i =
                queue.Find(type, [sub](const CEreignis& x) { return sub < 0 || x.GetU8(0) == sub; });
            return queue.GetEntry(i);
        };
        // Takes 16 bits of the seed from bit k and scales them to less than 14 days, counted from
        // the day after the start. For 0x12345678 and k = 0 this is 0x5678 = 22136, and 22136 *
        // 7168 / 65536 = 2421 ticks; 0xFFFF gives 7167.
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
        // The seed's low byte is read as a signed number: 0x78 gives 120, but 0xFF gives -1,
        // stored as a full 32-bit word.
        EXPECT_EQ(static_cast<std::int32_t>(storm->GetU32(0)), static_cast<std::int8_t>(seed & 0xFF));
        EXPECT_EQ(storm->GetU32(4), 0u);
        EXPECT_EQ(storm->GetU8(8), 5);
        // Sub-kind 2 has no start event. The position in this list, not the sub-kind, is the shift
        // for the spread, so sub-kind 3 uses shift 2.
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
        // The entry itself ends. Its successor is asked for by a command, so that it is scheduled
        // on all machines alike; without that command in the empty case, this sub-kind would never
        // come up again.
        EXPECT_TRUE(Finished(e));
        ASSERT_EQ(session.sent.size(), 1u);
        const CommandRecord& command = session.sent[0];
        EXPECT_EQ(command.type, CmdScheduleTownEvent);
        EXPECT_EQ(command.GetU8(12), subKind);
        EXPECT_EQ(command.GetU8(13), 255);
        // Sub-kind 3 comes again after 30 to below 60 days (15360 ticks and up to as many more),
        // sub-kind 2 after 5 to below 15 days (2560 and up to 5120 more).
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
    // A stale figure for a ware that nobody is carrying. The recount starts from zero, so it has
    // to vanish rather than stay beside the new sums.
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
    // Only the computer house's 4000 count. The player's convoy is bound for the same town with
    // 1000 of the same ware, and a recount that included it would give 5000.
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
    // There is no convoy and so no battle in this world, which lets the entry finish on its first
    // run.
    EXPECT_TRUE(Finished(e));
    EXPECT_TRUE(player.GetStatistics()->goalFlag);
    // One message and one notification: the end of the game is reported once, not again for each
    // trader or tick.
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
    // Next to the corner of the sea where the x edge at 9720 meets y = 0, so the convoy counts as
    // having left.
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
    // The link runs both ways: the entry names the convoy and the convoy its entry. When the entry
    // ends, the convoy has to drop the index, since the slot will be given to another event.
    k.pendingEvent = e;
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    // Seven raw units of a fixed-point hull, far less than a hundredth of a point: the ship is as
    // good as sunk but still in its convoy when the entry ends.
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
                                      // The mask of towns, one bit each: 3 stands for towns 0 and
                                      // 1.
                                      x.SetU32(0, 3);
                                      x.SetU32(4, 0);
                                      x.SetU8(10, 0);
                                  });
    RunTo(Start + 1);
    // One day, and half a day for one of the two towns: 512 + 256 = 768 ticks.
    EXPECT_EQ(Entry(e).due, Start + 1 + 512 + 256);
    EXPECT_EQ(Entry(e).GetU32(0), 1u); // town 1 left the mask
    EXPECT_EQ(Entry(e).GetU8(10), 7);  // town 0 examined, the first of the mask
}

namespace
{
// A mission pirate at sea, alone, with some cargo.
CKonvoi& AddMissionPirate(std::initializer_list<std::uint8_t> types)
{
    CKonvoi& pirate = AddConvoy(255, 255, types, CONVOY_PLAYER_PIRATE);
    pirate.state = AUF_SEE;
    pirate.x = FixedPoint16::FromInt(3000);
    pirate.y = FixedPoint16::FromInt(2000);
    // Loaded so that the test of the victim can see the hold emptied.
    pirate.AddCargo(NWare::RUM, 7000);
    return pirate;
}

// Fills the entry that steers a mission's pirate: the time it started at 0, with 0 for not yet,
// the convoy at 4, two bytes that name the captain in prize messages at 6 and 7, the trader at 8
// and whether the mission is active at 9. The low four bits of byte 10 become part of the
// hostility, and byte 11 tells the first run of an ended mission from the second. The convoy is
// captured by reference, which is enough because Queue calls the function at once.
std::function<void(CEreignis&)> ControlPirateBytes(const CKonvoi& pirate, std::uint32_t start, std::uint8_t active,
                                                   std::uint8_t trader = 255)
{
    return [&pirate, start, active, trader](CEreignis& x)
    {
        x.SetU32(0, start);
        x.SetU16(4, pirate.index);
        x.SetU8(6, 11);
        x.SetU8(7, 22);
        x.SetU8(8, trader);
        x.SetU8(9, active);
        x.SetU8(10, 0x13);
        x.SetU8(11, 0);
    };
}
} // namespace

// The victim sails for the town of its house's index mod 31; in a world of fewer towns there is no such town,
// and then no course is set and no town's incoming goods change.
TEST_F(EventHandlersTest, AMissionPirateMakesAVictimBoundForItsHousesTownWhenThatTownExists)
{
    struct Case
    {
        std::uint8_t houses; // the last one is the victim's
        bool townExists;
    };
    for (const Case c : {Case{2, true}, Case{3, false}})
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        AddTown(0);
        AddTown(1);
        // Only the last house gets a home nation, so the victim can belong to no other. With two
        // houses its index is 1 and town 1 exists; with three it is 2, and a world of two towns
        // has no town 2.
        for (std::uint8_t h = 0; h < c.houses; ++h)
            AddComputerHouse(0).homeNation = h + 1 == c.houses ? 2 : 255;
        const std::uint8_t owner = c.houses - 1;
        CKonvoi& pirate = AddMissionPirate({SCHIFF_FLEUTE});
        const std::uint16_t e = Queue(EREIGNIS_CONTROLPIRATE, Start + 1, ControlPirateBytes(pirate, 0, 1));
        RunTo(Start + 1);

        ASSERT_EQ(Entry(e).type, EREIGNIS_CONTROLPIRATE);
        // Four days, 2048 ticks, and up to 255 more taken from the day of the year. No draw is
        // involved, so the time is the same on each machine.
        EXPECT_EQ(Entry(e).due, Start + 1 + 2048 + (World::GetDayOfYear() & 0xFF));
        EXPECT_EQ(pirate.pendingEvent, e);
        EXPECT_EQ(pirate.cargo[NWare::RUM], 0);
        // The pirate is led to its victim by its follow target, and through that the new convoy is
        // found here.
        const CKonvoi* victim = World::GetLiveKonvoi(pirate.followTarget);
        ASSERT_NE(victim, nullptr) << int(c.houses);
        EXPECT_EQ(victim->kind, CONVOY_AI_TRADER);
        EXPECT_EQ(victim->owner, owner);
        EXPECT_EQ(victim->x.IntPart(), 3000);
        const std::vector<CSchiff*> ships = victim->GetShips();
        ASSERT_EQ(ships.size(), 1u);
        EXPECT_EQ(ships[0]->type, SCHIFF_PINASSE);
        EXPECT_EQ(ships[0]->hull, ships[0]->maxHull / 2);
        EXPECT_EQ(ships[0]->crew, 5);
        EXPECT_NE(victim->captain, 0xFFFF);
        // The cargo follows from figures at hand and not from the generator. Start + 1 is 51201,
        // whose low four bits are 1, so there are 1000 of cocoa. Tobacco may be 0 for some
        // indexes, while the + 1 makes sure of at least 1000 of grain.
        const std::int32_t tobacco = (victim->index & 7) * 1000;
        const std::int32_t cocoa = static_cast<std::int32_t>((Start + 1) & 15) * 1000;
        const std::int32_t grain = ((victim->firstShip & 15) + 1) * 1000;
        EXPECT_EQ(victim->cargo[NWare::TABAK], tobacco);
        EXPECT_EQ(victim->cargo[NWare::KAKAO], cocoa);
        EXPECT_EQ(victim->cargo[NWare::GETREIDE], grain);
        const CStadt* bound = World::GetStadt(owner % 31);
        if (c.townExists)
        {
            ASSERT_NE(bound, nullptr);
            EXPECT_EQ(bound->incoming[NWare::TABAK], tobacco);
            EXPECT_EQ(bound->incoming[NWare::GETREIDE], grain);
        }
        else
        {
            // The index of the town has to be checked before it is used: without the town there is
            // neither a route nor goods announced, and the two towns that do exist keep their
            // zeros.
            EXPECT_EQ(bound, nullptr);
            EXPECT_EQ(victim->route, nullptr);
            for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
                for (std::int32_t amount : World::GetStadt(t)->incoming)
                    EXPECT_EQ(amount, 0);
        }
    }
}

TEST_F(EventHandlersTest, AMissionPirateOfMoreThanThreeShipsLeavesItsWeakestAWreck)
{
    // Figures (speed base - 6) x gun ports x weight: Fregatte 700, Pinasse 192, Fleute 256, Linienschiff 1200.
    struct Case
    {
        std::initializer_list<std::uint8_t> types;
        int wrecked; // -1: none
    };
    // In the first case both Pinassen have the lowest figure, 192, and the one met first is
    // wrecked. In the second the Fleute is lowest with 256. The third has exactly three ships,
    // which is not more than three, so all stay whole.
    const Case cases[] = {
        {{SCHIFF_FREGATTE, SCHIFF_PINASSE, SCHIFF_FLEUTE, SCHIFF_PINASSE}, 1},
        {{SCHIFF_FREGATTE, SCHIFF_LINIENSCHIFF, SCHIFF_FLEUTE, SCHIFF_FREGATTE}, 2},
        {{SCHIFF_FREGATTE, SCHIFF_PINASSE, SCHIFF_FLEUTE}, -1},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        CKonvoi& pirate = AddMissionPirate(c.types);
        // Started long ago and not yet over: no victim, no control.
        Queue(EREIGNIS_CONTROLPIRATE, Start + 1, ControlPirateBytes(pirate, Start - 100, 1));
        RunTo(Start + 1);
        const std::vector<CSchiff*> ships = pirate.GetShips();
        for (std::size_t i = 0; i < ships.size(); ++i)
            EXPECT_EQ(ships[i]->hull, static_cast<int>(i) == c.wrecked ? 1 : (100 << 16)) << i;
    }
}

TEST_F(EventHandlersTest, AMissionPirateOverItsTimeTakesTheEntryAsItsControlOrEndsIt)
{
    struct Case
    {
        bool otherPending;
        bool wantRequeued;
    };
    for (const Case c : {Case{false, true}, Case{true, false}})
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        CKonvoi& pirate = AddMissionPirate({SCHIFF_FLEUTE});
        // The pirate already answers to another entry. Two controls for one convoy would work
        // against each other, so the late mission entry has to end instead of taking over.
        if (c.otherPending)
            pirate.pendingEvent = Queue(EREIGNIS_WORLD_PIRATE_CHECK, Start + 9000);
        const std::uint16_t e =
            Queue(EREIGNIS_CONTROLPIRATE, Start + 1, ControlPirateBytes(pirate, Start + 1 - 7681, 1));
        RunTo(Start + 1);
        if (c.wantRequeued)
        {
            ASSERT_EQ(Entry(e).type, EREIGNIS_CONTROLPIRATE);
            EXPECT_EQ(pirate.pendingEvent, e);
            // 0x13 & 15 is 3, and with 32 added the hostility is 35; the upper half of the byte is
            // left out.
            EXPECT_EQ(pirate.hostility, (0x13 & 15) | 32);
        }
        else
            EXPECT_TRUE(Finished(e));
    }
}

TEST_F(EventHandlersTest, AnInactiveMissionPirateSinksWaitsOnceAndThenClearsItsPrizeMessages)
{
    CHaendler& player = AddPlayer(0);
    const auto trader = static_cast<std::uint8_t>(player.ownIndex);
    CKonvoi& pirate = AddMissionPirate({SCHIFF_FLEUTE, SCHIFF_BRIGG});
    const std::uint16_t e = Queue(EREIGNIS_CONTROLPIRATE, Start + 1, ControlPirateBytes(pirate, 0, 0, trader));
    pirate.pendingEvent = e;
    // Puts a prize message into the player's log book. The two calls differ only in the sender's
    // first byte, which matches byte 6 of the entry for 11 but not for 12.
    auto prize = [&](std::uint8_t a)
    {
        CNachricht m;
        m.type = 600;
        m.senderKind = 2;
        m.senderA = a;
        m.senderB = 22;
        m.SetU32(4, 100);
        m.SetU16(8, pirate.index);
        CNachrichtenListe::Get().AddMerged(trader, m);
    };
    prize(11);
    prize(12);
    RunTo(Start + 1);
    ASSERT_EQ(Entry(e).type, EREIGNIS_CONTROLPIRATE);
    // 15872 ticks are 31 days. The first run wrecks the ships and cuts the convoy's link to the
    // entry, but the entry itself goes on with byte 11 set to 1, and so the second run knows that
    // only the messages are left to clear.
    EXPECT_EQ(Entry(e).due, Start + 1 + 15872);
    EXPECT_EQ(Entry(e).GetU8(11), 1);
    EXPECT_EQ(pirate.pendingEvent, 0xFFFF);
    for (const CSchiff* s : pirate.GetShips())
        EXPECT_EQ(s->hull, 1);
    // Follows the player's log book from record to record until the closing index gives null.
    auto count = [&](std::uint8_t a)
    {
        int n = 0;
        const CNachrichtenListe& book = CNachrichtenListe::Get();
        for (std::uint16_t i = player.logBookHead; const CNachricht* m = book.GetRecord(i); i = m->next)
            n += m->type == 600 && m->senderA == a;
        return n;
    };
    EXPECT_EQ(count(11), 1);
    RunTo(Start + 1 + 15872);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(count(11), 0);
    EXPECT_EQ(count(12), 1) << "another captain's prize stays";
}

namespace
{
// Indexes rather than references, because the battle deletes the two copies and the tests then
// have to ask whether those numbers still name a live convoy.
struct DummyBattleSides
{
    std::uint16_t a, b, copyA, copyB;
};

// A: a pirate crew of 100 with an empty hold; B: a computer house's trader of 10 with cargo bound for town 0.
DummyBattleSides SetUpDummyBattle(std::uint8_t bKind)
{
    CStadt& town = AddTown(0);
    // More than B carries, so that what the loot takes off the town's expected goods leaves a
    // remainder that can be checked.
    town.incoming[NWare::TABAK] = 5000;
    CHaendler& house = AddComputerHouse(0);
    CKonvoi& a = AddConvoy(255, 255, {SCHIFF_FREGATTE, SCHIFF_BRIGG}, CONVOY_PIRATE);
    CKonvoi& b = AddConvoy(255, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE, SCHIFF_FLEUTE}, bKind);
    for (CKonvoi* k : {&a, &b})
    {
        // Both sides have to be in this state when the entry runs; if one is not, the battle is
        // not fought and only tidied up.
        k->state = SEESCHLACHT;
        k->SetFollowTarget(0xFFFF);
    }
    // Set by hand after the convoys are made, since the result depends on the ratio of the crews
    // and not on what the ship types would bring.
    a.crew = 100;
    b.crew = 10;
    b.toTown = 0;
    // Chosen around the unit of 1000: 4.5 units, exactly 3, and less than one.
    b.AddCargo(NWare::TABAK, 4500);
    b.AddCargo(NWare::RUM, 3000);
    b.AddCargo(NWare::GETREIDE, 900);
    const std::uint16_t copyA = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_CLONE).index;
    const std::uint16_t copyB = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_CLONE).index;
    return {a.index, b.index, copyA, copyB};
}

std::function<void(CEreignis&)> DummyBattleBytes(const DummyBattleSides& s, std::uint32_t seed)
{
    return [s, seed](CEreignis& x)
    {
        x.SetU16(0, s.a);
        x.SetU16(2, s.b);
        x.SetU16(4, s.copyA);
        x.SetU16(6, s.copyB);
        x.SetU32(8, seed);
    };
}
} // namespace

TEST_F(EventHandlersTest, ADummyBattleOfCrewsOfAHundredAndTenDamagesOnlyBAndLootsItsBestWare)
{
    const DummyBattleSides s = SetUpDummyBattle(CONVOY_AI_TRADER);
    const std::uint16_t e = Queue(EREIGNIS_DUMMYBATTLE, Start + 1, DummyBattleBytes(s, 0x1234));
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    CKonvoi& a = *World::GetKonvoi(s.a);
    CKonvoi& b = *World::GetKonvoi(s.b);
    EXPECT_EQ(a.state, AUF_SEE);
    EXPECT_EQ(b.state, AUF_SEE);
    for (const CSchiff* ship : a.GetShips())
        EXPECT_EQ(ship->hull, 100 << 16) << "B's crew is too small to hurt A";
    // rA = 100 / 11 = 9: each of B's ships loses 5 to 9 hundredths of its hull.
    for (const CSchiff* ship : b.GetShips())
    {
        // In points, a hull of 100 ends between 91 and 95. Both bounds are computed in raw units
        // with the same whole-number division, so the edges fit exactly.
        EXPECT_LE(ship->hull, (100 << 16) - (100 << 16) * 5 / 100);
        EXPECT_GE(ship->hull, (100 << 16) - (100 << 16) * 9 / 100);
    }
    // Tobacco first (the highest base value): 4 whole units of the 4.5 taken move over; rum next; grain has
    // less than a unit and stays.
    EXPECT_EQ(a.cargo[NWare::TABAK], 4000);
    // B loses all 4500, although only 4000 arrive at A: the half unit is lost on the way.
    EXPECT_EQ(b.cargo[NWare::TABAK], 0);
    EXPECT_EQ(a.cargo[NWare::RUM], 3000);
    EXPECT_EQ(b.cargo[NWare::GETREIDE], 900);
    // The town expected 5000 and is told of the full 4500 that B lost, not of the 4000 that A
    // gained.
    EXPECT_EQ(World::GetStadt(0)->incoming[NWare::TABAK], 500);
    EXPECT_EQ(World::GetLiveKonvoi(s.copyA), nullptr);
    EXPECT_EQ(World::GetLiveKonvoi(s.copyB), nullptr);
}

// A notorious pirate that wins a battle out of sight is named in the chronicle by its report, in the words for
// the nation of the convoy it beat, and the beaten nation is the sender.
TEST_F(EventHandlersTest, ADummyBattleWonByANotoriousPirateNamesItAndTheBeatenNation)
{
    CFakeTextApplication texts;
    const DummyBattleSides s = SetUpDummyBattle(CONVOY_AI_TRADER);
    CKonvoi& a = *World::GetKonvoi(s.a);
    a.kind = CONVOY_UNIQUE_PIRATE;
    const std::uint16_t captain = World::AddCaptain();
    World::GetCaptain(captain)->familyName = 3; // its report number
    World::GetCaptain(captain)->SetConvoy(s.a);
    a.captain = captain;
    // The beaten nation is read from B's flag. Nation 2 gives text 6222 + 2, the T6224 expected as
    // the sender.
    World::GetKonvoi(s.b)->flagNation = 2;
    Queue(EREIGNIS_DUMMYBATTLE, Start + 1, DummyBattleBytes(s, 0x1234));
    RunTo(Start + 1);
    const CNachricht* m = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->type, 307);
    std::u16string body, sender;
    m->FormatText(body);
    m->FormatSender(sender);
    EXPECT_EQ(body, u"T5217(T6442())");
    EXPECT_EQ(sender, u"T6224()");
}

TEST_F(EventHandlersTest, ADummyBattleWithASideNoLongerFightingOnlyDeletesTheCopies)
{
    const DummyBattleSides s = SetUpDummyBattle(CONVOY_AI_TRADER);
    World::GetKonvoi(s.b)->state = AUF_SEE;
    // B has left the fight but still follows A. The entry has to cut this link too, or B would go
    // on following a battle that is over.
    World::GetKonvoi(s.b)->followTarget = s.a;
    Queue(EREIGNIS_DUMMYBATTLE, Start + 1, DummyBattleBytes(s, 7));
    RunTo(Start + 1);
    EXPECT_EQ(World::GetKonvoi(s.b)->followTarget, 0xFFFF);
    EXPECT_EQ(World::GetKonvoi(s.b)->cargo[NWare::TABAK], 4500);
    for (const CSchiff* ship : World::GetKonvoi(s.b)->GetShips())
        EXPECT_EQ(ship->hull, 100 << 16);
    EXPECT_EQ(World::GetLiveKonvoi(s.copyA), nullptr);
    EXPECT_EQ(World::GetLiveKonvoi(s.copyB), nullptr);
}

// The battle re-seeds the world generator from the entry, so two machines resolving it agree.
TEST_F(EventHandlersTest, ADummyBattleResolvedTwiceFromOneEntryLeavesTheSameShipsAndGenerator)
{
    std::vector<std::int32_t> hulls[2];
    std::uint32_t next[2] = {};
    for (int run = 0; run < 2; ++run)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        SimRandom::GetWorld().Seed(run == 0 ? 5 : 99); // the machines' generators differed before
        const DummyBattleSides s = SetUpDummyBattle(CONVOY_BUCCANEER);
        Queue(EREIGNIS_DUMMYBATTLE, Start + 1, DummyBattleBytes(s, 0xBEEF));
        RunTo(Start + 1);
        // A's ships first and then B's, in both runs, so the lists can be compared place by place.
        for (std::uint16_t k : {s.a, s.b})
            for (const CSchiff* ship : World::GetKonvoi(k)->GetShips())
                hulls[run].push_back(ship->hull);
        // One more draw stands for the state of the generator. Starting from 5 and 99, the two
        // runs can only agree here if the battle planted the entry's seed and then made the same
        // number of draws.
        next[run] = SimRandom::GetWorld().Next();
    }
    EXPECT_EQ(hulls[0], hulls[1]);
    EXPECT_EQ(next[0], next[1]);
}

TEST_F(EventHandlersTest, ChoosingATreasureFleetWaitsForTheSailingOneAndMarksAGradeThreeTransportInPort)
{
    struct Case
    {
        const char* name;
        bool treasureSails;
        std::uint8_t grade;
        std::uint8_t town;
        // 51200 ticks are 100 days, 1536 are 3: the long wait follows a success or a fleet still
        // sailing, the short one a search without a result.
        std::uint32_t wantWait;
        bool wantMarked;
    };
    const Case cases[] = {
        {"a treasure fleet sails", true, 3, 0, 51200, false},
        {"grade 3 in port", false, 3, 0, 51200, true},
        {"grade 2", false, 2, 0, 1536, false},
        {"at sea", false, 3, 255, 1536, false},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        AddTown(3);
        CKonvoi& transport = AddConvoy(c.town, 255, {SCHIFF_GALEONE}, CONVOY_TRANSPORT);
        // The field for the flag's nation is what the choice goes by here: 3 qualifies a transport
        // and 2 does not.
        transport.flagNation = c.grade;
        if (c.treasureSails)
            World::SetKind7Chain(AddConvoy(255, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE).index);
        const std::uint16_t e = Queue(EREIGNIS_WORLD_CHOOSE_TREASURE_FLEET, Start + 1);
        RunTo(Start + 1);
        ASSERT_EQ(Entry(e).type, EREIGNIS_WORLD_CHOOSE_TREASURE_FLEET) << c.name;
        EXPECT_EQ(Entry(e).due, Start + 1 + c.wantWait) << c.name;
        EXPECT_EQ((transport.flags & 2) != 0, c.wantMarked) << c.name;
    }
}

TEST_F(EventHandlersTest, TheNewsOfAStruckTownTakesItsMoneyAndHalvesItsStrength)
{
    CStadt& town = AddTown(1);
    town.cash = 4000;
    town.cashReserve = 300;
    town.strengthLevel = 7;
    const std::uint16_t e = Queue(EREIGNIS_WORLD_NEWS, Start + 1); // an odd tick
    RunTo(Start + 1);
    ASSERT_EQ(Entry(e).type, EREIGNIS_WORLD_NEWS);
    EXPECT_EQ(town.cash, 0u);
    EXPECT_EQ(town.cashReserve, 0u);
    // Halved as a whole number: 7 / 2 is 3.
    EXPECT_EQ(town.strengthLevel, 3);
    const CNachricht* m = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type, 315);
    EXPECT_EQ(m->parameters[0], 0);
}

// The struck town is the one that lost its money: the news names it and its nation's raiders and comes from it.
TEST_F(EventHandlersTest, TheNewsOfAStruckTownNamesItAndComesFromIt)
{
    CFakeTextApplication texts;
    // Five towns with the same cash, so the one at 0 afterwards is the one that was struck.
    for (std::uint8_t nation : {1, 3, 0, 2, 1})
        AddTown(nation).cash = 4000;
    // A seed whose first draw strikes another town than town 0, whose name a sender of no town would give too.
    const SimRandom kept = SimRandom::GetWorld();
    for (std::uint32_t seed = 1;; ++seed)
    {
        SimRandom probe;
        probe.Seed(seed);
        // The first draw modulo the five towns gives the struck town. The search tries seeds on a
        // generator of its own and plants the first one that does not give 0 in the world's.
        if (probe.Next() % 5 != 0)
        {
            SimRandom::GetWorld().Seed(seed);
            break;
        }
    }
    Queue(EREIGNIS_WORLD_NEWS, Start + 1); // an odd tick
    RunTo(Start + 1);
    SimRandom::GetWorld() = kept;
    std::uint8_t struck = 255;
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        if (World::GetStadt(t)->cash == 0)
            struck = t;
    ASSERT_NE(struck, 255);
    ASSERT_NE(struck, 0);
    const CNachricht* m = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->type, 315);
    std::u16string body, sender;
    m->FormatText(body);
    m->FormatSender(sender);
    // Town names begin at text 6927 and the sentences about the raiders at 4655, one for each
    // nation, so the expected words follow from the town that was struck.
    const std::string town = "T" + std::to_string(6927 + struck) + "()";
    EXPECT_EQ(sender, CFakeTextApplication::Ascii(town));
    EXPECT_EQ(body, CFakeTextApplication::Ascii("T" + std::to_string(4655 + World::GetStadt(struck)->nation) + "(" +
                                                town + ")T4659()"));
}

// News of the wide world come from the world, not from any town.
TEST_F(EventHandlersTest, TheNewsOfTheWorldComeFromTheWorld)
{
    CFakeTextApplication texts;
    AddTown(1);
    Queue(EREIGNIS_WORLD_NEWS, Start + 2); // an even tick
    RunTo(Start + 2);
    const CNachricht* m = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->type, 316);
    std::u16string sender;
    m->FormatSender(sender);
    EXPECT_EQ(sender, u"T4956()");
}

namespace
{
// One machine of a network game. The host is number 0; a machine that never hosted stands for a client.
class CMachineNetGame : public NetGame
{
public:
    // Hosting gives the machine number 0; without it the session has another number and behaves as
    // a client. The object makes itself the game's session here and withdraws in the destructor,
    // so only one may exist at a time.
    explicit CMachineNetGame(bool host)
    {
        if (host)
            HostGame(1, u"SinglePlayerGame");
        SetSessionMode(2);
        SetNetGame(this);
    }
    ~CMachineNetGame() override
    {
        CloseSession();
        SetNetGame(nullptr);
    }
    // Commands are only collected and not carried out. The test plays the network and executes
    // them itself on each machine.
    void EnqueueCommand(const CommandRecord& record) override { sent.push_back(record); }
    std::vector<CommandRecord> sent;
};

// What has to agree between two machines: the saved world, the saved queue, and one more draw for
// the generator's state.
struct MachineState
{
    std::vector<std::uint8_t> world;
    std::vector<std::uint8_t> queue;
    std::uint32_t next = 0;
};
} // namespace

// The host alone chooses the storm and asks for the state check; what it chose reaches every machine as the storm
// command, and the activation check runs everywhere: the machines keep one world.
TEST_F(EventHandlersTest, AStormAndASystemControlRunLeaveTwoMachinesAlike)
{
    std::vector<CommandRecord> fromHost;
    MachineState machines[2];
    // The host has to come first, because the commands it issues are executed on both machines.
    for (std::uint32_t own : {0u, 1u})
    {
        World::Reset();
        World::SetGameTime(Start);
        World::SetNewWorld(false);
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        SimRandom::GetWorld().Seed(77);
        NWin32::SRand(own == 0 ? 3 : 12345); // the machines' C generators never agree
        CMachineNetGame session(own == 0);
        ASSERT_EQ(session.GetOwnNumber() == 0, own == 0);
        AddTown(0);
        AddTown(1);
        CHaendler& house = AddComputerHouse(5000);
        // A convoy without its activation event: the check gives it one.
        AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
        Queue(EREIGNIS_NEUERSTURM, Start + 1,
              [](CEreignis& x)
              {
                  // The numbers at 4 and 6 count storms and start at 0. They must change only
                  // through the command: a host that counted already when choosing would end with
                  // 2.
                  x.SetU32(0, 100);
                  x.SetU16(4, 0);
                  x.SetU16(6, 0);
              });
        Queue(EREIGNIS_SYSTEM_CONTROL, Start + 2);
        RunTo(Start + 2);
        if (own == 0)
        {
            fromHost = session.sent;
            ASSERT_EQ(std::count_if(fromHost.begin(), fromHost.end(),
                                    [](const CommandRecord& c) { return c.type == CmdAddStorm; }),
                      1);
            EXPECT_EQ(std::count_if(fromHost.begin(), fromHost.end(),
                                    [](const CommandRecord& c) { return c.type == CmdSyncStateA; }),
                      1);
        }
        else
            EXPECT_TRUE(session.sent.empty()) << "a client issues nothing";
        CCommandTable table;
        RegisterGameCommands(table);
        for (CommandRecord c : fromHost)
        {
            // Only the storm changes the world here. The request for the state check is counted
            // above but not executed.
            if (c.type == CmdAddStorm)
                table.Execute(c);
        }
        const std::uint16_t storm =
            CEreignisListe::Get().Find(EREIGNIS_NEUERSTURM, [](const CEreignis&) { return true; });
        ASSERT_NE(storm, CEreignisListe::None);
        EXPECT_EQ(Entry(storm).GetU16(4) + Entry(storm).GetU16(6), 1) << "one storm counted, on every machine";
        CByteWriter world, queue;
        World::Save(world);
        CEreignisListe::Get().Save(queue);
        // The extra draw comes last, after both saves, so it cannot alter what they wrote.
        machines[own] = {world.Data(), queue.Data(), SimRandom::GetWorld().Next()};
    }
    EXPECT_EQ(machines[0].world, machines[1].world);
    EXPECT_EQ(machines[0].queue, machines[1].queue);
    EXPECT_EQ(machines[0].next, machines[1].next);
}

TEST_F(EventHandlersTest, AResetOfATownsSituationClearsOnlyItsBits)
{
    CStadt& town = AddTown(0);
    town.situation = STADT_SITUATION_DEMAND | STADT_SITUATION_EVENT_2 | STADT_SITUATION_COLONIAL;
    const std::uint16_t e = Queue(EREIGNIS_RESETSTADTSITUATION, Start + 1,
                                  [](CEreignis& x)
                                  {
                                      // One of these two bits is set in the town and the other is
                                      // not. Clearing the one not set has to leave it clear, as a
                                      // toggle of the bits would not.
                                      x.SetU32(0, STADT_SITUATION_DEMAND | STADT_SITUATION_WANT);
                                      x.SetU8(4, 0);
                                  });
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    EXPECT_EQ(town.situation, std::uint32_t{STADT_SITUATION_EVENT_2 | STADT_SITUATION_COLONIAL});
}

TEST_F(EventHandlersTest, ThePirateDeletionSinksTheLeastArmedPirateThatIsAloneAndFree)
{
    CKonvoi& armed = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_PIRATE);
    armed.weapons[CKonvoi::CannonKind] = 40;
    CKonvoi& weak = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_PIRATE);
    weak.weapons[CKonvoi::CannonKind] = 10;
    CKonvoi& fighting = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_PIRATE);
    // The least armed of all, so it would be chosen if its battle did not rule it out.
    fighting.weapons[CKonvoi::CannonKind] = 0;
    fighting.state = SEESCHLACHT;
    // Kept as numbers, since one of the convoys is gone after the run and its reference must not
    // be used then.
    const std::uint16_t indexes[] = {armed.index, weak.index, fighting.index};
    // The deletion walks the chain of pirates, which is built here by hand: a head, two links, and
    // 0xFFFF to end it. A wrong link would hide a pirate from the search.
    World::SetKind38Chain(armed.index);
    armed.nextOfOwner = weak.index;
    weak.nextOfOwner = fighting.index;
    fighting.nextOfOwner = 0xFFFF;
    // Far apart, so that none has company.
    for (std::size_t i = 0; i < 3; ++i)
    {
        CKonvoi& k = *World::GetKonvoi(indexes[i]);
        k.x = FixedPoint16::FromInt(static_cast<std::int32_t>(1000 + 3000 * i));
        k.InsertSorted(&g_SeaList);
    }
    Queue(EREIGNIS_WORLD_PIRATE_DELETE, Start + 1);
    RunTo(Start + 1);
    EXPECT_NE(World::GetLiveKonvoi(indexes[0]), nullptr);
    EXPECT_EQ(World::GetLiveKonvoi(indexes[1]), nullptr);
    EXPECT_NE(World::GetLiveKonvoi(indexes[2]), nullptr) << "a pirate in battle stays";
}

namespace
{
// Knows one running instance and records what it is told.
class COneInstanceMissions : public MissionHandler
{
public:
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        told.emplace_back(instance, event.words[0]);
        return 0;
    }
    // Instance 6 runs and any other number gives null, so an event for instance 9 has nobody to
    // tell.
    MissionInstance* GetInstance(std::uint16_t instance) override { return instance == 6 ? &running : nullptr; }
    MissionInstance running;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> told;
};
} // namespace

// A person's end date tells the person's running mission, marks the offer taken, and lets a mission person whose
// time is over leave; a governor stays.
TEST_F(EventHandlersTest, APersonsEndDateTellsItsMissionAndLetsAMissionPersonLeave)
{
    struct Case
    {
        std::uint8_t type;
        std::uint16_t instance;
        bool wantTold, wantGone;
    };
    // Whether the mission is told depends on the instance alone, and whether the person leaves on
    // its type alone; the governor appears with both kinds of instance to show the two apart.
    const Case cases[] = {
        {NPC_TYPE_MISSION, 6, true, true},
        {NPC_TYPE_GOVERNOR, 6, true, false},
        {NPC_TYPE_GOVERNOR, 9, false, false},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        World::SetGameTime(Start);
        COneInstanceMissions missions;
        MissionHandler::SetInstance(&missions);
        const std::uint16_t n = World::AddNPC();
        CNPC& person = *World::GetNPC(n);
        person.type = c.type;
        person.endDate = Start - 10;
        person.pendingEvent = 3;
        const std::uint16_t e = Queue(EREIGNIS_NPC_ENDDATE, Start + 1,
                                      [&](CEreignis& x)
                                      {
                                          x.SetU16(0, n);
                                          x.SetU16(2, c.instance);
                                      });
        RunTo(Start + 1);
        EXPECT_TRUE(Finished(e));
        EXPECT_EQ(!missions.told.empty(), c.wantTold) << int(c.type) << " " << c.instance;
        if (c.wantTold)
        {
            EXPECT_EQ(missions.told[0], std::make_pair(c.instance, MissionEvent::KindEndDate));
        }
        const CNPC* after = World::GetNPC(n);
        // A person who has left either gives null or leaves a slot that no longer carries its own
        // number, so both have to be asked.
        const bool gone = after == nullptr || after->index != n;
        EXPECT_EQ(gone, c.wantGone) << int(c.type);
        if (!gone)
        {
            EXPECT_EQ(after->offerTaken, 1);
            // The link to the pending event is cleared only along with the message to a running
            // mission. For instance 9 the 3 planted above stays, although the offer is marked as
            // taken in both cases.
            EXPECT_EQ(after->pendingEvent, c.wantTold ? 65535 : 3);
        }
        MissionHandler::SetInstance(nullptr);
    }
}

// A house that has just received a trading post pulls down the businesses its nation has in surplus, keeping two
// buildings of each; a ware that the nation lacks, or whose surplus one building's output exceeds, keeps all.
TEST_F(EventHandlersTest, ALicenceTransferCutsTheBusinessesOfTheNationsSurplusWares)
{
    CStadt& town = AddTown(0);
    town.ResetBuildings();
    CHaendler& house = AddComputerHouse(0);
    house.homeNation = 1;
    const auto owner = static_cast<std::uint8_t>(house.ownIndex);
    CKontor* post = World::GetKontor(house.ownIndex, 0, true);
    ASSERT_NE(post, nullptr);
    house.firstKontor = post->ownIndex;
    // Five finished buildings each of wares 1 (large surplus), 2 (none) and 3 (a surplus of one unit).
    for (std::uint8_t ware : {1, 2, 3})
        for (std::uint8_t b = 0; b < 5; ++b)
        {
            const std::uint16_t slot = town.AllocBuilding();
            ASSERT_NE(slot, CStadt::NoEntry);
            // Each new building is put in front of the post's chain: its link takes the old head,
            // and the slot becomes the new one. The positions differ for each ware and building,
            // so no two share a place.
            town.buildings[slot] = {static_cast<std::uint8_t>(10 + ware * 10),
                                    static_cast<std::uint8_t>(10 + b * 4),
                                    owner,
                                    ware,
                                    post->firstBusiness,
                                    0,
                                    0};
            post->firstBusiness = slot;
        }
    // The post has to work out its figures again after the chain was built by hand, before the
    // event reads it.
    post->Recalculate();
    CNation& nation = *World::GetNation(1);
    // A surplus is production less consumption: 100,000,000 for ware 1, 0 for ware 2 and 1 for
    // ware 3. The last is above zero but below what a single building makes, so pulling one down
    // would turn it into a lack.
    nation.production[1] = 100000000;
    nation.consumption[1] = 0;
    nation.production[2] = 100;
    nation.consumption[2] = 100;
    nation.production[3] = 1;
    nation.consumption[3] = 0;
    const std::uint16_t e =
        Queue(EREIGNIS_TRADER_AI_LICENCE_TRANSFER_CHECK, Start + 1, [&](CEreignis& x) { x.SetU8(0, owner); });
    RunTo(Start + 1);
    EXPECT_TRUE(Finished(e));
    std::map<std::uint8_t, int> left;
    town.ForEachBuilding(post->firstBusiness, [&left](const BuildingEntry& b) { ++left[b.type]; });
    // Three of the five go and the cut stops at two, however large the surplus is.
    EXPECT_EQ(left[1], 2);
    EXPECT_EQ(left[2], 5);
    EXPECT_EQ(left[3], 5);
}

TEST_F(EventHandlersTest, AUniquePirateIsUpgradedOnlyUnclaimedAndTenDaysAfterItsLastUpgrade)
{
    struct Case
    {
        const char* name;
        std::uint8_t claim;
        GameTime lastUpgrade;
        std::int64_t wantWait; // -1: finished; 0: upgraded, 30 to 49 days
    };
    const Case cases[] = {
        {"claimed", 2, 0, -1},
        {"upgraded nine days ago", 255, Start + 1 - 9 * 512, 5120},
        {"upgraded long ago", 255, 0, 0},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
        World::SetGameTime(Start);
        AddTown(0);
        CKonvoi& pirate = AddConvoy(255, 255, {SCHIFF_FREGATTE, SCHIFF_BRIGG}, CONVOY_UNIQUE_PIRATE);
        pirate.state = AUF_SEE;
        CUPReport& record = *World::GetUPReportRecord(3);
        record.konvoi = pirate.index;
        // 255 means that no trader has claimed the pirate. Any other number ends the entry for
        // good, even if the last upgrade was long ago.
        record.trader = c.claim;
        record.secondValue = c.lastUpgrade;
        // Starts at 0, so a reward above 0 shows that an upgrade took place and one still at 0
        // that it did not.
        record.reward = 0;
        const std::uint16_t e =
            Queue(EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE, Start + 1, [](CEreignis& x) { x.SetU8(0, 3); });
        RunTo(Start + 1);
        if (c.wantWait < 0)
        {
            EXPECT_TRUE(Finished(e)) << c.name;
            continue;
        }
        ASSERT_EQ(Entry(e).type, EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE) << c.name;
        const std::int64_t wait = std::int64_t{Entry(e).due} - (Start + 1);
        if (c.wantWait > 0)
        {
            EXPECT_EQ(wait, c.wantWait) << c.name;
            EXPECT_EQ(record.reward, 0u) << c.name;
        }
        else
        {
            EXPECT_GE(wait, 30 * 512) << c.name;
            EXPECT_LT(wait, 50 * 512) << c.name;
            EXPECT_GT(record.reward, 0u) << c.name;
            // The time of the upgrade is written down, because the ten-day rule is measured from
            // it on the next run.
            EXPECT_EQ(record.secondValue, Start + 1) << c.name;
        }
    }
}

// The encounter command makes the copies and queues the battle on every machine; the battle then re-seeds the
// world generator from the command, so two machines end with the same convoys and the same generator.
TEST_F(EventHandlersTest, ADummyBattleScheduledByTheCommandLeavesTwoMachinesAlike)
{
    MachineState machines[2];
    for (int machine = 0; machine < 2; ++machine)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        World::SetGameTime(Start);
        SimRandom::GetWorld().Seed(5);
        const DummyBattleSides s = SetUpDummyBattle(CONVOY_AI_TRADER);
        // Taken after the set-up, whose two clones this battle does not use: the command makes two
        // copies of its own. The table may therefore grow by two at most.
        const std::uint16_t konvois = World::GetKonvoiTableSize();
        CCommandTable table;
        RegisterGameCommands(table);
        CommandRecord command;
        command.Reset();
        command.type = CmdScheduleDummyBattle;
        command.SetU16(4, s.a);
        command.SetU16(6, s.b);
        command.a3 = 0xBEEF;
        command.a4 = 10;
        table.Execute(command);
        const std::uint16_t battle =
            CEreignisListe::Get().Find(EREIGNIS_DUMMYBATTLE, [](const CEreignis&) { return true; });
        ASSERT_NE(battle, CEreignisListe::None);
        // Read before the battle runs, because the entry is freed with it and its bytes can then
        // no longer be relied on.
        const std::uint16_t copies[] = {Entry(battle).GetU16(4), Entry(battle).GetU16(6)};
        RunTo(Start + 20);
        EXPECT_TRUE(Finished(battle));
        for (std::uint16_t copy : copies)
            EXPECT_EQ(World::GetLiveKonvoi(copy), nullptr) << "the copies go with the battle";
        EXPECT_EQ(World::GetKonvoi(s.a)->cargo[NWare::TABAK], 4000) << "A looted B";
        EXPECT_LE(World::GetKonvoiTableSize(), konvois + 2);
        CByteWriter world, queue;
        World::Save(world);
        CEreignisListe::Get().Save(queue);
        machines[machine] = {world.Data(), queue.Data(), SimRandom::GetWorld().Next()};
    }
    EXPECT_EQ(machines[0].world, machines[1].world);
    EXPECT_EQ(machines[0].queue, machines[1].queue);
    EXPECT_EQ(machines[0].next, machines[1].next);
}

// The convoys whose activation is remembered are the buccaneers, the transports and the mission convoys; a clone
// has none to forget. A mission convoy that kept the index would point at an entry freed and reused since.
TEST_F(EventHandlersTest, AnActivationMakesAMissionConvoyForgetItsPendingEventAndACloneKeepIt)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint16_t after;
    };
    const Case cases[] = {{CONVOY_MISSION, 0xFFFF}, {CONVOY_TRANSPORT, 0xFFFF}, {CONVOY_CLONE, 1234}};
    for (const Case& c : cases)
    {
        CKonvoi& k = AddConvoy(255, 255, {SCHIFF_FLEUTE}, c.kind);
        k.kindArgument = 255;
        // Any number will do as long as it is not 0xFFFF, so that a cleared link can be told from
        // one left alone.
        k.pendingEvent = 1234;
        const std::uint16_t self = k.index;
        Queue(EREIGNIS_AKTIVIERE_KONVOI, Start + 1, [self](CEreignis& x) { x.SetU16(0, self); });
        RunTo(Start + 1);
        EXPECT_EQ(World::GetKonvoi(self)->pendingEvent, c.after) << int{c.kind};
        // The world is emptied at the end of each round, as the fixture has prepared the first
        // one. The index is captured by value above, since the convoy does not outlive the round.
        World::Reset();
        World::SetGameTime(Start);
        CEreignisListe::Get().Clear();
    }
}

// A treasure fleet without a target town draws the edge and then, in a second draw, the place on it.
TEST_F(EventHandlersTest, ATreasureFleetWithoutATargetDrawsItsEdgeAndItsPlaceApart)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SimRandom::GetWorld().Seed(seed);
        CKonvoi& k = AddConvoy(255, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
        k.destinationTown = 255;
        const std::uint16_t self = k.index;
        // Copied after the convoy was made, so that only draws made by the activation are counted.
        // The three calls are separate statements because their order is what the test is about.
        SimRandom copy = SimRandom::GetWorld();
        const std::uint32_t edge = copy.Next();
        const std::uint32_t place = copy.Next();
        const std::uint32_t third = copy.Next();
        Queue(EREIGNIS_AKTIVIERE_KONVOI, Start + 1, [self](CEreignis& x) { x.SetU16(0, self); });
        RunTo(Start + 1);
        const CKonvoi& after = *World::GetKonvoi(self);
        ASSERT_NE(after.route, nullptr) << seed;
        const SeaPoint end = (*after.route)[after.route->Count() - 1];
        if ((edge & 1) == 0)
        {
            // An even first draw means the edge at y = 0, with x from 5160 to 9719; an odd one the
            // edge at x = 9720, with y from 0 to 3299. A place of 5000 gives x = 5160 + 440 = 5600
            // on the one and y = 1700 on the other.
            EXPECT_EQ(end.x, static_cast<std::int16_t>(5160 + place % 4560)) << seed;
            EXPECT_EQ(end.y, 0) << seed;
        }
        else
        {
            EXPECT_EQ(end.x, 9720) << seed;
            EXPECT_EQ(end.y, static_cast<std::int16_t>(place % 3300)) << seed;
        }
        EXPECT_EQ(SimRandom::GetWorld().Next(), third) << "exactly two draws, seed " << seed;
        World::Reset();
        World::SetGameTime(Start);
        CEreignisListe::Get().Clear();
        g_SeaList.Reset();
    }
}

// A pirate of the players' kind (8) is a mission's convoy: the deletion passes it by, however weak it is.
TEST_F(EventHandlersTest, ThePirateDeletionSparesAMissionsPirate)
{
    CKonvoi& mission = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_PLAYER_PIRATE);
    mission.weapons[CKonvoi::CannonKind] = 0;
    CKonvoi& weak = AddConvoy(255, 255, {SCHIFF_FLEUTE}, CONVOY_PIRATE);
    weak.weapons[CKonvoi::CannonKind] = 10;
    const std::uint16_t indexes[] = {mission.index, weak.index};
    // The mission's pirate heads the chain and has no cannons at all, so the search meets it first
    // and would choose it if it went by strength alone.
    World::SetKind38Chain(mission.index);
    mission.nextOfOwner = weak.index;
    weak.nextOfOwner = 0xFFFF;
    for (std::size_t i = 0; i < 2; ++i)
    {
        CKonvoi& k = *World::GetKonvoi(indexes[i]);
        k.x = FixedPoint16::FromInt(static_cast<std::int32_t>(1000 + 3000 * i));
        k.InsertSorted(&g_SeaList);
    }
    Queue(EREIGNIS_WORLD_PIRATE_DELETE, Start + 1);
    RunTo(Start + 1);
    EXPECT_NE(World::GetLiveKonvoi(indexes[0]), nullptr) << "the mission's pirate stays";
    EXPECT_EQ(World::GetLiveKonvoi(indexes[1]), nullptr);
}

// The event a due mission entry sends is the handler's own: its queue index is a signed 16-bit value, so an
// index from 32768 on arrives sign-extended, as the program's own schedule opcode gave it out.
TEST_F(EventHandlersTest, AMissionEventCarriesItsQueueIndexSignExtended)
{
    CCountingMissions missions;
    MissionHandler::SetInstance(&missions);
    CEreignisListe& queue = CEreignisListe::Get();
    // Far-future entries, each due before the last, so that each goes to the front without a walk.
    for (GameTime n = 0; n < 33000; ++n)
        queue.GetEntry(queue.AddGetIndex(CEreignis::FreeTime - 2 - n))->type = EREIGNIS_TOWN_CELEBRATION;
    const std::uint16_t e = Queue(EREIGNIS_MISSION_EVENT, Start + 1, [](CEreignis& x) { x.SetU16(0, 7); });
    ASSERT_GE(e, 32768);
    RunTo(Start + 1);
    EXPECT_EQ(missions.delivered, 1);
    // After 33000 entries the index is 33000, or 0x80E8. Read as a signed 16-bit number it is
    // -32536, and so the word arrives as 0xFFFF80E8 and not as 0x000080E8.
    EXPECT_EQ(missions.lastWords[2],
              static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(e))));
    queue.Clear();
    MissionHandler::SetInstance(nullptr);
}
