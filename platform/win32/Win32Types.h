#pragma once

#include <cstdint>

// The Win32 base types that the system's code is written against, with their Windows sizes
// (LONG and DWORD stay 32-bit in this 64-bit build, handles are pointer-sized).
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPSTR = char*;
using LPCSTR = const char*;
// 16 bits, as on Windows: wide texts are UTF-16.
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using MMRESULT = UINT;
using REGSAM = DWORD;

// Macros as in the SDK, because other C headers (libjpeg among them) define them the same way.
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

constexpr DWORD MAX_PATH = 260;

// Handles are opaque pointers, distinct types as in the SDK so that they do not mix.
struct HINSTANCE__;
struct HWND__;
struct HKEY__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HWND = HWND__*;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

// The SDK's FARPROC returns INT_PTR; void() is the one function type that GCC lets every caller cast to its
// own signature without a warning, and nothing calls a FARPROC as it is.
using FARPROC = void (*)();

using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using PUINT = UINT*;

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#endif

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT
{
    LONG x;
    LONG y;
};

// A calendar date and time of day, as GetLocalTime fills it; January is month 1, Sunday day 0 of the week.
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// A point in time in 100-nanosecond steps since 1 January 1601 (UTC unless said otherwise), in two halves.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Error codes returned by the registry calls.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
