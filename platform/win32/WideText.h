#pragma once

#include "Win32Types.h"

// Conversions between 8-bit code pages and UTF-16. The ANSI code page is Windows-1252, as on the machines the game
// was made for; every other code page n goes through the C library's converter "CP<n>".
constexpr UINT CP_ACP = 0;
constexpr UINT CP_1252 = 1252;

// The converter's output is precomposed and it never composes on narrowing, so both flags change nothing.
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;

constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;

// An 8-bit text as UTF-16. `bytes` -1 takes the text up to and with its terminator. With `wideChars` 0 it
// returns the characters the result needs; otherwise it writes them and returns how many it wrote (the
// terminator included when it was converted), or 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit. A byte
// the code page does not define gives 0 with ERROR_NO_UNICODE_TRANSLATION; a code page without a converter and
// other flags 0 with ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars);
// A UTF-16 text in the code page, counted as MultiByteToWideChar counts. A character the code page cannot hold
// fails the call with ERROR_NO_UNICODE_TRANSLATION instead of becoming a default character, so the default
// character and its flag must be null.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text, int bytes,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);
