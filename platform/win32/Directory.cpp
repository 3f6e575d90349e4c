/*
 * Reads and changes the current directory, which the whole process shares, and reports failure
 * through the return value.
 */
#include "Directory.h"

#include "Paths.h"

#include <cstring>
#include <filesystem>
#include <system_error>

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    std::error_code ec;
    const std::string current = std::filesystem::current_path(ec).string();
    if (ec)
        return 0;
    // For "/tmp" a size of 4 returns 5 and copies nothing; a size of 5 copies and returns 4.
    if (buffer == nullptr || current.size() + 1 > size)
        return static_cast<DWORD>(current.size() + 1);
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    return static_cast<DWORD>(current.size());
}

BOOL SetCurrentDirectoryA(LPCSTR pathName)
{
    if (pathName == nullptr || *pathName == '\0')
        return FALSE;
    std::error_code ec;
    std::filesystem::current_path(NWin32::ResolvePath(pathName), ec);
    return ec ? FALSE : TRUE;
}
