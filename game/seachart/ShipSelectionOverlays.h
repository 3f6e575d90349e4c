#pragma once

// The 2D marks above the ships of the 3D sea scenes, one object for the whole program. The program resets it for
// every pass and clears it at the pass's end.
class ShipSelectionOverlays
{
public:
    static ShipSelectionOverlays& Get();

    // Switched off, with no overlay, until a scene switches it on.
    void Reset();
    // Every overlay goes.
    void Clear();
};
