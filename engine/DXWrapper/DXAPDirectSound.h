#pragma once

// Holders of the DirectSound 8 interfaces. Sound buffers are made on the process-wide DirectSound object,
// from a description or from a WAV image; capture, full duplex and the effect objects are never used by
// this system and refuse with E_NOTIMPL.

#include "BaseDXAutoPtr.h"
#include "dsound.h"

#include <cstddef>

class CDXAutoPtrDirectSound8 : public CBaseDXAutoPtr<IDirectSound8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    // The flag only selects this constructor.
    CDXAutoPtrDirectSound8(const GUID* device, bool create);
};

// The primary buffer is an IDirectSoundBuffer only; the sound manager makes it on the DirectSound object.
class CDXAutoPtrDirectSoundBuffer : public CBaseDXAutoPtr<IDirectSoundBuffer>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
};

class CDXAutoPtrDirectSoundBuffer8 : public CBaseDXAutoPtr<IDirectSoundBuffer8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrDirectSoundBuffer8(const DSBUFFERDESC& description);
    // A file that cannot be mapped, or one that is not RIFF, leaves the holder empty without an exception.
    CDXAutoPtrDirectSoundBuffer8(const char* fileName, DWORD flags, const GUID& algorithm3D);
    // The WAV image is read only within its `size` bytes.
    CDXAutoPtrDirectSoundBuffer8(const void* image, std::size_t size, DWORD flags, const GUID& algorithm3D);

    CDXAutoPtrDirectSoundBuffer8 Duplicate() const;

private:
    void Create(const DSBUFFERDESC& description, unsigned line);
    void LoadImage(const void* image, std::size_t size, DWORD flags, const GUID& algorithm3D);
};

class CDXAutoPtrDirectSound3DBuffer8 : public CBaseDXAutoPtr<IDirectSound3DBuffer8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirectSound3DBuffer8(const CDXAutoPtrDirectSoundBuffer8& buffer, const DS3DBUFFER* parameters,
                                   DWORD apply);
};

class CDXAutoPtrDirectSound3DListener8 : public CBaseDXAutoPtr<IDirectSound3DListener8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrDirectSound3DListener8(IDirectSoundBuffer* primary);
};

class CDXAutoPtrDirectSoundCaptureBuffer8;

class CDXAutoPtrDirectSoundNotify8 : public CBaseDXAutoPtr<IDirectSoundNotify8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrDirectSoundNotify8(const CDXAutoPtrDirectSoundBuffer8& buffer);
    explicit CDXAutoPtrDirectSoundNotify8(const CDXAutoPtrDirectSoundCaptureBuffer8& buffer);
};

class CDXAutoPtrDirectSoundCapture8 : public CBaseDXAutoPtr<IDirectSoundCapture8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrDirectSoundCapture8(const GUID* device);
};

class CDXAutoPtrDirectSoundCaptureBuffer8 : public CBaseDXAutoPtr<IDirectSoundCaptureBuffer8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    explicit CDXAutoPtrDirectSoundCaptureBuffer8(const DSCBUFFERDESC& description);
};

class CDXAutoPtrDirectSoundFullDuplex8 : public CBaseDXAutoPtr<IDirectSoundFullDuplex>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirectSoundFullDuplex8(const GUID* captureDevice, const GUID* renderDevice,
                                     const DSCBUFFERDESC& captureDescription, const DSBUFFERDESC& renderDescription,
                                     HWND window, DWORD level);
    const CDXAutoPtrDirectSoundBuffer8& GetSoundBuffer() const { return m_soundBuffer; }
    const CDXAutoPtrDirectSoundCaptureBuffer8& GetCaptureBuffer() const { return m_captureBuffer; }

private:
    CDXAutoPtrDirectSoundBuffer8 m_soundBuffer;
    CDXAutoPtrDirectSoundCaptureBuffer8 m_captureBuffer;
};

// The effect holders: (buffer holder, index) selects an effect object in the buffer's path.
#define VENDRAL_DS_FX_HOLDER(name, interface, buffer)                                                                  \
    class name : public CBaseDXAutoPtr<interface>                                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        using CBaseDXAutoPtr::CBaseDXAutoPtr;                                                                          \
        name(const buffer& owner, DWORD index);                                                                        \
    };
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXChorus8, IDirectSoundFXChorus8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXCompressor8, IDirectSoundFXCompressor8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXDistortion8, IDirectSoundFXDistortion8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXEcho8, IDirectSoundFXEcho8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXFlanger8, IDirectSoundFXFlanger8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXGargle8, IDirectSoundFXGargle8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXI3DL2Reverb8, IDirectSoundFXI3DL2Reverb8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXParamEq8, IDirectSoundFXParamEq8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundFXWavesReverb8, IDirectSoundFXWavesReverb8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundCaptureFXAec8, IDirectSoundCaptureFXAec8, CDXAutoPtrDirectSoundCaptureBuffer8)
VENDRAL_DS_FX_HOLDER(CDXAutoPtrDirectSoundCaptureFXNoiseSuppress8, IDirectSoundCaptureFXNoiseSuppress8,
                     CDXAutoPtrDirectSoundCaptureBuffer8)
#undef VENDRAL_DS_FX_HOLDER
