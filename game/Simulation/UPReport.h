#pragma once

#include <cstdint>

// A unique-pirate report record.
class CUPReport
{
public:
    void Empty()
    {
        konvoi = 65535;
        trader = 255;
    }

    std::uint16_t konvoi = 65535;
    std::uint8_t trader = 255;
};
