#pragma once

#include "dsound.h"

#include <memory>
#include <set>

class CDirectSoundBuffer;

// What a DirectSound device and everything made on it share: the count on the process's OpenAL context,
// the primary buffer's master volume and format, and the listener. Buffers keep it alive, so a buffer
// plays on after its device has gone, and the context closes only when the last of them lets go.
class CSoundCore
{
public:
    // Null when no sound output can be opened.
    static std::shared_ptr<CSoundCore> Open();
    ~CSoundCore();
    CSoundCore(const CSoundCore&) = delete;
    CSoundCore& operator=(const CSoundCore&) = delete;

    LONG MasterVolume() const { return m_masterVolume; }
    float MasterGain() const;
    void SetMasterVolume(LONG volume);

    const WAVEFORMATEX& PrimaryFormat() const { return m_primaryFormat; }
    void SetPrimaryFormat(const WAVEFORMATEX& format) { m_primaryFormat = format; }

    const DS3DLISTENER& Listener() const { return m_listener; }
    void SetListener(const DS3DLISTENER& listener);

    void Register(CDirectSoundBuffer* buffer) { m_buffers.insert(buffer); }
    void Unregister(CDirectSoundBuffer* buffer) { m_buffers.erase(buffer); }
    // Takes the OpenAL sources back from buffers that have played to their end.
    void ReclaimSources();
    bool AnyPlaying();

private:
    CSoundCore();

    LONG m_masterVolume = DSBVOLUME_MAX;
    WAVEFORMATEX m_primaryFormat;
    DS3DLISTENER m_listener;
    std::set<CDirectSoundBuffer*> m_buffers;
};

namespace NDSound
{
// Gain of a level in hundredths of a decibel; DSBVOLUME_MIN and below are silent.
float LevelGain(LONG hundredthsOfDecibel);
bool IsKnownAlgorithm(const GUID& algorithm);
// A PCM format that buffers and the primary buffer take: 8 or 16 bits, mono or stereo, a rate DirectSound
// allows, a block alignment that fits them.
bool IsPlayableFormat(const WAVEFORMATEX& format);
} // namespace NDSound
