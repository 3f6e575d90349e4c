/*
 * Forms names in a temporary folder and, where a unique one is wanted, creates the file or folder
 * at once so that the name is taken. CreatePrivateTempFolder gets its parent from GetTempPathA,
 * while GetTempFileNameA uses the folder its caller passes.
 */
#include "TempFiles.h"

#include "Paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    if (path.back() != '/')
        path.push_back('/');
    if (buffer == nullptr || path.size() + 1 > size)
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR fileName)
{
    if (path == nullptr || fileName == nullptr)
        return 0;
    std::string folder = NWin32::ResolvePath(path).string();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    const std::string stem = folder + std::string(prefix != nullptr ? prefix : "").substr(0, 3);
    std::string name;
    if (unique != 0)
    {
        char hex[16];
        // Just the low 16 bits go into the name: 0x1A2B3 gives "A2B3", though the full number is
        // returned.
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFF);
        name = stem + hex + ".tmp";
    }
    else
    {
        name = stem + "XXXXXX.tmp";
        // The 4 is the length of ".tmp", which mkstemps keeps while it replaces the six X before
        // it.
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0)
            return 0;
        ::close(fd);
    }
    // At most 259 characters fit beside the terminator. A file created above is removed again, so
    // a failed call leaves none behind.
    if (name.size() + 1 > MAX_PATH)
    {
        if (unique == 0)
            std::remove(name.c_str());
        return 0;
    }
    std::memcpy(fileName, name.c_str(), name.size() + 1);
    return unique != 0 ? unique : 1;
}

namespace NWin32
{
std::filesystem::path CreatePrivateTempFolder()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // A path that did not fit comes back as the size needed, at least 261 here, with the buffer
    // unwritten.
    if (length == 0 || length >= sizeof folder)
        return {};
    std::string pattern = std::string(folder) + "vendral-XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}
} // namespace NWin32
