// The in-game controller's state that the program reads and restores around its passes.
#include "CInGameController.h"
#include "SessionFakes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Checks the controller's modes, its pause handling and the run state it keeps while the interface
// is rebuilt. The fixture hosts a local game on a fake session and each test builds its
// controllers on the stack, one at a time, because a living controller is reachable through the
// global pointer that SetUp expects to be null. g_bRunningBeforeRebuild is a global too: a layout
// change writes it, the rebuild reads and clears it, and the fixture zeroes it on both sides of a
// test.
class InGameControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(g_pInGameController, nullptr);
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        session.world.traders = 2;
        session.world.towns = 10;
        session.world.convoyTowns = {0xFF};
        session.world.firstConvoy = {0xFFFF, 0};
        session.SetLocalTraderIndex(1);
        g_bRunningBeforeRebuild = 0;
    }
    void TearDown() override { g_bRunningBeforeRebuild = 0; }

    CTestNetGame session;
};
} // namespace

// The inner block ends the controller's life, so that the checks after it see what the destructor
// leaves in the global pointer.
TEST_F(InGameControllerTest, StartsClosedAndIsTheSessionsControllerWhileItLives)
{
    {
        CInGameController controller;
        EXPECT_EQ(CInGameController::Get(), &controller);
        EXPECT_EQ(g_pInGameController, &controller);
        EXPECT_EQ(controller.GetMode(), static_cast<std::uint32_t>(-2));
        EXPECT_EQ(controller.GetPreviousMode(), static_cast<std::uint32_t>(-2));
        EXPECT_EQ(controller.GetInterfaceState(), -2);
        EXPECT_EQ(controller.GetMenuMode(), 0);
        EXPECT_FALSE(controller.IsMenuModeHalted());
        EXPECT_EQ(controller.GetLayoutMode(), 0);
        EXPECT_FALSE(controller.IsLayoutChangePending());
        EXPECT_EQ(controller.GetName(), "");
        EXPECT_EQ(controller.GetParent(), nullptr);
    }
    EXPECT_EQ(CInGameController::Get(), nullptr);
    EXPECT_EQ(g_pInGameController, nullptr);
}

TEST_F(InGameControllerTest, ModeMinusOneGoesBackAndTwiceTogglesBetweenTwoModes)
{
    // After 0 and 1 the pair is mode 1, previous 0. The first -1 swaps it to 0 and 1, the second
    // swaps it back.
    CInGameController controller;
    controller.SetMode(0);
    controller.SetMode(1);
    controller.SetMode(static_cast<std::uint32_t>(-1));
    EXPECT_EQ(controller.GetMode(), 0u);
    EXPECT_EQ(controller.GetPreviousMode(), 1u);
    controller.SetMode(static_cast<std::uint32_t>(-1));
    EXPECT_EQ(controller.GetMode(), 1u);
    EXPECT_EQ(controller.GetPreviousMode(), 0u);
    // The same mode again leaves the previous mode behind.
    controller.SetMode(1);
    EXPECT_EQ(controller.GetPreviousMode(), 1u);
}

TEST_F(InGameControllerTest, MenuModeSixHaltsTheProgram)
{
    CInGameController controller;
    // 5 and 7 are the neighbours of 6, and 12 is the mode that RestartInterface asks for.
    for (std::int32_t mode : {0, 1, 5, 7, 12})
    {
        controller.SetMenuMode(mode);
        EXPECT_FALSE(controller.IsMenuModeHalted()) << mode;
    }
    controller.SetMenuMode(6);
    EXPECT_TRUE(controller.IsMenuModeHalted());
    EXPECT_EQ(controller.GetMenuMode(), 6);
}

TEST_F(InGameControllerTest, LayoutModeTakesItsLowByteAndPausesARunningGameOnAChange)
{
    struct SCase
    {
        std::int32_t value;
        std::int32_t stored;
        bool paused;
    };
    // From index 0 with the game running each time.
    const SCase cases[] = {
        {1, 1, true}, {2, 2, true}, {0x102, 2, true}, {0, 0, false}, {7, 0, false}, {-1, 0, false}, {0x100, 0, false},
    };
    for (const SCase& c : cases)
    {
        // A new controller for each case, since the cases count on starting at index 0.
        CInGameController controller;
        session.SetRunning(true);
        ASSERT_TRUE(session.IsRunning());
        g_bRunningBeforeRebuild = 0;
        controller.SetLayoutMode(c.value);
        EXPECT_EQ(controller.GetLayoutMode(), c.stored) << c.value;
        EXPECT_EQ(session.IsRunning(), !c.paused) << c.value;
        EXPECT_EQ(g_bRunningBeforeRebuild, c.paused ? 1 : 0) << "the run state is kept only on a change, " << c.value;
    }
    // The last case above paused nothing, so the session still runs here and the final check can
    // tell whether the raw store stops it.
    CInGameController controller;
    controller.SetLayoutModeRaw(1);
    EXPECT_EQ(controller.GetLayoutMode(), 1);
    EXPECT_TRUE(session.IsRunning()) << "the raw store pauses nothing";
}

TEST_F(InGameControllerTest, RestartAsksForTheGameEndMenuIn800x600)
{
    CInGameController controller;
    // Index 0 makes the move to 2 a real layout change. Even so the kept run state stays 0, which
    // shows that the pause comes before the change.
    controller.SetLayoutModeRaw(0);
    session.SetRunning(true);
    controller.RestartInterface(true);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(controller.GetLayoutMode(), 2);
    EXPECT_EQ(controller.GetMenuMode(), 12);
    EXPECT_EQ(controller.GetInterfaceState(), 5);
    EXPECT_TRUE(controller.IsLayoutChangePending());
    // The game was already paused when the layout changed.
    EXPECT_EQ(g_bRunningBeforeRebuild, 0);
    controller.ClearLayoutChangePending();
    EXPECT_FALSE(controller.IsLayoutChangePending());
    // The request is cleared first, so a flag set by the call with false would be noticed.
    controller.RestartInterface(false);
    EXPECT_FALSE(controller.IsLayoutChangePending());
}

TEST_F(InGameControllerTest, TheRebuildResumesOnlyAGameThatRanBeforeTheChange)
{
    // SetLayoutMode stops the game in the first round and finds it stopped in the second. Both
    // reach the rebuild paused, and the kept flag alone tells them apart.
    for (bool ranBefore : {true, false})
    {
        CInGameController controller;
        session.SetRunning(ranBefore);
        controller.SetLayoutMode(1);
        ASSERT_FALSE(session.IsRunning());
        controller.RestorePauseAfterRebuild();
        EXPECT_EQ(session.IsRunning(), ranBefore) << ranBefore;
        EXPECT_EQ(g_bRunningBeforeRebuild, 0) << ranBefore;
    }
}

TEST_F(InGameControllerTest, PausingAsTheGameAlreadyIsChangesNothing)
{
    CInGameController controller;
    int signals = 0;
    session.ConnectPauseSignal([&signals] { ++signals; });
    // The session has not been set running yet, so this asks for the state it is already in.
    controller.SetPaused(true, true);
    EXPECT_EQ(signals, 0);
    session.SetRunning(true);
    controller.SetPaused(false, false);
    EXPECT_EQ(signals, 0);
    // The one call of the three that changes the state, and therefore the one signal counted.
    controller.SetPaused(true, false);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 1);
}
