/*
 * Reads the live state of the running game for scripted runs and turns ships, towns and list rows
 * into display points to click. The point functions return false while there is nothing to point
 * at, and they ask the game afresh on each call, so a script can hand them to steps that run much
 * later. The battle helpers all start from the battle the open view shows, and pick ships relative
 * to the player's side. The last functions make a saved game without a display and append the
 * steps that load one from the title.
 */
#include "PlayGame.h"

#include "BattleShip.h"
#include "CInGameController.h"
#include "GrosseSeekarteScreen.h"
#include "Haendler.h"
#include "HeadlessGame.h"
#include "HeadlessOptions.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "SeaBattle.h"
#include "SeaBattleView.h"
#include "Stadt.h"
#include "WindowManager.h"
#include "World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace NPlay
{
CHaendler* Player()
{
    return GetNetGame().GetPlayerTrader();
}

// Only the first convoy of the trader's list counts; null without a player.
CKonvoi* PlayerConvoy()
{
    const CHaendler* player = Player();
    return player ? World::GetLiveKonvoi(player->firstKonvoi) : nullptr;
}

bool InGame()
{
    const CInGameController* controller = CInGameController::Get();
    return controller && !controller->GetMenuNavigator() && PlayerConvoy();
}

bool BackOnTheChart()
{
    // InGame must come first: it establishes the controller that the last term dereferences.
    return InGame() && !g_pSeaBattleView && CInGameController::Get()->GetMode() == 0;
}

SeaBattle* ShownBattle()
{
    // The cast gives null for a battle of another class, so callers need just one null check.
    return g_pSeaBattleView ? dynamic_cast<SeaBattle*>(World::GetSeaBattle(g_pSeaBattleView->GetBattleIndex()))
                            : nullptr;
}

std::uint8_t PlayerSide(const SeaBattle& battle)
{
    // A battle without the player as first party gives 1, even if he takes no part in it.
    return battle.GetFirstPartyTrader() != GetNetGame().GetLocalTraderIndex() ? 1 : 0;
}

const BattleShip* SideShip(const SeaBattle& battle, bool enemy)
{
    const std::uint8_t side = enemy ? 1 - PlayerSide(battle) : PlayerSide(battle);
    // The lowest slot still afloat wins, so the answer moves to another ship once this one sinks
    // or is gone.
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
        if (const BattleShip* ship = battle.GetShip(slot);
            ship && ship->side == side && (ship->flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING)) == 0)
            return ship;
    return nullptr;
}

bool ShipPoint(bool enemy, POINT& point)
{
    const SeaBattle* battle = ShownBattle();
    const BattleShip* ship = battle ? SideShip(*battle, enemy) : nullptr;
    if (!ship)
        return false;
    float x = 0.0f;
    float y = 0.0f;
    g_pSeaBattleView->BattleToScreen(*ship, x, y);
    point = {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    // The limit is 768 in both directions: a ship drawn at x = 800 gives false, though the point
    // is already written.
    return point.x >= 0 && point.y >= 0 && point.x < 768 && point.y < 768;
}

bool SidesOnDisplay(float& ownX, float& ownY, float& enemyX, float& enemyY)
{
    const SeaBattle* battle = ShownBattle();
    const BattleShip* own = battle ? SideShip(*battle, false) : nullptr;
    const BattleShip* enemy = battle ? SideShip(*battle, true) : nullptr;
    if (!own || !enemy)
        return false;
    g_pSeaBattleView->BattleToScreen(*own, ownX, ownY);
    g_pSeaBattleView->BattleToScreen(*enemy, enemyX, enemyY);
    return true;
}

bool SteerPoint(POINT& point)
{
    float ox = 0.0f, oy = 0.0f, ex = 0.0f, ey = 0.0f;
    if (!SidesOnDisplay(ox, oy, ex, ey))
        return false;
    // At least 1, so that two ships on the same spot do not divide by zero.
    const float length = std::max(1.0f, std::hypot(ex - ox, ey - oy));
    // Own ship at (100, 100) and enemy at (500, 400) are 500 apart: the step of 250 gives (300,
    // 250). Nearer than 250, the point is the enemy's own position.
    const float step = std::min(length, 250.0f);
    point = {static_cast<LONG>(std::lround(ox + (ex - ox) * step / length)),
             static_cast<LONG>(std::lround(oy + (ey - oy) * step / length))};
    return point.x >= 0 && point.y >= 0 && point.x < 768 && point.y < 768;
}

// Needs an existing in-game controller. A place scrolled out of view still returns true.
bool ChartPoint(std::int32_t x, std::int32_t y, POINT& point)
{
    const CGrosseSeekarteScreen* chart = CInGameController::Get()->GetSeaChart();
    const NK2dLib::CDrawable* screen = chart ? chart->GetScreen() : nullptr;
    if (!screen)
        return false;
    NK2dLib::CScreenPoint at(x - chart->GetViewOrigin().x, y - chart->GetViewOrigin().y);
    screen->LocalToScreen(at);
    point = {at.x, at.y};
    return true;
}

std::uint8_t NearestTown(std::uint8_t home, const std::vector<std::uint8_t>& passed)
{
    const CStadt* from = World::GetStadt(home);
    // Stays 255 when the home town is unknown or no other town is left.
    std::uint8_t best = 255;
    std::int64_t bestDistance = INT64_MAX;
    for (std::uint8_t t = 0; from && t < World::GetTownCount(); ++t)
    {
        const CStadt* town = World::GetStadt(t);
        if (t == home || !town || std::find(passed.begin(), passed.end(), t) != passed.end())
            continue;
        const std::int64_t dx = town->WholeX() - from->WholeX();
        const std::int64_t dy = town->WholeY() - from->WholeY();
        // Squared distances order the towns without a root; on a tie the lower index stays.
        if (dx * dx + dy * dy < bestDistance)
        {
            bestDistance = dx * dx + dy * dy;
            best = t;
        }
    }
    return best;
}

void SaveANewGame(const std::filesystem::path& folder, const std::string& name, int days)
{
    SHeadlessOptions options;
    options.dataFolder = folder.string();
    options.days = days;
    options.saveName = name;
    CHeadlessGame game(options);
    // A failed assertion leaves only this function, so the caller carries on without the save.
    ASSERT_EQ(game.Run(), CHeadlessGame::Played) << game.GetError();
}

bool FirstSaveRow(POINT& point)
{
    const NK2dLib::CDrawable* list =
        NK2dLib::g_pWindowManager ? NK2dLib::g_pWindowManager->FindDrawable("LM_SpielstandListe") : nullptr;
    // Only the list's visibility is checked: an empty list yields a point too.
    if (!list || !list->IsVisible())
        return false;
    NK2dLib::CScreenPoint row{60, 34};
    list->LocalToScreen(row);
    point.x = row.x;
    point.y = row.y;
    return true;
}

// Only appends steps; the row's point is worked out when its click runs, with the list open by
// then. The script must itself wait for the loaded game afterwards.
void LoadFromTheTitle(CPlayScript& script, const std::string& what, std::function<bool(POINT&)> row)
{
    script.WaitFor("Hauptmenu")
        .Click("HM_BT_LADEN")
        .WaitFor("SpielstandLaden")
        .WaitFrames(3)
        .ClickAt(what, std::move(row))
        .WaitFrames(2)
        .Click("LM_Bereit");
}
} // namespace NPlay
