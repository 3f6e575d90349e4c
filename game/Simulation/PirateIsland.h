#pragma once

#include "NotBuiltYet.h"
#include "SeaObject.h"

#include <cstdint>

// A pirate island, in the world's pirate-island table.
class CPirateIsland : public SeaObject
{
public:
    CPirateIsland() = default;
    ~CPirateIsland() override = default;

    // Sets the island up from the pirate-island command's arguments.
    void Init(const std::uint32_t* /*arguments*/, std::uint8_t /*slot*/) { throw CNotBuiltYet("CPirateIsland::Init"); }

    void TickInHarbour() override {}
    std::uint16_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override { throw CNotBuiltYet("CPirateIsland::TickAtSea"); }
    void OnRouteEnd() override {}

    std::uint16_t visitorChain = 65535;
    std::uint16_t repairChain = 65535;
};
