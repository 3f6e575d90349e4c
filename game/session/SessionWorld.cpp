#include "SessionWorld.h"

#include "Haendler.h"
#include "Konvoi.h"
#include "SeaBattle.h"
#include "World.h"

#include <stdexcept>

std::uint32_t CSessionWorld::GetClock()
{
    return World::GetGameTime();
}

void CSessionWorld::Tick(std::uint32_t targetTick, std::uint32_t timeMode, std::uint32_t battleSteps)
{
    World::Tick(targetTick, timeMode, battleSteps);
}

std::uint32_t CSessionWorld::GetTraderCount()
{
    return World::GetHaendlerCount();
}

CHaendler* CSessionWorld::GetHaendler(std::uint32_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

std::uint16_t CSessionWorld::GetFirstConvoy(std::uint32_t trader)
{
    const CHaendler* record = GetHaendler(trader);
    return record ? record->firstKonvoi : NoConvoy;
}

std::uint32_t CSessionWorld::GetTownCount()
{
    return World::GetTownCount();
}

std::uint32_t CSessionWorld::GetConvoyCount()
{
    return World::GetKonvoiTableSize();
}

bool CSessionWorld::GetConvoyTown(std::uint32_t convoy, std::uint8_t& town)
{
    town = 255;
    if (convoy >= World::GetKonvoiTableSize() || World::IsKonvoiFree(static_cast<std::uint16_t>(convoy)))
        return false;
    const CKonvoi* record = World::GetKonvoi(static_cast<std::uint16_t>(convoy));
    if (!record)
        return false;
    town = record->town;
    return true;
}

std::uint16_t CSessionWorld::FindBattleFor(std::uint8_t trader)
{
    return World::FindBattleFor(trader);
}

int CSessionWorld::GetSeaBattleState(std::uint16_t index)
{
    // A town landing is no sea battle and has no battle state.
    const auto* battle = static_cast<const SeaBattle*>(World::GetSeaBattle(index));
    return battle != nullptr ? battle->GetState() : -1;
}

bool CSessionWorld::HoldsSeaBattle()
{
    for (std::uint16_t slot = 0; slot < World::GetBattleCount(); ++slot)
    {
        if (World::GetSeaBattle(slot) != nullptr)
            return true;
    }
    return false;
}
