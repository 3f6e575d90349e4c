// What a player meets when something is wrong around the game: damaged or missing files, a save that cannot be
// written, broken network settings, and a long run on a terminal. The program runs as its own process.
#include "ProgramRun.h"

#include "CprPack.h"
#include "LzBlockPacker.h"
#include "NetTestPeers.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/resource.h>

namespace
{
namespace fs = std::filesystem;

const fs::path SampleWorld = VENDRAL_SAMPLE_WORLD;

// A data folder of the sample world with one file of the main archive removed or replaced.
fs::path DataWith(const CTempFolder& folder, const std::string& file, const std::string* bytes)
{
    const fs::path data = folder.Path() / "data";
    fs::create_directories(data);
    fs::copy(SampleWorld / "smain", folder.Path() / "smain", fs::copy_options::recursive);
    fs::remove(folder.Path() / "smain" / file);
    if (bytes)
        folder.Write("smain/" + file, *bytes);
    std::string error;
    EXPECT_TRUE(NCprPack::PackFolder(folder.Path() / "smain", data / "smain.cpr", error)) << error;
    fs::copy_file(SampleWorld / "sloca.cpr", data / "sloca.cpr");
    return data;
}

std::string RandomBytes(std::size_t count)
{
    std::string bytes;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i)
    {
        state = state * 214013 + 2531011;
        bytes += static_cast<char>(state >> 16);
    }
    return bytes;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// A game-data file the new game can do without is named once; the game goes on.
TEST(HeadlessUser, AWorldFileThatIsMissingOrBrokenIsNamedOnce)
{
    const std::string random = RandomBytes(777);
    struct SCase
    {
        const char* file;
        const std::string* bytes;
        const char* says;
    };
    const SCase cases[] = {
        {"data/TownDistances.ini", nullptr, "\"data/TownDistances.ini\" is missing"},
        {"data/TownDistances.ini", &random, "\"data/TownDistances.ini\" is not a distance table"},
        {"Data/verstecke.ini", nullptr, "\"Data/verstecke.ini\" is missing from the game data or names no hideout"},
        {"Data/verstecke.ini", &random, "\"Data/verstecke.ini\" is missing from the game data or names no hideout"},
    };
    for (const SCase& c : cases)
    {
        CTempFolder folder("headless_user_data");
        const fs::path data = DataWith(folder, c.file, c.bytes);
        const SProgramRun run = RunHeadlessProgram({"--data", data.string(), "--days", "1"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << c.file << run.err;
        EXPECT_EQ(Count(run.err, c.says), 1u) << c.file << "\n" << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
}

// A save that cannot be read says whether it is missing or damaged, in one line; the loader's own trace goes to
// the trace file only.
TEST(HeadlessUser, ADamagedSaveIsCalledDamagedAndTheTraceStaysInTheTraceFile)
{
    CTempFolder folder("headless_user_save");
    const SProgramRun saved = RunHeadlessProgram({"--days", "0", "--save", "good"}, folder.Path());
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const std::string packed = ReadProgramFile(folder.Path() / "Save" / "good.brq");
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(LzBlockPacker().UnpackAll(packed.data(), packed.size(), image));
    image.resize(image.size() / 2);
    std::vector<std::uint8_t> cut(image.size() + 4);
    cut.resize(LzBlockPacker().LzPack(image.data(), cut.data(), static_cast<std::uint32_t>(image.size())));
    folder.Write("Save/bad.brq", std::string(cut.begin(), cut.end()));

    const SProgramRun damaged = RunHeadlessProgram({"--load", "bad"}, folder.Path());
    EXPECT_EQ(damaged.exitCode, 1);
    ASSERT_EQ(Lines(damaged.err).size(), 1u) << damaged.err;
    EXPECT_NE(damaged.err.find("\"bad\" (Save/bad.brq) is damaged"), std::string::npos) << damaged.err;

    const SProgramRun traced = RunHeadlessProgram({"--load", "bad", "--trace", "trace.txt"}, folder.Path());
    EXPECT_EQ(Lines(traced.err).size(), 1u) << traced.err;
    EXPECT_NE(ReadProgramFile(folder.Path() / "trace.txt").find("Ladefehler in "), std::string::npos);
}

// A save that fails says why, and a write cut off by the file-size limit leaves no temporary file behind.
TEST(HeadlessUser, ASaveThatFailsSaysWhyAndLeavesNothingBehind)
{
    {
        CTempFolder folder("headless_user_savefile");
        folder.Write("Save", "a file where the folder should be");
        const SProgramRun run = RunHeadlessProgram({"--days", "0", "--save", "x"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("\"Save\" is a file, not a folder"), std::string::npos) << run.err;
        // The summary of the played game is there all the same.
        EXPECT_NE(run.out.find("Date: "), std::string::npos) << run.out;
    }
    {
        CTempFolder folder("headless_user_fsize");
        fs::create_directories(folder.Path() / "Save");
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // The program inherits the limit; this process writes nothing while it is set.
        rlimit small = before;
        small.rlim_cur = 16384;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const pid_t pid = StartHeadlessProgram({"--days", "0", "--save", "big"}, folder.Path());
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        const SProgramRun run = WaitHeadlessProgram(pid, folder.Path());
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("file-size limit"), std::string::npos) << run.err;
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path() / "Save"))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

// A network setting that cannot be used is named with the form it needs, before anything is hosted or joined.
TEST(HeadlessUser, BrokenNetworkSettingsAreNamed)
{
    CTempFolder folder("headless_user_net");
    struct SCase
    {
        std::string settings;
        const char* says;
    };
    const SCase cases[] = {
        {"[HKCU\\Software\\Keltrim\\Lanthorn]\nGamePort=dword:zz\n", "GamePort=dword:000048a0"},
        {RandomBytes(300), "is not a settings file"},
    };
    for (const SCase& c : cases)
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--host", "2"}, std::vector<std::string>{"--join", "127.0.0.1:18592"}})
        {
            const std::string registry = "VENDRAL_REGISTRY=" + folder.Write("registry.ini", c.settings).string();
            const SProgramRun run =
                WaitHeadlessProgram(StartHeadlessProgram(arguments, folder.Path(), {registry}), folder.Path());
            EXPECT_EQ(run.exitCode, 2) << arguments[0] << run.err;
            ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("taken by another program"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
}

// On a terminal a long run keeps one progress line up to date in place; into a file it prints nothing extra.
TEST(HeadlessUser, ALongRunShowsItsProgressOnATerminalOnly)
{
    CTempFolder folder("headless_user_progress");
    int terminal = -1;
    int program = -1;
    ASSERT_EQ(openpty(&terminal, &program, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> words = {VENDRAL_HEADLESS_PROGRAM, "--days", "730"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, program, 1);
    posix_spawn_file_actions_addclose(&actions, terminal);
    const fs::path caller = fs::current_path();
    fs::current_path(folder.Path());
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    fs::current_path(caller);
    posix_spawn_file_actions_destroy(&actions);
    ::close(program);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("days a second"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[KVendralHeadless: "), std::string::npos) << shown;
    // The summary still follows, on a line of its own.
    EXPECT_NE(shown.find("\nDate: "), std::string::npos) << shown;

    const SProgramRun toFile = RunHeadlessProgram({"--days", "30"}, folder.Path());
    EXPECT_EQ(toFile.out.find("days a second"), std::string::npos);
    EXPECT_EQ(toFile.out.find('\r'), std::string::npos);
}
