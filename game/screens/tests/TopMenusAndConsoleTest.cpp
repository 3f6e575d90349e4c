// The top menus and the console over the sample world's layouts, headless: the packing of the present buttons
// and the scroll object that carries them, the check buttons' symbols, the blinking of the first two buttons, the
// per-frame update and a layout without a button; the chat lines cloned from their template, their widths, their
// stack above the console, their timers and the limit of the stack, and the focus signal.

#include "ScreenTestKit.h"

#include "Button.h"
#include "CenterButton.h"
#include "EditBox.h"
#include "EngineRenderers.h"
#include "Font.h"
#include "KonsoleScreen.h"
#include "ScrollObject.h"
#include "TextBox.h"
#include "TimerManager.h"
#include "TopMenusScreen.h"
#include "TutorialScreen.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
using NSampleWorld::SScreenLayout;

// Holds at most one bar in menus. A test mounts any layouts of its own first and then calls Open,
// or builds the bar itself when its layout is not the usual one. The helpers read positions and
// widths back from the live buttons, so the expected numbers follow the sample layout instead of
// repeating it.
class TopMenusTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // Id 4621 is the one that button 5 carries as its tooltip.
        LoadTexts({{4621}});
        MountSampleWorld();
    }
    // After any mount of the test's own: the archives stay put while the bar holds their resources.
    void Open()
    {
        // A failed ASSERT in here leaves only Open, not the test that called it, so the test body
        // would still run on.
        menus = std::make_unique<CTopMenusScreen>(1);
        menus->Init(nullptr);
        ASSERT_NE(menus->GetScreen(), nullptr);
        // Passing false puts the scroll object at 0 and the slide state at 1, so the tests start
        // from a bar at rest.
        menus->SetScrollState(false);
    }
    void TearDown() override
    {
        // The check covers a test that failed before it made a bar. The bar is closed and
        // destroyed first, then a frame of no length runs, and only then does the kit take its own
        // things down.
        if (menus)
            menus->Close();
        menus.reset();
        Frame(0);
        ScreenTestKit::TearDown();
    }

    std::int32_t Width(int index) const { return menus->GetButton(index)->GetRect().Width(); }
    // The order is that of the present list, which is the order of adding and not of the indices:
    // after 0, 6 and a re-added 1, the third entry belongs to button 1.
    std::vector<std::int32_t> Xs() const
    {
        std::vector<std::int32_t> xs;
        for (int index : menus->GetShownButtons())
            xs.push_back(menus->GetButton(index)->GetPosition().x);
        return xs;
    }

    std::unique_ptr<CTopMenusScreen> menus;
};

class KonsoleTest : public ScreenTestKit
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which is why
    // TearDown checks console for null.
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        MountSampleWorld();
        console = std::make_unique<CKonsoleScreen>(1);
        console->Init(nullptr);
        ASSERT_NE(console->GetScreen(), nullptr);
        ASSERT_NE(console->GetEditBox(), nullptr);
        // The expected line positions count upwards from this y, so the console must be placed
        // before a test adds lines.
        console->MoveTo({0, kConsoleY});
        console->SetVisible(true);
        Frame(0);
    }
    void TearDown() override
    {
        if (console)
            console->Close();
        console.reset();
        Frame(0);
        ScreenTestKit::TearDown();
    }

    // Newest first, because AddLine puts its line at the front of the list.
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const CKonsoleScreen::SLine& line : console->GetLines())
            texts.push_back(line.text);
        return texts;
    }
    // Runs in the same newest-first order as Texts. A line without a drawable gives -1, so a
    // comparison fails instead of following a null pointer.
    std::vector<std::int32_t> Ys() const
    {
        std::vector<std::int32_t> ys;
        for (const CKonsoleScreen::SLine& line : console->GetLines())
            ys.push_back(line.drawable ? line.drawable->GetPosition().y : -1);
        return ys;
    }
    // A clone's children carry the clone's own window name in front of the template's child name,
    // so a search by the joined name finds this line's box and no other line's. The line must have
    // a drawable; the cast gives null if the box is missing or of another class.
    static const CTextBox* TextBoxOf(const CKonsoleScreen::SLine& line)
    {
        return dynamic_cast<const CTextBox*>(
            g_pWindowManager->FindDrawable(line.drawable->GetWindowName() + "S0000_Chat_Zeile_Txt"));
    }
    static const CDrawable* BackgroundOf(const CKonsoleScreen::SLine& line)
    {
        return g_pWindowManager->FindDrawable(line.drawable->GetWindowName() + "S0000_Chat_Zeile_BG");
    }

    // With the console at 500, line n counted from 0 at the newest stands at 500 - (n + 1) *
    // (kLine + 2): one line height and a gap of 2 for each line up to and including itself.
    static constexpr std::int32_t kConsoleY = 500;
    static constexpr std::int32_t kLine = NSampleWorld::ConsoleLayout::kLineHeight;
    std::unique_ptr<CKonsoleScreen> console;
};

// Each byte becomes one UTF-16 unit without any decoding, so this is right for ASCII texts only.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
} // namespace

using SampleLayoutTest = ScreenTestKit;

TEST_F(SampleLayoutTest, TheTopMenusConsoleAndTutorialHoldEveryControl)
{
    ExpectCompleteLayout([] { return new CTopMenusScreen(1); });
    ExpectCompleteLayout([] { return new CKonsoleScreen(1); });
    ExpectCompleteLayout([] { return new CTutorialScreen(1); });
}

TEST_F(TopMenusTest, InitHidesTheButtonsAndGivesEachItsSymbol)
{
    Open();
    ASSERT_NE(menus->GetScroller(), nullptr);
    EXPECT_EQ(menus->GetScroller()->GetWindowName(), "TopMenuScroller");
    EXPECT_EQ(menus->GetScreen()->GetParent(), menus->GetScroller()) << "the bar rides in the scroll object";
    // The entries stand in button order. Button 3 starts at 24, its unchecked symbol, while button
    // 5 starts at 26, which is the symbol it also has when checked; unchecking it through
    // SetChecked gives 18.
    const std::int32_t symbols[] = {11, 12, 18, 24, 10, 26, 14};
    for (int index = 0; index < CTopMenusScreen::ButtonCount; ++index)
    {
        ASSERT_NE(menus->GetButton(index), nullptr) << index;
        // Two separate states are checked: the drawable's visible flag here, and below it the
        // bar's own list of present buttons, for which GetShownButton gives null.
        EXPECT_FALSE(menus->GetButton(index)->IsVisible()) << index;
        EXPECT_EQ(menus->GetButtonSymbol(index), symbols[index]) << index;
        EXPECT_EQ(menus->GetShownButton(index), nullptr) << index;
        const auto* centre = dynamic_cast<const CCenterButton*>(menus->GetButton(index));
        ASSERT_NE(centre, nullptr);
        EXPECT_TRUE(centre->IsSymbolShown()) << "the sample data has symbol " << symbols[index];
    }
    EXPECT_EQ(menus->GetButton(5)->GetTooltipId(), 4621u);
    const auto* arrow = dynamic_cast<const CCenterButton*>(menus->GetArrow());
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->IsSymbolShown());
    EXPECT_EQ(arrow->GetSymbolPosition(), (CScreenPoint{11, 12}));
    // Only buttons 0 and 1 have a blinker, which is why BlinkButton ignores other indices.
    EXPECT_EQ(menus->GetBlinker(0).GetDrawable(), menus->GetButton(0));
    EXPECT_EQ(menus->GetBlinker(1).GetDrawable(), menus->GetButton(1));
}

TEST_F(TopMenusTest, ThePresentButtonsArePackedFromX15AndTheScrollerCoversThem)
{
    Open();
    // The buttons added are not neighbours by index, so a bar that kept room for absent ones would
    // put button 6 too far right.
    for (int index : {0, 1, 6})
        menus->ShowButton(index, true);
    const std::int32_t w0 = Width(0);
    const std::int32_t w1 = Width(1);
    const std::int32_t w6 = Width(6);
    EXPECT_EQ(Xs(), (std::vector<std::int32_t>{15, 15 + w0, 15 + w0 + w1}));
    // The left margin of 15 counts towards the bar's width, and the buttons follow each other
    // without a gap.
    const std::int32_t x = 15 + w0 + w1 + w6;
    const std::int32_t h = menus->GetButton(6)->GetRect().Height();
    EXPECT_EQ(menus->GetScreen()->GetPosition(), (CScreenPoint{0, 0}));
    EXPECT_EQ(menus->GetScreen()->GetRect().Width(), x);
    EXPECT_EQ(menus->GetScreen()->GetRect().Height(), h);
    const CScrollObject& scroller = *menus->GetScroller();
    EXPECT_EQ(scroller.GetPosition(), 0);
    // The range counts the positions 0 to x, so the last one, range - 1, equals the bar's whole
    // width.
    EXPECT_EQ(scroller.GetRange(), x + 1);
    EXPECT_EQ(scroller.GetOrientation(), CScrollObject::ORIENTATION_HORIZONTAL);
    EXPECT_EQ(scroller.GetInterval(), 10u);
    EXPECT_EQ(scroller.GetStep(), 1);
    // The scroller clips to its rectangle: it covers the bar at the top left.
    EXPECT_EQ(static_cast<const CDrawable&>(scroller).GetPosition(), (CScreenPoint{0, 0}));
    EXPECT_EQ(scroller.GetRect().Width(), x);
    EXPECT_EQ(scroller.GetRect().Height(), h);
    for (int index : {0, 1, 6})
    {
        EXPECT_TRUE(menus->GetButton(index)->IsVisible());
        EXPECT_TRUE(menus->GetButton(index)->IsEnabled());
        EXPECT_EQ(menus->GetShownButton(index), menus->GetButton(index));
    }

    // The odd place is a marker: if showing a present button laid the row out again, button 1
    // would jump back to 15 + w0.
    menus->GetButton(1)->SetPosition(300, 7);
    menus->ShowButton(1, true);
    EXPECT_EQ(menus->GetShownButtons(), (std::vector<int>{0, 1, 6})) << "shown again: nothing changes";
    EXPECT_EQ(menus->GetButton(1)->GetPosition(), (CScreenPoint{300, 7})) << "not laid out again";
    // Taking a button away does lay out the row: button 6 moves from 15 + w0 + w1 to 15 + w0, and
    // the bar shrinks by w1.
    menus->ShowButton(1, false);
    EXPECT_EQ(menus->GetShownButtons(), (std::vector<int>{0, 6}));
    EXPECT_EQ(Xs(), (std::vector<std::int32_t>{15, 15 + w0})) << "the gap closes";
    EXPECT_FALSE(menus->GetButton(1)->IsVisible());
    EXPECT_EQ(menus->GetShownButton(1), nullptr);
    EXPECT_EQ(menus->GetScreen()->GetRect().Width(), 15 + w0 + w6);
    // A button shown again joins the end of the list, so the order is now 0, 6, 1 and button 1
    // stands behind button 6.
    menus->ShowButton(1, true);
    EXPECT_EQ(Xs(), (std::vector<std::int32_t>{15, 15 + w0, 15 + w0 + w6})) << "in the order they were added";

    // Indices outside 0 to 6 must leave the list as it is.
    menus->ShowButton(7, true);
    menus->ShowButton(-1, true);
    EXPECT_EQ(menus->GetShownButtons(), (std::vector<int>{0, 6, 1}));
}

TEST_F(TopMenusTest, SetScrollStateSlidesOnlyFromTheLastPosition)
{
    Open();
    for (int index : {0, 6})
        menus->ShowButton(index, true);
    CScrollObject& scroller = *menus->GetScroller();
    // The states seen here are 1 for resting at position 0, 0 once the last position is reached,
    // and 3 while sliding back. SetScrollState(true) starts a slide from state 0 only.
    EXPECT_EQ(menus->GetSlideState(), 1);
    menus->SetScrollState(true);
    EXPECT_EQ(menus->GetSlideState(), 1) << "at rest at 0 nothing starts";
    EXPECT_EQ(scroller.GetTimer(), nullptr);

    // A jump to the last position is enough to change the state; the bar need not have slid there.
    scroller.JumpTo(scroller.GetRange() - 1);
    EXPECT_EQ(menus->GetSlideState(), 0) << "the last position reached";
    menus->SetScrollState(true);
    EXPECT_EQ(menus->GetSlideState(), 3);
    EXPECT_EQ(scroller.GetMode(), CScrollObject::MODE_LEFT);
    // The slide back runs at its own speed, 2 positions every 5 ms, instead of the 1 every 10 ms
    // set when the row is laid out.
    EXPECT_EQ(scroller.GetInterval(), 5u);
    EXPECT_EQ(scroller.GetStep(), 2);
    // A speed of the test's own serves as a marker: a second start would set the interval to 5
    // again.
    scroller.SetSpeed(7, 1);
    menus->SetScrollState(true);
    EXPECT_EQ(scroller.GetInterval(), 7u) << "sliding already: nothing starts";
    EXPECT_EQ(menus->GetSlideState(), 3);

    // The limit of 400 frames ends the loop even if the slide never arrives; the checks below then
    // fail instead of the test hanging.
    for (int frame = 0; frame < 400 && menus->GetSlideState() == 3; ++frame)
        Frame(7);
    EXPECT_EQ(menus->GetSlideState(), 1);
    EXPECT_EQ(scroller.GetPosition(), 0);
    EXPECT_EQ(menus->GetButton(0)->GetPosition().x, 15) << "the bar stands at its place again";
    EXPECT_EQ(menus->GetScreen()->GetPosition(), (CScreenPoint{0, 0}));

    scroller.JumpTo(scroller.GetRange() - 1);
    // No frame runs between this call and the checks, so the return to 0 must happen at once and
    // not as a slide.
    menus->SetScrollState(false);
    EXPECT_EQ(menus->GetSlideState(), 1);
    EXPECT_EQ(scroller.GetPosition(), 0) << "false jumps back to 0";
}

TEST_F(TopMenusTest, SetCheckedAnswersForPresentButtonsAndGivesTheTogglesTheirSymbols)
{
    Open();
    // The result says whether the button is present, not whether it took the state: push button 0
    // below answers true and still stays unchecked.
    EXPECT_FALSE(menus->SetChecked(3, true)) << "absent";
    EXPECT_FALSE(menus->SetChecked(9, true));
    menus->ShowButton(0, true);
    EXPECT_TRUE(menus->SetChecked(0, true)) << "a push button";
    EXPECT_FALSE(menus->GetButton(0)->IsChecked());
    EXPECT_EQ(menus->GetButton(0)->GetButtonState(), CButton::STATE_NEUTRAL);

    menus->ShowButton(3, true);
    EXPECT_EQ(menus->GetButtonSymbol(3), 24) << "the boarding toggle starts unchecked";
    menus->ShowButton(5, true);
    struct SCase
    {
        int index;
        bool checked;
        std::int32_t symbol;
    };
    // Each toggle is checked first and then unchecked, so both directions are real changes. The
    // symbols go 25 and 24 for button 3, and 26 and 18 for button 5.
    for (const SCase& c : {SCase{3, true, 25}, SCase{3, false, 24}, SCase{5, true, 26}, SCase{5, false, 18}})
    {
        EXPECT_TRUE(menus->SetChecked(c.index, c.checked));
        const CButton& button = *menus->GetButton(c.index);
        EXPECT_EQ(button.IsChecked(), c.checked) << c.index;
        EXPECT_EQ(button.GetButtonState(), c.checked ? CButton::STATE_PRESSED : CButton::STATE_NEUTRAL) << c.index;
        EXPECT_EQ(menus->GetButtonSymbol(c.index), c.symbol) << c.index << " " << c.checked;
    }

    // The player's toggle reaches the controller's slot, and the symbol follows it.
    menus->ConnectButtonToggled(3, m_slots.Slot1<bool>("boarding"));
    // Setting the state from code must not reach the controller's slot: the record read after the
    // click holds the click's entry alone. Since the button is checked by now, that click unchecks
    // it and reports 0.
    menus->SetChecked(3, true);
    menus->SetChecked(3, true);
    Frame(0);
    ClickOn(*menus->GetButton(3));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"boarding 0"}) << "one slot, however often checked";
    EXPECT_EQ(menus->GetButtonSymbol(3), 24);
    ClickOn(*menus->GetButton(3));
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"boarding 1"});
    EXPECT_EQ(menus->GetButtonSymbol(3), 25);

    // A disabled check button keeps the state for when it is enabled again.
    menus->SetButtonEnabled(5, false);
    EXPECT_FALSE(menus->GetButton(5)->IsEnabled());
    menus->SetChecked(5, true);
    menus->SetButtonEnabled(5, true);
    EXPECT_EQ(menus->GetButton(5)->GetButtonState(), CButton::STATE_PRESSED);
    // Button 2 was never shown, so the call must not touch its enabled flag, which is still true
    // from Init.
    menus->SetButtonEnabled(2, false);
    EXPECT_TRUE(menus->GetButton(2)->IsEnabled()) << "an absent button is left alone";
}

TEST_F(TopMenusTest, BlinkButtonBlinksTheFirstTwoButtonsForTheDuration)
{
    Open();
    menus->ShowButton(0, true);
    menus->ShowButton(1, true);
    menus->BlinkButton(2, 1000);
    menus->BlinkButton(-1, 1000);
    EXPECT_EQ(menus->GetBlinker(0).GetTimer(), nullptr);
    EXPECT_EQ(menus->GetBlinker(1).GetTimer(), nullptr);
    EXPECT_EQ(menus->GetButton(1)->GetButtonState(), CButton::STATE_NEUTRAL) << "other values do nothing";

    menus->BlinkButton(1, 1000);
    EXPECT_EQ(menus->GetBlinker(0).GetTimer(), nullptr);
    int switches = 0;
    std::int32_t state = menus->GetButton(1)->GetButtonState();
    // Blinking begins with an immediate switch to the hover look, before any frame runs, so that
    // switch is not among those counted below.
    EXPECT_EQ(state, CButton::STATE_HOVER);
    // Runs 500 ms past the end so that a blinker that does not stop would be noticed. The look
    // switches at 100, 200 and so on up to 900 ms, which makes nine; at 1000 ms the blinking ends.
    for (int ms = 0; ms < 1500; ms += 10)
    {
        Frame(10);
        const std::int32_t now = menus->GetButton(1)->GetButtonState();
        // The timer must still be alive for a change to count, so restoring the neutral look at
        // the end is not taken for a tenth switch.
        if (now != state && menus->GetBlinker(1).GetTimer())
            ++switches;
        state = now;
    }
    EXPECT_EQ(switches, 9) << "every 100 ms, nine switches before the end";
    EXPECT_EQ(menus->GetButton(1)->GetButtonState(), CButton::STATE_NEUTRAL) << "its own look back";
    EXPECT_EQ(menus->GetBlinker(1).GetTimer(), nullptr);

    // This blinker is left running on purpose of the flow: TearDown closes the bar while its timer
    // is still alive.
    menus->BlinkButton(0, 300);
    EXPECT_NE(menus->GetBlinker(0).GetTimer(), nullptr);
    EXPECT_EQ(menus->GetButton(0)->GetButtonState(), CButton::STATE_HOVER);
}

TEST_F(TopMenusTest, UpdateEmitsForPresentVisibleButtonsWithAnUpdateSlot)
{
    Open();
    // The two sets overlap only in 0 and 4: button 2 has a slot but is absent, and button 1 is
    // present but has no slot, so neither may appear in the record.
    for (int index : {0, 2, 4})
        menus->ConnectButtonUpdate(index, m_slots.Slot("update " + std::to_string(index)));
    for (int index : {0, 1, 4})
        menus->ShowButton(index, true);
    menus->Update();
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"update 0", "update 4"}));
    // This hides the drawable directly and not through ShowButton, so button 4 stays in the
    // present list and is passed over for its visible flag alone.
    menus->GetButton(4)->SetVisible(false);
    menus->Update();
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"update 0"});

    // A slot that closes the bar's buttons while the bar emits.
    menus->ConnectButtonUpdate(1, SigC::Slot0<void>([this] { menus->CloseAll(); }));
    // The walk goes 0, 1, 4. Button 0 reports, then the slot of button 1 empties the list that is
    // being walked, so Update must cope with the list changing under it and must not go on to
    // report button 4.
    menus->Update();
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"update 0"});
    EXPECT_TRUE(menus->GetShownButtons().empty());
    for (int index = 0; index < CTopMenusScreen::ButtonCount; ++index)
        EXPECT_FALSE(menus->GetButton(index)->IsVisible()) << index;
    // CloseAll keeps the buttons themselves, so one can be shown again, but its old update slot
    // must not fire.
    menus->ShowButton(0, true);
    menus->Update();
    EXPECT_TRUE(m_slots.Take().empty()) << "closing lets go of the update slots";
}

TEST_F(TopMenusTest, APushButtonsClickReachesItsSlotOnceAfterEveryNewView)
{
    Open();
    for (int view = 0; view < 3; ++view)
    {
        // Each pass connects the click slot again. CloseAll must drop the former connection, or
        // the second pass would record two entries and the third pass three.
        menus->CloseAll();
        menus->ConnectButtonClicked(6, m_slots.Slot("options"));
        menus->ShowButton(6, true);
        menus->BringToFront();
        Frame(0);
        ClickOn(*menus->GetButton(6));
        EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"options"}) << view;
    }
}

TEST_F(TopMenusTest, ALayoutWithoutButtonFourEndsInitAndLaterCallsDoNothing)
{
    std::vector<SScreenLayout> screens = NSampleWorld::TopMenuScreens();
    SScreenLayout& layout = screens[0];
    // The code below edits the first layout by position, so the test stops here if the order of
    // the sample's list changes.
    ASSERT_EQ(layout.file, "TOPMENUS_800x600.screen");
    auto& children = layout.root.children;
    const auto four =
        std::find_if(children.begin(), children.end(),
                     [](const SScreenDrawable& child) { return child.windowName == "TM_SeabattleKampfAbbrechen"; });
    // Erasing at the end iterator is undefined, so a renamed button has to stop the test first.
    ASSERT_NE(four, children.end());
    children.erase(four);
    MountScreens({layout});
    menus = std::make_unique<CTopMenusScreen>(1);
    menus->Init(nullptr);
    ASSERT_NE(menus->GetScreen(), nullptr);
    // Init looks the buttons up in index order and stops at the first one it cannot find: 0 to 3
    // are set, while 5 and 6 stay null although the layout still has them.
    for (int index : {0, 1, 2, 3})
        EXPECT_NE(menus->GetButton(index), nullptr) << index;
    for (int index : {4, 5, 6})
        EXPECT_EQ(menus->GetButton(index), nullptr) << index;
    EXPECT_EQ(menus->GetBlinker(0).GetDrawable(), nullptr) << "Init ended before the blinkers";
    // A slot is connected for a button that has no drawable; the Update below must record nothing
    // for it.
    menus->ConnectButtonUpdate(6, m_slots.Slot("update"));
    for (int index : {4, 5, 6})
    {
        menus->ShowButton(index, true);
        EXPECT_EQ(menus->GetShownButton(index), nullptr);
        EXPECT_FALSE(menus->SetChecked(index, true));
    }
    EXPECT_TRUE(menus->GetShownButtons().empty());
    // Button 0 exists, but its blinker never got a drawable, so this call must do nothing.
    menus->BlinkButton(0, 1000);
    menus->Update();
    menus->SetScrollState(true);
    EXPECT_TRUE(m_slots.Take().empty());
    menus->ShowButton(0, true);
    EXPECT_EQ(Xs(), std::vector<std::int32_t>{15}) << "a button it found still works";
}

// Without its layout the bar's scroll object is never created, so the window manager would never delete it: the
// screen takes it down itself, on Close and when it goes without one.
class TopMenusWithoutLayoutTest : public ScreenTestKit
{
};

// The fixture mounts no layouts, so Init creates the scroll object, hangs it under the parent and
// then finds no screen to load.
TEST_F(TopMenusWithoutLayoutTest, ABarWhoseLayoutIsMissingLeavesNothingUnderItsParent)
{
    CDrawable parent("TopMenusParent", nullptr, -1);
    const auto children = [&parent] { return parent.GetChildren() ? parent.GetChildren()->size() : 0u; };
    // The first pass closes the bar before destroying it, the second only destroys it; the parent
    // must lose its child either way.
    for (bool close : {true, false})
    {
        auto bar = std::make_unique<CTopMenusScreen>(1);
        bar->Init(&parent);
        EXPECT_EQ(bar->GetScreen(), nullptr);
        ASSERT_NE(bar->GetScroller(), nullptr) << "the scroll object comes before its layout";
        EXPECT_EQ(children(), 1u);
        if (close)
            bar->Close();
        bar.reset();
        EXPECT_EQ(children(), 0u) << (close ? "closed" : "destroyed");
        Frame(0);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The console

TEST_F(KonsoleTest, ALineIsACloneOfTheTemplateAsWideAsItsTextAndStandsAboveTheConsole)
{
    // The earlier lines stay in the stack, yet the newest is expected at the same place in each
    // pass, since older lines move up to make room.
    for (const std::string text : {"", "hello", "a longer chat line"})
    {
        console->AddLine(Wide(text), 5000, false);
        const CKonsoleScreen::SLine& line = console->GetLines().front();
        ASSERT_NE(line.drawable, nullptr);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the name begins with this prefix.
        EXPECT_EQ(line.drawable->GetWindowName().rfind("ChatZeile_", 0), 0u) << line.drawable->GetWindowName();
        EXPECT_EQ(line.drawable->GetParent(), nullptr) << "a line of its own";
        const CTextBox* box = TextBoxOf(line);
        const CDrawable* background = BackgroundOf(line);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(box->GetText(), Wide(text));
        ASSERT_NE(box->GetFont(), nullptr);
        // The frame test measures on the device; here the empty text's 5 pixels are what is certain.
        const std::int32_t measured = box->GetFont()->GetTextWidth(g_pRenderer2D, Wide(text).c_str());
        // Whatever the font measures, an empty text has no width, which leaves just the margin of
        // 5.
        if (text.empty())
            EXPECT_EQ(box->GetRect().Width(), 5);
        EXPECT_EQ(box->GetRect().Width(), measured + 5) << text;
        EXPECT_EQ(background->GetRect().Width(), measured + 5) << text;
        EXPECT_EQ(box->GetRect().Height(), kLine - 4) << "each keeps its own height";
        EXPECT_EQ(background->GetRect().Height(), kLine);
        EXPECT_EQ(line.drawable->GetPosition(), (CScreenPoint{0, kConsoleY - 2 - kLine})) << "right above, 2 apart";
    }
    // Each new line moves the older ones up by kLine + 2, so the first line added ends three such
    // steps above the console.
    EXPECT_EQ(Ys(),
              (std::vector<std::int32_t>{kConsoleY - 2 - kLine, kConsoleY - 4 - 2 * kLine, kConsoleY - 6 - 3 * kLine}));
    // Each line has names of its own.
    std::vector<std::string> names;
    for (const CKonsoleScreen::SLine& line : console->GetLines())
        names.push_back(line.drawable->GetWindowName());
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so the names had to be sorted; getting the
    // end back means that no two are equal.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST_F(KonsoleTest, AFullStackGivesItsOldestExpiringLineAwayButNoStickyOne)
{
    ASSERT_EQ(console->GetMaxLines(), 6u) << "outside display mode 1";
    // The seventh line goes beyond the limit of six, so t0, the oldest, gives way to t6.
    for (int i = 0; i < 7; ++i)
        console->AddLine(Wide("t" + std::to_string(i)), 5000, false);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"t6", u"t5", u"t4", u"t3", u"t2", u"t1"})) << "the seventh";
    EXPECT_EQ(console->GetLineCount(), 6u);
    console->RemoveTimedLines();
    EXPECT_TRUE(Texts().empty());

    // Sticky lines never give way, so the stack grows past its limit when it holds nothing else.
    for (int i = 0; i < 7; ++i)
        console->AddLine(Wide("s" + std::to_string(i)), 0, true);
    EXPECT_EQ(console->GetLineCount(), 7u) << "seven sticky lines all stay";
    // There is no expiring line to remove yet, so this makes eight. The ninth then finds the
    // eighth as the only expiring one and replaces it, which keeps the count at eight.
    console->AddLine(u"eighth", 5000, false);
    EXPECT_EQ(console->GetLineCount(), 8u) << "an eighth is added as well";
    console->AddLine(u"ninth", 5000, false);
    EXPECT_EQ(Texts().size(), 8u);
    EXPECT_EQ(Texts().front(), u"ninth") << "the eighth gave way";
    EXPECT_EQ(Texts().back(), u"s0");
    console->RemoveStickyLines();
    EXPECT_EQ(Texts(), std::vector<std::u16string>{u"ninth"});
}

TEST_F(KonsoleTest, AnExpiringLineGoesAfterItsTimeAndTheOthersStayPutUntilTheNextLayout)
{
    console->AddLine(u"old sticky", 0, true);
    console->AddLine(u"short", 1000, false);
    // Neither sticky nor timed: a duration of 0 means that the line gets no timer, not that it
    // goes at once.
    console->AddLine(u"stays", 0, false);
    std::vector<bool> timed;
    for (const CKonsoleScreen::SLine& line : console->GetLines())
        timed.push_back(line.timer != nullptr);
    EXPECT_EQ(timed, (std::vector<bool>{false, true, false})) << "only the line with a time has a timer";
    // Entry 1 is the place of the short line; after it expires, that place stays empty.
    const std::vector<std::int32_t> before = Ys();
    // The two frames stand on either side of the limit: 999 ms must leave the line, and the
    // thousandth takes it.
    Frame(999);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"stays", u"short", u"old sticky"}));
    Frame(1);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"stays", u"old sticky"}));
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{before[0], before[2]})) << "nothing moves";
    for (int second = 0; second < 30; ++second)
        Frame(1000);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"stays", u"old sticky"})) << "a line of time 0 stays";

    // The change of visibility closes the gap, so the remaining two stand directly above each
    // other again.
    console->SetVisible(false);
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{kConsoleY - 2 - kLine, kConsoleY - 4 - 2 * kLine}))
        << "a change of visibility lays them out";
    console->AddLine(u"long", 70000, false);
    // 70000 does not fit in 16 bits, so the line gets 70000 - 65536 = 4464 ms.
    EXPECT_EQ(console->GetLines().front().duration, 70000 & 0xFFFF) << "16 bits of the duration";
    console->Close();
    EXPECT_TRUE(console->GetLines().empty());
    // The line's timer goes with it: its time passing reaches no console that is gone.
    console.reset();
    // The frame is longer than the 4464 ms the last line had, so its timer would fire here if it
    // had outlived the console.
    Frame(5000);

}

TEST_F(KonsoleTest, TheInputLineSignalsEnterAndFocusLeftAndHidingClearsTheFocus)
{
    console->EnterPressed.connect(m_slots.Slot("enter"));
    console->FocusLeft.connect(m_slots.Slot("left"));
    console->SetEditText(u"");
    console->FocusEdit();
    EXPECT_TRUE(m_slots.Take().empty()) << "the input line's own focus";
    // The newline raises the Enter signal and does not become part of the text, which stays "hi".
    Type("hi\n");
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"enter"});
    EXPECT_EQ(console->GetEditText(), u"hi");
    // The caret is put at the end of the old two-letter text; the new text has one letter, so an
    // unchanged caret would lie beyond it.
    console->GetEditBox()->caretIndex = 2;
    console->SetEditText(u"x");
    EXPECT_EQ(console->GetEditText(), u"x");
    EXPECT_EQ(console->GetEditBox()->caretIndex, 1u) << "the cursor back at the text's end";

    // The line is here only to provide another drawable that can take the focus from the input
    // line.
    console->AddLine(u"line", 0, true);
    Frame(0);
    const_cast<CDrawable*>(BackgroundOf(console->GetLines().front()))->SetFocus();
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"left"}) << "another drawable took the focus";

    console->FocusEdit();
    // Makes sure that something has the focus, since otherwise the negative index after hiding
    // would prove nothing.
    ASSERT_GE(g_pWindowManager->GetFocusIndex(), 0);
    console->SetVisible(false);
    EXPECT_FALSE(console->IsVisible());
    EXPECT_LT(g_pWindowManager->GetFocusIndex(), 0) << "hidden, nothing has the focus";
    // Hiding the console twice must not upset its state: one call is enough to show it again.
    console->SetVisible(false);
    console->SetVisible(true);
    EXPECT_TRUE(console->IsVisible());
}
