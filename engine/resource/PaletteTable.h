#pragma once

#include <cstdint>
#include <vector>

// One palette of the table: its device palette number (the record's index while in use, the complement of
// it while free) and 256 colours as blue, green, red, alpha.
struct PaletteRecord
{
    std::int32_t number;
    std::uint8_t entries[256 * 4];
};

// The engine's 256-colour palettes, mirrored one to one onto the device's texture palettes. The table
// only grows; freed records are reused.
class CPaletteTable
{
public:
    static int Add(const void* entries, unsigned count);
    // A record that is already free stays free.
    static void Free(int index);
    static PaletteRecord* Record(int index);
    static void Select(int index);
    // After a device reset: the next Select uploads every palette again.
    static void Invalidate();
    // Sends one record to the device, red and blue exchanged.
    static void Upload(const PaletteRecord& record);

    static int Current() { return s_current; }
    static std::size_t Size() { return s_records.size(); }
    // Empties the table, for a fresh engine start.
    static void Reset();

private:
    static std::vector<PaletteRecord> s_records;
    static unsigned s_free;
    static int s_current;
    static bool s_invalid;
};
