/*
 * Plays one media file behind the DirectShow graph interfaces. RenderFile loads the file once and
 * sets up a sound stream, a video decoder or both; the transport calls then work on a clock made
 * of a base position, a start time and a rate. No thread pushes the pictures: the overlay asks for
 * them through Frame, which takes the one that suits the clock. One mutex guards the graph's
 * state, and it must not be held while calling the overlay registry, which locks in the other
 * direction. The window calls keep settings and succeed only for a graph with video.
 */
#include "FilterGraph.h"

#include "DShowLayer.h"
#include "OpenAl.h"
#include "Paths.h"
#include "Text.h"
#include "Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace NDShow
{
namespace
{
std::atomic<int> s_liveGraphs{0};

// Declared early for RenderFile; the definition stands with the reader at the end.
bool ReadThroughReader(const std::string& name, std::vector<std::uint8_t>& bytes);
} // namespace

CFilterGraph::CFilterGraph()
{
    ++s_liveGraphs;
}

CFilterGraph::~CFilterGraph()
{
    // No Present may be drawing the window while it goes.
    ND3D8Overlay::Unregister(this);
    // Joins the decoding thread. The sound stream is closed before the hold on OpenAL is given up,
    // and that only if Acquire granted one.
    m_video.reset();
    m_sound.Close();
    if (m_holdsSound)
        NOpenAl::Release();
    --s_liveGraphs;
}

int CFilterGraph::Live()
{
    return s_liveGraphs.load();
}

// Each base class has its own address inside the object, so each interface needs its own cast.
// IUnknown always goes through IGraphBuilder, because COM compares that pointer to tell whether
// two interfaces belong to one object.
HRESULT CFilterGraph::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IGraphBuilder)
        *object = static_cast<IGraphBuilder*>(this);
    else if (riid == IID_IMediaControl)
        *object = static_cast<IMediaControl*>(this);
    else if (riid == IID_IMediaPosition)
        *object = static_cast<IMediaPosition*>(this);
    else if (riid == IID_IBasicAudio)
        *object = static_cast<IBasicAudio*>(this);
    else if (riid == IID_IVideoWindow)
        *object = static_cast<IVideoWindow*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CFilterGraph::AddRef()
{
    return ++m_references;
}

ULONG CFilterGraph::Release()
{
    // Kept in a local, since no member may be read after the delete.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CFilterGraph::RenderFile(const WCHAR* file, const WCHAR* playList)
{
    if (!file)
        return E_POINTER;
    if (playList)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    // A graph takes one file in its life. A failed attempt leaves m_rendered false, so another may
    // follow.
    if (m_rendered)
        return VFW_E_WRONG_STATE;
    const std::string name = NText::Utf16ToCp1252(std::u16string_view(file));
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (name.empty() || !ReadThroughReader(name, *bytes))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const Bytes image = bytes;
    // The sound layer gets the file as it is first; only what it cannot open goes to FFmpeg.
    if (m_sound.Open(image->data(), image->size()))
    {
        m_hasSound = true;
        // Sample frames over rate: 441000 frames at 44100 Hz last 10 seconds.
        m_duration = static_cast<double>(m_sound.Frames()) / m_sound.Rate();
    }
    else
    {
        std::unique_ptr<CFfmpegInput> probe = CFfmpegInput::Open(image);
        if (!probe)
            return VFW_E_UNSUPPORTED_STREAM;
        m_duration = probe->Duration();
        if (probe->VideoStream() >= 0)
            m_video = CVideoDecoder::Open(image);
        if (probe->AudioStream() >= 0)
        {
            const std::vector<std::uint8_t> wav = DecodeAudioAsWav(image);
            m_hasSound = !wav.empty() && m_sound.Open(wav.data(), wav.size());
        }
        // One working half is enough: a film whose sound fails plays silent, and one whose video
        // fails plays as sound.
        if (!m_video && !m_hasSound)
            return VFW_E_UNSUPPORTED_STREAM;
        if (m_video)
        {
            // The window starts at the size of the picture, until SetWindowPosition changes it.
            m_width = m_video->Width();
            m_height = m_video->Height();
        }
    }
    if (m_hasSound)
        m_holdsSound = NOpenAl::Acquire();
    m_rendered = true;
    return S_OK;
}

// The caller holds m_lock. From a base of 5.0, 2000 ms at rate 1.5 give 8.0. The clock does not
// stop at the end; the result just stays at m_duration.
double CFilterGraph::PositionNow() const
{
    double position = m_base;
    // The unsigned difference survives the timer's wrap: from 0xFFFFFF00 to 0x00000100 it is
    // 0x200, or 512 ms.
    if (m_running)
        position += static_cast<double>(static_cast<DWORD>(timeGetTime() - m_started)) / 1000.0 * m_rate;
    return std::clamp(position, 0.0, m_duration);
}

HRESULT CFilterGraph::Run()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_rendered)
        return VFW_E_WRONG_STATE;
    // A second Run must not set m_started again, or the time played since the first would be lost.
    if (m_running)
        return S_OK;
    m_started = timeGetTime();
    m_running = true;
    if (m_hasSound)
    {
        // The sound takes milliseconds, so 2.5 seconds become 2500. Seeking here lines it up with
        // the clock, whatever it did before.
        m_sound.Seek(static_cast<std::int64_t>(std::llround(m_base * 1000.0)));
        m_sound.Start();
    }
    if (m_video && m_autoShow != OAFALSE)
        m_visible = OATRUE;
    return S_OK;
}

HRESULT CFilterGraph::Stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_rendered)
        return VFW_E_WRONG_STATE;
    // Stopping keeps the position, as DirectShow does; only a seek moves it.
    m_base = PositionNow();
    m_running = false;
    if (m_hasSound)
        m_sound.Pause();
    return S_OK;
}

// The timeout is ignored, as Run and Stop have finished their change of state when they return.
// There is no paused state.
HRESULT CFilterGraph::GetState(LONG, OAFilterState* state)
{
    if (!state)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *state = m_running ? State_Running : State_Stopped;
    return S_OK;
}

HRESULT CFilterGraph::get_Duration(REFTIME* length)
{
    if (!length)
        return E_POINTER;
    // The value is written even before a file is rendered; only the result tells that it means
    // nothing yet.
    std::lock_guard<std::mutex> guard(m_lock);
    *length = m_duration;
    return m_rendered ? S_OK : VFW_E_WRONG_STATE;
}

HRESULT CFilterGraph::put_CurrentPosition(REFTIME time)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_rendered)
        return VFW_E_WRONG_STATE;
    // Must come before the clamp, which lets a NaN through.
    if (!std::isfinite(time))
        return E_INVALIDARG;
    m_base = std::clamp(time, 0.0, m_duration);
    // Starts the elapsed time afresh, so a running graph plays on from the new place and does not
    // add what it had played before.
    m_started = timeGetTime();
    if (m_hasSound)
        m_sound.Seek(static_cast<std::int64_t>(std::llround(m_base * 1000.0)));
    if (m_video)
        m_video->Seek(m_base);
    return S_OK;
}

HRESULT CFilterGraph::get_CurrentPosition(REFTIME* time)
{
    if (!time)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *time = PositionNow();
    return m_rendered ? S_OK : VFW_E_WRONG_STATE;
}

HRESULT CFilterGraph::put_Rate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0.0)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_rendered)
        return VFW_E_WRONG_STATE;
    // Banks the time played at the old rate first. After 4 seconds at rate 1 the base becomes 4,
    // and one second at rate 2 leads to 6; without this the whole 5 seconds would count double and
    // jump to 10.
    m_base = PositionNow();
    m_started = timeGetTime();
    m_rate = rate;
    // The pitch changes the speed of the sound, which keeps it in step with the clock.
    if (m_hasSound)
        m_sound.SetPitch(static_cast<float>(rate));
    return S_OK;
}

HRESULT CFilterGraph::get_Rate(double* rate)
{
    if (!rate)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(m_lock);
    *rate = m_rate;
    return S_OK;
}

HRESULT CFilterGraph::put_Volume(LONG volume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hasSound)
        return E_NOTIMPL;
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    m_volume = volume;
    // The volume is in hundredths of a decibel, so -2000 is -20 dB and gives a gain of 0.1. The
    // lowest value would still give 0.00001 and is made true silence.
    m_sound.SetGain(volume <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0)));
    return S_OK;
}

HRESULT CFilterGraph::get_Volume(LONG* volume)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_hasSound)
        return E_NOTIMPL;
    if (!volume)
        return E_POINTER;
    *volume = m_volume;
    return S_OK;
}

// The shared check of the window calls, made with the lock held. Missing video is reported before
// a null pointer. Setters have no pointer to check and pass `this`, which is never null.
HRESULT CFilterGraph::WindowCall(const void* out) const
{
    if (!m_video)
        return E_NOINTERFACE;
    return out ? S_OK : E_POINTER;
}

namespace
{
template <class T> HRESULT StoreWindowValue(HRESULT check, T& field, T value)
{
    if (check == S_OK)
        field = value;
    return check;
}

template <class T> HRESULT ReadWindowValue(HRESULT check, const T& field, T* out)
{
    // `out` is written only after the check, which has already refused a null one.
    if (check == S_OK)
        *out = field;
    return check;
}

// OATRUE is -1, so a caller's plain 1 is stored as -1 and reads back as such.
LONG AsOaBool(LONG value)
{
    return value != OAFALSE ? OATRUE : OAFALSE;
}
} // namespace

HRESULT CFilterGraph::put_Caption(BSTR caption)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The caption itself is the pointer checked, so a null one gives E_POINTER.
    const HRESULT hr = WindowCall(caption);
    if (hr == S_OK)
        m_caption = caption;
    return hr;
}

HRESULT CFilterGraph::put_WindowStyle(LONG style)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The style is kept for the getter to hand back; Frame does not look at it.
    return StoreWindowValue(WindowCall(this), m_style, style);
}

HRESULT CFilterGraph::get_WindowStyle(LONG* style)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(style), m_style, style);
}

HRESULT CFilterGraph::put_WindowStyleEx(LONG style)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return StoreWindowValue(WindowCall(this), m_styleEx, style);
}

HRESULT CFilterGraph::get_WindowStyleEx(LONG* style)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(style), m_styleEx, style);
}

HRESULT CFilterGraph::put_AutoShow(LONG autoShow)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Takes effect at the next Run that starts the graph; changing it does not show or hide the
    // picture now.
    return StoreWindowValue(WindowCall(this), m_autoShow, AsOaBool(autoShow));
}

HRESULT CFilterGraph::get_AutoShow(LONG* autoShow)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(autoShow), m_autoShow, autoShow);
}

HRESULT CFilterGraph::put_WindowState(LONG state)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return StoreWindowValue(WindowCall(this), m_windowState, state);
}

HRESULT CFilterGraph::get_WindowState(LONG* state)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(state), m_windowState, state);
}

HRESULT CFilterGraph::put_Visible(LONG visible)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Frame tests this on each request, so hiding works from the next picture on.
    return StoreWindowValue(WindowCall(this), m_visible, AsOaBool(visible));
}

HRESULT CFilterGraph::get_Visible(LONG* visible)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(visible), m_visible, visible);
}

HRESULT CFilterGraph::put_Owner(OAHWND owner)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const HRESULT hr = WindowCall(this);
        // The owner of a graph without video is refused before the registry hears of it.
        if (hr != S_OK)
            return hr;
        m_owner = owner;
    }
    // Outside the graph's lock: a Present asking for the frame holds the registry's lock and then takes it.
    if (owner)
        ND3D8Overlay::Register(reinterpret_cast<HWND>(owner), this);
    else
        ND3D8Overlay::Unregister(this);
    return S_OK;
}

HRESULT CFilterGraph::get_Owner(OAHWND* owner)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(owner), m_owner, owner);
}

HRESULT CFilterGraph::put_MessageDrain(OAHWND drain)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return StoreWindowValue(WindowCall(this), m_drain, drain);
}

HRESULT CFilterGraph::get_MessageDrain(OAHWND* drain)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(drain), m_drain, drain);
}

HRESULT CFilterGraph::get_BorderColor(LONG* colour)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(colour), m_borderColour, colour);
}

HRESULT CFilterGraph::put_BorderColor(LONG colour)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return StoreWindowValue(WindowCall(this), m_borderColour, colour);
}

HRESULT CFilterGraph::get_FullScreenMode(LONG* fullScreen)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ReadWindowValue(WindowCall(fullScreen), m_fullScreen, fullScreen);
}

HRESULT CFilterGraph::put_FullScreenMode(LONG fullScreen)
{
    // The rectangle stays as it was set, for the way back.
    std::lock_guard<std::mutex> guard(m_lock);
    return StoreWindowValue(WindowCall(this), m_fullScreen, AsOaBool(fullScreen));
}

HRESULT CFilterGraph::SetWindowForeground(LONG)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Has no effect beyond the check, and so does NotifyOwnerMessage below.
    return WindowCall(this);
}

HRESULT CFilterGraph::NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return WindowCall(this);
}

HRESULT CFilterGraph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const HRESULT hr = WindowCall(this);
    if (hr != S_OK)
        return hr;
    // An empty rectangle is allowed, a negative one is not, and the old one then stays.
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    return S_OK;
}

HRESULT CFilterGraph::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // All four pointers are needed; if one is null, none is written.
    const HRESULT hr = WindowCall(left && top && width && height ? this : nullptr);
    if (hr != S_OK)
        return hr;
    *left = m_left;
    *top = m_top;
    *width = m_width;
    *height = m_height;
    return S_OK;
}

HRESULT CFilterGraph::GetMaxIdealImageSize(LONG* width, LONG* height)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const HRESULT hr = WindowCall(width && height ? this : nullptr);
    if (hr != S_OK)
        return hr;
    *width = m_video->Width();
    *height = m_video->Height();
    return S_OK;
}

HRESULT CFilterGraph::GetMinIdealImageSize(LONG* width, LONG* height)
{
    return GetMaxIdealImageSize(width, height);
}

// Called by the overlay with its registry locked, so the locks are taken in the order registry,
// graph, decoder. False means there is nothing to draw now, with the outputs left unset.
bool CFilterGraph::Frame(RECT& where, int& width, int& height, const std::uint32_t*& bgra)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_video || !m_owner || m_visible == OAFALSE)
        return false;
    if (!m_video->FrameAt(PositionNow(), m_shown))
        return false;
    where = RECT{m_left, m_top, m_left + m_width, m_top + m_height};
    width = m_video->Width();
    height = m_video->Height();
    // Points into m_shown and outlives the lock, so it holds until the next Frame call or the
    // graph's end. Nothing else here may write m_shown.
    bgra = m_shown.data();
    return true;
}

bool CFilterGraph::CoversWindow()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fullScreen != OAFALSE;
}

bool CFilterGraph::WaitUntilDecoded(double seconds)
{
    CVideoDecoder* video = nullptr;
    {
        // Only the pointer is fetched under the lock. Holding it for the ten-second wait would
        // block Frame and all the controls. The video lives as long as the graph, so the caller
        // must keep its reference meanwhile.
        std::lock_guard<std::mutex> guard(m_lock);
        video = m_video.get();
    }
    return video && video->WaitUntilDecoded(seconds, 10.0);
}

// ---- the file reader ----

namespace
{
std::mutex s_readerLock;
FileReader s_reader;

bool ReadFromDisk(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = NWin32::OpenFile(name, "rb");
    if (!file)
        return false;
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    // An empty file also counts as read and leaves no bytes.
    return true;
}

bool ReadThroughReader(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    FileReader reader;
    {
        std::lock_guard<std::mutex> guard(s_readerLock);
        // Copied so that the reader runs without the lock: a slow read does not hold up other
        // threads, and a reader may itself call SetFileReader.
        reader = s_reader;
    }
    return reader ? reader(name, bytes) : ReadFromDisk(name, bytes);
}
} // namespace

void SetFileReader(FileReader reader)
{
    std::lock_guard<std::mutex> guard(s_readerLock);
    // An empty function brings back reading from the disk. Reads already under way finish with the
    // copy they took.
    s_reader = std::move(reader);
}
} // namespace NDShow
