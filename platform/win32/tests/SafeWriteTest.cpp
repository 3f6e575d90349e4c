#include "SafeWrite.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace
{
std::size_t FilesIn(const std::filesystem::path& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

struct CFailureGuard
{
    ~CFailureGuard() { NWin32::ClearWriteFailure(); }
};
} // namespace

TEST(SafeWrite, WritesANewFileAndReplacesAnOldOne)
{
    CCurrentTempFolder folder("safewrite");
    folder.Write("Save/old.brq", "previous contents");
    EXPECT_TRUE(NWin32::WriteFileSafely("save\\new.brq", "abc", 3));
    EXPECT_EQ(folder.Read("Save/new.brq"), "abc");
    EXPECT_TRUE(NWin32::WriteFileSafely("SAVE/OLD.brq", "xy", 2));
    EXPECT_EQ(folder.Read("Save/old.brq"), "xy");
    EXPECT_EQ(FilesIn(folder.Path() / "Save"), 2u);
    EXPECT_TRUE(NWin32::WriteFileSafely("Save/empty.brq", "", 0));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "Save/empty.brq"));
}

TEST(SafeWrite, AFailurePartWayLeavesTheOldFileAndNoTemporaryFile)
{
    CCurrentTempFolder folder("safewrite");
    folder.Write("Save/game.brq", "previous contents");
    CFailureGuard guard;
    const std::string data(10000, 'n');
    for (std::size_t after : {std::size_t(0), std::size_t(1), std::size_t(9999)})
    {
        NWin32::SetWriteFailureAfter(after);
        EXPECT_FALSE(NWin32::WriteFileSafely("Save/game.brq", data.data(), data.size())) << after;
        EXPECT_FALSE(NWin32::WriteFileSafely("Save/other.brq", data.data(), data.size())) << after;
        EXPECT_EQ(folder.Read("Save/game.brq"), "previous contents");
        EXPECT_EQ(FilesIn(folder.Path() / "Save"), 1u);
    }
    NWin32::SetWriteFailureAfter(10000);
    EXPECT_TRUE(NWin32::WriteFileSafely("Save/game.brq", data.data(), data.size()));
    EXPECT_EQ(folder.Read("Save/game.brq"), data);
}

TEST(SafeWrite, AMissingFolderOrAFolderInTheWayFails)
{
    CCurrentTempFolder folder("safewrite");
    EXPECT_FALSE(NWin32::WriteFileSafely("Nowhere/file.dat", "a", 1));
    std::filesystem::create_directories(folder.Path() / "save" / "options.sav");
    EXPECT_FALSE(NWin32::WriteFileSafely("save/options.sav", "a", 1));
    EXPECT_EQ(FilesIn(folder.Path() / "save"), 1u);
}

// A failed write leaves the cause of its first failure in errno, so that the caller can say it: the cleanup that
// follows does not overwrite it.
TEST(SafeWrite, AFailureLeavesItsCauseInErrno)
{
    CCurrentTempFolder folder("safewrite");
    std::filesystem::create_directories(folder.Path() / "Save");
    CFailureGuard guard;
    NWin32::SetWriteFailureAfter(3);
    errno = 0;
    EXPECT_FALSE(NWin32::WriteFileSafely("Save/full.brq", "abcdef", 6));
    EXPECT_EQ(errno, ENOSPC);
    NWin32::ClearWriteFailure();
    errno = 0;
    EXPECT_FALSE(NWin32::WriteFileSafely("Nowhere/file.dat", "a", 1));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(NWin32::WriteFileSafely("Save/" + std::string(250, 'n') + ".brq", "a", 1));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(FilesIn(folder.Path() / "Save"), 0u);
}
