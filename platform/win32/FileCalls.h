#pragma once

#include "Win32Types.h"

// The file calls beyond the C streams: deleting a file, and reading a file's dates through a handle. Names go
// through the path layer; a deletion follows the per-user folders as a write of a kept file does (Paths.h).

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

struct SECURITY_ATTRIBUTES;

// FALSE with ERROR_FILE_NOT_FOUND for a missing file, ERROR_ACCESS_DENIED for a folder or a file that cannot be
// removed.
BOOL DeleteFileA(LPCSTR fileName);

// Only opening an existing file for reading (GENERIC_READ or no access at all, OPEN_EXISTING) is offered: any
// other access or disposition fails with ERROR_CALL_NOT_IMPLEMENTED. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// The creation time is the file's birth time where the file system keeps one, else its modification time.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// Handles of CreateFileA and CreateEventA (Events.h).
BOOL CloseHandle(HANDLE object);

// The local time zone's offset at that moment (daylight saving included), from the C library's zone rules.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
// Years 1601 to 30827, as Windows; a time past that fails.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
