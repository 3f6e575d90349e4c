// Opens the main window through the Win32 layer, creates the graphics device on it and presents frames
// until the window closes or the asked number of frames is shown: a cycling background and a 2D screen of a
// picture that the image library wrote as a ".vyr" file, a filled rectangle, a line strip, a line of text in
// a DejaVu face and one in a bitmap font cut from it.

#include "Archiver.h"
#include "BaseException.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "DemoScreen.h"
#include "DirectX.h"
#include "EngineState.h"
#include "FontFactory.h"
#include "FontWriter.h"
#include "Gantrova.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "Renderer2D.h"
#include "ResrcBitmapFont.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ResrcTrueTypeFontFace.h"
#include "ScratchPad.h"
#include "VyrResource.h"
#include "Win32Window.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int Initialize(FontFactory** factory, std::uint32_t tag);

namespace
{
const char* const kDemoUsage = "usage: GraphicsDemo [--frames N]\n"
                               "  shows the engine's demo screen in a window until the window is closed, Escape is\n"
                               "  pressed, SIGINT or SIGTERM arrives, or N frames (1 or more) have been shown\n";

// Set by SIGINT and SIGTERM; the frame loop ends at its next frame, so the device and window go in order.
volatile std::sig_atomic_t g_demoStop = 0;

void StopDemo(int /*signal*/)
{
    g_demoStop = 1;
}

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
int Present(HWND window, long frames, const std::string& picturePath);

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

// A 300 × 200 picture (more than one part of the 2D renderer) written by the image library; its path.
std::string WritePicture(IVyrClient* vyr)
{
    auto image = CRef<CBgra32Image>::Adopt(vyr->CreateBgra32Image(300, 200));
    for (unsigned y = 0; y < 200; ++y)
        for (unsigned x = 0; x < 300; ++x)
        {
            const std::uint32_t colour = 0xFF000000u | ((x * 255 / 300) << 16) | ((y * 255 / 200) << 8) | 0x80;
            std::memcpy(image->WritableData() + y * image->Pitch() + x * 4, &colour, 4);
        }
    auto resource = CRef<CVyrResource>::Adopt(vyr->ResourceFromImageTiled(image.Get()));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("GraphicsDemo-" + std::to_string(::getpid()) + ".vyr")).string();
    resource->Save(path.c_str());
    return path;
}

int Present(HWND window, long frames)
{
    SEngineState& engine = EngineState();
    IVyrClient* vyr = nullptr;
    if (VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1 || !vyr)
    {
        std::fprintf(stderr, "GraphicsDemo: no image library\n");
        return 1;
    }
    engine.vyrClient = vyr;
    // The font library as the engine binds it; the text printers take their cursors from it.
    FontFactory* fonts = nullptr;
    if (Initialize(&fonts, NGantrova::kFontInterfaceTag) == 1)
        engine.fontFactory = fonts;
    CScratchPad pad(64);
    engine.scratchPad = &pad;
    ArcContainer* archive = arc_CreateContainerEx("GraphicsDemo", 0);
    CResrcManager manager(2, 0x0A000000);
    manager.SetArchive(archive);
    const std::string path = WritePicture(vyr);
    const int result = Present(window, frames, path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    arc_ReleaseContainer(archive);
    engine.scratchPad = nullptr;
    engine.vyrClient = nullptr;
    engine.fontFactory = nullptr;
    return result;
}

int Present(HWND window, long frames, const std::string& picturePath)
{
    CGraphics graphics;
    EngineState().graphics = &graphics;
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
    // Whoever waits for the device (a test, a script) reads it now, not at the end of the run.
    std::fflush(stdout);
    CResrcManager* manager = CResrcManager::EngineManager();
    auto* picture = static_cast<CResrcStaticImage*>(
        manager->GetResource(picturePath.c_str(), CResrcStaticImage::kTypeId, nullptr, false));
    SDemoFonts fonts = LoadDemoFonts(*manager);
    {
        CRenderer2D renderer;
        // Glyph pages flush the engine's renderer before they change.
        EngineState().renderer2D = &renderer;
        for (long frame = 0; frames < 0 || frame < frames; ++frame)
        {
            if (g_demoStop || !PumpMessages())
                break;
            graphics.BeginScene();
            const unsigned shade = static_cast<unsigned>(frame * 8) & 0xFF;
            graphics.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000u | (shade << 16) | 0x40, 1.0f, 0);
            DrawDemoScreen(renderer, picture, fonts, frame);
            graphics.EndScene();
            graphics.Present(nullptr, nullptr, nullptr);
        }
        EngineState().renderer2D = nullptr;
    }
    ReleaseDemoFonts(*manager, fonts);
    manager->Release(picture);
    EngineState().graphics = nullptr;
    std::printf("GraphicsDemo: done\n");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    long frames = -1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kDemoUsage, stdout);
            return 0;
        }
        char* end = nullptr;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && *argv[i + 1] != '\0' &&
            (frames = std::strtol(argv[i + 1], &end, 10)) >= 1 && *end == '\0')
        {
            ++i;
            continue;
        }
        std::fprintf(stderr, "GraphicsDemo: \"%s%s%s\" is not understood\n%s", argv[i], i + 1 < argc ? " " : "",
                     i + 1 < argc ? argv[i + 1] : "", kDemoUsage);
        return 2;
    }
    // Installed before the window library starts, which then leaves them in place.
    struct sigaction stop = {};
    stop.sa_handler = StopDemo;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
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
    catch (const CFontWriterError& error)
    {
        std::fprintf(stderr, "GraphicsDemo: %s\n", error.what());
        return 1;
    }
}
