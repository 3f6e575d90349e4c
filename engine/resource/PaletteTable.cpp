/*
 * Keeps a system-memory copy of 256-colour palettes and sends each to the Direct3D 8 device under
 * a number equal to its index in the table. Add stores and uploads a palette at once, and the
 * index it returns is what Free, Record and Select take. Select makes a palette current on the
 * device, and it is also where the upload requested by Invalidate is carried out. The whole state
 * is static and unlocked, so all callers share one table.
 */
#include "PaletteTable.h"

#include "RenderDevice.h"

#include <algorithm>
#include <cstring>

std::vector<PaletteRecord> CPaletteTable::s_records;
unsigned CPaletteTable::s_free = 0;
int CPaletteTable::s_current = -1;
bool CPaletteTable::s_invalid = false;

namespace
{
// The count is in colours of four bytes and is capped at 256: a count of 2 copies 8 bytes and
// leaves 254 white colours, and null entries give a wholly white palette.
void Fill(PaletteRecord& record, const void* entries, unsigned count)
{
    // Colours past the given ones are opaque white rather than whatever the record held before.
    std::memset(record.entries, 0xFF, sizeof record.entries);
    if (entries)
        std::memcpy(record.entries, entries, std::min(count, 256u) * 4);
}
} // namespace

void CPaletteTable::Upload(const PaletteRecord& record)
{
    PALETTEENTRY device[256];
    // Bytes 10, 20, 30, 255 of a record are blue, green, red and alpha, so they become red 30,
    // green 20, blue 10 and flags 255.
    for (int i = 0; i < 256; ++i)
        device[i] = PALETTEENTRY{record.entries[i * 4 + 2], record.entries[i * 4 + 1], record.entries[i * 4],
                                 record.entries[i * 4 + 3]};
    if (IDirect3DDevice8* d3d = RenderDevice())
        d3d->SetPaletteEntries(static_cast<UINT>(record.number), device);
}

int CPaletteTable::Add(const void* entries, unsigned count)
{
    // The free count spares the linear search when there is nothing to reuse.
    if (s_free > 0)
        for (std::size_t i = 0; i < s_records.size(); ++i)
            if (s_records[i].number < 0)
            {
                PaletteRecord& record = s_records[i];
                record.number = static_cast<std::int32_t>(i);
                Fill(record, entries, count);
                Upload(record);
                --s_free;
                return static_cast<int>(i);
            }
    PaletteRecord record{};
    record.number = static_cast<std::int32_t>(s_records.size());
    Fill(record, entries, count);
    Upload(record);
    s_records.push_back(record);
    return record.number;
}

void CPaletteTable::Free(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= s_records.size() || s_records[index].number < 0)
        return;
    // The complement is negative for index 0 too (0 becomes -1, 3 becomes -4), so the sign alone
    // marks a free record.
    s_records[index].number = ~s_records[index].number;
    ++s_free;
}

// Free records are returned as well. The pointer lasts until Add grows the vector or Reset clears
// it.
PaletteRecord* CPaletteTable::Record(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= s_records.size())
        return nullptr;
    return &s_records[index];
}

void CPaletteTable::Select(int index)
{
    IDirect3DDevice8* device = RenderDevice();
    // This runs before the comparison with the current index, so selecting the palette that is
    // already current still restores the device after Invalidate.
    if (s_invalid)
    {
        s_invalid = false;
        // A free record has no device palette to restore.
        for (const PaletteRecord& record : s_records)
            if (record.number >= 0)
                Upload(record);
        if (PaletteRecord* current = Record(s_current); current && current->number >= 0 && device)
        {
            device->SetCurrentTexturePalette(1);
            device->SetCurrentTexturePalette(static_cast<UINT>(current->number));
        }
    }
    if (index == s_current)
        return;
    if (PaletteRecord* record = Record(index); record && record->number >= 0 && device)
    {
        device->SetCurrentTexturePalette(1);
        device->SetCurrentTexturePalette(static_cast<UINT>(record->number));
    }
    // An index without a record in use, such as -1, changes nothing on the device but is still
    // remembered.
    s_current = index;
}

void CPaletteTable::Invalidate()
{
    s_invalid = true;
}

void CPaletteTable::Reset()
{
    s_records.clear();
    s_free = 0;
    s_current = -1;
    s_invalid = false;
}
