#pragma once

#include <cstdint>

// Whether the program shows a sea-battle view, and the battle it shows (0xFFFF for none); installed by the program
// that has the view, as the core does not link it. None installed means no view.
using BattleViewQuery = bool (*)(std::uint16_t& battleIndex);
void SetBattleViewQuery(BattleViewQuery query);

// Once a frame while a game runs: the engine's world advances and begins its frame, unless a shown battle view
// drives it itself. Without an installed world manager nothing happens.
void StepEngineWorld();
