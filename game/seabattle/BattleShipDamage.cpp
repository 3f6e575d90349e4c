#include "BattleShip.h"
#include "NotBuiltYet.h"

// Until the damage exists no hit is read or applied and nobody boards, so the sailing and the contacts can run.
void BattleShip::TakeSceneHits()
{
}

void BattleShip::ApplyDamage()
{
}

bool BattleShip::WantsToBoard(const BattleShip&, std::uint8_t) const
{
    return false;
}

bool BattleShip::CanOvercome(const BattleShip&, std::uint8_t) const
{
    return true;
}

void BattleShip::ResolveBoarding()
{
    throw CNotBuiltYet("BattleShip::ResolveBoarding");
}
