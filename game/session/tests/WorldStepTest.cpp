#include "Haendler.h"
#include "Konvoi.h"
#include "ManualClock.h"
#include "NetGame.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
// Records, for every tick, whether the session said a step was running.
class CSteppingProbe : public IWorldTickWork
{
public:
    std::vector<bool> stepping;
    std::uint32_t battleSteps = 0;
    void StepBattle(BattleTableEntry&, std::uint32_t steps) override { battleSteps = steps; }
    void TraderDailyUpdate(CHaendler&, std::uint8_t) override {}
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation&) override {}
    void TownStep(CStadt&) override {}
    void HarbourListTick() override
    {
        stepping.push_back(GetNetGame().IsStepping());
        if (throwOnce)
        {
            throwOnce = false;
            throw std::runtime_error("a tick that fails");
        }
    }
    bool throwOnce = false;
    void SeaListMove() override {}
    void DispatchEvents(GameTime) override {}
    void UpdateVisibility() override {}
};

class WorldStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        World::SetGameTime(FirstTickOfYear(1570));
        World::SetTickWork(&probe);
        NWin32::SetClock(&clock);
        SetNetGame(&session);
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        session.CloseSession();
        SetNetGame(nullptr);
        NWin32::SetClock(nullptr);
        World::SetTickWork(nullptr);
        World::Reset();
    }

    CSteppingProbe probe;
    NWin32::CManualClock clock{0};
    NetGame session;
};
} // namespace

// The host's frame turns real time into one step command, and the same pump runs the world up to it.
TEST_F(WorldStep, FrameStepsTheWorldClock)
{
    CommandRecord run;
    run.Reset();
    run.type = SysCmdSetRunning;
    run.a1 = 1;
    IssueCommand(run);
    session.PumpCommands(); // at time 0: starts the clock

    const GameTime start = World::GetGameTime();
    clock.Set(100); // speed 1: two 45 ms ticks
    session.PumpCommands();
    EXPECT_EQ(World::GetGameTime(), start + 2);
    EXPECT_EQ(probe.stepping, (std::vector<bool>{true, true}));
    EXPECT_FALSE(session.IsStepping());
    EXPECT_FALSE(session.IsStepPending());

    clock.Set(1100); // a stall: at most 16 ticks
    session.PumpCommands();
    EXPECT_EQ(World::GetGameTime(), start + 18);
}

// A tick that throws ends its step all the same: the exception reaches the caller, and the next frame steps.
TEST_F(WorldStep, AFailedTickDoesNotWedgeTheClock)
{
    CommandRecord run;
    run.Reset();
    run.type = SysCmdSetRunning;
    run.a1 = 1;
    IssueCommand(run);
    session.PumpCommands();

    const GameTime start = World::GetGameTime();
    probe.throwOnce = true;
    clock.Set(100);
    EXPECT_THROW(session.PumpCommands(), std::runtime_error);
    EXPECT_FALSE(session.IsStepping());
    EXPECT_FALSE(session.IsStepPending());
    const GameTime afterFailure = World::GetGameTime();
    EXPECT_EQ(afterFailure, start + 1) << "the failing tick had begun";

    clock.Set(200); // 100 ms on at speed 1: two ticks more
    session.PumpCommands();
    EXPECT_EQ(World::GetGameTime(), afterFailure + 2);
    EXPECT_FALSE(session.IsStepPending());
}

// The session reads the local trader and its first convoy from the world itself.
TEST_F(WorldStep, LocalTraderAndResumeFromTheWorld)
{
    EXPECT_EQ(session.GetPlayerTrader(), nullptr); // no local trader
    const std::uint16_t trader = World::AddHaendler();
    session.SetLocalTraderIndex(trader);
    ASSERT_NE(session.GetPlayerTrader(), nullptr);
    EXPECT_EQ(session.GetPlayerTrader(), World::GetHaendler(trader));
    session.SetLocalTraderIndex(trader + 1);
    EXPECT_EQ(session.GetPlayerTrader(), nullptr);
    session.SetLocalTraderIndex(trader);

    const std::uint16_t convoy =
        World::AddKonvoi(100, 100, World::None8, static_cast<std::uint8_t>(trader), World::None16, 0);
    ASSERT_EQ(World::GetHaendler(trader)->firstKonvoi, convoy);
    ASSERT_EQ(World::AddStadt(new CStadt()), 0);
    World::GetKonvoi(convoy)->town = 0; // lying in town 0
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    World::GetKonvoi(convoy)->town = 1; // not a town: at sea
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

// A house landing at a town takes part in no sea battle: the session goes on.
TEST_F(WorldStep, ALandingDoesNotHoldTheGame)
{
    const std::uint16_t trader = World::AddHaendler();
    session.SetLocalTraderIndex(trader);
    World::AddStadt(new CStadt());
    const std::uint16_t convoy =
        World::AddKonvoi(100, 100, World::None8, static_cast<std::uint8_t>(trader), World::None16, 0);
    const std::uint16_t landing = World::CreateTownLanding(convoy, 0);
    EXPECT_EQ(World::FindBattleFor(static_cast<std::uint8_t>(trader)), landing);
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

// A step command as a peer may send it: the world runs at most the ticks a fast-forward frame asks for, and
// a battle at most the steps a frame gives it.
TEST_F(WorldStep, AStepFromAPeerRunsNoFurtherThanAFrameDoes)
{
    const std::uint16_t trader = World::AddHaendler();
    World::AddStadt(new CStadt());
    World::CreateTownLanding(
        World::AddKonvoi(100, 100, World::None8, static_cast<std::uint8_t>(trader), World::None16, 0), 0);
    const struct
    {
        std::uint32_t ahead;
        std::uint32_t ran;
        std::uint32_t battleSteps;
        std::uint32_t battleStepsRun;
    } cases[] = {{0, 0, 1, 1}, {5, 5, 10, 10}, {64, 64, 11, 10}, {65, 64, 0xFFFFFFFF, 10}, {0x7FFFFFFF, 64, 3, 3}};
    for (const auto& c : cases)
    {
        const GameTime start = World::GetGameTime();
        CommandRecord step;
        step.Reset();
        step.type = SysCmdSimulationStep;
        step.a1 = start;
        step.a2 = start + c.ahead;
        step.a3 = c.battleSteps;
        IssueCommand(step);
        session.PumpCommands();
        EXPECT_EQ(World::GetGameTime(), start + c.ran) << c.ahead << " ticks ahead";
        EXPECT_EQ(probe.battleSteps, c.battleStepsRun) << c.battleSteps << " battle steps";
        EXPECT_FALSE(session.IsStepPending());
    }
}

// State-check reports that arrive while no check runs change nothing, and each runs once.
TEST_F(WorldStep, StateCheckReportsOutsideACheckChangeNothing)
{
    for (const std::uint32_t type :
         {std::uint32_t{SysCmdSyncStepA}, std::uint32_t{SysCmdSyncStepB} - 1})
    {
        CommandRecord report;
        report.Reset();
        report.type = type;
        IssueCommand(report);
        EXPECT_NO_THROW(session.PumpCommands());
        EXPECT_TRUE(session.GetIncoming().ChainEmpty());
        EXPECT_EQ(session.GetCheckAnswerCount(type - SysCmdSyncStepA), 0x0FFFFFFFu);
    }
}
