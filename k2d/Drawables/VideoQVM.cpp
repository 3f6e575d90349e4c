/*
 * Shows a video inside a drawable in one of two ways, chosen by the file name's ending. A .qvm is
 * an image resource that OnDraw blits as part of the scene, while a .wmv is a stream that plays in
 * a window of its own, laid over the control's rectangle. OpenStoredName decides between them and
 * records the result in m_kind, which the other methods test before they touch either resource. A
 * .qvm waits for Play and reports its end through the finished signal from within OnDraw; a .wmv
 * runs from the moment it is opened. Opening, Play, Stop and window placement catch engine
 * exceptions, log them and carry on.
 */
#include "VideoQVM.h"

#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "ErrorLog.h"
#include "FixedField.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcDynamicImage.h"
#include "ResrcQvmImage.h"
#include "ResrcVideoStream.h"
#include "VersionedFileException.h"
#include "W32Application.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kVideoSource[] = "K2d\\VideoQVM.cpp";

// Names are matched without regard to case, as the archives match them.
bool EndsWith(const std::string& name, const char* ending)
{
    const std::size_t length = std::char_traits<char>::length(ending);
    if (name.size() < length)
        return false;
    // The length test above keeps this iterator from landing before the start of a short name. The
    // casts matter because tolower is undefined for negative char values. "INTRO.QVM" matches
    // ".qvm".
    return std::equal(name.end() - static_cast<std::ptrdiff_t>(length), name.end(), ending,
                      [](char a, char b)
                      {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

bool VideoFileExists(const std::string& name)
{
    // The tests run left to right, so the archive is asked only when there is a name and an
    // application to supply it. Without an application every name counts as absent.
    return !name.empty() && g_pApplication && arc_Exists(g_pApplication->GetArchive(), name.c_str()) != 0;
}

// An engine failure leaves the control without video; the exception is reported and freed here.
void ReportVideoError(NGantrova::IBaseException* exception, const std::string& windowName, int line)
{
    // The description has to be read before Delete, after which the exception must not be used.
    // Handlers therefore call this once and don't rethrow.
    exception->AddCaller(kVideoSource, static_cast<unsigned>(line));
    DebugPrint(g_pErrorLog, kVideoSource, line, "(%s): %s\n", windowName.c_str(), exception->StrErrorDescription());
    exception->Delete();
}

HWND ApplicationWindow()
{
    // Yields null when the application is absent or of another kind, so a stream then gets no
    // owner.
    auto* application = dynamic_cast<CW32Application*>(g_pApplication);
    return application ? application->GetWindowHandle() : nullptr;
}
} // namespace

CVideoQVM::CVideoQVM(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CVideoQVM::~CVideoQVM()
{
    // Hides and stops a stream's window while the resource references are still held; the members
    // release them afterwards.
    Stop();
}

CDrawable* CVideoQVM::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    CDrawable* loaded = LoadDrawableInstance<CVideoQVM>(windowName, parent, file);
    if (!loaded)
        DebugPrint(g_pErrorLog, kVideoSource, __LINE__, "(%s): Couldn't load VideoQVM!\n", windowName.c_str());
    return loaded;
}

CDrawable* CVideoQVM::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CVideoQVM>(windowName, parent);
}

const std::string& CVideoQVM::GetClassName() const
{
    static const std::string name = "CVideoQVM";
    return name;
}

bool CVideoQVM::LoadProperties(const char*)
{
    return true;
}

bool CVideoQVM::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, kRecordSize, kVideoSource, m_windowName, "video control"))
        return false;
    CByteReader reader(record, kRecordSize);
    // A wrong size is only logged; the fields are still read from their fixed offsets.
    if (reader.U32() != kRecordSize)
        DebugPrint(g_pErrorLog, kVideoSource, __LINE__, "(%s): VideoQVM record of the wrong size\n",
                   m_windowName.c_str());
    // The name fills the bytes from 4 up to 260, where the flag bytes begin. Save writes the same
    // order, so the two must change together.
    m_fileName = FixedFieldText(record + 4, kNameSize);
    m_stretchVertical = record[260];
    m_stretchHorizontal = record[261];
    m_keptFlag = record[262];
    // When the file is missing the control still loads and keeps the name, so a later Save writes
    // it back.
    if (VideoFileExists(m_fileName))
        OpenStoredName(false);
    else
        m_kind = KIND_NONE;
    return true;
}

bool CVideoQVM::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    char name[kNameSize] = {};
    // Cuts a long name to kNameSize - 1 characters and always terminates it. The zeroed buffer
    // keeps stray bytes out of the saved record.
    std::snprintf(name, sizeof name, "%s", m_fileName.c_str());
    out.Bytes(name, kNameSize);
    out.U8(m_stretchVertical);
    out.U8(m_stretchHorizontal);
    out.U8(m_keptFlag);
    out.Zeros(9);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void CVideoQVM::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    CResrcQvmImage* video = GetVideoImage();
    // A paused video is neither drawn nor checked for its end.
    if (m_kind != KIND_IMAGE || !video || !context || !context->GetRenderer2D() || video->IsPaused())
        return;
    CRenderer2D* renderer = context->GetRenderer2D();
    // The frame shows as it is, whatever colour the drawable before it left.
    renderer->SetColor(0xFFFFFFFFu);
    renderer->SetSourceImage(video->Image());
    const int width = static_cast<int>(m_info.width);
    const int height = static_cast<int>(m_info.height);
    // Each axis stretches on its own: a 320x240 video in a 640x480 control with only the
    // horizontal flag set is drawn at 640x240.
    const int destinationWidth = m_stretchHorizontal ? std::abs(m_rect.Width()) : width;
    const int destinationHeight = m_stretchVertical ? std::abs(m_rect.Height()) : height;
    const CScreenPoint& origin = context->GetOrigin();
    renderer->BlitRect(origin.x, origin.y, destinationWidth, destinationHeight, 0, 0, width, height);

    // Positions count from 0, so a video of 100 frames ends at 99. The end is noticed only while
    // the control is being drawn.
    if (!m_playing || video->GetPosition(CQvmStream::UNIT_FRAMES) != static_cast<int>(m_info.frames) - 1)
        return;
    video->Stop();
    if (m_loop)
    {
        video->Play(0);
        ++m_playCount;
    }
    else
        m_playing = 0;
    // Sent after the state is settled, so a slot sees the restarted or stopped video. The count
    // rises before the signal when looping, giving 1, 2, 3 and so on; a single run reports 0.
    m_finished.emit(m_playCount);
}

void CVideoQVM::OnCreate(CCreateMessage&)
{
    // A stream opened before the control was created has not been placed yet, so it happens here.
    if (m_kind == KIND_STREAM)
        PlaceWindow(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
}

void CVideoQVM::OnSize(CSizeMessage& message)
{
    // Takes the size from the message rather than from m_rect.
    if (m_kind == KIND_STREAM)
        PlaceWindow(message.GetWidth(), message.GetHeight());
}

// Replaces the current video and returns whether the new one opened. A missing file also closes
// the current video but leaves the stored name alone. An existing file with neither known ending
// gives false.
bool CVideoQVM::OpenVideo(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    if (!VideoFileExists(name))
    {
        CloseVideo();
        return false;
    }
    m_fileName = name;
    CloseVideo();
    OpenStoredName(true);
    m_playing = 0;
    return m_kind != KIND_NONE;
}

void CVideoQVM::Play(bool loop)
{
    // The loop flag and count are set even when there is no .qvm to play.
    m_loop = loop ? 1 : 0;
    m_playCount = 0;
    CResrcQvmImage* video = GetVideoImage();
    if (m_kind != KIND_IMAGE || !video)
        return;
    try
    {
        // A running video is stopped first, so a second Play starts again from frame 0.
        if (m_playing)
            video->Stop();
        m_playing = 0;
        video->Play(0);
        m_playing = 1;
    }
    catch (NGantrova::IBaseException* exception)
    {
        ReportVideoError(exception, m_windowName, __LINE__);
        m_playing = 0;
    }
}

void CVideoQVM::Stop()
{
    if (m_playing)
    {
        m_playCount = 0;
        // Cleared before the engine call, so a failure there still leaves the control not playing.
        m_playing = 0;
        if (CResrcQvmImage* video = m_kind == KIND_IMAGE ? GetVideoImage() : nullptr)
        {
            try
            {
                video->Stop();
            }
            catch (NGantrova::IBaseException* exception)
            {
                ReportVideoError(exception, m_windowName, __LINE__);
            }
        }
    }
    // Handled apart from m_playing, which Play sets for .qvm videos only; a running stream would
    // otherwise be missed.
    CResrcVideoStream* stream = m_kind == KIND_STREAM ? GetVideoStream() : nullptr;
    if (!stream)
        return;
    try
    {
        stream->SetWindowVisible(false);
        stream->SetWindowOwner(nullptr);
        stream->Stop();
    }
    catch (NGantrova::IBaseException* exception)
    {
        ReportVideoError(exception, m_windowName, __LINE__);
        // A stream that fails to stop is dropped, and the control is left without video.
        m_stream.Reset();
        m_kind = KIND_NONE;
    }
}

SigC::Connection CVideoQVM::ConnectFinished(const SigC::Slot1<void, int>& slot)
{
    return m_finished.connect(slot);
}

CResrcQvmImage* CVideoQVM::GetVideoImage() const
{
    // The manager hands type 251 out as the plug-in's image only.
    return static_cast<CResrcQvmImage*>(m_image.Get());
}

CResrcVideoStream* CVideoQVM::GetVideoStream() const
{
    // The cast relies on m_stream being acquired only with kStreamResourceType. Null stays null,
    // and callers test for it.
    return static_cast<CResrcVideoStream*>(m_stream.Get());
}

void CVideoQVM::OpenStoredName(bool replaceSlashes)
{
    // Stays so unless a branch below succeeds, so a failure or an unknown ending leaves no video.
    m_kind = KIND_NONE;
    if (EndsWith(m_fileName, ".qvm"))
    {
        try
        {
            m_stream.Reset();
            m_image.Acquire(m_fileName.c_str(), kImageResourceType, &m_pixelFormat);
            m_info = SQvmInfo{};
            if (CResrcQvmImage* video = GetVideoImage())
            {
                video->GetInfo(&m_info);
                m_kind = KIND_IMAGE;
            }
        }
        catch (NGantrova::IBaseException* exception)
        {
            ReportVideoError(exception, m_windowName, __LINE__);
            m_image.Reset();
            m_info = SQvmInfo{};
        }
    }
    else if (EndsWith(m_fileName, ".wmv"))
    {
        // Changes the stored name itself, so a later Save writes the backslashes. Load passes
        // false and keeps the name as it was read.
        if (replaceSlashes)
            std::replace(m_fileName.begin(), m_fileName.end(), '/', '\\');
        try
        {
            m_image.Reset();
            m_info = SQvmInfo{};
            m_stream.Acquire(m_fileName.c_str(), kStreamResourceType, nullptr);
            // Nothing starts a stream later, so it runs as soon as it is there.
            if (CResrcVideoStream* stream = GetVideoStream())
            {
                stream->Ping();
                stream->Run();
                m_kind = KIND_STREAM;
            }
        }
        catch (NGantrova::IBaseException* exception)
        {
            ReportVideoError(exception, m_windowName, __LINE__);
            m_stream.Reset();
        }
        // Before creation the placing is left to OnCreate.
        if (m_kind == KIND_STREAM && IsCreated())
            PlaceWindow(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
    }
}

void CVideoQVM::PlaceWindow(std::int32_t width, std::int32_t height)
{
    CResrcVideoStream* stream = GetVideoStream();
    if (!stream)
        return;
    CScreenPoint place(0, 0);
    // Turns the control's own corner into screen coordinates. A corner at (100, 50) with a size of
    // 320x240 gives the rectangle 100, 50, 420, 290.
    LocalToScreen(place);
    const RECT rectangle{place.x, place.y, place.x + width, place.y + height};
    try
    {
        // Without an owner the stream's window is drawn nowhere.
        stream->SetWindowOwner(ApplicationWindow());
        stream->SetWindowPosition(rectangle);
    }
    catch (NGantrova::IBaseException* exception)
    {
        ReportVideoError(exception, m_windowName, __LINE__);
        m_stream.Reset();
        m_kind = KIND_NONE;
    }
}

void CVideoQVM::CloseVideo()
{
    // Must come first: Stop needs m_kind and the references that the next lines clear.
    Stop();
    m_image.Reset();
    m_stream.Reset();
    m_info = SQvmInfo{};
    m_playing = 0;
    m_kind = KIND_NONE;
}
} // namespace NK2dLib
