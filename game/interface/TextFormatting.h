#pragma once

#include <cstdint>
#include <string>

// The name of a founded town that has none of its own: the founder's family name in its text.
void FormatFounderName(std::u16string& out, std::uint32_t trader);
// A trader's rank title, first and family name in their text; empty for no such trader.
void FormatTraderTitle(std::u16string& out, std::uint32_t trader);
// A date with the month's name; month 1 to 12.
void FormatDateWithMonthName(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year);
