#include "SafeWrite.h"

#include "Clock.h"
#include "Paths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NWin32
{
namespace
{
constexpr std::size_t NoFailure = static_cast<std::size_t>(-1);
std::atomic<std::size_t> g_failAfter{NoFailure};
std::atomic<SafeWriteInterruption> g_interruption{nullptr};

// Writes bytes [from, size) of the file's data.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t from, std::size_t size)
{
    const std::size_t limit = g_failAfter.load();
    std::size_t done = from;
    while (done < size)
    {
        std::size_t chunk = size - done;
        if (limit != NoFailure)
        {
            if (done >= limit)
            {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min(chunk, limit - done);
        }
        const ssize_t n = ::write(fd, data + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    if (limit != NoFailure && size > limit)
    {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// A file notes its last write by the calendar that stands in for the system's, as Windows notes its clock's
// time: the files written under a set calendar show its time, not the machine's.
bool NoteCalendarTime(int fd)
{
    if (!CalendarClockIsSet())
        return true;
    SYSTEMTIME local{};
    CurrentCalendarClock().LocalTime(local);
    std::tm parts{};
    parts.tm_year = local.wYear - 1900;
    parts.tm_mon = local.wMonth - 1;
    parts.tm_mday = local.wDay;
    parts.tm_hour = local.wHour;
    parts.tm_min = local.wMinute;
    parts.tm_sec = local.wSecond;
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1))
        return false;
    const timespec times[2] = {{seconds, local.wMilliseconds * 1000000L}, {seconds, local.wMilliseconds * 1000000L}};
    return ::futimens(fd, times) == 0;
}
} // namespace

bool WriteFileSafely(std::string_view name, const void* data, std::size_t size, EFileKind kind,
                     ESafeWriteFailure* failure)
{
    if (failure)
        *failure = ESafeWriteFailure::None;
    const std::string target = ResolveWritePath(name, kind).string();
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
    {
        if (failure)
            *failure = ESafeWriteFailure::Create;
        return false;
    }
    // Held until the file is renamed or removed: a sweep at another start tells a live write from a killed one.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bool written = WriteAll(fd, bytes, 0, size / 2);
    if (const SafeWriteInterruption interruption = g_interruption.load())
        interruption(target);
    written = written && WriteAll(fd, bytes, size / 2, size) && ::fsync(fd) == 0;
    // The first failure's cause is what the caller reports; cleaning up must not overwrite it.
    int cause = written ? 0 : errno;
    // mkstemp makes the file private; a replaced file gets the usual permissions.
    written = ::fchmod(fd, 0644) == 0 && written;
    if (cause == 0 && !written)
        cause = errno;
    written = NoteCalendarTime(fd) && written;
    if (cause == 0 && !written)
        cause = errno;
    written = ::close(fd) == 0 && written;
    if (cause == 0 && !written)
        cause = errno;
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    if (cause == 0)
        cause = errno;
    std::remove(temporary.c_str());
    if (failure)
        *failure = ESafeWriteFailure::Write;
    errno = cause;
    return false;
}

namespace
{
// "<stem>.<ext>.XXXXXX": mkstemp's six letters and digits after the name of a file the game writes.
bool IsTemporaryName(const std::string& name)
{
    constexpr std::size_t kSuffix = 6;
    if (name.size() < kSuffix + 3 || name[name.size() - kSuffix - 1] != '.')
        return false;
    for (std::size_t i = name.size() - kSuffix; i < name.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) && c < 0x80))
            return false;
    }
    // Only beside the kinds of file the game writes there, so that a player's "notes.txt.backup" stays.
    const std::string target = name.substr(0, name.size() - kSuffix - 1);
    const std::size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = target.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "dat" || extension == "sav" || extension == "brq" || extension == "bmp";
}
} // namespace

std::size_t RemoveStaleTemporaryFiles(std::string_view folder, EFileKind kind)
{
    const std::filesystem::path place = ResolveDeletePath(folder, kind);
    std::error_code error;
    std::size_t removed = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(place, error))
    {
        const std::string name = entry.path().filename().string();
        if (!IsTemporaryName(name) || !entry.is_regular_file(error))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer's lock means the write still runs.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(entry.path().c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void SetWriteFailureAfter(std::size_t bytes)
{
    g_failAfter = bytes;
}

void ClearWriteFailure()
{
    g_failAfter = NoFailure;
}

void SetSafeWriteInterruption(SafeWriteInterruption interruption)
{
    g_interruption = interruption;
}
} // namespace NWin32
