#pragma once

// A started library on the real device of the offscreen driver: the window, the engine's graphics object, the
// test application with the library started over it, a resource manager, the scratch pad and the engine's 2D
// renderer; time is the manual clock the test advances.

#include "ApplicationFixture.h"
#include "DirectX.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "FontWriter.h"
#include "IVyrClient.h"
#include "K2dFileWriter.h"
#include "K2dDirectX.h"
#include "K2dLibrary.h"
#include "LibraryGlobals.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "ScriptedInputMethod.h"
#include "TempFolder.h"

#include <SDL.h>

#include <cstring>
#include <memory>

namespace
{
using namespace NK2dLib;

CTestW32Application* g_app = nullptr;

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_app)
        return g_app->WindowProc(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Frame time is exactly what the test advances: the frame's sleep is written down, not slept.
class CStillClock : public NWin32::CManualClock
{
public:
    void Sleep(DWORD) override {}
};

class ScreenEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        NWin32::SetClock(&m_clock);
        NWin32::SetMessageSink(&m_sink);
        NWin32::SetInputMethod(&m_inputMethod);
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = MainProc;
        cls.lpszClassName = "K2dScreen";
        ASSERT_NE(0, RegisterClassExA(&cls));
        m_window = CreateWindowExA(0, "K2dScreen", "K2d", WS_POPUP, 0, 0, m_windowWidth, m_windowHeight, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
        ShowWindow(m_window, SW_SHOW);
        g_pGraphics = &m_graphics;
        EngineState().graphics = &m_graphics;
        g_pWorldManager = &m_world;
        m_app = std::make_unique<CTestW32Application>(m_window);
        g_app = m_app.get();
        ASSERT_TRUE(InitK2dLibrary(m_window, m_app.get()));
        // The 2D renderer takes its blank texture from the engine's resource manager and its command and
        // vertex buffers from the scratch pad.
        m_resources = std::make_unique<CResrcManager>(2, 0x0A000000);
        m_pad = std::make_unique<CScratchPad>(64);
        EngineState().scratchPad = m_pad.get();
        m_renderer = std::make_unique<CRenderer2D>();
        g_pRenderer2D = m_renderer.get();
    }
    void TearDown() override
    {
        ExitK2dLibrary();
        if (m_imageLibraryUsed)
            EngineState().vyrClient = m_savedImageLibrary;
        g_pRenderer2D = nullptr;
        m_renderer.reset();
        m_resources.reset();
        EngineState().scratchPad = nullptr;
        m_pad.reset();
        NK2dLib::NDirectX::dxapDI8.Release();
        g_app = nullptr;
        m_app.reset();
        // As at the engine's exit: the device goes before the window it draws into.
        ::NDirectX::dxapD3DD8.ForceRelease();
        ::NDirectX::dxapD3D8.ForceRelease();
        EngineState().graphics = nullptr;
        g_pGraphics = nullptr;
        g_pWorldManager = nullptr;
        NWin32::SetInputMethod(nullptr);
        NWin32::SetMessageSink(nullptr);
        NWin32::SetClock(nullptr);
        NWin32::ResetWindowLayer();
    }

    // The image library as the engine's until the end of the test, for the engine's images.
    IVyrClient* UseImageLibrary()
    {
        IVyrClient* vyr = nullptr;
        EXPECT_EQ(1, VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
        if (!m_imageLibraryUsed)
            m_savedImageLibrary = EngineState().vyrClient;
        m_imageLibraryUsed = true;
        EngineState().vyrClient = vyr;
        return vyr;
    }

    // A bitmap font of 8 x 16 white blocks, one advance for every character, as "<name>.font" (ascent 12,
    // descent -4) over "<name>.vyr" and "<name>.fnt"; the image library must be in use.
    void WriteBlockFont(const std::string& name)
    {
        SBitmapFontCells cells;
        cells.cellWidth = 8;
        cells.cellHeight = 16;
        cells.glyphCount = 1;
        cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
        const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
        m_folder.Write(name + ".fnt", std::string(description.begin(), description.end()));
        WriteGlyphSheet(cells, name + ".vyr");
        CK2dFileWriter font;
        font.U32(632).String(name + ".vyr").String(name + ".fnt").I32(0).I32(8).I32(16).U16(0).I32(12).I32(-4);
        m_folder.Write(name + ".font", font.Bytes());
    }

    // One frame after `milliseconds` of frame time, from a cleared back buffer.
    void Frame(DWORD milliseconds = 16)
    {
        m_clock.Advance(milliseconds);
        m_app->SetClearRequest(true);
        m_app->RunFrame();
    }

    void Mouse(Uint32 type, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
            event.motion.x = x;
            event.motion.y = y;
            event.motion.state = SDL_GetMouseState(nullptr, nullptr);
        }
        else
        {
            event.button.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
        }
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    // A pixel of the back buffer as the device holds it, without alpha.
    static D3DCOLOR Pixel(int x, int y)
    {
        IDirect3DDevice8* device = ::NDirectX::dxapD3DD8.Get();
        CDXAutoPtrDirect3DSurface8 back;
        EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        CDXAutoPtrDirect3DSurface8 copy;
        EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
        EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        D3DCOLOR pixel = 0;
        std::memcpy(&pixel, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect();
        return pixel & 0x00FFFFFF;
    }

    // The window's client size; the back buffer is the application's 800 x 600 whatever the window.
    int m_windowWidth = 320;
    int m_windowHeight = 200;
    CCurrentTempFolder m_folder{"k2dscreen"};
    CStillClock m_clock;
    CRecordingSink m_sink;
    NWin32::CScriptedInputMethod m_inputMethod;
    CGraphics m_graphics;
    CMinimalWorldManager m_world;
    HWND m_window = nullptr;
    std::unique_ptr<CTestW32Application> m_app;
    std::unique_ptr<CResrcManager> m_resources;
    std::unique_ptr<CScratchPad> m_pad;
    std::unique_ptr<CRenderer2D> m_renderer;
    bool m_imageLibraryUsed = false;
    IVyrClient* m_savedImageLibrary = nullptr;
};
} // namespace
