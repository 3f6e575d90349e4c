/*
 * Ties the application to a Win32 window, a Direct3D device and the sound system. Startup prepares
 * the window and device through InitWindow; after that BeginFrame, EndFrame and PresentFrame carry
 * each picture, and WindowProc passes input messages to the mouse and keyboard handlers.
 * m_deviceUsable links these paths: it is set when the device is created or reset and cleared when
 * presenting fails, and while it is 0 no scene is begun and PresentFrame tries to reset the
 * device. m_presentParameters holds the back buffer size that also serves as the screen size.
 */
#include "W32Application.h"

#include "Graphics.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "W32IMHandler.h"
#include "W32Keyboard.h"
#include "W32Mouse.h"
#include "Win32.h"

namespace NK2dLib
{
namespace
{
const char kW32ApplicationSource[] = "K2d\\W32Application.cpp";

// Mouse positions are packed as signed 16-bit halves, and a point left of or above the client area
// is negative: 0xFFFF has to become -1, not 65535.
std::int16_t LowSigned(std::uintptr_t value)
{
    return static_cast<std::int16_t>(LOWORD(value));
}

std::int16_t HighSigned(std::uintptr_t value)
{
    return static_cast<std::int16_t>(HIWORD(value));
}
} // namespace

CW32Application::CW32Application(HWND mainWindow) : m_mainWindow(mainWindow) {}

CW32Application::~CW32Application() = default;

// The result is that of the base class alone; what InitWindow returns is not passed on.
bool CW32Application::Startup()
{
    const bool started = CApplication::Startup();
    InitWindow(m_mainWindow);
    return started;
}

void CW32Application::Shutdown()
{
    CApplication::Shutdown();
}

CScreenRect CW32Application::GetScreenRect()
{
    return CScreenRect(0, 0, GetScreenWidth(), GetScreenHeight());
}

std::int32_t CW32Application::GetScreenWidth()
{
    return static_cast<std::int32_t>(m_presentParameters.BackBufferWidth);
}

std::int32_t CW32Application::GetScreenHeight()
{
    return static_cast<std::int32_t>(m_presentParameters.BackBufferHeight);
}

void CW32Application::StartSound()
{
    AIL_set_redist_directory(".\\");
    // Digital output on, MIDI off: 22,050 Hz, 16 bit. A failed start leaves the drivers 0 and the samples
    // silent.
    if (AIL_quick_startup(1, 0, 22050, 16, 4))
        AIL_quick_handles(&m_digitalDriver, &m_midiDriver, &m_dlsDevice);
    // Streams read their files from the archives the application holds at the time they open.
    NMiles::SetStreamContainer([] { return g_pApplication ? g_pApplication->GetArchive() : nullptr; });
}

void CW32Application::StopSound()
{
    AIL_quick_shutdown();
    NMiles::SetStreamContainer(nullptr);
    // The handles die with the sound system.
    m_digitalDriver = nullptr;
    m_midiDriver = nullptr;
    m_dlsDevice = nullptr;
}

// Refuses the frame, with no scene begun, while the window is hidden or minimised, the device is
// lost or no graphics object exists. An exception from the scene is reported, and the result is
// still true.
bool CW32Application::BeginFrame()
{
    if (!IsWindowVisible(m_mainWindow) || IsIconic(m_mainWindow) || !m_deviceUsable || !g_pGraphics)
        return false;
    try
    {
        g_pGraphics->BeginScene();
        // A clear is done once for each request. If BeginScene throws, the request stays set for a
        // later frame.
        if (m_clearRequest)
        {
            g_pGraphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xff000000u, 1.0f, 0);
            m_clearRequest = 0;
        }
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kW32ApplicationSource, __LINE__);
        exception->ReportError();
    }
    return true;
}

bool CW32Application::EndFrame()
{
    try
    {
        if (g_pGraphics)
            g_pGraphics->EndScene();
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kW32ApplicationSource, __LINE__);
        exception->ReportError();
    }
    // The pause gives the other threads their time once a frame. A section opened only to measure a text is no
    // frame: a screen that measures a few hundred texts would otherwise stand still for as many pauses.
    if (!IsMeasuringSection())
        Sleep(1);
    return true;
}

// Needs g_pGraphics, which PresentFrame checks before calling. Direct3D refuses a reset while
// resources that live in device memory are held, so OnDeviceLost comes before Reset and
// OnDeviceReset after it.
bool CW32Application::ResetDevice()
{
    try
    {
        OnDeviceLost();
        g_pGraphics->Reset(m_presentParameters);
        OnDeviceReset(m_presentParameters);
        // Reached only when the reset and both hooks went through; an exception leaves the flag as
        // it was.
        m_deviceUsable = 1;
    }
    catch (NGantrova::IBaseException* exception)
    {
        // Dropped without a report, because PresentFrame calls again on later frames while the
        // device stays lost.
        exception->Delete();
    }
    return m_deviceUsable != 0;
}

// Returns true for a presented picture and also while waiting for a lost device; false is for a
// missing graphics object and for the frame in which presenting failed.
bool CW32Application::PresentFrame()
{
    if (!g_pGraphics)
        return false;
    if (m_deviceUsable)
    {
        try
        {
            g_pGraphics->Present(nullptr, nullptr, nullptr);
            return true;
        }
        catch (NGantrova::IBaseException* exception)
        {
            // Cleared first, so that BeginFrame refuses to draw until ResetDevice succeeds, even
            // if asking for the settings throws.
            m_deviceUsable = 0;
            exception->Delete();
        }
        // One reset at once, with the display settings asked for again.
        try
        {
            std::uint32_t secondExtra = 0;
            GetDisplaySettings(m_presentParameters, m_graphicsExtra, secondExtra);
        }
        catch (NGantrova::IBaseException* exception)
        {
            exception->Delete();
            return false;
        }
        ResetDevice();
        return false;
    }
    // While the device is lost every frame waits, and retries only while the window has the focus.
    Sleep(100);
    if (GetFocus() == m_mainWindow)
        ResetDevice();
    return true;
}

void CW32Application::ShowSystemCursor()
{
    ShowCursor(TRUE);
}

void CW32Application::HideSystemCursor()
{
    ShowCursor(FALSE);
}

// Default settings: a window of 800 by 600. InitWindow asks for them at the start and PresentFrame
// again after a loss.
void CW32Application::GetDisplaySettings(D3DPRESENT_PARAMETERS& parameters, std::uint32_t& extra,
                                         std::uint32_t& secondExtra)
{
    parameters.BackBufferWidth = 800;
    parameters.BackBufferHeight = 600;
    parameters.BackBufferFormat = static_cast<D3DFORMAT>(0);
    // Direct3D allows just one back buffer with D3DSWAPEFFECT_COPY.
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(0);
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = m_mainWindow;
    parameters.Windowed = 1;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = static_cast<D3DFORMAT>(0);
    // Both full-screen values have to be 0 for a windowed device.
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.FullScreen_PresentationInterval = 0;
    extra = 0;
    secondExtra = 0;
}

// Does nothing here. InitWindow calls it after clearing the parameters and before the settings are
// asked for.
void CW32Application::PrepareGraphics(CGraphics*) {}

void CW32Application::OnLButtonDown(const CScreenPoint& point)
{
    if (g_pW32Mouse)
        g_pW32Mouse->OnLButtonDown(point);
}

void CW32Application::OnLButtonUp(const CScreenPoint& point)
{
    if (g_pW32Mouse)
        g_pW32Mouse->OnLButtonUp(point);
}

void CW32Application::OnRButtonDown(const CScreenPoint& point)
{
    if (g_pW32Mouse)
        g_pW32Mouse->OnRButtonDown(point);
}

void CW32Application::OnRButtonUp(const CScreenPoint& point)
{
    if (g_pW32Mouse)
        g_pW32Mouse->OnRButtonUp(point);
}

void CW32Application::OnLButtonDoubleClick(const CScreenPoint& point)
{
    if (g_pW32Mouse)
        g_pW32Mouse->OnLButtonDoubleClick(point);
}

void CW32Application::OnRButtonDoubleClick(const CScreenPoint& point)
{
    if (g_pW32Mouse)
        g_pW32Mouse->OnRButtonDoubleClick(point);
}

// In full screen, moves and wheel turns are passed on only while m_systemCursorCount is above 0;
// in a window they are passed on regardless. Button messages have no such condition.
void CW32Application::OnMouseMove(const CScreenPoint& point)
{
    if (g_pW32Mouse && (m_systemCursorCount > 0 || m_presentParameters.Windowed))
        g_pW32Mouse->OnMouseMove(point);
}

void CW32Application::OnMouseWheel(const CScreenPoint& point, std::int32_t delta)
{
    if (g_pW32Mouse && (m_systemCursorCount > 0 || m_presentParameters.Windowed))
        g_pW32Mouse->OnMouseWheel(point, delta);
}

void CW32Application::OnKeyDown(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData)
{
    if (g_pW32Keyboard)
        g_pW32Keyboard->OnKeyDown(virtualKey, repeat, keyData);
}

void CW32Application::OnKeyUp(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData)
{
    if (g_pW32Keyboard)
        g_pW32Keyboard->OnKeyUp(virtualKey, repeat, keyData);
}

// Does nothing here; ResetDevice calls it just before the device is reset.
void CW32Application::OnDeviceLost() {}

void CW32Application::OnDeviceReset(D3DPRESENT_PARAMETERS&) {}

// Asks for the settings, creates the device and fits the window to the back buffer. False means
// only that the window or the graphics object is missing; an exception is reported and still ends
// in true, so m_deviceUsable is what tells whether the device was made.
bool CW32Application::InitWindow(HWND window)
{
    if (!window || !g_pGraphics)
        return false;
    try
    {
        m_mainWindow = window;
        // Zeroed so that fields GetDisplaySettings does not set have a known value.
        m_presentParameters = D3DPRESENT_PARAMETERS{};
        PrepareGraphics(g_pGraphics);
        std::uint32_t secondExtra = 0;
        GetDisplaySettings(m_presentParameters, m_graphicsExtra, secondExtra);
        const std::int32_t width = GetScreenWidth();
        const std::int32_t height = GetScreenHeight();
        if (m_presentParameters.Windowed)
        {
            // SetCursorPos takes screen coordinates, so the centre is converted first, while the
            // mouse handler gets it relative to the client area: 400, 300 for 800 by 600.
            POINT centre{width / 2, height / 2};
            ClientToScreen(window, &centre);
            SetCursorPos(centre.x, centre.y);
            if (g_pW32Mouse)
                g_pW32Mouse->SetPosition(CScreenPoint(width / 2, height / 2));
            RECT windowRect{};
            RECT clientRect{};
            GetWindowRect(window, &windowRect);
            GetClientRect(window, &clientRect);
            // The border and title take up the difference between window and client size. A window
            // of 808 by 627 with a client area of 800 by 600 gives 8 and 27, which MoveWindow
            // needs below.
            m_frameExtraWidth = (windowRect.right - windowRect.left) - (clientRect.right - clientRect.left);
            m_frameExtraHeight = (windowRect.bottom - windowRect.top) - (clientRect.bottom - clientRect.top);
        }
        else
            SetWindowRgn(window, CreateRectRgn(-1000, -1000, 10000, 10000), TRUE);

        g_pGraphics->Initialize(D3DDEVTYPE_HAL, window, m_presentParameters, 0x80, m_graphicsExtra, secondExtra);
        m_deviceUsable = 1;

        RECT clientRect{};
        GetClientRect(window, &clientRect);
        // A size of 0 is filled in from the client area, since GetScreenWidth and GetScreenHeight
        // read these fields and the window and cursor are placed by them.
        if (m_presentParameters.BackBufferWidth == 0)
            m_presentParameters.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
        if (m_presentParameters.BackBufferHeight == 0)
            m_presentParameters.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);

        if (m_presentParameters.Windowed)
        {
            RECT windowRect{};
            GetWindowRect(window, &windowRect);
            // Keeps the top left corner and sizes the window so that the client area, not the
            // outer frame, matches the back buffer: 800 + 8 wide in the example above.
            MoveWindow(window, windowRect.left, windowRect.top, GetScreenWidth() + m_frameExtraWidth,
                       GetScreenHeight() + m_frameExtraHeight, TRUE);
        }
        else
        {
            SetCursorPos(GetScreenWidth() / 2, GetScreenHeight() / 2);
            if (g_pW32Mouse)
                g_pW32Mouse->SetPosition(CScreenPoint(GetScreenWidth() / 2, GetScreenHeight() / 2));
        }
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kW32ApplicationSource, __LINE__);
        exception->ReportError();
    }
    return true;
}

// Empties the queue without waiting, so a frame can follow at once. WM_QUIT gives false and leaves
// later messages unread.
bool CW32Application::PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        if (message.message == WM_QUIT)
            return false;
        // Makes the character messages out of key presses; without it no WM_CHAR would arrive.
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

LRESULT CW32Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Input method messages are tested first and end here, so their keys reach neither the switch
    // nor the default procedure.
    if (window == m_mainWindow && g_pIMHandler && g_pIMHandler->IsImeMessage(message, wParam, lParam))
        return g_pIMHandler->HandleWindowMessage(message, wParam, lParam);
    if (window == m_mainWindow)
    {
        const CScreenPoint point(LowSigned(static_cast<std::uintptr_t>(lParam)),
                                 HighSigned(static_cast<std::uintptr_t>(lParam)));
        // The high half of a key message holds the scan code and state bits, the low half the
        // repeat count. For 0xC01E0001 keyData is -16354 and repeat 1; the sign is the bit set on
        // release.
        const auto keyData = static_cast<std::int32_t>(HighSigned(static_cast<std::uintptr_t>(lParam)));
        const auto repeat = static_cast<std::uint32_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        switch (message)
        {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            OnKeyDown(static_cast<std::uint32_t>(wParam), repeat, keyData);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            OnKeyUp(static_cast<std::uint32_t>(wParam), repeat, keyData);
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(point);
            break;
        case WM_LBUTTONDOWN:
            OnLButtonDown(point);
            break;
        case WM_LBUTTONUP:
            OnLButtonUp(point);
            break;
        case WM_LBUTTONDBLCLK:
            OnLButtonDoubleClick(point);
            break;
        case WM_RBUTTONDOWN:
            OnRButtonDown(point);
            break;
        case WM_RBUTTONUP:
            OnRButtonUp(point);
            break;
        case WM_RBUTTONDBLCLK:
            OnRButtonDoubleClick(point);
            break;
        case WM_MOUSEWHEEL:
            // The turn sits in the high half of wParam and is signed: 0xFF88 is -120, one notch
            // back.
            OnMouseWheel(point, HighSigned(wParam));
            break;
        default:
            break;
        }
    }
    // Handled input goes on to the default procedure as well, so system keys such as Alt+F4 keep
    // their usual effect.
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace NK2dLib
