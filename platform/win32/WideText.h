#pragma once

#include "Win32Types.h"

// The 8-bit code pages the system converts from: the ANSI code page is Windows-1252, as on the machines the
// game was made for.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_1252 = 1252;

// An 8-bit text as UTF-16. `bytes` -1 takes the text up to and with its terminator. With `wideChars` 0 it
// returns the characters the result needs; otherwise it writes them and returns how many it wrote (the
// terminator included when it was converted), or 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit.
// Other code pages and flags give 0 with ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars);
