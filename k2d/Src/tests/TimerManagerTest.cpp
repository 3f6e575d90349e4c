/*
 * Drives a timer manager with hand-fed millisecond steps and checks which user ids reach a
 * recording target. A new timer waits in a pending list until an Update takes it up, then gathers
 * time and fires once for each whole interval. Handlers may kill or add timers while Update is
 * running, and targets may be deleted between updates, so several tests change the lists at such
 * moments.
 */
#include "TimerManager.h"
#include "LibraryGlobals.h"
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace NK2dLib;

namespace
{
class CTarget : public CObject
{
public:
    CTarget() : CObject("target", nullptr) {}
    void OnTimer(CTimerMessage& message) override
    {
        // Recorded before the callback runs, so a handler that kills its own timer still leaves
        // this firing counted.
        fired.push_back(message.GetUserId());
        if (onTimer)
            onTimer(message);
    }
    std::vector<std::uint32_t> fired;
    std::function<void(CTimerMessage&)> onTimer;
};

class TimerManagerTest : public ::testing::Test
{
protected:
    // The global is set only while a test runs. The targets are gone before TearDown clears it.
    void SetUp() override { g_pTimerManager = &m_timers; }
    void TearDown() override { g_pTimerManager = nullptr; }

    CTimerManager m_timers;
};
} // namespace

TEST_F(TimerManagerTest, AOneShotTimerFiresOnceInTheThirdFrame)
{
    CTarget target;
    CTimerEntry* timer = m_timers.AddTimer(&target, 100, false, false, 5);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(m_timers.GetPendingCount(), 1u);
    m_timers.Update(40);
    m_timers.Update(40);
    EXPECT_TRUE(target.fired.empty()) << "80 ms so far";
    // The sum is now 120, past the interval of 100 that 40 and 80 did not reach.
    m_timers.Update(40);
    EXPECT_EQ(target.fired, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(m_timers.GetActiveCount(), 0u) << "freed after firing";
    m_timers.Update(400);
    EXPECT_EQ(target.fired.size(), 1u);
    // The entry is already freed, so the handle may only be looked up and not dereferenced.
    EXPECT_FALSE(m_timers.KillTimer(timer)) << "a finished handle is unknown";
}

TEST_F(TimerManagerTest, ALongFrameCatchesUpEveryWholeInterval)
{
    CTarget target;
    CTimerEntry* timer = m_timers.AddTimer(&target, 100, true, false, 1);
    m_timers.Update(350);
    EXPECT_EQ(target.fired.size(), 3u);
    // 350 is three intervals of 100 with 50 left over, which is carried into the next update.
    EXPECT_EQ(timer->elapsed, 50u);
    m_timers.Update(50);
    EXPECT_EQ(target.fired.size(), 4u) << "the kept 50 ms count";
}

TEST_F(TimerManagerTest, AKillDuringCatchUpStopsTheRest)
{
    CTarget target;
    CTimerEntry* timer = m_timers.AddTimer(&target, 100, true, false, 1);
    // Without the kill, 500 ms would fire five times. Update must notice that the entry died
    // inside its own handler.
    target.onTimer = [&](CTimerMessage&) { m_timers.KillTimer(timer); };
    m_timers.Update(500);
    EXPECT_EQ(target.fired.size(), 1u);
    EXPECT_EQ(m_timers.GetActiveCount(), 0u);
}

TEST_F(TimerManagerTest, APausedTimerKeepsItsTime)
{
    CTarget target;
    CTimerEntry* timer = m_timers.AddTimer(&target, 100, true, false, 1);
    m_timers.Update(60);
    m_timers.PauseTimer(timer, true);
    m_timers.Update(1000);
    EXPECT_TRUE(target.fired.empty());
    // The paused 1000 ms are not counted, so after resuming 60 + 40 completes one interval.
    EXPECT_EQ(timer->elapsed, 60u);
    m_timers.PauseTimer(timer, false);
    m_timers.Update(40);
    EXPECT_EQ(target.fired.size(), 1u);
}

TEST_F(TimerManagerTest, ATimerAddedInAHandlerWaitsForTheNextUpdate)
{
    CTarget target;
    CTarget second;
    m_timers.AddTimer(&target, 10, false, false, 1);
    // The new timer's interval of 1 would have passed many times within this update's 100 ms, yet
    // it has to stay pending.
    target.onTimer = [&](CTimerMessage&) { m_timers.AddTimer(&second, 1, false, false, 2); };
    m_timers.Update(100);
    EXPECT_TRUE(second.fired.empty());
    EXPECT_EQ(m_timers.GetPendingCount(), 1u);
    m_timers.Update(1);
    EXPECT_EQ(second.fired, (std::vector<std::uint32_t>{2}));
}

TEST_F(TimerManagerTest, ADeletedTargetHearsNothingAndItsEntriesGo)
{
    auto* target = new CTarget;
    m_timers.AddTimer(target, 10, true, false, 1);
    m_timers.Update(5);
    // Added after the Update, so at deletion one entry is active and the other still pending, and
    // both must go.
    m_timers.AddTimer(target, 10, true, false, 2);
    delete target;
    m_timers.Update(100);
    EXPECT_EQ(m_timers.GetActiveCount(), 0u);
    EXPECT_EQ(m_timers.GetPendingCount(), 0u);
}

TEST_F(TimerManagerTest, ZeroIntervalsAndNullTargetsAreRefused)
{
    CTarget target;
    EXPECT_EQ(m_timers.AddTimer(&target, 0, true, false, 1), nullptr);
    EXPECT_EQ(m_timers.AddTimer(nullptr, 10, true, false, 1), nullptr);
    EXPECT_EQ(m_timers.GetPendingCount(), 0u);

    CTimerEntry* timer = m_timers.AddTimer(&target, 100, true, false, 1);
    m_timers.Update(30);
    // A refused reset must change nothing. The old 30 ms and the later 70 then complete the
    // original interval with id 1.
    EXPECT_FALSE(m_timers.ResetTimer(timer, 0, true, false, 9)) << "the next update would divide by 0";
    EXPECT_EQ(timer->interval, 100u);
    EXPECT_EQ(timer->elapsed, 30u);
    EXPECT_EQ(timer->userId, 1u);
    m_timers.Update(70);
    EXPECT_EQ(target.fired, (std::vector<std::uint32_t>{1}));
}

TEST_F(TimerManagerTest, ResetRestartsWithNewSettings)
{
    CTarget target;
    CTimerEntry* timer = m_timers.AddTimer(&target, 100, true, false, 1);
    m_timers.Update(90);
    // The handle stays valid through a reset, which here also turns the repeating timer into a
    // one-shot with a new id.
    EXPECT_TRUE(m_timers.ResetTimer(timer, 20, false, false, 7));
    m_timers.Update(20);
    EXPECT_EQ(target.fired, (std::vector<std::uint32_t>{7}));
    EXPECT_FALSE(m_timers.ResetTimer(timer, 20, false, false, 7)) << "the one-shot is gone";
}
