#include "SeaBattle.h"
#include "NotBuiltYet.h"

void SeaBattle::ResolveWithoutPlayer()
{
    throw CNotBuiltYet("SeaBattle::ResolveWithoutPlayer (the automatic resolution of an encounter)");
}

void SeaBattle::StartFight()
{
    throw CNotBuiltYet("SeaBattle::StartFight");
}

void SeaBattle::EndFight()
{
    throw CNotBuiltYet("SeaBattle::EndFight");
}

void SeaBattle::OnShipCaptured(std::uint8_t, std::uint32_t)
{
    throw CNotBuiltYet("SeaBattle::OnShipCaptured");
}

void SeaBattle::OnShipSunk(std::uint8_t, std::uint32_t)
{
    throw CNotBuiltYet("SeaBattle::OnShipSunk");
}
