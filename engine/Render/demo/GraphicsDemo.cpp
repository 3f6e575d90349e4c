// Opens the main window through the Win32 layer, creates the graphics device on it and presents frames
// in a cycling colour until the window closes or the asked number of frames is shown.

#include "BaseException.h"
#include "DirectX.h"
#include "Graphics.h"
#include "Win32Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
LRESULT CALLBACK DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // The device still draws into the window: the loop ends first, the window goes afterwards.
        if (wParam == VK_ESCAPE)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// False once the quit message arrives.
bool PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
            return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

int Present(HWND window, long frames);

int Run(long frames)
{
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = DemoWindowProc;
    cls.lpszClassName = "GraphicsDemo";
    if (!RegisterClassExA(&cls))
    {
        std::fprintf(stderr, "GraphicsDemo: the window class cannot be registered\n");
        return 1;
    }
    HWND window = CreateWindowExA(0, "GraphicsDemo", "Vendral graphics", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window)
    {
        std::fprintf(stderr, "GraphicsDemo: no window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    const int result = Present(window, frames);
    // As at the engine's exit: the device goes before the window it draws into.
    NDirectX::dxapD3DD8.ForceRelease();
    NDirectX::dxapD3D8.ForceRelease();
    DestroyWindow(window);
    return result;
}

int Present(HWND window, long frames)
{
    CGraphics graphics;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    graphics.Initialize(D3DDEVTYPE_HAL, window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);

    int width = 0, height = 0;
    graphics.BackBufferDimensions(width, height);
    std::printf("GraphicsDemo: device on a %d x %d back buffer\n", width, height);
    for (long frame = 0; frames < 0 || frame < frames; ++frame)
    {
        if (!PumpMessages())
            break;
        graphics.BeginScene();
        const unsigned shade = static_cast<unsigned>(frame * 8) & 0xFF;
        graphics.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000u | (shade << 16) | 0x40, 1.0f, 0);
        graphics.EndScene();
        graphics.Present(nullptr, nullptr, nullptr);
    }
    std::printf("GraphicsDemo: done\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    long frames = -1;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::strtol(argv[i + 1], nullptr, 10);
    try
    {
        return Run(frames);
    }
    catch (CBaseException* e)
    {
        std::fprintf(stderr, "GraphicsDemo: %s %s\n%s\n", e->StrError(), e->StrErrorDescription(),
                     e->InfoStream().str().c_str());
        e->Delete();
        return 1;
    }
}
