#pragma once

#include "ResourceRef.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
// One laid-out piece of a rich text: a run of text in one style, or a graphic named by its screen file, with
// its place in the box. A copy takes its own count of the font.
class CTextPiece
{
public:
    enum EFlowMode : std::int32_t
    {
        FLOW_NORMAL = 1,
        FLOW_WITH_TEXT = 2,
        FLOW_NO_HEIGHT = 3,
        FLOW_BACKGROUND = 4,
        FLOW_BASELINE = 5,
    };
    static constexpr std::uint8_t kGraphic = 1;
    static constexpr std::uint8_t kBackground = 4;

    bool IsGraphic() const { return (flags & kGraphic) != 0; }
    bool IsBackground() const { return (flags & kBackground) != 0; }

    std::u16string text;
    CResourceRef font;
    std::int32_t horizontalAlignment = 0;
    std::uint32_t textColour = 0;
    std::uint32_t shadowColour = 0;
    std::int32_t shadowType = 0;
    CScreenRect rect;
    std::string name;
    std::int32_t flowMode = FLOW_NORMAL;
    std::int16_t backgroundBottom = 0;
    std::int16_t backgroundTop = 0;
    std::int16_t line = 0;
    std::int16_t shadowSize = 0;
    std::uint8_t flags = 0;
};
} // namespace NK2dLib
