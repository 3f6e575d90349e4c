/*
 * Checks the time calls against clocks that can be replaced for the whole process. With a manual
 * clock, time moves only when a test or Sleep moves it, so exact values can be expected without
 * waiting. A null clock or calendar brings back the real one, and tests that install their own do
 * this before it goes out of scope.
 */
#include "Timer.h"
#include "ManualClock.h"
#include "RealClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
// Installs a clock that starts at 1000 milliseconds. The destructor's body runs before the member
// is destroyed, so the process never holds a pointer to a dead clock.
class TimerTest : public ::testing::Test
{
protected:
    TimerTest() : m_clock(1000) { NWin32::SetClock(&m_clock); }
    ~TimerTest() override { NWin32::SetClock(nullptr); }

    NWin32::CManualClock m_clock;
};
} // namespace

TEST_F(TimerTest, SleepAdvancesSimulatedTime)
{
    EXPECT_EQ(timeGetTime(), 1000u);
    // With the manual clock Sleep does not wait but moves the time on: 1000 + 250 = 1250, and both
    // time calls read the same clock.
    Sleep(250);
    EXPECT_EQ(timeGetTime(), 1250u);
    EXPECT_EQ(GetTickCount(), 1250u);
    m_clock.Advance(50);
    EXPECT_EQ(timeGetTime(), 1300u);
    Sleep(0);
    EXPECT_EQ(timeGetTime(), 1300u);
}

TEST_F(TimerTest, WrapsAt32Bits)
{
    // The clock stands 0x10 before the wrap, so sleeping 0x20 passes it and ends at 0x10.
    m_clock.Set(0xFFFFFFF0u);
    Sleep(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    // Differences of wrapped times stay right in unsigned arithmetic, as frame timing relies on.
    EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 0x20u);
}

TEST_F(TimerTest, PeriodsArePaired)
{
    // Begun periods are counted: two begins allow two ends, and the third is refused. A period
    // that was never begun cannot be ended, and 0 is no valid period.
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}

TEST(RealClock, IsTheDefaultAndNeverRunsBackwards)
{
    NWin32::SetClock(nullptr);
    EXPECT_NE(dynamic_cast<NWin32::CRealClock*>(&NWin32::CurrentClock()), nullptr);
    DWORD last = timeGetTime();
    for (int i = 0; i < 1000; ++i)
    {
        const DWORD now = timeGetTime();
        // The difference is unsigned, so one millisecond backwards would show as 4294967295, far
        // above the limit, while a wrap of the counter still gives a small step.
        EXPECT_LE(now - last, 1000u) << "went backwards";
        last = now;
    }
}

TEST(CalendarClock, AFixedCalendarIsWhatGetLocalTimeReads)
{
    // A leap day near midnight, with the day of the week in third place: 4 is Thursday.
    const SYSTEMTIME fixed{2024, 2, 4, 29, 23, 59, 58, 999};
    NWin32::CManualCalendarClock calendar(fixed);
    NWin32::SetCalendarClock(&calendar);
    SYSTEMTIME read{};
    GetLocalTime(&read);
    // The calendar is a local, so it is taken out as soon as the reading is done.
    NWin32::SetCalendarClock(nullptr);
    const WORD expected[] = {2024, 2, 4, 29, 23, 59, 58, 999};
    const WORD got[] = {read.wYear, read.wMonth,  read.wDayOfWeek, read.wDay,
                        read.wHour, read.wMinute, read.wSecond,    read.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], got[i]) << i;
    // Null has to be tolerated; returning at all is the check.
    GetLocalTime(nullptr);
}

TEST(CalendarClock, TheSystemsCalendarIsTheDefaultAndShowsLocalTime)
{
    NWin32::SetCalendarClock(nullptr);
    EXPECT_NE(nullptr, dynamic_cast<NWin32::CRealCalendarClock*>(&NWin32::CurrentCalendarClock()));
    // The readings around the call come from the clock the calendar reads: time() follows a coarser clock that
    // turns to the next second a few milliseconds late, so the call could read a second past both readings.
    timespec before{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    timespec after{};
    ::clock_gettime(CLOCK_REALTIME, &after);
    // The call falls within the two readings, which are a second apart at most, to the millisecond.
    const auto milliseconds = [](std::time_t seconds, long nanoseconds)
    { return static_cast<long long>(seconds) * 1000 + nanoseconds / 1000000; };
    bool matched = false;
    // Tries each second between the two readings and turns it into local time. The other direction
    // would be ambiguous in the hour that repeats when summer time ends.
    for (std::time_t t = before.tv_sec; t <= after.tv_sec; ++t)
    {
        std::tm local{};
        localtime_r(&t, &local);
        // Joins the tried second with the milliseconds read: second 10 and 250 ms give 10250. The
        // readings before and after are cut to milliseconds too, so equal values still match.
        const long long read = milliseconds(t, now.wMilliseconds * 1000000L);
        // One fitting second is enough. The C library counts years from 1900 and months from 0,
        // hence the additions.
        matched = matched ||
                  (now.wYear == local.tm_year + 1900 && now.wMonth == local.tm_mon + 1 && now.wDay == local.tm_mday &&
                   now.wDayOfWeek == local.tm_wday && now.wHour == local.tm_hour && now.wMinute == local.tm_min &&
                   now.wSecond == local.tm_sec && read >= milliseconds(before.tv_sec, before.tv_nsec) &&
                   read <= milliseconds(after.tv_sec, after.tv_nsec));
    }
    EXPECT_TRUE(matched) << now.wYear << "-" << now.wMonth << "-" << now.wDay << " " << now.wHour << ":" << now.wMinute
                         << ":" << now.wSecond << "." << now.wMilliseconds << " outside " << before.tv_sec << "."
                         << before.tv_nsec << " to " << after.tv_sec << "." << after.tv_nsec;
    EXPECT_LT(now.wMilliseconds, 1000);
}
