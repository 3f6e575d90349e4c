/*
 * Keeps the current ships scene, null until one is set.
 */
#include "BattleServices.h"

namespace
{
IShipsScene* s_shipsScene = nullptr;
} // namespace

IShipsScene* GetShipsScene()
{
    return s_shipsScene;
}

void SetShipsScene(IShipsScene* scene)
{
    s_shipsScene = scene;
}
