#pragma once

#include "BaseResrc.h"
#include "CallBack.h"
#include "D3D8Types.h"
#include "QvmStream.h"

#include <cstdint>
#include <memory>

class CGraphics;
class CResrcDynamicImage;
class CResrcManager;
class CResrcQvmImage;

class CResrcQvmImageCallBack : public ICallBack
{
public:
    explicit CResrcQvmImageCallBack(CResrcQvmImage* resource) : m_resource(resource) {}
    void Execute() override;

private:
    CResrcQvmImage* m_resource;
};

// A QVM video shown as a 2D image: at every scene begin the current frame goes into a dynamic image named
// after the video. It plays from its own copy of the file.
class CResrcQvmImage : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 251;

    CResrcQvmImage(const char* name, std::unique_ptr<std::uint8_t[]> file, std::uint32_t size, D3DFORMAT format);
    ~CResrcQvmImage() override;

    CResrcQvmImage(const CResrcQvmImage&) = delete;
    CResrcQvmImage& operator=(const CResrcQvmImage&) = delete;

    void Ping() override;
    virtual CResrcDynamicImage* Image();
    virtual void Play(int loop);
    virtual void Stop();
    virtual void Pause(bool pause);
    virtual void GetInfo(SQvmInfo* info);
    virtual void SetPosition(int value, int unit);
    virtual int GetPosition(int unit);
    virtual void SetFrameRate(int framesPerSecond);
    virtual bool IsPaused();

    // Puts the video's current frame into the image when it has moved on.
    void UpdateFrame();

    CQvmStream& Stream() { return *m_stream; }
    const CResrcQvmImageCallBack& CallBack() const { return m_callBack; }

private:
    void Load();
    void LoadIfNeeded();

    std::unique_ptr<std::uint8_t[]> m_file;
    std::unique_ptr<CQvmStream> m_stream;
    CResrcDynamicImage* m_target = nullptr;
    D3DFORMAT m_format;
    CResrcQvmImageCallBack m_callBack;
    CGraphics* m_graphics;
    CResrcManager* m_manager;
};
