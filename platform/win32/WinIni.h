#pragma once

#include "Win32Types.h"

#include <filesystem>

// Reads of WIN.INI, answered from the layer's settings file "win.ini": beside the program, or the file named
// by the environment variable VENDRAL_WININI, or the one a test sets with NWin32::SetWinIniFile; private-
// profile rules as GetPrivateProfileStringA. A file that does not set [MAIL] "MAPI" answers "1" there exactly
// when the desktop's mail command (xdg-email) is found along PATH, as a system with a mail program would.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);

namespace NWin32
{
// An empty path restores the default choice (VENDRAL_WININI, then "win.ini" beside the program).
void SetWinIniFile(const std::filesystem::path& path);
std::filesystem::path WinIniFile();
} // namespace NWin32
