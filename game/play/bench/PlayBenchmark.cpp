// The whole frame of the program (CApplication::RunFrame with the engine's present) at 1024 x 768 through the
// offscreen window, in the program's own loop (WinMain on the sample data in a working folder of its own): the
// title menu, and as the baseline an empty frame (clear and present) in the same run. Each reports its mean and
// its 95th percentile in milliseconds; run with LP_NUM_THREADS=1 for llvmpipe on one core.
#include "CInGameController.h"
#include "Graphics.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "Modules.h"
#include "Options.h"
#include "ProgramEntry.h"
#include "Application.h"
#include "Win32Window.h"
#include "d3d8.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void Percentiles(benchmark::State& state, std::vector<double>& times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    state.counters["mean_ms"] = sum / static_cast<double>(times.size());
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

template <class Frame> void TimeFrames(benchmark::State& state, Frame frame)
{
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Percentiles(state, times);
}

void BM_EmptyFrame(benchmark::State& state)
{
    TimeFrames(state,
               []
               {
                   const CGraphics* graphics = NK2dLib::g_pGraphics;
                   graphics->BeginScene();
                   graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000u, CFloat(1.0f), 0);
                   graphics->EndScene();
                   graphics->Present(nullptr, nullptr, nullptr);
               });
}

void BM_TitleMenuFrame(benchmark::State& state)
{
    TimeFrames(state,
               []
               {
                   NK2dLib::g_pApplication->SetClearRequest(true);
                   benchmark::DoNotOptimize(NK2dLib::g_pApplication->RunFrame());
               });
}
} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path caller = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral_play_benchmark_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "scripts");
    for (const char* archive : {"smain.cpr", "sloca.cpr"})
        std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive, folder / archive,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder);
    NWin32::SetScreenSize(1024, 768);

    // The front end opens in 800 x 600; the title menu is measured after the rebuild in 1024 x 768.
    int frames = 0;
    bool measured = false;
    SetFrameObserver(
        [&]
        {
            CInGameController* controller = CInGameController::Get();
            ++frames;
            if (frames == 2)
            {
                // The rebuild opens the front end again on the title menu.
                controller->SetInterfaceState(5);
                controller->SetMenuMode(1);
                controller->SetLayoutModeRaw(0);
            }
            const MenuNavigator* navigator = controller->GetMenuNavigator();
            if (!measured && frames > 4 && NK2dLib::g_pApplication->GetScreenWidth() == 1024 && navigator &&
                navigator->GetMainMenu())
            {
                measured = true;
                benchmark::RegisterBenchmark("BM_EmptyFrame_1024x768", BM_EmptyFrame)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark("BM_TitleMenuFrame_1024x768", BM_TitleMenuFrame)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RunSpecifiedBenchmarks();
            }
            if (measured || frames > 200)
                controller->SetMenuMode(6);
        });
    std::string commandLine = "/nointro";
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
    SetFrameObserver(nullptr);
    benchmark::Shutdown();
    std::filesystem::current_path(caller);
    std::filesystem::remove_all(folder);
    if (!measured)
        std::fprintf(stderr, "vendral_play_benchmark: the title menu never showed in 1024 x 768\n");
    return status == 0 && measured ? 0 : 1;
}
