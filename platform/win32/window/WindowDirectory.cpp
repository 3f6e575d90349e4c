/*
 * Lists this user's windows as one file per window, where a held flock is the sign of life.
 * PublishWindow writes and locks a file and then renames it into view, and g_published keeps the
 * open descriptor until WithdrawWindow removes the name and closes it. FindPublishedWindow walks
 * the same folder, clears away files nobody locks, and answers with a handle from g_published or
 * with the foreign marker. The map is shared between threads under g_publishedLock.
 */
#include "WindowDirectory.h"

#include "Paths.h"
#include "platform/win32/Messages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace
{
// The descriptor has to stay open as long as the window is listed: the lock hangs on it, and
// closing it would make the entry look abandoned to the next search.
struct SPublished
{
    int fd;
    std::string path;
};

std::mutex g_publishedLock;
std::map<HWND, SPublished> g_published;
// Keeps names apart within a process, as the pid does between processes: process 812 lists its
// windows as 812-0, 812-1 and so on.
std::atomic<unsigned> g_nextEntry{0};
// Serves by its address alone, which no other object in this process can share.
char g_foreignMarker;

// Worked out anew at each call, so publisher and searcher meet only if their environments agree. A
// relative path in either XDG variable is passed over, and the runtime directory must also exist:
// /run/user/1000 gives /run/user/1000/vendral/windows.
std::string Folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime && runtime[0] == '/' && std::filesystem::is_directory(runtime, ec))
        return std::string(runtime) + "/vendral/windows";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/vendral/windows";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + "/.cache/vendral/windows";
}

// write may take part of the bytes or be interrupted by a signal, so it is repeated from where it
// stopped.
bool WriteAllBytes(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// "<pid> <class length> <title length>\n", the class, the title.
std::string Entry(const std::string& className, const std::string& title)
{
    // Lengths divide the names, so these may contain spaces or newlines: process 812 with class
    // Main and title My Game gives "812 4 7", a newline, then "MainMy Game".
    return std::to_string(::getpid()) + " " + std::to_string(className.size()) + " " + std::to_string(title.size()) +
           "\n" + className + title;
}

struct SWindowEntry
{
    long pid = 0;
    std::string className;
    std::string title;
};

// Gives nothing for an entry whose lengths do not account for every byte after the newline. With
// "812 4 7" the rest must be 11 bytes: 4 fits in it, and 7 equals 11 - 4.
std::optional<SWindowEntry> ReadEntry(int fd)
{
    std::string bytes;
    char buffer[512];
    while (bytes.size() < 65536)
    {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string::npos)
        return std::nullopt;
    long pid = 0;
    unsigned long classLength = 0;
    unsigned long titleLength = 0;
    // Each length is checked against what is left, as their sum can wrap.
    const std::size_t rest = bytes.size() - newline - 1;
    if (std::sscanf(bytes.substr(0, newline).c_str(), "%ld %lu %lu", &pid, &classLength, &titleLength) != 3 ||
        classLength > rest || titleLength != rest - classLength)
        return std::nullopt;
    return SWindowEntry{pid, bytes.substr(newline + 1, classLength), bytes.substr(newline + 1 + classLength)};
}

bool NameMatches(const std::string& value, const char* wanted)
{
    return wanted == nullptr || NWin32::NamesEqual(value, wanted);
}
} // namespace

namespace NWin32
{
std::string WindowDirectoryFolder()
{
    return Folder();
}

void PublishWindow(HWND window, const std::string& className, const std::string& title)
{
    const std::string folder = Folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const std::string name = std::to_string(::getpid()) + "-" + std::to_string(g_nextEntry++);
    // Written and locked under a hidden name first, so no search ever meets an entry that is not locked yet.
    const std::string hidden = folder + "/." + name;
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, since an
    // inherited copy would hold the lock after this process has ended.
    const int fd = ::open(hidden.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        OutputDebugStringA(("Win32 window layer: cannot list the window in " + folder + ": " + std::strerror(errno) +
                            "\n")
                               .c_str());
        return;
    }
    const std::string path = folder + "/" + name;
    // The lock belongs to the open file and not to its name, so it survives the rename. On failure
    // the window simply stays unlisted.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAllBytes(fd, Entry(className, title)) ||
        ::rename(hidden.c_str(), path.c_str()) != 0)
    {
        ::unlink(hidden.c_str());
        ::close(fd);
        OutputDebugStringA(("Win32 window layer: cannot list the window in " + folder + "\n").c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(g_publishedLock);
    g_published[window] = SPublished{fd, path};
}

// Unlinks by the stored path, before the close drops the lock, so no search finds the name
// unlocked in between. A window that was never listed is ignored.
void WithdrawWindow(HWND window)
{
    std::lock_guard<std::mutex> lock(g_publishedLock);
    const auto found = g_published.find(window);
    if (found == g_published.end())
        return;
    ::unlink(found->second.path.c_str());
    ::close(found->second.fd);
    g_published.erase(found);
}

HWND ForeignWindowHandle()
{
    return reinterpret_cast<HWND>(&g_foreignMarker);
}

HWND FindPublishedWindow(const char* className, const char* title)
{
    const std::string folder = Folder();
    std::error_code ec;
    // A folder that does not exist yet sets ec and ends the loop at once, which gives null.
    // Entries come in no fixed order, so among several matches any may be returned.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // flock works per open file, so this fresh descriptor is refused even when the holder is
        // this very process; its own live windows are not mistaken for leftovers.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        {
            // Nobody holds it: its process ended without taking it away.
            ::unlink(it->path().c_str());
            ::close(fd);
            continue;
        }
        const std::optional<SWindowEntry> entry = ReadEntry(fd);
        ::close(fd);
        if (!entry || !NameMatches(entry->className, className) || !NameMatches(entry->title, title))
            continue;
        if (entry->pid != ::getpid())
            return ForeignWindowHandle();
        std::lock_guard<std::mutex> lock(g_publishedLock);
        // Both paths are built from Folder() and the file name, so they compare equal as text. If
        // another thread has withdrawn the window meanwhile, nothing matches and the search goes
        // on.
        for (const auto& [window, published] : g_published)
            if (published.path == it->path().string())
                return window;
    }
    return nullptr;
}
} // namespace NWin32
