#pragma once

#include <cstdint>

// A trader's trading post in one town, addressed by its index in the world's post table.
class CKontor
{
public:
    std::uint16_t ownIndex = 65535;
    std::uint16_t nextOfTrader = 65535;
    std::uint16_t nextInTown = 65535;
    std::uint8_t owner = 255;
    std::uint8_t town = 255;
};
