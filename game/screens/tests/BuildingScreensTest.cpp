// The building centres over the sample world's layouts and small layouts of their own: the rail of the template
// centre with its radio group, the tavern centre, the dice game, the person panel's grid, the wanted list, the
// general parchment's rows and height and the event video.

#include "ScreenTestKit.h"

#include "AufstiegsVideoScreen.h"
#include "Button.h"
#include "CenterButton.h"
#include "GouverneurVendrallisteScreen.h"
#include "KneipeHosenRunterScreen.h"
#include "KneipePersonKonvoiauswahlScreen.h"
#include "KneipeZentraleScreen.h"
#include "PergamentAllgemeinScreen.h"
#include "Static.h"
#include "TemplateZentraleScreen.h"
#include "TextBoxEx.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"
#include "Wuerfel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;
using namespace NSampleWorld::NLayout;

namespace
{
// Base fixture that opens screens through Open, keeps them alive for the length of a test and
// closes them in TearDown. Tests mount either a small layout built by Centre or Page, or the whole
// sample world, then open a screen, drive it by calls or clicks and read back positions,
// visibility and the calls recorded in m_slots. Mounting has to come before Open, because Init
// looks its layout up; without one the screen stays null. The derived fixtures add only their own
// layouts.
class BuildingScreensTest : public ScreenTestKit
{
protected:
    // Screens are closed while their objects still exist, then destroyed, and only then does a
    // frame run, so that frame meets none of them. Many tests close a screen themselves and it
    // still stands in m_open, so Close must bear being called a second time.
    void TearDown() override
    {
        for (ScreenController* screen : m_open)
            screen->Close();
        m_open.clear();
        m_owned.clear();
        Frame(0);
        ScreenTestKit::TearDown();
    }

    // Builds the screen, hands it to m_owned and only then calls Init. The returned reference
    // stays good when further screens are opened, because the vector holds pointers and its growth
    // does not move the screens. The result of Init is not checked here; a test that needs the
    // screen asserts on GetScreen.
    template <class T> T& Open(CDrawable* parent = nullptr)
    {
        auto screen = std::make_unique<T>(1);
        T& made = *screen;
        m_owned.push_back(std::move(screen));
        made.Init(parent);
        m_open.push_back(&made);
        return made;
    }
    static std::int32_t Y(const CDrawable* drawable) { return drawable->GetPosition().y; }
    // Position of a child in its parent's list, or -1 when it is not there. Later children are
    // drawn over earlier ones, so comparing two positions tells which one lies on top.
    static int ChildIndex(const CDrawable& parent, const CDrawable* child)
    {
        int index = 0;
        for (const CObject* object : *parent.GetChildren())
        {
            if (object == child)
                return index;
            ++index;
        }
        return -1;
    }

    // A centre whose leave button is `leaveHeight` high and whose template starts at y 0.
    static NSampleWorld::SScreenLayout Centre(std::int32_t leaveHeight, std::int32_t buttonHeight = 40)
    {
        // The kit's plain button and check button are turned into CCenterButton by class name,
        // keeping the rest of their description. The leave button's height is a parameter because,
        // standing alone at y 0, its height is also the lower end of the column, which the rail
        // test varies.
        SScreenDrawable leave = Button("ZC_Verlassen", {4, 0, 50, leaveHeight});
        leave.className = "CCenterButton";
        SScreenDrawable button = CheckButton("ZC_TemplateBtn", {4, 0, 50, buttonHeight});
        button.className = "CCenterButton";
        return {"templatezentrale_800x600.screen",
                Screen("TemplateZentrale", 618, 480,
                       {Picture("ZC_Schiene", {0, 0, 58, 184}, NSampleWorld::ELook::Frame), leave, button})};
    }
    // A plain 300 by 300 screen with one picture, used as a sub-screen beside the rail and as a
    // would-be parent for the tavern.
    static NSampleWorld::SScreenLayout Page()
    {
        return {"Page.screen", Screen("Page", 300, 300, {Picture("PG_Back", {0, 0, 300, 300},
                                                                  NSampleWorld::ELook::Panel)})};
    }

    // Owns the screens; m_open points into these objects, so an entry here must outlive its
    // pointer there.
    std::vector<std::unique_ptr<ScreenController>> m_owned;
    std::vector<ScreenController*> m_open;
};

// ---------------------------------------------------------------------------------------------------------------
// The template centre

TEST_F(BuildingScreensTest, TheSampleLayoutsHoldEveryControl)
{
    // The fixture mounts nothing by itself, so the sample world comes first. Each screen is handed
    // over as a factory, which lets the kit make the object when it needs it.
    MountSampleWorld();
    ExpectCompleteLayout([] { return new CTemplateZentraleScreen; });
    ExpectCompleteLayout([] { return new CKneipeZentraleScreen; });
    ExpectCompleteLayout([] { return new CKneipeHosenRunterScreen; });
    ExpectCompleteLayout([] { return new CKneipePersonKonvoiauswahlScreen; });
    ExpectCompleteLayout([] { return new CGouverneurVendrallisteScreen; });
    ExpectCompleteLayout([] { return new CPergamentAllgemeinScreen; });
    ExpectCompleteLayout([] { return new CAufstiegsVideoScreen; });
}

// Up to six added buttons keep the full 40 pixel step of the template's height. A seventh shortens
// the step to 36 for the whole column, so each button covers four pixels of its neighbour. The
// leave button stays at y 0 and the entries start one step below it: the sixth of six stands at
// 240, the seventh of seven at 252.
TEST_F(BuildingScreensTest, SixButtonsStandOneHeightApartAndSevenOverlapByFour)
{
    MountScreens({Centre(40)});
    for (int count : {6, 7})
    {
        auto& centre = Open<CTemplateZentraleScreen>();
        for (int id = 0; id < count; ++id)
            ASSERT_TRUE(centre.AddButton(id, u"tip", -1, -1));
        const std::int32_t step = count > 6 ? 36 : 40;
        EXPECT_EQ(Y(centre.GetLeaveButton()), 0);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(Y(centre.GetEntries()[static_cast<std::size_t>(i)]->button), step * (i + 1)) << count;
            // The radio group's index and the entry's index must name the same button, since
            // selection by index relies on both lists running in step.
            EXPECT_EQ(centre.GetGroup().GetButton(i), centre.GetEntries()[static_cast<std::size_t>(i)]->button);
        }
        centre.Close();
    }
}

// The expected heights follow 170 + 7 * n + 14, where n is the number of whole sevens by which the
// column's end passes 170, and 0 when it ends above that. An end at 176 gives n = 0 and 184; 177
// and 183 both give n = 1 and 191; 184 gives n = 2 and 198.
TEST_F(BuildingScreensTest, TheRailEndsOn170PlusWholeStepsOf7Plus14)
{
    const struct
    {
        std::int32_t lastY, rail;
    } cases[] = {{100, 184}, {176, 184}, {177, 191}, {183, 191}, {184, 198}};
    for (const auto& c : cases)
    {
        MountScreens({Centre(c.lastY)});
        auto& centre = Open<CTemplateZentraleScreen>();
        ASSERT_NE(centre.GetRail(), nullptr);
        EXPECT_EQ(centre.GetButtonCount(), 1) << "the leave button alone";
        // The rail is laid out by every add and remove.
        ASSERT_TRUE(centre.AddButton(1, u"", -1, -1));
        // RemoveButton answers the index the entry had, here 0. With the entry gone only the leave
        // button is left, so the rail is measured against that button's height alone.
        EXPECT_EQ(centre.RemoveButton(1), 0);
        EXPECT_EQ(centre.GetRail()->GetRect().Height(), c.rail) << c.lastY;
        EXPECT_EQ(centre.GetRail()->GetRect().Width(), 58);
        centre.Close();
    }
}

TEST_F(BuildingScreensTest, AnIdIsAddedOnceAndANegativeOneNever)
{
    MountScreens({Centre(40)});
    auto& centre = Open<CTemplateZentraleScreen>();
    EXPECT_TRUE(centre.AddButton(7, u"seven", 3, 70));
    EXPECT_FALSE(centre.AddButton(7, u"again", 3, 71));
    // The count includes the leave button, so one accepted entry makes two, while GetEntries holds
    // the added buttons only.
    EXPECT_EQ(centre.GetButtonCount(), 2);
    EXPECT_NE(centre.FindControl("ZC_Btn_7"), nullptr);
    EXPECT_EQ(*centre.GetEntries()[0]->button->GetTooltipText(), u"seven");
    EXPECT_TRUE(centre.GetEntries()[0]->button->IsVisible()) << "shown though its template is hidden";
    EXPECT_FALSE(centre.GetTemplateButton()->IsVisible());
    // A negative id is never found, so a second one used to clash on its window name.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(centre.AddButton(-1, u"", -1, -1));
    EXPECT_EQ(centre.GetButtonCount(), 2);
    EXPECT_EQ(centre.FindButton(-1), -1);
}

// Three buttons stand at 40, 80 and 120. Taking out id 11 moves id 12 from 120 to 80 and from
// index 2 to index 1, in the entries as well as in the group. The same drawable is moved, not made
// anew, so the pointer taken before the removal is still used after it.
TEST_F(BuildingScreensTest, RemovingTheMiddleButtonMovesTheOnesBelowUpAndRenumbersTheGroup)
{
    MountScreens({Centre(40)});
    auto& centre = Open<CTemplateZentraleScreen>();
    for (int id : {10, 11, 12})
        centre.AddButton(id, u"", -1, id * 10);
    CDrawable* last = centre.GetEntries()[2]->button;
    EXPECT_EQ(Y(last), 120);
    EXPECT_EQ(centre.RemoveButton(11), 1);
    // A second removal finds nothing and answers -1, which cannot be mistaken for an index.
    EXPECT_EQ(centre.RemoveButton(11), -1);
    EXPECT_EQ(Y(last), 80);
    EXPECT_EQ(centre.GetGroup().GetCount(), 2);
    EXPECT_EQ(centre.GetGroup().GetButton(1), last);
    EXPECT_EQ(centre.FindButton(12), 1);
    // The removed button has to leave the screen's controls too; otherwise its window name would
    // still be found.
    EXPECT_EQ(centre.FindControl("ZC_Btn_11"), nullptr);
}

// Whether by a click or by SelectButton, a selection first tells the new id through the selection
// signal and then fires the entry's own clicked signal, each once. The recorded order is part of
// what is checked.
TEST_F(BuildingScreensTest, OneSelectionRunsTheGroupsRouteOnceAndSelectsOnlyWhatExists)
{
    MountScreens({Centre(40)});
    auto& centre = Open<CTemplateZentraleScreen>();
    centre.AddButton(4, u"", -1, 40);
    centre.AddButton(5, u"", -1, 50);
    centre.ConnectButton(4, m_slots.Slot("clicked 4"));
    centre.ConnectButton(5, m_slots.Slot("clicked 5"));
    centre.ConnectSelectionChanged(m_slots.Slot1<std::int32_t>("selected"));
    // Connecting to an id that no entry has is accepted silently and leaves no trace in the
    // recorded calls.
    centre.ConnectButton(99, m_slots.Slot("absent"));
    Frame();
    ClickOn(*centre.GetEntries()[1]->button);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"selected 5", "clicked 5"}));
    EXPECT_EQ(centre.GetGroup().GetSelected(), 1);

    // The 1 means that the entry was found; it is not an index, as id 4 is entry 0. An unknown id
    // gives -1 and leaves the selection alone.
    EXPECT_EQ(centre.SelectButton(4), 1);
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"selected 4", "clicked 4"}));
    EXPECT_EQ(centre.SelectButton(6), -1);
    // A negative index would clear the group's selection.
    EXPECT_FALSE(centre.SelectIndex(-1));
    // With two entries the valid indices are 0 and 1, so 2 is the first one past the end. Refused
    // indices emit nothing and keep the selected button.
    EXPECT_FALSE(centre.SelectIndex(2));
    EXPECT_EQ(centre.GetGroup().GetSelected(), 0);
    EXPECT_TRUE(m_slots.Take().empty());

    // By value the entry's clicked signal comes a second time.
    EXPECT_TRUE(centre.SelectByValue(50));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"selected 5", "clicked 5", "clicked 5"}));
    EXPECT_FALSE(centre.SelectByValue(60));
    EXPECT_EQ(centre.GetGroup().GetSelected(), 1) << "nothing selected by a value no entry has";
    EXPECT_TRUE(m_slots.Take().empty());

    centre.ConnectButtonSecondary(4, m_slots.Slot("update 4"));
    centre.ConnectButtonSecondary(5, m_slots.Slot("update 5"));
    // Update fires the secondary signal of both entries in their order, whichever of them is
    // selected, and touches neither the selection nor the clicked signals.
    centre.Update();
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"update 4", "update 5"}));
}

TEST_F(BuildingScreensTest, TheLeaveButtonLeavesOnceAndAClosedCentreTakesItsIdsAgain)
{
    MountScreens({Centre(40)});
    LoadTexts({{CTemplateZentraleScreen::LeaveTooltip}});
    auto& centre = Open<CTemplateZentraleScreen>();
    EXPECT_EQ(centre.GetLeaveButton()->GetTooltipId(), CTemplateZentraleScreen::LeaveTooltip);
    centre.ConnectLeave(m_slots.Slot("leave"));
    // ConnectLeave adds a listener rather than replacing the earlier one; both run in the order
    // they were connected.
    centre.ConnectLeave(m_slots.Slot("leave again"));
    centre.AddButton(3, u"", -1, -1);
    Frame();
    ClickOn(*centre.GetLeaveButton());
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"leave", "leave again"}));
    centre.Close();
    // Close drops the entries, and the count falls back to 1 for the leave button. The same object
    // can then be given to Init again, and id 3, which would be refused as a duplicate had its
    // entry survived, is accepted.
    EXPECT_EQ(centre.GetButtonCount(), 1);
    centre.Init(nullptr);
    EXPECT_TRUE(centre.AddButton(3, u"", -1, -1)) << "after Close a formerly used id can be added";
}

// The sub-screen is placed at x 58, the width of the rail. Its place in the child list matters as
// much: the page comes before the entries, the entries keep their order, and the leave button
// comes last, so the page cannot cover a button.
TEST_F(BuildingScreensTest, ASubScreenStandsBesideTheRailAndIsDrawnBelowItsButtons)
{
    MountScreens({Centre(40), Page()});
    auto& centre = Open<CTemplateZentraleScreen>();
    centre.AddButton(1, u"", -1, -1);
    centre.AddButton(2, u"", -1, -1);
    ScreenController page;
    ASSERT_NE(page.LoadScreen(centre.GetScreen(), "Page.screen"), nullptr);
    centre.AttachSubScreen(page);
    EXPECT_EQ(page.GetScreen()->GetPosition(), CScreenPoint(58, 0));
    const CDrawable& screen = *centre.GetScreen();
    const int pageAt = ChildIndex(screen, page.GetScreen());
    EXPECT_LT(pageAt, ChildIndex(screen, centre.GetEntries()[0]->button));
    EXPECT_LT(ChildIndex(screen, centre.GetEntries()[0]->button), ChildIndex(screen, centre.GetEntries()[1]->button));
    EXPECT_LT(ChildIndex(screen, centre.GetEntries()[1]->button), ChildIndex(screen, centre.GetLeaveButton()))
        << "the leave button last, on top";
    // The page is a local object unknown to m_open, so TearDown would not close it; it has to be
    // closed before it goes out of scope and while its parent still stands.
    page.Close();
}

// ---------------------------------------------------------------------------------------------------------------
// The tavern centre

TEST_F(BuildingScreensTest, TheTavernHoldsThreeGuestsBesideTheDiceButton)
{
    // The tavern centre is built on the same template layout, so Centre serves it too. The page is
    // opened only to offer a parent, which the tavern's Init does not take.
    MountScreens({Centre(40), Page()});
    ScreenController other;
    ASSERT_NE(other.LoadScreen(nullptr, "Page.screen"), nullptr);
    auto& tavern = Open<CKneipeZentraleScreen>(other.GetScreen());
    EXPECT_EQ(tavern.GetScreen()->GetParent(), nullptr) << "always a top-level screen";
    tavern.ShowDiceButton(true);
    for (int id : {1, 2, 3, 4})
        tavern.AddEntry(id, u"guest");
    EXPECT_EQ(tavern.GetEntryCount(), 3);
    EXPECT_FALSE(tavern.HasEntry(4)) << "a fourth guest is ignored";
    EXPECT_TRUE(tavern.HasEntry(CKneipeZentraleScreen::DiceButton));
    // Five are the leave button, the dice button and three guests. The guest limit does not count
    // the dice button, although HasEntry answers for its id as well.
    EXPECT_EQ(tavern.GetButtonCount(), 5);
    for (std::int32_t index : {-1, 3})
        EXPECT_EQ(tavern.GetEntryId(index), -1) << index;
    // The index runs over the guests alone, in the order they were added, so index 2 is guest 3
    // and index 3 is already out of range.
    EXPECT_EQ(tavern.GetEntryId(2), 3);

    tavern.EntrySelected.connect(m_slots.Slot1<std::int32_t>("entry"));
    tavern.DiceSelected.connect(m_slots.Slot("dice"));
    tavern.Leave.connect(m_slots.Slot("leave"));
    // The dice button shares the centre's selection route with the guests but is told apart there:
    // it raises DiceSelected and no EntrySelected, while guest 2 raises EntrySelected with its id.
    tavern.SelectButton(CKneipeZentraleScreen::DiceButton);
    tavern.SelectButton(2);
    Frame();
    ClickOn(*tavern.GetLeaveButton());
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"dice", "entry 2", "leave"}));

    tavern.RemoveEntry(2);
    tavern.ShowDiceButton(false);
    EXPECT_EQ(tavern.GetEntryCount(), 2);
    EXPECT_EQ(tavern.GetButtonCount(), 3);
    other.Close();
}

// ---------------------------------------------------------------------------------------------------------------
// The dice game, over the sample layout

class DiceScreenTest : public BuildingScreensTest
{
protected:
    // Mounts the full sample world after the base set-up. Tests of the wanted list, the parchment
    // and the event video use this fixture as well, so a change here reaches beyond the dice game.
    void SetUp() override
    {
        BuildingScreensTest::SetUp();
        MountSampleWorld();
    }
};

// Dice and checks are numbered 0 to 4. Reading or setting number 5 or -1 must do nothing, and that
// also shows in the total of stop signals: the two refused values add none to the five.
TEST_F(DiceScreenTest, ChecksReportTheirClicksOnlyAndFiveRollingDiceStopFiveTimes)
{
    auto& dice = Open<CKneipeHosenRunterScreen>();
    ASSERT_NE(dice.GetScreen(), nullptr);
    dice.CheckToggled.connect([this](bool on, std::int32_t die)
                              { m_slots.calls.push_back("check " + std::to_string(on) + " " + std::to_string(die)); });
    dice.DiceStopped.connect(m_slots.Slot("stopped"));
    dice.SetChecked(2, true);
    EXPECT_TRUE(dice.IsChecked(2));
    EXPECT_FALSE(dice.IsChecked(5));
    EXPECT_TRUE(m_slots.Take().empty()) << "setting a check emits nothing";
    Frame();
    ClickOn(*dice.GetCheck(3));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"check 1 3"}));

    const std::uint8_t before = dice.GetDie(4)->GetValue();
    dice.SetDieValue(5, 3);
    dice.SetDieValue(-1, 3);
    EXPECT_EQ(dice.GetDie(4)->GetValue(), before);
    for (std::int32_t die = 0; die < 5; ++die)
        dice.SetDieValue(die, static_cast<std::uint8_t>(die + 1));
    // Forty frames of 100 ms give the dice four seconds to come to rest. Each die then shows the
    // value it was given, die 0 a 1 and die 4 a 5.
    for (int step = 0; step < 40; ++step)
        Frame(100);
    EXPECT_EQ(m_slots.Take(), std::vector<std::string>(5, "stopped"));
    for (std::size_t die = 0; die < 5; ++die)
        EXPECT_EQ(dice.GetDie(die)->GetValue(), die + 1);
}

// A held stake button first waits its start delay and then clicks at each repeat interval. The
// double button is held for 30 * 70 = 2100 ms and must still give a single click, since repeated
// doubling would run the stake up.
TEST_F(DiceScreenTest, HeldStakeButtonsRepeatEvery70msAndTheDoubleButtonDoesNot)
{
    auto& dice = Open<CKneipeHosenRunterScreen>();
    dice.StakeUpClicked.connect(m_slots.Slot("up"));
    dice.DoubleClicked.connect(m_slots.Slot("double"));
    auto* up = dice.FindControl<CButton>("S0000_Kneipe_Wuerfeln_Einsatz_Rechts_Btn");
    auto* twice = dice.FindControl<CButton>("S0000_Kneipe_Wuerfeln_Einsatz_Verdoppeln_Btn");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(dice.FindControl<CButton>("S0000_Kneipe_Wuerfeln_Einsatz_Links_Btn")->GetRepeatDelay(), 70);
    Frame();
    const std::uint16_t start = up->GetRepeatStartDelay();
    Press(Middle(*up));
    Frame(start);
    // Counting starts after the start delay has passed, so clicks raised by the press itself or at
    // the end of the delay do not enter the five repeats.
    const std::size_t afterStart = m_slots.calls.size();
    for (int i = 0; i < 5; ++i)
        Frame(70);
    EXPECT_EQ(m_slots.calls.size() - afterStart, 5u) << "one repeat every 70 ms";
    Release(Middle(*up));
    // Throws away the clicks of the first button, so that the last check sees the double button
    // alone.
    m_slots.Take();
    Press(Middle(*twice));
    for (int i = 0; i < 30; ++i)
        Frame(70);
    Release(Middle(*twice));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"double"}));
}

TEST_F(DiceScreenTest, ThePortraitPlaysItsStartVideoAndThenRepeatsItsLoop)
{
    auto& dice = Open<CKneipeHosenRunterScreen>();
    dice.SetPortrait(31);
    const CVideoPlaylist* list = dice.GetPortraitPlaylist();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNames(), (std::vector<std::string>{"video/Portraits/Pirat/Pirat02_Start.qvm",
                                                          "video/Portraits/Pirat/Pirat02_Loop.qvm"}));
    // The loop index points at the second file: the list begins with the start video at index 0
    // and from then on repeats index 1.
    EXPECT_EQ(list->GetLoopIndex(), 1);
    EXPECT_EQ(list->GetCurrentIndex(), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The person panel


class PersonPanelTest : public BuildingScreensTest
{
protected:
    // Describes a panel 600 high. The wide text box starts at 44 and is height - space - 44 high,
    // so it ends exactly `space` above the foot; with space 100 it runs from 44 to 500. The foot's
    // controls are given by their distance from the bottom, which lets the tests expect the same
    // distances at another height.
    void WritePanel(std::int32_t space, std::int32_t palm = 100)
    {
        const std::int32_t height = 600;
        MountScreens({{"Kneipe_Person_Konvoiauswahl_800x600.screen",
                    Screen("Panel", 560, height,
                           {Picture("S0000_Kneipe_Person_Konvoi_BG", {0, 0, 560, height}, NSampleWorld::ELook::Panel),
                            Picture("S0000_KN_Person_Palme_Rechts", {500, height - palm, 60, palm},
                                    NSampleWorld::ELook::Frame),
                            Video("S0000_KN_Person_Icon", {20, 44, 120, 120}),
                            RichText("S0000_KN_Person_Konvoi_Text", {156, 44, 330, 0}),
                            RichText("S0000_KN_Person_Konvoi_Text_Big", {20, 44, 470, height - space - 44}),
                            RichText("S0000_KN_Person_Konvoi_Text_Unten", {20, height - 110, 460, 20}),
                            RichText("S0000_KN_Person_Text_No_List", {24, height - 106, 460, 20}),
                            Picture("S0000_KN_Person_Konvoi_Liste_PH", {20, height - 84, 200, 40},
                                    NSampleWorld::ELook::Field),
                            Button("S0000_KN_Person_Konvoi_Links_Btn", {230, height - 76, 24, 24}),
                            Button("S0000_KN_Person_Konvoi_Rechts_Btn", {262, height - 76, 24, 24}),
                            Button("S0000_KN_Person_Konvoi_Ok", {380, height - 40, 100, 28})})}});
    }
    static std::int32_t Height(const CKneipePersonKonvoiauswahlScreen& panel)
    {
        return panel.GetScreen()->GetRect().Height();
    }
};

// The panel takes the smallest 152 + 75 * n that holds what it needs: 152 fits n = 0, 153 already
// needs 227, and 228 needs 302. With the portrait the panel is at least 452, which is n = 4, and a
// need of 453 takes it to 527.
TEST_F(PersonPanelTest, ThePanelStandsOnAGridOf152PlusStepsOf75)
{
    const struct
    {
        std::int32_t needed;
        bool portrait;
        std::int32_t panel;
    } cases[] = {{100, false, 152}, {152, false, 152}, {153, false, 227}, {227, false, 227}, {228, false, 302},
                 {100, true, 452},  {453, true, 527}};
    for (const auto& c : cases)
    {
        // An empty text: the space below it is all the panel needs.
        WritePanel(c.needed);
        auto& panel = Open<CKneipePersonKonvoiauswahlScreen>();
        ASSERT_NE(panel.GetScreen(), nullptr);
        panel.SetTextMode(c.portrait);
        // Relayout is called after the text mode is chosen, because the mode decides the least
        // height.
        panel.Relayout();
        EXPECT_EQ(Height(panel), c.panel) << c.needed << (c.portrait ? " with the portrait" : "");
        EXPECT_EQ(panel.GetBackground()->GetRect().Height(), c.panel);
        // The foot's controls keep their distance from the bottom edge.
        EXPECT_EQ(Y(panel.GetBottomControl(CKneipePersonKonvoiauswahlScreen::OkButton).control), c.panel - 40);
        EXPECT_EQ(Y(panel.GetBottomControl(CKneipePersonKonvoiauswahlScreen::LeftArrow).control), c.panel - 76);
        EXPECT_EQ(Y(panel.GetBottomControl(CKneipePersonKonvoiauswahlScreen::RightArrow).control), c.panel - 76);
        EXPECT_EQ(panel.GetListAnchor(), CScreenPoint(20, c.panel - 84));
        EXPECT_EQ(panel.GetBottomControl(CKneipePersonKonvoiauswahlScreen::BottomText).control->GetPosition(),
                  CScreenPoint(20, c.panel - 110));
        EXPECT_EQ(panel.GetBottomControl(CKneipePersonKonvoiauswahlScreen::NoListText).control->GetPosition(),
                  CScreenPoint(24, c.panel - 106));
        EXPECT_EQ(Y(panel.GetPalm()), c.panel - 100);
        panel.Close();
    }
}

// A palm of 200 does not fit a panel of 152. Standing it on the foot would put it at -48, so it is
// hidden and kept at y 0.
TEST_F(PersonPanelTest, ThePalmGoesWhenThePanelIsLowerThanIt)
{
    WritePanel(100, 200);
    auto& panel = Open<CKneipePersonKonvoiauswahlScreen>();
    panel.Relayout();
    EXPECT_EQ(Height(panel), 152);
    EXPECT_FALSE(panel.GetPalm()->IsVisible());
    EXPECT_EQ(Y(panel.GetPalm()), 0);
}

TEST_F(PersonPanelTest, TheKeptTextMovesIntoTheShownBoxAndOnlyPairsOfTheTablePlay)
{
    // A panel that was never given to Init has no layout to read the anchor from and must still
    // answer, with the origin.
    EXPECT_EQ(CKneipePersonKonvoiauswahlScreen().GetListAnchor(), CScreenPoint(0, 0)) << "before Init";
    WritePanel(100);
    auto& panel = Open<CKneipePersonKonvoiauswahlScreen>();
    panel.SetText(u"Ahoy");
    EXPECT_EQ(panel.GetWideTextBox()->GetText(), u"Ahoy");
    panel.SetTextMode(true);
    // The text was set while the wide box was in use and is not set again: the panel keeps it and
    // hands it to the box that the new mode shows.
    EXPECT_EQ(panel.GetTextBox()->GetText(), u"Ahoy");
    EXPECT_TRUE(panel.GetTextBox()->IsVisible());
    EXPECT_FALSE(panel.GetWideTextBox()->IsVisible());
    EXPECT_TRUE(panel.GetPortraitPlaylist()->GetDrawable()->IsVisible());

    // Number 50 leaves the playlist empty, while 49 is still a pair of the table and yields its
    // start and loop video.
    panel.SetPortrait(50);
    EXPECT_TRUE(panel.GetPortraitPlaylist()->GetNames().empty());
    panel.SetPortrait(49);
    EXPECT_EQ(panel.GetPortraitPlaylist()->GetNames(),
              (std::vector<std::string>{PortraitVideoTable::StartVideo(49), PortraitVideoTable::LoopVideo(49)}));
    panel.SetOkEnabled(false);
    EXPECT_FALSE(panel.IsOkEnabled());
}

// ---------------------------------------------------------------------------------------------------------------
// The wanted list, over the sample layout

TEST_F(DiceScreenTest, WithoutAPirateOnlyThePalmTheBackgroundTheLargeHeadlineAndTheTextRemain)
{
    auto& list = Open<CGouverneurVendrallisteScreen>();
    ASSERT_NE(list.GetScreen(), nullptr);
    // Gathers the names of the visible drawables among the screen's direct children. Sorting makes
    // the comparison independent of the layout's order, so the expected names below must be in
    // alphabetical order.
    const auto shown = [&list]
    {
        std::vector<std::string> names;
        for (const CObject* child : *list.GetScreen()->GetChildren())
            if (const auto* drawable = dynamic_cast<const CDrawable*>(child); drawable && drawable->IsVisible())
                names.push_back(drawable->GetWindowName());
        std::sort(names.begin(), names.end());
        return names;
    };
    list.ShowPirate(false);
    EXPECT_EQ(shown(), (std::vector<std::string>{"S0000_Gouverneur_Pirat_BG", "S0000_Gouverneur_Pirat_No_Pirat_Text",
                                                 "S0000_Gouverneur_Pirat_Palme",
                                                 "S0000_Gouverneur_Pirat_Ueberschrift_Big"}));
    list.ShowPirate(true);
    const std::vector<std::string> all = shown();
    EXPECT_EQ(std::count(all.begin(), all.end(), "S0000_Gouverneur_Pirat_Ueberschrift_Big"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "S0000_Gouverneur_Pirat_No_Pirat_Text"), 0);
    // Two children are left out, the large headline and the text that stand in when there is no
    // pirate. A control that ShowPirate(false) hides and ShowPirate(true) forgets would make the
    // numbers differ.
    EXPECT_EQ(all.size(), list.GetScreen()->GetChildren()->size() - 2) << "every other child shown again";

    list.SetPortrait(50);
    EXPECT_TRUE(list.GetPortraitPlaylist()->GetNames().empty());
    EXPECT_EQ(list.FindControl<CButton>("S0000_Gouverneur_Pirat_Next")->GetRepeatDelay(), 70);
    EXPECT_EQ(list.FindControl<CButton>("S0000_Gouverneur_Pirat_Prev")->GetFlags() & CButton::kFlagAutoRepeat,
              CButton::kFlagAutoRepeat);
}

// ---------------------------------------------------------------------------------------------------------------
// The parchment, over the sample layout

TEST_F(DiceScreenTest, TheButtonModeShowsItsRowOnly)
{
    auto& parchment = Open<CPergamentAllgemeinScreen>();
    // Spells the visible rows as a string of their numbers, so one comparison shows both a missing
    // row and one too many.
    const auto rows = [&parchment]
    {
        std::string shown;
        for (int mode = 0; mode < CPergamentAllgemeinScreen::RowCount; ++mode)
            shown += parchment.GetButtonRow(mode)->IsVisible() ? std::to_string(mode) : "";
        return shown;
    };
    EXPECT_EQ(rows(), "0") << "the Ok row after Init";
    // The Ok row is visible although no mode has been set; -2 differs from every mode used below,
    // so the first SetButtonMode counts as a change, even with mode 0.
    EXPECT_EQ(parchment.GetButtonMode(), -2);
    const struct
    {
        // Mode -1 hides all rows. Mode 7 has no row of its own and shows row 6, yet GetButtonMode
        // still answers 7.
        std::int32_t mode;
        const char* rows;
    } cases[] = {{-1, ""}, {0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "6"}};
    for (const auto& c : cases)
    {
        parchment.SetButtonMode(c.mode);
        EXPECT_EQ(parchment.GetButtonMode(), c.mode);
        EXPECT_EQ(rows(), c.rows) << c.mode;
    }
    parchment.SetButtonMode(3);
    // The row is moved away and a foreign row shown, so the repeated call can be seen to restore
    // the position without touching visibility.
    parchment.GetButtonRow(3)->SetPosition(0, 0);
    parchment.GetButtonRow(2)->SetVisible(true);
    parchment.SetButtonMode(3);
    EXPECT_EQ(rows(), "23") << "the same mode again only places the row";
    // The row stands 10 lower than flush with the foot: parchment height 300 less row height 40
    // plus 10 gives 270.
    EXPECT_EQ(Y(parchment.GetButtonRow(3)), 300 - 40 + 10);
}

TEST_F(DiceScreenTest, CaptionsReachTheirButtonsAndEveryButtonEmitsItsSignal)
{
    auto& parchment = Open<CPergamentAllgemeinScreen>();
    // The first caption goes to the first button of the one, two and three button rows, the second
    // to those that have a second button, and the third to the last row only. It is written for
    // each of a button's text states, so it does not change when the button is pressed or
    // disabled.
    parchment.SetButtonCaptions(u"one", u"two", u"three");
    const std::pair<const char*, const char16_t*> captions[] = {
        {"S0000_Pergament_Allgemein_Sub_1Buttons_Btn", u"one"},   {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_1", u"one"},
        {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_1", u"one"}, {"S0000_Pergament_Allgemein_Sub_2Buttons_Btn_2", u"two"},
        {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_2", u"two"}, {"S0000_Pergament_Allgemein_Sub_3Buttons_Btn_3", u"three"}};
    for (const auto& [name, caption] : captions)
        for (int state = 0; state < CButton::kTextCount; ++state)
            EXPECT_EQ(parchment.FindControl<CButton>(name)->GetText(state), caption) << name;
    // Pairs each row's buttons with the signal they should raise. Several rows share a signal,
    // such as Ok in rows 0 and 1, so the signal alone does not tell which row was clicked.
    const std::pair<int, std::vector<std::pair<const char*, SigC::Signal_*>>> rows[] = {
        {0, {{"Ok_Btn_Ok", &parchment.okSignal}}},
        {1, {{"OkCancel_Btn_Ok", &parchment.okSignal}, {"OkCancel_Btn_Cancel", &parchment.cancelSignal}}},
        {2, {{"Ja_Btn_Ja", &parchment.yesSignal}}},
        {3, {{"JaNein_Btn_Ja", &parchment.yesSignal}, {"JaNein_Btn_Nein", &parchment.noSignal}}},
        {4, {{"1Buttons_Btn", &parchment.button1Signal}}},
        {5, {{"2Buttons_Btn_1", &parchment.button1Signal}, {"2Buttons_Btn_2", &parchment.button2Signal}}},
        {6,
         {{"3Buttons_Btn_1", &parchment.button1Signal},
          {"3Buttons_Btn_2", &parchment.button2Signal},
          {"3Buttons_Btn_3", &parchment.button3Signal}}}};
    for (const auto& [mode, buttons] : rows)
    {
        parchment.SetButtonMode(mode);
        Frame();
        for (const auto& [name, signal] : buttons)
        {
            SigC::Connection counted = signal->connect(m_slots.Slot(name));
            ClickOn(*parchment.FindControl(std::string("S0000_Pergament_Allgemein_Sub_") + name));
            EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{name}));
            // Without this the slot would stay on a shared signal, and a click in a later row
            // would also record the name of the earlier button.
            counted.disconnect();
        }
    }
}

// The wanted height is raised to what the content needs and then rounded up to a multiple of ten:
// 247 becomes 250, 250 stays, 333 becomes 340. Asking for 0 gives the least height, which is 200
// for short text alone, 310 with the first portrait and 450 with the second.
TEST_F(DiceScreenTest, TheHeightFitsTheContentOnAGridOf10)
{
    const struct
    {
        bool portrait, portrait2;
        std::int32_t wanted, height;
    } cases[] = {{false, false, 0, 200},   {false, false, 247, 250}, {false, false, 250, 250},
                 {true, false, 0, 310},    {false, true, 0, 450},    {false, false, 333, 340}};
    for (const auto& c : cases)
    {
        auto& parchment = Open<CPergamentAllgemeinScreen>();
        parchment.SetButtonMode(0);
        parchment.ShowHeadline(false);
        parchment.ShowPortrait(c.portrait);
        parchment.ShowPortrait2(c.portrait2);
        parchment.SetText(u"Short.");
        parchment.SetHeight(c.wanted);
        EXPECT_EQ(parchment.GetScreen()->GetRect().Height(), c.height) << c.wanted;
        EXPECT_EQ(parchment.GetBackground()->GetRect().Height(), c.height);
        EXPECT_EQ(Y(parchment.GetPalm()) + parchment.GetPalm()->GetRect().Height(), c.height) << "the palm's foot";
        EXPECT_EQ(Y(parchment.GetButtonRow(0)), c.height - 40 + 10);
        parchment.Close();
    }
    // Palms higher than the parchment go.
    auto& low = Open<CPergamentAllgemeinScreen>();
    low.GetPalm()->SetSize(20, 260);
    low.SetHeight(0);
    EXPECT_FALSE(low.GetPalm()->IsVisible());
    EXPECT_FALSE(low.GetPalmRight()->IsVisible());
}

// Three places for the text: the wide rectangle under a shown headline, the same left edge raised
// to the headline's y when that is hidden, and the narrower rectangle beside the portrait.
// ShowPortrait follows each headline change, so the position read belongs to the new state.
TEST_F(DiceScreenTest, WithoutPortraitTheTextStandsWideUnderTheHeadlineOrInItsPlace)
{
    auto& parchment = Open<CPergamentAllgemeinScreen>();
    const CScreenRect& big = parchment.GetTextBigRect();
    parchment.ShowHeadline(true);
    parchment.ShowPortrait(false);
    EXPECT_EQ(parchment.GetTextBox()->GetPosition(), CScreenPoint(big.left, big.top));
    EXPECT_EQ(parchment.GetTextBox()->GetRect().Width(), big.Width());
    parchment.ShowHeadline(false);
    parchment.ShowPortrait(false);
    EXPECT_EQ(parchment.GetTextBox()->GetPosition(), CScreenPoint(big.left, Y(parchment.GetHeadlineBox())));
    parchment.ShowPortrait(true);
    EXPECT_EQ(parchment.GetTextBox()->GetPosition(),
              CScreenPoint(parchment.GetTextRect().left, parchment.GetTextRect().top));
    EXPECT_TRUE(parchment.GetPortrait1()->GetDrawable()->IsVisible());
    // With the portrait shown the palm changes sides: the left one goes and the right one appears.
    EXPECT_FALSE(parchment.GetPalm()->IsVisible());
    EXPECT_TRUE(parchment.GetPalmRight()->IsVisible());
    parchment.SetPortraitVideo(50);
    EXPECT_TRUE(parchment.GetPortrait1()->GetNames().empty()) << "50 plays nothing";
    parchment.SetPortrait2Video(0);
    EXPECT_EQ(parchment.GetPortrait2()->GetNames().size(), 2u);
}

// No layout is mounted, so the screen is null after Init. Each setter must then return without
// storing its value: the mode stays -2, the text empty, the height 0 and the portrait -1.
TEST_F(BuildingScreensTest, AParchmentWithoutItsLayoutDoesNothing)
{
    auto& parchment = Open<CPergamentAllgemeinScreen>();
    ASSERT_EQ(parchment.GetScreen(), nullptr);
    parchment.SetText(u"text");
    parchment.SetHeadline(u"headline");
    parchment.SetButtonMode(3);
    parchment.SetButtonCaptions(u"a", u"b", u"c");
    parchment.ShowPortrait(false);
    parchment.ShowPortrait2(true);
    parchment.ShowHeadline(false);
    parchment.SetPortraitVideo(1);
    parchment.SetHeight(500);
    EXPECT_EQ(parchment.GetButtonMode(), -2);
    EXPECT_TRUE(parchment.GetText().empty());
    EXPECT_EQ(parchment.GetHeight(), 0);
    EXPECT_EQ(parchment.GetPortrait(), -1);
}

// ---------------------------------------------------------------------------------------------------------------
// The event video

TEST_F(DiceScreenTest, TheLeaveButtonLeavesWhileTheVideoRunsAndTheFlagsSetBothOptions)
{
    auto& video = Open<CAufstiegsVideoScreen>();
    ASSERT_NE(video.GetVideo(), nullptr);
    video.Leave.connect(m_slots.Slot("leave"));
    // Connected only to show that leaving early does not also report the end of the video.
    video.VideoFinished.connect(m_slots.Slot("finished"));
    video.PlayVideo(u"video/Aufstieg/Matrose.qvm");
    video.SetVideoFlags(false);
    EXPECT_FALSE(video.GetVideo()->GetStretchHorizontal());
    EXPECT_FALSE(video.GetVideo()->GetStretchVertical());
    video.SetVideoFlags(true);
    EXPECT_TRUE(video.GetVideo()->GetStretchHorizontal());
    EXPECT_TRUE(video.GetVideo()->GetStretchVertical());
    EXPECT_FALSE(video.GetVideo()->IsLooping()) << "played once";
    Frame();
    ClickOn(*video.FindControl("S0000_Aufstiegsvideo_Verlassen"));
    EXPECT_EQ(m_slots.Take(), (std::vector<std::string>{"leave"}));
}

TEST_F(BuildingScreensTest, AnEventVideoWithoutItsVideoControlOrItsTextBoxDoesNothing)
{
    const SScreenDrawable text = RichText("S0000_Aufstiegsvideo_Text", {20, 270, 280, 70});
    const SScreenDrawable film = Video("S0000_Aufstiegsvideo_Video", {20, 20, 360, 240});
    // Each pass names the control that is lacking and lays out the other one alone. The screen
    // itself loads, so the missing control is what must stop the calls.
    for (const auto& [lacking, control] : {std::pair{"the video control", text}, std::pair{"the text box", film}})
    {
        SCOPED_TRACE(lacking);
        MountScreens({{"AUFSTIEGSVIDEO_800x600.screen", Screen("Aufstiegsvideo", 400, 360, {control})}});
        auto& video = Open<CAufstiegsVideoScreen>();
        ASSERT_NE(video.GetScreen(), nullptr);
        auto* box = video.FindControl<CTextBoxEx>("S0000_Aufstiegsvideo_Text");
        auto* shown = video.FindControl<CVideoQVM>("S0000_Aufstiegsvideo_Video");
        // The state from the layout is remembered before the calls, so the checks can tell an
        // untouched control from one that was changed.
        const std::u16string layoutText = box ? box->GetText() : u"";
        const bool stretched = shown && shown->GetStretchHorizontal();
        video.SetText(u"text");
        video.PlayVideo(u"video/Aufstieg/Matrose.qvm");
        // The opposite of the present setting is passed, so a call that got through would show.
        // Without the video control `stretched` is false, the call passes true, and GetVideoFlags
        // must still answer false.
        video.SetVideoFlags(!stretched);
        EXPECT_TRUE(video.GetText().empty());
        EXPECT_TRUE(video.GetVideoFile().empty());
        EXPECT_FALSE(video.GetVideoFlags());
        if (box)
            EXPECT_EQ(box->GetText(), layoutText);
        if (shown)
        {
            EXPECT_FALSE(shown->IsPlaying());
            EXPECT_EQ(shown->GetStretchHorizontal(), stretched);
        }
        video.Close();
    }
}
} // namespace
