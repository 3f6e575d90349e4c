#pragma once

#include <array>
#include <cstdint>

namespace NK2dLib
{
class CDrawable;
}
class ScreenController;

// The fourteen ship-type pictures of a panel, one per type, named by the pattern with the type + 1.
using ShipTypePictureSet = std::array<NK2dLib::CDrawable*, 14>;

// Each one the layout holds, hidden; a missing one stays null.
void BindShipTypePictures(const ScreenController& screen, const char* pattern, ShipTypePictureSet& pictures);
// The type's picture shown and the others hidden; a type outside 0 to 13 hides all.
void ShowShipTypePicture(const ShipTypePictureSet& pictures, std::uint32_t type);
