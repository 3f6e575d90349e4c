#pragma once

// The engine's device on the offscreen driver and llvmpipe for a benchmark that runs by hand: an 800 x 600 popup
// window with the image client, the scratch pad, the device and the 2D renderer, then the library's globals over
// them. The process ends without taking them down.

#include "Application.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TimerManager.h"
#include "Win32Window.h"

namespace NBenchDevice
{
using namespace NK2dLib;

// The frame is the benchmark's own: the application only opens and closes the 2D block, on the 800 x 600 display.
class CApplication : public NK2dLib::CApplication
{
public:
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    std::int32_t GetScreenWidth() override { return 800; }
    std::int32_t GetScreenHeight() override { return 600; }
};

struct SDevice
{
    HWND window = nullptr;
    IVyrClient* vyr = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer = nullptr;
};

inline LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window of the class name and the image client, with the scratch pad in place.
inline bool OpenWindow(SDevice& device, const char* className)
{
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = WindowProc;
    cls.lpszClassName = className;
    RegisterClassExA(&cls);
    device.window = CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!device.window || VyrInitialize(&device.vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1)
        return false;
    EngineState().vyrClient = device.vyr;
    static CScratchPad pad(64);
    EngineState().scratchPad = &pad;
    return true;
}

// The device on the window and the 2D renderer over it.
inline void StartGraphics(SDevice& device)
{
    device.graphics = new CGraphics;
    EngineState().graphics = device.graphics;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = device.window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    device.graphics->Initialize(D3DDEVTYPE_HAL, device.window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    device.renderer = new CRenderer2D;
    EngineState().renderer2D = device.renderer;
    NK2dLib::g_pRenderer2D = device.renderer;
}

// The library's globals: the application, the resource manager, the timers, the registry, the part map and the
// file names.
inline void StartLibrary(NK2dLib::CApplication& application, CResrcManager* manager)
{
    NK2dLib::g_pApplication = &application;
    NK2dLib::g_pResrcManager = manager;
    NK2dLib::g_pTimerManager = new NK2dLib::CTimerManager;
    NK2dLib::g_pNamedObjectRegistry = new NK2dLib::NamedObjectRegistry;
    NK2dLib::g_pPartMap = new NK2dLib::CPartMap;
    NK2dLib::g_pResourceFileNames = new NK2dLib::CResourceFileNames;
}
} // namespace NBenchDevice
