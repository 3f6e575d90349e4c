/*
 * Passes the Win32 time calls to whichever clock or calendar is current at the moment of the call,
 * so one SetClock acts on timeGetTime, GetTickCount and Sleep alike. Period requests reach no
 * clock; they are counted for each period value under a mutex.
 */
#include "Timer.h"

#include "RealClock.h"
#include "Replaceable.h"

#include <map>
#include <mutex>

namespace NWin32
{
namespace
{
CReplaceable<IClock, CRealClock> g_clock;
CReplaceable<ICalendarClock, CRealCalendarClock> g_calendar;
} // namespace

void SetClock(IClock* clock)
{
    g_clock.Set(clock);
}

IClock& CurrentClock()
{
    return g_clock.Current();
}

void SetCalendarClock(ICalendarClock* clock)
{
    g_calendar.Set(clock);
}

ICalendarClock& CurrentCalendarClock()
{
    return g_calendar.Current();
}

bool CalendarClockIsSet()
{
    return g_calendar.IsReplaced();
}
} // namespace NWin32

namespace
{
std::mutex g_periodMutex;
std::map<UINT, unsigned> g_periods;
} // namespace

DWORD timeGetTime()
{
    return NWin32::CurrentClock().Milliseconds();
}

DWORD GetTickCount()
{
    return NWin32::CurrentClock().Milliseconds();
}

void Sleep(DWORD milliseconds)
{
    NWin32::CurrentClock().Sleep(milliseconds);
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (time)
        NWin32::CurrentCalendarClock().LocalTime(*time);
}

MMRESULT timeBeginPeriod(UINT period)
{
    if (period == 0)
        return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> lock(g_periodMutex);
    ++g_periods[period];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    std::lock_guard<std::mutex> lock(g_periodMutex);
    const auto it = g_periods.find(period);
    if (it == g_periods.end())
        return TIMERR_NOCANDO;
    // After two begins of period 1, two ends succeed and a third gets TIMERR_NOCANDO, because the
    // entry is erased at zero. A count therefore stays above zero while its entry exists.
    if (--it->second == 0)
        g_periods.erase(it);
    return TIMERR_NOERROR;
}
