// The windowed game's trace: the player's choice of file, and every kind of development line in it and off the
// terminal.
#include "ProgramTrace.h"

#include "Archiver.h"
#include "BoxSink.h"
#include "D3D8Log.h"
#include "TempFolder.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Binary mode keeps the line ends as written, so the comparison sees every byte. A file that
// cannot be opened reads as an empty string and shows up as a failed comparison.
std::string ReadTrace(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The lines the game writes in a run: its own debugger output, an optional archive that is not there, and a
// refusal of the Direct3D layer.
void WriteTheRunsLines()
{
    OutputDebugStringA("Boarder 12 -26\n");
    ArcContainer* container = arc_CreateContainerEx("trace", 0);
    // A failed ASSERT leaves only this helper; the test that called it runs on and then misses
    // lines in the trace.
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(arc_AppendArchive(container, "spatch0.cpr"), 0);
    arc_ReleaseContainer(container);
    ND3D8Log::Fail(0, "IDirect3DDevice8::Present", "dirty regions are not offered");
}
} // namespace

TEST(ProgramTrace, TheChoiceComesFromTheSwitchOrTheEnvironment)
{
    struct SCase
    {
        std::vector<std::string> arguments;
        const char* environment;
        bool accepted;
        std::string file;
        std::vector<std::string> left;
    };
    // A null and an empty environment both mean no trace. The switch wins over the environment:
    // with "env.txt" set, "--trace run.txt" gives "run.txt", and both words are taken out of the
    // list wherever they stand. A switch with no value or an empty one is refused.
    const SCase cases[] = {
        {{"/nointro"}, nullptr, true, "", {"/nointro"}},
        {{"/nointro"}, "", true, "", {"/nointro"}},
        {{"/nointro"}, "env.txt", true, "env.txt", {"/nointro"}},
        {{"--trace", "run.txt", "/window"}, nullptr, true, "run.txt", {"/window"}},
        {{"/window", "--trace", "run.txt"}, "env.txt", true, "run.txt", {"/window"}},
        {{"/window", "--trace"}, nullptr, false, "", {}},
        {{"--trace", "", "/window"}, nullptr, false, "", {}},
    };
    for (const SCase& c : cases)
    {
        // TakeChoice edits the list it is given, so each case hands it a copy.
        std::vector<std::string> arguments = c.arguments;
        std::string file;
        std::string refusal;
        const bool accepted = CProgramTrace::TakeChoice(arguments, c.environment, file, refusal);
        const std::string what = c.arguments.empty() ? std::string() : c.arguments.back();
        EXPECT_EQ(accepted, c.accepted) << what;
        if (!c.accepted)
        {
            EXPECT_EQ(refusal, "Vendral: --trace needs the file the trace goes into") << what;
            // After a refusal neither the file nor the remaining arguments are compared, so those
            // columns of the refused rows carry no expectation.
            continue;
        }
        EXPECT_EQ(file, c.file) << what;
        EXPECT_EQ(arguments, c.left) << what;
    }
}

TEST(ProgramTrace, DebugLinesGoIntoTheTraceAndNeverToTheTerminal)
{
    CTempFolder folder("program_trace");
    const std::filesystem::path file = folder.Path() / "trace.txt";
    CBoxSink below;
    // This sink is in place before any trace starts, so it shows what a running trace lets
    // through: the box, but none of the lines.
    NWin32::SetMessageSink(&below);
    testing::internal::CaptureStderr();
    {
        CProgramTrace trace;
        ASSERT_TRUE(trace.Start(file.string()));
        WriteTheRunsLines();
        EXPECT_EQ(MessageBoxA(nullptr, "Fehler", "Vendral", MB_OK), IDOK);
    }
    {
        // An empty name starts successfully but keeps nothing: the same lines are written again,
        // yet the file below is expected to hold them once.
        CProgramTrace none;
        ASSERT_TRUE(none.Start(""));
        WriteTheRunsLines();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the terminal is the player's";
    EXPECT_EQ(ReadTrace(file), "Boarder 12 -26\n"
                               "Archiver: the archive \"spatch0.cpr\" was not found\n"
                               "d3d8: IDirect3DDevice8::Present: dirty regions are not offered\n");
    EXPECT_TRUE(below.lines.empty()) << "no line reaches the sink below either";
    ASSERT_EQ(below.boxes.size(), 1u) << "a box still reaches the player";
    EXPECT_EQ(below.boxes[0].text, "Fehler");

    // A file that cannot be written is said by the program; nothing is kept and nothing reaches the terminal.
    testing::internal::CaptureStderr();
    {
        CProgramTrace refused;
        // The folder in the middle of the path was not created, so the file cannot be opened for
        // writing.
        EXPECT_FALSE(refused.Start((folder.Path() / "no such folder" / "trace.txt").string()));
        OutputDebugStringA("Boarder 1 2\n");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(below.lines.empty());
    // The sink is a local of this test, so the message layer must let go of it before the test
    // returns.
    NWin32::SetMessageSink(nullptr);
}
