/*
 * Plays secondary buffers through OpenAL sources that are held only while sound runs. Start
 * creates the sources and plays from m_position, FreeSources gives them back, and a source count
 * of zero is what "not playing" means here. OpenAL ends a sound without telling anyone, so the
 * calls that ask for or change the playing state run Refresh first to notice it. Setters store
 * their value and then push it to the sources in use; Start pushes the stored values again to new
 * ones. Samples belong to CSoundData, which duplicates share.
 */
#include "DirectSoundBuffer.h"

#include "SoundCore.h"
#include "SoundData.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// DSBCAPS_CTRLFX is not in the set because Create refuses it earlier with its own error code.
constexpr DWORD kAcceptedBufferFlags = DSBCAPS_STATIC | DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRL3D |
                                       DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                       DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS |
                                       DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_MUTE3DATMAXDISTANCE | DSBCAPS_LOCDEFER;
// DSBPLAY_LOOPING and the voice-management flags, which name hardware voices this layer has not.
constexpr DWORD kAcceptedPlayFlags = 0x3F;

// Position and velocity stay zero from the initialiser. dwSize must be filled in because
// GetAllParameters copies the whole record out, and SetAllParameters refuses one with another
// size.
DS3DBUFFER Default3D()
{
    DS3DBUFFER parameters = {};
    parameters.dwSize = sizeof(DS3DBUFFER);
    parameters.dwInsideConeAngle = DS3D_DEFAULTCONEANGLE;
    parameters.dwOutsideConeAngle = DS3D_DEFAULTCONEANGLE;
    parameters.vConeOrientation = {0.0f, 0.0f, 1.0f};
    parameters.lConeOutsideVolume = DS3D_DEFAULTCONEOUTSIDEVOLUME;
    parameters.flMinDistance = DS3D_DEFAULTMINDISTANCE;
    parameters.flMaxDistance = DS3D_DEFAULTMAXDISTANCE;
    parameters.dwMode = DS3DMODE_NORMAL;
    return parameters;
}

bool FiniteVector(const D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The angles are unsigned, so only upper limits are tested. The distances need isfinite beside the
// sign test, since infinity would pass the latter.
bool Valid3D(const DS3DBUFFER& p)
{
    return FiniteVector(p.vPosition) && FiniteVector(p.vVelocity) && FiniteVector(p.vConeOrientation) &&
           p.dwInsideConeAngle <= DS3D_MAXCONEANGLE && p.dwOutsideConeAngle <= DS3D_MAXCONEANGLE &&
           p.dwInsideConeAngle <= p.dwOutsideConeAngle && p.lConeOutsideVolume >= DSBVOLUME_MIN &&
           p.lConeOutsideVolume <= DSBVOLUME_MAX && std::isfinite(p.flMinDistance) && p.flMinDistance >= 0.0f &&
           std::isfinite(p.flMaxDistance) && p.flMaxDistance >= 0.0f && p.dwMode <= DS3DMODE_DISABLE;
}
} // namespace

HRESULT CDirectSoundBuffer::Create(const std::shared_ptr<CSoundCore>& core, const DSBUFFERDESC& description,
                                   IDirectSoundBuffer** buffer)
{
    const DWORD flags = description.dwFlags;
    if (flags & DSBCAPS_CTRLFX)
        return DSERR_UNSUPPORTED; // no effect objects on this layer
    // Asking for hardware and software at once is a contradiction; asking for neither is accepted.
    if ((flags & ~kAcceptedBufferFlags) || ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE)))
        return DSERR_INVALIDPARAM;
    // The format pointer has to be tested before the reference below is bound to it.
    if (!description.lpwfxFormat || description.dwBufferBytes < DSBSIZE_MIN || description.dwBufferBytes > DSBSIZE_MAX)
        return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& format = *description.lpwfxFormat;
    if (!NDSound::IsPlayableFormat(format))
        return DSERR_BADFORMAT;
    // As DirectSound: a 3D buffer is mono and has no pan.
    if ((flags & DSBCAPS_CTRL3D) && (format.nChannels != 1 || (flags & DSBCAPS_CTRLPAN)))
        return DSERR_INVALIDPARAM;
    if (!NDSound::IsKnownAlgorithm(description.guid3DAlgorithm))
        return DSERR_INVALIDPARAM;
    auto data = std::make_shared<CSoundData>(core, format, description.dwBufferBytes);
    *buffer = static_cast<IDirectSoundBuffer8*>(new CDirectSoundBuffer(core, std::move(data), flags));
    return DS_OK;
}

CDirectSoundBuffer::CDirectSoundBuffer(std::shared_ptr<CSoundCore> core, std::shared_ptr<CSoundData> data, DWORD flags)
    : m_core(std::move(core)), m_data(std::move(data)), m_flags(flags), m_3d(Default3D())
{
    // The core and the samples keep a bare pointer to this object, so both entries must be removed
    // in the destructor. The shared pointers held here keep the two alive until then.
    m_core->Register(this);
    m_data->Users().insert(this);
}

CDirectSoundBuffer::~CDirectSoundBuffer()
{
    // Sources go first, because they still hold OpenAL buffers that belong to the samples. The
    // members m_data and m_core are released only after this body has run.
    FreeSources();
    m_data->Users().erase(this);
    m_core->Unregister(this);
}

HRESULT CDirectSoundBuffer::Duplicate(IDirectSoundBuffer** duplicate)
{
    // Both objects use the same m_data, so bytes written through one are heard through the other.
    // Position, looping and lock count are not copied: the duplicate begins stopped at byte 0,
    // with one reference for the caller.
    auto* copy = new CDirectSoundBuffer(m_core, m_data, m_flags);
    copy->m_volume = m_volume;
    copy->m_pan = m_pan;
    copy->m_frequency = m_frequency;
    copy->m_3d = m_3d;
    *duplicate = static_cast<IDirectSoundBuffer8*>(copy);
    return DS_OK;
}

HRESULT CDirectSoundBuffer::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IUnknown is answered through the same base each time, as COM identity requires. The 3D
    // interface is another base of this one object and shares its reference count.
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8)
        *object = static_cast<IDirectSoundBuffer8*>(this);
    else if (riid == IID_IDirectSound3DBuffer8 && Is3D())
        *object = static_cast<IDirectSound3DBuffer8*>(this);
    else if (riid == IID_IDirectSoundNotify8)
        return E_NOTIMPL; // notifications are not offered
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CDirectSoundBuffer::AddRef()
{
    return ++m_references;
}

ULONG CDirectSoundBuffer::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

DWORD CDirectSoundBuffer::BlockAlign() const
{
    return m_data->Format().nBlockAlign;
}

DWORD CDirectSoundBuffer::OriginalRate() const
{
    return m_data->Format().nSamplesPerSec;
}

DWORD CDirectSoundBuffer::PlayPosition() const
{
    // Without sources the stored m_position is the answer, so a caller that wants the live
    // position must ask before FreeSources.
    if (!m_sourceCount)
        return m_position;
    ALint frame = 0;
    alGetSourcei(m_sources[0], AL_SAMPLE_OFFSET, &frame);
    // OpenAL counts frames and DirectSound counts bytes: frame 1000 of 16-bit stereo, at 4 bytes a
    // frame, is byte 4000. A result at or past the end becomes 0, keeping the position a valid
    // offset.
    const DWORD position = static_cast<DWORD>(std::max(frame, 0)) * BlockAlign();
    return position < m_data->Size() ? position : 0;
}

void CDirectSoundBuffer::Refresh()
{
    if (!m_sourceCount)
        return;
    // Starting from AL_STOPPED means a query that writes nothing counts as ended. This class frees
    // sources instead of pausing them, so a state other than AL_PLAYING means the sound is over; a
    // looping source stays in AL_PLAYING.
    ALint state = AL_STOPPED;
    alGetSourcei(m_sources[0], AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return;
    // Played to its end: a later Play starts from the beginning, as DirectSound's does.
    FreeSources();
    m_position = 0;
}

// Must be called with no sources held, or their names would be overwritten and lost. It reads
// m_position and m_looping, so callers set both beforehand.
HRESULT CDirectSoundBuffer::Start()
{
    const int count = Is3D() ? 1 : 2;
    // A plain buffer takes two sources, even for mono samples, because pan is made from separate
    // left and right gains. A zero name means the samples could not be put into an OpenAL buffer.
    const ALuint buffers[2] = {Is3D() ? m_data->Mono() : m_data->Left(), Is3D() ? 0 : m_data->Right()};
    if (!buffers[0] || (count == 2 && !buffers[1]))
        return DSERR_OUTOFMEMORY;
    // OpenAL keeps an error until it is read, so an old one is cleared here lest it be taken for a
    // failure of alGenSources.
    alGetError();
    alGenSources(count, m_sources);
    if (alGetError() != AL_NO_ERROR)
    {
        // Buffers that played to their end still hold theirs until someone asks after them.
        m_core->ReclaimSources();
        // One more try after the reclaim. A failed alGenSources creates no sources, so there is
        // nothing to give back in between.
        alGenSources(count, m_sources);
        if (alGetError() != AL_NO_ERROR)
        {
            m_sources[0] = m_sources[1] = 0;
            return DSERR_OUTOFMEMORY;
        }
    }
    // The count must be set before the Apply calls below, which do nothing while it is zero.
    m_sourceCount = count;
    const ALint frame = static_cast<ALint>(m_position / BlockAlign());
    for (int i = 0; i < count; ++i)
    {
        const ALuint source = m_sources[i];
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[i]));
        alSourcei(source, AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
        if (!Is3D())
        {
            // Fixed at the listener with no rolloff, a plain sound is untouched by listener moves,
            // and gain alone sets its loudness.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
    }
    ApplyGain();
    ApplyPitch();
    Apply3D();
    // An offset applies to the attached buffer, so it is set after AL_BUFFER, and before playing
    // so that the first sample heard is the one at m_position.
    for (int i = 0; i < count; ++i)
        alSourcei(m_sources[i], AL_SAMPLE_OFFSET, frame);
    // Both sides start in the same mix, so they stay sample for sample together.
    alSourcePlayv(count, m_sources);
    // One test covers the whole set-up since the sources were made. FreeSources leaves m_position
    // alone, so a later Play can try again from the same place.
    if (alGetError() != AL_NO_ERROR)
    {
        FreeSources();
        return DSERR_GENERIC;
    }
    return DS_OK;
}

void CDirectSoundBuffer::FreeSources()
{
    if (!m_sourceCount)
        return;
    // Sources let go of their buffers before they are deleted, since OpenAL refuses to refill or
    // delete a buffer that a source still holds. The position is not saved here; that is the
    // caller's part.
    alSourceStopv(m_sourceCount, m_sources);
    for (int i = 0; i < m_sourceCount; ++i)
        alSourcei(m_sources[i], AL_BUFFER, 0);
    alDeleteSources(m_sourceCount, m_sources);
    m_sources[0] = m_sources[1] = 0;
    m_sourceCount = 0;
}

bool CDirectSoundBuffer::Detach()
{
    // Refresh keeps a sound that has already ended from being counted as playing and restarted by
    // Reattach.
    Refresh();
    m_wasPlaying = m_sourceCount != 0;
    if (m_wasPlaying)
    {
        // The position is read while the sources still exist; after FreeSources only the stored
        // value would come back.
        m_position = PlayPosition();
        FreeSources();
    }
    return m_wasPlaying;
}

void CDirectSoundBuffer::Reattach()
{
    // Restarts only what Detach stopped, from the position it saved and with the same looping.
    // Clearing the flag makes a second call do nothing.
    if (m_wasPlaying)
        Start();
    m_wasPlaying = false;
}

// True when a 3D buffer with DSBCAPS_MUTE3DATMAXDISTANCE lies beyond its maximum distance. In
// normal mode the distance is taken from the listener; in head-relative mode the position already
// is that offset. With the listener at (10, 0, 0) and the sound at (13, 4, 0) the distance is 5:
// muted for a maximum of 4, but not for one of 5.
bool CDirectSoundBuffer::Muted() const
{
    if (!(m_flags & DSBCAPS_MUTE3DATMAXDISTANCE) || m_3d.dwMode == DS3DMODE_DISABLE)
        return false;
    D3DVECTOR offset = m_3d.vPosition;
    if (m_3d.dwMode == DS3DMODE_NORMAL)
    {
        const D3DVECTOR& ear = m_core->Listener().vPosition;
        offset = {offset.x - ear.x, offset.y - ear.y, offset.z - ear.z};
    }
    return std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z) > m_3d.flMaxDistance;
}

void CDirectSoundBuffer::ApplyGain()
{
    if (!m_sourceCount)
        return;
    // The buffer's own level is multiplied by the primary buffer's, so this must run again when
    // either changes.
    const float gain = NDSound::LevelGain(m_volume) * m_core->MasterGain();
    if (Is3D())
    {
        alSourcef(m_sources[0], AL_GAIN, Muted() ? 0.0f : gain);
        return;
    }
    // DirectSound's pan attenuates only the far side, by the pan's hundredths of a decibel.
    const float left = m_pan > 0 ? NDSound::LevelGain(-m_pan) : 1.0f;
    // A pan of -1000 leaves the left side at full gain and gives the right LevelGain(-1000). A
    // positive pan is negated above because levels run from zero downwards.
    const float right = m_pan < 0 ? NDSound::LevelGain(m_pan) : 1.0f;
    alSourcef(m_sources[0], AL_GAIN, gain * left);
    alSourcef(m_sources[1], AL_GAIN, gain * right);
}

void CDirectSoundBuffer::ApplyPitch()
{
    // DSBFREQUENCY_ORIGINAL is zero and must be replaced by the real rate, or the pitch would be
    // zero. A 22050 Hz sound set to 44100 gets pitch 2.0 and plays twice as fast.
    const DWORD rate = m_frequency == DSBFREQUENCY_ORIGINAL ? OriginalRate() : m_frequency;
    const float pitch = static_cast<float>(rate) / static_cast<float>(OriginalRate());
    for (int i = 0; i < m_sourceCount; ++i)
        alSourcef(m_sources[i], AL_PITCH, pitch);
}

void CDirectSoundBuffer::Apply3D()
{
    if (!m_sourceCount || !Is3D())
        return;
    const ALuint source = m_sources[0];
    const DS3DBUFFER& p = m_3d;
    // Head-relative and disabled modes both place the source relative to the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, p.dwMode == DS3DMODE_NORMAL ? AL_FALSE : AL_TRUE);
    if (p.dwMode == DS3DMODE_DISABLE)
    {
        // The mode can change while the sound plays, so values left by an earlier 3D setting are
        // reset one by one. With no direction the cone has no effect and can stay as it was.
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        return;
    }
    // DirectSound's left-handed coordinates in OpenAL's right-handed ones: z turns round.
    alSource3f(source, AL_POSITION, p.vPosition.x, p.vPosition.y, -p.vPosition.z);
    alSource3f(source, AL_VELOCITY, p.vVelocity.x, p.vVelocity.y, -p.vVelocity.z);
    // A zero direction is how OpenAL marks a source that sounds equally in all directions, so
    // full-circle cones use it.
    const bool everywhere = p.dwInsideConeAngle >= 360 && p.dwOutsideConeAngle >= 360;
    if (everywhere)
        alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
    else
        alSource3f(source, AL_DIRECTION, p.vConeOrientation.x, p.vConeOrientation.y, -p.vConeOrientation.z);
    alSourcef(source, AL_CONE_INNER_ANGLE, static_cast<float>(p.dwInsideConeAngle));
    alSourcef(source, AL_CONE_OUTER_ANGLE, static_cast<float>(p.dwOutsideConeAngle));
    alSourcef(source, AL_CONE_OUTER_GAIN, NDSound::LevelGain(p.lConeOutsideVolume));
    // Both are OpenAL's inverse clamped distance model, which is DirectSound's.
    alSourcef(source, AL_REFERENCE_DISTANCE, p.flMinDistance);
    alSourcef(source, AL_MAX_DISTANCE, p.flMaxDistance);
    // DirectSound keeps rolloff on the listener and OpenAL on each source, so a listener change
    // has to be carried to the sources by ApplyListener.
    alSourcef(source, AL_ROLLOFF_FACTOR, m_core->Listener().flRolloffFactor);
}

void CDirectSoundBuffer::ApplyListener()
{
    if (!Is3D())
        return;
    Apply3D();
    // The gain is worked out again because a listener move can take the sound across its mute
    // distance.
    ApplyGain();
}

HRESULT CDirectSoundBuffer::GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor)
{
    // A sound that has ended is reset first, so it reports position 0.
    Refresh();
    const DWORD play = PlayPosition();
    if (playCursor)
        *playCursor = play;
    // At 44100 Hz with 4-byte frames the lead is 441 * 4 = 1764 bytes. From play position 9000 in
    // a buffer of 10000 the write cursor wraps to 764. At least one frame of lead is kept for very
    // low rates, and when stopped the cursors are equal.
    if (writeCursor)
    {
        // Ahead of the play cursor by 10 ms while playing: what lies between is being mixed.
        const DWORD lead = IsPlaying() ? BlockAlign() * std::max<DWORD>(1, OriginalRate() / 100) : 0;
        *writeCursor = static_cast<DWORD>((static_cast<unsigned long long>(play) + lead) % m_data->Size());
    }
    return DS_OK;
}

HRESULT CDirectSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written)
{
    // A null format with a place for the size is a question about how much room is needed.
    if (!format)
    {
        if (!written)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX))
        return DSERR_INVALIDPARAM;
    std::memcpy(format, &m_data->Format(), sizeof(WAVEFORMATEX));
    if (written)
        *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT CDirectSoundBuffer::GetVolume(LONG* volume)
{
    if (!Has(DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (!volume)
        return DSERR_INVALIDPARAM;
    *volume = m_volume;
    return DS_OK;
}

HRESULT CDirectSoundBuffer::GetPan(LONG* pan)
{
    if (!Has(DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (!pan)
        return DSERR_INVALIDPARAM;
    *pan = m_pan;
    return DS_OK;
}

HRESULT CDirectSoundBuffer::GetFrequency(DWORD* frequency)
{
    if (!Has(DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (!frequency)
        return DSERR_INVALIDPARAM;
    *frequency = m_frequency == DSBFREQUENCY_ORIGINAL ? OriginalRate() : m_frequency;
    return DS_OK;
}

HRESULT CDirectSoundBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    Refresh();
    *status = IsPlaying() ? DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0) : 0;
    return DS_OK;
}

HRESULT CDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                                 DWORD* secondBytes, DWORD flags)
{
    if (!first || !firstBytes || (flags & ~(DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER)))
        return DSERR_INVALIDPARAM;
    const DWORD size = m_data->Size();
    if (flags & DSBLOCK_ENTIREBUFFER)
    {
        offset = 0;
        bytes = size;
    }
    else if (flags & DSBLOCK_FROMWRITECURSOR)
        GetCurrentPosition(nullptr, &offset);
    // These limits also keep size - offset below from wrapping round zero.
    if (bytes == 0 || bytes > size || offset >= size)
        return DSERR_INVALIDPARAM;
    // The range may run over the end and go on from the start: with size 1000, offset 800 and 300
    // bytes, the first part has 200 bytes and the second 100. A caller that gives no second pair
    // is refused only when the range wraps.
    const DWORD toEnd = std::min(bytes, size - offset);
    const DWORD wrapped = bytes - toEnd;
    if (wrapped && (!second || !secondBytes))
        return DSERR_INVALIDPARAM;
    BYTE* start = m_data->Bytes().data();
    *first = start + offset;
    *firstBytes = toEnd;
    if (second)
        *second = wrapped ? start : nullptr;
    if (secondBytes)
        *secondBytes = wrapped;
    // The pointers lead straight into the shared samples, and a playing sound is not stopped. The
    // count lets Unlock refuse a call without a matching Lock.
    ++m_locks;
    return DS_OK;
}

HRESULT CDirectSoundBuffer::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes)
{
    BYTE* start = m_data->Bytes().data();
    const DWORD size = m_data->Size();
    BYTE* firstByte = static_cast<BYTE*>(first);
    // The order of the tests matters: the remaining length is computed only once firstByte is
    // known to lie inside the buffer, so it cannot be negative.
    const bool firstInside =
        firstByte >= start && firstByte < start + size && firstBytes <= static_cast<DWORD>(start + size - firstByte);
    // A wrapped part begins at the buffer's first byte, so no other address is accepted; a null
    // pointer must come with zero bytes.
    const bool secondInside = second ? second == start && secondBytes <= size : secondBytes == 0;
    if (m_locks == 0 || !firstInside || !secondInside)
        return DSERR_INVALIDPARAM;
    --m_locks;
    // Unlocking with both lengths zero says that nothing was written, so the lock closes without
    // Changed being called.
    if (firstBytes || secondBytes)
        m_data->Changed();
    return DS_OK;
}

HRESULT CDirectSoundBuffer::Play(DWORD reserved, DWORD, DWORD flags)
{
    if (reserved != 0 || (flags & ~kAcceptedPlayFlags))
        return DSERR_INVALIDPARAM;
    Refresh();
    // Kept in a member so that restarts by SetCurrentPosition and Reattach loop as well.
    m_looping = (flags & DSBPLAY_LOOPING) != 0;
    // A buffer already playing is not started again; it goes on from where it is and only its
    // looping changes.
    if (IsPlaying())
    {
        for (int i = 0; i < m_sourceCount; ++i)
            alSourcei(m_sources[i], AL_LOOPING, m_looping ? AL_TRUE : AL_FALSE);
        return DS_OK;
    }
    return Start();
}

HRESULT CDirectSoundBuffer::SetCurrentPosition(DWORD position)
{
    if (position >= m_data->Size())
        return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame so channels do not swap or samples split: 1003 with 4-byte
    // frames becomes 1000.
    position -= position % BlockAlign();
    // Refresh must come before the new position is stored, since it sets m_position to 0 for an
    // ended sound. The playing state must be read before FreeSources, which clears it.
    Refresh();
    const bool playing = IsPlaying();
    FreeSources();
    m_position = position;
    return playing ? Start() : DS_OK;
}

HRESULT CDirectSoundBuffer::SetFormat(const WAVEFORMATEX*)
{
    return DSERR_INVALIDCALL; // only the primary buffer has a format to set
}

HRESULT CDirectSoundBuffer::SetVolume(LONG volume)
{
    if (!Has(DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    // Stored even when stopped; Start applies it to the next sources.
    m_volume = volume;
    ApplyGain();
    return DS_OK;
}

HRESULT CDirectSoundBuffer::SetPan(LONG pan)
{
    if (!Has(DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    m_pan = pan;
    ApplyGain();
    return DS_OK;
}

HRESULT CDirectSoundBuffer::SetFrequency(DWORD frequency)
{
    if (!Has(DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
        return DSERR_INVALIDPARAM;
    m_frequency = frequency;
    ApplyPitch();
    return DS_OK;
}

HRESULT CDirectSoundBuffer::Stop()
{
    // A sound that ended by itself goes back to 0 here, while one stopped midway keeps its place,
    // so the next Play resumes there.
    Refresh();
    if (IsPlaying())
    {
        m_position = PlayPosition();
        FreeSources();
    }
    return DS_OK;
}

HRESULT CDirectSoundBuffer::GetAllParameters(DS3DBUFFER* parameters)
{
    // The caller must fill in dwSize before the call, even though the record is only written to.
    if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER))
        return DSERR_INVALIDPARAM;
    *parameters = m_3d;
    return DS_OK;
}

HRESULT CDirectSoundBuffer::SetAllParameters(const DS3DBUFFER* parameters, DWORD apply)
{
    if (!parameters || parameters->dwSize != sizeof(DS3DBUFFER) || !Valid3D(*parameters))
        return DSERR_INVALIDPARAM;
    // The record is checked before the mode, so bad values give DSERR_INVALIDPARAM even in a
    // deferred call.
    if (apply == DS3D_DEFERRED)
        return DSERR_UNSUPPORTED; // deferred settings are not offered: every change applies at once
    if (apply != DS3D_IMMEDIATE)
        return DSERR_INVALIDPARAM;
    m_3d = *parameters;
    Apply3D();
    // Position, mode and maximum distance decide whether the sound is muted, so the gain follows
    // the 3D settings.
    ApplyGain();
    return DS_OK;
}
