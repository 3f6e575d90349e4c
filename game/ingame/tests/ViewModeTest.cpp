// The view modes: what leaving the current mode and entering the new one does to the screens, the situation
// sounds, the pause and the sea-chart state object, and the commands it issues.

#include "ControllerFixture.h"

#include "DateGoldBarScreen.h"
#include "GrosseSeekarteScreen.h"
#include "KonsoleScreen.h"
#include "MenuNavigator.h"
#include "SeaBattleScreen.h"
#include "SeaBattleView.h"
#include "SideMenuScreen.h"
#include "SidemenuMinimapScreen.h"
#include "TopMenusScreen.h"
#include "TopmenuStadtInfosScreen.h"
#include "TownViewScreen.h"

#include <functional>
#include <sstream>

namespace
{
// Turns the situation into a word for the one-line view, so that a mismatch reads as text and not
// as a number. Values without a case of their own come out as "None".
const char* SituationName(CSituationSoundPlayer::ESituation situation)
{
    switch (situation)
    {
    case CSituationSoundPlayer::Town:
        return "Town";
    case CSituationSoundPlayer::SeaChart:
        return "SeaChart";
    case CSituationSoundPlayer::TownBattle:
        return "TownBattle";
    case CSituationSoundPlayer::SeaBattle:
        return "SeaBattle";
    case CSituationSoundPlayer::MainMenu:
        return "MainMenu";
    default:
        return "None";
    }
}

// Fixture that compares the whole view as one string. Describe gathers the controller, the two
// singletons for sound and scene and the session into a line; Fresh puts all of these back so that
// many table rows can run inside one test.
class ViewModeTest : public ControllerTest
{
protected:
    // The view as one line: the mode, the convoy shown, each screen that exists with what shows of it, the
    // situation sound, the sea-chart state object's view and the session's run state.
    std::string Describe() const
    {
        const CInGameController& c = *controller;
        std::ostringstream out;
        out << "mode " << static_cast<std::int32_t>(c.GetMode());
        // 0xFFFF means no convoy is shown and leaves the entry out, as in the rows that never
        // entered the sea chart.
        if (c.GetShownConvoy() != 0xFFFF)
            out << " shown:" << c.GetShownConvoy();
        // A screen that doesn't exist adds nothing, while one that exists but is hidden prints
        // "hidden". The expected lines can thus tell a closed screen from a hidden one.
        if (const CGrosseSeekarteScreen* chart = c.GetSeaChart())
            out << " chart:" << (chart->IsVisible() ? "shown" : "hidden") << (chart->IsInputEnabled() ? ",input" : "");
        if (const CSeaBattleScreen* battle = c.GetSeaBattleScreen())
        {
            // The battle screen may have no view, so the pointer is tested before the side menu is
            // asked for.
            out << " battle" << (battle->IsInputEnabled() ? ",input" : "")
                << (battle->GetView() && battle->GetView()->SideMenuShown() ? ",besideMenu" : "");
            if (battle->GetSelectedShip() != 0xFFFF)
                out << ",ship" << battle->GetSelectedShip();
        }
        if (const CSideMenuScreen* side = c.GetSideMenu())
            out << " side:" << side->GetMode() << (side->IsVisible() ? "" : ",hidden");
        if (const CSidemenuMinimapScreen* minimap = c.GetSideMinimap())
            out << " minimap:" << minimap->GetMapMode();
        if (const CTopMenusScreen* top = c.GetTopMenus())
        {
            out << " top:";
            const char* separator = "";
            // Lists the shown buttons with a star on the checked ones: "0,1,5*,6" means four
            // buttons with button 5 pressed.
            for (int button : top->GetShownButtons())
            {
                out << separator << button << (top->GetShownButton(button)->IsChecked() ? "*" : "");
                separator = ",";
            }
        }
        if (c.GetDateGoldBar())
            out << " date";
        // The window name shows which layout was loaded, for example "town:2=TownHolland"; it is
        // empty when the town view has no screen.
        if (const CTownViewScreen* town = c.GetTownView())
            out << " town:" << town->GetTown() << "=" << (town->GetScreen() ? town->GetScreen()->GetWindowName() : "");
        if (const CTopmenuStadtInfosScreen* info = c.GetTownInfoMenu())
            out << " info:" << info->GetTown();
        if (const CKonsoleScreen* console = c.GetConsole())
            out << " console" << (console->IsVisible() ? ":shown" : "");
        if (const MenuNavigator* navigator = c.GetMenuNavigator())
            out << " navigator:" << navigator->GetShownMenu() << (navigator->IsInGame() ? ",ingame" : "");
        if (c.GetHelpScreen())
            out << " help";
        if (c.GetPauseScreen())
            out << " pause";
        const CSituationSoundPlayer& sounds = CSituationSoundPlayer::Get();
        // The player is a singleton that outlives the controller, so its state carries over from
        // row to row unless Fresh resets it.
        out << " sound:" << SituationName(sounds.GetSituation());
        if (sounds.GetSituation() == CSituationSoundPlayer::Town)
            out << "/" << sounds.GetTownKind();
        // The two leaving marks show which place the last change came from: going from mode 1 back
        // to 0 prints "leftTown", going from 0 to 1 prints "leftChart".
        if (sounds.IsLeavingTown())
            out << " leftTown";
        if (sounds.IsLeavingSeaChart())
            out << " leftChart";
        const ShipSelectionOverlays& scene = ShipSelectionOverlays::Get();
        // With the scene off, the area has no meaning and "free" stands for it. Otherwise the mode
        // and the four area values follow, as in "view:1:8000,8000,8000,8000".
        if (scene.GetSceneMode() == ShipSelectionOverlays::Off)
            out << " view:free";
        else
        {
            const auto& area = scene.GetViewArea();
            out << " view:" << scene.GetSceneMode() << ":" << area[0] << "," << area[1] << "," << area[2] << ","
                << area[3];
        }
        out << (session.IsRunning() ? " running" : " paused");
        return out.str();
    }

    // A fresh controller over a fresh world, the sounds as the program starts them.
    void Fresh()
    {
        // The old controller goes before the session and the world are cleared, and the new one is
        // made last, so no controller lives through the change of worlds.
        controller.reset();
        // The scene object isn't part of the controller. Without this a battle row's area would
        // still stand in the next row's line.
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        NK2dLib::g_pWindowManager->UpdateFrame();
        session.SetRunning(false);
        // Commands and notifications belong to the session, which lives through all rows;
        // leftovers would spoil the rows that count commands.
        session.GetOutgoing().Clear();
        session.GetNotifications().Clear();
        CleanWorld();
        Situation().Reset();
        InitSituation(1);
        // The usual value for the rows. The row that sets it to 0 expects the same sea chart but
        // with top button 5 checked.
        SetOptionFlag(1);
        controller = std::make_unique<CInGameController>();
        m_system.TakeCalls();
    }
};

// As an unsigned mode this is 0xFFFFFFFF, which SetMode takes as a request for the previous mode.
constexpr std::uint32_t Back = static_cast<std::uint32_t>(-1);
} // namespace

// Runs a table of mode changes. For each row a fresh controller and world are made, "before"
// brings the controller to its starting mode, SetMode does the one step under test, and the
// resulting line is compared. "more" then checks what the line doesn't show.
TEST_F(ViewModeTest, LeavingAndEnteringTheViewModes)
{
    UseBattleView();
    struct SCase
    {
        const char* name;
        // Passed to BuildWorld: whether the current convoy lies in a town. Mode 7 decides by it.
        bool currentInTown;
        // Brings the controller into its current mode; the world is built.
        std::function<void(const SWorld&)> before;
        std::uint32_t mode;
        std::string expected;
        std::function<void(const SWorld&)> more;
    };
    // Null while the table is built. The lambdas capture this variable by reference, so they act
    // on whichever controller the loop has stored in it when they run.
    CInGameController* c = nullptr;
    const auto modes = [&c](std::initializer_list<std::uint32_t> list)
    {
        // The modes are entered one after another, so the list also sets up the previous mode: {0,
        // 1} ends in 1 with 0 behind it.
        for (std::uint32_t m : list)
            c->SetMode(m);
    };
    const auto town = [&c, &modes](std::uint8_t t, std::initializer_list<std::uint32_t> list)
    {
        // The town has to be set before the modes, as entering mode 1 shows the current town.
        c->SetCurrentTown(t);
        modes(list);
    };
    // The parts many rows share, cut where Describe would print the town. The console follows the
    // town entries in that order, so the town rows add it themselves.
    const std::string seaChart = "chart:shown,input side:0 minimap:2 top:0,1,5,6 date console";
    const std::string inTown = "chart:hidden side:0 minimap:2 top:0,1,6 date";

    const SCase cases[] = {
        {"the start opens the main menu", false, [&](const SWorld&) { c->SetMenuMode(1); }, 5,
         "mode 5 navigator:1 sound:None view:free paused",
         [&](const SWorld&)
         {
             EXPECT_EQ(c->GetMenuMode(), 0);
             EXPECT_EQ(c->GetOpenDialogs(), std::list<std::string>{"MenuNavigator"});
             // A controller starts with -2 as its mode, which the first change moves to the
             // previous one. It differs from -1, the value that means going back.
             EXPECT_EQ(c->GetPreviousMode(), static_cast<std::uint32_t>(-2));
         }},
        {"-1 goes back", false,
         [&](const SWorld&) {
             // Modes 0 and 1 leave 0 as the previous one, so going back shows the sea chart and
             // makes 1 the previous mode.
             town(0, {0, 1});
         },
         Back, "mode 0 shown:0 " + seaChart + " sound:SeaChart leftTown view:free paused",
         [&](const SWorld&) { EXPECT_EQ(c->GetPreviousMode(), 1u); }},
        {"-1 twice toggles", false,
         [&](const SWorld&) {
             // The first step back already returned to 0 and remembered 1, so the second one ends
             // in the town again, with 0 remembered.
             town(0, {0, 1, Back});
         },
         Back,
         "mode 1 shown:0 " + inTown + " town:0=TownEngland info:0 console sound:Town/0 leftChart view:free paused",
         [&](const SWorld&) { EXPECT_EQ(c->GetPreviousMode(), 0u); }},
        {"an English town", false, [&](const SWorld&) { town(0, {0}); }, 1,
         "mode 1 shown:0 " + inTown + " town:0=TownEngland info:0 console sound:Town/0 leftChart view:free paused"},
        {"a French town", false, [&](const SWorld&) { town(1, {0}); }, 1,
         "mode 1 shown:0 " + inTown + " town:1=TownFrance info:1 console sound:Town/1 leftChart view:free paused"},
        {"a Dutch town", false, [&](const SWorld&) { town(2, {0}); }, 1,
         "mode 1 shown:0 " + inTown + " town:2=TownHolland info:2 console sound:Town/2 leftChart view:free paused"},
        {"a Spanish town", false, [&](const SWorld&) { town(3, {0}); }, 1,
         "mode 1 shown:0 " + inTown + " town:3=TownSpain info:3 console sound:Town/3 leftChart view:free paused"},
        {"a town another player founded", false, [&](const SWorld&) { town(4, {0}); }, 1,
         "mode 1 shown:0 " + inTown + " town:4=TownEngland info:4 console sound:Town/4 leftChart view:free paused"},
        {"the player's own town", false, [&](const SWorld&) { town(5, {0}); }, 1,
         "mode 1 shown:0 " + inTown + " town:5=TownEngland info:5 console sound:Town/5 leftChart view:free paused"},
        {"the menus over the town keep the town view", false,
         [&](const SWorld&)
         {
             // The town is entered without the sea chart before it, so the expected line has
             // neither chart nor shown convoy.
             town(2, {1});
             // The menu is chosen before mode 5 opens the navigator, which then shows menu 7 over
             // a town view that stays.
             c->SetMenuMode(7);
         },
         5,
         "mode 5 side:0 minimap:0 top:0,1,6 date town:2=TownHolland info:2 navigator:7,ingame sound:Town/2 "
         "view:free paused"},
        {"keeping the view from the town", false, [&](const SWorld&) { town(2, {1}); }, 4,
         "mode 4 side:0 minimap:0 top:0,1,6 date sound:Town/2 view:free paused"},
        {"the sea chart after keeping", false,
         [&](const SWorld&) {
             // Mode 4 has already dropped the town view but kept its sound. The step to 0
             // therefore prints no "leftTown", unlike the step straight from mode 1.
             town(2, {1, 4});
         },
         0, "mode 0 shown:0 " + seaChart + " sound:SeaChart view:free paused"},
        {"the sea chart again", false, [&](const SWorld&) { modes({0}); }, 0,
         "mode 0 shown:0 " + seaChart + " sound:SeaChart view:free paused",
         [&](const SWorld&) { EXPECT_EQ(c->GetPreviousMode(), 0u); }},
        {"the sea chart with the option byte 0", false, [&](const SWorld&) { SetOptionFlag(0); }, 0,
         "mode 0 shown:0 chart:shown,input side:0 minimap:2 top:0,1,5*,6 date console sound:SeaChart "
         "view:free paused"},
        {"a battle at a town", false,
         [&](const SWorld& w)
         {
             const std::uint16_t battle = TownBattleOfOthers(w);
             // A failed ASSERT returns from this lambda only; the loop still goes on with SetMode
             // and the comparison for the row.
             ASSERT_NE(battle, World::None16);
             // Mode 2 takes no battle of its own but shows the current one, so it has to be set
             // first.
             c->SetCurrentBattle(battle);
             modes({0});
         },
         2,
         "mode 2 shown:0 chart:hidden battle,input,besideMenu side:2 minimap:4 top:6 date console sound:SeaBattle leftChart "
         "view:1:4000,4000,4000,4000 paused"},
        {"a battle at sea", false,
         [&](const SWorld& w)
         {
             // Unlike the battle at a town, one at sea gives minimap mode 3 in place of 4 and adds
             // top button 3; the view area differs as well.
             const std::uint16_t battle = SeaBattleOfOthers(w);
             ASSERT_NE(battle, World::None16);
             c->SetCurrentBattle(battle);
             modes({0});
         },
         2,
         "mode 2 shown:0 chart:hidden battle,input,besideMenu side:2 minimap:3 top:3,6 date console sound:SeaBattle "
         "leftChart view:1:8000,8000,8000,8000 paused"},
        {"a battle that is gone", false,
         [&](const SWorld& w)
         {
             const std::uint16_t battle = SeaBattleOfOthers(w);
             ASSERT_NE(battle, World::None16);
             c->SetCurrentBattle(battle);
             modes({0});
             // Deleted after it became the current battle, so the controller holds a stale index.
             // Mode 2 must notice this, fall back to the sea chart and reset the index to 0xFFFF.
             World::DeleteBattle(battle);
         },
         2, "mode 0 shown:0 " + seaChart + " sound:SeaChart view:free paused",
         [&](const SWorld&) { EXPECT_EQ(c->GetBattleIndex(), 0xFFFF); }},
        {"the fixed view", false, [&](const SWorld&) { modes({0}); }, 6,
         "mode 6 shown:0 chart:hidden side:0 minimap:0 top:4,6 date info:65535 console sound:SeaBattle "
         "leftChart view:1:4352,2373,4352,2373 paused"},
        {"the fixed view without its battle", false,
         [&](const SWorld&)
         {
             // No battle was made in this row, so index 7 refers to nothing. Mode 6 still opens
             // with the same line as without it, and only the index is reset to 0xFFFF; there is
             // no fallback to the chart as in mode 2.
             c->SetCurrentBattle(7);
             modes({0});
         },
         6,
         "mode 6 shown:0 chart:hidden side:0 minimap:0 top:4,6 date info:65535 console sound:SeaBattle "
         "leftChart view:1:4352,2373,4352,2373 paused",
         [&](const SWorld&) { EXPECT_EQ(c->GetBattleIndex(), 0xFFFF); }},
        {"the current convoy's town", true, [&](const SWorld&) { session.SetRunning(true); }, 7,
         "mode 1 shown:1 side:0 minimap:2 top:0,1,6 date town:2=TownHolland info:2 sound:Town/2 view:free "
         "paused",
         [&](const SWorld& w)
         {
             const std::vector<CommandRecord> commands = session.TakeCommands();
             // Has to be an ASSERT: with an empty list the indexing below would be undefined.
             ASSERT_EQ(commands.size(), 1u);
             EXPECT_EQ(commands[0].type, static_cast<std::uint32_t>(CmdTraderEnterTown));
             EXPECT_EQ(commands[0].a1, 2u);
             EXPECT_EQ(commands[0].a2, w.player);
             // The row never set a town; mode 7 took 2 from the current convoy and ended in mode
             // 1.
             EXPECT_EQ(c->GetCurrentTown(), 2u);
         }},
        {"the current convoy at sea", false, [&](const SWorld&) { session.SetRunning(true); }, 7,
         "mode 0 shown:0 " + seaChart + " pause sound:SeaChart view:free paused",
         [&](const SWorld&) { EXPECT_TRUE(session.TakeCommands().empty()); }},
        {"no view", false,
         [&](const SWorld&)
         {
             modes({0});
             // Help is opened so that its absence from the expected line shows that entering mode
             // 3 closes it.
             c->ShowHelp();
         },
         3, "mode 3 shown:0 chart:hidden side:0 top:0,1,5,6 date sound:None leftChart view:free paused"},
        {"a mode above 7 closes the menus too", false,
         [&](const SWorld&)
         {
             modes({0});
             c->ShowHelp();
             // Puts the menus over chart and help. Mode 9 must then close both navigator and help,
             // while the chart stays shown with its sound.
             modes({5});
         },
         9, "mode 9 shown:0 chart:shown,input side:0 top:0,1,5,6 date sound:SeaChart view:free paused",
         [&](const SWorld&) { EXPECT_EQ(c->GetOpenDialogCount(), 0); }},
    };
    for (const SCase& row : cases)
    {
        // Adds the row's name to each failure inside this pass of the loop.
        SCOPED_TRACE(row.name);
        Fresh();
        // Fresh has destroyed the controller the pointer referred to, so it is renewed before one
        // of the row's lambdas can use it.
        c = controller.get();
        // The world comes before the row's preparation, which may place battles in it or enter its
        // towns.
        const SWorld w = BuildWorld(row.currentInTown);
        row.before(w);
        c->SetMode(row.mode);
        EXPECT_EQ(Describe(), row.expected);
        // Rows may leave "more" out. Calling an empty std::function would throw.
        if (row.more)
            row.more(w);
    }
}

// Covers the three ways EnterTown can end without the town view: a dialog is open, the player has
// no convoy there, or the local trader is invalid. The current town changes in each case, but the
// mode stays 0 and no command goes out.
TEST_F(ViewModeTest, ATownWithoutThePlayersConvoyOpensItsGateInsteadAndOnlyWithoutDialogs)
{
    BuildWorld(true);
    controller->SetMode(0);
    // Drops whatever was issued so far, so the empty checks below concern EnterTown alone.
    session.TakeCommands();
    // The registered name alone counts as an open dialog; no screen is needed to hold back the
    // gate.
    controller->RegisterDialog("OpenMessage");
    controller->EnterTown(3);
    EXPECT_EQ(controller->GetCurrentTown(), 3u);
    EXPECT_EQ(controller->GetMode(), 0u);
    controller->UnregisterDialog("OpenMessage");
    // The same call as above, now with no dialog registered, opens the gate.
    controller->EnterTown(3);
    ASSERT_NE(controller->GetStadttor(), nullptr) << "the town gate instead";
    EXPECT_EQ(controller->GetOpenDialogs(), std::list<std::string>{"OpenStadttor"});
    EXPECT_EQ(controller->GetMode(), 0u);
    EXPECT_TRUE(session.TakeCommands().empty());
    // The gate counts as an open dialog itself. Left open, it could be what stops the next entry
    // in place of the invalid trader.
    controller->CloseStadttor();

    session.SetLocalTraderIndex(9);
    // Town 2 is where the current convoy lies in this world, so the trader index is the only thing
    // that stands against entering.
    controller->EnterTown(2);
    EXPECT_EQ(controller->GetCurrentTown(), 2u);
    EXPECT_EQ(controller->GetMode(), 0u) << "no town entry without a valid local trader";
    EXPECT_TRUE(session.TakeCommands().empty());
}

// The world asks it when the player's trader leaves a town: only the town view goes back to the sea chart.
TEST_F(ViewModeTest, TheViewFlagStandsWhileTheTownIsShown)
{
    BuildWorld(false);
    // Pairs of mode and expected flag, run in this order on one controller. The town is entered
    // twice, so the flag has to rise again after it fell, and it must fall for 4 and 5 although
    // those can follow straight on a town.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 1}, {4, 0}, {1, 1}, {5, 0}, {3, 0}};
    controller->SetCurrentTown(0);
    for (const auto& [mode, flag] : cases)
    {
        controller->SetMode(mode);
        EXPECT_EQ(controller->GetViewFlag(), flag) << mode;
    }
}
