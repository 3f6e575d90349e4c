// The register of open dialogs, help, pause, fast-forward and the in-game menu, the status hints, the restart
// and the reset between two games.

#include "ControllerFixture.h"

#include "GantrovaExtension.h"
#include "GrosseSeekarteScreen.h"
#include "KonsoleScreen.h"
#include "MenuNavigator.h"
#include "NotBuiltYet.h"
#include "SceneFacade.h"
#include "SeaBattleScreen.h"
#include "Ships.h"
#include "SideMenuScreen.h"
#include "TopMenusScreen.h"

#include <filesystem>
#include <optional>

namespace
{
using DialogsTest = ControllerTest;

// The sea scene's facade of a pass while it lives; the engine is not bound, so the sea chart has no map view.
struct CFacadeInPlace
{
    // A null view stands for a sea chart without its map, so code that asks the facade for the
    // view has to cope with null.
    struct CWithoutMap : CGantrovaExtension
    {
        CKView* KView() override { return nullptr; }
    };
    // The address of the member is taken in the constructor body, when the member is already
    // built. The destructor body clears the global before the member dies, so the pointer does not
    // outlive its target. It resets to null and not to an earlier value, so two of these objects
    // must not be nested.
    CFacadeInPlace() { g_pSceneFacade = &extension; }
    ~CFacadeInPlace() { g_pSceneFacade = nullptr; }
    CWithoutMap extension;
};

// Gives null when the window manager knows no drawable of that name; the tests below use this to
// show that a closed screen is really gone and not just forgotten by the controller.
NK2dLib::CDrawable* Find(const char* name)
{
    return NK2dLib::g_pWindowManager->FindDrawable(name);
}
} // namespace

// Each case replays a list of register steps on a new controller and then compares the list of
// names, the count and the input flags of the screens. The list and the count are two separate
// records: an unknown name lowers the count but removes nothing from the list.
TEST_F(DialogsTest, TheRegisterTakesTheMapsInputWhileADialogIsOpen)
{
    UseBattleView();
    struct SStep
    {
        // R register, U unregister, C the sea chart made with its input on (as its view makes it).
        char op;
        // Not used by a C step, which passes an empty string.
        const char* name;
    };
    struct SCase
    {
        const char* name;
        bool chart;
        bool battle;
        std::vector<SStep> steps;
        // In order of registration, with a repeated name standing once for each registration still
        // open.
        std::list<std::string> dialogs;
        // Signed, because closing an unknown name may take it below 0. In "below 0" it goes 0, -1,
        // 0 while the list ends with one name, so the count cannot be derived from the size of the
        // list.
        std::int32_t count;
        // The chart's two flags and the battle view's, where the screen exists.
        std::optional<bool> chartInput;
        // An empty optional demands that the screen does not exist; it does not mean that the flag
        // is ignored.
        std::optional<bool> battleInput;
    };
    // Input changes hands when the count passes between 0 and 1, not on each call. A chart made at
    // count 1 keeps its input at count 2, since that step crosses no border; after a fall to 0 the
    // next registration goes from 0 to 1 and switches it off. With an unknown name, the count goes
    // 1, 0 and the maps get their input back although "OpenChronik" is still listed.
    const SCase cases[] = {
        {"two dialogs, the first closes",
         true,
         true,
         {{'R', "OpenChronik"}, {'R', "OpenMessage"}, {'U', "OpenChronik"}},
         {"OpenMessage"},
         1,
         false,
         false},
        {"and then the second",
         true,
         true,
         {{'R', "OpenChronik"}, {'R', "OpenMessage"}, {'U', "OpenChronik"}, {'U', "OpenMessage"}},
         {},
         0,
         true,
         true},
        {"a name twice and once",
         true,
         false,
         {{'R', "OpenSchiffHandel"}, {'R', "OpenSchiffHandel"}, {'U', "OpenSchiffHandel"}},
         {"OpenSchiffHandel"},
         1,
         false,
         std::nullopt},
        {"an unknown name at count 1",
         true,
         true,
         {{'R', "OpenChronik"}, {'U', "OpenTransfer"}},
         {"OpenChronik"},
         0,
         true,
         true},
        {"below 0", true, true, {{'U', "OpenTransfer"}, {'R', "OpenChronik"}}, {"OpenChronik"}, 0, true, true},
        {"and back to 1",
         true,
         true,
         {{'U', "OpenTransfer"}, {'R', "OpenChronik"}, {'R', "Konsole"}},
         {"OpenChronik", "Konsole"},
         1,
         false,
         false},
        {"a chart made behind a dialog keeps its input",
         false,
         false,
         {{'R', "OpenChronik"}, {'C', ""}, {'R', "OpenMessage"}},
         {"OpenChronik", "OpenMessage"},
         2,
         true,
         std::nullopt},
        {"until the register passes 0 to 1 again",
         false,
         false,
         {{'R', "OpenChronik"}, {'C', ""}, {'U', "OpenChronik"}, {'R', "OpenMessage"}},
         {"OpenMessage"},
         1,
         false,
         std::nullopt},
        {"no screens",
         false,
         false,
         {{'R', "OpenChronik"}, {'R', "OpenMessage"}, {'U', "OpenMessage"}},
         {"OpenChronik"},
         1,
         std::nullopt,
         std::nullopt},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The new controller is built before the assignment destroys the old one, so the two exist
        // side by side for a moment. Each case then starts with an empty register and no screens.
        controller = std::make_unique<CInGameController>();
        if (c.chart)
        {
            controller->CreateSeaChart();
            // Switched on by hand, so that an input found off at the end can come just from the
            // register steps.
            controller->GetSeaChart()->SetInputEnabled(true);
        }
        if (c.battle)
            controller->CreateSeaBattleScreen();
        for (const SStep& step : c.steps)
        {
            if (step.op == 'R')
                controller->RegisterDialog(step.name);
            else if (step.op == 'U')
                controller->UnregisterDialog(step.name);
            else
            {
                controller->CreateSeaChart();
                controller->GetSeaChart()->SetInputEnabled(true);
            }
        }
        EXPECT_EQ(controller->GetOpenDialogs(), c.dialogs);
        // The number of entries follows the list and not the count: in "an unknown name at count
        // 1" it is 1 while the count is 0.
        EXPECT_EQ(controller->GetOpenDialogEntries(), c.dialogs.size());
        EXPECT_EQ(controller->GetOpenDialogCount(), c.count);
        // Both questions are answered from the count. A listed name at count 0 is no open dialog,
        // and a count of -1 also means that no dialog is open.
        EXPECT_EQ(controller->HasOpenDialogs(), c.count > 0);
        EXPECT_EQ(controller->NoDialogOpen(), c.count <= 0);
        // An assertion, not an expectation, because the block below dereferences the chart; a
        // chart that does not match the table must end the test before that.
        ASSERT_EQ(controller->GetSeaChart() != nullptr, c.chartInput.has_value());
        if (c.chartInput)
        {
            EXPECT_EQ(controller->GetSeaChart()->IsInputEnabled(), *c.chartInput);
            // Scrolling has no column of its own, since the register switches it together with the
            // input.
            EXPECT_EQ(controller->GetSeaChart()->IsScrollEnabled(), *c.chartInput);
        }
        ASSERT_EQ(controller->GetSeaBattleScreen() != nullptr, c.battleInput.has_value());
        if (c.battleInput)
            EXPECT_EQ(controller->GetSeaBattleScreen()->IsInputEnabled(), *c.battleInput);
        EXPECT_EQ(controller->GetBlockingDialogCount(), 0) << "the other counter";
    }
}

// The counter takes no names and is not clamped. It runs 1, 0, -1, 0, 1 here, so one end too many
// swallows the next begin, and a second begin is needed before a dialog blocks again.
TEST_F(DialogsTest, TheBlockingCounterStandsApartAndMayFallBelowZero)
{
    controller->BeginBlockingDialog();
    EXPECT_TRUE(controller->HasBlockingDialog());
    EXPECT_FALSE(controller->HasOpenDialogs()) << "a blocking dialog counts on its own";
    controller->EndBlockingDialog();
    controller->EndBlockingDialog();
    EXPECT_EQ(controller->GetBlockingDialogCount(), -1);
    EXPECT_FALSE(controller->HasBlockingDialog());
    controller->BeginBlockingDialog();
    EXPECT_FALSE(controller->HasBlockingDialog()) << "back to 0 only";
    controller->BeginBlockingDialog();
    EXPECT_TRUE(controller->HasBlockingDialog());
}

// The game must be set running before a pause counts as a change. SetRunning itself raises no
// pause signal, which is why the count stands at exactly 1 after the first real pause and at 2
// after the resume.
TEST_F(DialogsTest, PausingActsOnlyOnAChangeAndTheTownShowsNoPauseScreen)
{
    BuildWorld(false);
    // Needed for the whole test, because SetPaused also passes the pause on to the ships of the
    // sea scene, which are read back through this facade.
    CFacadeInPlace facade;
    controller->SetMode(0);
    int signals = 0;
    SigC::ScopedConnection counted;
    // The slot holds the counter by reference. The counter is declared before the connection and
    // so is destroyed after it.
    counted = session.ConnectPauseSignal([&signals] { ++signals; });

    controller->SetPaused(true, true);
    EXPECT_EQ(signals, 0) << "already paused";
    EXPECT_EQ(controller->GetPauseScreen(), nullptr);

    session.SetRunning(true);
    controller->SetPaused(true, true);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(signals, 1);
    EXPECT_TRUE(facade.extension.Ships()->Paused());
    ASSERT_NE(controller->GetPauseScreen(), nullptr);
    ASSERT_NE(controller->GetPauseScreen()->GetScreen(), nullptr);
    EXPECT_EQ(controller->GetPauseScreen()->GetScreen()->GetWindowName(), "Pause");

    controller->SetPaused(false, false);
    EXPECT_TRUE(session.IsRunning());
    // Resuming raises the same signal as pausing, so a listener has to ask the session which of
    // the two happened.
    EXPECT_EQ(signals, 2);
    EXPECT_FALSE(facade.extension.Ships()->Paused());
    EXPECT_EQ(controller->GetPauseScreen(), nullptr) << "closed on resume";

    // The game runs again at this point, so the pause below is a real change and the absent screen
    // can be put down to the town view alone.
    controller->SetCurrentTown(1);
    controller->SetMode(1);
    controller->SetPaused(true, true);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(controller->GetPauseScreen(), nullptr) << "never in the town view";
}

TEST_F(DialogsTest, ThePauseScreenIsOneCentredScreenWhoseTextLosesItsTooltip)
{
    BuildWorld(false);
    controller->SetMode(0);
    controller->ShowPauseScreen();
    ScreenController* pause = controller->GetPauseScreen();
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(Find("PA_Text"), nullptr);
    // Null means no tooltip at all, which is different from an empty text.
    EXPECT_EQ(Find("PA_Text")->GetTooltipText(), nullptr);
    // The help's text of the same layout keeps its tooltip.
    controller->ShowHelp();
    ASSERT_NE(Find("HI_Text"), nullptr);
    ASSERT_NE(Find("HI_Text")->GetTooltipText(), nullptr);
    EXPECT_EQ(*Find("HI_Text")->GetTooltipText(), Text(77));
    controller->HideHelp();
    const std::int32_t width = m_application.GetScreenWidth();
    const std::int32_t height = m_application.GetScreenHeight();
    // The layout is 200 by 100, so on a display of 800 by 600 the screen would stand at (300,
    // 250).
    EXPECT_EQ(pause->GetScreen()->GetPosition(), NK2dLib::CScreenPoint((width - 200) / 2, (height - 100) / 2));
    // A hidden pause screen is kept. Showing it again must reuse the same controller and make it
    // visible, not put a second one on top.
    pause->Hide();
    controller->ShowPauseScreen();
    EXPECT_EQ(controller->GetPauseScreen(), pause) << "one pause screen";
    EXPECT_TRUE(pause->IsVisible());
    controller->ClosePauseScreen();
    EXPECT_EQ(controller->GetPauseScreen(), nullptr);
    // The controller's pointer is null at once, but the window manager is asked only after a frame
    // has run. Code that looks a closed screen up by name should not count on it being gone
    // earlier.
    NK2dLib::g_pWindowManager->UpdateFrame();
    EXPECT_EQ(Find("Pause"), nullptr);

    // A layout without the text shows without a tooltip step.
    WriteLayout("PAUSE_SCREEN_800x600.screen", "Pause");
    // The new layout takes effect because the old screen was closed above; an existing one would
    // be shown again as it was.
    controller->ShowPauseScreen();
    ASSERT_NE(controller->GetPauseScreen(), nullptr);
    EXPECT_NE(controller->GetPauseScreen()->GetScreen(), nullptr);
    EXPECT_EQ(Find("PA_Text"), nullptr);
}

TEST_F(DialogsTest, HelpShowsOneScreenAndHidingDeletesIt)
{
    controller->ShowHelp();
    ScreenController* help = controller->GetHelpScreen();
    ASSERT_NE(help, nullptr);
    NK2dLib::CDrawable* screen = help->GetScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetWindowName(), "Hilfe");
    const std::int32_t width = m_application.GetScreenWidth();
    const std::int32_t height = m_application.GetScreenHeight();
    EXPECT_EQ(screen->GetPosition(), NK2dLib::CScreenPoint((width - 200) / 2, (height - 100) / 2));
    // Hidden behind the controller's back, so that the next ShowHelp has to make the existing
    // drawable visible and not just find that it exists.
    screen->SetVisible(false);
    controller->ShowHelp();
    EXPECT_EQ(controller->GetHelpScreen(), help);
    EXPECT_EQ(help->GetScreen(), screen);
    EXPECT_TRUE(screen->IsVisible());
    controller->HideHelp();
    EXPECT_EQ(controller->GetHelpScreen(), nullptr);
    NK2dLib::g_pWindowManager->UpdateFrame();
    EXPECT_EQ(Find("Hilfe"), nullptr);
    // Hiding with no help open must simply return; there is nothing to compare afterwards.
    controller->HideHelp();
}

// A refused key press must leave all three traces alone: the marker, the time mode and the console
// lines. The chat lines differ in their second argument, where 1 makes a line sticky and 0 a timed
// one.
TEST_F(DialogsTest, HoldingFastForwardOutsideTheBattleView)
{
    BuildWorld(false);
    controller->SetMode(0);
    controller->AddChatLine(u"sticky", 1);
    controller->AddChatLine(u"timed", 0);
    ASSERT_EQ(controller->GetConsole()->GetLines().size(), 2u);

    controller->HoldFastForward(true);
    EXPECT_EQ(controller->GetFastForwardMarker(), 0) << "nothing while the game does not run";
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal);
    EXPECT_EQ(controller->GetConsole()->GetLines().size(), 2u);

    session.SetRunning(true);
    controller->HoldFastForward(true);
    EXPECT_EQ(controller->GetFastForwardMarker(), -1);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeFastForward);
    ASSERT_EQ(controller->GetConsole()->GetLines().size(), 1u) << "the sticky lines go";
    EXPECT_EQ(controller->GetConsole()->GetLines().front().text, u"timed");
    // The key repeats while it is held.
    controller->HoldFastForward(true);
    // The press above was a repeat. It must not store the marker again, or the -1 of the first
    // press would be taken as the earlier value and the release would give back -1 and not 0.
    controller->HoldFastForward(false);
    EXPECT_EQ(controller->GetFastForwardMarker(), 0) << "the marker from before the key";
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal);
    EXPECT_TRUE(session.IsRunning());

    // The game is still running here, so the refusal below comes from the time mode and not from a
    // paused game.
    session.SetTimeMode(NetGame::TimeBattle);
    controller->HoldFastForward(true);
    EXPECT_EQ(controller->GetFastForwardMarker(), 0) << "not while a sea battle holds the clock";
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeBattle);
    // The clock goes back to normal first, so that the next refusal is due to the open menus and
    // not to the battle.
    session.SetTimeMode(NetGame::TimeNormal);

    controller->OpenMenuNavigator();
    controller->HoldFastForward(true);
    EXPECT_EQ(controller->GetFastForwardMarker(), 0) << "not over the menus";
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal);
}

// In the battle view the key leaves the marker and the time mode alone and changes the length of a
// battle step instead. A fifth of the base, in whole numbers, would turn 100 into 20; the release
// restores the base and does not multiply the shortened value, so nothing is lost to rounding.
TEST_F(DialogsTest, HoldingFastForwardInTheBattleViewShortensTheBattleStep)
{
    BuildWorld(false);
    controller->SetMode(6);
    session.SetTimeMode(NetGame::TimeBattle);
    session.SetRunning(true);
    const std::uint32_t base = session.GetBaseBattleStepLength();
    controller->HoldFastForward(true);
    EXPECT_EQ(session.GetBattleStepLength(), base / 5);
    EXPECT_EQ(controller->GetFastForwardMarker(), 0);
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeBattle);
    controller->HoldFastForward(false);
    EXPECT_EQ(session.GetBattleStepLength(), base);
    session.SetTimeMode(NetGame::TimeNormal);
}

// Opening the menu notes whether the game was paused and then stops it, except in a network game,
// which runs on for the others. The note must be taken before the stop, or a running local game
// would be noted as paused.
TEST_F(DialogsTest, TheInGameMenuRemembersThePauseAndPausesOnlyThisMachinesGame)
{
    struct SCase
    {
        const char* name;
        std::uint32_t sessionMode;
        bool running;
        bool pausedAfter;
        // The value expected in g_bPausedBeforeMenu: 1 if the game stood still before the menu
        // came, 0 if it ran.
        std::uint8_t pausedBefore;
    };
    const SCase cases[] = {
        {"a running game here", NetGame::SessionLocal, true, true, 0},
        {"a running network game", NetGame::SessionNetwork, true, false, 0},
        {"a paused game", NetGame::SessionLocal, false, true, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller = std::make_unique<CInGameController>();
        // The world is emptied and built anew after the controllers have changed, so no controller
        // of an earlier case is left that could refer to the old world.
        CleanWorld();
        BuildWorld(false);
        session.SetRunning(c.running);
        session.SetSessionMode(c.sessionMode);
        controller->SetMode(0);
        // Help is opened first so that the menu has something to close.
        controller->ShowHelp();
        controller->OpenInGameMenu();
        EXPECT_EQ(controller->GetHelpScreen(), nullptr);
        EXPECT_EQ(g_bPausedBeforeMenu, c.pausedBefore);
        EXPECT_EQ(session.IsRunning(), !c.pausedAfter);
        ASSERT_NE(controller->GetMenuNavigator(), nullptr);
        EXPECT_EQ(controller->GetMenuNavigator()->GetShownMenu(), 7);
        EXPECT_TRUE(controller->GetMenuNavigator()->IsInGame());
        EXPECT_EQ(controller->GetMenuMode(), 0);
        EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"MenuNavigator"});

        // A second Escape with the menu open changes nothing.
        g_bPausedBeforeMenu = 5;
        // The 5 set above is a value that the menu itself does not store. A second call that took
        // the note again would write 0 or 1 over it; as the game is already stopped by the menu,
        // it would lose the state from before.
        controller->OpenInGameMenu();
        EXPECT_EQ(g_bPausedBeforeMenu, 5);
        EXPECT_EQ(controller->GetOpenDialogCount(), 1);
        controller->CloseMenuNavigator();
        // Closes the case with a local, stopped session, whatever mode it ran in.
        session.SetSessionMode(NetGame::SessionLocal);
        session.SetRunning(false);
    }
}

// The open call and the change to mode 5 both have to leave the register at 1. If a refused
// navigator still counted, the register would stand at 2, the one close would bring it to 1, and
// the chart would stay without input.
TEST_F(DialogsTest, ARefusedSecondNavigatorGivesTheMapItsInputBackWhenTheMenusClose)
{
    BuildWorld(false);
    controller->SetMode(0);
    controller->OpenMenuNavigator();
    MenuNavigator* navigator = controller->GetMenuNavigator();
    ASSERT_NE(navigator, nullptr);
    EXPECT_FALSE(controller->GetSeaChart()->IsInputEnabled());
    controller->OpenMenuNavigator();
    controller->SetMode(5);
    EXPECT_EQ(controller->GetMenuNavigator(), navigator) << "one navigator";
    EXPECT_EQ(controller->GetOpenDialogCount(), 1);
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"MenuNavigator"});
    // The navigator's own close, as its back button gives it.
    navigator->Finish();
    // The local pointer is not used after Finish, because the controller has already let go of the
    // navigator.
    EXPECT_EQ(controller->GetMenuNavigator(), nullptr);
    EXPECT_EQ(controller->GetOpenDialogCount(), 0);
    EXPECT_TRUE(controller->GetSeaChart()->IsInputEnabled());
    // A second close must not unregister again. That would bring the count to -1, and the next
    // dialog would raise it just to 0 and leave the map its input.
    controller->CloseMenuNavigator();
    EXPECT_EQ(controller->GetOpenDialogCount(), 0) << "nothing to close twice";
}

TEST_F(DialogsTest, ClosingTheMenusAppliesTheDisplayModeOfTheOptions)
{
    BuildWorld(false);
    session.SetRunning(true);
    Options::Get().viewSwitch = 1;
    controller->OpenMenuNavigator();
    ASSERT_NE(controller->GetMenuNavigator(), nullptr);
    controller->GetMenuNavigator()->SetNextMenu(4);
    controller->CloseMenuNavigator();
    // The close compares the options with the current layout mode, takes over the new one and
    // stops the game for the rebuild. The 1 in g_bRunningBeforeRebuild keeps the fact that the
    // game ran, which RestorePauseAfterRebuild reads later.
    EXPECT_EQ(controller->GetLayoutMode(), 1);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(g_bRunningBeforeRebuild, 1);
    EXPECT_EQ(controller->GetMenuNavigator(), nullptr);

    // The display mode the options hold already changes nothing.
    session.SetRunning(true);
    // Cleared by hand, since the first close left it at 1 and the check below could not tell an
    // old value from a new one.
    g_bRunningBeforeRebuild = 0;
    controller->OpenMenuNavigator();
    controller->CloseMenuNavigator();
    EXPECT_TRUE(session.IsRunning());
    EXPECT_EQ(g_bRunningBeforeRebuild, 0);
}

// RestorePauseAfterRebuild is driven by g_bRunningBeforeRebuild: 1 sets the game running again, 0
// leaves it paused and shows the pause screen, though not in the town (mode 1) or behind the menus
// (mode 5).
TEST_F(DialogsTest, AfterTheRebuildAPausedGameShowsItsPauseScreenOutsideTheTown)
{
    struct SCase
    {
        const char* name;
        std::uint32_t mode;
        std::uint8_t ranBefore;
        bool running;
        bool pauseScreen;
    };
    const SCase cases[] = {
        {"paused at sea", 0, 0, false, true},
        {"paused in the town", 1, 0, false, false},
        {"running at sea", 0, 1, true, false},
        {"paused behind the menus", 5, 0, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        controller = std::make_unique<CInGameController>();
        CleanWorld();
        BuildWorld(false);
        controller->SetCurrentTown(0);
        controller->SetMode(c.mode);
        // Set after the mode change, directly before the call that uses it up.
        g_bRunningBeforeRebuild = c.ranBefore;
        controller->RestorePauseAfterRebuild();
        EXPECT_EQ(session.IsRunning(), c.running);
        EXPECT_EQ(controller->GetPauseScreen() != nullptr, c.pauseScreen);
        // The flag is used once and returns to 0 in both directions, so a later rebuild cannot act
        // on an old value.
        EXPECT_EQ(g_bRunningBeforeRebuild, 0);
        // One case ends with a running game, which the next one should not start from.
        session.SetRunning(false);
    }
}

TEST_F(DialogsTest, StatusHintsFlashTheSecondTopMenuAndSoundForALocalPlayer)
{
    BuildWorld(false);
    // Without the top menus the hint is dropped and not kept for later: the flag stays 0 and does
    // not become 9.
    controller->SetStatusHint(2, 9);
    EXPECT_TRUE(InterfaceSoundsPlayed().empty()) << "nothing without the top menus";
    EXPECT_EQ(controller->GetStatusHintFlag(), 0);

    controller->SetMode(0);
    for (bool valid : {true, false})
        for (std::uint32_t kind = 0; kind < 4; ++kind)
        {
            SCOPED_TRACE(std::to_string(kind) + (valid ? " valid" : " invalid"));
            // Trader 9 does not exist in this world. The hint is still stored and the log book
            // still blinks, but no sound is played.
            session.SetLocalTraderIndex(valid ? 0 : 9);
            Frame(1000);
            // Reading the sounds also empties the record, so this discarded call leaves just the
            // sounds of the next hint to compare.
            InterfaceSoundsPlayed();
            controller->SetStatusHint(kind, static_cast<std::uint8_t>(kind + 10));
            // Sound 7 belongs to kinds 0, 2 and 3; kind 1 is silent even for a valid trader.
            EXPECT_EQ(InterfaceSoundsPlayed(), valid && kind != 1 ? std::vector<int>{7} : std::vector<int>{});
            EXPECT_EQ(controller->GetTopMenus()->GetBlinker(1).GetRemaining(), 4000u) << "the log book blinks";
            EXPECT_NE(controller->GetTopMenus()->GetBlinker(1).GetTimer(), nullptr);
            EXPECT_EQ(controller->GetStatusHintKind(), kind);
            // The flag is stored apart from the kind: kind 3 comes with 13 here, so a mix-up of
            // the two would show.
            EXPECT_EQ(controller->GetStatusHintFlag(), kind + 10);
        }

    // The loop ended with the invalid trader 9, for whom a sound could be held back.
    session.SetLocalTraderIndex(0);
    Frame(1000);
    InterfaceSoundsPlayed();
    controller->FlashFirstTopMenu();
    EXPECT_EQ(InterfaceSoundsPlayed(), std::vector<int>{0});
    EXPECT_EQ(controller->GetTopMenus()->GetBlinker(0).GetRemaining(), 4000u) << "the chronicle blinks";
    EXPECT_NE(controller->GetTopMenus()->GetBlinker(0).GetTimer(), nullptr);
}

// The slots are reached by emitting the buttons' signals directly, so the index into each signal
// array is part of what is checked. The order matters too: a dialog left open by one step would
// make the later buttons refuse.
TEST_F(DialogsTest, TheTopMenusButtonsReachTheirSlots)
{
    BuildWorld(false);
    controller->SetMode(0);
    CTopMenusScreen& top = *controller->GetTopMenus();
    ASSERT_EQ(GetOptionFlag(), 1);
    top.toggledSignals[5].emit(true);
    EXPECT_EQ(GetOptionFlag(), 0) << "the inverse of the check";
    top.toggledSignals[5].emit(false);
    EXPECT_EQ(GetOptionFlag(), 1);

    session.SetRunning(true);
    top.clickedSignals[6].emit();
    ASSERT_NE(controller->GetMenuNavigator(), nullptr);
    EXPECT_EQ(controller->GetMenuNavigator()->GetShownMenu(), 7);
    // The button takes the same way as the in-game menu above, so it also pauses a local game.
    EXPECT_FALSE(session.IsRunning());
    controller->CloseMenuNavigator();

    // The chronicle and the log book open only with no dialog open, after the transient dialogs closed.
    controller->RegisterDialog("OpenMessage");
    controller->ShowHelp();
    top.clickedSignals[0].emit();
    top.clickedSignals[1].emit();
    EXPECT_NE(controller->GetHelpScreen(), nullptr);
    // Help is still shown here because a refused click returns before it closes the transient
    // dialogs. Help does not count in the register either, or the next click would be refused as
    // well.
    controller->UnregisterDialog("OpenMessage");
    top.clickedSignals[0].emit();
    EXPECT_EQ(controller->GetHelpScreen(), nullptr);
    EXPECT_NE(controller->GetChronikCentre(), nullptr);
    // The chronicle has to go before the log book's button is used, as that one also asks for an
    // empty register.
    controller->CloseChronik();
    top.clickedSignals[1].emit();
    // The log book belongs to modes 0 and 1. The expectation reads the mode at this moment and so
    // does not depend on what the clicks before did to it.
    EXPECT_EQ(controller->GetLogbuchCentre() != nullptr, controller->GetMode() <= 1);
    controller->CloseLogbuchZentrale();
    // The battle's buttons: without a battle shown they issue nothing.
    session.TakeCommands();
    top.clickedSignals[2].emit();
    top.toggledSignals[3].emit(true);
    top.clickedSignals[4].emit();
    EXPECT_TRUE(session.TakeCommands().empty());
}

// The argument decides when menu 12 appears. Without the film it opens inside the call and nothing
// is left pending; with the film the number waits in the menu mode, a layout change is pending,
// and no navigator exists yet.
TEST_F(DialogsTest, RestartingInTheGameEndsDisplayModeOpensTheGameEndMenuAtOnce)
{
    BuildWorld(false);
    controller->SetLayoutModeRaw(2);
    controller->SetMode(0);
    session.SetRunning(true);
    controller->RestartInterface(false);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(controller->GetLayoutMode(), 2);
    EXPECT_FALSE(controller->IsLayoutChangePending());
    EXPECT_EQ(controller->GetInterfaceState(), 5);
    EXPECT_EQ(controller->GetMode(), 5u) << "no rebuild follows";
    ASSERT_NE(controller->GetMenuNavigator(), nullptr);
    EXPECT_EQ(controller->GetMenuNavigator()->GetShownMenu(), 12);
    EXPECT_TRUE(controller->GetMenuNavigator()->IsInGame());
    // Stays 0, as the menu is already open and no number has to be carried over a rebuild.
    EXPECT_EQ(controller->GetMenuMode(), 0);

    // With the restart film the loop ends and the menu opens after the rebuild.
    controller = std::make_unique<CInGameController>();
    controller->SetLayoutModeRaw(2);
    controller->RestartInterface(true);
    EXPECT_TRUE(controller->IsLayoutChangePending());
    EXPECT_EQ(controller->GetMenuMode(), 12);
    EXPECT_EQ(controller->GetMenuNavigator(), nullptr);
}

// All state is first moved away from its reset value: a trader other than 0, a selected convoy,
// both navigator flags and a running game. Otherwise a reset that did nothing would pass.
TEST_F(DialogsTest, AResetDeletesThePicturesClosesTheSessionAndForgetsTheSelection)
{
    const SWorld w = BuildWorld(false);
    std::filesystem::create_directories("run");
    for (int picture = 0; picture <= 8; ++picture)
        m_folder.Write("run/" + std::to_string(picture) + ".bmp", "BM");
    session.SetLocalTraderIndex(2);
    controller->SelectConvoy(w.atSea);
    controller->OpenMenuNavigator();
    controller->GetMenuNavigator()->SetInGame(true);
    controller->GetMenuNavigator()->SetLoading(true);
    session.SetRunning(true);

    controller->ResetSession();
    for (int picture = 0; picture < 8; ++picture)
        EXPECT_FALSE(std::filesystem::exists("run/" + std::to_string(picture) + ".bmp")) << picture;
    // Picture 8 marks the upper end of the deleted range, 0 to 7. It also shows that the files
    // were written where these relative paths look; without it the checks above would pass for
    // files that were never there.
    EXPECT_TRUE(std::filesystem::exists("run/8.bmp"));
    EXPECT_EQ(session.GetSessionMode(), NetGame::SessionNone);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(session.GetLocalTraderIndex(), 0u);
    EXPECT_TRUE(controller->GetSelection().empty());
    // The overlays keep their own record of the shown selections, which has to be emptied along
    // with the controller's.
    EXPECT_TRUE(ShipSelectionOverlays::Get().GetShownSelections().empty());
    // The navigator itself outlives the reset and just loses its flags, so it still has to be
    // closed below.
    EXPECT_FALSE(controller->GetMenuNavigator()->IsInGame());
    EXPECT_FALSE(controller->GetMenuNavigator()->IsLoading());
    EXPECT_FALSE(controller->IsInBattle());
    controller->CloseMenuNavigator();
    // The reset leaves no session at all, and hosting a new one has to work from that state.
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
}

TEST_F(DialogsTest, TheTradingCentresPagesGiveTheSideMenuItsTabBack)
{
    BuildWorld(false);
    // Called before a mode is set, when it has to return without harm.
    controller->HideTradeCentrePanels();
    controller->SetMode(0);
    CSideMenuScreen& side = *controller->GetSideMenu();
    // Starts on tab 0, so that the change to the remembered tab 1 can be seen.
    side.SelectTab(0);
    controller->SetRememberedSideMenuTab(1);
    controller->HideTradeCentrePanels();
    EXPECT_EQ(side.GetSelectedTab(), 1);
    controller->SetRememberedSideMenuTab(-1);
    controller->HideTradeCentrePanels();
    EXPECT_EQ(side.GetSelectedTab(), 1) << "-1 selects nothing";
    // No trade dialog is open, so this call just has to return.
    controller->CloseTradeDialogs();
}

// The convoy is accepted with town 2, trader 0 and a waiting state. Each refused case departs from
// that in one point, so a refusal names the condition that caused it.
TEST_F(DialogsTest, TheTradingCentreOpensOnlyForAConvoyWaitingInItsTownForItsTrader)
{
    const SWorld w = BuildWorld(true);
    struct SCase
    {
        const char* name;
        std::uint32_t town;
        std::uint32_t trader;
        std::uint8_t state;
        bool dialog;
    };
    const SCase cases[] = {
        {"a town that is none", 9, 0, WARTEND, false}, {"a trader that is none", 2, 9, WARTEND, false},
        {"another town", 1, 0, WARTEND, false},        {"another trader", 2, 2, WARTEND, false},
        {"leaving the town", 2, 0, AUSLAUF, false},    {"being repaired", 2, 0, REPAIRS, false},
        {"with a dialog open", 2, 0, WARTEND, true},
    };
    for (const SCase& c : cases)
    {
        // Written straight into the convoy for each case, so no state is carried over from the one
        // before.
        World::GetKonvoi(w.inTown)->state = c.state;
        if (c.dialog)
            controller->RegisterDialog("OpenMessage");
        // An expectation and not an assertion, so that the dialog registered above is taken off
        // again even if this fails.
        EXPECT_FALSE(controller->TryOpenHandelZentrale(w.inTown, c.town, c.trader)) << c.name;
        if (c.dialog)
            controller->UnregisterDialog("OpenMessage");
    }
    EXPECT_FALSE(controller->TryOpenHandelZentrale(0xFFFF, 2, 0)) << "a convoy that is none";
    // Waiting and entering the harbour open the centre, which comes with the trade dialogs.
    for (std::uint8_t state : {WARTEND, ZUHAFEN})
    {
        World::GetKonvoi(w.inTown)->state = state;
        EXPECT_TRUE(controller->TryOpenHandelZentrale(w.inTown, 2, 0)) << int{state};
        EXPECT_NE(controller->GetTradeCentre(), nullptr);
        // The open centre counts as a dialog, so it must be closed before the next state is tried,
        // or that attempt would be refused. The check below makes sure that its trade dialogs left
        // nothing in the register.
        controller->CloseHandelZentrale();
        EXPECT_TRUE(controller->NoDialogOpen());
    }
}
