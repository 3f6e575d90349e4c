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

// The system's calendar in the local time zone.
class CRealCalendarClock : public ICalendarClock
{
public:
    void LocalTime(SYSTEMTIME& time) override;
};
} // namespace NWin32
