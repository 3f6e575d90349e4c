#pragma once

// The seven parts the bars look up in the part map, as the tests draw them: solid colours side by side on one
// page.

#include <cstddef>
#include <cstdint>

// The parts' names and their place on the page "bars", side by side in this order.
struct SBarPart
{
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t colour;
};
inline constexpr SBarPart kBarParts[] = {
    {"imagesSD\\menu\\Konvoi_Zustand_Gruen.vyr", 8, 40, 0xFF00C000u},
    {"imagesSD\\menu\\Konvoi_Zustand_Rot.vyr", 8, 40, 0xFFC00000u},
    {"imagesSD\\menu\\SchTrans_Zustand_Gruen.vyr", 100, 10, 0xFF00A000u},
    {"imagesSD\\menu\\SchTrans_Zustand_Rot.vyr", 100, 10, 0xFFA00000u},
    {"imagesSD\\menu\\XP_Bubble.vyr", 10, 10, 0xFFFFFF00u},
    {"imagesSD\\menu\\XP_Bar_BG.vyr", 104, 8, 0xFF202020u},
    {"imagesSD\\menu\\XP_Bar.vyr", 100, 6, 0xFF2060E0u},
};
// Where a part's left edge lies on the page.
inline std::int32_t BarPartLeft(std::size_t index)
{
    std::int32_t left = 0;
    for (std::size_t i = 0; i < index; ++i)
        left += kBarParts[i].width;
    return left;
}
