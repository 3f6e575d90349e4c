/*
 * Checks or reads a file under limits of type, size and time. The check looks at the name only, so
 * a later read repeats the tests on the file it has opened.
 */
#include "RegularFile.h"

#include "Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NWin32
{
bool IsRegularFileWithin(std::string_view name, std::size_t maxBytes)
{
    struct stat status
    {
    };
    return ::stat(ResolveReadPath(name).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_size) <= maxBytes;
}

bool ReadRegularFile(std::string_view name, std::size_t maxBytes, std::chrono::milliseconds timeLimit,
                     std::vector<std::uint8_t>& out)
{
    out.clear();
    // Opened without waiting, so that a FIFO of that name does not hold the caller until a writer comes.
    const int fd = ::open(ResolveReadPath(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ReportFileOpen("ReadRegularFile", name, fd >= 0);
    if (fd < 0)
        return false;
    struct stat status
    {
    };
    // Tested on the open descriptor, so the answer holds for the file being read even if the name
    // is replaced meanwhile.
    bool read =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) <= maxBytes;
    if (read)
        out.reserve(static_cast<std::size_t>(status.st_size));
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::uint8_t chunk[65536];
    while (read)
    {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Zero is the end of the file and a success; a negative count is an error.
            read = n == 0;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        // Both limits are tested after each chunk, so out can briefly exceed maxBytes by up to
        // 65536 bytes, and a single slow read is not cut short.
        read = out.size() <= maxBytes && std::chrono::steady_clock::now() <= deadline;
    }
    ::close(fd);
    if (!read)
        out.clear();
    return read;
}
} // namespace NWin32
