/*
 * Joins a video stream to an engine resource that displays it. The resource starts suspended, and
 * its first use opens the stream and has the derived class make the target. From then on the
 * scene-begin callback moves each new frame into the target through a temporary 32-bit image. The
 * public controls load first and then pass the call to the stream.
 */
#include "ResrcQvmVideo.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "ErrorId.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "QvmPlugIn.h"
#include "ResrcDynamicImage.h"
#include "ResrcDynamicTexture.h"
#include "ResrcManager.h"
#include "TextureUpload.h"

// The stream borrows its bytes, so m_file has to be declared before m_stream: it is filled first
// and destroyed last. Nothing is opened or checked yet.
template <class TTarget>
CResrcQvmVideo<TTarget>::CResrcQvmVideo(const char* name, std::unique_ptr<std::uint8_t[]> file, const void* data,
                                        std::uint32_t size, D3DFORMAT format, const char* source)
    : CBaseResrc(name, FLAG_SUSPENDED), m_file(std::move(file)),
      m_stream(std::make_unique<CQvmStream>(m_file ? m_file.get() : data, size)), m_format(format), m_source(source),
      m_callBack(this), m_graphics(NQvm::EngineLinks().graphics), m_manager(NQvm::EngineLinks().resrcManager)
{
    m_graphics->RegisterCallBack(m_callBack, CGraphics::CALLBACK_SCENEBEGIN);
}

template <class TTarget> CResrcQvmVideo<TTarget>::~CResrcQvmVideo()
{
    // Unregistering first keeps a scene begin from reaching UpdateFrame while the stream and
    // target go away.
    m_graphics->UnregisterCallBack(m_callBack, CGraphics::CALLBACK_SCENEBEGIN);
    m_stream.reset();
    m_manager->Release(m_target);
}

template <class TTarget> void CResrcQvmVideo<TTarget>::Load()
{
    if (m_target)
    {
        m_manager->Release(m_target);
        // If opening or making the target throws, the null pointer keeps UpdateFrame idle and
        // prevents a second release.
        m_target = nullptr;
    }
    if (!m_stream->Open(200))
        NQvm::ThrowFileError(NGantrova::INVALID_FILE, ResrcName(), m_source, __LINE__);
    SQvmInfo info{};
    m_stream->GetInfo(&info);
    m_target = MakeTarget(NQvm::TargetName(ResrcName()), info);
    // Cleared last, so a load that throws leaves the resource suspended and the next use tries
    // again.
    ClearFlag(FLAG_SUSPENDED);
}

template <class TTarget> void CResrcQvmVideo<TTarget>::LoadIfNeeded()
{
    if (_IsSuspended())
        Load();
}

template <class TTarget> void CResrcQvmVideo<TTarget>::Ping()
{
    LoadIfNeeded();
}

// Never loads by itself: a scene that begins before the first load passes without effect. Until
// Play, UpdateImage returns 2 and the target keeps its content.
template <class TTarget> void CResrcQvmVideo<TTarget>::UpdateFrame()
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
        ThrowVyrError(e, m_source, __LINE__, ResrcName(), false);
    }
}

template <class TTarget> void CResrcQvmVideo<TTarget>::Play(int loop)
{
    LoadIfNeeded();
    m_stream->Play(loop);
}

template <class TTarget> void CResrcQvmVideo<TTarget>::Stop()
{
    LoadIfNeeded();
    m_stream->Stop();
}

template <class TTarget> void CResrcQvmVideo<TTarget>::Pause(bool pause)
{
    LoadIfNeeded();
    m_stream->Pause(pause);
}

template <class TTarget> void CResrcQvmVideo<TTarget>::GetInfo(SQvmInfo* info)
{
    LoadIfNeeded();
    m_stream->GetInfo(info);
}

template <class TTarget> void CResrcQvmVideo<TTarget>::SetPosition(int value, int unit)
{
    LoadIfNeeded();
    m_stream->SetPosition(value, unit);
}

template <class TTarget> int CResrcQvmVideo<TTarget>::GetPosition(int unit)
{
    LoadIfNeeded();
    return m_stream->GetPosition(unit);
}

// A later load would put the header's rate back, so loading has to happen before the rate is set.
template <class TTarget> void CResrcQvmVideo<TTarget>::SetFrameRate(int framesPerSecond)
{
    LoadIfNeeded();
    m_stream->SetFrameRate(framesPerSecond);
}

template <class TTarget> bool CResrcQvmVideo<TTarget>::IsPaused()
{
    LoadIfNeeded();
    return m_stream->IsPaused();
}

// The member definitions live in this source file, so other files can link only against the two
// target types instantiated here.
template class CResrcQvmVideo<CResrcDynamicImage>;
template class CResrcQvmVideo<CResrcDynamicTexture>;
