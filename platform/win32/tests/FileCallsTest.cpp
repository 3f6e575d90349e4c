// DeleteFileA through the path layer, a file's dates through a handle, and closing events.
#include "FileCalls.h"
#include "Events.h"
#include "LastError.h"
#include "Paths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

namespace fs = std::filesystem;

namespace
{
// A FILETIME counts steps of 100 nanoseconds, so one second is ten million of them.
constexpr std::uint64_t kTicks = 10000000;
// Seconds between the start of 1601, where FILETIME begins, and the start of 1970, where Unix time
// begins: 134774 days of 86400 seconds.
constexpr std::uint64_t kTo1970 = 11644473600ull;

// Moves the Unix seconds to the 1601 epoch first and scales them afterwards, since the epoch
// distance is in seconds. The part below a second is added last, already in ticks: 5000000 is half
// a second.
FILETIME AtUnixSeconds(std::uint64_t seconds, std::uint64_t extraTicks = 0)
{
    // The sum needs 64 bits. The record holds it as two 32-bit halves, so the first cast keeps the
    // low half and the shift brings down the high one.
    const std::uint64_t ticks = (seconds + kTo1970) * kTicks + extraTicks;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The inverse of the split in AtUnixSeconds, giving one number that can be compared and
// subtracted. The high half is widened before the shift, because shifting a 32-bit value by 32 is
// undefined.
std::uint64_t Ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class FileCallsTest : public ::testing::Test
{
protected:
    // The writable test is state of the whole layer, not of the fixture. Putting the empty one
    // back keeps a lambda set in one test from deciding paths in the next, also when an assertion
    // ended the test early.
    void TearDown() override { NWin32::SetProgramFolderWritableTest({}); }

    // The relative names passed to the calls below resolve inside this folder, so it must exist
    // for as long as the test body runs.
    CCurrentTempFolder m_folder{"filecalls"};
};

TEST_F(FileCallsTest, DeleteFileRemovesAFileAndTellsWhyItCouldNot)
{
    m_folder.Write("Save/options.sav", "x");
    m_folder.Write("Save/other.sav", "y");
    fs::create_directories(m_folder.Path() / "Save/folder.sav");
    struct SCase
    {
        const char* name;
        BOOL result;
        DWORD error;
    };
    // The rows run in order and depend on it: the first deletes the file under another letter
    // case, and the second asks for the same file again and must now miss it. A folder is refused
    // with a different error than a missing name.
    const SCase cases[] = {
        {"save\\OPTIONS.SAV", TRUE, 0},
        {"save\\options.sav", FALSE, ERROR_FILE_NOT_FOUND},
        {"missing\\options.sav", FALSE, ERROR_FILE_NOT_FOUND},
        {"Save/folder.sav", FALSE, ERROR_ACCESS_DENIED},
        {"", FALSE, ERROR_FILE_NOT_FOUND},
    };
    for (const SCase& c : cases)
    {
        // Clears what the previous row left behind, so a code seen afterwards comes from this
        // call. The successful row expects 0, which means success leaves the value alone.
        SetLastError(0);
        EXPECT_EQ(c.result, DeleteFileA(c.name)) << c.name;
        EXPECT_EQ(c.error, GetLastError()) << c.name;
    }
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Save/options.sav"));
    // The neighbour in the same folder shows that just the named file went.
    EXPECT_TRUE(fs::exists(m_folder.Path() / "Save/other.sav"));
    EXPECT_TRUE(fs::is_directory(m_folder.Path() / "Save/folder.sav"));
    EXPECT_FALSE(DeleteFileA(nullptr));
}

TEST_F(FileCallsTest, DeleteFileFollowsThePerUserFolderOfKeptFiles)
{
    // The per-user copy is looked up in "vendral" below this folder, which is why the player's
    // file is written to data/vendral/save.
    CEnvironmentSetting data("XDG_DATA_HOME", (m_folder.Path() / "data").c_str());
    m_folder.Write("save/options.sav", "program's");
    m_folder.Write("data/vendral/save/options.sav", "player's");
    // Claims that the program's folder can't be written, so the layer turns to the per-user copy
    // although the real folder is writable.
    NWin32::SetProgramFolderWritableTest([] { return false; });
    EXPECT_TRUE(DeleteFileA("save\\options.sav"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "data/vendral/save/options.sav"));
    EXPECT_EQ("program's", m_folder.Read("save/options.sav"));
    // Nothing left in the per-user folder to delete: the program's own file is not touched.
    EXPECT_FALSE(DeleteFileA("save\\options.sav"));
    EXPECT_TRUE(fs::exists(m_folder.Path() / "save/options.sav"));
    // With the folder reported as writable, the very same name now means the program's own file.
    NWin32::SetProgramFolderWritableTest([] { return true; });
    EXPECT_TRUE(DeleteFileA("save\\options.sav"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "save/options.sav"));
}

TEST_F(FileCallsTest, CreateFileOpensAnExistingFileForReadingOnly)
{
    m_folder.Write("Vendral", "program");
    fs::create_directories(m_folder.Path() / "Folder");
    struct SCase
    {
        std::string name;
        DWORD access;
        DWORD disposition;
        DWORD error; // 0: opens
    };
    // Access 0 opens too, as a caller may want just the dates. Asking for write access or for a
    // new file is refused as not implemented, whether or not the file exists, while a folder gives
    // access denied.
    const SCase cases[] = {
        {"vendral", GENERIC_READ, OPEN_EXISTING, 0},
        {(m_folder.Path() / "Vendral").string(), GENERIC_READ, OPEN_EXISTING, 0},
        {"Vendral", 0, OPEN_EXISTING, 0},
        {"missing", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"Vendral", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, ERROR_CALL_NOT_IMPLEMENTED},
        {"new", GENERIC_READ, CREATE_ALWAYS, ERROR_CALL_NOT_IMPLEMENTED},
    };
    for (const SCase& c : cases)
    {
        SetLastError(0);
        HANDLE file = CreateFileA(c.name.c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
        if (c.error == 0)
        {
            ASSERT_NE(INVALID_HANDLE_VALUE, file) << c.name;
            EXPECT_TRUE(CloseHandle(file));
        }
        else
        {
            EXPECT_EQ(INVALID_HANDLE_VALUE, file) << c.name;
            EXPECT_EQ(c.error, GetLastError()) << c.name;
        }
    }
    // The refused CREATE_ALWAYS row must not have left an empty file behind.
    EXPECT_FALSE(fs::exists(m_folder.Path() / "new"));
}

TEST_F(FileCallsTest, GetFileTimeGivesTheModificationAndABirthTimeNotAfterIt)
{
    const fs::path file = m_folder.Write("Vendral", "program");
    // 15 March 2004, 12:34:56.5 UTC.
    const std::time_t modified = 1079354096;
    // utimensat takes the access time first and the modification time second. They differ by half
    // a second so that mixing them up would show: 500000000 nanoseconds are the 5000000 ticks
    // expected of the write time below.
    const timespec times[2] = {{modified, 0}, {modified, 500000000}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), times, 0));
    const std::time_t before = std::time(nullptr);
    HANDLE handle = CreateFileA("Vendral", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, handle);
    FILETIME creation{}, access{}, write{};
    ASSERT_TRUE(GetFileTime(handle, &creation, &access, &write));
    EXPECT_EQ(Ticks(AtUnixSeconds(modified, 5000000)), Ticks(write));
    EXPECT_EQ(Ticks(AtUnixSeconds(modified)), Ticks(access));
    // The birth time where the file system keeps one (the file was made just now), else the modification time.
    const std::uint64_t born = Ticks(creation);
    // Accepts either source of the creation time. The file was written moments before `before` was
    // read, so a true birth time lies near it; the minute on both sides allows for clocks that
    // don't agree exactly.
    EXPECT_TRUE(born == Ticks(write) || (born >= Ticks(AtUnixSeconds(before - 60)) &&
                                         born <= Ticks(AtUnixSeconds(before + 60))))
        << born;
    // The caller may pass null for the times it doesn't want.
    EXPECT_TRUE(GetFileTime(handle, nullptr, nullptr, &write));
    EXPECT_TRUE(CloseHandle(handle));
    // A closed or foreign handle is refused.
    SetLastError(0);
    // The handle value is still the old one, so the layer has to know which handles are open
    // instead of trusting the pointer.
    EXPECT_FALSE(GetFileTime(handle, &creation, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    // A valid address that no call handed out as a handle must be refused as well.
    int local = 0;
    EXPECT_FALSE(CloseHandle(&local));
}

TEST_F(FileCallsTest, AnEventIsClosedOnceAndANamedOneIsNotMade)
{
    // Compared as a difference, since events made elsewhere in the process may still be alive.
    const int before = NWin32::LiveEvents();
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(before + 1, NWin32::LiveEvents());
    FILETIME time{};
    // Files and events share the HANDLE type, so the call has to tell the kinds apart.
    EXPECT_FALSE(GetFileTime(event, &time, nullptr, nullptr)) << "an event is no file";
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_EQ(before, NWin32::LiveEvents());
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    SetLastError(0);
    // A failed CreateEventA gives null, unlike CreateFileA with its INVALID_HANDLE_VALUE, and the
    // live count must stay as it was.
    EXPECT_EQ(nullptr, CreateEventA(nullptr, TRUE, FALSE, "Vendral"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
    EXPECT_EQ(before, NWin32::LiveEvents());
}

TEST_F(FileCallsTest, FileTimeToSystemTimeGivesTheCalendarDate)
{
    struct SCase
    {
        FILETIME time;
        WORD year, month, dayOfWeek, day, hour, minute, second, milliseconds;
    };
    // The rows cover both ends of the leap rule: 2000 has a 29 February, while in 2100 the day
    // after 28 February is 1 March. The weekday counts from Sunday as 0, and ticks are cut to
    // milliseconds: 9990000 / 10000 = 999.
    const SCase cases[] = {
        {FILETIME{0, 0}, 1601, 1, 1, 1, 0, 0, 0, 0},
        {AtUnixSeconds(0), 1970, 1, 4, 1, 0, 0, 0, 0},
        {AtUnixSeconds(951782400 + 86399, 9990000), 2000, 2, 2, 29, 23, 59, 59, 999},
        {AtUnixSeconds(1079354096, 7890000), 2004, 3, 1, 15, 12, 34, 56, 789},
        {AtUnixSeconds(4107542400), 2100, 3, 1, 1, 0, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&c.time, &st)) << c.year;
        EXPECT_EQ(c.year, st.wYear);
        EXPECT_EQ(c.month, st.wMonth) << c.year;
        EXPECT_EQ(c.dayOfWeek, st.wDayOfWeek) << c.year;
        EXPECT_EQ(c.day, st.wDay) << c.year;
        EXPECT_EQ(c.hour, st.wHour) << c.year;
        EXPECT_EQ(c.minute, st.wMinute) << c.year;
        EXPECT_EQ(c.second, st.wSecond) << c.year;
        EXPECT_EQ(c.milliseconds, st.wMilliseconds) << c.year;
    }
    // The top bit is set, so the value would be negative as a signed 64-bit number; such times are
    // refused.
    const FILETIME past{0, 0x80000000u};
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&past, &st));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST_F(FileCallsTest, FileTimeToLocalFileTimeAddsTheZonesOffsetOfThatMoment)
{
    // The C library keeps the zone it read: it reads the caller's again once the setting is gone.
    struct SZoneReread
    {
        // Runs after `zone` is gone, because locals are destroyed in reverse order and this object
        // is declared before it.
        ~SZoneReread() { ::tzset(); }
    } reread;
    // POSIX counts offsets westward, so -1 means one hour east of UTC. Summer time lasts from the
    // last Sunday of March to the last Sunday of October, and spelling the rule out makes the test
    // independent of installed zone data.
    CEnvironmentSetting zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    struct SCase
    {
        std::uint64_t unixSeconds;
        std::int64_t offsetHours;
    };
    // 15 January and 15 July 2004, noon UTC.
    const SCase cases[] = {{1074168000, 1}, {1089892800, 2}};
    for (const SCase& c : cases)
    {
        const FILETIME utc = AtUnixSeconds(c.unixSeconds);
        FILETIME local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        // The offset must be that of the converted date, not of today. For January it is 1 * 3600
        // * 10000000 = 36000000000 ticks, for July twice that.
        EXPECT_EQ(static_cast<std::int64_t>(Ticks(utc)) + c.offsetHours * 3600 * static_cast<std::int64_t>(kTicks),
                  static_cast<std::int64_t>(Ticks(local)));
    }
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, nullptr));
}
} // namespace
