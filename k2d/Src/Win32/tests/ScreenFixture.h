#pragma once

// A started library on the real device of the offscreen driver: the window, the engine's graphics object, the
// test application with the library started over it, a resource manager, the scratch pad and the engine's 2D
// renderer; time is the manual clock the test advances.

#include "ApplicationFixture.h"
#include "DirectX.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "EngineWorld.h"
#include "FontWriter.h"
#include "IVyrClient.h"
#include "K2dDirectX.h"
#include "K2dFileWriter.h"
#include "K2dLibrary.h"
#include "LibraryGlobals.h"
#include "PngWriter.h"
#include "QvmPlugIn.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "ScreenWriter.h"
#include "ScriptedInputMethod.h"
#include "TempFolder.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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

void Fill(CRenderData& context, const CDrawable& drawable, std::uint32_t colour)
{
    CRenderer2D* renderer = context.GetRenderer2D();
    renderer->SetRenderMode(1);
    renderer->SetColor(colour);
    renderer->DrawRect(context.GetOrigin().x, context.GetOrigin().y, drawable.GetRect().Width(),
                       drawable.GetRect().Height());
}

// A game class of the test: its own record is one colour, which it fills its rectangle with; it writes
// down the mouse messages it gets as "type x y".
class CPainted : public CDrawable
{
public:
    using CDrawable::CDrawable;
    const std::string& GetClassName() const override
    {
        static const std::string name = "CPainted";
        return name;
    }
    bool Load(CChunkStream& stream) override
    {
        if (!CDrawable::Load(stream))
            return false;
        stream >> colour;
        return true;
    }
    void OnDraw(CDrawMessage& message) override { Fill(*message.GetRenderData(), *this, colour); }
    void OnMouseMove(CMouseMessage& m) override { Note(m); }
    void OnMouseDown(CMouseMessage& m) override { Note(m); }
    void OnMouseUp(CMouseMessage& m) override { Note(m); }
    void OnMouseEnter(CMessage& m) override { mouse.push_back(std::to_string(m.GetType())); }
    void OnMouseLeave(CMessage& m) override { mouse.push_back(std::to_string(m.GetType())); }

    std::uint32_t colour = 0;
    std::vector<std::string> mouse;

private:
    void Note(const CMouseMessage& m)
    {
        mouse.push_back(std::to_string(m.GetType()) + " " + std::to_string(m.GetX()) + " " + std::to_string(m.GetY()));
    }
};

// A painted child of the screen file, 200 x 100 unless told otherwise. Maybe unused: the game's tests share the
// fixture but register their own classes.
[[maybe_unused]] SScreenDrawable Painted(const std::string& name, std::int32_t x, std::int32_t y, std::uint32_t colour,
                                         std::int32_t width = 200, std::int32_t height = 100)
{
    SScreenDrawable child;
    child.className = "CPainted";
    child.windowName = name;
    child.x = x;
    child.y = y;
    child.width = width;
    child.height = height;
    for (int shift = 0; shift < 32; shift += 8)
        child.ownData.push_back(static_cast<std::uint8_t>(colour >> shift));
    return child;
}

struct SSolidBlock
{
    std::uint32_t colour;
    int width;
    int height;
};

// Solid blocks on one generated page, each the one frame of its own animation (ids from 1); the texture base name
// becomes the page's description. The compiled animation files, in the order of the blocks.
[[maybe_unused]] std::vector<std::string> SolidAnimations(CCurrentTempFolder& folder,
                                                          const std::vector<SSolidBlock>& blocks)
{
    SBitmapFontCells page;
    for (const SSolidBlock& block : blocks)
    {
        page.cellWidth = std::max(page.cellWidth, static_cast<std::uint32_t>(block.width));
        page.cellHeight = std::max(page.cellHeight, static_cast<std::uint32_t>(block.height));
    }
    page.glyphCount = static_cast<std::uint32_t>(blocks.size());
    const std::uint32_t pageWidth = page.cellWidth * page.glyphCount;
    page.sheet.assign(pageWidth * page.cellHeight, 0);
    std::string pages = "[TEX1]\nTextureFile=blocks.vyr\nCount=" + std::to_string(blocks.size()) + "\n";
    std::string animations;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const SSolidBlock& block = blocks[i];
        const std::uint32_t left = static_cast<std::uint32_t>(i) * page.cellWidth;
        for (int y = 0; y < block.height; ++y)
            for (int x = 0; x < block.width; ++x)
                page.sheet[static_cast<std::size_t>(y) * pageWidth + left + static_cast<std::uint32_t>(x)] =
                    block.colour;
        const std::string size = std::to_string(block.width) + " " + std::to_string(block.height);
        pages += "OffsetNSize" + std::to_string(i) + "=" + std::to_string(left) + " 0 " + size + "\n";
        animations += "[ANIM" + std::to_string(i + 1) + "]\nTimers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 " +
                      std::to_string(i) + " 0 0 0 " + size + " 0\n";
    }
    WriteGlyphSheet(page, "blocks.vyr");
    folder.Write("pages.ini", pages);
    folder.Write("anim.ini", animations);
    folder.Write("timers.ini", "[TIMER1]\nCount=1\nTimes=100\n");
    g_pResourceFileNames->SetTextureBaseName("pages.ini");
    std::vector<std::string> files;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        char path[260] = {};
        EXPECT_TRUE(CResourceFileNames::EnsureAnimationFile("anim.ini", static_cast<std::int32_t>(i + 1), path));
        files.emplace_back(path);
    }
    return files;
}

class ScreenEndToEndTest : public ::testing::Test
{
protected:
    // The application's display settings.
    static constexpr int kBackBufferWidth = 800;
    static constexpr int kBackBufferHeight = 600;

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
        m_window = CreateWindowExA(0, "K2dScreen", "K2d", WS_POPUP, 0, 0, m_windowWidth, m_windowHeight, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_window);
        ShowWindow(m_window, SW_SHOW);
        g_pGraphics = &m_graphics;
        EngineState().graphics = &m_graphics;
        m_engine = std::make_unique<CTestEngineWorld>();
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
        if (m_restoreVideoLinks)
            m_restoreVideoLinks();
        m_restoreVideoLinks = nullptr;
        if (m_imagesInUse)
        {
            EngineState().vyrClient = m_outerVyr;
            g_pResrcManager = nullptr;
        }
        ExitK2dLibrary();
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
        m_engine.reset();
        NWin32::SetInputMethod(nullptr);
        NWin32::SetMessageSink(nullptr);
        NWin32::SetClock(nullptr);
        NWin32::ResetWindowLayer();
    }

    // A 320 x 200 screen holding one control at the rectangle, written, loaded through the factory and created.
    std::unique_ptr<CDrawable> ShowOneControl(const std::string& screenName, const char* className,
                                              const char* windowName, const CScreenRect& place,
                                              std::vector<std::uint8_t> own)
    {
        SScreenDrawable screen;
        screen.className = "CScreen";
        screen.windowName = screenName;
        screen.isScreen = true;
        screen.width = 320;
        screen.height = 200;
        SScreenDrawable control;
        control.className = className;
        control.windowName = windowName;
        control.x = place.left;
        control.y = place.top;
        control.width = place.Width();
        control.height = place.Height();
        control.ownData = std::move(own);
        screen.children = {control};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
        m_folder.Write(screenName + ".screen", std::string(bytes.begin(), bytes.end()));
        std::unique_ptr<CDrawable> loaded(
            g_pDrawableFactory->LoadScreenFile((screenName + ".screen").c_str(), nullptr));
        if (loaded)
            loaded->Create();
        return loaded;
    }

    // The engine's images come through the image library and the resource manager; both go back at the end.
    bool UseEngineImages()
    {
        IVyrClient* vyr = nullptr;
        if (VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1)
            return false;
        m_outerVyr = EngineState().vyrClient;
        m_imagesInUse = true;
        EngineState().vyrClient = vyr;
        g_pResrcManager = m_resources.get();
        return true;
    }

    // The video plug-in started on the fixture's engine objects as the engine starts it, so that QVM videos play on
    // the fixture's clock; its links go back at the end. The program links the plug-in's classes to call it.
    bool EnterVideoPlugIn()
    {
        if (!m_restoreVideoLinks)
            m_restoreVideoLinks = [links = NQvm::EngineLinks()] { NQvm::EngineLinks() = links; };
        SExtensionInfo info{NGantrova::kEngineVersionTag,
                            nullptr,
                            nullptr,
                            &m_graphics,
                            m_renderer.get(),
                            nullptr,
                            m_resources.get(),
                            nullptr,
                            "",
                            m_pad.get(),
                            EngineState().vyrClient};
        return NQvm::EnterExtension(&info);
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
    static D3DCOLOR Pixel(int x, int y) { return BackBuffer()[static_cast<std::size_t>(y * kBackBufferWidth + x)]; }
    // The whole back buffer as the device holds it, top row first, without alpha.
    static std::vector<D3DCOLOR> BackBuffer()
    {
        std::vector<D3DCOLOR> pixels(static_cast<std::size_t>(kBackBufferWidth * kBackBufferHeight), 0);
        IDirect3DDevice8* device = ::NDirectX::dxapD3DD8.Get();
        CDXAutoPtrDirect3DSurface8 back;
        EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        EXPECT_EQ(desc.Width, static_cast<UINT>(kBackBufferWidth));
        EXPECT_EQ(desc.Height, static_cast<UINT>(kBackBufferHeight));
        CDXAutoPtrDirect3DSurface8 copy;
        EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
        EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        for (int y = 0; y < kBackBufferHeight; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y * kBackBufferWidth)],
                        static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, kBackBufferWidth * 4);
        copy->UnlockRect();
        for (D3DCOLOR& pixel : pixels)
            pixel &= 0x00FFFFFF;
        return pixels;
    }

    // The back buffer's top-left 320 x 200 pixels, read once per frame.
    void Grab() { m_frame = BackBuffer(); }
    D3DCOLOR Px(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= 320 || y >= 200 || m_frame.empty())
            return 0xFFFFFFFFu;
        return m_frame[static_cast<std::size_t>(y * kBackBufferWidth + x)];
    }
    // The grabbed frame's top-left 320 x 200 pixels as a PNG in the process's frame folder, after a failure or when
    // VENDRAL_KEEP_FRAMES asks for it.
    void Keep(const char* name) const { KeepFrame(name, m_frame, kBackBufferWidth, 320, 200); }
    // The top-left width x height of a frame of rows of `stride` pixels as "<name>.png" in the process's frame
    // folder ("vendral_frames_<pid>" beside the test folder, kept), after a failure or when VENDRAL_KEEP_FRAMES asks
    // for every frame.
    void KeepFrame(const std::string& name, const std::vector<D3DCOLOR>& frame, int stride, int width, int height) const
    {
        if (!::testing::Test::HasFailure() && !std::getenv("VENDRAL_KEEP_FRAMES"))
            return;
        std::vector<std::uint8_t> bgra;
        bgra.reserve(static_cast<std::size_t>(width * height * 4));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const D3DCOLOR pixel = frame[static_cast<std::size_t>(y * stride + x)];
                for (int shift : {0, 8, 16})
                    bgra.push_back(static_cast<std::uint8_t>(pixel >> shift));
                bgra.push_back(0xFF);
            }
        // One folder a test process, kept after it: two programs at once never overwrite each other's frames,
        // and a frame of an earlier run is never taken for this one's.
        const std::filesystem::path folder =
            m_folder.Path().parent_path() / ("vendral_frames_" + std::to_string(::getpid()));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / (name + ".png")).string();
        NPngWriter::Write(path, width, height, bgra);
        std::fprintf(stderr, "kept frame %s\n", path.c_str());
    }

    void RegisterPainted()
    {
        ASSERT_TRUE(g_pDrawableFactory->RegisterDrawableClass("CPainted", g_pDrawableFactory->GetFreeClassId(),
                                                              &LoadDrawableInstance<CPainted>,
                                                              &CreateDrawableInstance<CPainted>));
    }

    // A bitmap font of 8 x 16 white blocks, one advance for every character, as "<name>.font" (ascent 12,
    // descent -4) over "<name>.vyr" and "<name>.fnt"; the engine's images must be in use.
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

    // The window's client size; the back buffer is the application's 800 x 600 whatever the window.
    int m_windowWidth = 320;
    int m_windowHeight = 200;
    CCurrentTempFolder m_folder{"k2dscreen"};
    CStillClock m_clock;
    CRecordingSink m_sink;
    NWin32::CScriptedInputMethod m_inputMethod;
    CGraphics m_graphics;
    std::unique_ptr<CTestEngineWorld> m_engine;
    HWND m_window = nullptr;
    std::unique_ptr<CTestW32Application> m_app;
    std::unique_ptr<CResrcManager> m_resources;
    std::unique_ptr<CScratchPad> m_pad;
    std::unique_ptr<CRenderer2D> m_renderer;
    std::vector<D3DCOLOR> m_frame;
    IVyrClient* m_outerVyr = nullptr;
    bool m_imagesInUse = false;
    std::function<void()> m_restoreVideoLinks;
};
} // namespace
