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

    // The LAN game: at most one of hosting and joining.
    static constexpr std::uint8_t MaxPlayers = 8;
    std::uint8_t hostPlayers = 0; // players of the hosted game, 2 to 8; 0: no game is hosted
    std::string joinAddress;      // dotted IPv4 address of the host to join; empty: none joined
    std::uint16_t joinPort = 0;
    std::string firstName; // the player's two names; empty: the game's own
    std::string houseName;
    std::string traceFile; // where the development trace goes; empty: it is not kept
};

// The options of the LAN game and the trace, parsed apart from the single-player ones. True when the name is
// one of them; then the value is checked and taken, or the error line is set and `ok` is false.
bool ParseNetworkOption(const std::string& name, const std::string& value, SHeadlessOptions& options, bool& ok,
                        std::string& error);

// Reads the arguments after the program name into the options (which hold the defaults on entry). False with
// one line for the player, saying what to do, when an option is unknown, lacks its value or has a value out of
// its range.
bool ParseHeadlessOptions(const std::vector<std::string>& arguments, SHeadlessOptions& options, std::string& error);

// The one refusal line, and decimal digits up to a limit: shared by both option parsers.
std::string HeadlessRefusal(const std::string& what);
bool ParseHeadlessNumber(const std::string& text, std::uint64_t limit, std::uint64_t& value);

// The line above a run's summary, saying which run it is: two runs printed one after the other stay apart.
std::string HeadlessRunHeading(const SHeadlessOptions& options);

// The usage text of --help.
std::string HeadlessUsage(const std::string& defaultDataFolder);
