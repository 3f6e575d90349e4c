#include "StartWorld.h"

#include "NotBuiltYet.h"

void StartWorld::Generate(std::uint32_t)
{
    throw CNotBuiltYet("StartWorld::Generate");
}

std::uint8_t StartWorld::PickKindToMove(const Units&, const Units&, const Units&) const
{
    throw CNotBuiltYet("StartWorld::PickKindToMove");
}

bool StartWorld::ExchangeUnits(TownUnits&, const TownUnits&, std::uint32_t, std::uint32_t) const
{
    throw CNotBuiltYet("StartWorld::ExchangeUnits");
}
