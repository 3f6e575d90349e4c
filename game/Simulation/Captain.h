#pragma once

#include <cstdint>

// A captain record of the world's captain table.
class CCaptain
{
public:
    void Reset()
    {
        next = 65535;
        place = 65535;
        owner = 255;
    }

    std::uint16_t index = 65535;
    std::uint16_t next = 65535;
    std::uint16_t place = 65535;
    std::uint8_t owner = 255;
};
