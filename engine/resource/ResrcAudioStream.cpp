#include "ResrcAudioStream.h"

#include "BaseException.h"
#include "HRException.h"

namespace
{
const char* const kAudioStreamSource = "Resource\\ResrcAudioStream";
} // namespace

CResrcAudioStream::CResrcAudioStream(const char* name) : CResrcBaseStream(name) {}

CResrcAudioStream::~CResrcAudioStream()
{
    if (m_audio)
        m_audio->Release();
    m_audio = nullptr;
}

CBaseResrc* CResrcAudioStream::Create(ArchiveHandle archive, const char* name, void*)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    if (!mapped)
        return nullptr;
    try
    {
        return new CResrcAudioStream(mapped);
    }
    catch (...)
    {
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
}

void CResrcAudioStream::Ping()
{
    if (!_IsSuspended())
        return;
    try
    {
        BuildGraph();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kAudioStreamSource, __LINE__);
        throw;
    }
    const HRESULT hr = Graph()->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_audio));
    if (hr != S_OK)
    {
        m_audio = nullptr;
        ReleaseGraph();
        CheckHResult(hr, kAudioStreamSource, __LINE__);
    }
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcAudioStream::SetVolume(LONG volume)
{
    if (!m_audio)
        CheckHResult(E_POINTER, kAudioStreamSource, __LINE__);
    CheckHResult(m_audio->put_Volume(volume), kAudioStreamSource, __LINE__);
}

LONG CResrcAudioStream::Volume()
{
    if (!m_audio)
        CheckHResult(E_POINTER, kAudioStreamSource, __LINE__);
    LONG volume = 0;
    CheckHResult(m_audio->get_Volume(&volume), kAudioStreamSource, __LINE__);
    return volume;
}
