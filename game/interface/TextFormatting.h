#pragma once

#include <cstdint>
#include <string>

// The name of a founded town that has none of its own: the founder's family name in its text.
void FormatFounderName(std::u16string& out, std::uint32_t trader);
// A trader's rank title, first and family name in their text; empty for no such trader.
void FormatTraderTitle(std::u16string& out, std::uint32_t trader);
// A date with the month's name; month 1 to 12.
void FormatDateWithMonthName(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year);
// A text with one number in it, as a signed decimal.
void FormatTextWithNumber(std::uint32_t id, std::u16string& out, std::int32_t value);
// A date as three numbers; month 1 to 12.
void FormatDateNumeric(std::u16string& out, std::int32_t day, std::int32_t month, std::int32_t year);
// A level's name below 10; from 10 on the numbered level above the named ones. A level name the text table
// lacks leaves the output as it was.
void FormatLevelAndNumberText(std::u16string& out, std::uint8_t level);
