#pragma once

#include "Win32Types.h"

// The few system-wide settings the program reads, changes while it runs and gives back: the accessibility
// shortcut keys and the foreground-lock time-out. They are held in the process, so nothing of the desktop
// changes; every other action fails loudly.

constexpr UINT SPI_GETFILTERKEYS = 0x0032;
constexpr UINT SPI_SETFILTERKEYS = 0x0033;
constexpr UINT SPI_GETTOGGLEKEYS = 0x0034;
constexpr UINT SPI_SETTOGGLEKEYS = 0x0035;
constexpr UINT SPI_GETSTICKYKEYS = 0x003A;
constexpr UINT SPI_SETSTICKYKEYS = 0x003B;
constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
constexpr UINT SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;

constexpr UINT SPIF_UPDATEINIFILE = 0x0001;
constexpr UINT SPIF_SENDCHANGE = 0x0002;

constexpr DWORD SKF_STICKYKEYSON = 0x00000001;
constexpr DWORD SKF_AVAILABLE = 0x00000002;
constexpr DWORD SKF_HOTKEYACTIVE = 0x00000004;
constexpr DWORD TKF_TOGGLEKEYSON = 0x00000001;
constexpr DWORD TKF_AVAILABLE = 0x00000002;
constexpr DWORD TKF_HOTKEYACTIVE = 0x00000004;
constexpr DWORD FKF_FILTERKEYSON = 0x00000001;
constexpr DWORD FKF_AVAILABLE = 0x00000002;
constexpr DWORD FKF_HOTKEYACTIVE = 0x00000004;

struct STICKYKEYS
{
    UINT cbSize;
    DWORD dwFlags;
};

struct TOGGLEKEYS
{
    UINT cbSize;
    DWORD dwFlags;
};

struct FILTERKEYS
{
    UINT cbSize;
    DWORD dwFlags;
    DWORD iWaitMSec;
    DWORD iDelayMSec;
    DWORD iRepeatMSec;
    DWORD iBounceMSec;
};

// The records' cbSize (and uiParam, which Windows also reads as the size for these) must match the record; a
// set of the foreground-lock time-out takes the value itself in pvParam, as Windows does.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);

namespace NWin32
{
// Back to the values of a fresh desktop (sticky, toggle and filter keys available with their hot keys, a
// time-out of 200,000 ms), with no failures set.
void ResetSystemParameters();
// For tests: the action fails (returns FALSE, changes nothing) until reset.
void SetSystemParameterFailure(UINT action, bool fails);
} // namespace NWin32
