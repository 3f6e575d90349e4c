#pragma once

#include "Win32Types.h"

// Event objects as far as the system makes them: created to be handed to a device that signals them, and closed
// with CloseHandle (FileCalls.h). Named events are not offered.

struct SECURITY_ATTRIBUTES;

// Null with ERROR_CALL_NOT_IMPLEMENTED for a name.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, LPCSTR name);

namespace NWin32
{
// Closes the event behind the handle; false when the handle is no event of this layer.
bool CloseEventHandle(HANDLE event);
// Events made and not yet closed, for tests.
int LiveEvents();
} // namespace NWin32
