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

// A calendar for tests: it reads what it was set to.
class CManualCalendarClock : public ICalendarClock
{
public:
    explicit CManualCalendarClock(const SYSTEMTIME& time = {}) : m_time(time) {}
    SYSTEMTIME LocalTime() override { return m_time; }
    void Set(const SYSTEMTIME& time) { m_time = time; }

private:
    SYSTEMTIME m_time;
};
} // namespace NWin32
