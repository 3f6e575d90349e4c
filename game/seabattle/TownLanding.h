#pragma once

#include "BattleTableEntry.h"

#include <cstdint>

// A convoy's landing at a town it came to in hostility: an entry of the world's battle table next to the town.
// The landing itself, its steps and its end, comes with the town landing's own work; until then the entry only
// says who lands where, so that the world knows the owner takes part in it.
class TownLanding : public BattleTableEntry
{
public:
    void Init(std::uint16_t slot, std::uint16_t konvoi, std::uint8_t town);
    void Step(std::uint32_t battleSteps) override;
    std::uint8_t GetFirstPartyTrader() const override;

    std::uint16_t slot = 65535;
    std::uint16_t konvoi = 65535;
    std::uint8_t town = 255;
};
