#include "BattleShip.h"
#include "NotBuiltYet.h"

void BattleShip::TakeSceneHits()
{
    throw CNotBuiltYet("BattleShip::TakeSceneHits");
}

void BattleShip::ApplyDamage()
{
    throw CNotBuiltYet("BattleShip::ApplyDamage");
}

bool BattleShip::WantsToBoard(const BattleShip&, std::uint8_t) const
{
    throw CNotBuiltYet("BattleShip::WantsToBoard");
}

bool BattleShip::CanOvercome(const BattleShip&, std::uint8_t) const
{
    throw CNotBuiltYet("BattleShip::CanOvercome");
}

void BattleShip::ResolveBoarding()
{
    throw CNotBuiltYet("BattleShip::ResolveBoarding");
}
