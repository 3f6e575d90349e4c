/*
 * Keeps a ranked score list in memory and in a packed file. Load takes the list from that file or,
 * failing that, from the defaults in an ini resource. AddEntry ranks a new result, cuts the list
 * to its maximum and writes the file again. The file is a four-byte unpacked length, low byte
 * first, followed by the packed records, so LoadFile and BuildBody have to agree on the order and
 * width of the fields.
 */
#include "HallOfFame.h"

#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "LzBlockPacker.h"
#include "NamedObjectRegistry.h"
#include "SafeWrite.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

HallOfFame& HallOfFame::Get()
{
    static HallOfFame program;
    return program;
}

// True in both cases, as a failed read only selects the defaults. Just the defaults are sorted
// here; entries from the file keep the order they were saved in.
bool HallOfFame::Load()
{
    if (!LoadFile())
    {
        LoadDefaults();
        Sort();
    }
    return true;
}

bool HallOfFame::LoadFile()
{
    m_entries.clear();
    m_highlight = -1;
    // A first start has none yet: the defaults, without an open that fails.
    if (arc_Exists(nullptr, FileName) == 0)
        return false;
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(nullptr, FileName, &data, &size);
    if (!mapped)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bool complete = false;
    std::vector<std::uint8_t> body;
    if (size >= 4)
    {
        // The bytes 10 27 00 00 (hex) give 10000. The top byte is widened to unsigned first, as
        // shifting a value of 128 or more by 24 would overflow a signed int.
        const std::uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
        // The stored length is checked against the limit before unpacking, so a damaged header
        // cannot ask for an arbitrarily large body.
        complete = length <= LzBlockPacker::MaxUnpackedSize &&
                   LzBlockPacker().UnpackAll(bytes + 4, size - 4, body, length) && body.size() == length;
    }
    // The unpacked body is a separate copy, so the mapping can go before the records are parsed,
    // and it is released on the failure path too.
    arc_ReleaseMemMapped(nullptr, mapped);
    if (!complete)
        return false;

    CByteReader in(body);
    try
    {
        // Records carry no count: reading goes on to the end of the body, and one cut short ends
        // in the overrun exception.
        while (!in.AtEnd())
        {
            HallOfFameEntry entry;
            entry.name = in.Utf16(in.U16());
            entry.score = in.I32();
            entry.valueA = in.U16();
            entry.valueB = in.U16();
            m_entries.push_back(std::move(entry));
        }
    }
    catch (const CByteReaderOverrun&)
    {
        return false;
    }
    return true;
}

std::vector<std::uint8_t> HallOfFame::BuildBody() const
{
    CByteWriter out;
    for (const HallOfFameEntry& entry : m_entries)
    {
        out.U16(static_cast<std::uint16_t>(entry.name.size()));
        out.Utf16(entry.name.substr(0, 0xFFFF));
        out.I32(entry.score);
        out.U16(entry.valueA);
        out.U16(entry.valueB);
    }
    return out.Take();
}

bool HallOfFame::SaveFile() const
{
    const std::vector<std::uint8_t> body = BuildBody();
    // The extra 1000 bytes are room for packed output longer than its source; only the bytes
    // actually used are written below.
    std::vector<std::uint8_t> file(4 + body.size() + 1000);
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(length >> (8 * i));
    const std::uint32_t packed = LzBlockPacker().LzPack(body.data(), file.data() + 4, length);
    return NWin32::WriteFileSafely(FileName, file.data(), 4 + packed);
}

void HallOfFame::LoadDefaults()
{
    using namespace NK2dLib;
    NamedObjectRegistry* registry = g_pNamedObjectRegistry;
    if (!registry)
        return;
    CResource* found = nullptr;
    try
    {
        // Asked first without an object; a new reader is created only when that yields nothing.
        found = registry->Acquire(nullptr, DefaultsFile, 0);
        if (!found)
            found = registry->Acquire(new CIniReader, DefaultsFile, 0);
    }
    catch (const std::exception&)
    {
        return; // no menu.ini: no defaults
    }
    if (CIniReader* ini = dynamic_cast<CIniReader*>(found))
    {
        // The count is only what the file says: the entries end at the first that has neither key, so that a
        // count beyond them neither holds the start nor fills memory with empty entries.
        const std::int32_t count = ini->GetInt("Ruhmeshalle", "Count", 0);
        // Stands for a missing key, which an empty default could not tell from a key present with
        // an empty value.
        constexpr const char* kAbsent = "\x01";
        for (std::int32_t i = 1; i <= count; ++i)
        {
            char key[24];
            char name[64];
            // At least two digits: entry 3 reads Name_03, entry 12 Name_12.
            std::snprintf(key, sizeof key, "Name_%02i", i);
            ini->GetString("Ruhmeshalle", key, kAbsent, name, sizeof name);
            char values[64];
            std::snprintf(key, sizeof key, "Werte_%02i", i);
            ini->GetString("Ruhmeshalle", key, kAbsent, values, sizeof values);
            const bool hasName = std::strcmp(name, kAbsent) != 0;
            const bool hasValues = std::strcmp(values, kAbsent) != 0;
            if (!hasName && !hasValues)
                break;
            // One key is enough to keep an entry: a missing name becomes empty, missing values
            // become zeros.
            if (!hasName)
                name[0] = '\0';
            if (!hasValues)
                std::strcpy(values, "0,0,0");
            // Numbers the text lacks stay 0: "500,3" gives score 500, a 3 and b 0.
            int score = 0, a = 0, b = 0;
            std::sscanf(values, "%d,%d,%d", &score, &a, &b);
            m_entries.push_back(
                {NText::Cp1252ToUtf16(name), score, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)});
        }
    }
    // Gives back the reference acquired above; the object is deleted only once Release reports
    // none left.
    if (registry->Release(found) == 0)
        delete found;
}

void HallOfFame::Sort()
{
    // Highest score first. Being stable, the sort puts a newly appended entry below older ones of
    // equal score: 500 added to 900, 500 lands at index 2.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const HallOfFameEntry& x, const HallOfFameEntry& y) { return x.score > y.score; });
    // Sorting may move entries, so an index kept from before would point at the wrong one.
    m_highlight = -1;
}

std::int32_t HallOfFame::AddEntry(const HallOfFameEntry& entry)
{
    m_entries.push_back(entry);
    Sort();
    if (m_entries.size() > MaxEntries)
        m_entries.resize(MaxEntries);
    SaveFile();
    // Searched by value, since sorting and cutting have moved the entries; -1 means no equal entry
    // survived the cut.
    const auto place = std::find(m_entries.begin(), m_entries.end(), entry);
    return place == m_entries.end() ? -1 : static_cast<std::int32_t>(place - m_entries.begin());
}

std::int32_t HallOfFame::IndexOfMaxValueA() const
{
    // Of equal maxima the first wins: values 3, 7, 7 give 1. An empty list gives 0 as well, so a
    // caller has to check that there are entries before using the index.
    const auto best =
        std::max_element(m_entries.begin(), m_entries.end(),
                         [](const HallOfFameEntry& x, const HallOfFameEntry& y) { return x.valueA < y.valueA; });
    return best == m_entries.end() ? 0 : static_cast<std::int32_t>(best - m_entries.begin());
}

std::int32_t HallOfFame::IndexOfMaxValueB() const
{
    // Ties and an empty list are handled as in IndexOfMaxValueA.
    const auto best =
        std::max_element(m_entries.begin(), m_entries.end(),
                         [](const HallOfFameEntry& x, const HallOfFameEntry& y) { return x.valueB < y.valueB; });
    return best == m_entries.end() ? 0 : static_cast<std::int32_t>(best - m_entries.begin());
}
