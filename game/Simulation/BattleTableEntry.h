#pragma once

#include "SeaObject.h"

#include <cstddef>
#include <cstdint>

class CByteReader;
class CByteWriter;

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

    // The entry's record in the world's battle section, after its kind byte. They stand in for the sea
    // object's own record, which an entry writes inside its own.
    virtual std::size_t GetSaveSize() = 0;
    virtual void Save(CByteWriter& out) const = 0;
    virtual void Load(CByteReader& in, std::uint32_t version) = 0;

    // Advances the entry by that many battle steps.
    virtual void Step(std::uint32_t battleSteps) = 0;

    // The owner traders of the two parties (255 none), a party's convoy (which 0 the first, 1 the second; 65535
    // none) and the choice byte of a party.
    virtual std::uint8_t GetFirstPartyTrader() const = 0;
    virtual std::uint8_t GetSecondPartyTrader() const = 0;
    virtual std::uint16_t GetPartyConvoy(std::uint8_t which) const = 0;
    virtual std::uint8_t GetPartyChoice(std::uint8_t which) const = 0;

    // An entry that finds itself on the harbour list belongs on the sea list.
    void TickInHarbour() override;
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}

    std::uint32_t stepCounter = 0;
    std::uint16_t battleIndex = 0;
    std::uint8_t landingFlag = 0;
    std::uint8_t battleKind = 0;
};
