#pragma once

// The engine's DirectSound device, its primary buffer and 3D listener, and a ring of voices for sounds that are
// played and forgotten: each new sound takes the next voice and cuts off what that voice played before. The
// sea scene reaches it through the pointer the engine hands over and calls only its virtual operations.

#include "Win32Types.h"
#include "dsound.h"

#include <vector>

class CListener;
class CResrcSound;

class CSoundManager
{
public:
    // A sound resource and the index of the resource's buffer that plays it. In the ring a voice holds one
    // reference on its resource; a voice never used holds none.
    struct SVoice
    {
        CResrcSound* sound = nullptr;
        unsigned index = 0;
    };

    // Without a device and without voices until Initialize.
    CSoundManager() = default;
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // The voices whose sound is playing.
    virtual unsigned PlayingCount();
    // Opens DirectSound on the device (the default one for null), with its primary buffer and listener in the
    // engine-wide holders, and makes a ring of that many empty voices. The primary buffer takes the format, or
    // 22,050 Hz 16-bit stereo PCM for null. A device, level or primary buffer that fails throws.
    virtual void Initialize(HWND window, unsigned voiceCount, unsigned long cooperativeLevel,
                            const WAVEFORMATEX* format, GUID* device);
    // Hundredths of a decibel, 0 being full volume; DSERR_INVALIDCALL before Initialize.
    virtual HRESULT SetMasterVolume(long volume);
    // 0 before Initialize.
    virtual long MasterVolume();
    // Plays the sound once on the next voice of the ring, stopping that voice's sound; returns the result of
    // the play. A ring without voices plays nothing (DSERR_INVALIDCALL); a null sound throws NULL_POINTER_USAGE.
    virtual HRESULT Play(const SVoice& sound);
    // Places the listener and the sources in its range.
    virtual void Update3D(CListener* listener);
    // INDEX_OUT_OF_RANGE at or beyond the voice count.
    virtual SVoice* Voice(unsigned index);
    // Gives every voice's sound back; the DirectSound objects stay in their holders for the engine's exit.
    virtual ~CSoundManager();

    unsigned VoiceCount() const { return static_cast<unsigned>(m_voices.size()); }

    // What the primary buffer takes when Initialize is given no format.
    static const WAVEFORMATEX kDefaultPrimaryFormat;

private:
    void ReleaseVoices();

    std::vector<SVoice> m_voices;
    // The voice used last; the first sound goes to voice 1 of the ring.
    unsigned m_ringPosition = 0;
};
