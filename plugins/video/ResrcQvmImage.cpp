#include "ResrcQvmImage.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "ErrorId.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "QvmPlugIn.h"
#include "ResrcDynamicImage.h"
#include "ResrcManager.h"
#include "TextureUpload.h"

namespace
{
constexpr const char* kQvmImageSource = "ResrcQvmImage.cpp";
}

void CResrcQvmImageCallBack::Execute()
{
    m_resource->UpdateFrame();
}

CResrcQvmImage::CResrcQvmImage(const char* name, std::unique_ptr<std::uint8_t[]> file, std::uint32_t size,
                               D3DFORMAT format)
    : CBaseResrc(name, FLAG_SUSPENDED), m_file(std::move(file)),
      m_stream(std::make_unique<CQvmStream>(m_file.get(), size)), m_format(format), m_callBack(this),
      m_graphics(NQvm::EngineLinks().graphics), m_manager(NQvm::EngineLinks().resrcManager)
{
    m_graphics->RegisterCallBack(m_callBack, CGraphics::CALLBACK_SCENEBEGIN);
}

CResrcQvmImage::~CResrcQvmImage()
{
    m_graphics->UnregisterCallBack(m_callBack, CGraphics::CALLBACK_SCENEBEGIN);
    m_stream.reset();
    m_manager->Release(m_target);
}

void CResrcQvmImage::Load()
{
    if (m_target)
    {
        m_manager->Release(m_target);
        m_target = nullptr;
    }
    if (!m_stream->Open(200))
        NQvm::ThrowFileError(NGantrova::INVALID_FILE, ResrcName(), kQvmImageSource, __LINE__);
    SQvmInfo info{};
    m_stream->GetInfo(&info);
    const std::string name = NQvm::TargetName(ResrcName());
    SDynamicImageParams params{info.width, info.height, nullptr, m_format};
    m_target = static_cast<CResrcDynamicImage*>(
        m_manager->GetResource(name.c_str(), CResrcDynamicImage::kTypeId, &params, false));
    m_target->Ping();
    ClearFlag(FLAG_SUSPENDED);
}

void CResrcQvmImage::LoadIfNeeded()
{
    if (_IsSuspended())
        Load();
}

void CResrcQvmImage::Ping()
{
    LoadIfNeeded();
}

void CResrcQvmImage::UpdateFrame()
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
        ThrowVyrError(e, kQvmImageSource, __LINE__, ResrcName(), false);
    }
}

CResrcDynamicImage* CResrcQvmImage::Image()
{
    LoadIfNeeded();
    m_target->Ping();
    UpdateFrame();
    return m_target;
}

void CResrcQvmImage::Play(int loop)
{
    LoadIfNeeded();
    m_stream->Play(loop);
}

void CResrcQvmImage::Stop()
{
    LoadIfNeeded();
    m_stream->Stop();
}

void CResrcQvmImage::Pause(bool pause)
{
    LoadIfNeeded();
    m_stream->Pause(pause);
}

void CResrcQvmImage::GetInfo(SQvmInfo* info)
{
    LoadIfNeeded();
    m_stream->GetInfo(info);
}

void CResrcQvmImage::SetPosition(int value, int unit)
{
    LoadIfNeeded();
    m_stream->SetPosition(value, unit);
}

int CResrcQvmImage::GetPosition(int unit)
{
    LoadIfNeeded();
    return m_stream->GetPosition(unit);
}

void CResrcQvmImage::SetFrameRate(int framesPerSecond)
{
    LoadIfNeeded();
    m_stream->SetFrameRate(framesPerSecond);
}

bool CResrcQvmImage::IsPaused()
{
    LoadIfNeeded();
    return m_stream->IsPaused();
}
