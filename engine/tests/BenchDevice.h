#pragma once

#include "Graphics.h"
#include "Win32Window.h"

#include <cstdlib>

// What the engine's drawing benchmarks start from: a hidden 320 × 240 window on SDL's offscreen driver unless
// another is chosen, and a hardware device on it with a 16-bit depth buffer unless a pass needs a stencil buffer.
namespace NBenchDevice
{
inline HWND OpenWindow(const char* className)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = className;
    RegisterClassExA(&cls);
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
}

inline CGraphics* OpenGraphics(HWND window, D3DFORMAT depth = D3DFMT_D16)
{
    auto* graphics = new CGraphics;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 240;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = depth;
    graphics->Initialize(D3DDEVTYPE_HAL, window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    return graphics;
}
} // namespace NBenchDevice
