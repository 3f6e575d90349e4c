#include "Timer.h"

#include "RealClock.h"

#include <atomic>
#include <map>
#include <mutex>

namespace NWin32
{
namespace
{
CRealClock g_realClock;
std::atomic<IClock*> g_clock{nullptr};
} // namespace

void SetClock(IClock* clock)
{
    g_clock.store(clock);
}

IClock& CurrentClock()
{
    IClock* clock = g_clock.load();
    return clock != nullptr ? *clock : g_realClock;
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
    if (--it->second == 0)
        g_periods.erase(it);
    return TIMERR_NOERROR;
}
