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
