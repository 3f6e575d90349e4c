// The folder a whole-program benchmark runs the game in: its run lists its window in a runtime folder of its own,
// so that a game the user plays beside it does not end the run as a program already running.
#include "game/play/bench/ProgramFolder.h"

#include "TempFolder.h"
#include "WindowDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(ProgramFolder, ItsRunListsItsWindowApartFromTheUsersOwnAndGivesTheUsersFolderBack)
{
    CTempFolder user("programfolder_user");
    const CEnvironmentSetting setting("XDG_RUNTIME_DIR", user.Path().c_str());
    // A game of another process in the user's window list, held as a running program holds its entry.
    const std::string entry = std::to_string(::getppid()) + " 7 7\nVendralVendral";
    const std::filesystem::path listed = user.Write("vendral/windows/1-0", entry);
    const int held = ::open(listed.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_NE(NWin32::FindPublishedWindow("Vendral", "Vendral"), nullptr) << "the user's game is seen";
    {
        const NProgramBenchmark::CProgramFolder folder("programfolder");
        EXPECT_EQ(NWin32::WindowDirectoryFolder(), (folder.RuntimeFolder() / "vendral/windows").string());
        EXPECT_EQ(NWin32::FindPublishedWindow("Vendral", "Vendral"), nullptr) << "the run's own list is empty";
        struct stat status = {};
        ASSERT_EQ(::stat(folder.RuntimeFolder().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "the runtime folder is the user's alone";
    }
    NWin32::SetScreenSize(0, 0);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(std::string(runtime), user.Path().string());
    EXPECT_NE(NWin32::FindPublishedWindow("Vendral", "Vendral"), nullptr) << "the user's list again";
    ::close(held);
}
