/*
 * Tests how whole files are written and how leftovers of broken writes are removed. Each test
 * makes a temporary folder the current directory, calls WriteFileSafely with relative names, and
 * then looks at the folder with the standard library, so a stray temporary file shows up in the
 * count. The injected write failure and the set calendar belong to the whole process, not to one
 * test, so guard objects take them back when a test ends.
 */
#include "SafeWrite.h"

#include "FileCalls.h"
#include "ManualClock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Counts the direct entries of a folder, subfolders included, without going deeper. A temporary
// file left behind makes the count one too high.
std::size_t FilesIn(const std::filesystem::path& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Clears the injected failure in its destructor, so it is gone however the test is left and cannot
// break the writes of later tests.
struct CFailureGuard
{
    ~CFailureGuard() { NWin32::ClearWriteFailure(); }
};
} // namespace

TEST(SafeWrite, WritesANewFileAndReplacesAnOldOne)
{
    CCurrentTempFolder folder("safewrite");
    folder.Write("Save/old.brq", "previous contents");
    // The folder was created as "Save": the name has to be found regardless of case, and with a
    // backslash as separator.
    EXPECT_TRUE(NWin32::WriteFileSafely("save\\new.brq", "abc", 3));
    EXPECT_EQ(folder.Read("Save/new.brq"), "abc");
    // Another spelling of old.brq must replace that file, not create a second one beside it. The
    // count of 2 below would be 3 otherwise.
    EXPECT_TRUE(NWin32::WriteFileSafely("SAVE/OLD.brq", "xy", 2));
    EXPECT_EQ(folder.Read("Save/old.brq"), "xy");
    EXPECT_EQ(FilesIn(folder.Path() / "Save"), 2u);
    // Zero bytes are a valid content: the call succeeds and leaves an empty file.
    EXPECT_TRUE(NWin32::WriteFileSafely("Save/empty.brq", "", 0));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "Save/empty.brq"));
}

TEST(SafeWrite, AFailurePartWayLeavesTheOldFileAndNoTemporaryFile)
{
    CCurrentTempFolder folder("safewrite");
    folder.Write("Save/game.brq", "previous contents");
    CFailureGuard guard;
    const std::string data(10000, 'n');
    // Fails before the first byte, after one byte, and one byte short of the 10000 to be written.
    for (std::size_t after : {std::size_t(0), std::size_t(1), std::size_t(9999)})
    {
        NWin32::SetWriteFailureAfter(after);
        EXPECT_FALSE(NWin32::WriteFileSafely("Save/game.brq", data.data(), data.size())) << after;
        // Here no earlier file exists, so the failure must leave none: the folder still holds
        // game.brq alone.
        EXPECT_FALSE(NWin32::WriteFileSafely("Save/other.brq", data.data(), data.size())) << after;
        EXPECT_EQ(folder.Read("Save/game.brq"), "previous contents");
        EXPECT_EQ(FilesIn(folder.Path() / "Save"), 1u);
    }
    // The limit is the number of bytes that still succeed, so a limit equal to the size lets the
    // whole file through.
    NWin32::SetWriteFailureAfter(10000);
    EXPECT_TRUE(NWin32::WriteFileSafely("Save/game.brq", data.data(), data.size()));
    EXPECT_EQ(folder.Read("Save/game.brq"), data);
}

TEST(SafeWrite, AMissingFolderOrAFolderInTheWayFails)
{
    CCurrentTempFolder folder("safewrite");
    EXPECT_FALSE(NWin32::WriteFileSafely("Nowhere/file.dat", "a", 1));
    // A folder already bears the target's name, so no file can take its place. The count of 1
    // shows that the attempt left no temporary file next to it.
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
    // Successful calls do not reset errno, so it is zeroed before each attempt; otherwise an
    // earlier value could pass for the cause.
    errno = 0;
    EXPECT_FALSE(NWin32::WriteFileSafely("Save/full.brq", "abcdef", 6));
    EXPECT_EQ(errno, ENOSPC);
    // From here on the errors must come from the file system itself, not from the injected full
    // disk.
    NWin32::ClearWriteFailure();
    errno = 0;
    EXPECT_FALSE(NWin32::WriteFileSafely("Nowhere/file.dat", "a", 1));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // The name alone has 254 characters, just within the usual limit of 255. With a dot and six
    // characters added, as in the temporary names of the last test, it has 261 and is too long.
    EXPECT_FALSE(NWin32::WriteFileSafely("Save/" + std::string(250, 'n') + ".brq", "a", 1));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(FilesIn(folder.Path() / "Save"), 0u);
}

namespace
{
// The last write of a file as the load menu reads it: through the file's handle, in local time.
bool LocalWriteTime(const char* name, SYSTEMTIME& time)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{};
    FILETIME local{};
    // The handle gives the time in UTC, which is then turned into local time and split into
    // fields. The chain stops at the first step that fails, and the handle is closed either way.
    const bool read = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
                      FileTimeToSystemTime(&local, &time);
    CloseHandle(file);
    return read;
}

// Goes back to the default calendar even when an ASSERT leaves the test early. The set clock is a
// local of the test, so its address must not stay installed.
struct CCalendarGuard
{
    ~CCalendarGuard() { NWin32::SetCalendarClock(nullptr); }
};
} // namespace

TEST(SafeWrite, AWrittenFileNotesTheSetCalendarsTime)
{
    CCurrentTempFolder folder("safewrite");
    folder.Write("Save/old.brq", "");
    CCalendarGuard guard;
    // The third field is the day of the week, 0 for Sunday; the 17 after it is the day of the
    // month.
    NWin32::CManualCalendarClock calendar(SYSTEMTIME{2026, 5, 0, 17, 12, 34, 56, 0});
    NWin32::SetCalendarClock(&calendar);
    ASSERT_TRUE(NWin32::WriteFileSafely("Save/old.brq", "abc", 3));
    // The installed clock is changed in place, so the second file must get the new date without
    // another SetCalendarClock.
    calendar.Set(SYSTEMTIME{1999, 12, 5, 31, 23, 59, 0, 0});
    ASSERT_TRUE(NWin32::WriteFileSafely("Save/new.brq", "x", 1));
    const struct
    {
        const char* name;
        WORD year, month, day, hour, minute;
    } cases[] = {{"Save/old.brq", 2026, 5, 17, 12, 34}, {"Save/new.brq", 1999, 12, 31, 23, 59}};
    for (const auto& c : cases)
    {
        SYSTEMTIME time{};
        ASSERT_TRUE(LocalWriteTime(c.name, time)) << c.name;
        EXPECT_EQ(time.wYear, c.year) << c.name;
        EXPECT_EQ(time.wMonth, c.month) << c.name;
        EXPECT_EQ(time.wDay, c.day) << c.name;
        EXPECT_EQ(time.wHour, c.hour) << c.name;
        EXPECT_EQ(time.wMinute, c.minute) << c.name;
    }
}

TEST(SafeWrite, WithoutASetCalendarAFileNotesTheMachinesTime)
{
    CCurrentTempFolder folder("safewrite");
    // Two seconds of slack on both sides allow for file times that are coarser than the clock.
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(2);
    ASSERT_TRUE(NWin32::WriteFileSafely("now.brq", "abc", 3));
    const auto written = std::filesystem::last_write_time(folder.Path() / "now.brq");
    EXPECT_GE(written, before);
    EXPECT_LE(written, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
}

// A kill during a safe write leaves its temporary file; the next start removes it, but not one that a write of
// another running program still holds, nor a player's file of another form.
TEST(SafeWrite, TheTemporaryFilesOfKilledWritesAreRemovedAndLiveOnesKept)
{
    CCurrentTempFolder folder("safewrite");
    // A leftover is a known kind of file name plus a dot and exactly six letters or digits. Upper
    // case counts as well, and so does a word such as "backup", which happens to have six letters.
    const std::vector<std::string> stale = {"HallOfFame.dat.Ab12Cd", "options.sav.x9Y8z7", "Kapitaen.brq.000000",
                                            "0.BMP.backup"};
    // Each name misses the form in one way: no suffix, no known extension before it, a hyphen
    // within it, or seven letters as in "earlier". Only live.brq.Qw3rTy has the right form, and it
    // is kept because it is locked.
    const std::vector<std::string> kept = {"HallOfFame.dat",       "Kapitaen.brq",   "Spielstand.Ab12Cd",
                                           "notes.txt.old",        "run.bmp.Ab1-Cd", "notes.txt.backup",
                                           "Kapitaen.brq.earlier", "live.brq.Qw3rTy"};
    for (const std::string& name : stale)
        folder.Write("Save/" + name, "partial");
    for (const std::string& name : kept)
        folder.Write("Save/" + name, "whole");
    const std::filesystem::path live = folder.Path() / "Save/live.brq.Qw3rTy";
    // An flock lock belongs to the opened file, not to the process, so a second open within this
    // same program meets it just as another program would.
    const int held = ::open(live.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(NWin32::RemoveStaleTemporaryFiles("save"), stale.size());
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Save" / name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(folder.Read("Save/" + name), "whole") << name;
    ::close(held);
    // Closing the descriptor released the lock, so the one remaining file of the right form now
    // goes as well.
    EXPECT_EQ(NWin32::RemoveStaleTemporaryFiles("save"), 1u) << "once its writer is gone";
    EXPECT_EQ(NWin32::RemoveStaleTemporaryFiles("no such folder"), 0u);
}
