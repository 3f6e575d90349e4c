/*
 * Checks the sink that takes the debug trace away from the one installed before it. The tests put
 * a recording sink in place, then open or discard a trace in an inner block. While the trace
 * lives, debug text goes to its file or nowhere and message boxes pass on to the recording sink;
 * when the block ends, that sink is current again. Each test then removes its sink, which is a
 * local.
 */
#include "TraceSink.h"
#include "TempFolder.h"
#include "platform/win32/Messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Records what reaches it. Each box text ends in "|", so repeated boxes could be told apart, and
// the fixed answer IDCANCEL shows whether the answer finds its way back to the caller.
class CAnsweringSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view, UINT) override
    {
        boxes += std::string(text) + "|";
        return IDCANCEL;
    }
    void DebugOutput(std::string_view text) override { output += text; }

    std::string boxes;
    std::string output;
};

// Opens the file anew, so it sees only what the trace has already handed to the system, not what
// still waits in a buffer.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
} // namespace

TEST(TraceSink, DebugOutputGoesIntoTheFileAndBoxesToThePreviousSink)
{
    CTempFolder folder("trace_sink");
    const std::filesystem::path file = folder.Path() / "trace.txt";
    CAnsweringSink before;
    NWin32::SetMessageSink(&before);
    {
        NWin32::CTraceSink trace;
        ASSERT_TRUE(trace.Open(file.string()));
        OutputDebugStringA("Stormhelm: Waren ungleich\n");
        OutputDebugStringA("&&& second\n");
        // The answer can only come from the earlier sink, so the box was passed on.
        EXPECT_EQ(MessageBoxA(nullptr, "Fehler", "Vendral", MB_OK), IDCANCEL);
        // Written as it comes, not only when the run ends.
        EXPECT_EQ(ReadAll(file), "Stormhelm: Waren ungleich\n&&& second\n");
    }
    EXPECT_EQ(before.boxes, "Fehler|");
    EXPECT_TRUE(before.output.empty());
    // Once it is gone, the previous sink is current again.
    OutputDebugStringA("after");
    EXPECT_EQ(before.output, "after");
    NWin32::SetMessageSink(nullptr);
}

TEST(TraceSink, AFileThatCannotBeWrittenInstallsNothing)
{
    CAnsweringSink before;
    NWin32::SetMessageSink(&before);
    {
        NWin32::CTraceSink trace;
        CTempFolder folder("trace_sink");
        // Missing folders are not created, so Open fails. The earlier sink must stay current, and
        // the next line has to reach it.
        EXPECT_FALSE(trace.Open((folder.Path() / "no" / "such" / "trace.txt").string()));
        OutputDebugStringA("still here");
    }
    EXPECT_EQ(before.output, "still here");
    NWin32::SetMessageSink(nullptr);
}

// The system's 8-bit trace is Windows-1252; the file holds it as UTF-8, as the terminal shows it.
TEST(TraceSink, TheTraceFileIsUtf8)
{
    CTempFolder folder("trace_sink");
    const std::filesystem::path file = folder.Path() / "trace.txt";
    CAnsweringSink before;
    NWin32::SetMessageSink(&before);
    {
        NWin32::CTraceSink trace;
        ASSERT_TRUE(trace.Open(file.string()));
        // The literal is split after \xE4 because the "d" that follows would be read as another
        // hexadecimal digit. This one byte becomes the two bytes C3 A4 in the file.
        OutputDebugStringA("Ladefehler in Simulation\\Stadt: Problem St\xE4"
                           "dte \n");
        EXPECT_EQ(ReadAll(file), "Ladefehler in Simulation\\Stadt: Problem St\xC3\xA4"
                                 "dte \n");
    }
    NWin32::SetMessageSink(nullptr);
}

// Without a trace file the trace is kept nowhere: the player sees none of it, and message boxes still go on.
TEST(TraceSink, DiscardedTraceShowsNothing)
{
    CAnsweringSink before;
    NWin32::SetMessageSink(&before);
    {
        NWin32::CTraceSink trace;
        // Takes the place of Open: the trace becomes current without a file and drops the debug
        // text until it is destroyed.
        trace.Discard();
        OutputDebugStringA("Stormhelm: NetzCommunication Thread gestartet\n");
        EXPECT_EQ(MessageBoxA(nullptr, "Fehler", "Vendral", MB_OK), IDCANCEL);
    }
    EXPECT_TRUE(before.output.empty()) << before.output;
    EXPECT_EQ(before.boxes, "Fehler|");
    OutputDebugStringA("after");
    EXPECT_EQ(before.output, "after");
    NWin32::SetMessageSink(nullptr);
}
