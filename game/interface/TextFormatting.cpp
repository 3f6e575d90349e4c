#include "TextFormatting.h"

#include "Haendler.h"
#include "Namensregister.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <array>
#include <string>

namespace
{
std::u16string Decimal(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}
} // namespace

void FormatFounderName(std::u16string& out, std::uint32_t trader)
{
    std::u16string family;
    if (trader < World::GetHaendlerCount())
        CNamensregister::Get().GetName(1, World::GetHaendler(static_cast<std::uint16_t>(trader))->familyName, family);
    out = NTextTable::Format(NTextIds::FounderName, family);
}

void FormatTraderTitle(std::u16string& out, std::uint32_t trader)
{
    out.clear();
    if (trader >= World::GetHaendlerCount())
        return;
    const CHaendler& h = *World::GetHaendler(static_cast<std::uint16_t>(trader));
    std::u16string rank, first, family;
    const CNamensregister& names = CNamensregister::Get();
    names.GetName(12, h.GetRank(), rank);
    names.GetName(0, h.firstName, first);
    names.GetName(1, h.familyName, family);
    out = NTextTable::Format(NTextIds::TraderTitle, rank, first, family);
}

void FormatDateWithMonthName(std::u16string& out, std::uint32_t day, std::uint32_t month, std::uint32_t year)
{
    // The month names' texts do not follow the calendar's order.
    static constexpr std::array<std::uint32_t, 12> MonthOffsets = {4, 3, 7, 0, 8, 6, 5, 1, 11, 10, 9, 2};
    const std::u16string name =
        month >= 1 && month <= 12 ? NTextTable::Get(NTextIds::MonthNames + MonthOffsets[month - 1]) : std::u16string();
    out = NTextTable::Format(NTextIds::DateWithMonthName, Decimal(day), name, Decimal(year));
}
