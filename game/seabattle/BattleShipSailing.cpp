#include "BattleShip.h"
#include "NotBuiltYet.h"

void BattleShip::Update()
{
    throw CNotBuiltYet("BattleShip::Update (the battle ships' sailing)");
}

void BattleShip::Move(std::uint8_t, std::uint8_t, std::uint8_t)
{
    throw CNotBuiltYet("BattleShip::Move");
}

void BattleShip::TurnToward(std::uint8_t)
{
    throw CNotBuiltYet("BattleShip::TurnToward");
}

std::int32_t BattleShip::GetSailingSpeed(std::uint32_t) const
{
    throw CNotBuiltYet("BattleShip::GetSailingSpeed");
}

std::int32_t BattleShip::GetTurnRate() const
{
    throw CNotBuiltYet("BattleShip::GetTurnRate");
}

std::int32_t BattleShip::GetSpeedGauge() const
{
    throw CNotBuiltYet("BattleShip::GetSpeedGauge");
}
