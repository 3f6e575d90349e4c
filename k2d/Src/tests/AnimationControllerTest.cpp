/*
 * Checks CAnimationController through its public calls and the events it raises. The fixture
 * records step and end callbacks as strings, and a test advances time by hand through m_timers and
 * then takes the strings logged since the last look. Steps form a linked chain closed by an end
 * marker, so the order of steps is read by walking it. The later tests cover placing steps by
 * time, saving to and loading from a byte block, copying between controllers, and turning the
 * times of an ini file into durations.
 */
#include "AnimationController.h"
#include "ExceptionTimeScale.h"
#include "ResourceFixture.h"
#include "k2d/Src/Messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
class AnimationControllerTest : public CResourceFixture
{
protected:
    // The controller is created after the base set-up and destroyed before the base tear-down, so
    // it lives wholly within the fixture's own set-up. Its handlers capture this and write to
    // m_events.
    void SetUp() override
    {
        CResourceFixture::SetUp();
        m_controller = std::make_unique<CAnimationController>();
        // The value arrives signed, which is why the end marker shows up as "step -1 hidden" in
        // the expectations.
        m_controller->ConnectStepChanged(
            [this](std::int32_t value, bool hidden)
            { m_events.push_back("step " + std::to_string(value) + (hidden ? " hidden" : "")); });
        m_controller->ConnectEnd([this] { m_events.push_back("end"); });
    }
    void TearDown() override
    {
        m_controller.reset();
        CResourceFixture::TearDown();
    }
    // Empties the log by swapping it out, so an expectation sees just the events raised since the
    // previous call. A test that skips a Take() gets older events mixed into its next comparison.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_events);
        return taken;
    }
    // The chain ends at a marker node and not at null, so the loop must compare with
    // GetEndMarker().
    std::vector<std::uint32_t> Values() const
    {
        std::vector<std::uint32_t> values;
        for (SAnimationStep* s = m_controller->GetFirstStep(); s != m_controller->GetEndMarker(); s = s->next)
            values.push_back(s->value);
        return values;
    }

    std::unique_ptr<CAnimationController> m_controller;
    std::vector<std::string> m_events;
};

constexpr std::uint32_t kEndless = SAnimationStep::kEndless;

// The jump is kept as an index because the step objects do not exist yet when the table is
// written.
struct SStepSpec
{
    std::uint32_t duration;
    std::uint32_t value;
    int jump; // index of the target, -1 for none
};

// The elapsed time counts from the previous advance, not from the start. An empty event list means
// that nothing may fire, not that the result is unchecked.
struct SAdvance
{
    std::uint32_t elapsed;
    std::vector<std::string> events;
};

struct STimelineCase
{
    const char* what;
    std::vector<SStepSpec> steps;
    bool forward;
    bool loop;
    std::vector<std::string> atStart;
    std::vector<SAdvance> advances;
};

// Each case is a script of advances with the exact events they cause. In "forward without loop
// ends", 99 ms give nothing, 1 more completes the 100 ms step and shows step 1, and 199 + 1 ms
// complete the second one and raise the end.
TEST_F(AnimationControllerTest, TimelinesStepOnTheirTimers)
{
    // Running off the front differs from running off the back: backward without loop stays on the
    // first step and raises no end event. A jump overrides the direction, so the backward case
    // leaves step 2 for step 0 and skips step 1.
    const STimelineCase cases[] = {
        {"an empty timeline shows the end marker and starts no timer",
         {},
         true,
         false,
         {"step -1 hidden"},
         {{1000, {}}}},
        {"forward without loop ends",
         {{100, 0, -1}, {200, 1, -1}},
         true,
         false,
         {"step 0"},
         {{99, {}}, {1, {"step 1"}}, {199, {}}, {1, {"end"}}, {5000, {}}}},
        {"forward with loop never ends",
         {{100, 0, -1}, {200, 1, -1}},
         true,
         true,
         {"step 0"},
         {{100, {"step 1"}}, {200, {"step 0"}}, {100, {"step 1"}}, {200, {"step 0"}}}},
        {"backward with loop starts on the last step and wraps",
         {{100, 0, -1}, {200, 1, -1}},
         false,
         true,
         {"step 1"},
         {{200, {"step 0"}}, {100, {"step 1"}}}},
        {"backward without loop stops at the first step without the end",
         {{100, 0, -1}, {200, 1, -1}},
         false,
         false,
         {"step 1"},
         {{200, {"step 0"}}, {100, {}}, {5000, {}}}},
        {"an endless step stays",
         {{100, 0, -1}, {kEndless, 1, -1}},
         true,
         true,
         {"step 0"},
         {{100, {"step 1"}}, {100000, {}}}},
        {"a jump forward",
         {{100, 0, 2}, {100, 1, -1}, {100, 2, -1}},
         true,
         false,
         {"step 0"},
         {{100, {"step 2"}}, {100, {"end"}}}},
        {"a jump backward, also against the direction",
         {{100, 0, -1}, {100, 1, -1}, {100, 2, 0}},
         false,
         false,
         {"step 2"},
         {{100, {"step 0"}}, {100, {}}}},
        {"a jump to its own step repeats it",
         {{50, 4, 0}, {50, 5, -1}},
         true,
         false,
         {"step 4"},
         {{50, {"step 4"}}, {50, {"step 4"}}}},
    };
    for (const STimelineCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One controller serves all the cases, so the previous chain has to go before the new
        // steps are added.
        m_controller->Clear();
        std::vector<SAnimationStep*> steps;
        for (const SStepSpec& spec : c.steps)
            steps.push_back(m_controller->AddStep(spec.duration, spec.value, nullptr));
        // Jumps are set in a second pass because a target can lie later in the chain: the step
        // {100, 0, 2} refers to index 2, which has no object while step 0 is being added.
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            if (c.steps[i].jump >= 0)
                steps[i]->jump = steps[static_cast<std::size_t>(c.steps[i].jump)];
        m_controller->SetForward(c.forward);
        m_controller->SetLoop(c.loop);
        // Drops whatever the previous case or the set-up calls logged, so that atStart is compared
        // with the events of Start() alone.
        Take();
        m_controller->Start();
        // This holds for the empty timeline too: it counts as running although it has no timer.
        EXPECT_TRUE(m_controller->IsRunning());
        EXPECT_EQ(Take(), c.atStart);
        if (c.steps.empty())
        {
            EXPECT_EQ(m_controller->GetStepTimer(), nullptr);
        }
        for (const SAdvance& advance : c.advances)
        {
            m_timers.Update(advance.elapsed);
            EXPECT_EQ(Take(), advance.events) << "after " << advance.elapsed << " ms";
        }
    }
}

// Covers both ways a timer message can come at the wrong time: through m_timers and by a direct
// OnTimer() call, which reaches the controller even if its timer is not ticking.
TEST_F(AnimationControllerTest, ATimerMessageWhilePausedOrStoppedIsIgnored)
{
    m_controller->AddStep(100, 0, nullptr);
    m_controller->AddStep(100, 1, nullptr);
    m_controller->Start();
    Take();
    m_controller->SetPaused(true);
    // Ten times the length of the step passes without effect. After the pause a further 100 ms
    // lead to step 1 and no further, so the paused time is not caught up.
    m_timers.Update(1000);
    CTimerMessage early(m_controller->GetStepTimer(), 0xFFFFFFFFu);
    m_controller->OnTimer(early);
    EXPECT_TRUE(Take().empty());
    m_controller->SetPaused(false);
    m_timers.Update(100);
    EXPECT_EQ(Take(), std::vector<std::string>{"step 1"});

    // The timer is fetched before Stop(), so that the late message below carries the timer that
    // was in use while the timeline ran.
    CTimerEntry* timer = m_controller->GetStepTimer();
    m_controller->Stop();
    EXPECT_FALSE(m_controller->IsRunning());
    EXPECT_EQ(m_controller->GetCurrentStep(), nullptr);
    CTimerMessage late(timer, 0xFFFFFFFFu);
    m_controller->OnTimer(late);
    m_timers.Update(1000);
    EXPECT_TRUE(Take().empty());
}

// An endless step has to stay last, since nothing after it could be reached by time. A finite step
// added later is therefore placed before it, and a second endless one has no valid place.
TEST_F(AnimationControllerTest, AFiniteStepGoesInFrontOfAnEndlessOneAndASecondEndlessThrows)
{
    m_controller->AddStep(kEndless, 0, nullptr);
    m_controller->AddStep(100, 1, nullptr);
    EXPECT_EQ(Values(), (std::vector<std::uint32_t>{1, 0}));
    // The endless step adds nothing to the total, which is the 100 ms of the finite step.
    EXPECT_EQ(m_controller->TotalDuration(), 100u);
    // A try block is used in place of EXPECT_THROW because the fields of the exception are checked
    // as well: one step of 100 ms lies before the endless one that blocks the place.
    try
    {
        m_controller->AddStep(kEndless, 2, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const CExceptionTimeScale& e)
    {
        EXPECT_EQ(e.stepsPassed, 1u);
        EXPECT_EQ(e.requestedTime, 100u);
        EXPECT_EQ(e.stepDuration, kEndless);
    }
    EXPECT_EQ(Values(), (std::vector<std::uint32_t>{1, 0}));
}

// InsertStep() takes a start time first. With 100 ms present, a start at 130 leaves 30 ms
// uncovered, which a hidden step with the same value fills: 100 + 30 + 20 = 150.
TEST_F(AnimationControllerTest, InsertingAfterTheEndFillsTheGapAndInsideAStepIsRefused)
{
    m_controller->AddStep(100, 1, nullptr);
    SAnimationStep* inserted = m_controller->InsertStep(130, 20, 7, nullptr);
    ASSERT_EQ(m_controller->GetStepCount(), 3u);
    SAnimationStep* gap = inserted->previous;
    EXPECT_EQ(gap->duration, 30u);
    EXPECT_EQ(gap->value, 7u);
    EXPECT_EQ(gap->hidden, 1);
    EXPECT_EQ(inserted->duration, 20u);
    EXPECT_EQ(inserted->hidden, 0);
    EXPECT_EQ(m_controller->TotalDuration(), 150u);

    try
    {
        // Time 50 falls inside the first step, which covers 0 to 100. Steps are not split, so the
        // call throws and the count stays at 3.
        m_controller->InsertStep(50, 10, 9, nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const CExceptionTimeScale& e)
    {
        EXPECT_EQ(e.stepsPassed, 1u);
        EXPECT_EQ(e.requestedTime, 50u);
        EXPECT_EQ(e.stepDuration, 100u);
    }
    EXPECT_EQ(m_controller->GetStepCount(), 3u);

    // A jump to a step of another timeline is no jump.
    CAnimationController other;
    SAnimationStep* foreign = other.AddStep(10, 0, nullptr);
    EXPECT_EQ(m_controller->AddStep(10, 2, foreign)->jump, nullptr);
}

// The insertion at 150 creates a 50 ms hidden step first, so three calls make four steps: 100, 50,
// 40 and the endless one, which jumps back to the first.
TEST_F(AnimationControllerTest, ASavedTimelineLoadsBackAsItWas)
{
    SAnimationStep* a = m_controller->AddStep(100, 3, nullptr);
    m_controller->InsertStep(150, 40, 4, nullptr);
    SAnimationStep* c = m_controller->AddStep(kEndless, 5, a);
    // Given a nonzero value to show that spare is not part of the block: the record holds zeros
    // there and the loaded step has 0.
    c->spare = 1;
    m_controller->SetLoop(true);
    m_controller->SetForward(false);

    std::uint8_t* block = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(m_controller->SaveTimeline(block, size));
    // The caller owns the block that SaveTimeline() allocates.
    const std::unique_ptr<std::uint8_t[]> held(block);
    // A 24-byte header and four records of 32 bytes make 152.
    ASSERT_EQ(size, 24u + 4 * 32);
    // Header: size, count, forward, loop, zeros; then the records in chain order.
    CByteWriter expected;
    expected.U32(24);
    expected.U32(4);
    expected.U32(0);
    expected.U32(1);
    expected.Zeros(8);
    // The columns include duration, value, hidden in the fourth place and the jump in the last. A
    // jump is stored as the index of its target, with 0xFFFFFFFF, that is -1, for none.
    const std::uint32_t records[4][5] = {
        {100, 3, 0, 0, 0xFFFFFFFFu}, {50, 4, 0, 1, 0xFFFFFFFFu}, {40, 4, 0, 0, 0xFFFFFFFFu}, {kEndless, 5, 1, 0, 0}};
    for (const auto& r : records)
    {
        expected.U32(32);
        for (std::uint32_t word : r)
            expected.U32(word);
        expected.Zeros(8);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + size), expected.Data());

    CAnimationController loaded;
    // A successful load returns the position just past the bytes it read, so a caller can go on
    // with the data that follows.
    EXPECT_EQ(loaded.LoadTimeline(block, size), block + size);
    EXPECT_FALSE(loaded.IsForward());
    EXPECT_TRUE(loaded.IsLooping());
    std::vector<SAnimationStep*> steps;
    for (SAnimationStep* s = loaded.GetFirstStep(); s != loaded.GetEndMarker(); s = s->next)
        steps.push_back(s);
    ASSERT_EQ(steps.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(steps[i]->duration, records[i][0]);
        EXPECT_EQ(steps[i]->value, records[i][1]);
        EXPECT_EQ(steps[i]->hidden, records[i][3]);
        EXPECT_EQ(steps[i]->spare, 0);
    }
    // The stored index 0 has become a pointer again, into the loaded chain and not into the one
    // that was saved.
    EXPECT_EQ(steps[3]->jump, steps[0]);
    EXPECT_EQ(steps[0]->jump, nullptr);
}

// A timeline block was trusted: its step count and jump indices reached past it.
TEST_F(AnimationControllerTest, ABlockThatDoesNotHoldItsStepsOrJumpsNowhereIsRefused)
{
    // The count in the header and the number of records written are separate parameters so that
    // they can disagree. The jump goes into the first record; the others get -1.
    const auto block = [](std::uint32_t count, std::size_t records, std::int32_t jump)
    {
        CByteWriter out;
        out.U32(24);
        out.U32(count);
        out.U32(1);
        out.U32(0);
        out.Zeros(8);
        for (std::size_t i = 0; i < records; ++i)
        {
            out.U32(32);
            out.U32(100);
            out.U32(static_cast<std::uint32_t>(i));
            out.U32(0);
            out.U32(0);
            out.I32(i == 0 ? jump : -1);
            out.Zeros(8);
        }
        return out.Data();
    };
    // With two steps the valid jump indices are 0 and 1, besides -1, so 2 and -2 are the nearest
    // values outside on either side.
    struct SCase
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a count past the block", block(3, 2, -1)},
        {"a huge count", block(0x7FFFFFFF, 1, -1)},
        {"a jump to the count", block(2, 2, 2)},
        {"a jump below -1", block(2, 2, -2)},
        {"a short header", std::vector<std::uint8_t>(10, 0)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A step is present before each load, so the count of 0 afterwards shows that a refused
        // block also clears the old timeline.
        m_controller->AddStep(10, 1, nullptr);
        EXPECT_EQ(m_controller->LoadTimeline(c.bytes.data(), c.bytes.size()), nullptr);
        EXPECT_EQ(m_controller->GetStepCount(), 0u);
    }
    // The same builder with a matching count and a jump to index 1 loads, which ties the refusals
    // above to the altered values.
    const std::vector<std::uint8_t> good = block(2, 2, 1);
    EXPECT_EQ(m_controller->LoadTimeline(good.data(), good.size()), good.data() + good.size());
    EXPECT_EQ(m_controller->GetFirstStep()->jump, m_controller->GetFirstStep()->next);
}

// The source is running when it is copied, yet the copy is stopped. Its jump must lead to its own
// first step, since a pointer into the source would dangle once the source is gone.
TEST_F(AnimationControllerTest, AssignCopiesStepsJumpsAndFlagsStopped)
{
    SAnimationStep* first = m_controller->AddStep(100, 0, nullptr);
    m_controller->AddStep(100, 1, first);
    m_controller->SetLoop(true);
    m_controller->Start();
    CAnimationController copy;
    std::vector<std::string> copied;
    copy.ConnectStepChanged([&](std::int32_t v, bool) { copied.push_back(std::to_string(v)); });
    copy.Assign(*m_controller);
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_TRUE(copy.IsLooping());
    ASSERT_EQ(copy.GetStepCount(), 2u);
    EXPECT_EQ(copy.GetFirstStep()->next->jump, copy.GetFirstStep());
    // Start() would report the first step at once, but the handler connected before Assign() hears
    // nothing: it does not survive the assignment.
    copy.Start();
    EXPECT_TRUE(copied.empty());
}

// Times are points on a common scale: 100 250 400 become 100, 150 and 150. If Count exceeds the
// times given, the last duration repeats. A missing Times key gives durations of 1, while an empty
// one is refused.
TEST_F(AnimationControllerTest, TimerDurationsAreTheDifferencesOfTheTimes)
{
    WriteFile("timers.ini", "[TIMER1]\nCount=3\nTimes=100 250 400\n[TIMER2]\nCount=4\nTimes=100\t250 400\n"
                            "[TIMER3]\nTimes=100\n[TIMER4]\nCount=2\nTimes=\n[TIMER5]\nCount=2\n"
                            "[TIMER6]\nCount=16384\nTimes=7\n[TIMER7]\nCount=16385\nTimes=7\n"
                            "[TIMER8]\nCount=2000000000\nTimes=7\n");
    struct SCase
    {
        std::int32_t id;
        bool loads;
        std::vector<std::uint32_t> durations;
    } cases[] = {
        {1, true, {100, 150, 150}},
        {2, true, {100, 150, 150, 150}},
        {3, false, {}},
        {4, false, {}},
        {5, true, {1, 1}},
        {-1, false, {}},
        // The last time repeats, up to the library's bound on a count.
        {6, true, std::vector<std::uint32_t>(16384, 7)},
        {7, false, {}},
        {8, false, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        CTimerDurations durations;
        EXPECT_EQ(durations.Load("timers.ini", c.id), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(durations.GetDurations(), c.durations);
        }
    }
}

// Adding a step finds its place without walking the chain (the benchmark shows the time); the place is the one
// the walk finds: in front of the endless step, behind a step inserted by time, in a loaded timeline too.
TEST_F(AnimationControllerTest, AddedStepsGoWhereTheWalkWouldPutThem)
{
    // Does the same walk as Values(), but for a controller passed in, as this test uses several.
    const auto values = [](const CAnimationController& timeline)
    {
        std::vector<std::uint32_t> found;
        for (const SAnimationStep* s = timeline.GetFirstStep(); s != timeline.GetEndMarker(); s = s->next)
            found.push_back(s->value);
        return found;
    };
    CAnimationController timeline;
    timeline.AddStep(100, 0, nullptr);
    timeline.AddStep(SAnimationStep::kEndless, 1, nullptr);
    timeline.AddStep(50, 2, nullptr);
    timeline.AddStep(25, 3, nullptr);
    EXPECT_EQ(values(timeline), (std::vector<std::uint32_t>{0, 2, 3, 1}));
    EXPECT_EQ(timeline.TotalDuration(), 175u);
    EXPECT_THROW(timeline.AddStep(SAnimationStep::kEndless, 4, nullptr), CExceptionTimeScale);
    EXPECT_EQ(timeline.GetStepCount(), 4u) << "a refused step changes nothing";
    // The finite steps end at exactly 175, so no gap step is created and the new one goes directly
    // before the endless step. The next AddStep() must then land behind it.
    timeline.InsertStep(175, 5, 5, nullptr);
    timeline.AddStep(5, 6, nullptr);
    EXPECT_EQ(values(timeline), (std::vector<std::uint32_t>{0, 2, 3, 5, 6, 1}));

    std::uint8_t* block = nullptr;
    std::uint32_t size = 0;
    {
        CAnimationController written;
        written.AddStep(SAnimationStep::kEndless, 7, nullptr);
        // The block outlives the controller that wrote it, which goes out of scope here.
        written.SaveTimeline(block, size);
    }
    const std::unique_ptr<std::uint8_t[]> held(block);
    CAnimationController loaded;
    ASSERT_NE(loaded.LoadTimeline(block, size), nullptr);
    // The loaded chain holds just an endless step, so its finite part ends at 0. The insertion at
    // 0 and the following add both go before it, for a total of 30 + 10.
    loaded.InsertStep(0, 30, 8, nullptr);
    loaded.AddStep(10, 9, nullptr);
    EXPECT_EQ(values(loaded), (std::vector<std::uint32_t>{8, 9, 7}));
    EXPECT_EQ(loaded.TotalDuration(), 40u);
}
} // namespace
