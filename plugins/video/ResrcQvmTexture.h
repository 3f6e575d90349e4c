#pragma once

#include "BaseResrc.h"
#include "CallBack.h"
#include "D3D8Types.h"
#include "QvmStream.h"

#include <cstdint>
#include <memory>

class CGraphics;
class CResrcDynamicTexture;
class CResrcManager;
class CResrcQvmTexture;

class CResrcQvmTextureCallBack : public ICallBack
{
public:
    explicit CResrcQvmTextureCallBack(CResrcQvmTexture* resource) : m_resource(resource) {}
    void Execute() override;

private:
    CResrcQvmTexture* m_resource;
};

// A QVM video shown as a texture: at every scene begin the current frame goes into a dynamic texture named
// after the video. It plays from the archive's memory image of the file, which stays mapped while it lives.
class CResrcQvmTexture : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 252;

    CResrcQvmTexture(const char* name, const void* data, std::uint32_t size, D3DFORMAT format);
    ~CResrcQvmTexture() override;

    CResrcQvmTexture(const CResrcQvmTexture&) = delete;
    CResrcQvmTexture& operator=(const CResrcQvmTexture&) = delete;

    void Ping() override;
    virtual CResrcDynamicTexture* Texture();
    virtual void Play(int loop);
    virtual void Stop();
    virtual void Pause(bool pause);
    virtual void GetInfo(SQvmInfo* info);
    virtual void SetPosition(int value, int unit);
    virtual int GetPosition(int unit);
    virtual void SetFrameRate(int framesPerSecond);
    virtual bool IsPaused();

    // Puts the video's current frame into the texture when it has moved on.
    void UpdateFrame();

    CQvmStream& Stream() { return *m_stream; }
    const CResrcQvmTextureCallBack& CallBack() const { return m_callBack; }

private:
    void Load();
    void LoadIfNeeded();

    std::unique_ptr<CQvmStream> m_stream;
    CResrcDynamicTexture* m_target = nullptr;
    D3DFORMAT m_format;
    CResrcQvmTextureCallBack m_callBack;
    CGraphics* m_graphics;
    CResrcManager* m_manager;
};
