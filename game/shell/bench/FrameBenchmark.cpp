// One frame of an empty pass of the program (the command pump, the application's frame, the message pump, the
// two sound updates and the controller's update) against the application's frame alone, in the same run: the
// engine of this process on the offscreen driver (llvmpipe) at 800 x 600, the null sound device.
#include "CInGameController.h"
#include "EngineRenderers.h"
#include "GameApplication.h"
#include "Gantrova.h"
#include "K2dLibrary.h"
#include "LibraryGlobals.h"
#include "MainWindow.h"
#include "Music.h"
#include "NetGame.h"
#include "RealClock.h"
#include "SituationSounds.h"
#include "engine/Interfaces/ExtensionInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// Real time, but the frame's pacing sleep returns at once, so that the frame's own cost is measured.
class CNoSleepClock : public NWin32::CRealClock
{
public:
    void Sleep(DWORD) override {}
};

// Holds the window, the engine and the game objects that both benchmarks share. Start builds them
// in order of need and may stop halfway; the destructor then takes down what stands, so the caller
// has nothing to undo after a false.
struct SEmptyPass
{
    CNoSleepClock clock;
    HWND window = nullptr;
    std::unique_ptr<CGameApplication> application;
    std::unique_ptr<CInGameController> controller;
    bool started = false;

    bool Start()
    {
        // Installed before anything else is made and taken back last, because the clock is a
        // member of this object.
        NWin32::SetClock(&clock);
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = MainWindowProc;
        cls.lpszClassName = "VendralFrameBench";
        RegisterClassExA(&cls);
        window = CreateWindowExA(0, "VendralFrameBench", "Vendral", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                 nullptr);
        if (!window)
            return false;
        ShowWindow(window, SW_SHOW);
        CErrorDataBase* errorTable = nullptr;
        CGraphics* graphics = nullptr;
        CRenderer2D* renderer2D = nullptr;
        CRenderer3D* renderer3D = nullptr;
        CResrcManager* resrcManager = nullptr;
        CWorldManager* worldManager = nullptr;
        if (EnterGantrova(1, NGantrova::kFlagSilent, &errorTable, &graphics, &renderer2D, &renderer3D, &resrcManager,
                          &worldManager, nullptr, NGantrova::kEngineVersionTag) != 1)
            return false;
        // Set only once the engine has started, so that the destructor does not shut down an
        // engine that refused.
        started = true;
        // The engine's objects are published here before the library is initialised with the
        // window and the application.
        NK2dLib::g_pGraphics = graphics;
        NK2dLib::g_pResrcManager = resrcManager;
        NK2dLib::g_pWorldManager = worldManager;
        NK2dLib::g_pRenderer2D = renderer2D;
        NK2dLib::g_pRenderer3D = renderer3D;
        application = std::make_unique<CGameApplication>(window);
        // Mode 2 is 800 x 600, the size of the window above.
        application->SetDisplayMode(2);
        if (!NK2dLib::InitK2dLibrary(window, application.get()))
            return false;
        CSituationSoundPlayer::Get().Init();
        CMusicPlayer::Get().Init();
        controller = std::make_unique<CInGameController>();
        controller->SetLayoutModeRaw(2);
        controller->SetMenuMode(1);
        controller->SetMode(5);
        return true;
    }

    // Goes roughly backwards through Start: the controller first, then sound, library and engine.
    // The application was handed to the library, so it is destroyed after both have shut down.
    // Apart from the engine and window steps, which are guarded, the calls run even after a Start
    // that stopped early.
    ~SEmptyPass()
    {
        controller.reset();
        CMusicPlayer::Get().Release();
        CSituationSoundPlayer::Get().Reset();
        NK2dLib::ExitK2dLibrary();
        if (started)
            ExitGantrova();
        application.reset();
        NK2dLib::g_pGraphics = nullptr;
        NK2dLib::g_pResrcManager = nullptr;
        NK2dLib::g_pWorldManager = nullptr;
        NK2dLib::g_pRenderer2D = nullptr;
        NK2dLib::g_pRenderer3D = nullptr;
        NK2dLib::g_pApplication = nullptr;
        if (window)
            DestroyWindow(window);
        // The clock member dies right after this body, so the global pointer to it must be gone by
        // then.
        NWin32::SetClock(nullptr);
    }
};

// Benchmark functions receive nothing but their state, so the pass reaches them through this
// pointer. It is set only while the object in main is alive.
SEmptyPass* g_pass = nullptr;

void BM_EmptyPassFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        GetNetGame().PumpCommands();
        // Both benchmarks ask for a clear before the frame, so the frame work is alike and the
        // difference between the two times is the cost of the rest of the pass.
        g_pass->application->SetClearRequest(true);
        benchmark::DoNotOptimize(g_pass->application->RunFrame());
        benchmark::DoNotOptimize(g_pass->application->PumpMessages());
        CMusicPlayer::Get().Update();
        CSituationSoundPlayer::Get().Update();
        g_pass->controller->Update();
    }
}

// The baseline to subtract from BM_EmptyPassFrame.
void BM_RunFrameAlone(benchmark::State& state)
{
    for (auto _ : state)
    {
        g_pass->application->SetClearRequest(true);
        benchmark::DoNotOptimize(g_pass->application->RunFrame());
    }
}
} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a value already in the environment, so another driver can be
    // chosen from outside. Both must be set before Start opens the window and the sound.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    SEmptyPass pass;
    if (!pass.Start())
        return 1;
    g_pass = &pass;
    // Registered by hand after Start has succeeded, so a failed start ends the program with 1 and
    // no benchmark runs.
    benchmark::RegisterBenchmark("BM_EmptyPassFrame", BM_EmptyPassFrame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RunFrameAlone", BM_RunFrameAlone)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pass = nullptr;
    return 0;
}
