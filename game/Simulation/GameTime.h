#pragma once

#include <cstdint>

// The world clock in ticks: 512 a day, 365 days a year, tick 0 the first tick of 1 January of year 0.
using GameTime = std::uint32_t;

constexpr GameTime TicksPerDay = 512;
constexpr std::uint32_t DaysPerYear = 365;

constexpr GameTime FirstTickOfYear(std::uint32_t year)
{
    return year * DaysPerYear * TicksPerDay;
}

constexpr std::uint32_t WeekdayOf(GameTime ticks)
{
    return (ticks / TicksPerDay) % 7;
}

// Day of the month (1 to 31), month (1 to 12) and calendar year of a tick; no leap years.
void GameTimeToDate(GameTime ticks, std::uint8_t& day, std::uint8_t& month, std::uint16_t& year);
