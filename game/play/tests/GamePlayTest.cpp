// The game played as the player does: a new game from the title menu, a look into the log book and trade in the
// home town, sailing out towards the next town until a pirate attacks, the sea battle with it, sailing on into
// that town, the game saved and loaded again there, and the way out through the in-game menu to the title and its
// quit, with a screenshot of every screen it passes.
#include "k2d/Src/Messages.h"

#include "PlayFixture.h"
#include "PlayGame.h"
#include "PirateChase.h"

#include "Drawable.h"
#include "ListBox.h"
#include "TextBox.h"
#include "WindowManager.h"
#include "LibraryGlobals.h"

#include "CInGameController.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "CommandType.h"
#include "Konvoi.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "RunSummary.h"
#include "SaveGameInfo.h"
#include "BattleShip.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "SampleScreens.h"
#include "SidemenuMinimapScreen.h"
#include "SpielstandLadenMenuScreen.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using NPlay::ChartPoint;
using NPlay::InGame;
using NPlay::NearestTown;
using NPlay::Player;
using NPlay::PlayerConvoy;
using NPlay::ShipPoint;
using NPlay::ShownBattle;
using NPlay::SideShip;
using NPlay::SteerPoint;

// What a check compares with: the values before a step.
struct SBefore
{
    std::int32_t money = 0;
    std::int32_t cargo = 0;
    std::int32_t price = 0;
    std::uint8_t town = 255;
    std::uint32_t ware = 0;
};

void NewGame(NPlay::CPlayScript& script)
{
    script.WaitFor("Hauptmenu")
        .Click("HM_BT_SinglePlayer")
        .WaitFor("PublicSettings")
        .WaitFrames(3)
        .Screenshot("scenario", {{"EM_DescField", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("EM_Weiter")
        .WaitFor("PrivateSettings")
        .WaitFrames(3)
        .Click("PM_VornameEdit")
        .Type("Anna")
        .Click("PM_NachnameEdit")
        .Type("Berg")
        .Click("PM_FlaggeInc")
        .WaitFrames(40)
        .Screenshot("player", {{"PM_VornameField", 2, 2, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .Click("PM_Weiter")
        .WaitFor("GameStart")
        .WaitFrames(10)
        .Screenshot("game_start", {})
        .WaitUntil("in the game", InGame, 3000)
        .WaitFrames(30)
        .Screenshot("town", {});
}

// The log book opened by its key over the town's screens: its page ends left of the side menu's column, whose
// mini map stays in sight.
constexpr int kPageEndX = NSampleWorld::LogbookLayout::kRollWidth - 4;
constexpr int kPageEndY = 20;

bool PageEndsLeftOfTheSideMenu()
{
    const NK2dLib::CDrawable* page = NK2dLib::g_pWindowManager->FindDrawable("NR_Back");
    const CSidemenuMinimapScreen* minimap = CInGameController::Get()->GetSideMinimap();
    const NK2dLib::CDrawable* map = minimap ? minimap->GetScreen() : nullptr;
    if (!page || !map || !map->IsVisible())
        return false;
    NK2dLib::CScreenPoint end(page->GetRect().Width(), kPageEndY);
    page->LocalToScreen(end);
    NK2dLib::CScreenPoint corner(0, 0);
    map->LocalToScreen(corner);
    return end.x <= corner.x;
}

void Logbook(NPlay::CPlayScript& script)
{
    script.Press(SDL_SCANCODE_L)
        .WaitFor("OpenLogbuchZentrale")
        .WaitFrames(3)
        .Check("the page ends left of the side menu", PageEndsLeftOfTheSideMenu)
        .Screenshot("logbook", {{"NR_Back", kPageEndX, kPageEndY, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .Press(SDL_SCANCODE_L)
        .WaitGone("OpenLogbuchZentrale");
}

void Trade(NPlay::CPlayScript& script, const std::shared_ptr<SBefore>& before)
{
    script
        .Do("the market's trading centre",
            []
            {
                const CKonvoi* convoy = PlayerConvoy();
                CInGameController::Get()->OpenHandelZentrale(Player()->firstKonvoi, convoy->town,
                                                             GetNetGame().GetLocalTraderIndex());
            })
        .WaitFor("ZC_Btn_0")
        .WaitFrames(3)
        .Click("ZC_Btn_0")
        .WaitFor("WarenHandel")
        .Click("S0000_Warenhandel_Anzahl_10_Btn")
        .WaitFrames(3)
        .Do("what the purchase starts from",
            [before]
            {
                const CKonvoi* convoy = PlayerConvoy();
                // The home town's first ware of which it has 10 units to sell.
                const CStadt* town = World::GetStadt(convoy->town);
                before->ware = 0;
                while (before->ware < 18 && town->stock.amount[before->ware] < 10000)
                    ++before->ware;
                before->money = Player()->money;
                before->cargo = convoy->cargo[before->ware];
                before->town = convoy->town;
                before->price = CStadt::GetGoodsBuyPrice(before->ware, convoy->town, 10000, convoy->owner, 0);
            })
        .ClickAt("the ware's arrow to the convoy",
                 [before](POINT& point)
                 {
                     char name[40];
                     std::snprintf(name, sizeof name, "Warenhandel_Rechts_%02u", before->ware + 1);
                     return NPlay::ControlCentre(name, point);
                 })
        .WaitUntil("the purchase", [before] { return PlayerConvoy()->cargo[before->ware] != before->cargo; }, 20)
        .WaitFrames(3)
        .Screenshot("goods_trade", {})
        .Check("10 more units of the ware",
               [before] { return PlayerConvoy()->cargo[before->ware] == before->cargo + 10000; })
        .Check("the money fell by the town's price for them",
               [before] { return before->price > 0 && Player()->money == before->money - before->price; })
        .Check("the row's average is the price paid a unit, to the nearest coin",
               [before]
               {
                   char name[40];
                   std::snprintf(name, sizeof name, "Warenhandel_Durchschnitt_%02u", before->ware + 1);
                   const auto* box =
                       dynamic_cast<const NK2dLib::CTextBox*>(NK2dLib::g_pWindowManager->FindDrawable(name));
                   const std::string shown = box ? std::string(box->GetText().begin(), box->GetText().end()) : "";
                   // Into a hold without the ware the average is this purchase's alone.
                   if (before->cargo != 0)
                       return shown.size() > 2;
                   const long expected = std::lround(before->price / 10.0);
                   return shown == "(" + std::to_string(expected) + ")" ||
                          shown == "(" + std::to_string(expected - 1) + ")";
               })
        .Click("ZC_Verlassen")
        .WaitGone("WarenHandel");
}

// The save the run writes and loads again, and what it held when it was written.
constexpr const char* kSaveName = "Hafen";

struct SSaved
{
    std::uint32_t worldCrc = 0;
    std::int32_t money = 0;
    std::vector<std::int32_t> cargo;
};

std::vector<std::int32_t> PlayerCargo()
{
    const CKonvoi* convoy = PlayerConvoy();
    return convoy ? std::vector<std::int32_t>(convoy->cargo.begin(), convoy->cargo.end()) : std::vector<std::int32_t>();
}

CSpielstandLadenMenuScreen* LoadSaveMenu()
{
    const CInGameController* controller = CInGameController::Get();
    const MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
    return navigator ? navigator->GetLoadSave() : nullptr;
}

// The load menu's row of the run's save, or -1.
std::int32_t SaveRow()
{
    const CSpielstandLadenMenuScreen* menu = LoadSaveMenu();
    if (!menu || menu->IsSaving())
        return -1;
    for (std::size_t row = 0; row < menu->GetEntries().size(); ++row)
        if (menu->GetEntries()[row].fileName == kSaveName)
            return static_cast<std::int32_t>(row);
    return -1;
}

// The centre of a row's first cell in the load menu's list.
bool SaveRowCentre(std::int32_t row, POINT& point)
{
    const CSpielstandLadenMenuScreen* menu = LoadSaveMenu();
    const NK2dLib::CListBox* list = menu ? menu->GetList() : nullptr;
    const NK2dLib::CDrawable* cell = list && row < list->GetRowCount() ? list->GetEntry(0, row) : nullptr;
    return cell && cell->IsVisible() && NPlay::DrawableCentre(cell, point);
}

// The in-game menu opens over the town with the options; the game is saved under a typed name and loaded again
// from the load menu, and the loaded world is the saved one.
void SaveAndLoad(NPlay::CPlayScript& script, const std::shared_ptr<SSaved>& saved)
{
    script.Press(SDL_SCANCODE_ESCAPE)
        .WaitFor("Optionen")
        .WaitFrames(3)
        .Click("OP_Speichern")
        .WaitFor("SpielstandLaden")
        .Click("LM_SpielName");
    // The field holds the game's date: it goes before the name is typed, wherever the click put the caret.
    for (int i = 0; i < 24; ++i)
        script.Press(SDL_SCANCODE_DELETE).Press(SDL_SCANCODE_BACKSPACE);
    script.Type(kSaveName)
        .WaitFrames(3)
        .Check("the typed name",
               [] { return LoadSaveMenu()->GetTypedName() == std::u16string(kSaveName, kSaveName + std::strlen(kSaveName)); })
        .Screenshot("save_menu", {{"LM_DescField", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Field)},
                                  {"LM_SpielnameBG", 360, 4, NPlay::LookColour(NSampleWorld::ELook::Field)},
                                  {"LM_NavBar", 200, 4, NPlay::LookColour(NSampleWorld::ELook::Frame)}})
        // The menu holds the game: the world now is the one the save writes.
        .Do("what is saved",
            [saved]
            {
                saved->worldCrc = CRunSummary::WorldCrc();
                saved->money = Player()->money;
                saved->cargo = PlayerCargo();
            })
        .Click("LM_Bereit")
        .WaitGone("SpielstandLaden")
        .WaitUntil("back in the town", InGame, 60)
        .Check("the save reads back with its player's picture",
               []
               {
                   SaveGameInfo block;
                   return ReadSaveGameInfo(kSaveName, block, 0) && block.pictureName == "0";
               })
        // The player's picture comes with the game's files: the load writes the save's copy beside the program. The
        // new game copied the chosen logo there; it goes, so that the load has to bring it back.
        .Do("the player's picture file removed", [] { std::filesystem::remove("run/0.bmp"); })
        .Check("no picture file of the player", [] { return !std::filesystem::exists("run/0.bmp"); })
        .Press(SDL_SCANCODE_ESCAPE)
        .WaitFor("Optionen")
        .WaitFrames(3)
        .Click("OP_Laden")
        .WaitFor("SpielstandLaden")
        .WaitFrames(3)
        .Check("the save is listed", [] { return SaveRow() >= 0; })
        .ClickAt("the save's row", [](POINT& point) { return SaveRowCentre(SaveRow(), point); })
        .WaitUntil("the row selected", [] { return LoadSaveMenu()->GetSelectedRow() == SaveRow(); }, 10)
        .WaitFrames(3)
        .Screenshot("load_menu", {{"LM_DescField", 4, 4, NPlay::LookColour(NSampleWorld::ELook::Field)},
                                  {"LM_NavBar", 200, 4, NPlay::LookColour(NSampleWorld::ELook::Frame)}})
        .Click("LM_Bereit")
        .WaitUntil("the loaded game", InGame, 600)
        .Check("the loaded world is the saved one", [saved] { return CRunSummary::WorldCrc() == saved->worldCrc; })
        .Check("the save's picture of the player written back",
               [] { return std::filesystem::file_size("run/0.bmp") > 54; })
        .Check("the money as saved", [saved] { return Player()->money == saved->money; })
        .Check("the cargo as saved", [saved] { return PlayerCargo() == saved->cargo; })
        .WaitFrames(30)
        .Screenshot("loaded", {{"SI_Btn_Bg", 4, 2, NPlay::LookColour(NSampleWorld::ELook::Field)}});
}

// The way out: the in-game menu, leaving the game, the title menu and quitting it.
void LeaveAndQuit(NPlay::CPlayScript& script)
{
    NPlay::LeaveTheGame(script);
    script.WaitFrames(10)
        .Screenshot("title", {{"HM_Back", 200, 20, NPlay::LookColour(NSampleWorld::ELook::Panel)},
                              {"HM_Back", 600, 580, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .Click("HM_BT_Quit");
}

// The display point of the sea on the way from the convoy to a town, at most 300 units off the convoy.
bool SeaTowardsTown(std::uint8_t town, POINT& point)
{
    const CKonvoi* convoy = PlayerConvoy();
    const CStadt* to = World::GetStadt(town);
    if (!convoy || !to)
        return false;
    const double dx = to->WholeX() - convoy->WholeX();
    const double dy = to->WholeY() - convoy->WholeY();
    const double length = std::max(1.0, std::hypot(dx, dy));
    const double step = std::min(length, 300.0);
    return ChartPoint(convoy->WholeX() + static_cast<std::int32_t>(dx * step / length),
                      convoy->WholeY() + static_cast<std::int32_t>(dy * step / length), point);
}

// The course to the pirate may lead past a town: its entrance is answered "sail on", as a player passing by
// would. True when no entrance stands open.
bool SailPastTowns()
{
    if (!NPlay::IsOpen("OpenTownEntrance"))
        return true;
    GetNetGame().GetNotifications().OnDecline();
    return false;
}

void Sail(NPlay::CPlayScript& script, const std::shared_ptr<SBefore>& before,
          const std::shared_ptr<std::uint8_t>& target)
{
    const auto chase = std::make_shared<NPlay::CPirateChase>();
    // The convoy sails out of the town, and the view goes to the chart.
    script.Press(SDL_SCANCODE_BACKSPACE)
        .WaitUntil("the chart", [] { return CInGameController::Get()->GetMode() == 0 && PlayerConvoy()->town == 255; },
                   60)
        .WaitFrames(20)
        // A new house's crew is content: nobody deserts at the first departure, and no parchment says so.
        .Check("the whole crew aboard and no parchment",
               []
               {
                   const CKonvoi* convoy = PlayerConvoy();
                   std::int32_t crew = convoy->spareCrew;
                   std::int32_t wanted = 0;
                   for (const CSchiff* ship : convoy->GetShips())
                   {
                       crew += ship->crew;
                       wanted += CSchiff::TypeValues(ship->type).maxCrew;
                   }
                   return crew == wanted && !NPlay::IsOpen("Pergament");
               })
        .Screenshot("chart", {})
        .WaitUntil("the clock running", [] { return GetNetGame().IsRunning(); }, 30)
        .Do("the town to sail to", [before, target] { *target = NearestTown(before->town); })
        .ClickAt(
            "the sea towards the other town",
            [target](POINT& point) { return SeaTowardsTown(*target, point); }, SDL_BUTTON_RIGHT)
        .WaitFrames(5)
        .Screenshot("chart_course", {})
        // The battle forced as the computer forces one: the convoy sails at the pirate nearest to it, which is told
        // to follow the convoy once it is within reach.
        .Check("a pirate at sea", [] { return NPlay::NearestPirate(*PlayerConvoy()) != nullptr; })
        .Hold(SDL_SCANCODE_SPACE)
        .WaitUntil(
            "the pirate within reach", [chase] { return SailPastTowns() && chase->Step(*PlayerConvoy()); }, 6000)
        .Do("the pirate follows the convoy", [chase] { chase->TellToFollow(*PlayerConvoy()); })
        // The pirate comes up with the convoy: the battle's preparation dialog opens.
        .WaitUntil("the battle's preparation", [] { return SailPastTowns() && NPlay::IsOpen("PrepareSeabattle"); },
                   3000)
        .Release(SDL_SCANCODE_SPACE)
        .WaitFrames(10)
        .Screenshot("battle_preparation", {{"PR_Back", 300, 300, NPlay::LookColour(NSampleWorld::ELook::Panel)}});
}

void Battle(NPlay::CPlayScript& script)
{
    // What an escape keeps.
    struct SKept
    {
        std::uint8_t ships = 0;
        decltype(CKonvoi::cargo) cargo{};
    };
    const auto kept = std::make_shared<SKept>();
    script
        .Do("what the convoy takes into the battle",
            [kept]
            {
                kept->ships = PlayerConvoy()->shipCount;
                kept->cargo = PlayerConvoy()->cargo;
            })
        .Click("PR_Angreifen2")
        .WaitGone("PrepareSeabattle")
        .WaitUntil(
            "the battle view", [] { return ShownBattle() != nullptr; }, 100)
        // The battle opens paused, for the player's first orders.
        .WaitFrames(60)
        .Press(SDL_SCANCODE_PAUSE)
        .WaitUntil(
            "the battle running", [] { return GetNetGame().IsRunning(); }, 30)
        .WaitFrames(30)
        .Check("both convoys in the battle, the player's ships under its orders",
               []
               {
                   const SeaBattle* battle = ShownBattle();
                   const BattleShip* own = battle ? SideShip(*battle, false) : nullptr;
                   return PlayerConvoy() && own && own->selectedLocal && SideShip(*battle, true);
               })
        .Screenshot("battle", {{"SMEB_Back", 150, 20, NPlay::LookColour(NSampleWorld::ELook::Panel)},
                               {"S0000_SM_Minimap_BG", 4, 100, NPlay::LookColour(NSampleWorld::ELook::Frame)}})
        .ClickAt("the sea towards the enemy, to steer there", SteerPoint, SDL_BUTTON_RIGHT)
        .Hold(SDL_SCANCODE_SPACE)
        .WaitUntil(
            "the enemy on the display",
            []
            {
                POINT point;
                return ShipPoint(true, point);
            },
            3000)
        .ClickAt("the enemy ship, to fire", [](POINT& point) { return ShipPoint(true, point); })
        .WaitFrames(10)
        .Screenshot("battle_fire", {{"SMEB_Back", 150, 20, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        // The player's ship sails on out of the arena and so escapes: the battle ends with the escape's parchment.
        .WaitFor("Pergament", 2000)
        .Release(SDL_SCANCODE_SPACE)
        .WaitFrames(20)
        .Check("the battle ended",
               []
               {
                   const SeaBattle* battle = ShownBattle();
                   return battle && battle->GetState() == SEABATTLE_STATE_ENDED;
               })
        .Screenshot("battle_result",
                    {{"S0000_Pergament_Allgemein_BG", 40, 120, NPlay::LookColour(NSampleWorld::ELook::Field)}})
        .ClickAt("the parchment's answer", NPlay::ParchmentAnswerCentre)
        .WaitUntil(
            "back on the chart",
            NPlay::BackOnTheChart, 120)
        .WaitFrames(20)
        .Screenshot("after_battle", {})
        // Hits on the hull cost a share of the cargo; none is ever added.
        .Check("the convoy escaped with its ships and at most its cargo",
               [kept]
               {
                   const CKonvoi* convoy = PlayerConvoy();
                   bool held = convoy && convoy->shipCount == kept->ships;
                   for (std::size_t ware = 0; held && ware < convoy->cargo.size(); ++ware)
                       held = convoy->cargo[ware] >= 0 && convoy->cargo[ware] <= kept->cargo[ware];
                   return held;
               });
}

// The convoy sails on into the town Sail chose: a course at the town, with fast-forward held, until the town
// view opens.
bool TownCourse(std::uint8_t town, POINT& point)
{
    const CKonvoi* convoy = PlayerConvoy();
    const CStadt* to = World::GetStadt(town);
    if (!convoy || !to || !ChartPoint(to->WholeX(), to->WholeY(), point))
        return false;
    return (point.x >= 40 && point.y >= 60 && point.x < 728 && point.y < 728) || SeaTowardsTown(town, point);
}

void SailOn(NPlay::CPlayScript& script, const std::shared_ptr<std::uint8_t>& target)
{
    NPlay::CPlayScript round;
    round.ClickAt("a course at the other town", [target](POINT& point) { return TownCourse(*target, point); },
                  SDL_BUTTON_RIGHT)
        .WaitFrames(60);
    // The convoy meets the town once it is near: the town entrance asks what it is to do.
    script.Hold(SDL_SCANCODE_SPACE)
        .Repeat("at the other town", [] { return NPlay::IsOpen("OpenTownEntrance"); }, 40, round)
        .Release(SDL_SCANCODE_SPACE)
        .WaitFrames(10)
        .Screenshot("town_entrance", {{"TE_BG", 300, 335, NPlay::LookColour(NSampleWorld::ELook::Panel)}})
        .Click("TE_Btn_01")
        .WaitUntil(
            "the other town's view",
            [target]
            {
                const CKonvoi* convoy = PlayerConvoy();
                return InGame() && convoy && convoy->town == *target && CInGameController::Get()->GetMode() == 1;
            },
            120)
        .WaitFrames(30)
        .Screenshot("other_town", {});
}

class GamePlay : public NPlay::PlayTest
{
};
} // namespace

TEST_F(GamePlay, ANewGameTradesInItsTownAndSailsIntoABattle)
{
    NPlay::CAssetAudit audit;
    NPlay::CPlayRun run(Settings("game"));
    NPlay::CPlayScript script;
    const auto before = std::make_shared<SBefore>();
    NewGame(script);
    Logbook(script);
    const auto saved = std::make_shared<SSaved>();
    Trade(script, before);
    const auto target = std::make_shared<std::uint8_t>(255);
    Sail(script, before, target);
    Battle(script);
    SailOn(script, target);
    SaveAndLoad(script, saved);
    LeaveAndQuit(script);
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectCleanRun(audit);
    CSpielstandLadenMenuScreen::lastSaveName.clear();
}
