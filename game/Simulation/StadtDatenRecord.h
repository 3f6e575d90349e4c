#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

// The fixed data of one town from "./Data/StadtDaten.ini": 56 bytes, positions in map units.
struct StadtDatenRecord
{
    static constexpr std::size_t NameSize = 32;

    std::uint16_t positionX = 0;
    std::uint16_t positionY = 0;
    std::uint16_t nameX = 0;
    std::uint16_t nameY = 0;
    std::uint16_t iconsX = 0;
    std::uint16_t iconsY = 0;
    std::uint16_t bannerX = 0;
    std::uint16_t bannerY = 0;
    std::uint16_t approachX = 0;
    std::uint16_t approachY = 0;
    std::uint8_t byte20 = 0;
    std::uint8_t seaAlignment = 0;
    std::uint8_t byte22 = 0;
    char nameAlignment = 'l';
    // Always terminated: at most 31 characters of the file's name.
    char name[NameSize] = {};
};

namespace NStadtDaten
{
constexpr const char* FileName = "./Data/StadtDaten.ini";

// "%u,%u" in half map units, as the file keeps them; true with both numbers doubled.
inline bool ParseDoubledPoint(const char* text, std::uint16_t& x, std::uint16_t& y)
{
    unsigned int a = 0;
    unsigned int b = 0;
    if (std::sscanf(text, "%u,%u", &a, &b) != 2)
        return false;
    x = static_cast<std::uint16_t>(a * 2);
    y = static_cast<std::uint16_t>(b * 2);
    return true;
}

// Reads section "Stadt<n>" from an ini reader with the private-profile calls GetString (section, key, default,
// buffer, size) and GetInt (section, key, default). False when "Stadtposition" is missing or not two numbers:
// that town and every later one do not exist.
template <class Ini> bool ReadRecord(Ini& ini, unsigned int n, StadtDatenRecord& out)
{
    out = StadtDatenRecord{};
    char section[32];
    std::snprintf(section, sizeof section, "Stadt%u", n);

    // A wide buffer, then cut: the record's name field keeps room for its terminator.
    char text[256];
    ini.GetString(section, "Name", "", text, sizeof text);
    text[sizeof text - 1] = '\0';
    std::strncpy(out.name, text, StadtDatenRecord::NameSize - 1);
    out.name[StadtDatenRecord::NameSize - 1] = '\0';

    ini.GetString(section, "Stadtposition", "", text, sizeof text);
    text[sizeof text - 1] = '\0';
    if (!ParseDoubledPoint(text, out.positionX, out.positionY))
    {
        out.positionX = 0;
        out.positionY = 0;
        return false;
    }

    struct Key
    {
        const char* name;
        std::uint16_t* x;
        std::uint16_t* y;
    };
    const Key points[] = {{"PosName", &out.nameX, &out.nameY},
                          {"PosIcons", &out.iconsX, &out.iconsY},
                          {"PosBanner", &out.bannerX, &out.bannerY},
                          {"Anfahrt", &out.approachX, &out.approachY}};
    for (const Key& key : points)
    {
        *key.x = out.positionX;
        *key.y = out.positionY;
        ini.GetString(section, key.name, "", text, sizeof text);
        text[sizeof text - 1] = '\0';
        std::uint16_t px = 0;
        std::uint16_t py = 0;
        if (ParseDoubledPoint(text, px, py))
        {
            *key.x = px;
            *key.y = py;
        }
    }

    ini.GetString(section, "NameAusrichtung", "l", text, sizeof text);
    text[sizeof text - 1] = '\0';
    out.nameAlignment = text[0];
    out.seaAlignment = static_cast<std::uint8_t>(ini.GetInt(section, "MeerAusrichtung", 0));
    out.byte20 = 0;
    out.byte22 = 0;
    return true;
}
} // namespace NStadtDaten
