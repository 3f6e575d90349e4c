#pragma once

#include "Win32Types.h"

#include <filesystem>

// Registry reads, answered from the layer's settings file; nothing writes the registry.
//
// The settings file is "registry.ini" in the program's folder, or the file named by the environment
// variable VENDRAL_REGISTRY, or the one a test sets with NWin32::SetRegistryFile. It is an ini file (private-
// profile rules: ';' starts a comment only at the start of a line) with one section per key, named by its
// root and path, and one line per value:
//     [HKCU\Software\Keltrim\Gantrova]
//     CpuType=dword:00000003
//     [HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\DXDIAG.EXE]
//     @=/usr/bin/dxdiag
// "dword:" and up to eight hexadecimal digits (as in a .reg file) make a REG_DWORD; any other text is a REG_SZ,
// and one in double quotes keeps its blanks and may start with "dword:". "@" names the key's default value.
// The roots may also be written HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; keys and value names compare
// without regard to case.
// A missing file holds no keys. The file is read when a key is opened.

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001)));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002)));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// ERROR_FILE_NOT_FOUND for a missing key; ERROR_ACCESS_DENIED when asked for more than read access.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// With data null and size given: the size needed. With a buffer too small: ERROR_MORE_DATA and the size
// needed, nothing copied. Texts count their terminator. A dword that cannot be read gives ERROR_INVALID_DATA.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegCloseKey(HKEY key);

namespace NWin32
{
// An empty path restores the default choice (VENDRAL_REGISTRY, then "registry.ini" beside the program).
void SetRegistryFile(const std::filesystem::path& path);
std::filesystem::path RegistryFile();
} // namespace NWin32
