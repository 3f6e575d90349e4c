/*
 * Controls the DirectShow video window of a stream. Create maps the file and builds the stream
 * under the mapped name, and Ping has the base class fill m_window with the graph's IVideoWindow.
 * The property methods then reach the interface through Window, which throws while there is none,
 * and pass each result to CheckHResult. Ping must therefore have succeeded before a property is
 * read or set.
 */
#include "ResrcVideoStream.h"

#include "HRException.h"
#include "ResrcUtil.h"

namespace
{
const char* const kVideoStreamSource = "Resource\\ResrcVideoStream";

// OATRUE is -1, so a C++ true, which converts to 1, cannot be passed as it is.
LONG VideoBool(bool value)
{
    return value ? OATRUE : OAFALSE;
}
} // namespace

CResrcVideoStream::CResrcVideoStream(const char* name) : CResrcBaseStream(name) {}

CResrcVideoStream::~CResrcVideoStream()
{
    // Gives back the reference held in m_window before the base class destructor runs.
    if (m_window)
        m_window->Release();
    m_window = nullptr;
}

CBaseResrc* CResrcVideoStream::Create(ArchiveHandle archive, const char* name, void*)
{
    // The stream takes the mapped name alone; the image's address and size are not used. A missing
    // file gives null.
    return NMappedResrc::Create(
        archive, name, [](const char* mapped, const void*, std::uint32_t) { return new CResrcVideoStream(mapped); });
}

void CResrcVideoStream::Ping()
{
    // The interface comes back through an untyped pointer, so the ID and the type of m_window must
    // be changed together.
    PingGraph(IID_IVideoWindow, reinterpret_cast<void**>(&m_window), kVideoStreamSource, __LINE__);
}

// Takes the caller's line, so that the error points to the property method and not to this helper.
IVideoWindow& CResrcVideoStream::Window(unsigned line) const
{
    // CheckHResult throws on E_POINTER, so a null window is not dereferenced below.
    if (!m_window)
        CheckHResult(E_POINTER, kVideoStreamSource, line);
    return *m_window;
}

void CResrcVideoStream::SetAutoShow(bool autoShow)
{
    CheckHResult(Window(__LINE__).put_AutoShow(VideoBool(autoShow)), kVideoStreamSource, __LINE__);
}

void CResrcVideoStream::SetBorderColor(LONG colour)
{
    CheckHResult(Window(__LINE__).put_BorderColor(colour), kVideoStreamSource, __LINE__);
}

LONG CResrcVideoStream::BorderColor()
{
    LONG colour = 0;
    CheckHResult(Window(__LINE__).get_BorderColor(&colour), kVideoStreamSource, __LINE__);
    return colour;
}

void CResrcVideoStream::SetCaption(BSTR caption)
{
    // The BSTR stays the caller's to free.
    CheckHResult(Window(__LINE__).put_Caption(caption), kVideoStreamSource, __LINE__);
}

void CResrcVideoStream::SetFullScreenMode(bool fullScreen)
{
    CheckHResult(Window(__LINE__).put_FullScreenMode(VideoBool(fullScreen)), kVideoStreamSource, __LINE__);
}

bool CResrcVideoStream::AutoShow()
{
    LONG value = 0;
    CheckHResult(Window(__LINE__).get_AutoShow(&value), kVideoStreamSource, __LINE__);
    // True arrives as -1, so the test is for non-zero and not for 1.
    return value != 0;
}

bool CResrcVideoStream::FullScreenMode()
{
    LONG value = 0;
    CheckHResult(Window(__LINE__).get_FullScreenMode(&value), kVideoStreamSource, __LINE__);
    return value != 0;
}

bool CResrcVideoStream::IsVisible()
{
    LONG value = 0;
    CheckHResult(Window(__LINE__).get_Visible(&value), kVideoStreamSource, __LINE__);
    return value != 0;
}

void CResrcVideoStream::NotifyOwnerMessage(HWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam)
{
    // The interface takes window handles as OAHWND, an integer wide enough for a pointer, hence
    // the casts here and in the owner and drain methods.
    CheckHResult(Window(__LINE__).NotifyOwnerMessage(reinterpret_cast<OAHWND>(window), message, wParam, lParam),
                 kVideoStreamSource, __LINE__);
}

void CResrcVideoStream::SetMessageDrain(HWND drain)
{
    CheckHResult(Window(__LINE__).put_MessageDrain(reinterpret_cast<OAHWND>(drain)), kVideoStreamSource, __LINE__);
}

HWND CResrcVideoStream::MessageDrain()
{
    OAHWND drain = 0;
    CheckHResult(Window(__LINE__).get_MessageDrain(&drain), kVideoStreamSource, __LINE__);
    return reinterpret_cast<HWND>(drain);
}

CResrcVideoStream::SIdealImageSizes CResrcVideoStream::IdealImageSizes()
{
    SIdealImageSizes sizes{0, 0, 0, 0};
    // One check serves both queries. If the second fails, the exception discards the sizes from
    // the first.
    IVideoWindow& window = Window(__LINE__);
    CheckHResult(window.GetMaxIdealImageSize(&sizes.maxWidth, &sizes.maxHeight), kVideoStreamSource, __LINE__);
    CheckHResult(window.GetMinIdealImageSize(&sizes.minWidth, &sizes.minHeight), kVideoStreamSource, __LINE__);
    return sizes;
}

void CResrcVideoStream::SetWindowOwner(HWND owner)
{
    CheckHResult(Window(__LINE__).put_Owner(reinterpret_cast<OAHWND>(owner)), kVideoStreamSource, __LINE__);
}

HWND CResrcVideoStream::WindowOwner()
{
    OAHWND owner = 0;
    CheckHResult(Window(__LINE__).get_Owner(&owner), kVideoStreamSource, __LINE__);
    return reinterpret_cast<HWND>(owner);
}

void CResrcVideoStream::SetWindowPosition(const RECT& rectangle)
{
    // The interface wants a width and a height where RECT has right and bottom: {10, 20, 330, 260}
    // is passed as 10, 20, 320, 240.
    CheckHResult(Window(__LINE__).SetWindowPosition(rectangle.left, rectangle.top, rectangle.right - rectangle.left,
                                                    rectangle.bottom - rectangle.top),
                 kVideoStreamSource, __LINE__);
}

RECT CResrcVideoStream::WindowPosition()
{
    LONG left = 0, top = 0, width = 0, height = 0;
    CheckHResult(Window(__LINE__).GetWindowPosition(&left, &top, &width, &height), kVideoStreamSource, __LINE__);
    // The reverse conversion: 10, 20, 320, 240 comes back as {10, 20, 330, 260}.
    return RECT{left, top, left + width, top + height};
}

void CResrcVideoStream::SetWindowForeground()
{
    // -1 is OATRUE, which asks for the focus as well as the front position.
    CheckHResult(Window(__LINE__).SetWindowForeground(-1), kVideoStreamSource, __LINE__);
}

void CResrcVideoStream::SetWindowVisible(bool visible)
{
    CheckHResult(Window(__LINE__).put_Visible(VideoBool(visible)), kVideoStreamSource, __LINE__);
}

void CResrcVideoStream::SetWindowState(LONG state)
{
    // The state is one of the SW_ constants of ShowWindow and is passed on unchanged.
    CheckHResult(Window(__LINE__).put_WindowState(state), kVideoStreamSource, __LINE__);
}

LONG CResrcVideoStream::WindowState()
{
    LONG state = 0;
    CheckHResult(Window(__LINE__).get_WindowState(&state), kVideoStreamSource, __LINE__);
    return state;
}

void CResrcVideoStream::SetWindowStyle(LONG style)
{
    // Replaces the whole style, so to change one bit a caller starts from the value of
    // WindowStyle.
    CheckHResult(Window(__LINE__).put_WindowStyle(style), kVideoStreamSource, __LINE__);
}

LONG CResrcVideoStream::WindowStyle()
{
    LONG style = 0;
    CheckHResult(Window(__LINE__).get_WindowStyle(&style), kVideoStreamSource, __LINE__);
    return style;
}

void CResrcVideoStream::SetWindowStyleEx(LONG style)
{
    // The extended WS_EX_ bits are a separate value; the same read-then-write rule holds, with
    // WindowStyleEx.
    CheckHResult(Window(__LINE__).put_WindowStyleEx(style), kVideoStreamSource, __LINE__);
}

LONG CResrcVideoStream::WindowStyleEx()
{
    LONG style = 0;
    CheckHResult(Window(__LINE__).get_WindowStyleEx(&style), kVideoStreamSource, __LINE__);
    return style;
}
