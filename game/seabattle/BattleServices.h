#pragma once

#include "ShipsScene.h"

// What a shown sea battle asks of the program around it: the sea scene's ships here, and the battle sounds of the
// situation sound player (SituationSoundPlayer.h). A headless run has none of them, and the battle then skips every
// such call; tests install recording ones.

// The ships scene of the sea-scene extension, reached through its facade.
IShipsScene* GetShipsScene();
void SetShipsScene(IShipsScene* scene);
