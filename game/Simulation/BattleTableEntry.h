#pragma once

#include "SeaObject.h"

#include <cstdint>

enum : std::uint8_t
{
    BATTLE_KIND_SEA = 1,
    BATTLE_KIND_TOWN_LANDING = 4
};

// The base of every entry of the world's battle table: sea battles and town landings.
class BattleTableEntry : public SeaObject
{
public:
    ~BattleTableEntry() override = default;

    // Advances the entry by that many battle steps.
    virtual void Step(std::uint32_t battleSteps) = 0;

    // The traders of the two parties and the choice byte of a side; each kind of entry answers for its own.
    virtual std::uint8_t GetFirstPartyTrader() const;
    virtual std::uint8_t GetSecondPartyTrader() const;
    virtual std::uint8_t GetPartyChoice(std::uint8_t side) const;

    void TickInHarbour() override {}
    std::uint16_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}

    std::uint8_t battleKind = 0;
};
