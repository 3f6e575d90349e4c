#pragma once

#include "SystemParameters.h"

// The system settings the game takes away while it runs and gives back at the end: the sticky-keys,
// toggle-keys and filter-keys shortcuts, and the foreground-lock time-out.

// As read at start-up, each with whether the read succeeded: only those are written back.
extern STICKYKEYS g_StickyKeys;
extern TOGGLEKEYS g_ToggleKeys;
extern FILTERKEYS g_FilterKeys;
extern bool g_bStickyKeysRead;
extern bool g_bToggleKeysRead;
extern bool g_bFilterKeysRead;
// 0xFFFFFFFF until saved.
extern DWORD g_dwForegroundLockTimeout;
extern bool g_bForegroundLockTimeoutRead;

// Saves the three records, then switches every flag of them off.
void DisableAccessibilityKeys();
void RestoreAccessibilityKeys();
// The program entry calls these from Windows 98 on: save the time-out and set it to 0; set the saved one back.
// A time-out that could not be read is neither cleared nor written back, so no value is lost.
void SaveAndClearForegroundLockTimeout();
void RestoreForegroundLockTimeout();
// Back to nothing saved (tests).
void ResetSystemSettingsGlobals();
