#pragma once

// What the scripted runs of a game share: the local house and its convoy, the chart and the battle as the run sees
// them, the display points of ships and of the sea, and a game of the sample world saved by the headless game and
// loaded through the title as the player loads it.
#include "PlayDriver.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class BattleShip;
class CHaendler;
class CKonvoi;
class SeaBattle;

namespace NPlay
{
// The local house and its first convoy, or nullptr.
CHaendler* Player();
CKonvoi* PlayerConvoy();
// In the game with the player's convoy, no menu over it.
bool InGame();
// In the game on the chart, the battle view gone.
bool BackOnTheChart();

// The battle the view shows, while it is in the world.
SeaBattle* ShownBattle();
// The player's side in a battle: the second when its first party is not the local trader.
std::uint8_t PlayerSide(const SeaBattle& battle);
// The first ship of a side still in the fight, by its slot.
const BattleShip* SideShip(const SeaBattle& battle, bool enemy);
// A ship's place on the display, through the battle view's transform, when it is on the display.
bool ShipPoint(bool enemy, POINT& point);
// The display places of the player's ship and the enemy, while both are in the shown battle.
bool SidesOnDisplay(float& ownX, float& ownY, float& enemyX, float& enemyY);
// A point of the display on the way from the player's ship to the enemy.
bool SteerPoint(POINT& point);
// The display point of a point of the sea, through the chart's view.
bool ChartPoint(std::int32_t x, std::int32_t y, POINT& point);
// The town nearest to a town, by the world's positions, leaving out the towns passed.
std::uint8_t NearestTown(std::uint8_t home, const std::vector<std::uint8_t>& passed = {});

// A game of the sample world that many days old, saved by the headless game under the name into the folder, the
// run's program folder.
void SaveANewGame(const std::filesystem::path& folder, const std::string& name, int days);
// The display point of the title's load menu's first row.
bool FirstSaveRow(POINT& point);
// The title's load menu, a save's row there and the menu's ready button.
void LoadFromTheTitle(CPlayScript& script, const std::string& what, std::function<bool(POINT&)> row);
} // namespace NPlay
