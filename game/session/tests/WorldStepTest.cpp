#include "Haendler.h"
#include "Konvoi.h"
#include "ManualClock.h"
#include "NetGame.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Records, for every tick, whether the session said a step was running.
class CSteppingProbe : public IWorldTickWork
{
public:
    std::vector<bool> stepping;
    void StepBattle(BattleTableEntry&, std::uint32_t) override {}
    void TraderDailyUpdate(CHaendler&, std::uint8_t) override {}
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation&) override {}
    void TownStep(CStadt&) override {}
    void HarbourListTick() override { stepping.push_back(GetNetGame().IsStepping()); }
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
