#pragma once

#include <array>
#include <cstdint>

// One of the sixteen game set-ups: an era and, in it, the player's nation with its goal.
struct GameSetup
{
    std::uint8_t era;
    std::uint8_t nation;
    std::uint8_t homeTown;
    std::uint32_t firstText;
    std::uint32_t secondText;
    std::uint8_t targetTowns;
    std::uint8_t years;
    std::uint8_t difficulty;
    std::uint8_t eraCopy;
};

// The set-ups by index era x 4 + k (k: Spanien, England, Frankreich, Holland); fixed for the whole run.
class GameSetupTable
{
public:
    static constexpr std::uint8_t Count = 16;

    // Indexes of 16 or more read as the last record, so no caller reads past the table.
    static const GameSetup& Get(std::uint8_t index);

    // The record the new-game screens chose: the game information block's set-up byte is its index.
    static const GameSetup& Chosen();
    static std::uint8_t GetChosenIndex();
    // The game information block's first set-up byte; 1 makes computer-led ships take more damage in battle.
    static std::uint8_t GetSettingsFirstByte();
    // The world clock at the start of a game of an era (start-world choice); 3 and above the last.
    static std::uint32_t StartTick(std::uint8_t era);
};
