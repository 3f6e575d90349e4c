/*
 * Answers system-settings calls from one record held in the process and guarded by a mutex.
 * SystemParametersInfoA first turns away actions it does not know, then those marked as failing,
 * and then reads or writes the record. The three key settings share Exchange, while the time-out
 * is handled in the switch itself. The reset and the failure marks work on the same record under
 * the same lock.
 */
#include "SystemParameters.h"

#include "LastError.h"
#include "platform/win32/Messages.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace
{
struct SSystemParameters
{
    STICKYKEYS sticky{sizeof(STICKYKEYS), SKF_AVAILABLE | SKF_HOTKEYACTIVE};
    TOGGLEKEYS toggle{sizeof(TOGGLEKEYS), TKF_AVAILABLE | TKF_HOTKEYACTIVE};
    FILTERKEYS filter{sizeof(FILTERKEYS), FKF_AVAILABLE | FKF_HOTKEYACTIVE, 1000, 500, 500, 0};
    DWORD foregroundLockTimeout = 200000;
    std::set<UINT> failing;
};

std::mutex g_parametersLock;
SSystemParameters g_parameters;

// Reads or writes one record whose first field is its size.
template <class TRecord> BOOL Exchange(TRecord& held, UINT uiParam, void* pvParam, bool set)
{
    auto* record = static_cast<TRecord*>(pvParam);
    // The caller fills in cbSize before a get as well as before a set. For FILTERKEYS, six 32-bit
    // fields, it must be 24, and uiParam 24 or 0. On a mismatch neither record changes.
    if (record == nullptr || record->cbSize != sizeof(TRecord) || (uiParam != 0 && uiParam != sizeof(TRecord)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (set)
        held = *record;
    else
        *record = held;
    return TRUE;
}
} // namespace

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT /*winIni*/)
{
    std::lock_guard<std::mutex> lock(g_parametersLock);
    SSystemParameters& held = g_parameters;
    // A new action needs an entry here and a case in the switch: the default case there treats
    // whatever is left as the set of the time-out.
    const bool known = action == SPI_GETSTICKYKEYS || action == SPI_SETSTICKYKEYS || action == SPI_GETTOGGLEKEYS ||
                       action == SPI_SETTOGGLEKEYS || action == SPI_GETFILTERKEYS || action == SPI_SETFILTERKEYS ||
                       action == SPI_GETFOREGROUNDLOCKTIMEOUT || action == SPI_SETFOREGROUNDLOCKTIMEOUT;
    if (!known)
    {
        OutputDebugStringA(("SystemParametersInfoA: action " + std::to_string(action) + " is not provided\n").c_str());
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    // Tested before pvParam is looked at, so a marked action reports ERROR_ACCESS_DENIED even with
    // a null pointer.
    if (held.failing.count(action) != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    switch (action)
    {
    case SPI_GETSTICKYKEYS:
    case SPI_SETSTICKYKEYS:
        return Exchange(held.sticky, uiParam, pvParam, action == SPI_SETSTICKYKEYS);
    case SPI_GETTOGGLEKEYS:
    case SPI_SETTOGGLEKEYS:
        return Exchange(held.toggle, uiParam, pvParam, action == SPI_SETTOGGLEKEYS);
    case SPI_GETFILTERKEYS:
    case SPI_SETFILTERKEYS:
        return Exchange(held.filter, uiParam, pvParam, action == SPI_SETFILTERKEYS);
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
        if (pvParam == nullptr)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<DWORD*>(pvParam) = held.foregroundLockTimeout;
        return TRUE;
    default: // SPI_SETFOREGROUNDLOCKTIMEOUT
        // The pointer is the number itself and is not followed, so null sets a time-out of 0.
        held.foregroundLockTimeout = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(pvParam));
        return TRUE;
    }
}

namespace NWin32
{
void ResetSystemParameters()
{
    std::lock_guard<std::mutex> lock(g_parametersLock);
    // The failure marks are part of the record, so they go with the old values.
    g_parameters = SSystemParameters();
}

void SetSystemParameterFailure(UINT action, bool fails)
{
    std::lock_guard<std::mutex> lock(g_parametersLock);
    if (fails)
        g_parameters.failing.insert(action);
    else
        g_parameters.failing.erase(action);
}
} // namespace NWin32
