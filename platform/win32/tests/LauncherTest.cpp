/*
 * Starts real child processes through StartProcess and checks what comes back: whether the program
 * started, whether it was waited for, its exit code and the error text. Small system programs and
 * a fixture that writes down its arguments serve as children. The launcher behind StartProcess is
 * shared by the whole process and can be exchanged with SetLauncher, so the last test puts a
 * recording one in its place and takes it out again.
 */
#include "Launcher.h"
#include "PosixLauncher.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
const std::string kFixtures = WIN32_FIXTURE_DIR;

// Starts nothing and keeps each request, so a test can see what would have been run.
class CFakeLauncher : public NWin32::ILauncher
{
public:
    NWin32::CProcessResult Start(const NWin32::CProcessStart& start) override
    {
        starts.push_back(start);
        NWin32::CProcessResult result;
        result.started = true;
        // A caller that doesn't wait can't know of an end, so the fake reports one just when
        // waiting was asked for.
        result.finished = start.wait;
        result.exitCode = 0;
        return result;
    }
    std::vector<NWin32::CProcessStart> starts;
};

// Leaves `wait` at its default, which is to wait, as the finished results below show.
NWin32::CProcessResult StartAndWait(const std::string& program, std::vector<std::string> arguments = {})
{
    NWin32::CProcessStart start;
    start.program = program;
    start.arguments = std::move(arguments);
    return NWin32::StartProcess(start);
}
} // namespace

TEST(Launcher, ExitCodes)
{
    const NWin32::CProcessResult ok = StartAndWait("/bin/true");
    EXPECT_TRUE(ok.started);
    EXPECT_TRUE(ok.finished);
    EXPECT_EQ(ok.exitCode, 0);

    const NWin32::CProcessResult failed = StartAndWait("/bin/false");
    EXPECT_TRUE(failed.started);
    EXPECT_TRUE(failed.finished);
    EXPECT_EQ(failed.exitCode, 1);
}

TEST(Launcher, MissingProgramIsAClearFailure)
{
    const NWin32::CProcessResult result = StartAndWait("/no/such/binkplay.exe");
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.finished);
    // The error must name the program, so that a message shown to the user tells what is missing.
    EXPECT_NE(result.error.find("binkplay.exe"), std::string::npos) << result.error;

    // A plain name is not looked for along PATH unless asked.
    EXPECT_FALSE(StartAndWait("true").started);
    NWin32::CProcessStart start;
    start.program = "true";
    // The same plain name that just failed now succeeds, so this flag alone makes the difference.
    start.searchPath = true;
    EXPECT_EQ(NWin32::StartProcess(start).exitCode, 0);
}

// The game plays in its world's folder and starts its crash reporter by name alone: a program beside the one that
// starts it is found from any working folder.
TEST(Launcher, AProgramBesideTheStartingOneIsFoundByItsNameAlone)
{
    CTempFolder folder("launcher_beside");
    const std::filesystem::path before = std::filesystem::current_path();
    // The temporary folder is empty, so the program can't be found by way of the working folder.
    std::filesystem::current_path(folder.Path());
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    // The child is this test program itself. The filter shuts out every test, so it ends at once
    // with 0 instead of starting further copies of itself.
    const NWin32::CProcessResult result = StartAndWait(self, {self, "--gtest_filter=-*"});
    // The working folder belongs to the whole process and must be restored before the ASSERT,
    // which may leave the test.
    std::filesystem::current_path(before);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 0);
}

TEST(Launcher, ArgumentsArriveWhole)
{
    // Protects against any shell between the caller and the program: nothing is split, unquoted or expanded.
    CTempFolder folder("launcher");
    const std::string out = (folder.Path() / "args.txt").string();
    const std::vector<std::string> given = {
        "two words", "\"quoted\" and 'single'", "$HOME;echo x|cat&", "back\\slash", "", "*"};
    // The first entry is what the child sees as its own name, the second tells it where to write.
    // What follows is expected back.
    std::vector<std::string> arguments = {"ArgvEcho.exe", out};
    arguments.insert(arguments.end(), given.begin(), given.end());
    // The system's name of the program, with ".exe", goes through the name mapping.
    const NWin32::CProcessResult result = StartAndWait(kFixtures + "\\ArgvEcho.exe", arguments);
    ASSERT_TRUE(result.started) << result.error;
    // Not 0 or 1, so it can't be mistaken for a plain success or failure.
    EXPECT_EQ(result.exitCode, 7);

    std::ifstream in(out, std::ios::binary);
    std::vector<std::string> received;
    for (std::string line; std::getline(in, line);)
        received.push_back(line);
    // The file holds one argument per line, so the empty argument shows up as an empty line and
    // must not be dropped.
    EXPECT_EQ(received, given);
}

TEST(Launcher, StartWithoutWaiting)
{
    NWin32::CProcessStart start;
    start.program = "/bin/true";
    start.wait = false;
    const NWin32::CProcessResult result = NWin32::StartProcess(start);
    EXPECT_TRUE(result.started);
    // Stays false even if the child is already done, because nobody waited for it.
    EXPECT_FALSE(result.finished);
}

TEST(Launcher, ReplaceableLauncher)
{
    CFakeLauncher fake;
    NWin32::SetLauncher(&fake);
    const NWin32::CProcessResult result = StartAndWait("binkplay.exe", {"binkplay.exe", "intro.bik ", "/d508"});
    // Taken out before the checks, because the fake is a local and the layer holds just its
    // address.
    NWin32::SetLauncher(nullptr);
    EXPECT_TRUE(result.started);
    ASSERT_EQ(fake.starts.size(), 1u);
    EXPECT_EQ(fake.starts[0].program, "binkplay.exe");
    EXPECT_EQ(fake.starts[0].arguments, (std::vector<std::string>{"binkplay.exe", "intro.bik ", "/d508"}));
    // Setting null brings back the standard launcher rather than leaving none.
    EXPECT_NE(dynamic_cast<NWin32::CPosixLauncher*>(&NWin32::CurrentLauncher()), nullptr);
}
