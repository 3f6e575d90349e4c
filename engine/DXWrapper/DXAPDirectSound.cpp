#include "DXAPDirectSound.h"

#include "DXAPCheck.h"
#include "DirectX.h"
#include "HRException.h"
#include "MappedFile.h"
#include "Paths.h"
#include "engine/DXWrapper/WaveImage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
const char* const kDXAPDirectSoundFile = "DXWrapper\\DXAPDirectSound";
const char* const kDirectSoundNone = "DirectSound capture, full duplex and effects are not offered\n";

IDirectSound8* Sound(unsigned line)
{
    if (NDirectX::dxapDS8.IsEmpty())
        NDXAPCheck::Refuse(DSERR_NODRIVER, kDXAPDirectSoundFile, line, "No DirectSound object has been created\n");
    return NDirectX::dxapDS8.Get();
}
} // namespace

CDXAutoPtrDirectSound8::CDXAutoPtrDirectSound8(const GUID* device, bool)
{
    NDXAPCheck::Check(DirectSoundCreate8(device, Out(), nullptr), kDXAPDirectSoundFile, __LINE__);
}

void CDXAutoPtrDirectSoundBuffer8::Create(const DSBUFFERDESC& description, unsigned line)
{
    IDirectSoundBuffer* first = nullptr;
    NDXAPCheck::Check(Sound(line)->CreateSoundBuffer(&description, &first, nullptr), kDXAPDirectSoundFile, line);
    const HRESULT queried = first->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(Out()));
    first->Release();
    NDXAPCheck::Check(queried, kDXAPDirectSoundFile, line);
}

CDXAutoPtrDirectSoundBuffer8::CDXAutoPtrDirectSoundBuffer8(const DSBUFFERDESC& description)
{
    Create(description, __LINE__);
}

CDXAutoPtrDirectSoundBuffer8::CDXAutoPtrDirectSoundBuffer8(const char* fileName, DWORD flags, const GUID& algorithm3D)
{
    CMappedFile file(fileName);
    if (!file.OpenRead() || !file.Data())
        return;
    std::error_code error;
    const auto size = std::filesystem::file_size(NWin32::ResolvePath(fileName), error);
    if (error)
        return;
    LoadImage(file.Data(), static_cast<std::size_t>(size), flags, algorithm3D);
}

CDXAutoPtrDirectSoundBuffer8::CDXAutoPtrDirectSoundBuffer8(const void* image, std::size_t size, DWORD flags,
                                                           const GUID& algorithm3D)
{
    LoadImage(image, size, flags, algorithm3D);
}

void CDXAutoPtrDirectSoundBuffer8::LoadImage(const void* image, std::size_t size, DWORD flags, const GUID& algorithm3D)
{
    CWaveImage wave;
    const CWaveImage::EResult read = wave.Read(image, size);
    if (read == CWaveImage::EResult::NotRiff)
        return;
    if (read == CWaveImage::EResult::Malformed)
    {
        const std::string reason = std::string("Malformed WAV image: ") + wave.Problem() + "\n";
        NDXAPCheck::Refuse(DSERR_BADFORMAT, kDXAPDirectSoundFile, __LINE__, reason.c_str());
    }
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = flags;
    description.dwBufferBytes = wave.SampleBytes();
    description.lpwfxFormat = const_cast<WAVEFORMATEX*>(&wave.Format());
    description.guid3DAlgorithm = algorithm3D;
    try
    {
        Create(description, __LINE__);
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kDXAPDirectSoundFile, __LINE__);
        throw;
    }
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    NDXAPCheck::Check(m_object->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER),
                      kDXAPDirectSoundFile, __LINE__);
    // The buffer was made as large as the samples; copy no more than either holds.
    std::memcpy(first, wave.Samples(), std::min<DWORD>(firstBytes, wave.SampleBytes()));
    NDXAPCheck::Check(m_object->Unlock(first, firstBytes, second, secondBytes), kDXAPDirectSoundFile, __LINE__);
    m_object->SetCurrentPosition(0);
}

CDXAutoPtrDirectSoundBuffer8 CDXAutoPtrDirectSoundBuffer8::Duplicate() const
{
    if (IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirectSoundFile, __LINE__, "The sound-buffer holder is empty\n");
    IDirectSoundBuffer* copy = nullptr;
    NDXAPCheck::Check(Sound(__LINE__)->DuplicateSoundBuffer(m_object, &copy), kDXAPDirectSoundFile, __LINE__);
    IDirectSoundBuffer8* copy8 = nullptr;
    const HRESULT queried = copy->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&copy8));
    copy->Release();
    NDXAPCheck::Check(queried, kDXAPDirectSoundFile, __LINE__);
    return CDXAutoPtrDirectSoundBuffer8(copy8);
}

CDXAutoPtrDirectSound3DBuffer8::CDXAutoPtrDirectSound3DBuffer8(const CDXAutoPtrDirectSoundBuffer8& buffer,
                                                               const DS3DBUFFER* parameters, DWORD apply)
{
    if (buffer.IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirectSoundFile, __LINE__, "The sound-buffer holder is empty\n");
    NDXAPCheck::Check(buffer->QueryInterface(IID_IDirectSound3DBuffer8, reinterpret_cast<void**>(Out())),
                      kDXAPDirectSoundFile, __LINE__);
    if (parameters)
        m_object->SetAllParameters(parameters, apply);
}

CDXAutoPtrDirectSound3DListener8::CDXAutoPtrDirectSound3DListener8(IDirectSoundBuffer* primary)
{
    if (!primary)
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirectSoundFile, __LINE__, "No primary buffer\n");
    NDXAPCheck::Check(primary->QueryInterface(IID_IDirectSound3DListener8, reinterpret_cast<void**>(Out())),
                      kDXAPDirectSoundFile, __LINE__);
}

CDXAutoPtrDirectSoundNotify8::CDXAutoPtrDirectSoundNotify8(const CDXAutoPtrDirectSoundBuffer8& buffer)
{
    if (buffer.IsEmpty())
        NDXAPCheck::Refuse(E_POINTER, kDXAPDirectSoundFile, __LINE__, "The sound-buffer holder is empty\n");
    NDXAPCheck::Check(buffer->QueryInterface(IID_IDirectSoundNotify8, reinterpret_cast<void**>(Out())),
                      kDXAPDirectSoundFile, __LINE__);
}

CDXAutoPtrDirectSoundNotify8::CDXAutoPtrDirectSoundNotify8(const CDXAutoPtrDirectSoundCaptureBuffer8&)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectSoundFile, __LINE__, kDirectSoundNone);
}

CDXAutoPtrDirectSoundCapture8::CDXAutoPtrDirectSoundCapture8(const GUID*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectSoundFile, __LINE__, kDirectSoundNone);
}

CDXAutoPtrDirectSoundCaptureBuffer8::CDXAutoPtrDirectSoundCaptureBuffer8(const DSCBUFFERDESC&)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectSoundFile, __LINE__, kDirectSoundNone);
}

CDXAutoPtrDirectSoundFullDuplex8::CDXAutoPtrDirectSoundFullDuplex8(const GUID*, const GUID*, const DSCBUFFERDESC&,
                                                                   const DSBUFFERDESC&, HWND, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectSoundFile, __LINE__, kDirectSoundNone);
}

#define VENDRAL_DS_FX_REFUSE(name, buffer)                                                                             \
    name::name(const buffer&, DWORD)                                                                                   \
    {                                                                                                                  \
        NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectSoundFile, __LINE__, kDirectSoundNone);                               \
    }
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXChorus8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXCompressor8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXDistortion8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXEcho8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXFlanger8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXGargle8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXI3DL2Reverb8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXParamEq8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundFXWavesReverb8, CDXAutoPtrDirectSoundBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundCaptureFXAec8, CDXAutoPtrDirectSoundCaptureBuffer8)
VENDRAL_DS_FX_REFUSE(CDXAutoPtrDirectSoundCaptureFXNoiseSuppress8, CDXAutoPtrDirectSoundCaptureBuffer8)
#undef VENDRAL_DS_FX_REFUSE
