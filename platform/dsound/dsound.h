#pragma once

// DirectSound 8 as the system calls it, with the SDK's names and numbers: the device, secondary buffers of
// 8- or 16-bit PCM, the primary buffer as the master volume and format, 3D buffers and the listener. The
// layer plays them through OpenAL Soft on the process's one OpenAL context. Capture, full duplex, effects
// and notifications are declared for the engine's holders only and refuse with E_NOTIMPL.

#include "D3D8Types.h"

constexpr HRESULT MakeDSResult(DWORD code)
{
    return static_cast<HRESULT>(0x88780000u | code);
}
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = MakeDSResult(10);
constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDSResult(30);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = MakeDSResult(50);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDSResult(70);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = MakeDSResult(100);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = MakeDSResult(120);
constexpr HRESULT DSERR_BUFFERLOST = MakeDSResult(150);
constexpr HRESULT DSERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_STATIC = 0x2;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x4;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
constexpr DWORD DSBCAPS_CTRL3D = 0x10;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr DWORD DSBCAPS_CTRLFX = 0x200;
constexpr DWORD DSBCAPS_STICKYFOCUS = 0x4000;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBCAPS_MUTE3DATMAXDISTANCE = 0x20000;
constexpr DWORD DSBCAPS_LOCDEFER = 0x40000;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 100000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;
constexpr WORD WAVE_FORMAT_PCM = 1;

constexpr DWORD DS3D_IMMEDIATE = 0x0;
constexpr DWORD DS3D_DEFERRED = 0x1;
constexpr DWORD DS3DMODE_NORMAL = 0;
constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
constexpr DWORD DS3DMODE_DISABLE = 2;
constexpr DWORD DS3D_MINCONEANGLE = 0;
constexpr DWORD DS3D_MAXCONEANGLE = 360;
constexpr DWORD DS3D_DEFAULTCONEANGLE = 360;
constexpr LONG DS3D_DEFAULTCONEOUTSIDEVOLUME = 0;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1000000000.0f;
constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
constexpr float DS3D_MINROLLOFFFACTOR = 0.0f;
constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
constexpr float DS3D_MINDOPPLERFACTOR = 0.0f;
constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;
constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;

// 18 bytes without padding, as files and the SDK lay it out: cbSize bytes of the format's own extension
// follow it directly.
#pragma pack(push, 1)
struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// The layer takes dwSize as sizeof(DSBUFFERDESC) or as the 36 bytes the record has in the SDK's 32-bit
// layout, which callers write as a number.
struct DSBUFFERDESC
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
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

struct DS3DLISTENER
{
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    float flDistanceFactor;
    float flRolloffFactor;
    float flDopplerFactor;
};

struct DSBPOSITIONNOTIFY
{
    DWORD dwOffset;
    HANDLE hEventNotify;
};

// The secondary buffers are IDirectSoundBuffer8; the primary buffer is an IDirectSoundBuffer only.
class IDirectSoundBuffer : public IUnknown
{
public:
    virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
    // With a null format, *written receives the size the format needs.
    virtual HRESULT GetFormat(WAVEFORMATEX* format, DWORD sizeAllocated, DWORD* written) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT GetFrequency(DWORD* frequency) = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
                         DWORD flags) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
};

class IDirectSoundBuffer8 : public IDirectSoundBuffer
{
};

class IDirectSound3DBuffer8 : public IUnknown
{
public:
    virtual HRESULT GetAllParameters(DS3DBUFFER* parameters) = 0;
    virtual HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply) = 0;
};

class IDirectSound3DListener8 : public IUnknown
{
public:
    virtual HRESULT GetAllParameters(DS3DLISTENER* parameters) = 0;
    virtual HRESULT SetAllParameters(const DS3DLISTENER* parameters, DWORD apply) = 0;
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
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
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

extern const IID IID_IDirectSound8;
extern const IID IID_IDirectSoundBuffer;
extern const IID IID_IDirectSoundBuffer8;
extern const IID IID_IDirectSound3DBuffer8;
extern const IID IID_IDirectSound3DListener8;
extern const IID IID_IDirectSoundNotify8;

// The 3D algorithms a buffer may ask for; the default is the null GUID. OpenAL Soft chooses its spatial
// rendering for the whole device, so the choice changes nothing per buffer.
extern const GUID GUID_NULL;
extern const GUID DS3DALG_NO_VIRTUALIZATION;
extern const GUID DS3DALG_HRTF_FULL;
extern const GUID DS3DALG_HRTF_LIGHT;

// A device on the process's one OpenAL context (null is the default device, the only one); DSERR_NODRIVER
// when no sound output can be opened.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, IUnknown* outer);
