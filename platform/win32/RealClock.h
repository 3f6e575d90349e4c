#pragma once

#include "Clock.h"

namespace NWin32
{
// The monotonic clock of the system (milliseconds since boot, like the Windows tick count).
class CRealClock : public IClock
{
public:
    DWORD Milliseconds() override;
    void Sleep(DWORD milliseconds) override;
};

// The system's local time, to the millisecond.
class CRealCalendarClock : public ICalendarClock
{
public:
    SYSTEMTIME LocalTime() override;
};
} // namespace NWin32
