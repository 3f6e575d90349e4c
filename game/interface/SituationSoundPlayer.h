#pragma once

#include <cstdint>
#include <string>

// The situation sound player as the game's core reaches it: the mission scripts' music and the sea battle's
// sounds. The program installs its player in g_pSituationSoundPlayer; while it is null (headless runs, tests of
// the core) every such call is skipped.
class SituationSoundPlayer
{
public:
    virtual ~SituationSoundPlayer() = default;

    // Plays the file as the script's music, only while a script holds the music; true when it plays.
    virtual bool PlayScriptMusic(const std::string& file) = 0;
    // A script takes the music: the situation's music stops until the script gives it back.
    virtual void BeginScriptMusic() = 0;
    // The script gives the music back to the situation it left.
    virtual void EndScriptMusic() = 0;
    // A battle sound of an effect kind at a volume in percent and a pan (0 to 127): the battle channel it plays
    // on, or -2 when none is free or the kind has no sound.
    virtual std::int32_t PlayBattleSound(std::uint32_t kind, std::uint32_t volume, std::uint32_t pan) = 0;
    virtual void PlayBoardingSound(std::uint32_t pan) = 0;

    // The front end's music: the file on the music's stream at the options' volume, faded in; the mode true
    // keeps it playing as the menu's, false gives the music back to the situation; the stop ends it.
    virtual void PlayMusicFile(const std::string& /*file*/) {}
    virtual void SetMusicMode(bool /*menu*/) {}
    virtual void StopMenuMusic() {}
};

inline SituationSoundPlayer* g_pSituationSoundPlayer = nullptr;
