#pragma once

#include <cstdint>

// A trading house, addressed by its index in the world's trader array. This build holds the fields the world's
// chains use.
class CHaendler
{
public:
    // The house's day; weekday 0 to 6.
    void DailyUpdate(std::uint8_t weekday);
    // Recollects the house's list of convoys after one of them went.
    void RebuildConvoyList();

    std::uint16_t firstShip = 65535;
    std::uint16_t firstKonvoi = 65535;
    std::uint16_t firstKontor = 65535;
    std::uint16_t nextOfNation = 65535;
    std::uint16_t ownIndex = 65535;
    // 0 a player's house, otherwise a computer house.
    std::uint16_t kind = 0;
    std::uint8_t homeNation = 255;
    std::uint16_t lastLink = 65535;
};
