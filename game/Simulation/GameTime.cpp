#include "GameTime.h"

namespace
{
// First day of each month within the year; 365 closes the table.
constexpr std::uint16_t MonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
} // namespace

void GameTimeToDate(GameTime ticks, std::uint8_t& day, std::uint8_t& month, std::uint16_t& year)
{
    const std::uint32_t d = ticks / TicksPerDay;
    const std::uint32_t r = d % DaysPerYear;
    std::uint32_t m = 1;
    while (MonthStart[m] <= r)
    {
        ++m;
    }
    year = static_cast<std::uint16_t>(d / DaysPerYear);
    month = static_cast<std::uint8_t>(m);
    day = static_cast<std::uint8_t>(r - MonthStart[m - 1] + 1);
}
