// The blinking menu button: its look tick by tick on the simulated clock, its end on the saved look, a change of
// button while it blinks and the widths of its fields.

#include "ScreenTestKit.h"

#include "Button.h"
#include "MenuSlider.h"
#include "TimerManager.h"

#include <algorithm>
#include <list>
#include <string>

using namespace NK2dLib;

namespace
{
class MenuSliderTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        m_button = MakeButton("Symbol");
    }
    void TearDown() override
    {
        for (CButton* button : m_buttons)
            button->Destroy();
        Frame(0);
        ScreenTestKit::TearDown();
    }
    CButton* MakeButton(const std::string& name)
    {
        auto* button = new CButton(name, nullptr, -1);
        button->SetSize(40, 40);
        button->Create();
        m_buttons.push_back(button);
        return button;
    }
    static std::size_t Timers() { return g_pTimerManager->GetActiveCount() + g_pTimerManager->GetPendingCount(); }
    // The button's look after each of n ticks of the interval, as digits.
    std::string Ticks(CButton& button, int n, std::uint32_t interval = 100)
    {
        std::string looks;
        for (int tick = 0; tick < n; ++tick)
        {
            Frame(interval);
            looks += std::to_string(button.GetButtonState());
        }
        return looks;
    }

    CButton* m_button = nullptr;
    std::vector<CButton*> m_buttons;
};
} // namespace

TEST_F(MenuSliderTest, TheLookSwitchesAtEveryTickAndTheLastTickRestoresIt)
{
    CMenuSlider slider;
    slider.SetDrawable(m_button);
    slider.Start(1000, 100);
    EXPECT_EQ(m_button->GetButtonState(), CButton::STATE_HOVER);
    EXPECT_TRUE(slider.IsHighlighted());
    EXPECT_EQ(slider.GetSavedState(), CButton::STATE_NEUTRAL);
    ASSERT_NE(slider.GetTimer(), nullptr);
    EXPECT_EQ(Timers(), 1u);

    EXPECT_EQ(Ticks(*m_button, 9), "131313131");
    EXPECT_EQ(slider.GetRemaining(), 100);
    EXPECT_EQ(Ticks(*m_button, 1), "1") << "the tenth tick ends on the saved look";
    EXPECT_EQ(slider.GetTimer(), nullptr);
    EXPECT_FALSE(slider.IsHighlighted());
    EXPECT_EQ(slider.GetRemaining(), 0);
    Frame(0);
    EXPECT_EQ(Timers(), 0u) << "the timer is gone";
    EXPECT_EQ(Ticks(*m_button, 3), "111");
}

TEST_F(MenuSliderTest, ADurationThatIsNoMultipleOfTheIntervalEndsAtTheTickThatReachesIt)
{
    CMenuSlider slider;
    slider.SetDrawable(m_button);
    slider.Start(250, 100);
    EXPECT_EQ(Ticks(*m_button, 3), "131");
    EXPECT_EQ(slider.GetTimer(), nullptr);
}

TEST_F(MenuSliderTest, AHighlightedButtonAlternatesWithTheNeutralLookAndEndsHighlighted)
{
    m_button->SetState(CButton::STATE_HOVER);
    CMenuSlider slider;
    slider.SetDrawable(m_button);
    slider.Start(500, 100);
    EXPECT_EQ(slider.GetSavedState(), CButton::STATE_HOVER);
    EXPECT_EQ(Ticks(*m_button, 5), "13133");
    EXPECT_EQ(slider.GetTimer(), nullptr);
}

TEST_F(MenuSliderTest, AnotherButtonStopsTheBlinkingAndTheNextStartMakesANewTimer)
{
    CMenuSlider slider;
    slider.SetDrawable(m_button);
    slider.Start(1000, 100);
    EXPECT_EQ(Ticks(*m_button, 2), "13");
    CButton* other = MakeButton("Other");
    slider.SetDrawable(other);
    EXPECT_EQ(slider.GetTimer(), nullptr);
    EXPECT_EQ(slider.GetDrawable(), other);
    Frame(0);
    EXPECT_EQ(Timers(), 0u);
    EXPECT_EQ(Ticks(*m_button, 3), "333") << "the first button is left as it was";

    slider.Start(300, 100);
    EXPECT_NE(slider.GetTimer(), nullptr);
    EXPECT_EQ(Ticks(*other, 3), "131");
}

// The slider kept a plain pointer to its button: a blinking still under way when the button was deleted changed
// the freed button's look at its next tick.
TEST_F(MenuSliderTest, ADestroyedButtonIsForgottenAndEndsTheBlinking)
{
    // The pointer away from the buttons: a button that goes would hand its hover on to the other one.
    MoveMouse(CScreenPoint(600, 500));
    for (bool deleted : {false, true})
    {
        SCOPED_TRACE(deleted ? "deleted" : "destroyed");
        CMenuSlider slider;
        auto* button = new CButton("Gone", nullptr, -1);
        button->SetPosition(200, 200);
        button->SetSize(40, 40);
        button->Create();
        slider.SetDrawable(button);
        slider.Start(1000, 100);
        EXPECT_EQ(Ticks(*button, 1), "1");
        if (deleted)
            delete button;
        else
        {
            button->Destroy();
            Frame(0);
        }
        EXPECT_EQ(slider.GetDrawable(), nullptr);
        EXPECT_EQ(slider.GetTimer(), nullptr);
        EXPECT_FALSE(slider.IsHighlighted());
        EXPECT_EQ(slider.GetRemaining(), 0);
        for (int tick = 0; tick < 3; ++tick)
            Frame(100);
        EXPECT_EQ(Timers(), 0u);
        // Afterwards it blinks a new button as before.
        slider.SetDrawable(m_button);
        slider.Start(300, 100);
        EXPECT_EQ(Ticks(*m_button, 3), "131");
    }
}

// A slider that goes first leaves no filter behind on its button, whose destruction would call it.
TEST_F(MenuSliderTest, ASliderDeletedBeforeItsButtonLeavesItNothing)
{
    CButton* button = MakeButton("Stays");
    {
        CMenuSlider slider;
        slider.SetDrawable(button);
        slider.Start(1000, 100);
        CMenuSlider replaced;
        replaced.SetDrawable(button);
        replaced.SetDrawable(m_button);
    }
    Frame(100);
    // Entries of filters that went are null until the next run of the filters prunes them.
    for (const CButton* watched : {button, m_button})
        if (const std::list<CObject*>* filters = watched->GetMessageFilters())
        {
            EXPECT_EQ(std::count(filters->begin(), filters->end(), nullptr),
                      static_cast<std::ptrdiff_t>(filters->size()));
        }
}

TEST_F(MenuSliderTest, AStartWhileBlinkingResetsTheOneTimer)
{
    CMenuSlider slider;
    slider.SetDrawable(m_button);
    slider.Start(1000, 100);
    CTimerEntry* timer = slider.GetTimer();
    EXPECT_EQ(Ticks(*m_button, 1), "1");
    slider.Start(200, 50);
    EXPECT_EQ(slider.GetTimer(), timer);
    EXPECT_EQ(Timers(), 1u);
    EXPECT_EQ(Ticks(*m_button, 4, 50), "1311") << "the state at the second start is the saved one";
    EXPECT_EQ(slider.GetTimer(), nullptr);
}

TEST_F(MenuSliderTest, WithoutAButtonNothingStarts)
{
    CMenuSlider slider;
    slider.Start(1000, 100);
    EXPECT_EQ(slider.GetTimer(), nullptr);
    EXPECT_EQ(Timers(), 0u);
    EXPECT_EQ(slider.GetRemaining(), 0);
    EXPECT_FALSE(slider.IsHighlighted());
}

TEST_F(MenuSliderTest, TheDurationKeepsSixteenBitsAndTheStepFifteen)
{
    CMenuSlider slider;
    slider.SetDrawable(m_button);
    slider.Start(70000, 0x8000 + 100);
    EXPECT_EQ(slider.GetRemaining(), 70000 - 65536);
    EXPECT_EQ(slider.GetStep(), 100);
    EXPECT_TRUE(slider.IsHighlighted());
}
