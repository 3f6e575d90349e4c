// vendral_soak: the real program played from seeds with random input, on copies of the sample world, one process a
// seed; a failure prints its seed, frame and last steps and leaves a script that plays it again.
#include "HallOfFame.h"
#include "Options.h"
#include "SoakLan.h"
#include "SoakRun.h"
#include "SoakScript.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// ParseOptions fills this from the command line, and a replay then overwrites the seeds, the
// damage and the LAN choice from its script's head.
struct SOptions
{
    // The seeds in their order; with --seconds and none given, from 1 upwards.
    std::vector<std::uint32_t> seeds;
    // Chooses how main draws seeds: set, it walks the list and stops at its end; clear, it counts
    // upwards from 1.
    bool seedsGiven = false;
    int frames = 2000;
    // 0 sets no limit. The limit only stops new seeds from starting; those already running play to
    // their end.
    double seconds = 0;
    int jobs = 1;
    bool damaged = false;
    // What --damaged hits: empty for any file, else "video", "mesh", "particles" or "save".
    std::string damagedKind;
    bool kills = false;
    bool lan = false;
    std::string replay;
    std::filesystem::path out = "soak_output";
    std::filesystem::path data = VENDRAL_SAMPLE_WORLD;
    double frameSeconds = 10.0;
    // Besides going to each run as its own bound, this feeds main's outer limit on a child's wall
    // time.
    double hangSeconds = 60.0;
};

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: vendral_soak [--seeds A-B,C,...] [--frames N] [--seconds N] [--jobs N] [--damaged]\n"
                 "                    [--damaged-kind KIND] [--kills] [--lan] [--replay FILE] [--out DIR]\n"
                 "                    [--data DIR] [--frame-seconds S]\n"
                 "                    [--hang-seconds S]\n"
                 "Plays Vendral offscreen from each seed with random clicks, drags, wheel turns, keys and text, one\n"
                 "process a seed, on a copy of the sample world in DIR/seed-N (default soak_output).\n"
                 "  --frames N      frames a seed plays (default 2000; 50 frames are a second of game time)\n"
                 "  --seconds N     stop starting seeds after N seconds (seeds from 1 up when none are given)\n"
                 "  --jobs N        seeds played at once (default 1)\n"
                 "  --damaged       first damage one file of the copy (cut, flipped bytes or emptied)\n"
                 "  --damaged-kind KIND  damage a file of that kind: video, mesh, particles, or a save (the game\n"
                 "                  saved, the save damaged, then loaded from the title)\n"
                 "  --kills         kill the program inside a write of the options, the hall of fame or a save,\n"
                 "                  then check that the earlier file is whole and its leftovers go at the next start\n"
                 "  --lan           host a LAN game on 127.0.0.1 that a headless client joins; it vanishes or\n"
                 "                  a peer that sends nonsense joins at a frame of the seed\n"
                 "  --replay FILE   play a failed run's script (DIR/seed-N/run.soak) again\n"
                 "A failure prints the seed, the frame and the last steps; the exit status is 1 when any seed\n"
                 "failed.\n");
}

// The whole text must be a number: "12x" stops strtod before the end and an empty text leaves end
// at its start, so both are refused, as is a negative. Fractions pass, and callers that need an
// int cut them. The value is written even when the answer is false.
bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0;
}

// Later options overwrite earlier ones, except that repeated seed lists add up. A numeric option
// takes its value inside its condition, so a refused number falls through the rest of the chain to
// the last branch, which reports it by the option's name. False makes main print the usage and end
// with status 2.
bool ParseOptions(int argc, char** argv, SOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0;
        if (argument == "--help" || argument == "-h")
        {
            PrintUsage(stdout);
            std::exit(0);
        }
        else if (argument == "--damaged")
            options.damaged = true;
        else if (argument == "--damaged-kind" && hasValue)
        {
            // Naming a kind implies --damaged, so the kind alone is enough on the command line.
            options.damaged = true;
            options.damagedKind = argv[++i];
            if (options.damagedKind != "video" && options.damagedKind != "mesh" && options.damagedKind != "particles" &&
                options.damagedKind != "save")
                return false;
        }
        else if (argument == "--kills")
            options.kills = true;
        else if (argument == "--lan")
            options.lan = true;
        else if ((argument == "--seeds" || argument == "--seed") && hasValue)
        {
            // Ranges and single seeds, separated by commas: "1-4,9,20-22".
            const std::string list = argv[++i];
            // For "1-4,9" the first turn cuts "1-4" at the comma at 3 and goes on at 4; the second
            // finds no comma, takes "9" up to the size 5 and sets the position to 6, which ends
            // the loop. The test lets the position equal the size, so that the empty item after a
            // trailing comma is seen and refused.
            std::size_t at = 0;
            while (at <= list.size())
            {
                // Without a further comma find answers npos, which the minimum turns into the end
                // of the list.
                const std::size_t comma = std::min(list.find(',', at), list.size());
                const std::string range = list.substr(at, comma - at);
                const std::size_t dash = range.find('-');
                // strtoul stops at the dash, so the text of a range serves for its first seed as
                // it is.
                const std::uint32_t first = static_cast<std::uint32_t>(std::strtoul(range.c_str(), nullptr, 10));
                const std::uint32_t last =
                    dash == std::string::npos
                        ? first
                        : static_cast<std::uint32_t>(std::strtoul(range.c_str() + dash + 1, nullptr, 10));
                // The order of the tests matters: the difference is unsigned and would wrap for a
                // range such as "5-2" if that were not refused first. The bound keeps a mistyped
                // range from filling memory with seeds.
                if (range.empty() || last < first || last - first > 1000000)
                    return false;
                for (std::uint32_t seed = first; seed <= last; ++seed)
                    options.seeds.push_back(seed);
                at = comma + 1;
            }
            options.seedsGiven = true;
        }
        else if (argument == "--frames" && hasValue && ParseNumber(argv[++i], number) && number >= 1)
            options.frames = static_cast<int>(number);
        else if (argument == "--seconds" && hasValue && ParseNumber(argv[++i], number))
            options.seconds = number;
        else if (argument == "--jobs" && hasValue && ParseNumber(argv[++i], number) && number >= 1)
            options.jobs = static_cast<int>(number);
        else if (argument == "--frame-seconds" && hasValue && ParseNumber(argv[++i], number) && number > 0)
            options.frameSeconds = number;
        else if (argument == "--hang-seconds" && hasValue && ParseNumber(argv[++i], number) && number > 0)
            options.hangSeconds = number;
        else if (argument == "--replay" && hasValue)
            options.replay = argv[++i];
        else if (argument == "--out" && hasValue)
            options.out = argv[++i];
        else if (argument == "--data" && hasValue)
            options.data = argv[++i];
        else
        {
            std::fprintf(stderr, "vendral_soak: \"%s\" is no option or lacks its value\n", argument.c_str());
            return false;
        }
    }
    if (!options.seedsGiven && options.seconds <= 0)
        options.seeds = {1};
    return true;
}

// A file that is missing or cannot be opened reads as empty, which callers count on for files that
// a run may not have left.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Walks back from the end until one newline more than the lines asked for is passed, the extra one
// being that which closes the last line. For "a\nb\nc\n" and 2 lines it stops at the newline after
// "a" and returns "b\nc\n". A text with fewer lines comes back whole; an unfinished last line
// comes on top of the count.
std::string Tail(const std::string& text, std::size_t lines)
{
    std::size_t at = text.size();
    for (std::size_t seen = 0; at > 0 && seen <= lines;)
        if (text[--at] == '\n')
            ++seen;
    return text.substr(at == 0 ? 0 : at + 1);
}

// ---- Damage: one file of the copy, chosen and damaged from the seed.

std::string Damage(std::string bytes, std::mt19937& random, std::string& how)
{
    // 0 empties, 1 cuts and 2 flips bytes. Every draw comes from the caller's generator, so the
    // same seed and the same bytes give the same damage.
    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
    // Empty input must end here, as the ranges below reach to size() - 1, which would wrap to a
    // huge number.
    if (kind == 0 || bytes.empty())
    {
        how = "emptied";
        return {};
    }
    if (kind == 1)
    {
        // The longest cut is one byte short of the whole, so something is lost each time; a length
        // of 0 is possible.
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
        how = "cut to " + std::to_string(length) + " of " + std::to_string(bytes.size()) + " bytes";
        bytes.resize(length);
        return bytes;
    }
    const int flips = std::uniform_int_distribution<int>(1, 8)(random);
    how = std::to_string(flips) + " bytes flipped at";
    for (int i = 0; i < flips; ++i)
    {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
        // The mask is never 0, so each flip changes the byte it hits: 0x41 with the mask 0x01
        // becomes 0x40.
        bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
        how += " " + std::to_string(at);
    }
    return bytes;
}

// Damages one file of the folder from the seed; the base name a box may name, and what was done, in how.
// The archive members of a kind, by their extensions.
bool IsOfKind(const std::string& member, const std::string& kind)
{
    // The extension keeps its dot, and lowering its letters lets a member in capitals match too.
    std::string extension = std::filesystem::path(member).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kind == "video")
        return extension == ".qvm" || extension == ".wmv";
    if (kind == "mesh")
        return extension == ".3do";
    if (kind == "particles")
        return extension == ".xml" || extension == ".bsd";
    // With no kind given each member qualifies.
    return true;
}

// Lists the archive members that fit, draws what to hit, and rewrites that one file in place. It
// runs in the child, after the change into the copy's folder, because the options and the hall of
// fame are written relative to it. The returned name becomes the run's damagedName.
std::string DamageOneFile(const std::filesystem::path& folder, std::uint32_t seed, const std::string& kind,
                          std::string& how)
{
    // The generator depends on the seed alone, so a replay that reads the seed from its script
    // damages the same file in the same way, given the same sample world.
    std::mt19937 random(seed * 7919u + 17u);
    std::vector<std::pair<std::string, std::string>> members;
    for (const char* archive : {"smain.cpr", "sloca.cpr"})
    {
        int error = 0;
        zip_t* zip = zip_open((folder / archive).c_str(), ZIP_RDONLY, &error);
        if (!zip)
            continue;
        // Entries whose names end in a slash are folders and hold no bytes to damage.
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
            if (const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
                name && name[std::strlen(name) - 1] != '/' && IsOfKind(name, kind))
                members.emplace_back(archive, name);
        zip_close(zip);
    }
    // A file of a kind is always an archive member.
    const int choice = kind.empty() ? std::uniform_int_distribution<int>(0, 19)(random) : 19;
    // Mostly an archive member; now and then an archive itself, the options or the hall of fame.
    if (choice == 0 || choice == 1 || members.empty())
    {
        // A draw of 1 takes the second archive, and so does any draw but 0 when no member was
        // found.
        const char* archive = choice == 0 ? "smain.cpr" : "sloca.cpr";
        // The bytes have to be read before the next statement, since opening the stream there
        // empties the file.
        const std::string bytes = ReadText(folder / archive);
        std::ofstream(folder / archive, std::ios::binary | std::ios::trunc) << Damage(bytes, random, how);
        // Damage has put its own words into how, and the file's name goes in front, as in
        // "smain.cpr cut to 100 of 5000 bytes".
        how = std::string(archive) + " " + how;
        // Bytes of any of its members may be hit: a box naming any file is the answer.
        return NSoak::kAnyFileNamed;
    }
    if (choice == 2 || choice == 3)
    {
        // The file the game wrote itself: a whole one first, by a short run of the program.
        const char* name = choice == 2 ? "options.sav" : "HallOfFame.dat";
        const std::filesystem::path file = folder / "save" / name;
        std::filesystem::create_directories(file.parent_path());
        // A whole file of the game's own writing first (the process stands in the copy's folder).
        if (choice == 2)
        {
            Options written;
            written.viewSwitch = 0;
            written.Save();
        }
        else
        {
            HallOfFame hall;
            for (std::int32_t entry = 1; entry <= 3; ++entry)
                hall.AddEntry({u"Soak", entry * 100, static_cast<std::uint16_t>(entry), 0});
        }
        // Read back from disk, so that the damage falls on the bytes as they were really written.
        const std::string bytes = ReadText(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Damage(bytes, random, how);
        how = "save/" + std::string(name) + " " + how;
        return name;
    }
    const auto& [archive, member] = members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)];
    int error = 0;
    // The listing above opened the archive read-only; this time it is opened for changes.
    zip_t* zip = zip_open((folder / archive).c_str(), 0, &error);
    if (!zip)
        return {};
    const zip_int64_t index = zip_name_locate(zip, member.c_str(), 0);
    zip_stat_t stat;
    std::string bytes;
    if (index >= 0 && zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0)
    {
        // stat.size is the unpacked size, and zip_fread delivers unpacked bytes, so the damage
        // hits the member's content and the archive around it stays well formed.
        bytes.resize(static_cast<std::size_t>(stat.size));
        if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0))
        {
            zip_fread(file, bytes.data(), bytes.size());
            zip_fclose(file);
        }
    }
    // libzip does not copy a buffer source and reads it only in zip_close, so the bytes must
    // outlive that call. Being static, the string does.
    static std::string damaged;
    damaged = Damage(bytes, random, how);
    zip_source_t* source = zip_source_buffer(zip, damaged.data(), damaged.size(), 0);
    // This only notes the replacement; zip_close writes the archive anew with it.
    zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0);
    zip_close(zip);
    how = archive + ":" + member + " " + how;
    return std::filesystem::path(member).filename().string();
}

// ---- One seed a process

struct SChild
{
    // main finds the entry of an ended process by this id; it changes when the seed is started a
    // second time for the sweep.
    pid_t pid = 0;
    std::uint32_t seed = 0;
    std::filesystem::path folder;
    // Set anew for the sweep start, so each process gets the whole time limit.
    std::chrono::steady_clock::time_point started;
    // The write in which the program is to be killed, one of kKills; empty for a run without a
    // kill.
    std::string kill;
    // Set once the killed run has passed its check and the program is started again in the same
    // folder.
    bool sweep = false;
};

// Picked by the seed modulo 3, so three seeds in a row cover all of them: seed 1 takes the hall of
// fame, 2 the save and 3 the options.
const char* const kKills[] = {"options", "halloffame", "save"};

// The parent gets the process id at once; the child never returns from here. It leaves by _exit,
// so that neither main's loop nor the parent's exit handlers run a second time in it. The changes
// to folder, environment and output stay in the child, which lets several seeds play side by side.
pid_t StartChild(const SOptions& options, const NSoak::SSoakSettings& settings, bool damage)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child: its terminal is a file the run reads for floods, and the program's files are the copy's.
    const int terminal = ::open((settings.folder / "terminal.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (terminal >= 0)
    {
        ::dup2(terminal, 1);
        ::dup2(terminal, 2);
        ::close(terminal);
    }
    if (::chdir(settings.folder.c_str()) != 0)
        ::_exit(4);
    // These point into the copy, so that programs and libraries which follow the XDG variables
    // keep their files apart from the user's own and from other seeds'.
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        ::setenv(variable, (settings.folder / "home").c_str(), 1);
    std::filesystem::create_directories(settings.folder / "home");
    ::chmod((settings.folder / "home").c_str(), 0700);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // The DXT compressor's idle OpenMP threads would spin on the cores the other seeds play on.
    ::setenv("OMP_WAIT_POLICY", "passive", 0);
    // The settings are the parent's and const, so the child changes a copy of its own.
    NSoak::SSoakSettings run = settings;
    run.folder = std::filesystem::absolute(".");
    if (damage && options.damagedKind == "save")
    {
        // The save is damaged once the run has made it.
        run.damagedName = "soak";
        // Called by the run rather than here, since the save does not exist yet. The seed is
        // captured by value and mixed with another constant than in DamageOneFile.
        run.damageSave = [seed = settings.seed](const std::filesystem::path& file)
        {
            std::mt19937 random(seed * 7919u + 29u);
            std::string how;
            // The file is read to its end before the next line truncates it.
            const std::string bytes = Damage(ReadText(file), random, how);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            how = "save/" + file.filename().string() + " " + how;
            std::fprintf(stderr, "vendral_soak: damaged %s\n", how.c_str());
            std::ofstream("damage.txt") << how << "\n";
            std::fflush(stderr);
            return how;
        };
    }
    else if (damage)
    {
        std::string how;
        run.damagedName = DamageOneFile(run.folder, settings.seed, options.damagedKind, how);
        std::fprintf(stderr, "vendral_soak: damaged %s\n", how.c_str());
        // The relative path lands in the copy's folder. main prints this file when the seed fails.
        std::ofstream("damage.txt") << how << "\n";
        std::fflush(stderr);
    }
    // The text of the failure goes no further than this process: the parent sees only status 0 or
    // 2 and takes the words from the files in the folder.
    const std::string failure = NSoak::RunSoak(run);
    // _exit does not write out stdio's buffers, so the last lines would be missing from
    // terminal.txt without these flushes.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(failure.empty() ? 0 : 2);
}

// Finds temporary files by the shape of their names and lists them, each with a space in front;
// empty means none. CheckKill needs some to be there, while main needs none after the next start.
std::string LeftoversIn(const std::filesystem::path& save)
{
    std::string left;
    // With an error code a missing folder throws nothing and simply yields no entries.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(save, error))
    {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.rfind('.');
        // A leftover has six characters after its last dot and another dot before that one.
        // "options.sav.Ab12Cd" fits: 18 characters, last dot at 11, a difference of 7, first dot
        // at 7. "options.sav" does not, and the .earlier copies are kept out by name.
        if (dot != std::string::npos && name.size() - dot == 7 && name.find(".earlier") == std::string::npos &&
            name.find('.') != dot)
            left += " " + name;
    }
    return left;
}

// The earlier file of a killed write is whole, and the next start sweeps the killed write's leftovers.
std::string CheckKill(const SChild& child)
{
    const std::filesystem::path file = child.folder / NSoak::KilledFileName(child.kill);
    // Without the copy of the earlier file there is nothing to compare with, so this is tested
    // before the contents are.
    if (!std::filesystem::exists(file.string() + ".earlier"))
        return "the earlier file was never written";
    if (ReadText(file) != ReadText(file.string() + ".earlier"))
        return file.string() + " is not the earlier file after the kill";
    // A whole earlier file alone proves little, as a kill before or after the write would leave
    // one too; the temporary file shows that the write was under way.
    if (LeftoversIn(file.parent_path()).empty())
        return "the kill left no temporary file: it did not come inside the write";
    return {};
}
} // namespace

// Keeps up to --jobs child processes going, each playing one seed in its own folder, and judges
// each by its exit status and the files it leaves. With --kills a seed takes two processes in
// turn, the killed one and the one that must sweep. The status is 0 when every seed passed, 1 when
// any failed and 2 when the options, the script or the copy of the sample world would not do.
int main(int argc, char** argv)
{
    // The nonsense peer of a LAN soak is a process of its own.
    if (argc == 4 && std::strcmp(argv[1], "--nonsense-peer") == 0)
        return NSoak::RunNonsensePeer(static_cast<std::uint16_t>(std::strtoul(argv[2], nullptr, 10)),
                                      static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    SOptions options;
    if (!ParseOptions(argc, argv, options))
    {
        PrintUsage(stderr);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(options.out, error);
    // Children change their folder and go on using paths built from this one, so it must not
    // depend on the folder main was started in.
    options.out = std::filesystem::absolute(options.out);
    // What all seeds share. Each child starts from a copy to which its seed, folder and kill are
    // added.
    NSoak::SSoakSettings base;
    base.frames = options.frames;
    base.frameSeconds = options.frameSeconds;
    base.hangSeconds = options.hangSeconds;

    std::vector<NSoak::SSoakStep> replay;
    if (!options.replay.empty())
    {
        std::string why;
        const std::string text = ReadText(options.replay);
        if (text.empty() || !NSoak::ReadSoakScript(text, replay, why))
        {
            std::fprintf(stderr, "vendral_soak: %s: %s\n", options.replay.c_str(),
                         text.empty() ? "cannot be read or is empty" : why.c_str());
            return 2;
        }
        // The seed and the damage of the run it came from.
        const std::size_t seedAt = text.find("# vendral_soak seed ");
        // The number starts 20 characters on, right after the words searched for; a script without
        // that line plays as seed 1.
        options.seeds = {seedAt != std::string::npos
                             ? static_cast<std::uint32_t>(std::strtoul(text.c_str() + seedAt + 20, nullptr, 10))
                             : 1u};
        options.seedsGiven = true;
        // The script's head decides here, whatever the command line said. A "# damaged kind" line
        // matches this search as well.
        options.damaged = text.find("\n# damaged ") != std::string::npos;
        options.lan = text.find("\n# lan ") != std::string::npos;
        // The kind is the rest of the line after the 16 characters searched for, so "# damaged
        // kind mesh" gives "mesh".
        if (const std::size_t kindAt = text.find("\n# damaged kind "); kindAt != std::string::npos)
            options.damagedKind = text.substr(kindAt + 16, text.find('\n', kindAt + 16) - kindAt - 16);
        // The frames at which the LAN run's peer vanished and its nonsense came, as its head names them.
        for (const auto& [words, frame] : {std::pair{"vanishes at frame ", &base.lanVanishFrame},
                                           std::pair{"nonsense at frame ", &base.lanNonsenseFrame}})
            if (const std::size_t at = text.find(words); at != std::string::npos)
                *frame = std::atoi(text.c_str() + at + std::strlen(words));
        base.replay = replay;
        base.replaying = true;
        // High enough that the frame count does not cut the replay short. options.frames keeps its
        // value and still goes into childLimit below.
        base.frames = 1 << 30;
    }

    // Has to come after the replay block, which may have changed the choice.
    base.lan = options.lan;
    const auto begun = std::chrono::steady_clock::now();
    const auto elapsed = [begun]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(); };
    std::size_t nextIndex = 0;
    std::uint32_t upwards = 1;
    // Once set, no further seed starts, and the loop goes on only until the running children have
    // ended.
    bool exhausted = false;
    std::vector<SChild> running;
    int failures = 0;
    int seedsRun = 0;
    long long framesRun = 0;
    // A last bound, set well beyond the child's own: with the defaults 60 * 4 + 2000 * 0.5 = 1240
    // seconds.
    const double childLimit = options.hangSeconds * 4 + options.frames * 0.5;
    // Each turn fills the free places, then takes in at most one ended child, or sleeps a tenth of
    // a second when none has ended.
    for (;;)
    {
        while (!exhausted && static_cast<int>(running.size()) < options.jobs)
        {
            if ((options.seconds > 0 && elapsed() >= options.seconds) ||
                (options.seedsGiven && nextIndex >= options.seeds.size()))
            {
                exhausted = true;
                break;
            }
            SChild child;
            child.seed = options.seedsGiven ? options.seeds[nextIndex++] : upwards++;
            // A replay gets a folder of another name, so that clearing it below leaves the failed
            // run and its script in place.
            child.folder = options.out / ((options.replay.empty() ? "seed-" : "replay-") + std::to_string(child.seed));
            // The terminal and failure files are opened for appending, so an earlier run's lines
            // would otherwise mix with the new ones.
            std::filesystem::remove_all(child.folder, error);
            if (!NSoak::PrepareSoakFolder(options.data, child.folder))
            {
                std::fprintf(stderr, "vendral_soak: the sample world in %s cannot be copied to %s\n",
                             options.data.c_str(), child.folder.c_str());
                return 2;
            }
            NSoak::SSoakSettings settings = base;
            settings.seed = child.seed;
            settings.folder = child.folder;
            settings.damagedKind = options.damagedKind;
            if (options.kills)
                child.kill = settings.kill = kKills[child.seed % 3];
            child.started = std::chrono::steady_clock::now();
            child.pid = StartChild(options, settings, options.damaged);
            running.push_back(child);
        }
        // At least one job is allowed, so nothing runs at this point only when no more seeds are
        // to be started.
        if (running.empty())
            break;
        int status = 0;
        // Asks for any child without waiting, so that the time limits are still checked while all
        // of them play.
        const pid_t ended = ::waitpid(-1, &status, WNOHANG);
        if (ended <= 0)
        {
            // A child past every bound of its own is stopped: its watchdog could not end it.
            for (SChild& child : running)
                if (std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count() >
                    childLimit)
                {
                    // Appended, to keep what the child itself may have written. The killed child
                    // is taken in by a later waitpid, and this line is then printed with its
                    // failure.
                    std::ofstream(child.folder / "failure.txt", std::ios::app)
                        << "seed " << child.seed << ": no end after " << childLimit << " s of wall time (a hang)\n";
                    ::kill(child.pid, SIGKILL);
                }
            ::usleep(100000);
            continue;
        }
        auto it = std::find_if(running.begin(), running.end(), [ended](const SChild& c) { return c.pid == ended; });
        if (it == running.end())
            continue;
        // Copied first, as erasing the entry ends the iterator's use; the copy goes back into the
        // list if a sweep follows.
        SChild child = *it;
        running.erase(it);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - child.started).count();
        std::string failure;
        std::vector<NSoak::SSoakStep> steps;
        std::string why;
        // The answer is not looked at: the steps only help to count frames, and a missing script
        // is no failure by itself.
        NSoak::ReadSoakScript(ReadText(child.folder / "run.soak"), steps, why);
        // The child's count of every frame it played; a child that did not end by itself played to its last step.
        const std::string played = ReadText(child.folder / "frames.txt");
        // The file holds the count, a blank and the longest frame: "2000 0.35" gives 2000 frames
        // and 0.35 seconds. A missing file gives 0 for both.
        int frames = std::atoi(played.c_str());
        const std::size_t blank = played.find(' ');
        const double longest = blank == std::string::npos ? 0.0 : std::atof(played.c_str() + blank + 1);
        for (const NSoak::SSoakStep& step : steps)
            frames = std::max(frames, step.frame);
        // Removed so that a sweep start in the same folder cannot be credited with the killed
        // run's numbers.
        std::filesystem::remove(child.folder / "frames.txt", error);
        if (!child.kill.empty() && !child.sweep)
        {
            // The kill is the sound end of this run; the next start of the program must then sweep.
            if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
                failure = "the program was not killed inside the write: " + ReadText(child.folder / "failure.txt");
            else
                failure = CheckKill(child);
            if (failure.empty())
            {
                // Built from base, so no kill is set this time, and the folder is not prepared
                // again, since the leftovers in it are what the start must clear. 60 frames are a
                // little over a second of game time.
                NSoak::SSoakSettings settings = base;
                settings.seed = child.seed;
                settings.folder = child.folder;
                settings.frames = 60;
                child.sweep = true;
                child.started = std::chrono::steady_clock::now();
                child.pid = StartChild(options, settings, false);
                // The seed takes back the place it has just freed and is neither counted nor
                // reported until this second process ends.
                running.push_back(child);
                continue;
            }
        }
        else if (WIFSIGNALED(status))
            failure = "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            failure = "ended with status " + std::to_string(WEXITSTATUS(status));
        // Looked at only when the second start itself ended well, so a crash there is reported as
        // the crash.
        if (failure.empty() && child.sweep)
        {
            const std::string left = LeftoversIn(child.folder / "save");
            if (!left.empty())
                failure = "the killed write's leftovers are still there after the next start:" + left;
        }
        ++seedsRun;
        framesRun += frames;
        if (failure.empty())
        {
            std::printf("seed %u: ok, %d frames, %.0f s, longest frame %.2f s%s\n", child.seed, frames, seconds,
                        longest, child.kill.empty() ? "" : (", killed inside the write of " + child.kill).c_str());
            std::fflush(stdout);
            continue;
        }
        ++failures;
        std::printf("seed %u: FAILED after %.0f s: %s\n", child.seed, seconds, failure.c_str());
        // The child's own report comes first; without one, as after a sudden crash, the last steps
        // of the script stand in for it.
        const std::string report = ReadText(child.folder / "failure.txt");
        if (!report.empty())
            std::printf("%s", report.c_str());
        else
            std::printf("last steps:\n%s", Tail(ReadText(child.folder / "run.soak"), 12).c_str());
        if (std::filesystem::exists(child.folder / "damage.txt"))
            std::printf("damaged: %s", ReadText(child.folder / "damage.txt").c_str());
        std::printf("terminal (last lines):\n%s\n", Tail(ReadText(child.folder / "terminal.txt"), 30).c_str());
        std::printf("replay: vendral_soak --replay %s\n", (child.folder / "run.soak").c_str());
        std::fflush(stdout);
    }
    std::printf("vendral_soak: %d seeds, %lld frames, %.0f s, %d failed\n", seedsRun, framesRun, elapsed(), failures);
    return failures == 0 ? 0 : 1;
}
