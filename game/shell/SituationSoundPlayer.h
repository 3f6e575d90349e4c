#pragma once

#include <string>

// The player of situation sounds (the sounds of the game's situations on the map), as the missions use it. The
// shell installs one; until then g_pSituationSoundPlayer is null and nothing plays.
class SituationSoundPlayer
{
public:
    virtual ~SituationSoundPlayer() = default;
    // Plays only while situation sounds are enabled.
    virtual void PlayByName(const std::string& name) = 0;
    // Stops the current situation sound and marks the player suspended.
    virtual void Suspend() = 0;
    // Restarts the situation that played before.
    virtual void Resume() = 0;
};

inline SituationSoundPlayer* g_pSituationSoundPlayer = nullptr;
