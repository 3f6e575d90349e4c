/*
 * Provides the DirectSound 8 device object on top of one shared sound core. DirectSoundCreate8
 * opens the core and gives it to a CDirectSound8, which hands the same core to the buffers it
 * makes, so playing state lives there and in the buffers, not in the device. Out pointers are
 * cleared before the remaining arguments are checked, so a refused call leaves null behind.
 */
#include "DirectSound8.h"

#include "DirectSoundBuffer.h"
#include "PrimarySoundBuffer.h"
#include "SoundCore.h"

const IID IID_IDirectSound8 = {0xC50A7E93, 0xF395, 0x4834, {0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66}};
const IID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectSoundBuffer8 = {0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};
const IID IID_IDirectSound3DBuffer8 = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectSound3DListener8 = {0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectSoundNotify8 = {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}};

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DS3DALG_NO_VIRTUALIZATION = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID DS3DALG_HRTF_FULL = {0xC2413340, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const GUID DS3DALG_HRTF_LIGHT = {0xC2413342, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};

namespace
{
// The 36 bytes of the record in the SDK's 32-bit layout, which callers may write as a number.
constexpr DWORD kPackedDescriptionSize = 36;
// A flag outside this set makes CreateSoundBuffer refuse a primary buffer; DSBCAPS_CTRLPAN and
// DSBCAPS_CTRLFREQUENCY are such flags.
constexpr DWORD kAcceptedPrimaryFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME |
                                        DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_STICKYFOCUS |
                                        DSBCAPS_GLOBALFOCUS;
} // namespace

CDirectSound8::CDirectSound8(std::shared_ptr<CSoundCore> core) : m_core(std::move(core)) {}

HRESULT CDirectSound8::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(riid == IID_IUnknown || riid == IID_IDirectSound8))
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectSound8*>(this);
    return S_OK;
}

ULONG CDirectSound8::AddRef()
{
    return ++m_references;
}

ULONG CDirectSound8::Release()
{
    // The count starts at 1 for the creator. The new value is kept in a local because no member
    // may be read after the delete.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer)
{
    if (!buffer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // Whichever of the two sizes dwSize holds, the fields are read through this build's own
    // DSBUFFERDESC, so the caller must pass the whole record even when it writes 36.
    if (!desc || (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != kPackedDescriptionSize) ||
        desc->dwReserved != 0)
        return DSERR_INVALIDPARAM;
    // Create does its own checks of format, size and flags for secondary buffers.
    if (!(desc->dwFlags & DSBCAPS_PRIMARYBUFFER))
        return CDirectSoundBuffer::Create(m_core, *desc, buffer);
    // The primary buffer has no bytes and no format of its own; pan, frequency and effects it has not.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat || (desc->dwFlags & ~kAcceptedPrimaryFlags) ||
        !NDSound::IsKnownAlgorithm(desc->guid3DAlgorithm))
        return DSERR_INVALIDPARAM;
    *buffer = new CPrimarySoundBuffer(m_core, desc->dwFlags);
    // The new object's first reference passes to the caller, so no AddRef is needed.
    return DS_OK;
}

HRESULT CDirectSound8::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate)
{
    if (!duplicate)
        return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // Only a secondary buffer of this layer has samples to share.
    auto* buffer = dynamic_cast<CDirectSoundBuffer*>(original);
    // The cast gives null both for a null pointer and for a foreign or primary buffer; original
    // tells the two apart for the error code.
    if (!buffer)
        return original ? DSERR_INVALIDCALL : DSERR_INVALIDPARAM;
    return buffer->Duplicate(duplicate);
}

HRESULT CDirectSound8::SetCooperativeLevel(HWND, DWORD level)
{
    // The level is only checked for range; nothing is stored, and the window is ignored.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY)
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, IUnknown* outer)
{
    if (!sound)
        return DSERR_INVALIDPARAM;
    *sound = nullptr;
    if (outer)
        return DSERR_NOAGGREGATION;
    // The default device is the only one.
    if (device && !(*device == GUID_NULL))
        return DSERR_NODRIVER;
    // The core comes as a shared pointer, and an empty one is reported as a missing driver.
    std::shared_ptr<CSoundCore> core = CSoundCore::Open();
    if (!core)
        return DSERR_NODRIVER;
    *sound = new CDirectSound8(std::move(core));
    return DS_OK;
}
