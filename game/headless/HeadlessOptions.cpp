/*
 * Turns the argument list into an SHeadlessOptions and words the texts a player sees about it:
 * refusals, usage and the heading of a run. ParseHeadlessOptions walks the arguments in pairs of
 * name and value, offers each pair to ParseNetworkOption first and handles the rest itself.
 * Combinations that exclude each other are checked after the walk. Both parsers share
 * HeadlessRefusal and ParseHeadlessNumber, so refusals and number rules are the same for either
 * group of options.
 */
#include "HeadlessOptions.h"

#include "GameSetup.h"
#include "GameTime.h"
#include "NetGame.h"

#include <cerrno>
#include <cstdlib>

namespace
{
// Stands in the refusals, the usage text and the run heading, so a change here reaches all three.
const char* const kOptionsProgram = "VendralHeadless";

// Decimal digits only, so that "-1", "0x10" and "12abc" are refused rather than read as something else.
bool ParseNumber(const std::string& text, std::uint64_t limit, std::uint64_t& value)
{
    // Ten digits are enough for the largest limit in use, 4294967295, and cannot overflow 64 bits.
    // Leading zeros count too: "00000000001" has eleven characters and is refused although its
    // value is 1.
    if (text.empty() || text.size() > 10)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    // The number is stored even when it is above the limit, so a caller may use it only after a
    // true result.
    return errno == 0 && value <= limit;
}

} // namespace

std::string HeadlessRefusal(const std::string& what)
{
    // For "--days needs a value" this gives "VendralHeadless: --days needs a value
    // (VendralHeadless --help lists the options)". No line end is added.
    return std::string(kOptionsProgram) + ": " + what + " (" + kOptionsProgram + " --help lists the options)";
}

bool ParseHeadlessNumber(const std::string& text, std::uint64_t limit, std::uint64_t& value)
{
    return ParseNumber(text, limit, value);
}

namespace
{
std::string Refusal(const std::string& what)
{
    return HeadlessRefusal(what);
}
} // namespace

bool ParseHeadlessOptions(const std::vector<std::string>& arguments, SHeadlessOptions& options, std::string& error)
{
    // Values are collected in a copy that replaces the caller's options at the very end. Any
    // refusal on the way leaves the caller's options as they were, even if earlier arguments were
    // good.
    SHeadlessOptions parsed = options;
    // Remembers that --setup or --seed was given at all. The values cannot tell this later:
    // "--seed 1" leaves the same seed as the default.
    bool newGameOption = false;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h")
        {
            parsed.help = true;
            // Help takes no value and does not end the walk, so a bad argument after it is still
            // refused.
            continue;
        }
        const bool network = name == "--host" || name == "--join" || name == "--name" || name == "--trace";
        const bool known = network || name == "--data" || name == "--setup" || name == "--seed" || name == "--days" ||
                           name == "--speed" || name == "--save" || name == "--load";
        // Checked before the missing value, so an unknown name at the end of the list is reported
        // as unknown and not as lacking a value. The final branches below also depend on it: they
        // take whatever name is left to be --save or --load.
        if (!known)
        {
            error = Refusal("\"" + name + "\" is not an option");
            return false;
        }
        if (i + 1 >= arguments.size())
        {
            error = Refusal(name + " needs a value");
            return false;
        }
        // The next argument is the value whatever it looks like: "--data --seed" makes "--seed"
        // the data folder. Stepping `i` here keeps the loop from reading the value as an option
        // name. An option given twice keeps its last value.
        const std::string& value = arguments[++i];
        newGameOption = newGameOption || name == "--setup" || name == "--seed";
        std::uint64_t number = 0;
        bool ok = true;
        // Writes into the copy as well, and has already set the error line when `ok` comes back
        // false.
        if (ParseNetworkOption(name, value, parsed, ok, error))
        {
            if (!ok)
                return false;
        }
        else if (name == "--data")
        {
            if (value.empty())
            {
                error = Refusal("--data needs the folder that holds smain.cpr and sloca.cpr");
                return false;
            }
            parsed.dataFolder = value;
        }
        else if (name == "--setup")
        {
            // The limit is the highest index, 15 for 16 set-ups. HeadlessRunHeading looks the
            // record up by this number without a further check.
            if (!ParseNumber(value, SHeadlessOptions::SetupCount - 1, number))
            {
                error = Refusal("--setup takes a game set-up from 0 to 15, not \"" + value + "\"");
                return false;
            }
            parsed.setup = static_cast<std::uint8_t>(number);
        }
        else if (name == "--seed")
        {
            if (!ParseNumber(value, 0xFFFFFFFFu, number))
            {
                error = Refusal("--seed takes a whole number from 0 to 4294967295, not \"" + value + "\"");
                return false;
            }
            parsed.seed = static_cast<std::uint32_t>(number);
        }
        else if (name == "--days")
        {
            if (!ParseNumber(value, SHeadlessOptions::MaxDays, number))
            {
                error = Refusal("--days takes a number of game days from 0 to 36500, not \"" + value + "\"");
                return false;
            }
            parsed.days = static_cast<std::uint32_t>(number);
        }
        else if (name == "--speed")
        {
            if (!ParseNumber(value, 2, number))
            {
                error = Refusal("--speed takes a game speed from 0 (slow) to 2 (fast), not \"" + value + "\"");
                return false;
            }
            parsed.speed = static_cast<std::uint8_t>(number);
        }
        else if (value.size() > MaxSaveNameLength)
        {
            // Only --save and --load get this far, and both follow the same name rules. Length
            // comes first, so an overlong name is answered with the two sizes and not repeated in
            // full.
            error = Refusal(name + " takes a save-game name of at most " + std::to_string(MaxSaveNameLength) +
                            " bytes, not one of " + std::to_string(value.size()));
            return false;
        }
        else if (!IsValidSaveName(value))
        {
            error = Refusal(name + " takes a save-game name without '/', '\\', ':' or a leading '.', not \"" + value +
                            "\"");
            return false;
        }
        else if (name == "--save")
            parsed.saveName = value;
        else
            parsed.loadName = value;
    }
    // These pairs are tested after the whole list has been read, so the order of the arguments
    // does not matter. Zero players and an empty address or name mean that the option was not
    // given.
    if (parsed.hostPlayers != 0 && !parsed.joinAddress.empty())
    {
        error = Refusal("--host and --join exclude each other: a program either hosts the game or joins one");
        return false;
    }
    if ((parsed.hostPlayers != 0 || !parsed.joinAddress.empty()) && !parsed.loadName.empty())
    {
        error = Refusal("--load plays on a single-player game only: a LAN game starts a new game");
        return false;
    }
    if (newGameOption && !parsed.loadName.empty())
    {
        error = Refusal("--setup and --seed make a new game and do not apply with --load, which plays on a saved one");
        return false;
    }
    options = parsed;
    return true;
}

// The ranges, defaults and start years are written out by hand here, and the refusals repeat the
// ranges. A change to SetupCount, MaxDays, MaxPlayers or a default in SHeadlessOptions has to be
// made in these texts too.
std::string HeadlessUsage(const std::string& defaultDataFolder)
{
    return std::string("usage: ") + kOptionsProgram +
           " [--data FOLDER] [--setup 0-15] [--seed N] [--days 0-36500] [--speed 0-2] [--save NAME]\n"
           "       [--load NAME] [--host 2-8 | --join ADDRESS:PORT] [--name FIRST,HOUSE] [--trace FILE]\n"
           "Plays the game without a window, alone or as one machine of a LAN game: starts a new game from the\n"
           "start year of the chosen set-up (or loads a saved game), lets the computer houses trade, sail and\n"
           "fight for the given number of game days, prints a summary of the world and may save the game.\n"
           "  --data FOLDER  the game data, smain.cpr and sloca.cpr (default " +
           defaultDataFolder +
           ")\n"
           "  --setup N      the game set-up of a new game, 0 to 15 (default 0): set-ups 0-3 start in 1570,\n"
           "                 4-7 in 1590, 8-11 in 1610 and 12-15 in 1630\n"
           "  --seed N       the seed of the new world, 0 to 4294967295 (default 1)\n"
           "  --days N       game days to play, 0 to 36500 (default 30)\n"
           "  --speed N      the game speed kept in the game and its save, 0 slow, 1 normal, 2 fast (default 1);\n"
           "                 a headless run plays its days as fast as it can whatever the speed\n"
           "  --save NAME    saves the game at the end as Save/NAME.brq (a name of at most 244 bytes)\n"
           "  --load NAME    plays on from Save/NAME.brq instead of starting a new game; --setup and --seed\n"
           "                 do not apply to it and are refused with it\n"
           "  --host N       hosts a LAN game of N players and starts it once N - 1 others have joined\n"
           "  --join A:P     joins the LAN game hosted at address A, port P, and plays its own player until\n"
           "                 the host ends the game (the host's set-up, seed and days hold)\n"
           "  --name F,H     the player's first name and house name\n"
           "  --trace FILE   writes the development trace into FILE (without it the trace is not kept)\n"
           "The summary ends with two checks: \"World check\" over the whole world and \"Generator check\" over\n"
           "the world's random generator. Two runs with the same options print the same checks; a difference\n"
           "shows that the runs parted. A loaded game draws from a new generator (it is not part of a save), so\n"
           "it plays on differently from the run that saved it, while one save loaded twice plays the same.\n";
}

std::string HeadlessRunHeading(const SHeadlessOptions& options)
{
    const std::string days = std::to_string(options.days) + (options.days == 1 ? " day" : " days");
    std::string what;
    // Joining is tested first because a joined game takes set-up, seed and days from the host; the
    // local values would describe the wrong game. Loading comes next, as set-up and seed do not
    // apply to a saved game either.
    if (!options.joinAddress.empty())
        what = "the LAN game hosted at " + options.joinAddress + ":" + std::to_string(options.joinPort) +
               ", for the host's days";
    else if (!options.loadName.empty())
        what = "the saved game Save/" + options.loadName + ".brq, played on for " + days;
    else
    {
        std::uint8_t day = 0;
        std::uint8_t month = 0;
        std::uint16_t year = 0;
        // The start year comes from the era of the set-up record, the same table the game uses.
        // Day and month are filled because the call returns all three, but the heading shows the
        // year alone.
        GameTimeToDate(GameSetupTable::StartTick(GameSetupTable::Get(options.setup).era), day, month, year);
        what =
            std::string(options.hostPlayers != 0 ? "a LAN game of " + std::to_string(options.hostPlayers) + " players"
                                                 : "a new game") +
            " from set-up " + std::to_string(options.setup) + " (" + std::to_string(year) + "), seed " +
            std::to_string(options.seed) + ", for " + days;
    }
    return "== " + std::string(kOptionsProgram) + ": " + what + " ==\n";
}
