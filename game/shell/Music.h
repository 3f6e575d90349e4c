#pragma once

#include "Miles.h"
#include "MusicPlayer.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CSoundSample;
}

// The game's one mixer over the sound system: four stream slots (0 the situation's music, 1 the mission script's,
// 2 a building's atmosphere, 3 event music) and sixteen sample channels for short sounds, with the volumes the
// options set (0 to 127), fades stepped by the frame time, and signals for finished sounds and fades. Slot and
// channel arguments take -1 for all of them (for PlayStream and PlaySample: any free one); others out of range are
// ignored. There is one, CMusicPlayer::Get(); the program installs it as g_pMusicPlayer.
class CMusicPlayer : public MusicPlayer
{
public:
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kSlots = 4;

    struct SChannel
    {
        NK2dLib::CSoundSample* sample = nullptr; // one count of the registry's, or none
        std::int32_t startTime = -1;             // the frame counter's total time at the start; -1 stopped
        std::uint8_t current = 0;
        std::uint8_t nominal = 100;
        std::uint8_t target = 100;
        bool playing = false;
    };

    struct SSlot
    {
        HSTREAM stream = nullptr;
        float nominal = 100.0f; // percent
        float fadeInTarget = 0.0f;
        float fadeOutTarget = 0.0f;
        float fadeInDuration = 0.0f; // ms
        float fadeOutDuration = 0.0f;
        float fadeInStep = 0.0f; // percent a ms
        float fadeOutStep = 0.0f;
        float current = 0.0f;
        bool active = false;
        bool pauseAfterFade = false;
    };

    static CMusicPlayer& Get();

    CMusicPlayer();
    ~CMusicPlayer() override;

    void Init();
    void Release();
    // One frame, by the frame counter's last frame time.
    void Update();

    void SetStreamVolume(std::uint32_t volume) override;
    void SetSampleVolume(std::uint32_t volume) override;
    // Ignored from 128 on.
    void SetEffectVolume(std::uint32_t volume) override;

    // The file's length in ms; 0 when it cannot be opened as a stream.
    std::int32_t GetStreamLength(const std::string& file);
    // The volume (0 to 255) is taken as percent. The slot, or -2 when it is busy, none is free or the file does not
    // open.
    std::int32_t PlayStream(std::int32_t slot, const std::string& file, std::uint32_t volume, bool loop);
    void StopStream(std::int32_t slot);
    void FadeStreamIn(std::int32_t slot, float target, float duration);
    void FadeStreamOut(std::int32_t slot, float target, float duration);
    // Pausing fades to 0 first; resuming fades back to the nominal volume.
    void PauseStreams(std::int32_t slot, bool pause, float duration);

    // The channel, or -2 when the given one is out of range or, with -1, none is free (and stealing is not asked
    // for: then the one started last is taken). A file that does not load throws the registry's exception.
    std::int32_t PlaySample(std::int32_t channel, const std::string& file, std::int32_t volume, std::int32_t pan,
                            bool steal) override;
    // The sample stops; the channel keeps its reference.
    void StopSample(std::int32_t channel);
    void SetSamplePan(std::int32_t channel, std::int32_t pan);
    void SetSampleVolumeNow(std::int32_t channel, std::int32_t volume);
    void FadeSampleTo(std::int32_t channel, std::int32_t volume, bool now);
    bool IsSampleDone(std::int32_t channel) const;
    bool IsStreamDone(std::int32_t slot) const;

    // The channel's sample at sample volume × volume ÷ 127, straight on its handle.
    void ApplySampleVolume(std::int32_t channel, std::int32_t volume);
    // Capped at 100 and at the slot's nominal volume; slots 0 and 1 scale by the music volume, 2 and 3 by the
    // effect volume.
    void ApplyStreamVolume(std::int32_t slot, float volume);

    std::int32_t GetStreamStartVolume() const { return m_streamStartVolume; }
    void SetStreamStartVolume(std::int32_t volume) { m_streamStartVolume = volume; }
    bool IsSilent() const { return m_silent; }
    bool IsFadeRequested() const { return m_fadeRequested; }
    void SetFadeRequested(bool requested) { m_fadeRequested = requested; }

    const SChannel& GetChannel(std::int32_t channel) const { return m_channels[static_cast<std::size_t>(channel)]; }
    const SSlot& GetSlot(std::int32_t slot) const { return m_slots[static_cast<std::size_t>(slot)]; }

    SigC::Signal<void, std::int32_t> SampleFinished;
    SigC::Signal<void, std::int32_t> SampleFadeFinished;
    SigC::Signal<void, std::int32_t> StreamFinished;
    // The slot, and whether the fade was a fade-out.
    SigC::Signal<void, std::int32_t, bool> StreamFadeFinished;

private:
    bool StreamFinishedNow(const SSlot& slot) const;
    bool SampleFinishedNow(const SChannel& channel) const;
    void ReleaseSample(SChannel& channel);
    void CloseStream(SSlot& slot);
    void UpdateSlot(std::int32_t index, std::uint32_t frameTime);

    std::array<SChannel, kChannels> m_channels;
    std::array<SSlot, kSlots> m_slots;
    std::int32_t m_streamStartVolume = 0;
    bool m_silent = true;
    bool m_fadeRequested = false;
};
