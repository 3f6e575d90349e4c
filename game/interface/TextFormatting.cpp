#include "TextFormatting.h"

#include "Haendler.h"
#include "Namensregister.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

#include <array>
#include <string>
#include <utility>

namespace
{
std::u16string Decimal(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string SignedDecimal(std::int32_t value)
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

void FormatTextWithNumber(std::uint32_t id, std::u16string& out, std::int32_t value)
{
    out = NTextTable::Format(id, SignedDecimal(value));
}

void FormatDateNumeric(std::u16string& out, std::int32_t day, std::int32_t month, std::int32_t year)
{
    out = NTextTable::Format(NTextIds::DateNumeric, SignedDecimal(day), SignedDecimal(month), SignedDecimal(year));
}

void FormatLevelAndNumberText(std::u16string& out, std::uint8_t level)
{
    static constexpr std::uint8_t NamedLevels = 10;
    if (level >= NamedLevels)
    {
        out = NTextTable::Format(NTextIds::LevelNumber, Decimal(level - 9u));
        return;
    }
    std::u16string name = NTextTable::Get(NTextIds::LevelNames + level);
    if (!name.empty())
        out = std::move(name);
}
