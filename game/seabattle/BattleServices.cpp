#include "BattleServices.h"

namespace
{
IShipsScene* s_shipsScene = nullptr;
ISituationSoundPlayer* s_soundPlayer = nullptr;
} // namespace

IShipsScene* GetShipsScene()
{
    return s_shipsScene;
}

void SetShipsScene(IShipsScene* scene)
{
    s_shipsScene = scene;
}

ISituationSoundPlayer* GetSituationSoundPlayer()
{
    return s_soundPlayer;
}

void SetSituationSoundPlayer(ISituationSoundPlayer* player)
{
    s_soundPlayer = player;
}
