#pragma once

#include "FixedPoint16.h"

#include <array>
#include <cstdint>

class CByteReader;
class CByteWriter;

// One of the four nations: heads of its town, trader and convoy chains, its relations to the others, the totals
// of its towns, its trade counters and the parameters of its computer control.
class CNation
{
public:
    static constexpr std::uint8_t AllianceBit = 0x80;
    static constexpr std::uint32_t SaveSize = 310;
    static constexpr int WareCount = 20;
    static constexpr int CounterCount = 5;
    static constexpr std::uint32_t MaxTransportInterval = 1536;
    // Versions of the save below which a field is absent.
    static constexpr std::uint32_t VersionTransportInterval = 29;
    static constexpr std::uint32_t VersionTransportExclusions = 102;
    static constexpr std::uint8_t NoTown = 255;

    using Counters = std::array<std::uint16_t, CounterCount>;

    // Chains emptied, relations, totals and counters cleared, the interval at its longest.
    void Reset(std::uint8_t index);

    std::uint32_t GetSaveSize() const { return SaveSize; }
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo for a short record or an interval outside 1 to 1536; the nation is then as it was.
    void Load(CByteReader& in, std::uint32_t version);

    // War is the relation 1 in the low seven bits; every nation is at war with "no nation" (4 and above).
    bool IsAtWarWith(std::uint8_t nation) const;
    // The relation without the alliance bit; 255 for no nation.
    std::uint8_t GetRelation(std::uint8_t nation) const;

    std::uint32_t CountTowns() const;
    std::uint32_t CountFlaggedTowns() const;
    std::uint32_t CountTraders() const;
    std::uint32_t CountTraderShips() const;
    std::uint32_t CountConvoys() const;
    // A town of the chain drawn from the world generator; 255, without a draw, when the nation has none.
    std::uint8_t PickRandomTown() const;
    std::uint8_t PickRandomFlaggedTown() const;
    // A town whose shipyard offers a ship of the type; 255 when none does.
    std::uint8_t FindShipyardShip(std::uint8_t type) const;

    // Once a day: the totals of the towns, and the counters of a month or a year that has ended.
    void RecalcTotals();
    // A convoy's trade in a town, in thousandths of a unit.
    void AddTradeFigures(const std::array<std::int32_t, CounterCount>& amounts);

    // The new game's houses, posts, relations and control events of the nation.
    void SetupNewGame(std::uint16_t startYear, std::uint32_t seed);
    // The computer control, run from the nation's recurring world events.
    void ControlShips();
    // Returns the ticks until the next run.
    std::uint32_t ControlManufacture();
    void CreateFleet(bool atTown, std::uint8_t town);
    // A ship for a computer house's convoy (65535: a new convoy); a convoy at sea is marked to be served when it
    // reaches a town.
    void GiveTraderShip(std::uint16_t konvoi, std::uint16_t trader);
    // The cargo a transport fleet brought off the map. The nations' rules give no booking for it, so it is not
    // booked.
    void BookTransportCargo(std::uint16_t konvoi);

    // The interval between two transport fleets for the nation's daily use X of the colonial wares: 1800 days of
    // a thousandth, in ticks, kept between 1 and 1536.
    static std::uint32_t TransportIntervalFor(std::uint32_t use);
    // clamp(factor / sqrt(population), 1, 20) days in ticks; a town without people counts as the upper clamp.
    static std::uint32_t ControlDelay(std::uint32_t factor, std::uint32_t population);

    std::uint8_t firstTown = NoTown;
    std::array<std::uint8_t, 4> relations{};
    std::uint16_t firstHaendler = 65535;
    std::uint16_t firstKonvoi = 65535;
    std::uint8_t ownIndex = 255;
    FixedPoint16 fleetFactor;
    std::uint32_t population = 0;
    std::uint32_t flaggedPopulation = 0;
    std::array<std::uint32_t, WareCount> consumption{};
    std::array<std::uint32_t, WareCount> production{};
    std::array<std::uint32_t, WareCount> stock{};
    Counters monthCounters{};
    Counters previousMonth{};
    Counters yearCounters{};
    Counters previousYear{};
    std::uint32_t transportInterval = MaxTransportInterval;
    std::uint32_t transportExclusions = 0;
};
