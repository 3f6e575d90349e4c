// The whole road of a screen: a file from the screen writer, loaded through the factory, created, drawn by
// the engine's 2D renderer on the real device of the offscreen driver, and answering input from SDL events.

#include "ApplicationFixture.h"
#include "DirectX.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "EngineState.h"
#include "K2dDirectX.h"
#include "K2dLibrary.h"
#include "RenderData.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "Renderer2D.h"
#include "ScreenWriter.h"
#include "ScriptedInputMethod.h"
#include "TTipDrawable.h"
#include "TempFolder.h"
#include "WindowManager.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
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

// A tooltip that is a 60 x 20 box.
class CBoxTooltip : public CTTipDrawable
{
public:
    CBoxTooltip() : CTTipDrawable("tip", nullptr, -1) {}
    void UpdateLayout() override { SetSize(60, 20); }
    void OnDraw(CDrawMessage& message) override { Fill(*message.GetRenderData(), *this, 0xFFEEDD00u); }
};

// A text table image with one text.
std::vector<std::uint8_t> OneTextTable(std::uint32_t id, const std::u16string& text)
{
    std::vector<std::uint8_t> image(12);
    const std::uint32_t words[3] = {id, 12, 0};
    std::memcpy(image.data(), words, sizeof words);
    for (char16_t c : text)
    {
        image.push_back(static_cast<std::uint8_t>(c & 0xFF));
        image.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return image;
}

SScreenDrawable Painted(const std::string& name, std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    SScreenDrawable child;
    child.className = "CPainted";
    child.windowName = name;
    child.x = x;
    child.y = y;
    child.width = 200;
    child.height = 100;
    for (int shift = 0; shift < 32; shift += 8)
        child.ownData.push_back(static_cast<std::uint8_t>(colour >> shift));
    return child;
}

constexpr std::uint32_t kRed = 0xFFCC0000u;
constexpr std::uint32_t kGreen = 0xFF00CC00u;
constexpr std::uint32_t kBlue = 0xFF0000CCu;
constexpr std::uint32_t kHarbourTip = 7001;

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
        m_window = CreateWindowExA(0, "K2dScreen", "K2d", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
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
};

TEST_F(ScreenEndToEndTest, AWrittenScreenIsDrawnInFileOrderAndAnswersTheMouseAndShowsItsTooltip)
{
    ASSERT_TRUE(g_pDrawableFactory->RegisterDrawableClass("CPainted", g_pDrawableFactory->GetFreeClassId(),
                                                          &LoadDrawableInstance<CPainted>,
                                                          &CreateDrawableInstance<CPainted>));
    const std::vector<std::uint8_t> table = OneTextTable(kHarbourTip, u"Harbour");
    ASSERT_TRUE(m_app->LoadStringTableFromMemory("e2e", table.data(), static_cast<std::uint32_t>(table.size())));

    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "Harbour";
    screen.isScreen = true;
    screen.width = 800;
    screen.height = 600;
    screen.children = {Painted("A", 100, 100, kRed), Painted("B", 200, 150, kGreen), Painted("C", 300, 200, kBlue)};
    screen.children[2].tooltipId = kHarbourTip;
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    m_folder.Write("harbour.screen", std::string(bytes.begin(), bytes.end()));

    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("harbour.screen", nullptr));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ("CScreen", loaded->GetClassName());
    loaded->Create();
    ASSERT_EQ(loaded.get(), g_pWindowManager->FindDrawable("Harbour"));
    auto* a = dynamic_cast<CPainted*>(g_pWindowManager->FindDrawable("A"));
    auto* b = dynamic_cast<CPainted*>(g_pWindowManager->FindDrawable("B"));
    auto* c = dynamic_cast<CPainted*>(g_pWindowManager->FindDrawable("C"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(kGreen, b->colour) << "the class read its own record";

    CBoxTooltip tooltip;
    g_pWindowManager->SetTooltip(&tooltip);

    Frame();
    // Each later child lies over the one before it; the screen itself draws nothing.
    const struct
    {
        int x, y;
        std::uint32_t colour;
    } pixels[] = {
        {150, 120, kRed & 0xFFFFFF},   {290, 190, kGreen & 0xFFFFFF}, {250, 240, kGreen & 0xFFFFFF},
        {350, 220, kBlue & 0xFFFFFF},  {450, 280, kBlue & 0xFFFFFF},  {99, 100, 0},
        {100, 99, 0},                  {500, 250, 0},                 {50, 50, 0},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(p.colour, Pixel(p.x, p.y)) << p.x << "," << p.y;

    // A press over B alone, a move and a release: B has all of them; the screen takes no hit.
    Mouse(SDL_MOUSEMOTION, 250, 240);
    Mouse(SDL_MOUSEBUTTONDOWN, 250, 240);
    Mouse(SDL_MOUSEMOTION, 260, 245);
    Mouse(SDL_MOUSEBUTTONUP, 260, 245);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ((std::vector<std::string>{"9", "2 250 240", "4 250 240", "2 260 245", "5 260 245"}), b->mouse);
    EXPECT_TRUE(a->mouse.empty());
    EXPECT_TRUE(c->mouse.empty());

    // Into C: its tooltip comes after 2,000 ms of frame time, and not a millisecond sooner.
    Frame();
    Mouse(SDL_MOUSEMOTION, 450, 280);
    EXPECT_TRUE(m_app->PumpMessages());
    EXPECT_EQ("10", b->mouse.back());
    EXPECT_EQ((std::vector<std::string>{"9", "2 450 280"}), c->mouse);
    Frame(1000);
    Frame(999);
    EXPECT_FALSE(tooltip.IsVisible());
    EXPECT_EQ(kBlue & 0xFFFFFF, Pixel(455, 265));
    Frame(1);
    ASSERT_TRUE(tooltip.IsVisible());
    EXPECT_EQ(u"Harbour", tooltip.GetText());
    // Above the mouse, drawn over everything else.
    EXPECT_EQ(CScreenPoint(450, 260), tooltip.GetPosition());
    EXPECT_EQ(0xEEDD00u, Pixel(455, 265));
    EXPECT_EQ(0xEEDD00u, Pixel(509, 279));
    EXPECT_EQ(kBlue & 0xFFFFFF, Pixel(455, 281));
    g_pWindowManager->SetTooltip(nullptr);
    m_app->UnloadStringTableFromMemory("e2e");
}
} // namespace
