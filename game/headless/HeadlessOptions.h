#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a run of the headless game is asked to do.
struct SHeadlessOptions
{
    static constexpr std::uint8_t SetupCount = 16;
    static constexpr std::uint32_t MaxDays = 36500;

    std::string dataFolder;  // holds "smain.cpr" and "sloca.cpr"
    std::uint8_t setup = 0;  // the new game's set-up record
    std::uint32_t seed = 1;  // of the C library generator, which draws the new world's seed
    std::uint32_t days = 30; // game days to play after the start or the load
    std::uint8_t speed = 1;  // game speed 0 to 2
    std::string saveName;    // "Save\<name>.brq" at the end; empty: no save
    std::string loadName;    // instead of a new game; empty: a new game
    bool help = false;
};

// Reads the arguments after the program name into the options (which hold the defaults on entry). False with
// one line for the player, saying what to do, when an option is unknown, lacks its value or has a value out of
// its range.
bool ParseHeadlessOptions(const std::vector<std::string>& arguments, SHeadlessOptions& options, std::string& error);

// The usage text of --help.
std::string HeadlessUsage(const std::string& defaultDataFolder);
