#pragma once

#include "BaseResrc.h"
#include "CallBack.h"
#include "D3D8Types.h"
#include "QvmStream.h"

#include <cstdint>
#include <memory>
#include <string>

class CGraphics;
class CResrcManager;

// A QVM video shown through a dynamic resource of type TTarget (an image or a texture) named after the video: at
// every scene begin the current frame goes into it. The stream plays from the file given, or, without one, from
// the bytes given, which stay the caller's.
template <class TTarget> class CResrcQvmVideo : public CBaseResrc
{
public:
    class CFrameCallBack : public ICallBack
    {
    public:
        explicit CFrameCallBack(CResrcQvmVideo* resource) : m_resource(resource) {}
        void Execute() override { m_resource->UpdateFrame(); }

    private:
        CResrcQvmVideo* m_resource;
    };

    // source names the derived resource's file in the errors.
    CResrcQvmVideo(const char* name, std::unique_ptr<std::uint8_t[]> file, const void* data, std::uint32_t size,
                   D3DFORMAT format, const char* source);
    ~CResrcQvmVideo() override;

    CResrcQvmVideo(const CResrcQvmVideo&) = delete;
    CResrcQvmVideo& operator=(const CResrcQvmVideo&) = delete;

    void Ping() override;
    virtual void Play(int loop);
    virtual void Stop();
    virtual void Pause(bool pause);
    virtual void GetInfo(SQvmInfo* info);
    virtual void SetPosition(int value, int unit);
    virtual int GetPosition(int unit);
    virtual void SetFrameRate(int framesPerSecond);
    virtual bool IsPaused();

    // Puts the video's current frame into the target when it has moved on.
    void UpdateFrame();

    CQvmStream& Stream() { return *m_stream; }
    const CFrameCallBack& CallBack() const { return m_callBack; }

protected:
    void LoadIfNeeded();
    TTarget* Target() const { return m_target; }
    D3DFORMAT Format() const { return m_format; }
    CResrcManager* Manager() const { return m_manager; }

private:
    // The target of the video's size, made at each load.
    virtual TTarget* MakeTarget(const std::string& name, const SQvmInfo& info) = 0;
    void Load();

    std::unique_ptr<std::uint8_t[]> m_file;
    std::unique_ptr<CQvmStream> m_stream;
    TTarget* m_target = nullptr;
    D3DFORMAT m_format;
    const char* m_source;
    CFrameCallBack m_callBack;
    CGraphics* m_graphics;
    CResrcManager* m_manager;
};
