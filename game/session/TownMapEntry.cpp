#include "TownMapEntry.h"

#include "PrivateProfile.h"

#include <cstdio>
#include <cstring>

namespace
{
bool ReadPair(const char* section, const char* key, const char* fileName, std::uint16_t out[2])
{
    char text[64];
    GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName);
    unsigned x = 0, y = 0;
    if (std::sscanf(text, "%u,%u", &x, &y) != 2)
        return false;
    out[0] = static_cast<std::uint16_t>(x * 2);
    out[1] = static_cast<std::uint16_t>(y * 2);
    return true;
}
} // namespace

bool TownMapEntry::Read(TownMapEntry& entry, std::uint8_t town, const char* fileName)
{
    char section[16];
    std::snprintf(section, sizeof section, "Stadt%u", static_cast<unsigned>(town));

    TownMapEntry e;
    if (!ReadPair(section, "Stadtposition", fileName, e.position))
        return false;
    // Points that a town does not give lie on the town itself.
    for (auto [key, out] : {std::pair{"PosName", e.namePosition}, std::pair{"PosIcons", e.iconPosition},
                            std::pair{"PosBanner", e.bannerPosition}, std::pair{"Anfahrt", e.approach}})
    {
        if (!ReadPair(section, key, fileName, out))
        {
            out[0] = e.position[0];
            out[1] = e.position[1];
        }
    }
    e.seaSide = static_cast<std::uint8_t>(GetPrivateProfileIntA(section, "MeerAusrichtung", 0, fileName));
    char text[64];
    GetPrivateProfileStringA(section, "NameAusrichtung", "l", text, sizeof text, fileName);
    e.nameAlignment = text[0] ? text[0] : 'l';
    GetPrivateProfileStringA(section, "Name", "", e.name.data(), static_cast<DWORD>(e.name.size()), fileName);
    entry = e;
    return true;
}
