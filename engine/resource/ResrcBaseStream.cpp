/*
 * Plays a media file by building a DirectShow filter graph for the resource's name and driving it
 * through its control and position interfaces. PingGraph does the building for a suspended stream:
 * BuildGraph makes the graph, the interface a derived class wants is taken from it, and only then
 * does the stream count as awake. The operations fetch their interface through Needed, which
 * throws while there is no graph. When a step fails, the three interfaces are released together,
 * so the next ping starts afresh.
 */
#include "ResrcBaseStream.h"

#include "BaseException.h"
#include "DShowLayer.h"
#include "HRException.h"
#include "ResrcManager.h"
#include "WideText.h"

#include <vector>

namespace
{
const char* const kBaseStreamSource = "Resource\\ResrcBaseStream";
// The wide name's room, its terminator included.
constexpr int kStreamNameChars = 1024;

// DirectShow reads only the disk; the engine's files lie in its archives first.
bool ReadStreamFromArchive(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    CResrcManager* manager = CResrcManager::EngineManager();
    if (!manager)
        return false;
    ArcFile* file = arc_CreateFile(manager->Archive(), name.c_str());
    if (!file)
        return false;
    // An empty file still counts as found: the function returns true with no bytes and skips the
    // read.
    bytes.resize(arc_FileLength(file));
    const std::uint32_t read =
        bytes.empty() ? 0 : arc_Read(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    arc_ReleaseFile(file);
    // After a short read the buffer is cut to the bytes that came, so no zero filling passes for
    // file data.
    bytes.resize(read);
    return true;
}

// Clearing the pointer lets ReleaseGraph run twice, as it does when a failed build is followed by
// the destructor.
template <class T> void ReleaseStreamInterface(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The throw keeps a null pointer from reaching the dereference. The line is passed in so that the
// exception names the operation and not this helper.
template <class T> T& Needed(T* object, unsigned line)
{
    if (!object)
        CheckHResult(E_POINTER, kBaseStreamSource, line);
    return *object;
}
} // namespace

CResrcBaseStream::CResrcBaseStream(const char* name) : CBaseResrc(name, FLAG_SUSPENDED) {}

CResrcBaseStream::~CResrcBaseStream()
{
    ReleaseGraph();
}

void CResrcBaseStream::ReleaseGraph()
{
    ReleaseStreamInterface(m_position);
    ReleaseStreamInterface(m_control);
    ReleaseStreamInterface(m_graph);
}

void CResrcBaseStream::BuildGraph()
{
    CoInitialize(nullptr);
    // The length of -1 makes the conversion include the terminator, so a name may have up to 1023
    // wide characters.
    WCHAR wide[kStreamNameChars];
    const char* name = ResrcName();
    // A name that does not fit would render a cut name, or none.
    if (!name || MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kStreamNameChars) == 0)
        CheckHResult(E_INVALIDARG, kBaseStreamSource, __LINE__);
    try
    {
        CheckHResult(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&m_graph)),
                     kBaseStreamSource, __LINE__);
        NDShow::SetFileReader(ReadStreamFromArchive);
        CheckHResult(m_graph->RenderFile(wide, nullptr), kBaseStreamSource, __LINE__);
        CheckHResult(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control)),
                     kBaseStreamSource, __LINE__);
        CheckHResult(m_graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&m_position)),
                     kBaseStreamSource, __LINE__);
    }
    catch (CBaseException*)
    {
        // Nothing of a failed build stays behind to play on beside the next ping's graph.
        ReleaseGraph();
        throw;
    }
}

void CResrcBaseStream::PingGraph(REFIID iid, void** face, const char* source, unsigned line)
{
    // An awake stream has its graph already, so repeated pings cost nothing and leave *face as it
    // is.
    if (!_IsSuspended())
        return;
    try
    {
        BuildGraph();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(source, line);
        throw;
    }
    const HRESULT hr = m_graph->QueryInterface(iid, face);
    // The caller may hold *face in a member that its destructor releases, as the audio stream
    // does, so it must not keep a stale value when the exception leaves.
    if (hr != S_OK)
    {
        *face = nullptr;
        ReleaseGraph();
        CheckHResult(hr, source, line);
    }
    // The flag is cleared last: a failure in any step above leaves the stream suspended, and the
    // next ping tries again.
    ClearFlag(FLAG_SUSPENDED);
}

float CResrcBaseStream::Duration()
{
    REFTIME length = 0.0;
    CheckHResult(Needed(m_position, __LINE__).get_Duration(&length), kBaseStreamSource, __LINE__);
    return static_cast<float>(length);
}

bool CResrcBaseStream::IsRunning()
{
    OAFilterState state = 0;
    // The call may block for up to 1000 milliseconds while a state change is under way. A paused
    // graph counts as not running.
    CheckHResult(Needed(m_control, __LINE__).GetState(1000, &state), kBaseStreamSource, __LINE__);
    return state == State_Running;
}

long CResrcBaseStream::Run()
{
    // A missing graph still throws; only the result of Run itself is left to the caller.
    return Needed(m_control, __LINE__).Run();
}

void CResrcBaseStream::SetCurrentPosition(float seconds)
{
    CheckHResult(Needed(m_position, __LINE__).put_CurrentPosition(seconds), kBaseStreamSource, __LINE__);
}

float CResrcBaseStream::CurrentPosition()
{
    REFTIME time = 0.0;
    CheckHResult(Needed(m_position, __LINE__).get_CurrentPosition(&time), kBaseStreamSource, __LINE__);
    return static_cast<float>(time);
}

void CResrcBaseStream::SetRate(float rate)
{
    CheckHResult(Needed(m_position, __LINE__).put_Rate(rate), kBaseStreamSource, __LINE__);
}

float CResrcBaseStream::Rate()
{
    double rate = 0.0;
    CheckHResult(Needed(m_position, __LINE__).get_Rate(&rate), kBaseStreamSource, __LINE__);
    return static_cast<float>(rate);
}

void CResrcBaseStream::Stop()
{
    CheckHResult(Needed(m_control, __LINE__).Stop(), kBaseStreamSource, __LINE__);
}
