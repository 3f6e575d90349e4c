#pragma once

class CCommandTable;

// Puts the handlers of the game-start commands (the new game, the pre-run steps, the players' houses, the
// reseeding and the world-ready report) into the dispatcher table.
void RegisterGameStartCommands(CCommandTable& table);
