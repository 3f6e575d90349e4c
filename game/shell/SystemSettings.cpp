/*
 * Switches off user-wide Windows settings and later writes the saved values back, all through
 * SystemParametersInfoA. Globals carry the values from the saving call to the restoring one, so
 * the two must run in that order; a second save in between would replace the user's values with
 * the cleared ones. The changes also go into the user's profile, so they last beyond the process
 * until the restore runs.
 */
#include "SystemSettings.h"

#include <cstdint>

STICKYKEYS g_StickyKeys = {};
TOGGLEKEYS g_ToggleKeys = {};
FILTERKEYS g_FilterKeys = {};
bool g_bStickyKeysRead = false;
bool g_bToggleKeysRead = false;
bool g_bFilterKeysRead = false;
DWORD g_dwForegroundLockTimeout = 0xFFFFFFFF;
bool g_bForegroundLockTimeoutRead = false;

namespace
{
constexpr UINT kProfileUpdate = SPIF_UPDATEINIFILE;
constexpr UINT kProfileUpdateAndBroadcast = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;
} // namespace

void DisableAccessibilityKeys()
{
    // The size field must be filled in before the query, which refuses a record without it.
    g_StickyKeys = STICKYKEYS{sizeof(STICKYKEYS), 0};
    g_ToggleKeys = TOGGLEKEYS{sizeof(TOGGLEKEYS), 0};
    g_FilterKeys = FILTERKEYS{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    g_bStickyKeysRead = SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &g_StickyKeys, 0) != FALSE;
    g_bToggleKeysRead = SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &g_ToggleKeys, 0) != FALSE;
    g_bFilterKeysRead = SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &g_FilterKeys, 0) != FALSE;

    // Separate records carry the zero flags, so that the saved ones stay as read.
    STICKYKEYS sticky{sizeof(STICKYKEYS), 0};
    SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &sticky, kProfileUpdate);
    TOGGLEKEYS toggle{sizeof(TOGGLEKEYS), 0};
    SystemParametersInfoA(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &toggle, kProfileUpdate);
    FILTERKEYS filter{sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &filter, kProfileUpdate);
}

void RestoreAccessibilityKeys()
{
    if (g_bStickyKeysRead)
        SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(STICKYKEYS), &g_StickyKeys, kProfileUpdate);
    if (g_bToggleKeysRead)
        SystemParametersInfoA(SPI_SETTOGGLEKEYS, sizeof(TOGGLEKEYS), &g_ToggleKeys, kProfileUpdate);
    if (g_bFilterKeysRead)
        SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof(FILTERKEYS), &g_FilterKeys, kProfileUpdate);
}

void SaveAndClearForegroundLockTimeout()
{
    // The query writes through the pointer, but the setting call takes the time-out as the
    // pointer's own value: nullptr means 0.
    g_bForegroundLockTimeoutRead =
        SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &g_dwForegroundLockTimeout, 0) != FALSE;
    if (g_bForegroundLockTimeoutRead)
        SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, kProfileUpdateAndBroadcast);
}

void RestoreForegroundLockTimeout()
{
    if (!g_bForegroundLockTimeoutRead)
        return;
    // A saved 200000 travels as the pointer value 0x30D40; passing the variable's address would
    // set the address as the time-out.
    SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(g_dwForegroundLockTimeout)),
                          kProfileUpdateAndBroadcast);
}

// Touches the globals alone, not Windows: a restore after this writes nothing.
void ResetSystemSettingsGlobals()
{
    g_StickyKeys = {};
    g_ToggleKeys = {};
    g_FilterKeys = {};
    g_bStickyKeysRead = false;
    g_bToggleKeysRead = false;
    g_bFilterKeysRead = false;
    g_dwForegroundLockTimeout = 0xFFFFFFFF;
    g_bForegroundLockTimeoutRead = false;
}
