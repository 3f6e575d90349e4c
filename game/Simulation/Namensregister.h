#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CByteReader;
class CByteWriter;

// The names behind the numbers the simulation stores: people, convoys, towns, nations, ship types, ranks and
// wares, with the names players type in and the use counters that give new people the least-used names of
// their nation. One instance, saved with the game.
class CNamensregister
{
public:
    static constexpr std::uint16_t NoName = 65535;
    static constexpr std::uint32_t FirstNameCount = 111;
    static constexpr std::uint32_t FamilyNameCount = 103;
    static constexpr std::uint32_t CustomSlots = 16;
    static constexpr std::uint32_t CustomLength = 32; // 31 characters and a terminator
    static constexpr std::uint32_t EntryLength = 21;  // 20 characters and a terminator
    static constexpr std::uint16_t ListGrowth = 10;

    static CNamensregister& Get();

    // The counts, the list and the use tables go; the custom name texts stay.
    void Clear();

    void GetName(std::uint32_t kind, std::uint32_t number, std::u16string& out) const;
    std::uint32_t GetNameCount(std::uint32_t kind) const;
    // The new name's number; NoName for another kind, or when the slots or the list are full.
    std::uint16_t AddName(std::uint32_t kind, std::u16string_view text);
    // Writes a list entry's text anew; false for an index that names no entry.
    bool ReplaceListName(std::uint32_t entry, std::u16string_view text);
    // Continues an entry's text exactly at its end; anywhere else changes nothing.
    void AppendToListName(std::uint32_t entry, std::uint32_t position, std::u16string_view characters);
    void RecountUses();
    void PickPersonName(std::uint8_t& first, std::uint8_t& family, std::uint32_t seed, std::uint32_t nation);
    static std::uint32_t GetNationNameIndex(std::uint32_t nation, std::uint32_t x);
    std::uint32_t NextRotatingIndex(std::uint32_t kind);
    // The display name of a live convoy; empty for any other index.
    void FormatName(bool shortForm, std::uint32_t convoy, std::u16string& out) const;

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out) const;
    // Refuses a damaged section with CExeptInfo and keeps the registry as it was.
    void Load(CByteReader& in, std::uint32_t version);

    std::uint16_t GetFirstNameUses(std::uint32_t name) const { return name < FirstNameCount ? m_firstUses[name] : 0; }
    std::uint16_t GetFamilyNameUses(std::uint32_t name) const
    {
        return name < FamilyNameCount ? m_familyUses[name] : 0;
    }
    std::uint16_t GetCustomCount() const { return m_customCount; }
    std::uint16_t GetListCount() const { return m_listCount; }
    std::uint16_t GetListCapacity() const { return m_listCapacity; }

private:
    using Entry = std::array<char16_t, EntryLength>;

    std::u16string CustomName(std::uint32_t slot) const;
    std::u16string PersonName(std::uint32_t captain) const;

    std::array<std::uint16_t, FirstNameCount> m_firstUses{};
    std::array<std::uint16_t, FamilyNameCount> m_familyUses{};
    std::array<std::array<char16_t, CustomLength>, CustomSlots> m_custom{};
    std::vector<Entry> m_list; // the m_listCount entries in use, of m_listCapacity
    std::uint16_t m_customCount = 0;
    std::uint16_t m_listCount = 0;
    std::uint16_t m_listCapacity = 0;
    std::array<std::uint8_t, 4> m_rotation{};
};
