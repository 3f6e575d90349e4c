/*
 * Adds volume control to a played stream: the first ping has the base class build the graph and
 * keeps its IBasicAudio interface, and until then both volume calls throw E_POINTER.
 */
#include "ResrcAudioStream.h"

#include "HRException.h"
#include "ResrcUtil.h"

namespace
{
const char* const kAudioStreamSource = "Resource\\ResrcAudioStream";
} // namespace

CResrcAudioStream::CResrcAudioStream(const char* name) : CResrcBaseStream(name) {}

CResrcAudioStream::~CResrcAudioStream()
{
    // This runs before the base destructor releases the graph, so the audio interface goes before
    // the graph it was taken from.
    if (m_audio)
        m_audio->Release();
    m_audio = nullptr;
}

CBaseResrc* CResrcAudioStream::Create(ArchiveHandle archive, const char* name, void*)
{
    return NMappedResrc::Create(
        archive, name, [](const char* mapped, const void*, std::uint32_t) { return new CResrcAudioStream(mapped); });
}

void CResrcAudioStream::Ping()
{
    PingGraph(IID_IBasicAudio, reinterpret_cast<void**>(&m_audio), kAudioStreamSource, __LINE__);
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
