#pragma once

#include <cstdint>

// A unique-pirate report record.
class CUPReport
{
public:
    void Empty() { *this = CUPReport(); }

    // 255 marks an empty record; a filled one holds its own number.
    std::uint8_t state = 255;
    std::uint16_t konvoi = 65535;
    std::uint8_t firstLevel = 0;
    std::uint8_t secondLevel = 0;
    std::uint8_t town = 255;
    std::uint32_t reward = 0;
    // The time of the last upgrade.
    std::uint32_t secondValue = 0;
    std::uint8_t trader = 255;
};
