#pragma once

#include "Clock.h"

#include <atomic>

namespace NWin32
{
// Simulated time for tests: it moves only when told to, and Sleep moves it by the time slept.
class CManualClock : public IClock
{
public:
    explicit CManualClock(DWORD start = 0) : m_now(start) {}

    DWORD Milliseconds() override { return m_now.load(); }
    void Sleep(DWORD milliseconds) override { Advance(milliseconds); }

    void Advance(DWORD milliseconds) { m_now.fetch_add(milliseconds); }
    void Set(DWORD now) { m_now.store(now); }

private:
    std::atomic<DWORD> m_now;
};

// A fixed calendar for tests: it shows the date and time it was given until it is given another.
class CManualCalendarClock : public ICalendarClock
{
public:
    explicit CManualCalendarClock(const SYSTEMTIME& time) : m_time(time) {}

    void LocalTime(SYSTEMTIME& time) override { time = m_time; }
    void Set(const SYSTEMTIME& time) { m_time = time; }

private:
    SYSTEMTIME m_time;
};
} // namespace NWin32
