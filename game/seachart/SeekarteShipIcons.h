#pragma once

// The shared pictures of the convoy markers on the sea chart and the minimaps, one set for the whole program: the
// in-game controller makes it when it connects and deletes it when it disconnects. Its pages come with the convoy
// markers.
class SeekarteShipIcons
{
public:
    SeekarteShipIcons() = default;
    SeekarteShipIcons(const SeekarteShipIcons&) = delete;
    SeekarteShipIcons& operator=(const SeekarteShipIcons&) = delete;
};

// The set while the controller is connected, else null.
extern SeekarteShipIcons* g_pSeekarteShipIcons;
