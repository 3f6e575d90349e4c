#pragma once

#include <cstdint>
#include <string>

// What a run counts itself: the world keeps no tally of the battles it has fought.
struct SBattleCounts
{
    std::uint32_t computer = 0; // encounters of two computer sides, decided by their crews
    std::uint32_t player = 0;   // battles the local player's house took part in
};

// The end-of-run report for the player, in words and names (UTF-8), with two checks by which two runs can be
// compared: the CRC-32 of the world's section of a save game and of the simulation generator's state.
class CRunSummary
{
public:
    static std::string Format(const SBattleCounts& battles, std::uint32_t localTrader);

    static std::uint32_t WorldCrc();
    static std::uint32_t GeneratorCrc();
};
