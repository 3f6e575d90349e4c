#include "BattleShip.h"
#include "NotBuiltYet.h"

void BattleShip::AddToScene()
{
    throw CNotBuiltYet("BattleShip::AddToScene");
}
