/*
 * Checks that the title in the startup information is the program's argv[0], first for the test
 * program itself and then for a started child that writes its title to a file.
 */
#include "StartupInfo.h"
#include "Launcher.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace
{
const std::string kStartupFixtures = WIN32_FIXTURE_DIR;
}

TEST(StartupInfo, TitleIsThePathThisProgramWasStartedWith)
{
    STARTUPINFOA info{};
    GetStartupInfoA(&info);
    EXPECT_EQ(sizeof(STARTUPINFOA), info.cb);
    ASSERT_NE(nullptr, info.lpTitle);
    // glibc keeps argv[0] as the starter gave it.
    EXPECT_STREQ(program_invocation_name, info.lpTitle);
}

TEST(StartupInfo, TitleOfAStartedProgram)
{
    struct SCase
    {
        std::string first;
        std::string title;
    } cases[] = {
        {"some folder\\TitleEcho.exe", "[some folder\\TitleEcho.exe]"},
        {"", "[]"},
    };
    for (const SCase& c : cases)
    {
        // The child writes title.txt into the current directory; a fresh folder for each case
        // keeps an earlier result from being read.
        CCurrentTempFolder folder("startup");
        NWin32::CProcessStart start;
        start.program = kStartupFixtures + "/TitleEcho.exe";
        // The first argument is separate from the program's path, so even an empty one must
        // arrive, as "[]".
        start.arguments = {c.first};
        const NWin32::CProcessResult result = NWin32::StartProcess(start);
        ASSERT_TRUE(result.started) << result.error;
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ(c.title, folder.Read("title.txt")) << c.first;
    }
}
