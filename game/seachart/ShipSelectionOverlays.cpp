#include "ShipSelectionOverlays.h"

ShipSelectionOverlays& ShipSelectionOverlays::Get()
{
    static ShipSelectionOverlays overlays;
    return overlays;
}

// The overlays come with the scenes' ships; until then there are none to reset or clear.
void ShipSelectionOverlays::Reset() {}
void ShipSelectionOverlays::Clear() {}
