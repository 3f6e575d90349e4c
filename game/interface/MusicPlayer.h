#pragma once

#include <cstdint>
#include <string>

// The game's music player, as far as the options talk to it: the volumes of the music stream, the effects and
// the samples (0 to 127). There is one, reached through g_pMusicPlayer; none while the program has no sound.
class MusicPlayer
{
public:
    virtual ~MusicPlayer() = default;

    virtual void SetStreamVolume(std::uint32_t volume) { m_streamVolume = volume; }
    virtual void SetEffectVolume(std::uint32_t volume) { m_effectVolume = volume; }
    virtual void SetSampleVolume(std::uint32_t volume) { m_sampleVolume = volume; }

    // A short sound on a sample channel (-1 any free one): the channel, or -2 when none plays it.
    virtual std::int32_t PlaySample(std::int32_t /*channel*/, const std::string& /*file*/, std::int32_t /*volume*/,
                                    std::int32_t /*pan*/, bool /*steal*/)
    {
        return -2;
    }

    std::uint32_t GetStreamVolume() const { return m_streamVolume; }
    std::uint32_t GetEffectVolume() const { return m_effectVolume; }
    std::uint32_t GetSampleVolume() const { return m_sampleVolume; }

private:
    std::uint32_t m_streamVolume = 0;
    std::uint32_t m_effectVolume = 0;
    std::uint32_t m_sampleVolume = 0;
};

extern MusicPlayer* g_pMusicPlayer;
