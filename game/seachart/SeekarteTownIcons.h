#pragma once

// The shared pictures of the town markers on the sea chart (buttons, events, mission markers, flags, settlers,
// wares), one set for the whole program: the in-game controller makes it when it connects and deletes it when it
// disconnects. Its parts come with the town markers.
class SeekarteTownIcons
{
public:
    SeekarteTownIcons() = default;
    SeekarteTownIcons(const SeekarteTownIcons&) = delete;
    SeekarteTownIcons& operator=(const SeekarteTownIcons&) = delete;
};

// The set while the controller is connected, else null.
extern SeekarteTownIcons* g_pSeekarteTownIcons;
