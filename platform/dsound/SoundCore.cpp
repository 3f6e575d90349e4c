/*
 * Holds what a device and its buffers share, and pushes master volume and listener settings out to
 * OpenAL. Open must succeed first, because it acquires the OpenAL context that the al calls here
 * work on, and the destructor gives it back. A new volume or listener is stored before the
 * registered buffers are told to apply it. The free functions at the end turn levels into gains
 * and check formats and algorithm GUIDs.
 */
#include "SoundCore.h"

#include "DirectSoundBuffer.h"
#include "OpenAl.h"

#include <AL/al.h>

#include <cmath>
#include <vector>

namespace
{
// Metres a second, which OpenAL divides by the units per metre.
constexpr float kSpeedOfSound = 343.3f;

DS3DLISTENER DefaultListener()
{
    DS3DLISTENER listener = {};
    listener.dwSize = sizeof(DS3DLISTENER);
    listener.vOrientFront = {0.0f, 0.0f, 1.0f};
    listener.vOrientTop = {0.0f, 1.0f, 0.0f};
    listener.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
    listener.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
    listener.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
    return listener;
}
} // namespace

std::shared_ptr<CSoundCore> CSoundCore::Open()
{
    if (!NOpenAl::Acquire())
        return nullptr;
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<CSoundCore> core(new CSoundCore);
    // DirectSound's distance model; the 2D library's samples, at distance 1 and head-relative, keep their level.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Passing the member to its own setter changes nothing stored; it sends the defaults to
    // OpenAL.
    core->SetListener(core->m_listener);
    return core;
}

// DirectSound's primary buffer starts at 22,050 Hz, 8 bits, stereo.
CSoundCore::CSoundCore() : m_primaryFormat{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0}, m_listener(DefaultListener()) {}

CSoundCore::~CSoundCore()
{
    NOpenAl::Release();
}

float CSoundCore::MasterGain() const
{
    return NDSound::LevelGain(m_masterVolume);
}

void CSoundCore::SetMasterVolume(LONG volume)
{
    m_masterVolume = volume;
    for (CDirectSoundBuffer* buffer : m_buffers)
        buffer->ApplyGain();
}

void CSoundCore::SetListener(const DS3DLISTENER& listener)
{
    m_listener = listener;
    // DirectSound's coordinates are left-handed, OpenAL's right-handed: z turns round.
    alListener3f(AL_POSITION, listener.vPosition.x, listener.vPosition.y, -listener.vPosition.z);
    alListener3f(AL_VELOCITY, listener.vVelocity.x, listener.vVelocity.y, -listener.vVelocity.z);
    const ALfloat orientation[6] = {listener.vOrientFront.x, listener.vOrientFront.y, -listener.vOrientFront.z,
                                    listener.vOrientTop.x,   listener.vOrientTop.y,   -listener.vOrientTop.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(listener.flDopplerFactor);
    // At half a metre per unit this gives 343.3 / 0.5 = 686.6 units a second; the factor must not
    // be zero.
    alSpeedOfSound(kSpeedOfSound / listener.flDistanceFactor);
    // OpenAL keeps rolloff on sources, not on the listener, so the factor is not set above.
    for (CDirectSoundBuffer* buffer : m_buffers)
        buffer->ApplyListener();
}

void CSoundCore::ReclaimSources()
{
    // The copy keeps the loop valid if a Refresh changes the set.
    const std::vector<CDirectSoundBuffer*> buffers(m_buffers.begin(), m_buffers.end());
    for (CDirectSoundBuffer* buffer : buffers)
        buffer->Refresh();
}

bool CSoundCore::AnyPlaying()
{
    ReclaimSources();
    for (CDirectSoundBuffer* buffer : m_buffers)
        if (buffer->IsPlaying())
            return true;
    return false;
}

namespace NDSound
{
float LevelGain(LONG hundredthsOfDecibel)
{
    // The formula alone would still give 0.00001 at -10000, not silence.
    if (hundredthsOfDecibel <= DSBVOLUME_MIN)
        return 0.0f;
    // Twenty decibels are a factor of ten in amplitude: -2000 gives 0.1.
    return std::pow(10.0f, static_cast<float>(hundredthsOfDecibel) / 2000.0f);
}

bool IsKnownAlgorithm(const GUID& algorithm)
{
    return algorithm == GUID_NULL || algorithm == DS3DALG_NO_VIRTUALIZATION || algorithm == DS3DALG_HRTF_FULL ||
           algorithm == DS3DALG_HRTF_LIGHT;
}

bool IsPlayableFormat(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
           format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
           format.nSamplesPerSec >= DSBFREQUENCY_MIN && format.nSamplesPerSec <= DSBFREQUENCY_MAX;
}
} // namespace NDSound
