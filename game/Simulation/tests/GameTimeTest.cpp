/*
 * Checks the conversion of a tick count into a date, a year's first tick and a weekday. The
 * expected values rest on days of 512 ticks and years of 365 days without leap days, counted from
 * 1 January of year 0.
 */
#include "GameTime.h"

#include <gtest/gtest.h>

TEST(GameTimeTest, TicksToDates)
{
    struct Case
    {
        const char* name;
        GameTime ticks;
        int day;
        int month;
        int year;
    };
    constexpr GameTime Y1570 = 293401600; // 1570 * 365 * 512
    // The last row by hand: 4294967295 / 512 is day 8388607, which is 22982 years of 365 days and
    // 177 days over; January to May take 151, so 26 days into June gives the 27th.
    const Case cases[] = {
        {"tick 0", 0, 1, 1, 0},
        {"first tick of 1570", Y1570, 1, 1, 1570},
        {"last tick of that day", Y1570 + 511, 1, 1, 1570},
        {"next day", Y1570 + 512, 2, 1, 1570},
        {"day 30", Y1570 + 30 * 512, 31, 1, 1570},
        {"day 31", Y1570 + 31 * 512, 1, 2, 1570},
        {"day 58", Y1570 + 58 * 512, 28, 2, 1570},
        {"day 59", Y1570 + 59 * 512, 1, 3, 1570},
        {"day 333", Y1570 + 333 * 512, 30, 11, 1570},
        {"day 334", Y1570 + 334 * 512, 1, 12, 1570},
        {"last tick of the year", Y1570 + 365 * 512 - 1, 31, 12, 1570},
        {"first tick of 1571", Y1570 + 365 * 512, 1, 1, 1571},
        {"last tick of the clock", 0xFFFFFFFFu, 27, 6, 22982},
    };
    for (const auto& c : cases)
    {
        std::uint8_t day = 0;
        std::uint8_t month = 0;
        std::uint16_t year = 0;
        GameTimeToDate(c.ticks, day, month, year);
        EXPECT_EQ(day, c.day) << c.name;
        EXPECT_EQ(month, c.month) << c.name;
        EXPECT_EQ(year, c.year) << c.name;
    }
    EXPECT_EQ(FirstTickOfYear(1570), Y1570);
}

TEST(GameTimeTest, Weekdays)
{
    // Day 0 has weekday 0 up to its last tick, 511. Tick 1024 is day 2, and 3584 is day 7, where
    // the count wraps to 0.
    EXPECT_EQ(WeekdayOf(0), 0u);
    EXPECT_EQ(WeekdayOf(511), 0u);
    EXPECT_EQ(WeekdayOf(1024), 2u);
    EXPECT_EQ(WeekdayOf(3584), 0u);
}
