#pragma once

#include "Win32Types.h"

namespace NWin32
{
// The clock behind timeGetTime, GetTickCount and Sleep, so that tests run in simulated time.
class IClock
{
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start, wrapping at 2^32 as timeGetTime does.
    virtual DWORD Milliseconds() = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
};

// Null restores the real clock. The clock is not owned and must outlive its use.
void SetClock(IClock* clock);
IClock& CurrentClock();

// The calendar behind GetLocalTime, so that tests fix the date and time that files and seeds take.
class ICalendarClock
{
public:
    virtual ~ICalendarClock() = default;
    virtual SYSTEMTIME LocalTime() = 0;
};

// Null restores the system's local time. Not owned, as the clock above.
void SetCalendarClock(ICalendarClock* clock);
ICalendarClock& CurrentCalendarClock();
} // namespace NWin32
