#include "BattleShip.h"
#include "NotBuiltYet.h"

void BattleShip::SelectAmmunition(std::uint8_t)
{
    throw CNotBuiltYet("BattleShip::SelectAmmunition");
}

void BattleShip::FireAtWill(std::uint8_t)
{
    throw CNotBuiltYet("BattleShip::FireAtWill");
}

void BattleShip::AimBroadside(std::uint8_t, std::int32_t, std::int32_t, std::uint16_t)
{
    throw CNotBuiltYet("BattleShip::AimBroadside");
}

void BattleShip::OrderBroadside(std::int32_t, std::int32_t, std::uint8_t, std::uint16_t)
{
    throw CNotBuiltYet("BattleShip::OrderBroadside");
}

// Until the gunnery exists a gun's shot goes nowhere and draws nothing, so the sailing can run.
void BattleShip::FireProjectile(std::uint32_t, std::uint8_t)
{
}

void BattleShip::OperateTower()
{
    throw CNotBuiltYet("BattleShip::OperateTower");
}
