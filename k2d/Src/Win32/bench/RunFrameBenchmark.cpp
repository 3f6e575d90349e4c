/*
 * Measures what one RunFrame call costs with 0, 100 and 1000 drawables, with the device's scene
 * calls stubbed out and sleeps only counted. The library objects are reached through globals, so
 * the benchmark installs them by hand, times the loop and then takes them down again. Google
 * Benchmark may call the function several times for one size, so each call has to build everything
 * anew and leave no global pointing at a dead object.
 */
#include "Drawable.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "FrameCounter.h"
#include "Graphics.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "RealClock.h"
#include "TimerManager.h"
#include "W32Application.h"
#include "W32Keyboard.h"
#include "W32Mouse.h"
#include "Win32Window.h"
#include "WindowManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Real time, but Sleep returns at once and only counts, so the frame's own cost is seen apart from its 1 ms.
class CNoSleepClock : public NWin32::CRealClock
{
public:
    void Sleep(DWORD) override { ++sleeps; }
    std::int64_t sleeps = 0;
};

// A device whose scene calls and present do nothing.
class CNullGraphics : public CGraphics
{
public:
    void BeginScene() const override {}
    void Clear(unsigned long, unsigned long, const D3DRECT*, unsigned long, const CFloat&, unsigned long) const override {}
    void EndScene() const override {}
    void Initialize(D3DDEVTYPE, HWND, const D3DPRESENT_PARAMETERS&, unsigned long, unsigned, unsigned) override {}
    void Present(const RECT*, const RECT*, HWND) const override {}
    void Reset(const D3DPRESENT_PARAMETERS&) override {}
};

// Nothing is loaded from the archives.
class CBenchApplication : public CW32Application
{
public:
    using CW32Application::CW32Application;
    bool LoadStringTable(const char*) override { return false; }
    void UnloadStringTable(const char*) override {}
};

// The application over a window of the window layer with the library's frame counter, timers, input handlers
// and window manager, and `count` plain drawables on screen.
void BM_RunFrame(benchmark::State& state)
{
    CNoSleepClock clock;
    NWin32::ResetWindowLayer();
    NWin32::SetClock(&clock);
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "K2dBench";
    RegisterClassExA(&cls);
    HWND window = CreateWindowExA(0, "K2dBench", "K2d", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!window)
    {
        // SkipWithError does not leave the function, so the return is needed. No library global is
        // set yet, so just the clock is put back.
        state.SkipWithError("no window (is SDL_VIDEODRIVER usable?)");
        NWin32::SetClock(nullptr);
        return;
    }
    ShowWindow(window, SW_SHOW);
    CNullGraphics graphics;
    CNullRenderer2D renderer;
    g_pGraphics = &graphics;
    g_pRenderer2D = &renderer;
    auto application = std::make_unique<CBenchApplication>(window);
    g_pApplication = application.get();
    g_pTimerManager = new CTimerManager;
    g_pNamedObjectRegistry = new NamedObjectRegistry;
    g_pWindowManager = new CWindowManager;
    g_pWindowManager->Init();
    g_pFrameCounter = new CFrameCounter;
    g_pW32Mouse = new CW32Mouse;
    g_pW32Mouse->SetTarget(reinterpret_cast<std::uintptr_t>(g_pWindowManager));
    g_pW32Keyboard = new CW32Keyboard;
    application->InitWindow(window);
    g_pFrameCounter->Reset();

    std::vector<std::unique_ptr<CDrawable>> drawables;
    for (std::int64_t i = 0; i < state.range(0); ++i)
    {
        drawables.emplace_back(new CDrawable("D" + std::to_string(i), nullptr, -1));
        drawables.back()->SetSize(8, 6);
        // A hundred to a row in cells of 8 x 6: drawable 250 lands at x 400, y 12, and 1000 of
        // them cover 800 x 60, so none overlap or leave the window.
        drawables.back()->SetPosition(static_cast<int>(i % 100 * 8), static_cast<int>(i / 100 * 6));
        drawables.back()->Create();
    }

    // Sleeps made during set-up must not count towards the average per frame.
    clock.sleeps = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(application->RunFrame());
    state.counters["sleeps/frame"] =
        benchmark::Counter(static_cast<double>(clock.sleeps) / static_cast<double>(state.iterations()));

    // The drawables go first, while the window manager, registry and renderer are still there for
    // their destructors.
    drawables.clear();
    delete g_pW32Keyboard;
    g_pW32Keyboard = nullptr;
    delete g_pW32Mouse;
    g_pW32Mouse = nullptr;
    delete g_pFrameCounter;
    g_pFrameCounter = nullptr;
    delete g_pWindowManager;
    g_pWindowManager = nullptr;
    delete g_pNamedObjectRegistry;
    g_pNamedObjectRegistry = nullptr;
    delete g_pTimerManager;
    g_pTimerManager = nullptr;
    // The global is cleared before the application is destroyed, while the graphics device and
    // renderer stay set until its destructor has run.
    g_pApplication = nullptr;
    application.reset();
    g_pRenderer2D = nullptr;
    g_pGraphics = nullptr;
    NWin32::ResetWindowLayer();
    // The clock is a local of this function, so the window layer must not keep a pointer to it
    // past the return.
    NWin32::SetClock(nullptr);
}
BENCHMARK(BM_RunFrame)->Arg(0)->Arg(100)->Arg(1000);
} // namespace

int main(int argc, char** argv)
{
    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Initialize takes the flags it knows out of argv, so the check after it sees just the
    // leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
