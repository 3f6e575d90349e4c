// The navigator over the sample world's menus: which screen each number opens, the return to the game, the menu
// music, the parchment message, and a navigator deleted from inside its own signals.

#include "FrontEndFixture.h"

#include "Button.h"
#include "CreditsScreen.h"
#include "GameStartScreen.h"
#include "HauptmenuScreen.h"
#include "MenuPublicSpielEinstellungenScreen.h"
#include "OptionenScreen.h"
#include "PergamentAllgemeinScreen.h"
#include "PrivateSpielEinstellungenScreen.h"
#include "RuhmeshalleScreen.h"
#include "SpielendeScreen.h"
#include "SpielstandLadenMenuScreen.h"
#include "WindowManager.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Each test opens a navigator through the controller with a menu number, drives it by ShowMenu, a
// button click or Finish, and then reads which menu pointers are set. Opening with 0 shows no
// menu, so flags such as in-game and loading can be set before the first ShowMenu. Every close or
// finish runs its signals at once, inside the call. A finished navigator is deleted by the
// controller, so after such a call the tests ask Navigator() again and leave their old navigator
// and screen pointers alone.
class FrontEndNavigatorTest : public FrontEndFixture
{
protected:
    // The one menu the navigator holds open, by its number (0 for none).
    static std::vector<std::int32_t> OpenMenus(const MenuNavigator& n)
    {
        std::vector<std::int32_t> open;
        // The table is in ascending order, and the result is empty when nothing is open. A vector
        // rather than a single number makes a second menu left open by mistake fail the
        // comparison. 3 has no row because it shares the load and save screen with 2.
        const std::pair<std::int32_t, const void*> menus[] = {
            {1, n.GetMainMenu()},  {2, n.GetLoadSave()}, {4, n.GetPublicSettings()}, {5, n.GetPrivateSettings()},
            {7, n.GetOptions()},   {8, n.GetCredits()},  {10, n.GetGameStart()},     {12, n.GetGameEnd()},
            {13, n.GetHallOfFame()}, {14, n.GetDemoEnd()}};
        for (const auto& [menu, screen] : menus)
            if (screen)
                open.push_back(menu);
        return open;
    }
    // Gives the screen behind a number as its base type, so one set of checks serves them all. The
    // result is null both for a number without a screen and for a screen that is not open.
    static const ScreenController* MenuScreen(const MenuNavigator& n, std::int32_t menu)
    {
        switch (menu)
        {
        case 1:
            return n.GetMainMenu();
        case 2:
        case 3:
            return n.GetLoadSave();
        case 4:
            return n.GetPublicSettings();
        case 5:
            return n.GetPrivateSettings();
        case 7:
            return n.GetOptions();
        case 8:
            return n.GetCredits();
        case 10:
            return n.GetGameStart();
        case 12:
            return n.GetGameEnd();
        case 13:
            return n.GetHallOfFame();
        case 14:
            return n.GetDemoEnd();
        default:
            return nullptr;
        }
    }
    void ClickButton(const ScreenController& screen, const std::string& name)
    {
        auto* button = screen.FindControl<CButton>(name);
        ASSERT_NE(button, nullptr) << name;
        Frame(0);
        // The click comes last because it can delete the screen, the button and the navigator, as
        // "HM_BT_Quit" does. Nothing reached through them may be used after it.
        ClickOn(*button);
    }
};

TEST_F(FrontEndNavigatorTest, EachNumberOpensItsMenuWithTheModalBackgroundOnlyForLoadSaveAndOptionsOverAGame)
{
    struct SCase
    {
        std::int32_t menu;
        // The menu held open afterwards (2 for 3 as well), 0 for none.
        std::int32_t open;
    };
    // Fourteen numbers, each run from the title and over a game. 6 and 11 are left out because
    // both finish the navigator, which would then be gone for the checks below; they have tests of
    // their own. 0, 9 and 15 must open nothing and leave the navigator alive.
    const SCase cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {7, 7}, {8, 8}, {9, 0}, {0, 0}, {15, 0},
                           {10, 10}, {12, 12}, {13, 13}, {14, 14}};
    for (bool inGame : {false, true})
        for (const SCase& c : cases)
        {
            SCOPED_TRACE("menu " + std::to_string(c.menu) + (inGame ? " over a game" : " from the title"));
            MenuNavigator* navigator = OpenFrontEnd(0);
            ASSERT_NE(navigator, nullptr);
            navigator->SetInGame(inGame);
            // The flag is set to the opposite of what ShowMenu must leave: false before 2, which
            // has to turn loading on, and true before 3, which has to turn it off. A ShowMenu that
            // left the flag alone would fail in both cases.
            navigator->SetLoading(c.menu == 3);
            navigator->ShowMenu(c.menu);
            // The checks below go through the old pointer, so the round stops here if the
            // navigator was deleted.
            ASSERT_EQ(Navigator(), navigator);
            const std::vector<std::int32_t> expected =
                c.open == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{c.open};
            EXPECT_EQ(OpenMenus(*navigator), expected);
            if (c.menu == 2 || c.menu == 3)
            {
                EXPECT_EQ(navigator->IsLoading(), c.menu == 2);
                EXPECT_EQ(navigator->GetLoadSave()->IsSaving(), c.menu == 3);
            }
            // Skipped for 0, 9 and 15, which have no screen. A menu that should be open but is not
            // has already failed the comparison above.
            if (const ScreenController* screen = MenuScreen(*navigator, c.menu))
            {
                EXPECT_NE(screen->GetScreen(), nullptr) << "the sample world's layout";
                // For example, 7 over a game has a modal background and 7 from the title has none,
                // while 8 has none either way.
                const bool modal = inGame && (c.menu == 2 || c.menu == 3 || c.menu == 7);
                EXPECT_EQ(screen->GetModalBackground() != nullptr, modal);
            }
            controller->CloseMenuNavigator();
            EXPECT_EQ(controller->GetOpenDialogCount(), 0);
            Frame(0);
        }
}

TEST_F(FrontEndNavigatorTest, RegisteringAnnouncesTheDialogOnceAndTheNavigatorGivesItBackWhenItGoes)
{
    MenuNavigator* navigator = OpenFrontEnd(0);
    ASSERT_NE(navigator, nullptr);
    EXPECT_TRUE(navigator->IsRegistered());
    EXPECT_FALSE(navigator->Register()) << "registered by the controller already";
    // One entry, although Register was called a second time: the refused call must not announce
    // the dialog again.
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"MenuNavigator"});
    controller->CloseMenuNavigator();
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);

    // A navigator made without the controller starts unregistered, so its first Register succeeds
    // and only the second is refused. The count of 1 below shows that the refused call added
    // nothing.
    MenuNavigator alone;
    EXPECT_TRUE(alone.Register());
    EXPECT_FALSE(alone.Register());
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);
}

TEST_F(FrontEndNavigatorTest, QuittingFinishesTheFrontEndAndAsksTheProgramToEnd)
{
    OpenFrontEnd(1);
    ASSERT_NE(Navigator(), nullptr);
    ASSERT_NE(Navigator()->GetMainMenu(), nullptr);
    // The navigator is deleted before this call returns, which is why every line asks Navigator()
    // afresh instead of keeping a pointer.
    Navigator()->ShowMenu(6);
    EXPECT_EQ(Navigator(), nullptr) << "the controller deletes the navigator on its finished signal";
    EXPECT_EQ(controller->GetMenuMode(), 6);
    EXPECT_TRUE(controller->IsMenuModeHalted());
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
}

// The navigator goes inside its own finished signal, from a menu's closed signal inside a button's click: the
// navigator, the menu and the signals are gone while the calls that led there unwind.
TEST_F(FrontEndNavigatorTest, ANavigatorDeletedByItsOwnFinishedSignalTouchesNothingOfItselfAfterwards)
{
    OpenFrontEnd(1);
    ASSERT_NE(Navigator(), nullptr);
    const ScreenController* menu = Navigator()->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    ClickButton(*menu, "HM_BT_Quit");
    EXPECT_EQ(Navigator(), nullptr);
    EXPECT_EQ(controller->GetMenuMode(), 6);

    // Directly, with a second slot of the finished signal after the deleting one.
    OpenFrontEnd(0);
    MenuNavigator* navigator = Navigator();
    ASSERT_NE(navigator, nullptr);
    int later = 0;
    // The counter lives in the test and not in the navigator, so it can still be read once the
    // navigator and its signal are gone.
    navigator->ConnectFinished([&later] { ++later; });
    navigator->ShowMenu(11);
    EXPECT_EQ(Navigator(), nullptr);
    EXPECT_EQ(later, 0) << "a slot after the one that deleted the navigator is not called";

    // And a navigator of its own deleted by a test slot.
    auto* own = new MenuNavigator;
    // The delete also destroys the signal that holds this lambda, so it has to be the last thing
    // the lambda does.
    own->ConnectFinished([&own] { delete own; });
    own->ShowMenu(8);
    own->SetNextMenu(11);
    // Closing the credits opens nextMenu, here 11, which finishes and deletes the navigator while
    // CloseCredits is still running. nextMenu is set after the credits are open, so that it is the
    // value this close finds.
    own->CloseCredits();
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
}

TEST_F(FrontEndNavigatorTest, ReturningToTheGameRestoresTheInterfaceStateAndResumesOnlyWhatRanBefore)
{
    struct SCase
    {
        const char* name;
        bool inGame;
        std::int32_t layoutMode;
        std::uint8_t viewSwitch;
        std::uint8_t pausedBefore;
        std::int32_t state;
        bool running;
    };
    // The controller's mode is 0 (the sea chart) in every case.
    const SCase cases[] = {
        // Resumed, and paused again by the controller for the display mode's rebuild.
        {"the display mode changed in the options", true, 0, 1, 0, 0, false},
        {"the display mode as it was", true, 1, 1, 0, -2, true},
        {"over a game that was paused", true, 1, 1, 1, -2, false},
        {"from the title menu", false, 1, 1, 0, 7, false},
    };
    // In the first case layout mode 0 differs from view switch 1, so the state goes from -2 to 0
    // and the game ends up paused. In the second both are 1, so -2 stays and the game runs. The
    // third differs only in having been paused before the menu, and stays paused. The fourth does
    // not return to a game: the state becomes 7 and nothing is resumed.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new controller each round keeps mode, layout mode and interface state from carrying
        // over. The options and g_bPausedBeforeMenu are global and outlive it, so they are set
        // again in each round too.
        controller = std::make_unique<CInGameController>();
        ASSERT_EQ(HostGame(1, u"SinglePlayerGame"), 1u);
        controller->SetMode(0);
        controller->SetLayoutModeRaw(c.layoutMode);
        // -2 is the starting value, so an expected -2 means the return left the state as it found
        // it.
        controller->SetInterfaceState(-2);
        Options::Get().viewSwitch = c.viewSwitch;
        g_bPausedBeforeMenu = c.pausedBefore;
        // The game is paused before the menu opens, so if it runs afterwards, the return to the
        // game must have resumed it.
        GetNetGame().Pause();
        MenuNavigator* navigator = OpenFrontEnd(0);
        ASSERT_NE(navigator, nullptr);
        navigator->SetInGame(c.inGame);
        navigator->ShowMenu(11);
        EXPECT_EQ(Navigator(), nullptr);
        EXPECT_EQ(controller->GetInterfaceState(), c.state);
        EXPECT_EQ(GetNetGame().IsRunning(), c.running);
        // The session is closed before the next round hosts its own game.
        GetNetGame().Pause();
        GetNetGame().CloseSession();
    }
}

TEST_F(FrontEndNavigatorTest, OptionsOpenedTwiceCloseTheFirstWhichOpensTheNextMenuBeforeTheSecond)
{
    MenuNavigator* navigator = OpenFrontEnd(7);
    ASSERT_NE(navigator, nullptr);
    const COptionenScreen* first = navigator->GetOptions();
    ASSERT_NE(first, nullptr);
    // With 8 as the next menu, the close of the first options can be seen: it leaves the credits
    // open.
    navigator->SetNextMenu(8);
    // This closes the first options, whose close opens the credits, and then opens the second
    // options, so both menus are open afterwards. The first pointer is not used again.
    navigator->ShowMenu(7);
    ASSERT_NE(navigator->GetOptions(), nullptr);
    EXPECT_NE(navigator->GetCredits(), nullptr) << "the first options' close opened nextMenu";
    EXPECT_EQ(navigator->GetNextMenu(), 8) << "opening leaves nextMenu";

    // nextMenu naming the options themselves: the options stand open once.
    navigator->SetNextMenu(7);
    navigator->ShowMenu(7);
    EXPECT_NE(navigator->GetOptions(), nullptr);
    controller->CloseMenuNavigator();
    Frame(0);
    // The lookup goes by window name, so it would also find an options screen that the navigator
    // had lost track of and not deleted.
    EXPECT_EQ(g_pWindowManager->FindDrawable("Optionen"), nullptr) << "no options left behind";
}

TEST_F(FrontEndNavigatorTest, TheHallOfFameStillOpenIsShownAgain)
{
    MenuNavigator* navigator = OpenFrontEnd(13);
    ASSERT_NE(navigator, nullptr);
    const CRuhmeshalleScreen* hall = navigator->GetHallOfFame();
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(hall->GetScreen(), nullptr);
    // Hidden by hand, so that being visible again can only come from ShowMenu. The unchanged
    // pointer below shows that the open screen was reused and not rebuilt.
    hall->GetScreen()->SetVisible(false);
    navigator->ShowMenu(13);
    EXPECT_EQ(navigator->GetHallOfFame(), hall);
    EXPECT_TRUE(hall->GetScreen()->IsVisible());
}

TEST_F(FrontEndNavigatorTest, TheDemoEndLeavesTheProgramThroughItsEscapeButtonWhenItHasOne)
{
    MenuNavigator* navigator = OpenFrontEnd(14);
    ASSERT_NE(navigator, nullptr);
    const ScreenController* demo = navigator->GetDemoEnd();
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(demo->GetScreen(), nullptr);
    ClickButton(*demo, "ESC_Button");
    EXPECT_EQ(Navigator(), nullptr);
    EXPECT_EQ(controller->GetMenuMode(), 6);
}

TEST_F(FrontEndNavigatorTest, ADemoEndWithoutItsEscapeButtonStays)
{
    // A layout with nothing but a picture stands in for the sample world's, so there is no
    // "ESC_Button" to connect.
    MountScreens({{"DEMO_ABSCHLUSS_SCREEN_800x600.screen",
                   NSampleWorld::NLayout::Screen("DemoEnd", 400, 300,
                                                 {NSampleWorld::NLayout::Picture("DE_Back", {0, 0, 400, 300},
                                                                                 NSampleWorld::ELook::Panel)})}});
    MenuNavigator* navigator = OpenFrontEnd(14);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetDemoEnd(), nullptr);
    EXPECT_NE(navigator->GetDemoEnd()->GetScreen(), nullptr);
    EXPECT_EQ(navigator->GetDemoEnd()->FindControl<CButton>("ESC_Button"), nullptr);
    Frame(0);
    // A click on the screen itself must not count as leaving, so the navigator has to be the same
    // one afterwards.
    ClickOn(*navigator->GetDemoEnd()->GetScreen());
    EXPECT_EQ(Navigator(), navigator);
    m_sink.Clear();
}

TEST_F(FrontEndNavigatorTest, TheMenuMusicStartsOnceAndOnlyTheNavigatorThatStartedItStopsIt)
{
    MenuNavigator* navigator = OpenFrontEnd(1);
    ASSERT_NE(navigator, nullptr);
    // Opening the title menu makes exactly two sound calls. The later checks count on that number:
    // it is still 2 after the way through the credits and back.
    EXPECT_EQ(m_sounds.calls, (std::vector<std::string>{"play music\\mainmenu\\menue.mp3", "menu mode"}));
    EXPECT_TRUE(navigator->IsMenuMusicPlaying());
    // The title menu again, after the credits.
    ClickButton(*navigator->GetMainMenu(), "HM_BT_Credits");
    ASSERT_NE(navigator->GetCredits(), nullptr);
    ClickButton(*navigator->GetCredits(), "CR_Zurueck");
    ASSERT_NE(navigator->GetMainMenu(), nullptr);
    EXPECT_EQ(m_sounds.calls.size(), 2u) << "started once";
    navigator->Finish();
    EXPECT_EQ(m_sounds.calls.back(), "stop");
    EXPECT_EQ(Navigator(), nullptr);

    // Emptied so that only the second navigator's calls are seen. It opens at the options, which
    // start no music, so its Finish must not send a "stop".
    m_sounds.calls.clear();
    navigator = OpenFrontEnd(7);
    ASSERT_NE(navigator, nullptr);
    navigator->Finish();
    EXPECT_TRUE(m_sounds.calls.empty()) << "a navigator that started no music stops none";
}

TEST_F(FrontEndNavigatorTest, DeletingTheNavigatorWithTheCreditsOpenOpensNoOtherMenu)
{
    MenuNavigator* navigator = OpenFrontEnd(8);
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetCredits(), nullptr);
    navigator->SetNextMenu(1);
    // Had the deletion followed nextMenu 1, the title menu would have started its music and the
    // list would have grown, so the number of sound calls shows whether it was built.
    const std::size_t before = m_sounds.calls.size();
    controller->CloseMenuNavigator();
    EXPECT_EQ(Navigator(), nullptr);
    EXPECT_EQ(m_sounds.calls.size(), before) << "no title menu was built";

    // A navigator of its own, deleted with nextMenu set, opens nothing either.
    auto own = std::make_unique<MenuNavigator>();
    own->ShowMenu(8);
    own->SetNextMenu(4);
    own.reset();
    // Menu 4 would have brought a window of this name, so finding none shows that the deletion did
    // not follow nextMenu.
    EXPECT_EQ(g_pWindowManager->FindDrawable("EM_AvailSzenarios"), nullptr);
}

TEST_F(FrontEndNavigatorTest, TheParchmentMessageHasOneButtonItsTitleAndCentredText)
{
    OpenFrontEnd(0);
    int confirmed = 0;
    ShowParchmentMessage(u"The text", u"The title", [&confirmed] { ++confirmed; });
    // The controller holds the parchment, so the pointer is used only until
    // ClosePergamentAllgemein below.
    CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
    ASSERT_NE(parchment, nullptr);
    EXPECT_EQ(parchment->GetText(), u"<c>The text");
    EXPECT_EQ(parchment->GetHeadline(), u"The title");
    EXPECT_TRUE(parchment->IsHeadlineShown());
    EXPECT_FALSE(parchment->IsPortraitShown());
    EXPECT_EQ(parchment->GetHeight(), 200) << "150 wanted, 200 at least";
    EXPECT_EQ(parchment->GetButtonMode(), 0);
    EXPECT_EQ(controller->GetOpenDialogs(), (std::list<std::string>{"MenuNavigator", "OpenPergamentAllgemein"}));
    // The callback hangs on okSignal alone. The signals are emitted directly, without a click, so
    // noSignal can be tried although the message shows only one button.
    parchment->noSignal.emit();
    EXPECT_EQ(confirmed, 0);
    parchment->okSignal.emit();
    EXPECT_EQ(confirmed, 1) << "button 2, the one button's";
    controller->ClosePergamentAllgemein();
    m_sink.Clear();
}
} // namespace
