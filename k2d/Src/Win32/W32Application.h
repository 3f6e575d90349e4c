#pragma once

#include "Application.h"
#include "Miles.h"
#include "ScreenPoint.h"
#include "Win32Window.h"
#include "d3d8.h"

#include <cstdint>

class CGraphics;

namespace NK2dLib
{
// The Win32 form of the application: binds the main window and the engine's graphics device (the one the
// program handed over), runs the frame with its device-lost handling, turns window messages into library
// input, pumps the messages, starts and stops the sound system and shows or hides the system cursor.
// A program derives from it to give its display mode and to rebuild what it keeps on the device.
class CW32Application : public CApplication
{
public:
    // Only records the window; start-up binds it.
    explicit CW32Application(HWND mainWindow);
    ~CW32Application() override;

    // The base's start, then the window and the graphics device; the base's result.
    bool Startup() override;
    void Shutdown() override;

    CScreenRect GetScreenRect() override;
    std::int32_t GetScreenWidth() override;
    std::int32_t GetScreenHeight() override;
    void StartSound() override;
    void StopSound() override;
    bool BeginFrame() override;
    bool EndFrame() override;
    bool PresentFrame() override;
    void ShowSystemCursor() override;
    void HideSystemCursor() override;

    // 800 x 600, windowed, copy swap, automatic depth stencil; both extra values 0.
    virtual void GetDisplaySettings(D3DPRESENT_PARAMETERS& parameters, std::uint32_t& extra,
                                    std::uint32_t& secondExtra);
    virtual void PrepareGraphics(CGraphics* graphics);
    virtual void OnLButtonDown(const CScreenPoint& point);
    virtual void OnLButtonUp(const CScreenPoint& point);
    virtual void OnRButtonDown(const CScreenPoint& point);
    virtual void OnRButtonUp(const CScreenPoint& point);
    virtual void OnLButtonDoubleClick(const CScreenPoint& point);
    virtual void OnRButtonDoubleClick(const CScreenPoint& point);
    // Moves and wheels are dropped while the system cursor is hidden in full screen.
    virtual void OnMouseMove(const CScreenPoint& point);
    virtual void OnMouseWheel(const CScreenPoint& point, std::int32_t delta);
    virtual void OnKeyDown(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData);
    virtual void OnKeyUp(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData);
    virtual void OnDeviceLost();
    virtual void OnDeviceReset(D3DPRESENT_PARAMETERS& parameters);

    bool InitWindow(HWND window);
    // Every waiting message, translated and dispatched; false as soon as the quit message comes.
    bool PumpMessages();
    // The program's window procedure hands over every message it does not handle itself.
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetWindowHandle() const { return m_mainWindow; }
    HDIGDRIVER GetSoundDriver() const { return m_digitalDriver; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_presentParameters; }
    bool IsDeviceUsable() const { return m_deviceUsable != 0; }
    std::int32_t GetFrameExtraWidth() const { return m_frameExtraWidth; }
    std::int32_t GetFrameExtraHeight() const { return m_frameExtraHeight; }

protected:
    HWND m_mainWindow = nullptr;
    D3DPRESENT_PARAMETERS m_presentParameters = {};
    std::uint32_t m_graphicsExtra = 0;
    std::uint8_t m_deviceUsable = 0;
    std::int32_t m_frameExtraWidth = 0;
    std::int32_t m_frameExtraHeight = 0;
    HDIGDRIVER m_digitalDriver = nullptr;
    HMDIDRIVER m_midiDriver = nullptr;
    HDLSDEVICE m_dlsDevice = nullptr;

private:
    // The reset after a lost device: true when the device is usable again.
    bool ResetDevice();
};
} // namespace NK2dLib
