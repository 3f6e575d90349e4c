/*
 * Loads one town's chart entry: the file is mapped from the archive or the disk, parsed into a
 * CProfileFile, and the mapping is given back before any key is read. The coordinate pairs then go
 * through one reader that doubles the numbers. The result is built in a local entry and handed
 * over at the very end, so a failure on the way leaves the caller's entry alone.
 */
#include "TownMapEntry.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"
#include "ProfileFile.h"
#include "ProfileText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace
{
// The town file as the game's archives hold it, or from the disk where no archive does, read by private-profile
// rules.
std::optional<CProfileFile> MapTownFile(const char* fileName)
{
    ArcContainer* container = NK2dLib::g_pApplication != nullptr ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = container != nullptr ? arc_CreateMemMapped(container, fileName, &data, &size) : nullptr;
    if (mapped == nullptr)
    {
        // The release below must name the container the mapping came from, so this turns null
        // together with the switch to the disk.
        container = nullptr;
        mapped = arc_CreateMemMapped(nullptr, fileName, &data, &size);
    }
    if (mapped == nullptr)
        return std::nullopt;
    CProfileFile file(std::string_view(static_cast<const char*>(data), size));
    arc_ReleaseMemMapped(container, mapped);
    return file;
}

// Turns "120,75" into 240 and 150. Out is written only when both numbers parse, so on false the
// caller can put its own fallback there.
bool ReadTownPair(const CProfileFile& file, const char* section, const char* key, std::uint16_t out[2])
{
    const std::optional<std::string> text = file.Value(section, key);
    unsigned x = 0, y = 0;
    if (!text || std::sscanf(text->c_str(), "%u,%u", &x, &y) != 2)
        return false;
    out[0] = static_cast<std::uint16_t>(x * 2);
    out[1] = static_cast<std::uint16_t>(y * 2);
    return true;
}
} // namespace

bool TownMapEntry::Read(TownMapEntry& entry, std::uint8_t town, const char* fileName)
{
    const std::optional<CProfileFile> file = MapTownFile(fileName);
    if (!file)
        return false;
    char section[16];
    std::snprintf(section, sizeof section, "Stadt%u", static_cast<unsigned>(town));

    TownMapEntry e;
    if (!ReadTownPair(*file, section, "Stadtposition", e.position))
        return false;
    // Points that a town does not give lie on the town itself.
    for (auto [key, out] : {std::pair{"PosName", e.namePosition}, std::pair{"PosIcons", e.iconPosition},
                            std::pair{"PosBanner", e.bannerPosition}, std::pair{"Anfahrt", e.approach}})
    {
        if (!ReadTownPair(*file, section, key, out))
        {
            out[0] = e.position[0];
            out[1] = e.position[1];
        }
    }
    const std::optional<std::string> seaSide = file->Value(section, "MeerAusrichtung");
    // A missing or empty value, or one that ScanInt gets no number from, gives 0.
    e.seaSide = seaSide && !seaSide->empty() ? static_cast<std::uint8_t>(NWin32::ScanInt(*seaSide).value_or(0)) : 0;
    const std::string alignment = file->Value(section, "NameAusrichtung").value_or("l");
    e.nameAlignment = alignment.empty() ? 'l' : alignment[0];
    const std::string name = file->Value(section, "Name").value_or("");
    // At most 31 bytes are copied; the array starts zeroed, so the last byte stays as the
    // terminator even for a longer name.
    std::memcpy(e.name.data(), name.data(), std::min(name.size(), e.name.size() - 1));
    entry = e;
    return true;
}
