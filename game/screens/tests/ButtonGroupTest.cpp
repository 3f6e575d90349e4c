// The radio group of buttons: adding, clicks through the window manager, selecting, values, the cycling key and
// members destroyed under it.

#include "ScreenTestKit.h"

#include "Button.h"
#include "ButtonGroup.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Fixture for the radio group tests. Buttons are made as children of one panel and handed to a
// group by plain pointer, so the group can go while its members live on, and a member can be
// destroyed while the group stays. Clicks and keys come in through the kit, and the signals are
// read back from m_slots as text such as "selected 2".
class ButtonGroupTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        // The window manager deletes it at the frame after its destruction.
        m_panel = new CDrawable("Panel", nullptr, -1);
        m_panel->SetSize(800, 600);
        m_panel->Create();
    }
    void TearDown() override
    {
        // The group goes while its members still exist. The panel follows, and the frame has to
        // run before the kit's own teardown, because that frame is what deletes the panel.
        m_group.reset();
        m_panel->Destroy();
        Frame(0);
        ScreenTestKit::TearDown();
    }

    // Buttons of the panel side by side, 60 x 20 each, check buttons unless told otherwise; the group takes them
    // in order and writes its signals down.
    std::vector<CButton*> Fill(int count, std::int32_t type = CButton::TYPE_CHECK)
    {
        std::vector<CButton*> buttons;
        for (int i = 0; i < count; ++i)
            buttons.push_back(MakeButton(type));
        // A second call in the same test replaces the group, so the previous one is deleted here
        // while its buttons stay on the panel. The slot is connected only after the members are
        // in, so the record starts with a filled group.
        m_group = std::make_unique<ButtonGroup>();
        for (CButton* button : buttons)
            m_group->AddButton(button);
        m_group->selectionChanged.connect(m_slots.Slot1<std::int32_t>("selected"));
        return buttons;
    }
    CButton* MakeButton(std::int32_t type = CButton::TYPE_CHECK)
    {
        auto* button = new CButton("B" + std::to_string(m_made), m_panel, -1);
        button->SetType(type);
        button->SetSize(60, 20);
        // The counter runs on across calls, which gives each button its own name and place: the
        // third is "B2" at x = 10 + 70 * 2 = 150. The eleventh ends at 770, and a twelfth would
        // reach past the panel's width of 800, so keep the buttons a test clicks among the first
        // eleven.
        button->SetPosition(10 + 70 * m_made++, 10);
        button->Create();
        return button;
    }
    // The pressed members as a word of 0 and 1, first member first.
    static std::string Looks(const std::vector<CButton*>& buttons)
    {
        std::string looks;
        // A member counts as 1 only when the check flag and the pressed state agree; either one
        // alone gives 0.
        for (const CButton* button : buttons)
            looks += button->IsChecked() && button->GetButtonState() == CButton::STATE_PRESSED ? '1' : '0';
        return looks;
    }

    CDrawable* m_panel = nullptr;
    // Null until Fill is called; a test may use a group of its own instead.
    std::unique_ptr<ButtonGroup> m_group;
    int m_made = 0;
};
} // namespace

TEST_F(ButtonGroupTest, AMemberIsNumberedInTheOrderOfAdditionAndNullAddsNothing)
{
    ButtonGroup group;
    EXPECT_EQ(group.GetCount(), 0);
    EXPECT_EQ(group.AddButton(nullptr), -1);
    EXPECT_EQ(group.GetCount(), 0);
    CButton* first = MakeButton();
    EXPECT_EQ(group.AddButton(first), 0);
    EXPECT_EQ(group.AddButton(MakeButton()), 1);
    CButton* third = MakeButton();
    EXPECT_EQ(group.AddButton(third), 2);
    EXPECT_EQ(group.GetCount(), 3);
    EXPECT_EQ(group.GetSelected(), -1) << "adding selects nothing";
    EXPECT_EQ(group.GetButton(2), third);
    EXPECT_EQ(group.GetButton(3), nullptr);
    EXPECT_EQ(group.GetButton(-1), nullptr);
    EXPECT_EQ(group.keyCode, -1);
    EXPECT_FALSE(group.allowDeselect);
}

TEST_F(ButtonGroupTest, AClickedMemberReleasesTheOthersAndStaysPressedWhenClickedAgain)
{
    const std::vector<CButton*> buttons = Fill(3);
    m_group->Select(0);
    // Checking the button directly goes past the group, so two members look pressed while the
    // selection is still 0. The click below must therefore release every other member, not just
    // the selected one.
    buttons[1]->SetChecked(true);
    EXPECT_EQ(Looks(buttons), "110");

    ClickOn(*buttons[2]);
    EXPECT_EQ(Looks(buttons), "001");
    EXPECT_EQ(m_group->GetSelected(), 2);
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"selected 2"});

    ClickOn(*buttons[2]);
    EXPECT_EQ(Looks(buttons), "001") << "a radio member is not released by its click";
    EXPECT_EQ(m_group->GetSelected(), 2);
    EXPECT_TRUE(m_slots.Take().empty());

    // With this flag, a click on the selected member clears the selection, and that is reported as
    // -1. Without it, the same click just above changed nothing and emitted nothing.
    m_group->allowDeselect = true;
    ClickOn(*buttons[2]);
    EXPECT_EQ(Looks(buttons), "000");
    EXPECT_EQ(m_group->GetSelected(), -1);
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>{"selected -1"});
}

TEST_F(ButtonGroupTest, APushButtonMemberIsSelectedAndReportedButKeepsItsLook)
{
    std::vector<CButton*> buttons = Fill(2);
    // The push button is member 2 of the group but not in the local vector, so Looks still gives
    // two digits, for the check members alone.
    CButton* push = MakeButton(CButton::TYPE_NORMAL);
    EXPECT_EQ(m_group->AddButton(push), 2);
    m_group->Select(0);
    m_group->keyCode = 32;
    // The first key goes from member 0 to 1, the second from 1 to the push button at 2.
    KeyUp(32);
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 2);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"selected 1", "selected 2"}));
    EXPECT_EQ(push->GetButtonState(), CButton::STATE_NEUTRAL);
    EXPECT_FALSE(push->IsChecked());
    EXPECT_EQ(Looks(buttons), "00") << "the check members were released";
    m_group->Select(0);
    EXPECT_EQ(push->GetButtonState(), CButton::STATE_NEUTRAL);
    EXPECT_EQ(Looks(buttons), "10");
}

TEST_F(ButtonGroupTest, SelectingOutsideTheMembersThrowsAndClearingEmitsNothing)
{
    const std::vector<CButton*> buttons = Fill(3);
    m_group->Select(1);
    EXPECT_EQ(Looks(buttons), "010");
    // Caught by hand instead of with EXPECT_THROW, so that the count and index the exception
    // carries can be checked. With three members, 3 is the first index too high.
    try
    {
        m_group->Select(3);
        ADD_FAILURE() << "no exception";
    }
    catch (const CExRadioButtonGroupOOR& e)
    {
        EXPECT_EQ(e.GetCount(), 3);
        EXPECT_EQ(e.GetIndex(), 3);
    }
    EXPECT_EQ(m_group->GetSelected(), 1) << "nothing changed";
    EXPECT_EQ(Looks(buttons), "010");

    // Unlike 3, the index -1 is accepted: it means no selection and releases the pressed member.
    m_group->Select(-1);
    EXPECT_EQ(m_group->GetSelected(), -1);
    EXPECT_EQ(Looks(buttons), "000");
    EXPECT_TRUE(m_slots.Take().empty()) << "Select never emits";
}

TEST_F(ButtonGroupTest, ValuesBelongToTheirMembersAndTheFirstMatchIsFound)
{
    const std::vector<CButton*> buttons = Fill(3);
    // The same button goes in a second time, so the group has four entries for three buttons.
    // Values belong to the entry, not the button: entry 3 has 0 while entry 1, the same button,
    // has 80.
    m_group->AddButton(buttons[1]);
    m_group->SetValue(0, 70);
    m_group->SetValue(1, 80);
    m_group->SetValue(2, 80);
    EXPECT_EQ(m_group->GetValue(3), 0) << "a new member's value";
    EXPECT_EQ(m_group->GetValue(1), 80);
    EXPECT_EQ(m_group->FindValue(80), 1);
    EXPECT_EQ(m_group->FindValue(70), 0);
    EXPECT_EQ(m_group->FindValue(90), -1);
    EXPECT_EQ(m_group->IndexOf(buttons[1]), 1) << "the first entry of a button added twice";
    EXPECT_EQ(m_group->IndexOf(nullptr), -1);
    // The indices just outside 0 to 3. Here -1 throws as well, although Select takes it.
    for (std::int32_t index : {-1, 4})
    {
        EXPECT_THROW(m_group->GetValue(index), CExRadioButtonGroupOOR) << index;
        EXPECT_THROW(m_group->SetValue(index, 1), CExRadioButtonGroupOOR) << index;
    }
    try
    {
        m_group->SetValue(4, 1);
    }
    catch (const CExRadioButtonGroupOOR& e)
    {
        EXPECT_EQ(e.GetCount(), 4);
        EXPECT_EQ(e.GetIndex(), 4);
    }
}

TEST_F(ButtonGroupTest, TheKeyMovesTheSelectionToTheNextEnabledMemberRoundTheGroup)
{
    const std::vector<CButton*> buttons = Fill(4);
    buttons[2]->SetEnabled(false);
    m_group->Select(1);
    m_group->keyCode = 32;
    // From 1 the key passes the disabled member 2 and lands on 3, then wraps to 0, then reaches 1.
    // Each step emits once, and the look ends on member 1 alone.
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 3);
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 0) << "round to the first";
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 1);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"selected 3", "selected 0", "selected 1"}));
    EXPECT_EQ(Looks(buttons), "0100");

    KeyUp(9);
    g_pWindowManager->OnKeyDown(32, 1, 0);
    EXPECT_EQ(m_group->GetSelected(), 1) << "another key, and the key going down, do nothing";

    // The selected member is disabled too, and the search must still end after finding no
    // candidate. The selection stays where it was.
    for (CButton* button : buttons)
        button->SetEnabled(false);
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 1) << "no member is enabled";
    EXPECT_TRUE(m_slots.Take().empty());

    // Clear also sets the key code back to -1, so key 32 no longer concerns the group.
    m_group->Clear();
    KeyUp(32);
    EXPECT_EQ(m_group->GetCount(), 0);
    EXPECT_EQ(m_group->keyCode, -1);
    EXPECT_TRUE(m_slots.Take().empty()) << "nothing after Clear";
}

TEST_F(ButtonGroupTest, WithNothingSelectedTheKeyStartsAtTheFirstMember)
{
    const std::vector<CButton*> buttons = Fill(3);
    m_group->keyCode = 32;
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 0);
    buttons[0]->SetEnabled(false);
    // The selection is cleared without a signal, so the search begins at member 0 again; that one
    // is now disabled, and 1 is taken.
    m_group->Select(-1);
    KeyUp(32);
    EXPECT_EQ(m_group->GetSelected(), 1);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"selected 0", "selected 1"}));
}

// Destroying a member: the selection moves as the group's rule gives it; a member before the selected one keeps
// the selection on the same button.
TEST_F(ButtonGroupTest, ADestroyedMemberLeavesTheGroup)
{
    // One destruction per row. In the first, members 0 to 3 lose the selected 1, old 2 moves to
    // index 1, and the selection goes to index 2, which is old 3. In the last, old 3 stays
    // selected but its index falls from 3 to 2.
    struct SCase
    {
        int members;
        std::int32_t selected;
        int destroyed;
        std::int32_t after;
        int sameAs; // the member of the old numbering that is selected afterwards, -1 none
    };
    const SCase cases[] = {
        {4, 1, 1, 2, 3},                    // the member after the one that moved into its place
        {4, 3, 3, 2, 2},                    // the last: the one before
        {1, 0, 0, -1, -1}, {4, 1, 3, 1, 1}, // an unselected one
        {4, 3, 0, 2, 3},                    // one before the selected member
    };
    for (const SCase& c : cases)
    {
        const std::vector<CButton*> buttons = Fill(c.members);
        m_group->Select(c.selected);
        // Nothing tells the group directly; it has to notice the member's end by itself.
        buttons[static_cast<std::size_t>(c.destroyed)]->Destroy();
        EXPECT_EQ(m_group->GetCount(), c.members - 1) << c.destroyed;
        EXPECT_EQ(m_group->GetSelected(), c.after) << c.destroyed;
        // The destroyed button's pointer is only compared here, never followed. The frame at the
        // end of the loop lets the window manager delete the button before the next case.
        EXPECT_EQ(m_group->IndexOf(buttons[static_cast<std::size_t>(c.destroyed)]), -1);
        if (c.sameAs >= 0)
        {
            EXPECT_EQ(m_group->GetButton(c.after), buttons[static_cast<std::size_t>(c.sameAs)]) << c.destroyed;
        }
        EXPECT_TRUE(m_slots.Take().empty());
        Frame(0);
    }
}

TEST_F(ButtonGroupTest, AGroupClearedAndFilledAgainStillForgetsADestroyedMember)
{
    const std::vector<CButton*> buttons = Fill(2);
    m_group->Clear();
    CButton* again = MakeButton();
    m_group->AddButton(again);
    m_group->Select(0);
    again->Destroy();
    EXPECT_EQ(m_group->GetCount(), 0);
    EXPECT_EQ(m_group->GetSelected(), -1);
    Frame(0);
    // Clear had reset the key code, so it is set again to show that the key finds nothing in an
    // empty group.
    m_group->keyCode = 32;
    KeyUp(32);
    EXPECT_TRUE(m_slots.Take().empty());
}

TEST_F(ButtonGroupTest, RemovingAButtonChangesNoLookAndEmitsNothing)
{
    const std::vector<CButton*> buttons = Fill(3);
    m_group->Select(2);
    // The last member was selected, so the selection falls back to the one before it, index 1, as
    // it does for a destroyed last member.
    m_group->RemoveButton(buttons[2]);
    EXPECT_EQ(m_group->GetSelected(), 1);
    EXPECT_EQ(Looks(buttons), "001") << "the removed button keeps its look, the new selection gets none";
    EXPECT_TRUE(m_slots.Take().empty());
    // A removed button's clicks no longer reach the group.
    ClickOn(*buttons[2]);
    EXPECT_TRUE(m_slots.Take().empty());
    EXPECT_EQ(m_group->GetSelected(), 1);
}

// A slot of the selection signal destroys a member while the group's filter runs the key, and another deletes the
// group in the middle of its walk over the members after a click: the group touches neither afterwards.
TEST_F(ButtonGroupTest, MembersAndTheGroupMayGoFromInsideItsSignal)
{
    const std::vector<CButton*> buttons = Fill(4);
    m_group->keyCode = 32;
    m_group->selectionChanged.connect([&](std::int32_t) { buttons[0]->Destroy(); });
    m_group->Select(3);
    // From 3 the key wraps to member 0, and the slot destroys that very button during the signal.
    // Old 1, 2 and 3 become 0, 1 and 2, and the selection ends on index 1, which is old 2.
    KeyUp(32);
    EXPECT_EQ(m_group->GetCount(), 3);
    EXPECT_EQ(m_group->IndexOf(buttons[0]), -1);
    // The key selected member 0, whose end moved the selection on by the group's rule.
    EXPECT_EQ(m_group->GetButton(m_group->GetSelected()), buttons[2]);
    Frame(0);

    // A raw pointer, because the slot deletes the group itself; a smart pointer would delete it a
    // second time. The slot also sets the captured variable to null, which shows below that it
    // ran.
    auto* doomed = new ButtonGroup;
    std::vector<CButton*> members = {MakeButton(), MakeButton(), MakeButton()};
    for (CButton* member : members)
        doomed->AddButton(member);
    doomed->Select(2);
    doomed->selectionChanged.connect(
        [&doomed](std::int32_t)
        {
            delete doomed;
            doomed = nullptr;
        });
    ClickOn(*members[0]);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_TRUE(members[0]->IsChecked());
    // The group was deleted before its walk reached member 2, so nothing released that button and
    // two stay checked.
    EXPECT_TRUE(members[2]->IsChecked()) << "the members after the new one were left as they were";
}
