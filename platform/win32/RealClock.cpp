#include "RealClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace NWin32
{
DWORD CRealClock::Milliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CRealClock::Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SYSTEMTIME CRealCalendarClock::LocalTime()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    // A leap second reads as the last ordinary one, as Windows never gives 60.
    time.wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.wMilliseconds = static_cast<WORD>(milliseconds < 0 ? milliseconds + 1000 : milliseconds);
    return time;
}
} // namespace NWin32
