#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HallOfFameEntry
{
    std::u16string name;
    std::int32_t score = 0;
    std::uint16_t valueA = 0;
    std::uint16_t valueB = 0;

    bool operator==(const HallOfFameEntry&) const = default;
};

// The best finished games, highest score first, kept in "save\HallOfFame.dat" (the unpacked body's length,
// then the body as a packed block) or, without a usable file, taken from the defaults of "scripts\menu.ini".
class HallOfFame
{
public:
    static constexpr const char* FileName = "save\\HallOfFame.dat";
    static constexpr const char* DefaultsFile = "scripts\\menu.ini";
    static constexpr std::size_t MaxEntries = 10;

    static HallOfFame& Get();

    // The file, or else the defaults appended to what the file gave, sorted. Always true.
    bool Load();
    // True when the file was read completely; the entries read before a damaged one stay.
    bool LoadFile();
    // True when the whole file was written; a failed write keeps the old file.
    bool SaveFile() const;
    // The entry's place after the update (0 the best), -1 when it did not make the list.
    std::int32_t AddEntry(const HallOfFameEntry& entry);
    void Sort();
    std::int32_t IndexOfMaxValueA() const;
    std::int32_t IndexOfMaxValueB() const;

    const std::vector<HallOfFameEntry>& GetEntries() const { return m_entries; }
    std::int32_t GetHighlight() const { return m_highlight; }
    void SetHighlight(std::int32_t place) { m_highlight = place; }

    // The body as the file holds it, before packing.
    std::vector<std::uint8_t> BuildBody() const;

private:
    void LoadDefaults();

    std::vector<HallOfFameEntry> m_entries;
    std::int32_t m_highlight = -1;
};
