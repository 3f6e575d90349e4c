#include "BattleShip.h"
#include "NotBuiltYet.h"

void BattleShip::Think()
{
    throw CNotBuiltYet("BattleShip::Think (the battle ships' tactics)");
}

void BattleShip::ChooseTarget()
{
    throw CNotBuiltYet("BattleShip::ChooseTarget");
}

std::int32_t BattleShip::RateTarget(std::uint32_t) const
{
    throw CNotBuiltYet("BattleShip::RateTarget");
}
