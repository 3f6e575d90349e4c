#pragma once

#include "Win32Types.h"

#include <cstdint>

// The folder enumeration of the Win32 base: the entries of one folder whose names match a wildcard.
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// Only the fields that the system reads.
struct WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

// The pattern is a folder (through the path layer, '\' or '/' ending it) followed by a name with '*' and '?'
// ("*.*" takes every name). "." and ".." come first, as a Windows folder lists them, then the folder's
// entries in the order the file system gives them. A relative pattern lists the folder below the per-user
// folder of kept files first, while there is one (Paths.h), and then the program's: a name in both once, as the
// per-user folder spells it, since a read of it finds that file. INVALID_HANDLE_VALUE when the folder is missing
// or nothing matches; otherwise the first entry is in data.
HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* data);
// Non-zero with the next entry in data; 0 at the end.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
// Ends a search; 0 for a handle that is not a running search.
BOOL FindClose(HANDLE find);
