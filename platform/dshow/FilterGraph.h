#pragma once

#include "D3D8Overlay.h"
#include "FfmpegMedia.h"
#include "dshow.h"
#include "platform/openal/FileStream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NDShow
{
// The filter graph manager: one object behind all five interfaces, as DirectShow's is. It renders one file;
// its sound plays on a file stream of the sound layer, its video is decoded ahead and drawn over the owner
// window by the Direct3D layer, in its rectangle or, in full-screen mode, over the whole window. State changes
// finish before a call returns.
class CFilterGraph final : public IGraphBuilder,
                           public IMediaControl,
                           public IMediaPosition,
                           public IBasicAudio,
                           public IVideoWindow,
                           public IOverlaySource
{
public:
    CFilterGraph();
    CFilterGraph(const CFilterGraph&) = delete;
    CFilterGraph& operator=(const CFilterGraph&) = delete;

    static int Live();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT RenderFile(const WCHAR* file, const WCHAR* playList) override;

    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* state) override;

    HRESULT get_Duration(REFTIME* length) override;
    HRESULT put_CurrentPosition(REFTIME time) override;
    HRESULT get_CurrentPosition(REFTIME* time) override;
    HRESULT put_Rate(double rate) override;
    HRESULT get_Rate(double* rate) override;

    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;

    HRESULT put_Caption(BSTR caption) override;
    HRESULT put_WindowStyle(LONG style) override;
    HRESULT get_WindowStyle(LONG* style) override;
    HRESULT put_WindowStyleEx(LONG style) override;
    HRESULT get_WindowStyleEx(LONG* style) override;
    HRESULT put_AutoShow(LONG autoShow) override;
    HRESULT get_AutoShow(LONG* autoShow) override;
    HRESULT put_WindowState(LONG state) override;
    HRESULT get_WindowState(LONG* state) override;
    HRESULT put_Visible(LONG visible) override;
    HRESULT get_Visible(LONG* visible) override;
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT get_Owner(OAHWND* owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT get_MessageDrain(OAHWND* drain) override;
    HRESULT get_BorderColor(LONG* colour) override;
    HRESULT put_BorderColor(LONG colour) override;
    HRESULT get_FullScreenMode(LONG* fullScreen) override;
    HRESULT put_FullScreenMode(LONG fullScreen) override;
    HRESULT SetWindowForeground(LONG focus) override;
    HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    HRESULT GetMaxIdealImageSize(LONG* width, LONG* height) override;
    HRESULT GetMinIdealImageSize(LONG* width, LONG* height) override;

    bool Frame(RECT& where, int& width, int& height, const std::uint32_t*& bgra) override;
    // In full-screen mode the picture covers the owner's whole window, letterboxed; out of it, its rectangle again.
    bool CoversWindow() override;

    bool WaitUntilDecoded(double seconds);

private:
    ~CFilterGraph();

    // The position from the Win32 layer's clock. Under the lock.
    double PositionNow() const;
    // Checks for the video window's calls: E_NOINTERFACE on a graph without video.
    HRESULT WindowCall(const void* out) const;

    std::atomic<ULONG> m_references{1};
    mutable std::mutex m_lock;

    bool m_rendered = false;
    bool m_holdsSound = false;
    double m_duration = 0.0;
    NOpenAl::CFileStream m_sound;
    bool m_hasSound = false;
    LONG m_volume = 0;
    std::unique_ptr<CVideoDecoder> m_video;

    bool m_running = false;
    double m_base = 0.0; // the position when the clock last started counting
    DWORD m_started = 0;
    double m_rate = 1.0;

    OAHWND m_owner = 0;
    OAHWND m_drain = 0;
    LONG m_left = 0;
    LONG m_top = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_visible = OAFALSE;
    LONG m_fullScreen = OAFALSE;
    LONG m_autoShow = OATRUE;
    LONG m_borderColour = 0;
    LONG m_windowState = 0;
    LONG m_style = 0;
    LONG m_styleEx = 0;
    std::u16string m_caption;
    std::vector<std::uint32_t> m_shown;
};
} // namespace NDShow
