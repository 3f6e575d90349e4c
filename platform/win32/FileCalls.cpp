/*
 * Offers Windows file calls on top of POSIX descriptors. CreateFileA wraps a descriptor in a heap
 * object and records its address in a locked set; GetFileTime and CloseHandle look a handle up
 * there before they cast it, and CloseHandle passes unknown ones on to the events. File times
 * travel from statx through FromUnix into FILETIME, counted in 100-nanosecond ticks since 1601,
 * and the two conversion functions turn them into local time and calendar fields. Failures are
 * told by the return value together with the last error.
 */
#include "FileCalls.h"

#include "Events.h"
#include "LastError.h"
#include "Paths.h"
#include "platform/win32/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>

namespace
{
struct SFileHandle
{
    int fd;
};

std::mutex g_handlesLock;
// Holds the open file handles. Membership is tested by address alone, so a foreign or closed
// handle is not dereferenced.
std::set<const void*> g_fileHandles;

constexpr std::uint64_t kTicksPerSecond = 10000000;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr std::int64_t kEpochDifference = 11644473600;

std::uint64_t Ticks(const FILETIME& time)
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Second 0 of 1970 becomes 11644473600 * 10000000 = 116444736000000000 ticks. Times before 1601
// become zero, as the tick count is unsigned.
FILETIME FromUnix(std::int64_t seconds, std::uint32_t nanoseconds)
{
    const std::int64_t since1601 = seconds + kEpochDifference;
    if (since1601 < 0)
        return FILETIME{0, 0};
    return FromTicks(static_cast<std::uint64_t>(since1601) * kTicksPerSecond + nanoseconds / 100);
}

// Returns null for an unknown handle. The lock ends with the call, so the handle must not be
// closed by another thread while the result is in use.
SFileHandle* FindHandle(HANDLE object)
{
    std::lock_guard<std::mutex> lock(g_handlesLock);
    return g_fileHandles.count(object) != 0 ? static_cast<SFileHandle*>(object) : nullptr;
}

// A missing file and a missing folder on the way both read as "not found"; every other error is
// reported as denied access.
void SetErrorFromErrno(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    default:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    }
}
} // namespace

BOOL DeleteFileA(LPCSTR fileName)
{
    if (fileName == nullptr || *fileName == '\0')
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    const std::filesystem::path path = NWin32::ResolveDeletePath(fileName, NWin32::EFileKind::Kept);
    std::error_code ec;
    // Looks at a symbolic link itself, not at its target, to match unlink below: a dangling link
    // still counts as existing and can be deleted.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (std::filesystem::is_directory(status))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0)
    {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD /*shareMode*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    // Masking out GENERIC_READ leaves 0 for read access or no access; GENERIC_WRITE leaves
    // 0x40000000 and is refused.
    if ((access & ~GENERIC_READ) != 0 || disposition != OPEN_EXISTING)
    {
        OutputDebugStringA("CreateFileA: only opening an existing file for reading is provided\n");
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return INVALID_HANDLE_VALUE;
    }
    if (fileName == nullptr || *fileName == '\0')
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::filesystem::path path = NWin32::ResolveReadPath(fileName);
    // Close-on-exec keeps the descriptor from leaking into programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // errno is read before the report call, which could overwrite it.
        SetErrorFromErrno(errno);
        NWin32::ReportFileOpen("CreateFileA", fileName, false);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info{};
    // open() succeeds on a folder when only reading is asked for, so folders are turned away here.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        NWin32::ReportFileOpen("CreateFileA", fileName, false);
        return INVALID_HANDLE_VALUE;
    }
    NWin32::ReportFileOpen("CreateFileA", fileName, true);
    auto* handle = new SFileHandle{fd};
    std::lock_guard<std::mutex> lock(g_handlesLock);
    g_fileHandles.insert(handle);
    return handle;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    SFileHandle* handle = FindHandle(file);
    if (handle == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct statx info{};
    // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so a file renamed
    // since the open is still the one described.
    if (::statx(handle->fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME | STATX_ATIME, &info) != 0)
    {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    // stx_mask tells which fields were really filled in; a birth time may be missing even though
    // the call succeeded.
    const statx_timestamp& born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    // Each output is optional; null ones are skipped.
    if (creation != nullptr)
        *creation = FromUnix(born.tv_sec, born.tv_nsec);
    if (lastAccess != nullptr)
        *lastAccess = FromUnix(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
    if (lastWrite != nullptr)
        *lastWrite = FromUnix(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    return TRUE;
}

BOOL CloseHandle(HANDLE object)
{
    SFileHandle* handle = nullptr;
    {
        // Looked up and erased in one locked step, so two closes of the same handle cannot both
        // reach ::close and delete.
        std::lock_guard<std::mutex> lock(g_handlesLock);
        if (g_fileHandles.erase(object) != 0)
            handle = static_cast<SFileHandle*>(object);
    }
    if (handle == nullptr)
    {
        // Called after the handle lock is released, so the file and event locks are never held
        // together.
        if (NWin32::CloseEventHandle(object))
            return TRUE;
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::close(handle->fd);
    delete handle;
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    if (fileTime == nullptr || localFileTime == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = Ticks(*fileTime);
    // The fraction of a second is dropped only for the zone lookup; the shift below works on the
    // full tick count.
    const std::time_t seconds = static_cast<std::time_t>(ticks / kTicksPerSecond) - kEpochDifference;
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One hour east of UTC adds 3600 * 10000000 ticks. West of UTC the offset is negative, and a
    // result before 1601 is clamped to zero.
    const std::int64_t shifted = static_cast<std::int64_t>(ticks) + local.tm_gmtoff * static_cast<std::int64_t>(kTicksPerSecond);
    *localFileTime = FromTicks(shifted < 0 ? 0 : static_cast<std::uint64_t>(shifted));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (fileTime == nullptr || systemTime == nullptr || (fileTime->dwHighDateTime & 0x80000000u) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = Ticks(*fileTime);
    // Splits the time into whole days and the ticks within the day, 864000000000 ticks to a day.
    const std::int64_t days1601 = static_cast<std::int64_t>(ticks / (kTicksPerSecond * 86400));
    const std::uint64_t inDay = ticks % (kTicksPerSecond * 86400);
    // The civil date of a day count from 1 March of year 0 (the proleptic Gregorian calendar).
    const std::int64_t z = days1601 - 134774 + 719468;
    // The calendar repeats every 400 years, which are 146097 days. For 1 January 1970 the day
    // count is 719468, giving era 4 and day 135080 within it.
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // The divisions take out the leap days, so that 365 divides evenly: (135080 - 92 + 3 - 0) /
    // 365 = 369.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, which puts the leap day at the end of the year. Day 306 gives (5 *
    // 306 + 2) / 153 = 10, which is January.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next civil year: 369 + 4 * 400 + 1 = 1970.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // The high-bit test above still lets through times slightly past this year. Checking before
    // the first assignment leaves the output untouched on failure.
    if (year > 30827)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    // 1 January 1601 was a Monday.
    systemTime->wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7);
    systemTime->wDay = static_cast<WORD>(day);
    systemTime->wHour = static_cast<WORD>(inDay / (kTicksPerSecond * 3600));
    systemTime->wMinute = static_cast<WORD>(inDay / (kTicksPerSecond * 60) % 60);
    systemTime->wSecond = static_cast<WORD>(inDay / kTicksPerSecond % 60);
    // A millisecond has 10000 ticks; smaller fractions are cut off.
    systemTime->wMilliseconds = static_cast<WORD>(inDay / 10000 % 1000);
    return TRUE;
}
