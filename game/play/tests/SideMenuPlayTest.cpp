// A game of the sample world, saved by the headless game and loaded through the title's load menu as the player
// loads it, in the 1024 x 768 display: the side menu's strip at the right edge with the convoy panel, the ship list
// and the game goal, the date and money bar above it with the game's date and the house's money, a click on a ship
// entry that shows the ship's panel and a second click that gives the convoy back; and the chart's sea when the
// loaded convoy sails out.
#include "PlayFixture.h"
#include "PlayGame.h"

#include "CInGameController.h"
#include "DateGoldBarScreen.h"
#include "GrosseSeekarteScreen.h"
#include "Konvoi.h"
#include "HeadlessGame.h"
#include "HeadlessOptions.h"
#include "WindowManager.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "SpielstandLadenMenuScreen.h"
#include "ListBox.h"
#include "World.h"
#include "SampleScreens.h"
#include "SchiffListeSchiff.h"
#include "SideMenuScreen.h"
#include "SidemenuKonvoiScreen.h"
#include "SidemenuSchiffslisteScreen.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "Haendler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace
{
using NPlay::FirstSaveRow;
using NPlay::LoadFromTheTitle;

std::uint32_t SideMenuLook(NSampleWorld::ELook look)
{
    for (const NSampleWorld::SLookPart& part : NSampleWorld::LookParts())
        if (part.look == look)
            return part.colour;
    return 0;
}

CSideMenuScreen* PlayedSideMenu()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetSideMenu() : nullptr;
}

// The display point of the middle of the ship list's first entry.
bool FirstShipEntry(POINT& point)
{
    const CSideMenuScreen* side = PlayedSideMenu();
    const CSidemenuSchiffslisteScreen* list = side ? side->GetShipList() : nullptr;
    const CSchiffListeSchiff* entry = list && list->GetCount() > 0 ? list->GetEntry(0) : nullptr;
    if (!entry)
        return false;
    NK2dLib::CScreenPoint middle{entry->GetRect().Width() / 2, std::abs(entry->GetRect().bottom) / 2};
    entry->LocalToScreen(middle);
    point.x = middle.x;
    point.y = middle.y;
    return true;
}

// The bar's date holds the world's year and its money is the local house's.
bool DateBarShowsTheGame()
{
    const NK2dLib::CTextBox* date = dynamic_cast<const NK2dLib::CTextBox*>(
        NK2dLib::g_pWindowManager->FindDrawable("S0000_TM_Chronik_Datum"));
    const NK2dLib::CTextBox* money = dynamic_cast<const NK2dLib::CTextBox*>(
        NK2dLib::g_pWindowManager->FindDrawable("S0000_TM_Logbuch_Kapital"));
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    if (!date || !money || trader >= World::GetHaendlerCount())
        return false;
    std::u16string expected;
    FormatMoney(expected, World::GetHaendler(static_cast<std::uint16_t>(trader))->money);
    const std::string year = std::to_string(World::GetYear());
    return money->GetText() == expected &&
           date->GetText().find(std::u16string(year.begin(), year.end())) != std::u16string::npos;
}

class SideMenuPlay : public NPlay::PlayTest
{
protected:
    // A game of the sample world a day old, saved by the headless game into the run's folder as the player's.
    void SaveAGame() { NPlay::SaveANewGame(m_folder.Path(), "sidemenu", 1); }
};
} // namespace

TEST_F(SideMenuPlay, TheStripShowsTheConvoyItsShipsAndTheDateAndAShipEntryShowsItsShip)
{
    using NSampleWorld::ELook;
    NPlay::CPlayScript script;
    std::int32_t firstShip = -1;
    LoadFromTheTitle(script, "the first save", FirstSaveRow);
    script.WaitFor("SideMenu", 600)
        .WaitFrames(20)
        .WaitUntil("the money rolled to the house's", DateBarShowsTheGame, 300)
        .Screenshot("side_menu_convoy", {{"SMK_Back", 250, 4, SideMenuLook(ELook::Panel)},
                                         {"SI_Btn_Bg", 128, 1, SideMenuLook(ELook::Field)},
                                         {"SMSL_Back", 250, 240, SideMenuLook(ELook::Panel)},
                                         {"SZ_Back", 250, 112, SideMenuLook(ELook::Field)},
                                         {"DG_Back", 250, 2, SideMenuLook(ELook::ButtonNeutral)}})
        .Check("the strip at the right edge with its panels at their places",
               []
               {
                   const CSideMenuScreen* side = PlayedSideMenu();
                   if (!side || !side->GetConvoyPanel() || !side->GetShipList())
                       return false;
                   NK2dLib::CScreenPoint panel{0, 0};
                   side->GetConvoyPanel()->GetScreen()->LocalToScreen(panel);
                   NK2dLib::CScreenPoint list{0, 0};
                   side->GetShipList()->GetScreen()->LocalToScreen(list);
                   return side->GetScreen()->GetPosition() == NK2dLib::CScreenPoint(768, 0) &&
                          panel == NK2dLib::CScreenPoint(768, 245) && list == NK2dLib::CScreenPoint(768, 405) &&
                          side->GetMode() == 0 && side->GetShipList()->GetCount() > 0;
               })
        .ClickAt("the first ship entry", FirstShipEntry)
        .WaitFrames(5)
        .Do("the ship chosen",
            [&]
            {
                const CSideMenuScreen* side = PlayedSideMenu();
                firstShip = side && side->GetShipList() ? side->GetShipList()->GetShipIndexAt(0) : -1;
            })
        .Check("the ship's panel",
               [&]
               {
                   const CSideMenuScreen* side = PlayedSideMenu();
                   return side && side->GetMode() == 1 && firstShip >= 0 && side->GetSelectedShip() == firstShip &&
                          side->GetConvoyPanel()->GetMode() == 1;
               })
        .Screenshot("side_menu_ship", {{"SMES_Back", 250, 4, SideMenuLook(ELook::Panel)}})
        .ClickAt("the chosen ship's entry again", FirstShipEntry)
        .WaitFrames(5)
        .Check("the convoy again",
               []
               {
                   const CSideMenuScreen* side = PlayedSideMenu();
                   return side && side->GetMode() == 0 && side->GetSelectedShip() == -1 &&
                          side->GetConvoyPanel()->GetMode() == 0;
               })
        .Do("quit", [] { CInGameController::Get()->SetMenuMode(6); });
    SaveAGame();
    if (HasFatalFailure())
        return;
    NPlay::CAssetAudit audit;
    NPlay::CPlayRun run(Settings("side_menu", false));
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    // The strip's own layouts open whole; the frame's other screens are their own runs' to audit.
    std::vector<std::string> problems = audit.Failures();
    for (const std::string& line : NPlay::MissingControlLines(m_sink.lines))
        problems.push_back(line);
    for (const std::string& problem : problems)
        for (const char* layout : {"side_Menu_", "Spielziel_", "DateGoldBar_", "Sidemenu_Konvoi_", "Sidemenu_Schiffsliste_",
                                   "SIDEMENU_EIGENES_SCHIFF_KONVOI_"})
            EXPECT_EQ(problem.find(layout), std::string::npos) << problem;
    for (const CBoxSink::SBox& box : m_sink.boxes)
        ADD_FAILURE() << "a message box: " << box.caption << ": " << box.text;
}

namespace
{
// The chart's sea left of the strip, away from the notice, the top menus and the home town's coast below it:
// blue water, not a black area.
void ExpectTheSea(const NPlay::CPlayRun& run, const std::string& picture)
{
    for (const auto& [name, shot] : run.Shots())
    {
        if (name != picture)
            continue;
        for (const auto& [x, y] : {std::pair{100, 200}, std::pair{650, 100}, std::pair{100, 400}})
        {
            const std::uint8_t* pixel = &shot.bgra[(static_cast<std::size_t>(y) * shot.width + x) * 4];
            EXPECT_GT(pixel[0], 60) << picture << " at " << x << ", " << y << ": the sea's blue";
            EXPECT_GT(pixel[0], pixel[2]) << picture << " at " << x << ", " << y;
        }
        return;
    }
    ADD_FAILURE() << "no picture " << picture;
}

bool OnTheChart()
{
    const CInGameController* controller = CInGameController::Get();
    return controller && !controller->GetMenuNavigator() && controller->GetMode() == 0 && controller->GetSeaChart();
}

// The local house's first convoy, in sight, has its marker on the chart.
bool PlayerConvoyOnTheChart()
{
    const CInGameController* controller = CInGameController::Get();
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    const CHaendler* player =
        trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
    const CKonvoi* convoy = player ? World::GetLiveKonvoi(player->firstKonvoi) : nullptr;
    return convoy && convoy->visible && controller && controller->GetSeaChart() &&
           controller->GetSeaChart()->FindConvoyRecord(player->firstKonvoi);
}

// A save chosen by name in the load menu: the middle of its row.
bool SaveRowNamed(const std::string& wanted, POINT& point)
{
    const CInGameController* controller = CInGameController::Get();
    const MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
    const CSpielstandLadenMenuScreen* menu = navigator ? navigator->GetLoadSave() : nullptr;
    if (!menu || !menu->GetList())
        return false;
    for (std::size_t row = 0; row < menu->GetEntries().size(); ++row)
        if (menu->GetEntries()[row].fileName == wanted)
        {
            const NK2dLib::CDrawable* cell = menu->GetList()->GetEntry(0, static_cast<std::int32_t>(row));
            return cell && cell->IsVisible() && NPlay::DrawableCentre(cell, point);
        }
    return false;
}
} // namespace

// The same save loaded through the title: sailing out of the town shows the chart's sea, as in a new game; and a
// game saved at sea and loaded through the title again opens on the chart with its sea and, paused, its convoy.
TEST_F(SideMenuPlay, AGameLoadedFromTheTitleShowsTheSeaOnTheChart)
{
    NPlay::CPlayScript script;
    LoadFromTheTitle(script, "the first save", FirstSaveRow);
    script.WaitFor("SideMenu", 600)
        .WaitFrames(20)
        .Press(SDL_SCANCODE_BACKSPACE)
        .WaitUntil("the chart", OnTheChart, 120)
        .WaitFrames(30)
        .Screenshot("loaded_chart", {})
        // The crew is content: no notice of deserters stands over the chart.
        .Check("no notice", [] { return !NPlay::IsOpen("Pergament"); })
        .WaitUntil("the convoy in sight on the chart", [] { return PlayerConvoyOnTheChart(); }, 300)
        // The player saves in a town only; the test saves at sea.
        .Check("the game saved at sea", [] { return SaveGame("atsea"); });
    NPlay::LeaveTheGame(script);
    script.WaitFrames(3);
    LoadFromTheTitle(script, "the save made at sea", [](POINT& point) { return SaveRowNamed("atsea", point); });
    script.WaitUntil("the chart of the loaded game", OnTheChart, 600)
        .WaitFrames(30)
        .Check("the paused game's convoy on the chart",
               [] { return !GetNetGame().IsRunning() && PlayerConvoyOnTheChart(); })
        .Screenshot("loaded_at_sea", {})
        .Do("quit", [] { CInGameController::Get()->SetMenuMode(6); });
    SaveAGame();
    if (HasFatalFailure())
        return;
    NPlay::CPlayRun run(Settings("side_menu", false));
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectTheSea(run, "loaded_chart");
    ExpectTheSea(run, "loaded_at_sea");
}
