/*
 * Looks up a panel's numbered ship pictures once and then picks one by visibility alone, skipping
 * those the layout lacks.
 */
#include "ShipTypePictures.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"
#include "ScreenController.h"

#include <cstdio>

void BindShipTypePictures(const ScreenController& screen, const char* pattern, ShipTypePictureSet& pictures)
{
    for (std::size_t type = 0; type < pictures.size(); ++type)
    {
        char name[64];
        // The pattern needs one integer conversion: with "Ship_%02i", type 0 asks for "Ship_01"
        // and type 13 for "Ship_14".
        std::snprintf(name, sizeof name, pattern, static_cast<int>(type + 1));
        pictures[type] = screen.FindControl(name);
        if (pictures[type])
            pictures[type]->SetVisible(false);
    }
}

void ShowShipTypePicture(const ShipTypePictureSet& pictures, std::uint32_t type)
{
    for (std::size_t t = 0; t < pictures.size(); ++t)
        if (pictures[t])
            pictures[t]->SetVisible(t == type);
}
