#include "ProgramRun.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

// The program's own answers to what it is given, as a player sees them: one line on the error stream saying what
// to do, and the exit code.
TEST(HeadlessProgram, RefusedOptionsAndAMissingDataFolderEndWithOneLineAndCodeTwo)
{
    CTempFolder folder("headless_program");
    const std::vector<std::vector<std::string>> cases = {
        {"--setup", "16"},
        {"--speed", "3"},
        {"--days", "many"},
        {"--colour", "red"},
        {"--data", (folder.Path() / "nothing-here").string()},
        // Options of a new game do not apply to a loaded one; a name too long for a file is refused before the
        // game is played.
        {"--load", "older", "--setup", "3"},
        {"--seed", "7", "--load", "older"},
        {"--save", std::string(300, 'n')},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        const SProgramRun run = RunHeadlessProgram(arguments, folder.Path());
        EXPECT_EQ(run.exitCode, 2) << arguments[0];
        EXPECT_EQ(run.out, "") << arguments[0];
        ASSERT_FALSE(run.err.empty()) << arguments[0];
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.err.rfind("VendralHeadless: ", 0), 0u) << run.err;
    }
}

TEST(HeadlessProgram, HelpNamesEveryOption)
{
    CTempFolder folder("headless_program");
    const SProgramRun run = RunHeadlessProgram({"--help"}, folder.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--data", "--setup", "--seed", "--days", "--speed", "--save", "--load"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // The ranges, the start years of the set-ups, what does not apply to a loaded game, what --speed does not
    // do, and how the two checks compare runs.
    for (const char* says :
         {"0 to 36500", "0-3 start in 1570", "4-7 in 1590", "8-11 in 1610", "12-15 in 1630", "do not apply",
          "whatever the speed", "World check", "Generator check", "not part of a save"})
        EXPECT_NE(run.out.find(says), std::string::npos) << says << "\n" << run.out;
}

TEST(HeadlessProgram, ATraceFileThatCannotBeWrittenIsRefused)
{
    CTempFolder folder("headless_program");
    const SProgramRun run =
        RunHeadlessProgram({"--trace", (folder.Path() / "no" / "trace.txt").string(), "--days", "0"}, folder.Path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("VendralHeadless: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("trace"), std::string::npos) << run.err;
}
