/*
 * Hosts a session over a fake world and checks when the battle time mode gives way to the normal
 * one. The first test puts a single simulation step straight into the command queue, so each row
 * decides exactly what the step carries. The second lets the session make its own steps from a
 * fake clock. In both, the fake world records the ticks it is given, and its sea-battle flag
 * decides whether the mode may end.
 */
#include "CommandTestSupport.h"
#include "NetGame.h"
#include "SessionFakes.h"

#include <gtest/gtest.h>

// The battle mode holds while the world keeps a sea battle, and ends with the first step that finds none.
TEST(BattleTimeMode, AStepWithBattleStepsEndsTheModeOnceNoSeaBattleIsLeft)
{
    const struct
    {
        const char* what;
        bool seaBattle;
        std::uint32_t battleSteps;
        std::uint32_t modeBefore;
        std::uint32_t modeAfter;
    } cases[] = {
        {"a battle is left", true, 3, NetGame::TimeBattle, NetGame::TimeBattle},
        {"the battle is gone", false, 3, NetGame::TimeBattle, NetGame::TimeNormal},
        {"a world tick alone does not end it", false, 0, NetGame::TimeBattle, NetGame::TimeBattle},
        {"battle steps beyond the cap", false, 0xFFFFFFFF, NetGame::TimeBattle, NetGame::TimeNormal},
        {"the normal mode stays", false, 0, NetGame::TimeNormal, NetGame::TimeNormal},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestNetGame session;
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        session.world.seaBattle = c.seaBattle;
        session.SetTimeMode(c.modeBefore);
        // The third row shows that the flag alone is not enough: with 0 battle steps the mode
        // stays at battle although no battle is left.
        IssueCommand(Make(SysCmdSimulationStep, 5000, 5000, c.battleSteps, c.modeBefore));
        session.PumpCommands();
        ASSERT_EQ(session.world.ticks.size(), 1u);
        EXPECT_EQ(session.GetTimeMode(), c.modeAfter);
    }
}

// A local game runs no world ticks in the battle mode; once the battle is gone the clock goes on.
TEST(BattleTimeMode, ALocalClockRunsAgainAfterTheBattle)
{
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    session.SetGameSpeeds(1, 0, 0); // 45 ms ticks, 25 ms battle steps
    session.SetTimeMode(NetGame::TimeBattle);
    session.world.seaBattle = true;
    session.SetRunning(true);

    session.clock.now = 100;
    session.PumpCommands();
    ASSERT_EQ(session.world.ticks.size(), 1u);
    EXPECT_EQ(session.world.ticks[0].target, 5000u) << "no world tick in a battle";
    EXPECT_GT(session.world.ticks[0].steps, 0u);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeBattle);

    session.world.seaBattle = false;
    // This step still begins in the battle mode, so its target stays at 5000. It finds no battle
    // and switches the mode, and only the pump at 300 moves the world clock.
    session.clock.now = 200;
    session.PumpCommands();
    ASSERT_EQ(session.world.ticks.size(), 2u);
    EXPECT_EQ(session.world.ticks[1].target, 5000u);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal);

    session.clock.now = 300;
    session.PumpCommands();
    ASSERT_EQ(session.world.ticks.size(), 3u);
    EXPECT_EQ(session.world.ticks[2].mode, NetGame::TimeNormal);
    EXPECT_EQ(session.world.ticks[2].steps, 0u);
    EXPECT_GT(session.world.ticks[2].target, 5000u) << "the world clock advances again";
}
