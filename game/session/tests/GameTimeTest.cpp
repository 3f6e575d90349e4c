/*
 * Checks how a session turns elapsed milliseconds into simulation step commands, and how speed
 * settings, battle mode, fast-forward and the pre-run shape them. Most tests set the pump time and
 * call the advance directly, then read the outgoing record; others move the fake clock and let the
 * pump both issue and run the step. A step stays pending until it has run, and no second one is
 * issued meanwhile. Time left over from a step is carried by moving the last-advance time only as
 * far as whole ticks reach. The session works on a fake world whose clock starts at 5000.
 */
#include "GameSetup.h"
#include "SaveGameInfo.h"
#include "SessionFakes.h"
#include "WorldManagerTiming.h"

#include <gtest/gtest.h>

namespace
{
// One frame of the game clock and the step it should give. The last advance moves by all whole
// ticks that were due, even those above the cap, so a stall loses ticks for good and they aren't
// made up in later frames.
struct AdvanceCase
{
    const char* name;
    std::uint8_t gameSpeed;
    std::uint32_t timeMode;
    std::uint32_t now; // ms since the last advance, which starts at 0
    bool issues;
    std::uint32_t ticks;
    std::uint32_t lastAdvance;
};

// Worked by hand: ticks = elapsed / tick length, capped at 16 (64 in fast-forward); the remainder carries.
const AdvanceCase AdvanceCases[] = {
    {"Speed1After100ms", 1, NetGame::TimeNormal, 100, true, 2, 90},           // 45 ms ticks, 10 ms carried
    {"Speed2StallOf1s", 2, NetGame::TimeNormal, 1000, true, 16, 990},         // 66 due, 50 lost, 10 ms carried
    {"Speed0After1s", 0, NetGame::TimeNormal, 1000, true, 8, 960},            // 120 ms ticks
    {"FastForwardAfter1s", 1, NetGame::TimeFastForward, 1000, true, 64, 994}, // 142 due at 7 ms
    {"LessThanOneTick", 1, NetGame::TimeNormal, 44, false, 0, 0},
    {"ExactlyOneTick", 1, NetGame::TimeNormal, 45, true, 1, 45},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the same namespace as
// the case type. Without it a failure would print the raw bytes of the case.
void PrintTo(const AdvanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdvanceGameTime : public ::testing::TestWithParam<AdvanceCase>
{
};
} // namespace

TEST_P(AdvanceGameTime, TicksCapsAndCarry)
{
    const AdvanceCase& c = GetParam();
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetGameSpeeds(c.gameSpeed, 1, 1);
    session.SetTimeMode(c.timeMode);
    // Calling the advance directly goes round the pause, which the pump respects; the session is
    // never set running here.
    session.SetPumpTime(c.now);
    session.AdvanceGameTime();

    EXPECT_EQ(session.GetLastAdvance(), c.lastAdvance);
    const CommandPacket& out = session.GetOutgoing();
    if (!c.issues)
    {
        // Below one tick the last advance stays at 0, so the 44 ms aren't lost and go on counting
        // towards the next frame.
        EXPECT_EQ(out.Count(), 0);
        EXPECT_FALSE(session.IsStepPending());
        return;
    }
    ASSERT_EQ(out.Count(), 1);
    const CommandRecord& step = out.Slot(0);
    EXPECT_EQ(step.type, SysCmdSimulationStep);
    EXPECT_EQ(step.a1, 5000u);
    // The record carries the target clock, not a number of ticks: 5000 plus 2 ticks is 5002. The
    // battle steps in a3 are 0 outside battle mode.
    EXPECT_EQ(step.a2, 5000u + c.ticks);
    EXPECT_EQ(step.a3, 0u);
    EXPECT_EQ(step.a4, c.timeMode);
    EXPECT_TRUE(session.IsStepPending());
    // Moved to the present even though no battle step is due, so a battle that begins later
    // doesn't have to catch up on the time before it.
    EXPECT_EQ(session.GetBattleStepTime(), c.now);
}

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AdvanceGameTime, ::testing::ValuesIn(AdvanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameTime, NeverTwoStepCommandsPending)
{
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetPumpTime(100);
    session.AdvanceGameTime();
    // The first step hasn't run yet. The advance therefore returns without moving its time, and
    // the 410 ms since 90 stay due for a frame after the step.
    session.SetPumpTime(500);
    session.AdvanceGameTime();
    EXPECT_EQ(session.GetOutgoing().ChainCount(), 1u);
    EXPECT_EQ(session.GetLastAdvance(), 90u); // the second frame changed nothing
}

TEST(GameTime, PumpRunsTheStepItIssuesAndTheCarryReachesTheNextFrame)
{
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetRunning(true); // pump at time 0
    // At 45 ms a tick, 100 ms give two ticks. The same pump also runs the step, so both flags are
    // clear again when it returns.
    session.clock.now = 100;
    session.PumpCommands();
    ASSERT_EQ(session.world.ticks.size(), 1u);
    EXPECT_EQ(session.world.ticks[0].target, 5002u);
    EXPECT_EQ(session.world.ticks[0].mode, 0u);
    EXPECT_EQ(session.world.ticks[0].steps, 0u);
    EXPECT_FALSE(session.IsStepPending());
    EXPECT_FALSE(session.IsStepping());

    session.clock.now = 135; // 10 ms carried + 35 ms = one tick
    session.PumpCommands();
    ASSERT_EQ(session.world.ticks.size(), 2u);
    EXPECT_EQ(session.world.ticks[1].target, 5003u);
    EXPECT_EQ(session.GetPumpTime(), 135u);
}

TEST(GameTime, PausedClockIssuesNothing)
{
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    // The clock has moved far enough for 22 ticks, but the session was never set running.
    session.clock.now = 1000;
    session.PumpCommands();
    EXPECT_TRUE(session.world.ticks.empty());
    EXPECT_TRUE(session.GetOutgoing().ChainEmpty());
}

namespace
{
// Both calls go into one list, where the number of values tells them apart: two for the fixed
// timing, three for the other.
class CRecordingWorldManager : public IWorldManagerTiming
{
public:
    std::vector<std::vector<std::uint32_t>> calls;
    void SetFixedTiming(std::uint32_t a, std::uint32_t b) override { calls.push_back({a, b}); }
    void SetTiming(std::uint32_t a, std::uint32_t b, std::uint32_t c) override { calls.push_back({a, b, c}); }
};
} // namespace

TEST(GameTime, BattleModeInALocalSessionGivesBattleStepsOnly)
{
    CTestNetGame session;
    CRecordingWorldManager manager;
    session.SetWorldManagerTiming(&manager);
    session.world.seaBattle = true; // holds the battle mode through the steps
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetGameSpeeds(1, 0, 0); // base battle step 25 ms
    // The mode has to be set before the battle timing begins, since a session not in battle mode
    // keeps its step length.
    session.SetTimeMode(NetGame::TimeBattle);
    session.BeginBattleTiming();
    // The step is cut from 25 ms to 5 ms and the steps per world tick grow by the same factor, so
    // a world tick still lasts 90 x 5 = 18 x 25 = 450 ms.
    EXPECT_EQ(session.GetBattleStepLength(), 5u);
    EXPECT_EQ(session.GetBattleStepsPerWorldTick(), 90u); // 18 x 5
    EXPECT_EQ(session.GetBattleWorldTickLength(), 450u);  // unchanged
    EXPECT_EQ(manager.calls, (std::vector<std::vector<std::uint32_t>>{{25, 10}}));

    // 23 ms hold four steps of 5 ms, and the step time moves to 20 so that 3 ms carry over.
    session.SetPumpTime(23);
    session.AdvanceGameTime();
    ASSERT_EQ(session.GetOutgoing().Count(), 1);
    EXPECT_EQ(session.GetOutgoing().Slot(0).a2, 5000u); // no world tick
    EXPECT_EQ(session.GetOutgoing().Slot(0).a3, 4u);
    EXPECT_EQ(session.GetOutgoing().Slot(0).a4, 2u);
    EXPECT_EQ(session.GetBattleStepTime(), 20u);

    session.PumpCommands(); // runs the step; the fake clock reads 0, so no new step
    // From 20 to 120 there are 20 periods. Only 10 are issued, yet the step time moves past all
    // 20, so the rest is dropped.
    session.SetPumpTime(120);
    session.AdvanceGameTime(); // 100 ms stall: 20 periods, at most 10 steps
    ASSERT_EQ(session.GetOutgoing().Count(), 1);
    EXPECT_EQ(session.GetOutgoing().Slot(0).a3, 10u);
    EXPECT_EQ(session.GetBattleStepTime(), 120u);

    session.EndBattleTiming();
    EXPECT_EQ(session.GetBattleStepLength(), 25u);
    EXPECT_EQ(session.GetBattleStepsPerWorldTick(), 18u);
    EXPECT_EQ(manager.calls.back(), (std::vector<std::uint32_t>{25, 1, 1000}));
    session.EndBattleTiming(); // already restored: no call
    EXPECT_EQ(manager.calls.size(), 2u);
}

TEST(GameTime, BattleTimingIsOnlyShortenedInALocalBattle)
{
    CTestNetGame session;
    session.SetGameSpeeds(1, 0, 0);
    session.SetTimeMode(NetGame::TimeBattle);
    // Battle mode alone isn't enough while no session is hosted; after hosting, the normal mode is
    // what keeps the length at 25 ms.
    session.BeginBattleTiming(); // no session
    EXPECT_EQ(session.GetBattleStepLength(), 25u);
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetTimeMode(NetGame::TimeNormal);
    session.BeginBattleTiming();
    EXPECT_EQ(session.GetBattleStepLength(), 25u);
}

namespace
{
// The three bytes go to SetGameSpeeds in this order, followed by the lengths in ms expected from
// them.
struct SpeedCase
{
    std::uint8_t g, b, f;
    std::uint32_t normal, battleStep, fastForward, q, battleWorldTick;
};

// q = ceil(F[f] x normal / battle step), worked by hand.
const SpeedCase SpeedCases[] = {
    {1, 0, 0, 45, 25, 7, 18, 450},   // (10 x 45 + 24) / 25
    {0, 0, 0, 120, 25, 7, 48, 1200}, // 1200 / 25 exactly
    {2, 2, 2, 15, 12, 7, 2, 24},     // ceil(15 / 12)
    {1, 1, 1, 45, 18, 7, 8, 144},    // ceil(135 / 18)
    {5, 7, 9, 45, 18, 7, 8, 144},    // bytes above 2 count as 1
    {0, 2, 1, 120, 12, 7, 30, 360},  // 3 x 120 / 12
};

class SetGameSpeeds : public ::testing::TestWithParam<SpeedCase>
{
};
} // namespace

TEST_P(SetGameSpeeds, TickLengths)
{
    const SpeedCase& c = GetParam();
    NetGame session;
    session.SetGameSpeeds(c.g, c.b, c.f);
    EXPECT_EQ(session.GetNormalTickLength(), c.normal);
    EXPECT_EQ(session.GetBaseBattleStepLength(), c.battleStep);
    EXPECT_EQ(session.GetBattleStepLength(), c.battleStep);
    EXPECT_EQ(session.GetFastForwardTickLength(), c.fastForward);
    EXPECT_EQ(session.GetBattleStepsPerWorldTick(), c.q);
    EXPECT_EQ(session.GetBattleWorldTickLength(), c.battleWorldTick);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetGameSpeeds, ::testing::ValuesIn(SpeedCases));

TEST(GameTime, SpeedLineOnlyWhileRunningAndNotInMode4)
{
    CTestNetGame session;
    CFakeController controller;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetGameSpeeds(2, 0, 0); // paused: no line
    EXPECT_TRUE(controller.chatLines.empty());
    session.SetRunning(true);
    // The same speeds as before still give a line, so it follows the call and not a change of
    // speed.
    session.SetGameSpeeds(2, 0, 0);
    ASSERT_EQ(controller.chatLines.size(), 1u);
    EXPECT_EQ(controller.chatLines[0], u"#6635");
    controller.mode = 4;
    session.SetGameSpeeds(0, 0, 0);
    EXPECT_EQ(controller.chatLines.size(), 1u);
}

TEST(GameTime, SpeedUpAndSlowDownStopAtTheEnds)
{
    NetGame session;
    session.SetGameSpeeds(0, 0, 0);
    // Speeds run from 0 (120 ms) over 1 (45 ms) to 2 (15 ms). At either end a further call leaves
    // the speed as it is and doesn't wrap round.
    session.SlowDown();
    EXPECT_EQ(session.GetNormalTickLength(), 120u);
    session.SpeedUp();
    EXPECT_EQ(session.GetNormalTickLength(), 45u);
    session.SpeedUp();
    EXPECT_EQ(session.GetNormalTickLength(), 15u);
    session.SpeedUp();
    EXPECT_EQ(session.GetNormalTickLength(), 15u);
    session.SlowDown();
    EXPECT_EQ(session.GetNormalTickLength(), 45u);
}

TEST(GameTime, FastForwardStartsOnlyFromNormalMode)
{
    NetGame session;
    int signals = 0;
    session.ConnectPauseSignal([&signals] { ++signals; });
    session.SetTimeMode(NetGame::TimeBattle);
    // The result is the mode found on entry, and 0 means that fast-forward started. A refused
    // start changes neither the mode nor the paused state.
    EXPECT_EQ(session.StartFastForward(), 2u);
    EXPECT_EQ(session.GetTimeMode(), 2u);
    EXPECT_FALSE(session.IsRunning());
    session.StopFastForward();
    EXPECT_EQ(session.GetTimeMode(), 2u);

    session.SetTimeMode(NetGame::TimeNormal);
    EXPECT_EQ(session.StartFastForward(), 0u);
    EXPECT_EQ(session.GetTimeMode(), 1u);
    // Starting also sets the session running, but without raising the pause signal, so the count
    // stays 0.
    EXPECT_TRUE(session.IsRunning());
    EXPECT_EQ(signals, 0);
    // The scale is the normal tick length over the fast-forward one, 45 / 7 or about 6.4 with the
    // speeds a new session has.
    EXPECT_FLOAT_EQ(session.GetTimeScale(), 45.0f / 7.0f);
    session.StopFastForward();
    EXPECT_EQ(session.GetTimeMode(), 0u);
    EXPECT_FLOAT_EQ(session.GetTimeScale(), 1.0f);
}

namespace
{
struct PrerunCase
{
    const char* name;
    std::uint32_t traders;
    std::uint8_t setup; // the chosen set-up, whose era fixes the first tick
    std::uint32_t elapsed;
    bool host;
    std::uint32_t expected;
    bool issues;
};

// Progress is elapsed x 50 / 30208 in whole numbers, so 30207 still gives 49 and only the full
// length gives 50. Progress 0 doesn't tell whether a step was asked for: with 59 traders none is,
// at the very start one is.
const PrerunCase PrerunCases[] = {
    {"FewerThan60Traders", 59, 0, 15104, true, 0, false},     {"HalfWay", 60, 0, 15104, true, 25, true},
    {"HalfWayFrom1610", 80, 8, 15104, true, 25, true},        {"StartOf1630", 80, 13, 0, true, 0, true},
    {"AlmostDoneStaysBelow50", 60, 5, 30207, true, 49, true}, {"Done", 60, 0, 30208, true, 50, false},
    {"ClientAsksForNothing", 60, 0, 15104, false, 25, false},
};

void PrintTo(const PrerunCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrerunProgress : public ::testing::TestWithParam<PrerunCase>
{
};
} // namespace

TEST_P(PrerunProgress, ProgressAndTheStepItAsksFor)
{
    const PrerunCase& c = GetParam();
    static constexpr std::uint32_t StartTick[4] = {293401600, 297139200, 300876800, 304614400}; // 365 x 512 a year
    CTestNetGame session;
    if (c.host)
    {
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    session.world.traders = c.traders;
    g_SaveGameInfo.setupRecord = c.setup;
    session.world.clock = StartTick[GameSetupTable::Get(c.setup).era] + c.elapsed;
    const std::uint32_t progress = session.PrerunProgress();
    // Put back before the first check, because a fatal failure returns at once and would leave the
    // chosen set-up to later tests.
    g_SaveGameInfo = SaveGameInfo();
    EXPECT_EQ(progress, c.expected);
    if (!c.issues)
    {
        EXPECT_TRUE(session.GetOutgoing().ChainEmpty());
        return;
    }
    ASSERT_EQ(session.GetOutgoing().Count(), 1);
    EXPECT_EQ(session.GetOutgoing().Slot(0).type, 85u);
    // The target isn't capped here: 30207 gives 30823, beyond the length in a2. The command that
    // runs the step stops at the length.
    EXPECT_EQ(session.GetOutgoing().Slot(0).a1, c.elapsed + 616u); // 30208 / 49
    EXPECT_EQ(session.GetOutgoing().Slot(0).a2, 30208u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrerunProgress, ::testing::ValuesIn(PrerunCases),
                         [](const auto& info) { return std::string(info.param.name); });
