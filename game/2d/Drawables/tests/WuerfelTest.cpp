// The die: the faces a roll shows step by step on the timer manager driven by frame times, its one signal, a roll
// during a roll, the mended results outside 1 to 6, a copy of a rolling die and what is drawn.
#include "k2d/Src/Messages.h"

#include "Wuerfel.h"

#include "EntriesFixture.h"
#include "TimerManager.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Counts the timer messages the die gets.
class CTimerCount : public CObject
{
public:
    CTimerCount() : CObject("timers", nullptr) {}
    bool FilterMessage(CObject*, CMessage& message) override
    {
        // The result is false for every message, so the filter counts the timer messages and still
        // lets them through to the die, which needs them to step.
        count += message.GetType() == MSG_TIMER ? 1 : 0;
        return false;
    }
    int count = 0;
};

// The die under test, a counter of its timer messages and a counter of its finished signals, all
// driven by the fixture's timer manager.
class WuerfelTest : public EntriesFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, so the die is made with the fixture's surroundings already in
        // place.
        EntriesFixture::SetUp();
        m_die = std::make_unique<CWuerfel>("S0000_Kneipe_Wuerfeln_Wuerfel_01_Dwb", nullptr, -1);
        m_die->RollFinished.connect([this] { ++m_finished; });
        m_die->AddMessageFilter(&m_timerCount);
    }
    void TearDown() override
    {
        // The die goes before the fixture is taken down and before the counter it holds as a
        // filter. A test that has already reset it loses nothing, as a second reset does nothing.
        m_die.reset();
        EntriesFixture::TearDown();
    }
    // The faces shown after each 100 ms frame until the die rests; at most 20 frames.
    std::vector<int> Faces(CWuerfel& die)
    {
        std::vector<int> faces;
        // The limit turns a die that never rests into a failed comparison instead of an endless
        // loop. The longest run in these tests takes 19 frames.
        for (int frame = 0; frame < 20 && die.IsRolling(); ++frame)
        {
            m_timers.Update(100);
            faces.push_back(die.GetFace());
        }
        return faces;
    }
    // From rest on the face.
    void RestOn(std::uint8_t face)
    {
        m_die->Roll(face);
        Faces(*m_die);
        ASSERT_FALSE(m_die->IsRolling());
        ASSERT_EQ(m_die->GetFace(), face);
        // Cleared after the preparing roll, so that a test counts its own roll alone.
        m_finished = 0;
        m_timerCount.count = 0;
    }

    std::unique_ptr<CWuerfel> m_die;
    CTimerCount m_timerCount;
    int m_finished = 0;
};

TEST_F(WuerfelTest, ANewDieShowsOne)
{
    EXPECT_EQ(m_die->GetFace(), 1);
    EXPECT_EQ(m_die->GetValue(), 1);
    EXPECT_EQ(m_die->GetPassesLeft(), 0);
    EXPECT_FALSE(m_die->IsRolling());
    const std::vector<std::string> expected = {"Mode 7", "Color FFFFFFFF", PartBlit(PART_FACE1, 30, 40)};
    EXPECT_EQ(Only(Draw(*m_die, 30, 40), {"Mode", "Color", "BlitRect"}), expected);
}

TEST_F(WuerfelTest, ARollPassesItsResultOnceAndStopsOnItTheSecondTime)
{
    // A roll ends when its result comes up the second time, and the starting face does not count.
    // From 3 to 4 the first step meets the 4 and six more meet it again, 7 steps; from 1 to 1 it
    // takes two full rounds, 12 steps.
    const struct
    {
        std::uint8_t from;
        std::uint8_t result;
        std::vector<int> faces;
    } cases[] = {
        {1, 1, {2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1}},
        {3, 4, {4, 5, 6, 1, 2, 3, 4}},
        {6, 1, {1, 2, 3, 4, 5, 6, 1}},
        {2, 1, {3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.result));
        RestOn(c.from);
        m_die->Roll(c.result);
        ASSERT_TRUE(m_die->IsRolling());
        EXPECT_EQ(m_die->GetTimer()->interval, 100u);
        EXPECT_EQ(m_die->GetTimer()->userId, 0xFFFFFFFFu);
        EXPECT_TRUE(m_die->GetTimer()->IsRepeating());
        EXPECT_EQ(m_die->GetFace(), c.from) << "the roll starts from the face shown";
        EXPECT_EQ(Faces(*m_die), c.faces);
        EXPECT_EQ(m_finished, 1);
        EXPECT_EQ(m_die->GetPassesLeft(), 0);
        // Time for ten more steps, which a timer left running would use.
        m_timers.Update(1000);
        EXPECT_EQ(m_timerCount.count, static_cast<int>(c.faces.size())) << "no step after the rest";
        EXPECT_EQ(m_timers.GetActiveCount() + m_timers.GetPendingCount(), 0u);
    }
}

TEST_F(WuerfelTest, OneLongFrameFinishesTheRollInThatUpdate)
{
    RestOn(3);
    m_die->Roll(4);
    // 1000 ms hold ten intervals, but 3 to 4 needs seven. The die has to stop its timer inside the
    // update, or the count would be 10.
    m_timers.Update(1000);
    EXPECT_EQ(m_timerCount.count, 7);
    EXPECT_EQ(m_finished, 1);
    EXPECT_FALSE(m_die->IsRolling());
    EXPECT_EQ(m_die->GetFace(), 4);
    m_timers.Update(1000);
    EXPECT_EQ(m_timerCount.count, 7);
}

TEST_F(WuerfelTest, ARollDuringARollKeepsTheTimerAndCountsAgain)
{
    m_die->Roll(3);
    m_timers.Update(100);
    m_timers.Update(100);
    CTimerEntry* timer = m_die->GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(m_die->GetFace(), 3);
    // The second step met the 3 once, so one of the two passes is used up.
    EXPECT_EQ(m_die->GetPassesLeft(), 1);
    // From the shown 3 to 3: every face twice.
    m_die->Roll(3);
    EXPECT_EQ(m_die->GetTimer(), timer);
    // The new roll starts again with two passes, and the 3 already showing is not one of them.
    EXPECT_EQ(m_die->GetPassesLeft(), 2);
    EXPECT_EQ(Faces(*m_die), (std::vector<int>{4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(m_finished, 1);
}

// A result no face meets would roll for ever and never raise the signal.
TEST_F(WuerfelTest, AResultOutsideOneToSixChangesNothing)
{
    for (int result : {0, 7, 255})
    {
        SCOPED_TRACE(result);
        m_die->Roll(static_cast<std::uint8_t>(result));
        EXPECT_FALSE(m_die->IsRolling());
        EXPECT_EQ(m_die->GetValue(), 1);
        EXPECT_EQ(m_die->GetShownFace(), 1);
        EXPECT_EQ(m_die->GetPassesLeft(), 0);
    }
    m_die->Roll(5);
    m_timers.Update(100);
    // Refused in the middle of a roll, it leaves the result 5 and the running timer alone.
    m_die->Roll(0);
    EXPECT_EQ(m_die->GetValue(), 5);
    EXPECT_EQ(m_die->GetShownFace(), 2);
    EXPECT_EQ(m_die->GetPassesLeft(), 2);
    // From 1 to 5 takes ten steps; nine are left, 900 ms of these 2000.
    m_timers.Update(2000);
    EXPECT_EQ(m_die->GetFace(), 5);
    EXPECT_EQ(m_finished, 1);
}

TEST_F(WuerfelTest, ACopyOfARollingDieFinishesByItself)
{
    // After two steps from 1 the die shows 3 and has not met the 4, so the copy takes over both
    // passes.
    m_die->Roll(4);
    m_timers.Update(100);
    m_timers.Update(100);
    CWuerfel copy("Copy", nullptr, -1);
    int copyFinished = 0;
    copy.RollFinished.connect([&] { ++copyFinished; });
    m_die->CopyTo(&copy);
    EXPECT_EQ(copy.GetValue(), 4);
    EXPECT_EQ(copy.GetShownFace(), 3);
    EXPECT_EQ(copy.GetPassesLeft(), 2);
    ASSERT_TRUE(copy.IsRolling());
    // With a timer of its own the copy does not depend on the source staying alive.
    EXPECT_NE(copy.GetTimer(), m_die->GetTimer());
    EXPECT_EQ(copy.GetTimer()->interval, 100u);
    // The source goes; the copy rolls on: 4 is met at once, then 5, 6, 1, 2, 3, 4.
    m_die.reset();
    EXPECT_EQ(Faces(copy), (std::vector<int>{4, 5, 6, 1, 2, 3, 4}));
    EXPECT_EQ(copyFinished, 1);
    EXPECT_FALSE(copy.IsRolling());

    // A copy of a die at rest rests too, also when it was rolling before.
    CWuerfel rest("Rest", nullptr, -1);
    rest.Roll(2);
    ASSERT_TRUE(rest.IsRolling());
    // Copying a resting die also has to end the roll the target was in.
    copy.CopyTo(&rest);
    EXPECT_FALSE(rest.IsRolling());
    EXPECT_EQ(rest.GetFace(), 4);
    EXPECT_EQ(Only(Draw(rest, 0, 0), {"BlitRect"}), (std::vector<std::string>{PartBlit(PART_FACE1 + 3, 0, 0)}));
}

TEST_F(WuerfelTest, ASlotMayRollTheDieAgain)
{
    m_die->RollFinished.connect(
        [this]
        {
            // This slot runs after the counting one from SetUp, so the first finish is seen as 1.
            // Without the condition each finish would start another roll.
            if (m_finished == 1)
                m_die->Roll(2);
        });
    m_die->Roll(6);
    // From 1 the 6 is met after 5 steps and again after 6; from 6 the 2 is met after 2 and again
    // after 6, 19 in all. The roll begun in the slot must already count as rolling when the loop
    // asks next, or the list would end at 11.
    EXPECT_EQ(Faces(*m_die).size(), 5u + 6u + 2u + 6u);
    EXPECT_EQ(m_finished, 2);
    EXPECT_EQ(m_die->GetFace(), 2);
}

TEST_F(WuerfelTest, TheFaceShownIsDrawn)
{
    m_die->Roll(6);
    m_timers.Update(100);
    m_timers.Update(100);
    // Two steps from 1 show the 3, and the parts follow the faces from PART_FACE1, hence the
    // offset 2.
    EXPECT_EQ(Only(Draw(*m_die, 5, 6), {"BlitRect"}), (std::vector<std::string>{PartBlit(PART_FACE1 + 2, 5, 6)}));
}
} // namespace
