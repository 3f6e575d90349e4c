#pragma once

#include <array>
#include <cstdint>

// A town's place on the sea chart, from "./Data/StadtDaten.ini", section "Stadt" + town slot number.
// Positions are chart coordinates: the file's values doubled.
struct TownMapEntry
{
    std::uint16_t position[2] = {0, 0};
    std::uint16_t namePosition[2] = {0, 0};
    std::uint16_t iconPosition[2] = {0, 0};
    std::uint16_t bannerPosition[2] = {0, 0};
    std::uint16_t approach[2] = {0, 0};
    char nameAlignment = 'l';
    std::uint8_t seaSide = 0;
    std::array<char, 32> name{};

    // False when the section has no "Stadtposition" of two numbers; the entry is then left as it was.
    static bool Read(TownMapEntry& entry, std::uint8_t town, const char* fileName = "./Data/StadtDaten.ini");
};
