#include "SessionWorld.h"

#include <stdexcept>

namespace
{
[[noreturn]] void NoWorld()
{
    throw std::logic_error("CSessionWorld: the world model is not part of this build yet");
}
} // namespace

std::uint32_t CSessionWorld::GetClock()
{
    NoWorld();
}

void CSessionWorld::Tick(std::uint32_t, std::uint32_t, std::uint32_t)
{
    NoWorld();
}

std::uint32_t CSessionWorld::GetTraderCount()
{
    NoWorld();
}

CHaendler* CSessionWorld::GetHaendler(std::uint32_t)
{
    NoWorld();
}

std::uint16_t CSessionWorld::GetFirstConvoy(std::uint32_t)
{
    NoWorld();
}

std::uint32_t CSessionWorld::GetTownCount()
{
    NoWorld();
}

std::uint32_t CSessionWorld::GetConvoyCount()
{
    NoWorld();
}

bool CSessionWorld::GetConvoyTown(std::uint32_t, std::uint8_t&)
{
    NoWorld();
}

std::uint16_t CSessionWorld::FindBattleFor(std::uint8_t)
{
    NoWorld();
}

int CSessionWorld::GetSeaBattleState(std::uint16_t)
{
    NoWorld();
}
