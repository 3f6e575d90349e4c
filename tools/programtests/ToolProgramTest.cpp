#include "TempFolder.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct SToolCase
{
    const char* name;
    const char* program;
};

const SToolCase Tools[] = {
    {"sampleworld", VENDRAL_TOOL_SAMPLEWORLD}, {"blockpack", VENDRAL_TOOL_BLOCKPACK},
    {"cprpack", VENDRAL_TOOL_CPRPACK},         {"fontwriter", VENDRAL_TOOL_FONTWRITER},
    {"navwriter", VENDRAL_TOOL_NAVWRITER},     {"screenwriter", VENDRAL_TOOL_SCREENWRITER},
};

std::uint32_t Word(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}
} // namespace

// "--help" of every tool prints its usage and succeeds, and writes nothing where it runs.
TEST(ToolProgram, HelpPrintsTheUsageAndSucceeds)
{
    for (const SToolCase& tool : Tools)
    {
        CTempFolder folder("tool_help");
        const SToolRun run = RunTool(tool.program, {"--help"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << tool.name << ": " << run.err;
        EXPECT_EQ(run.out.rfind("usage: " + std::string(tool.name), 0), 0u) << tool.name << ": " << run.out;
        EXPECT_TRUE(fs::is_empty(folder.Path())) << tool.name;
    }
}

// A user's own file in the folders the sample world is written to is kept, and the run is refused naming it.
TEST(ToolProgram, SampleWorldKeepsAUsersFiles)
{
    CTempFolder folder("tool_sampleworld");
    folder.Write("out/smain/notes/mine.txt", "my own notes");
    const SToolRun kept = RunTool(VENDRAL_TOOL_SAMPLEWORLD, {"out"}, folder.Path());
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.err.find("mine.txt"), std::string::npos) << kept.err;
    EXPECT_EQ(folder.Read("out/smain/notes/mine.txt"), "my own notes");
    EXPECT_FALSE(fs::exists(folder.Path() / "out" / "smain.cpr"));
}

// A folder that sampleworld wrote is written again, its own files replaced, and leaves no staging folder.
TEST(ToolProgram, SampleWorldReplacesWhatItWrote)
{
    CTempFolder folder("tool_sampleworld_again");
    ASSERT_EQ(RunTool(VENDRAL_TOOL_SAMPLEWORLD, {"world"}, folder.Path()).exitCode, 0);
    const std::string first = folder.Read("world/smain.cpr");
    const SToolRun again = RunTool(VENDRAL_TOOL_SAMPLEWORLD, {"world"}, folder.Path());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(folder.Read("world/smain.cpr"), first);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path() / "world"))
        EXPECT_NE(entry.path().filename().string().rfind(".sampleworld", 0), 0u) << entry.path();
}

// Packing or unpacking a file onto itself would destroy the input: refused, the file as it was.
TEST(ToolProgram, BlockPackRefusesItsInputAsOutput)
{
    CTempFolder folder("tool_blockpack");
    folder.Write("r.bin", "the only copy of something");
    for (const char* mode : {"pack", "unpack"})
    {
        const SToolRun run = RunTool(VENDRAL_TOOL_BLOCKPACK, {mode, "r.bin", "./r.bin"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1) << mode;
        EXPECT_NE(run.err.find("both the input and the output"), std::string::npos) << run.err;
        EXPECT_EQ(folder.Read("r.bin"), "the only copy of something") << mode;
    }
}

// An empty folder makes no archive and no claim that one was written.
TEST(ToolProgram, CprPackRefusesAnEmptyFolder)
{
    CTempFolder folder("tool_cprpack");
    fs::create_directories(folder.Path() / "empty");
    const SToolRun run = RunTool(VENDRAL_TOOL_CPRPACK, {"empty", "e.cpr"}, folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("files into"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("holds no files"), std::string::npos) << run.err;
}

// The character list comes as UTF-8 and becomes Windows-1252 codes: four characters, four glyphs, "€" at 0x80.
TEST(ToolProgram, FontWriterDecodesUtf8Characters)
{
    if (!fs::exists(DejaVuSans))
        GTEST_SKIP() << "the DejaVu face is not installed";
    CTempFolder folder("tool_fontwriter");
    const SToolRun run =
        RunTool(VENDRAL_TOOL_FONTWRITER, {DejaVuSans, "16", "f.fnt", "f.vyr", "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC"},
                folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string description = folder.Read("f.fnt");
    ASSERT_GE(description.size(), 44u + 256u);
    EXPECT_EQ(Word(description, 16), 4u);
    // The map follows "FTAB" at 40: 0xE4 "ä" 0, 0xF6 "ö" 1, 0xFC "ü" 2, 0x80 "€" 3.
    EXPECT_EQ(static_cast<unsigned char>(description[44 + 0xE4]), 0u);
    EXPECT_EQ(static_cast<unsigned char>(description[44 + 0xF6]), 1u);
    EXPECT_EQ(static_cast<unsigned char>(description[44 + 0xFC]), 2u);
    EXPECT_EQ(static_cast<unsigned char>(description[44 + 0x80]), 3u);

    const SToolRun outside =
        RunTool(VENDRAL_TOOL_FONTWRITER, {DejaVuSans, "16", "g.fnt", "g.vyr", "A\xE2\x86\x92"}, folder.Path());
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_NE(outside.err.find("Windows-1252"), std::string::npos) << outside.err;
    EXPECT_EQ(RunTool(VENDRAL_TOOL_FONTWRITER, {DejaVuSans, "12px", "h.fnt", "h.vyr"}, folder.Path()).exitCode, 1);
}

// A version whose layout the writer does not know is refused; an empty description names no line.
TEST(ToolProgram, ScreenWriterChecksItsDescription)
{
    CTempFolder folder("tool_screenwriter");
    struct SCase
    {
        const char* text;
        const char* said;
        const char* notSaid;
    };
    const SCase cases[] = {
        {"version 99\nscreen S 0 0 10 10\n", "line 1: a version needs a number from 1 to 13", nullptr},
        {"version 0\nscreen S 0 0 10 10\n", "line 1: a version needs a number from 1 to 13", nullptr},
        {"", "holds no screen", "line 0"},
        {"# only a comment\n", "holds no screen", "line "},
    };
    for (const SCase& c : cases)
    {
        folder.Write("d.txt", c.text);
        const SToolRun run = RunTool(VENDRAL_TOOL_SCREENWRITER, {"d.txt", "o.screen"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        if (c.notSaid)
        {
            EXPECT_EQ(run.err.find(c.notSaid), std::string::npos) << run.err;
        }
        EXPECT_FALSE(fs::exists(folder.Path() / "o.screen")) << c.text;
    }
    folder.Write("d.txt", "version 12\nscreen S 0 0 10 10\n{\n}\n");
    EXPECT_EQ(RunTool(VENDRAL_TOOL_SCREENWRITER, {"d.txt", "o.screen"}, folder.Path()).exitCode, 0);
}

// The scale that the usage allows is one the writer takes, and every error carries the program's name.
TEST(ToolProgram, NavWriterAdvertisesWhatItTakesAndNamesItself)
{
    CTempFolder folder("tool_navwriter");
    folder.Write("m.txt", "..\n..\n");
    const SToolRun usage = RunTool(VENDRAL_TOOL_NAVWRITER, {"--help"}, folder.Path());
    EXPECT_EQ(usage.out.find("1216\n"), std::string::npos);
    const SToolRun big = RunTool(VENDRAL_TOOL_NAVWRITER, {"m.txt", "out", "1000"}, folder.Path());
    EXPECT_EQ(big.exitCode, 2);
    EXPECT_NE(big.err.find("from 1 to 960"), std::string::npos) << big.err;
    const SToolRun large = RunTool(VENDRAL_TOOL_NAVWRITER, {"m.txt", "out", "600"}, folder.Path());
    EXPECT_EQ(large.exitCode, 1);
    EXPECT_NE(large.err.find("2 x 2 characters at scale 600"), std::string::npos) << large.err;
    folder.Write("file", "not a folder");
    const SToolRun onFile = RunTool(VENDRAL_TOOL_NAVWRITER, {"m.txt", "file"}, folder.Path());
    EXPECT_EQ(onFile.exitCode, 1);
    EXPECT_EQ(onFile.err.rfind("navwriter: ", 0), 0u) << onFile.err;
    EXPECT_EQ(RunTool(VENDRAL_TOOL_NAVWRITER, {"m.txt", "out", "2", "3x", "4"}, folder.Path()).exitCode, 2);
}
