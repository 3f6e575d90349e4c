#pragma once

// DirectShow as the engine's stream resources call it, with the SDK's names and numbers: a filter graph
// that renders one file, its control, position, sound volume and video window. The layer plays sound files
// through libsndfile and everything else through FFmpeg; the video window is drawn over its owner by the
// Direct3D layer. Nothing else of DirectShow exists here.

#include "WinTypes.h"

#include <cstdint>

using OAFilterState = LONG;
using REFTIME = double;
using OAHWND = LONG_PTR;
using OLECHAR = WCHAR;
using BSTR = OLECHAR*;
using CLSID = GUID;
using REFCLSID = const CLSID&;

constexpr OAFilterState State_Stopped = 0;
constexpr OAFilterState State_Paused = 1;
constexpr OAFilterState State_Running = 2;
constexpr LONG OATRUE = -1;
constexpr LONG OAFALSE = 0;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_S_PARTIAL_RENDER = static_cast<HRESULT>(0x00040242u);
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = static_cast<HRESULT>(0x00040237u);
// A Win32 error code as a failed result, 0x8007xxxx.
constexpr HRESULT HRESULT_FROM_WIN32(LONG error)
{
    return error <= 0 ? static_cast<HRESULT>(error)
                      : static_cast<HRESULT>((static_cast<DWORD>(error) & 0xFFFFu) | 0x80070000u);
}

class IGraphBuilder : public IUnknown
{
public:
    virtual HRESULT RenderFile(const WCHAR* file, const WCHAR* playList) = 0;

protected:
    ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown
{
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;

protected:
    ~IMediaControl() = default;
};

class IMediaPosition : public IUnknown
{
public:
    virtual HRESULT get_Duration(REFTIME* length) = 0;
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
    virtual HRESULT put_Rate(double rate) = 0;
    virtual HRESULT get_Rate(double* rate) = 0;

protected:
    ~IMediaPosition() = default;
};

// Volumes in hundredths of a decibel, -10000 (silence) to 0 (the file's own level).
class IBasicAudio : public IUnknown
{
public:
    virtual HRESULT put_Volume(LONG volume) = 0;
    virtual HRESULT get_Volume(LONG* volume) = 0;

protected:
    ~IBasicAudio() = default;
};

class IVideoWindow : public IUnknown
{
public:
    virtual HRESULT put_Caption(BSTR caption) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT get_WindowStyle(LONG* style) = 0;
    virtual HRESULT put_WindowStyleEx(LONG style) = 0;
    virtual HRESULT get_WindowStyleEx(LONG* style) = 0;
    virtual HRESULT put_AutoShow(LONG autoShow) = 0;
    virtual HRESULT get_AutoShow(LONG* autoShow) = 0;
    virtual HRESULT put_WindowState(LONG state) = 0;
    virtual HRESULT get_WindowState(LONG* state) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT get_Visible(LONG* visible) = 0;
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
    virtual HRESULT get_BorderColor(LONG* colour) = 0;
    virtual HRESULT put_BorderColor(LONG colour) = 0;
    virtual HRESULT get_FullScreenMode(LONG* fullScreen) = 0;
    virtual HRESULT put_FullScreenMode(LONG fullScreen) = 0;
    virtual HRESULT SetWindowForeground(LONG focus) = 0;
    virtual HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
    virtual HRESULT GetMaxIdealImageSize(LONG* width, LONG* height) = 0;
    virtual HRESULT GetMinIdealImageSize(LONG* width, LONG* height) = 0;

protected:
    ~IVideoWindow() = default;
};

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaPosition;
extern const IID IID_IBasicAudio;
extern const IID IID_IVideoWindow;

// S_OK on a thread's first call, S_FALSE on the later ones.
HRESULT CoInitialize(void* reserved);
// Only CLSID_FilterGraph, in-process, without aggregation; any other class gives REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object);
