#pragma once

#include <array>
#include <cstdint>

// One of the four nations: heads of its town, trader and convoy chains and its relations to the others.
class CNation
{
public:
    static constexpr std::uint8_t AllianceBit = 0x80;

    void Reset()
    {
        firstTown = 255;
        relations = {};
        firstHaendler = 65535;
        firstKonvoi = 65535;
    }
    // Sums the nation's population and consumption over its towns.
    void RecalcTotals();

    std::uint8_t firstTown = 255;
    std::array<std::uint8_t, 4> relations{};
    std::uint16_t firstHaendler = 65535;
    std::uint16_t firstKonvoi = 65535;
    std::uint8_t ownIndex = 255;
};
