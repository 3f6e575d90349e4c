#pragma once

// The minimap's six town symbols as the tests draw them: solid colours side by side on the page "minimap".

#include "GameTestPictures.h"

// Kinds 1 to 4, then the highlight and the blink.
inline const SSolidPart kTownParts[] = {
    {"imagesSD\\menu\\Minimap_Stadt.vyr", 5, 5, 0xFF804000u},
    {"imagesSD\\menu\\Minimap_Stadt_Mit_Lager.vyr", 5, 5, 0xFF805000u},
    {"imagesSD\\menu\\Minimap_GStadt.vyr", 7, 7, 0xFF806000u},
    {"imagesSD\\menu\\Minimap_GStadt_Mit_Lager.vyr", 7, 7, 0xFF807000u},
    {"imagesSD\\menu\\Minimap_Stadt_Highlight.vyr", 5, 5, 0xFFFFFF00u},
    {"imagesSD\\menu\\Minimap_Stadt_Blink.vyr", 5, 5, 0xFFFFFFFFu},
};
