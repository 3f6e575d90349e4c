#include "NotificationQueue.h"
#include "SessionFakes.h"

#include <gtest/gtest.h>

namespace
{
class PauseResume : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.ConnectPauseSignal([this] { ++signals; });
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        // The local trader 1 with its first convoy 0 at sea, no battle, nothing queued.
        session.world.traders = 2;
        session.world.towns = 10;
        session.world.convoyTowns = {0xFF};
        session.world.firstConvoy = {0xFFFF, 0};
        session.SetLocalTraderIndex(1);
    }

    CTestNetGame session;
    int signals = 0;
};
} // namespace

TEST_F(PauseResume, PauseEmitsOnlyWhenRunning)
{
    session.Pause();
    EXPECT_EQ(signals, 0);
    session.SetRunning(true);
    EXPECT_EQ(signals, 0); // the running command does not signal
    session.Pause();
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 1);
}

TEST_F(PauseResume, SetRunningZeroStopsTheClockWithoutTheSignal)
{
    session.SetRunning(true);
    session.SetRunning(false);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 0);
}

TEST_F(PauseResume, ResumeAtSea)
{
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
    EXPECT_EQ(signals, 1);
    session.Resume(); // already running
    EXPECT_EQ(signals, 1);
}

TEST_F(PauseResume, NoResumeWhileTheConvoyLiesInATown)
{
    session.world.convoyTowns = {9};
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 0);
    session.world.convoyTowns = {10}; // not a town index: at sea
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

TEST_F(PauseResume, NoResumeWhileANotificationIsQueued)
{
    CFakeController controller;
    session.PostNotification(11, 1, 2, 3);
    ASSERT_FALSE(session.GetNotifications().IsEmpty());
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    session.GetNotifications().PopFront();
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

TEST_F(PauseResume, BattleOfTheLocalTraderMustBeRunning)
{
    session.world.battle = 3;
    session.world.battleState = 4;
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
    session.world.battleState = 5;
    session.Resume();
    EXPECT_TRUE(session.IsRunning());
}

TEST(PauseResumeNoSession, ResumeWithoutASessionChangesNothing)
{
    CTestNetGame session;
    session.Resume();
    EXPECT_FALSE(session.IsRunning());
}

TEST(Notifications, NothingIsQueuedWithoutAController)
{
    CTestNetGame session;
    session.PostNotification(4, 1, 2, 3);
    EXPECT_TRUE(session.GetNotifications().IsEmpty());
}

TEST(Notifications, FrontIsDispatchedAndKind23GoesBehindIt)
{
    CTestNetGame session;
    CFakeController controller;
    session.PostNotification(11, 1, 2, 3);
    session.PostNotification(12, 4, 5, 6);
    session.PostNotification(23, 7, 8, 9);
    EXPECT_EQ(controller.dispatched, std::vector<std::uint8_t>{11});
    NotificationQueue& queue = session.GetNotifications();
    ASSERT_EQ(queue.Size(), 3u);
    EXPECT_EQ(queue.At(1).kind, 23);
    EXPECT_EQ(queue.At(1).c, 9u);
    EXPECT_EQ(queue.At(2).kind, 12);
    queue.PopFront();
    EXPECT_EQ(controller.dispatched, (std::vector<std::uint8_t>{11, 23}));
}

TEST(Notifications, ReshowDispatchesTheFrontEntryAgainAndLeavesTheQueueAsItIs)
{
    CTestNetGame session;
    NotificationQueue& queue = session.GetNotifications();
    {
        CFakeController controller;
        queue.Reshow();
        EXPECT_TRUE(controller.dispatched.empty()) << "an empty queue has nothing to show";
        session.PostNotification(11, 1, 2, 3);
        session.PostNotification(12, 4, 5, 6);
    }
    // The rebuilt application's controller is a new one; the queue kept its entries meanwhile.
    queue.Reshow();
    CFakeController rebuilt;
    queue.Reshow();
    EXPECT_EQ(rebuilt.dispatched, std::vector<std::uint8_t>{11});
    ASSERT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Front().kind, 11);
    EXPECT_EQ(queue.At(1).kind, 12);
    queue.PopFront();
    EXPECT_EQ(rebuilt.dispatched, (std::vector<std::uint8_t>{11, 12}));
    queue.Clear();
}
