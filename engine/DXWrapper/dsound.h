/*
 * Declares the result codes, flags, structures and abstract interfaces through which the holders
 * reach the sound layer. Control enters through DirectSoundCreate8, which yields the DirectSound
 * object; that object makes or duplicates buffers, and 3D control and position notification have
 * interfaces of their own. The structures are filled by the caller and passed by pointer.
 */
#pragma once

// The DirectSound 8 interfaces the engine's holders call, with the SDK's names and numbers. The sound
// layer (OpenAL underneath) implements them and installs its creator; until then DirectSoundCreate8
// refuses with DSERR_NODRIVER.

#include "D3D8Types.h"

// Puts the code in the low 16 bits under a fixed prefix whose top bit is set, so every result is
// negative and counts as a failure: 120 gives 0x88780078.
constexpr HRESULT MakeDSResult(DWORD code)
{
    return static_cast<HRESULT>(0x88780000u | code);
}
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = MakeDSResult(10);
constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDSResult(30);
// This code and the other three without MakeDSResult are plain COM results, so a test for one of
// them cannot tell a DirectSound error from a general one.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = MakeDSResult(50);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDSResult(70);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = MakeDSResult(100);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = MakeDSResult(120);
constexpr HRESULT DSERR_BUFFERLOST = MakeDSResult(150);

// The DSBCAPS values are single bits, to be combined with OR in dwFlags.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRL3D = 0x10;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
constexpr DWORD DS3D_IMMEDIATE = 0x0;
constexpr DWORD DS3D_DEFERRED = 0x1;

// 18 bytes without padding, as files and the SDK lay it out: cbSize bytes of the format's own extension
// follow it directly.
#pragma pack(push, 1)
struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    // For PCM this is channels times bytes per sample: 16-bit stereo gives 4, and at 44100 samples
    // per second nAvgBytesPerSec is 176400.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts only the bytes behind the structure, not its own 18.
    WORD cbSize;
};
#pragma pack(pop)
// With default alignment the size would be rounded up to 20, and an extension placed sizeof bytes
// in would lie 2 bytes too far.
static_assert(sizeof(WAVEFORMATEX) == 18);

struct DSBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    // A pointer only: the format, with any extension behind it, stays the caller's and must be
    // valid during the call that reads it.
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};

struct DSCBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    DWORD dwFXCount;
    void* lpDSCFXDesc;
};

struct DS3DBUFFER
{
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    float flMinDistance;
    float flMaxDistance;
    DWORD dwMode;
};

struct DSBPOSITIONNOTIFY
{
    // Counted in bytes from the start of the buffer, not in samples.
    DWORD dwOffset;
    HANDLE hEventNotify;
};

class IDirectSoundBuffer : public IUnknown
{
public:
    // The buffer is circular, so a range may come back in two parts: 300 bytes from offset 800 of
    // a 1000-byte buffer are 200 at the first pointer and 100 at the second.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                         DWORD flags) = 0;
    // Takes back the two pointers that Lock gave, with the number of bytes really written to each.
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
};

// Adds no methods here, but stays a separate type with its own interface id; CreateSoundBuffer and
// DuplicateSoundBuffer hand out the base interface.
class IDirectSoundBuffer8 : public IDirectSoundBuffer
{
};

class IDirectSound3DBuffer8 : public IUnknown
{
public:
    // The second argument is DS3D_IMMEDIATE or DS3D_DEFERRED.
    virtual HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) = 0;
};

class IDirectSound3DListener8 : public IUnknown
{
};

class IDirectSoundNotify8 : public IUnknown
{
public:
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;
};

class IDirectSound8 : public IUnknown
{
public:
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
};

// Capture, full duplex and the effect objects: never called by this system, declared for the holders.
class IDirectSoundCapture8 : public IUnknown
{
};
class IDirectSoundCaptureBuffer8 : public IUnknown
{
};
class IDirectSoundFullDuplex : public IUnknown
{
};
class IDirectSoundFXChorus8 : public IUnknown
{
};
class IDirectSoundFXCompressor8 : public IUnknown
{
};
class IDirectSoundFXDistortion8 : public IUnknown
{
};
class IDirectSoundFXEcho8 : public IUnknown
{
};
class IDirectSoundFXFlanger8 : public IUnknown
{
};
class IDirectSoundFXGargle8 : public IUnknown
{
};
class IDirectSoundFXI3DL2Reverb8 : public IUnknown
{
};
class IDirectSoundFXParamEq8 : public IUnknown
{
};
class IDirectSoundFXWavesReverb8 : public IUnknown
{
};
class IDirectSoundCaptureFXAec8 : public IUnknown
{
};
class IDirectSoundCaptureFXNoiseSuppress8 : public IUnknown
{
};

extern const IID IID_IDirectSoundBuffer8;
extern const IID IID_IDirectSound3DBuffer8;
extern const IID IID_IDirectSound3DListener8;
extern const IID IID_IDirectSoundNotify8;

using DirectSoundCreator = HRESULT (*)(const GUID* device, IDirectSound8** sound, IUnknown* outer);

// The sound layer installs its creator here; nullptr removes it. Returns the previous one.
DirectSoundCreator SetDirectSoundCreator(DirectSoundCreator creator);

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, IUnknown* outer);
