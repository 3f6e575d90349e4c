#include "Timer.h"
#include "ManualClock.h"
#include "RealClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace
{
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
    m_clock.Set(0xFFFFFFF0u);
    Sleep(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    // Differences of wrapped times stay right in unsigned arithmetic, as frame timing relies on.
    EXPECT_EQ(timeGetTime() - 0xFFFFFFF0u, 0x20u);
}

TEST_F(TimerTest, PeriodsArePaired)
{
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
        EXPECT_LE(now - last, 1000u) << "went backwards";
        last = now;
    }
}

TEST(LocalTimeTest, TheCalendarClockGivesTheLocalTime)
{
    const SYSTEMTIME fixed{1630, 7, 3, 14, 9, 41, 27, 512};
    NWin32::CManualCalendarClock calendar(fixed);
    NWin32::SetCalendarClock(&calendar);
    SYSTEMTIME read{};
    GetLocalTime(&read);
    EXPECT_EQ(0, std::memcmp(&fixed, &read, sizeof read));
    GetLocalTime(nullptr);
    NWin32::SetCalendarClock(nullptr);

    // The system's own: a plausible date that agrees with the C library's local time.
    SYSTEMTIME first{};
    GetLocalTime(&first);
    EXPECT_GE(first.wYear, 2024);
    EXPECT_TRUE(first.wMonth >= 1 && first.wMonth <= 12);
    EXPECT_TRUE(first.wDay >= 1 && first.wDay <= 31);
    EXPECT_LE(first.wDayOfWeek, 6);
    EXPECT_LE(first.wHour, 23);
    EXPECT_LE(first.wMinute, 59);
    EXPECT_LE(first.wSecond, 59);
    EXPECT_LE(first.wMilliseconds, 999);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(local.tm_year + 1900, first.wYear);
    EXPECT_EQ(local.tm_wday, first.wDayOfWeek);
}
