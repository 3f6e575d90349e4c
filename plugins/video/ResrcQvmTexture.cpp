#include "ResrcQvmTexture.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "ErrorId.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "QvmPlugIn.h"
#include "ResrcDynamicTexture.h"
#include "ResrcManager.h"
#include "TextureUpload.h"

namespace
{
constexpr const char* kQvmTextureSource = "ResrcQvmTexture.cpp";
}

void CResrcQvmTextureCallBack::Execute()
{
    m_resource->UpdateFrame();
}

CResrcQvmTexture::CResrcQvmTexture(const char* name, const void* data, std::uint32_t size, D3DFORMAT format)
    : CBaseResrc(name, FLAG_SUSPENDED), m_stream(std::make_unique<CQvmStream>(data, size)), m_format(format),
      m_callBack(this), m_graphics(NQvm::EngineLinks().graphics), m_manager(NQvm::EngineLinks().resrcManager)
{
    m_graphics->RegisterCallBack(m_callBack, CGraphics::CALLBACK_SCENEBEGIN);
}

CResrcQvmTexture::~CResrcQvmTexture()
{
    m_graphics->UnregisterCallBack(m_callBack, CGraphics::CALLBACK_SCENEBEGIN);
    m_stream.reset();
    m_manager->Release(m_target);
}

void CResrcQvmTexture::Load()
{
    if (m_target)
    {
        m_manager->Release(m_target);
        m_target = nullptr;
    }
    if (!m_stream->Open(200))
        NQvm::ThrowFileError(NGantrova::INVALID_FILE, ResrcName(), kQvmTextureSource, __LINE__);
    SQvmInfo info{};
    m_stream->GetInfo(&info);
    const std::string name = NQvm::TargetName(ResrcName());
    SDynamicTextureParams params{info.width, info.height, m_format, 1};
    m_target = static_cast<CResrcDynamicTexture*>(
        m_manager->GetResource(name.c_str(), CResrcDynamicTexture::kTypeId, &params, false));
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcQvmTexture::LoadIfNeeded()
{
    if (_IsSuspended())
        Load();
}

void CResrcQvmTexture::Ping()
{
    LoadIfNeeded();
}

void CResrcQvmTexture::UpdateFrame()
{
    if (!m_stream || !m_target)
        return;
    IVyrClient* client = m_graphics->VyrInterface();
    // The scene's callers catch engine exceptions only: the image library's become one.
    try
    {
        auto picture = CRef<CBgra32Image>::Adopt(client->CreateBgra32Image(m_target->Width(), m_target->Height()));
        if (m_stream->UpdateImage(client, picture.Get()) == 0)
            m_target->SetImage(picture.Get());
    }
    catch (IVyrException* e)
    {
        ThrowVyrError(e, kQvmTextureSource, __LINE__, ResrcName(), false);
    }
}

CResrcDynamicTexture* CResrcQvmTexture::Texture()
{
    LoadIfNeeded();
    UpdateFrame();
    return m_target;
}

void CResrcQvmTexture::Play(int loop)
{
    LoadIfNeeded();
    m_stream->Play(loop);
}

void CResrcQvmTexture::Stop()
{
    LoadIfNeeded();
    m_stream->Stop();
}

void CResrcQvmTexture::Pause(bool pause)
{
    LoadIfNeeded();
    m_stream->Pause(pause);
}

void CResrcQvmTexture::GetInfo(SQvmInfo* info)
{
    LoadIfNeeded();
    m_stream->GetInfo(info);
}

void CResrcQvmTexture::SetPosition(int value, int unit)
{
    LoadIfNeeded();
    m_stream->SetPosition(value, unit);
}

int CResrcQvmTexture::GetPosition(int unit)
{
    LoadIfNeeded();
    return m_stream->GetPosition(unit);
}

void CResrcQvmTexture::SetFrameRate(int framesPerSecond)
{
    LoadIfNeeded();
    m_stream->SetFrameRate(framesPerSecond);
}

bool CResrcQvmTexture::IsPaused()
{
    LoadIfNeeded();
    return m_stream->IsPaused();
}
