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

// The calendar behind GetLocalTime: the date and time of day where the player is, which files note as when
// they were written. Separate from the millisecond clock, which never runs backwards and knows no date.
class ICalendarClock
{
public:
    virtual ~ICalendarClock() = default;
    virtual void LocalTime(SYSTEMTIME& time) = 0;
};

// Null restores the system's calendar, read in the local time zone. Not owned, as for SetClock.
void SetCalendarClock(ICalendarClock* clock);
ICalendarClock& CurrentCalendarClock();
// Whether a calendar was set in place of the system's.
bool CalendarClockIsSet();
} // namespace NWin32
