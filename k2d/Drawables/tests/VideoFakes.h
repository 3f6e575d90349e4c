#pragma once

// The video control's engine side for tests: the video plug-in's image and the engine's stream as fakes that write
// down what is done to them, and a resource manager that makes them by type as a plug-in's creators would.

#include "FakeEngine.h"
#include "GenericException.h"
#include "Graphics.h"
#include "HRException.h"
#include "LibraryGlobals.h"
#include "QvmPlugIn.h"
#include "ResrcQvmImage.h"
#include "ResrcVideoStream.h"
#include "VideoQVM.h"

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

// Where the tests' fake resources write down what is done to them, as "name call".
using CCallLog = std::vector<std::string>;

// An engine failure that counts its deletions.
class CCountedEngineError : public CRecordingException
{
public:
    explicit CCountedEngineError(int* counter) { deletes = counter; }
    void Delete() override
    {
        CRecordingException::Delete();
        delete this;
    }
};

// The video plug-in's image whose frame, pause and size the test sets; it plays nothing. Its picture would
// need a device, so it hands out none and counts the requests for it.
class CFakeQvmImage : public CResrcQvmImage
{
public:
    CFakeQvmImage(const char* name, const SQvmInfo& info, CCallLog* log)
        : CResrcQvmImage(name, nullptr, 0, D3DFMT_R5G6B5), m_info(info), m_log(log)
    {
    }
    ~CFakeQvmImage() override { Note("deleted"); }

    void Ping() override {}
    CResrcDynamicImage* Image() override
    {
        ++imageRequests;
        return nullptr;
    }
    void Play(int loop) override
    {
        Note("Play " + std::to_string(loop));
        if (throwOnPlay)
            throw static_cast<NGantrova::IBaseException*>(new CCountedEngineError(throwOnPlay));
        frame = 0;
    }
    void Stop() override { Note("Stop"); }
    void Pause(bool pause) override { paused = pause; }
    void GetInfo(SQvmInfo* info) override { *info = m_info; }
    void SetPosition(int value, int) override { frame = value; }
    int GetPosition(int unit) override
    {
        return unit == CQvmStream::UNIT_FRAMES ? frame : frame * 1000 / static_cast<int>(m_info.framesPerSecond);
    }
    void SetFrameRate(int) override {}
    bool IsPaused() override { return paused; }

    int frame = 0;
    bool paused = false;
    int imageRequests = 0;
    int* throwOnPlay = nullptr;

private:
    void Note(const std::string& call) { m_log->push_back(std::string(ResrcName()) + " " + call); }

    SQvmInfo m_info;
    CCallLog* m_log;
};

// What a fake stream refuses: its ping, or every window call from the n-th on (0 never).
struct SStreamFaults
{
    bool ping = false;
    int windowCallFrom = 0;
    int* deletes = nullptr;
};

// The engine's video stream writing its calls down instead of decoding anything.
class CFakeVideoStream : public CResrcVideoStream
{
public:
    CFakeVideoStream(const char* name, CCallLog* log, HWND application, const SStreamFaults& faults)
        : CResrcVideoStream(name), m_log(log), m_application(application), m_faults(faults)
    {
    }
    ~CFakeVideoStream() override { Note("deleted"); }

    void Ping() override
    {
        Note("Ping");
        if (m_faults.ping)
            Fail();
        ClearFlag(FLAG_SUSPENDED);
    }
    long Run() override
    {
        Note("Run");
        m_running = true;
        return 0;
    }
    void Stop() override
    {
        Note("Stop");
        m_running = false;
    }
    bool IsRunning() override { return m_running; }
    void SetWindowOwner(HWND owner) override
    {
        WindowCall(std::string("Owner ") + (owner == m_application ? "app" : owner ? "other" : "none"));
        m_owner = owner;
    }
    HWND WindowOwner() override { return m_owner; }
    void SetWindowPosition(const RECT& r) override
    {
        WindowCall("Position " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
                   " " + std::to_string(r.bottom));
        m_position = r;
    }
    RECT WindowPosition() override { return m_position; }
    void SetWindowVisible(bool visible) override
    {
        WindowCall(std::string("Visible ") + (visible ? "1" : "0"));
        m_visible = visible;
    }
    bool IsVisible() override { return m_visible; }

private:
    void Note(const std::string& call) { m_log->push_back(std::string(ResrcName()) + " " + call); }
    void WindowCall(const std::string& call)
    {
        Note(call);
        if (m_faults.windowCallFrom > 0 && ++m_windowCalls >= m_faults.windowCallFrom)
            Fail();
    }
    // A video the stream cannot decode.
    [[noreturn]] void Fail()
    {
        auto* error = new CHRException(static_cast<long>(0x80040265), "FakeStream", 1);
        throw static_cast<NGantrova::IBaseException*>(error);
    }

    CCallLog* m_log;
    HWND m_application;
    SStreamFaults m_faults;
    int m_windowCalls = 0;
    bool m_running = false;
    HWND m_owner = nullptr;
    RECT m_position{0, 0, 0, 0};
    bool m_visible = true;
};

// The engine's resource manager with fake creators for some types, as a plug-in registers its own: a
// resource is made once per name and type and shared while it is held; a creator that gives nothing is a
// file that cannot be loaded (error 7), a type without creator error 13. The failures thrown count their
// deletions.
class CVideoResrcManager : public CRecordingResrcManager
{
public:
    using Creator = std::function<CBaseResrc*(const char* name, void* parameters)>;

    CBaseResrc* GetResource(const char* name, unsigned type, void* parameters, bool unique) override
    {
        if (withoutCreator.count(type))
        {
            requests.push_back(std::to_string(type) + " " + name);
            throw static_cast<NGantrova::IBaseException*>(new CCountedEngineError(&errorDeletes));
        }
        auto creator = creators.find(type);
        if (creator == creators.end())
            return CRecordingResrcManager::GetResource(name, type, parameters, unique);
        requests.push_back(std::to_string(type) + " " + name);
        for (const SOpen& open : m_open)
            if (open.type == type && open.name == name)
                return AddRef(open.resource);
        m_names.emplace_back(name);
        CBaseResrc* made = creator->second(m_names.back().c_str(), parameters);
        if (!made)
            throw static_cast<NGantrova::IBaseException*>(new CCountedEngineError(&errorDeletes));
        m_open.push_back({type, name, made});
        return AddRef(made);
    }
    void Release(CBaseResrc* resource) override
    {
        if (resource && resource->_RefCount() == 1)
            m_open.remove_if([&](const SOpen& open) { return open.resource == resource; });
        CRecordingResrcManager::Release(resource);
    }
    int Open() const { return static_cast<int>(m_open.size()); }

    std::map<unsigned, Creator> creators;
    std::set<unsigned> withoutCreator;
    int errorDeletes = 0;

private:
    struct SOpen
    {
        unsigned type;
        std::string name;
        CBaseResrc* resource;
    };
    std::list<SOpen> m_open;
    std::list<std::string> m_names;
};

// The engine's videos replaced for a test: the plug-in's links and the library's resource manager point at the
// fakes, and a QVM image is a CFakeQvmImage of `info` that writes to `log`. Restore puts back what was there.
class CFakeQvmVideos
{
public:
    void Install()
    {
        m_savedLinks = NQvm::EngineLinks();
        NQvm::EngineLinks().graphics = &graphics;
        NQvm::EngineLinks().resrcManager = &videos;
        m_outerManager = NK2dLib::g_pResrcManager;
        NK2dLib::g_pResrcManager = &videos;
        videos.creators[NK2dLib::CVideoQVM::kImageResourceType] = [this](const char* name, void*) -> CBaseResrc*
        { return new CFakeQvmImage(name, info, &log); };
    }
    void Restore()
    {
        NK2dLib::g_pResrcManager = m_outerManager;
        NQvm::EngineLinks() = m_savedLinks;
    }
    // The control's clip put on its last frame, so that drawing it there is its end; false without a clip.
    bool ToLastFrame(const NK2dLib::CVideoQVM& control) const
    {
        auto* image = static_cast<CFakeQvmImage*>(control.GetVideoImage());
        if (!image)
            return false;
        image->frame = static_cast<int>(info.frames) - 1;
        return true;
    }

    CGraphics graphics;
    CVideoResrcManager videos;
    SQvmInfo info{32, 24, 4, 15, 266, 1000};
    CCallLog log;

private:
    NQvm::SEngineLinks m_savedLinks;
    CResrcManager* m_outerManager = nullptr;
};
