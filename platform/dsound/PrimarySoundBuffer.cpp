/*
 * Implements the primary buffer and the 3D listener as thin fronts over CSoundCore. Master volume,
 * reported format and listener settings are kept in the core, so objects made on the same core see
 * the same values. The primary buffer has no samples or sources: calls about bytes or positions
 * give DSERR_INVALIDCALL, pan and frequency give DSERR_CONTROLUNAVAIL, and Play and Stop change
 * nothing. The listener is reached by asking the primary buffer for its interface.
 */
#include "PrimarySoundBuffer.h"

#include "SoundCore.h"

#include <cmath>
#include <cstring>

namespace
{
bool FiniteListenerVector(const D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Used to refuse orientation vectors that point nowhere. The comparison is exact, so a very short
// vector still counts as a direction.
bool IsZero(const D3DVECTOR& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

CPrimarySoundBuffer::CPrimarySoundBuffer(std::shared_ptr<CSoundCore> core, DWORD flags)
    : m_core(std::move(core)), m_flags(flags)
{
}

HRESULT CPrimarySoundBuffer::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer)
    {
        AddRef();
        *object = static_cast<IDirectSoundBuffer*>(this);
        return S_OK;
    }
    // The listener is a separate object with its own reference count, which starts at 1 for the
    // caller, so this branch has no AddRef. It holds the core itself and may outlive the primary
    // buffer. A primary buffer made without DSBCAPS_CTRL3D has no listener to give.
    if (riid == IID_IDirectSound3DListener8 && (m_flags & DSBCAPS_CTRL3D))
    {
        *object = static_cast<IDirectSound3DListener8*>(new CDirectSound3DListener(m_core));
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG CPrimarySoundBuffer::AddRef()
{
    return ++m_references;
}

ULONG CPrimarySoundBuffer::Release()
{
    // Kept in a local because the object may be gone by the return.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CPrimarySoundBuffer::GetCurrentPosition(DWORD*, DWORD*)
{
    return DSERR_INVALIDCALL;
}

HRESULT CPrimarySoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written)
{
    // With no format given, the call only reports the size needed.
    if (!format)
    {
        if (!written)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX))
        return DSERR_INVALIDPARAM;
    // Gives back the format held by the core, which another primary buffer may have set.
    std::memcpy(format, &m_core->PrimaryFormat(), sizeof(WAVEFORMATEX));
    if (written)
        *written = sizeof(WAVEFORMATEX);
    return DS_OK;
}

HRESULT CPrimarySoundBuffer::GetVolume(LONG* volume)
{
    // The control flag is tested before the pointer, so a buffer without volume control gives the
    // same error for whatever is passed.
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (!volume)
        return DSERR_INVALIDPARAM;
    *volume = m_core->MasterVolume();
    return DS_OK;
}

HRESULT CPrimarySoundBuffer::GetPan(LONG*)
{
    return DSERR_CONTROLUNAVAIL;
}

HRESULT CPrimarySoundBuffer::GetFrequency(DWORD*)
{
    return DSERR_CONTROLUNAVAIL;
}

// The primary buffer plays while any buffer of the device does.
HRESULT CPrimarySoundBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    *status = m_core->AnyPlaying() ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
}

HRESULT CPrimarySoundBuffer::Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD)
{
    return DSERR_INVALIDCALL;
}

HRESULT CPrimarySoundBuffer::Play(DWORD reserved, DWORD, DWORD)
{
    // Starts nothing, since GetStatus takes its answer from the other buffers; only the reserved
    // argument is checked.
    return reserved == 0 ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT CPrimarySoundBuffer::SetCurrentPosition(DWORD)
{
    return DSERR_INVALIDCALL;
}

// The format is kept and reported; OpenAL mixes at the device's own rate whatever it says.
HRESULT CPrimarySoundBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return DSERR_INVALIDPARAM;
    if (!NDSound::IsPlayableFormat(*format))
        return DSERR_BADFORMAT;
    // Only the fixed part of the record is copied, so cbSize is cleared to claim no extra bytes
    // after it. The byte rate is worked out anew and not taken from the caller: 44100 Hz with
    // 4-byte frames gives 176400.
    WAVEFORMATEX kept = *format;
    kept.cbSize = 0;
    kept.nAvgBytesPerSec = kept.nSamplesPerSec * kept.nBlockAlign;
    m_core->SetPrimaryFormat(kept);
    return DS_OK;
}

HRESULT CPrimarySoundBuffer::SetVolume(LONG volume)
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    // The level goes to the core, where secondary buffers pick it up as MasterGain when they
    // compute their own gain.
    m_core->SetMasterVolume(volume);
    return DS_OK;
}

HRESULT CPrimarySoundBuffer::SetPan(LONG)
{
    return DSERR_CONTROLUNAVAIL;
}

HRESULT CPrimarySoundBuffer::SetFrequency(DWORD)
{
    return DSERR_CONTROLUNAVAIL;
}

HRESULT CPrimarySoundBuffer::Stop()
{
    // Secondary buffers that are playing go on playing.
    return DS_OK;
}

HRESULT CPrimarySoundBuffer::Unlock(void*, DWORD, void*, DWORD)
{
    return DSERR_INVALIDCALL;
}

CDirectSound3DListener::CDirectSound3DListener(std::shared_ptr<CSoundCore> core) : m_core(std::move(core)) {}

HRESULT CDirectSound3DListener::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDirectSound3DListener8))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectSound3DListener8*>(this);
    return S_OK;
}

ULONG CDirectSound3DListener::AddRef()
{
    return ++m_references;
}

ULONG CDirectSound3DListener::Release()
{
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirectSound3DListener::GetAllParameters(DS3DLISTENER* parameters)
{
    // The caller states the record's size in advance, and any other size is refused before
    // something is written.
    if (!parameters || parameters->dwSize != sizeof(DS3DLISTENER))
        return DSERR_INVALIDPARAM;
    *parameters = m_core->Listener();
    return DS_OK;
}

HRESULT CDirectSound3DListener::SetAllParameters(const DS3DLISTENER* parameters, DWORD apply)
{
    if (!parameters || parameters->dwSize != sizeof(DS3DLISTENER))
        return DSERR_INVALIDPARAM;
    const DS3DLISTENER& p = *parameters;
    // The rolloff and Doppler factors need no isfinite: a NaN fails every comparison, and infinity
    // fails the upper limit. The distance factor has no upper limit here, so it is tested for
    // being finite.
    const bool valid = FiniteListenerVector(p.vPosition) && FiniteListenerVector(p.vVelocity) &&
                       FiniteListenerVector(p.vOrientFront) && FiniteListenerVector(p.vOrientTop) &&
                       !IsZero(p.vOrientFront) && !IsZero(p.vOrientTop) && std::isfinite(p.flDistanceFactor) &&
                       p.flDistanceFactor > 0.0f && p.flRolloffFactor >= DS3D_MINROLLOFFFACTOR &&
                       p.flRolloffFactor <= DS3D_MAXROLLOFFFACTOR && p.flDopplerFactor >= DS3D_MINDOPPLERFACTOR &&
                       p.flDopplerFactor <= DS3D_MAXDOPPLERFACTOR;
    if (!valid)
        return DSERR_INVALIDPARAM;
    // Reached only with valid values, so a bad record gives DSERR_INVALIDPARAM whatever the apply
    // mode.
    if (apply == DS3D_DEFERRED)
        return DSERR_UNSUPPORTED; // deferred settings are not offered: every change applies at once
    if (apply != DS3D_IMMEDIATE)
        return DSERR_INVALIDPARAM;
    // The whole record replaces the old one; there is no setting of single fields, so a caller
    // changing one value reads the rest with GetAllParameters first.
    m_core->SetListener(p);
    return DS_OK;
}
