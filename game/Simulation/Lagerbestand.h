#pragma once

#include <array>
#include <cstdint>

class CByteReader;
class CByteWriter;

// A goods record: the stock of the twenty wares with the businesses' daily use and output, and a weapon stock.
// Towns and trading posts keep one each.
class CLagerbestand
{
public:
    static constexpr int WareCount = 20;
    static constexpr int WeaponCount = 6;
    static constexpr std::uint32_t SaveSize = 268;

    CLagerbestand() = default;

    // The weapons stay: they belong to the trading post's owner, not to the day's trade.
    void Clear();

    std::uint32_t GetSaveSize() const { return SaveSize; }
    void Save(CByteWriter& out) const;
    // The same 268 bytes in every version; a short record throws CExeptInfo and leaves the stock as it was.
    void Load(CByteReader& in, std::uint32_t version);

    friend bool operator==(const CLagerbestand&, const CLagerbestand&) = default;

    std::uint32_t head = 0;
    std::array<std::int32_t, WareCount> amount{};
    std::array<std::int32_t, WareCount> dailyUse{};
    std::array<std::int32_t, WareCount> dailyOutput{};
    std::array<std::int32_t, WeaponCount> weaponAmount{};
};
