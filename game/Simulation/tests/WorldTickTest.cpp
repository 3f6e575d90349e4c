/*
 * Pins down what the world's tick runs, in which order and at which clock. The fixture plugs a
 * recording tick work and a recording mission handler into the world, both writing into one log,
 * so a test sets the clock, calls Tick and compares lines. Taken together the cases show a day of
 * 512 ticks: daily work on its first tick, one town every 8 ticks, list steps on every tick and
 * one visibility pass at the end. The last test leaves the recorders out and runs the world's own
 * work.
 */
#include "EreignisListe.h"
#include "Haendler.h"
#include "Nation.h"
#include "NotBuiltYet.h"
#include "WorldTestSupport.h"

#include <algorithm>

namespace
{
// Writes every step a tick hands out into one log, with the clock at which it ran.
class CRecordingTickWork : public IWorldTickWork
{
public:
    explicit CRecordingTickWork(std::vector<std::string>& log) : m_log(log) {}

    // Goes to the entry itself and not through Put, so battle lines carry no clock in front.
    void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) override { entry.Step(battleSteps); }
    void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) override
    {
        Put("trader " + std::to_string(trader.ownIndex) + " weekday " + std::to_string(weekday));
    }
    void StatisticsDailyStep() override { Put("statistics"); }
    void NationRecalcTotals(CNation& nation) override { Put("nation " + std::to_string(nation.ownIndex)); }
    void TownStep(CStadt& town) override { Put("town " + std::to_string(town.ownIndex)); }
    void HarbourListTick() override { Put("harbour"); }
    void SeaListMove() override { Put("sea"); }
    void DispatchEvents(GameTime now) override { Put("events " + std::to_string(now)); }
    void UpdateVisibility() override { Put("visibility"); }

private:
    // The clock is read when the step runs, and it already shows the tick being worked on: the
    // tick from 511 to 512 logs "512: ...".
    void Put(const std::string& what) { m_log.push_back(std::to_string(World::GetGameTime()) + ": " + what); }

    std::vector<std::string>& m_log;
};

class CRecordingMissionHandler : public MissionHandler
{
public:
    explicit CRecordingMissionHandler(std::vector<std::string>& log) : m_log(log) {}

    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        std::string words;
        // Words 0 and 1 are printed as numbers; each later word that is not zero adds an "x", so
        // an expected line without one also proves that the rest of the event is empty.
        for (std::size_t i = 2; i < event.words.size(); ++i)
        {
            words += event.words[i] != 0 ? "x" : "";
        }
        m_log.push_back(std::to_string(World::GetGameTime()) + ": mission " + std::to_string(instance) + " kind " +
                        std::to_string(event.words[0]) + " bits " + std::to_string(event.words[1]) + words);
        // Clearing every bit removes the entity's entry while the world is still walking the flag
        // list, which is the case the removal test wants.
        if (dropOnEvent)
        {
            World::ClearEntityFlags(0xFFFFFFFFu, instance);
        }
        return 0;
    }
    // The bound for entity numbers in these tests: 99 can be flagged, 200 cannot.
    std::uint16_t GetInstanceCount() const override { return 100; }

    bool dropOnEvent = false;

private:
    std::vector<std::string>& m_log;
};

class WorldTickTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        // The base must go first: its Clean sets both the tick work and the mission handler to
        // null and would undo the two lines below.
        WorldTestBase::SetUp();
        World::SetTickWork(&work);
        MissionHandler::SetInstance(&missions);
    }

    // Picks the log lines that contain the text, in the order they were written.
    std::vector<std::string> Entries(const std::string& containing) const
    {
        std::vector<std::string> out;
        std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                     [&](const std::string& line) { return line.find(containing) != std::string::npos; });
        return out;
    }

    // Stands before the two recorders because members are built in this order and both keep a
    // reference to it. TearDown detaches them from the world before they are destroyed.
    std::vector<std::string> log;
    CRecordingTickWork work{log};
    CRecordingMissionHandler missions{log};
};
} // namespace

TEST_F(WorldTickTest, DailyWorkAtTheFirstTickOfADayRunsBeforeTheListSteps)
{
    World::AddHaendler();
    World::AddHaendler();
    World::SetEntityFlags(EVENT_DAILY_FLAG, 7);
    // One tick short of the day, so that Tick(512) runs a single tick and the log holds nothing
    // else.
    World::SetGameTime(511);
    World::Tick(512, 0, 0);

    const std::vector<std::string> expected = {
        "512: trader 0 weekday 1",
        "512: trader 1 weekday 1",
        "512: statistics",
        "512: nation 0",
        "512: nation 1",
        "512: nation 2",
        "512: nation 3",
        "512: mission 7 kind 8 bits 67108864",
        "512: harbour",
        "512: sea",
        "512: events 512",
        "512: visibility",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(World::GetGameTime(), 512u);
    // 512 ticks are one whole day: the day of the month counts from 1 and gives 2, the day of the
    // year counts from 0 and gives 1.
    EXPECT_EQ(World::GetDay(), 2);
    EXPECT_EQ(World::GetMonth(), 1);
    EXPECT_EQ(World::GetYear(), 0);
    EXPECT_EQ(World::GetDayOfYear(), 1);
}

TEST_F(WorldTickTest, TownZeroStepsAtTick519BeforeThatTicksListSteps)
{
    AddTownAt(10, 10);
    AddTownAt(20, 20);
    World::SetGameTime(512);
    World::Tick(528, 0, 0);

    // A town steps on the last tick of its 8-tick slot: 512 + 0 * 8 + 7 = 519 for town 0 and 512 +
    // 1 * 8 + 7 = 527 for town 1.
    EXPECT_EQ(Entries("town"), (std::vector<std::string>{"519: town 0", "527: town 1"}));
    const auto at = std::find(log.begin(), log.end(), "519: town 0");
    ASSERT_NE(at, log.end());
    // The neighbours in the log fix the order: tick 518 ends with its events, and the town comes
    // before the harbour step of its own tick. Ticks 513 to 518 have logged already, so an entry
    // before this one exists.
    EXPECT_EQ(*(at - 1), "518: events 518");
    EXPECT_EQ(*(at + 1), "519: harbour");
    EXPECT_EQ(Entries("harbour").size(), 16u) << "every tick steps the lists";
    EXPECT_EQ(Entries("visibility"), (std::vector<std::string>{"528: visibility"})) << "once, after the last tick";
}

TEST_F(WorldTickTest, TradersGetTheWeekdayOfTheDay)
{
    struct Case
    {
        GameTime dayStart;
        int weekday;
    };
    // The weekday is the day number modulo 7: 3584 / 512 = 7 gives 0, and 4096 / 512 = 8 gives 1
    // again. The last case lies before the one ahead of it, which works because each case sets the
    // clock anew.
    const Case cases[] = {{512, 1}, {1024, 2}, {3584, 0}, {4096, 1}, {3072, 6}};
    World::AddHaendler();
    for (const auto& c : cases)
    {
        log.clear();
        World::SetGameTime(c.dayStart - 1);
        World::Tick(c.dayStart, 0, 0);
        EXPECT_EQ(Entries("trader"), (std::vector<std::string>{std::to_string(c.dayStart) + ": trader 0 weekday " +
                                                               std::to_string(c.weekday)}));
    }
}

TEST_F(WorldTickTest, TownSlotsAtOrPastTheTownCountStayIdle)
{
    for (int t = 0; t < 20; ++t)
    {
        AddTownAt(static_cast<std::int16_t>(t), 0);
    }
    // A whole day has 512 / 8 = 64 slots. Towns 0 to 19 use the first 20, the last of them at 512
    // + 8 * 19 + 7 = 671, and the other 44 must log no town.
    World::SetGameTime(512);
    World::Tick(1024, 0, 0);

    std::vector<std::string> expected;
    for (int t = 0; t < 20; ++t)
    {
        expected.push_back(std::to_string(512 + 8 * t + 7) + ": town " + std::to_string(t));
    }
    EXPECT_EQ(Entries("town"), expected);
    EXPECT_EQ(Entries("statistics"), (std::vector<std::string>{"1024: statistics"}));
}

TEST_F(WorldTickTest, StopModeOneRunsOneTickUnlessTheBattleStateIsOne)
{
    struct Case
    {
        std::int32_t battleStartState;
        GameTime clockAfter;
    };
    // From 1000 to 1064 are 64 ticks. Stop mode 1 ends the run after the first, at 1001, while
    // battle state 1 lets all 64 run.
    const Case cases[] = {{0, 1001}, {2, 1001}, {1, 1064}};
    for (const auto& c : cases)
    {
        log.clear();
        BattleStartState = c.battleStartState;
        World::SetGameTime(1000);
        // Zero battle steps keep the world from touching the start state; with steps and no battle
        // it would be zeroed before the ticks, and the case with state 1 would stop at 1001 too.
        World::Tick(1064, 1, 0);
        EXPECT_EQ(World::GetGameTime(), c.clockAfter) << "state " << c.battleStartState;
        EXPECT_EQ(Entries("harbour").size(), c.clockAfter - 1000) << "state " << c.battleStartState;
        EXPECT_EQ(Entries("visibility").size(), 1u) << "state " << c.battleStartState;
    }
}

TEST_F(WorldTickTest, BattleStepRunsFirstAndAnEmptyTableZeroesTheStartState)
{
    BattleStartState = 2;
    World::SetGameTime(100);
    World::Tick(100, 0, 3);
    EXPECT_EQ(BattleStartState, 0) << "no battle was stepped";
    EXPECT_TRUE(log.empty()) << "a target equal to the clock runs no tick and no visibility pass";

    World::StoreBattle(new CFakeBattle(&log, 0), 1);
    World::StoreBattle(new CFakeBattle(&log, 1), 4);
    // Frees the first slot, which battle 2 then takes. That is why battle 2 is stepped before
    // battle 1 although it was stored later.
    World::DeleteBattle(0);
    World::StoreBattle(new CFakeBattle(&log, 2), 1);
    // Drops the "deleted 0" line that the fake battle wrote when it was removed.
    log.clear();
    BattleStartState = 2;
    World::Tick(101, 0, 3);
    const std::vector<std::string> expected = {"battle 2 x3", "battle 1 x3",     "101: harbour",
                                               "101: sea",    "101: events 101", "101: visibility"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(BattleStartState, 2) << "a stepped battle leaves the start state alone";

    log.clear();
    World::Tick(101, 0, 0);
    EXPECT_TRUE(log.empty()) << "no battle step without battle steps, no tick at the target";

    // A table whose slots are all empty counts as no table.
    World::Reset();
    // Asks for a slot but stores nothing in it, so the table exists without a battle.
    World::FindFreeBattleSlot();
    BattleStartState = 2;
    World::Tick(0, 0, 1);
    EXPECT_EQ(BattleStartState, 0);
}

TEST_F(WorldTickTest, ATargetBehindTheClockRunsNoTick)
{
    World::SetGameTime(5000);
    World::Tick(4000, 0, 0);
    // The clock is not set back to the target either.
    EXPECT_EQ(World::GetGameTime(), 5000u);
    EXPECT_TRUE(log.empty());
}

TEST_F(WorldTickTest, DailyMissionEventsGoOnlyToFlaggedEntitiesAndSurviveRemoval)
{
    World::SetEntityFlags(0x1, 4);
    World::SetEntityFlags(EVENT_DAILY_FLAG, 5);
    World::SetEntityFlags(EVENT_DAILY_FLAG | 0x2, 6);
    World::SetEntityFlags(EVENT_DAILY_FLAG, 200); // not below the instance count: refused
    missions.dropOnEvent = true;
    // Tick 1024 starts a day and tick 1025 does not, so a second round of events would show up
    // here.
    World::SetGameTime(1023);
    World::Tick(1025, 0, 0);

    // New entries go to the head, so the last flagged entity hears first; each handler drops its own entry.
    EXPECT_EQ(Entries("mission"), (std::vector<std::string>{"1024: mission 6 kind 8 bits 67108864",
                                                            "1024: mission 5 kind 8 bits 67108864"}));
    // Only entity 4, which never had the daily flag, is left. Entity 5 still heard its event after
    // entity 6 had dropped its own entry, so the walk does not depend on the entry just served.
    // The extra 0x2 of entity 6 is not in the event's bits.
    EXPECT_EQ(World::GetFlagCount(), 1);
    ASSERT_NE(World::GetFlagListHead(), nullptr);
    EXPECT_EQ(World::GetFlagListHead()->entity, 4);
}

TEST_F(WorldTickTest, WorldFlagsSetAndClearPerEntity)
{
    World::SetEntityFlags(0x3, 9);
    World::SetEntityFlags(0x4, 9);
    // Setting no bits makes no entry. The two calls for entity 9 share one, with 0x3 | 0x4 = 0x7,
    // and the entry goes away once its last bit is cleared.
    World::SetEntityFlags(0, 10);
    EXPECT_EQ(World::GetFlagCount(), 1);
    EXPECT_EQ(World::GetFlagListHead()->flags, 0x7u);
    World::ClearEntityFlags(0x1, 9);
    EXPECT_EQ(World::GetFlagListHead()->flags, 0x6u);
    World::ClearEntityFlags(0x6, 9);
    EXPECT_EQ(World::GetFlagCount(), 0);
    EXPECT_EQ(World::GetFlagListHead(), nullptr);
}

// The world's own work steps the two lists, runs the due events and the daily steps.
TEST(WorldOwnTickWorkTest, TheQueueAndTheDailyStepsRun)
{
    World::Reset();
    World::SetTickWork(nullptr);
    CEreignisListe& queue = CEreignisListe::Get();
    queue.Clear();
    std::vector<GameTime> ran;
    // The queue is shared by the whole program and this handler refers to a local vector, so it
    // has to be taken out again before the test ends.
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL,
                     [&](CEreignis&, std::uint16_t)
                     {
                         ran.push_back(World::GetGameTime());
                         return CEreignisListe::Outcome::Finish;
                     });
    World::SetGameTime(10);
    queue.Add(12)->type = EREIGNIS_SYSTEM_CONTROL;
    // The event is due at 12: the run to 11 must leave it waiting, and the run to 13 must execute
    // it once, at its own tick and not at the target.
    World::Tick(11, 0, 0);
    EXPECT_TRUE(ran.empty());
    World::Tick(13, 0, 0);
    EXPECT_EQ(ran, (std::vector<GameTime>{12}));
    World::SetGameTime(511);
    const std::uint16_t broke = World::AddHaendler();
    // A single tick that starts a day, so the trader's daily update runs exactly once.
    World::Tick(512, 0, 0);
    EXPECT_EQ(World::GetHaendler(broke)->money, 10000) << "the house's day ran whole, the aid included";
    queue.SetHandler(EREIGNIS_SYSTEM_CONTROL, nullptr);
    queue.Clear();
    World::Reset();
    World::SetGameTime(0);
}
