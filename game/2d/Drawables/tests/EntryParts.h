#pragma once

// The parts the ship and captain entries and the dice look up in the part map, as the tests draw them: solid
// colours side by side on two pages, "entries" and the ships' pictures on "ships".

#include "GameTestPictures.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SEntryPart
{
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t colour;
};

inline const std::string kMenu = "imagesSD\\menu\\";

// Indices into EntryParts().
enum EEntryPart : std::size_t
{
    PART_NORMAL,
    PART_HOVER,
    PART_PRESSED,
    PART_BALL,
    PART_GREEN,
    PART_RED,
    PART_PLATE,
    // Ranks 0 to 4 follow, then the faces 1 to 6.
    PART_RANK0,
    PART_FACE1 = PART_RANK0 + 5,
    PART_COUNT = PART_FACE1 + 6,
};

// The ship picture of type t (0 to 11) is 30 + 2t wide and 12 + t high.
inline std::int32_t ShipPictureWidth(int type)
{
    return 30 + 2 * type;
}
inline std::int32_t ShipPictureHeight(int type)
{
    return 12 + type;
}
inline std::uint32_t ShipPictureColour(int type)
{
    return 0xFF000000u | static_cast<std::uint32_t>(0x20 + 16 * type) << 8 | 0x80u;
}
// Rank r's insignia is 14 + 2r wide (rank 3: 20) and 16 high.
inline std::int32_t RankWidth(int rank)
{
    return 14 + 2 * rank;
}
// The faces' colours: face f is (f x 40) red on blue.
inline std::uint32_t FaceColour(int face)
{
    return 0xFF0000C0u | static_cast<std::uint32_t>(40 * face) << 16;
}

inline const std::vector<SEntryPart>& EntryParts()
{
    static const std::vector<SEntryPart> parts = []
    {
        std::vector<SEntryPart> p = {
            {kMenu + "SchTrans_Button_Normal.vyr", 116, 42, 0xFF604020u},
            {kMenu + "SchTrans_Button_Hover.vyr", 116, 42, 0xFF806040u},
            {kMenu + "SchTrans_Button_Pressed.vyr", 116, 42, 0xFFA08060u},
            {kMenu + "SchTrans_Kanonenkugel.vyr", 10, 10, 0xFF303030u},
            {kMenu + "Konvoi_Zustand_Gruen.vyr", 8, 40, 0xFF00C000u},
            {kMenu + "Konvoi_Zustand_Rot.vyr", 8, 40, 0xFFC00000u},
            {kMenu + "SchTrans_Kaptiaen_Name_BG1.vyr", 150, 24, 0xFFE0D0A0u},
        };
        const char* const ranks[] = {"011", "021", "031", "043", "05"};
        for (int r = 0; r < 5; ++r)
            p.push_back({kMenu + "SchTrans_Kapitaen_Rang_" + ranks[r] + ".vyr", RankWidth(r), 16,
                         0xFF000000u | static_cast<std::uint32_t>(0x202000u * (r + 1))});
        for (int f = 1; f <= 6; ++f)
            p.push_back({kMenu + "Wuerfel_" + std::to_string(f) + ".vyr", 24, 24, FaceColour(f)});
        return p;
    }();
    return parts;
}

inline std::string ShipPictureName(int type)
{
    return kMenu + "SchTrans_Schiffstyp_" + (type < 9 ? "0" : "") + std::to_string(type + 1) + ".vyr";
}

// Where a part's left edge lies on its page.
inline std::int32_t EntryPartLeft(std::size_t index)
{
    std::int32_t left = 0;
    for (std::size_t i = 0; i < index; ++i)
        left += EntryParts()[i].width;
    return left;
}
inline std::int32_t ShipPictureLeft(int type)
{
    std::int32_t left = 0;
    for (int t = 0; t < type; ++t)
        left += ShipPictureWidth(t);
    return left;
}

// Both pages written and their part maps loaded.
inline void WriteEntryPages()
{
    std::vector<SSolidPart> parts;
    for (const SEntryPart& part : EntryParts())
        parts.push_back({part.name, part.width, part.height, part.colour});
    WriteSolidPage("entries", parts);
    std::vector<SSolidPart> ships;
    for (int type = 0; type < 12; ++type)
        ships.push_back(
            {ShipPictureName(type), ShipPictureWidth(type), ShipPictureHeight(type), ShipPictureColour(type)});
    WriteSolidPage("ships", ships);
}
