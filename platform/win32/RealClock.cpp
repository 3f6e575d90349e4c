/*
 * Answers the clock and calendar interfaces from the host. Elapsed time comes from a steady clock
 * that changes of the date do not move, while the calendar splits one reading of the real-time
 * clock into local fields, so its seconds and milliseconds belong together.
 */
#include "RealClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace NWin32
{
DWORD CRealClock::Milliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CRealClock::Sleep(DWORD milliseconds)
{
    // Zero gives up the processor without a set wait.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CRealCalendarClock::LocalTime(SYSTEMTIME& time)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    // A leap second shows as the last second of its minute, as Windows shows it.
    time.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
} // namespace NWin32
