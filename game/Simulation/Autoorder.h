#pragma once

#include <cstdint>

// One stop of an automatic trade route, a record of the world's order table.
class CAutoorder
{
public:
    void Reset()
    {
        next = 65535;
        town = 255;
    }

    std::uint16_t next = 65535;
    std::uint16_t ownIndex = 65535;
    // 255 marks a free record.
    std::uint8_t town = 255;
};
