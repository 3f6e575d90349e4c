// The whole frame of the program (CApplication::RunFrame with the engine's present) at 1024 x 768 through the
// offscreen window, in the program's own loop (WinMain on the sample data in a working folder of its own): the
// title menu, and as the baseline an empty frame (clear and present) in the same run. Each reports its mean and
// its 95th percentile in milliseconds; run with LP_NUM_THREADS=1 for llvmpipe on one core.
#include "ProgramBenchmark.h"

#include "Application.h"
#include "CInGameController.h"
#include "Graphics.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "Options.h"
#include "d3d8.h"

#include <cstdio>

namespace
{
using NProgramBenchmark::TimeFrames;

void BM_EmptyFrame(benchmark::State& state)
{
    TimeFrames(
        state, [] {},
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
    TimeFrames(
        state, [] {},
        []
        {
            NK2dLib::g_pApplication->SetClearRequest(true);
            benchmark::DoNotOptimize(NK2dLib::g_pApplication->RunFrame());
        });
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NProgramBenchmark::CProgramFolder folder("vendral_play_benchmark");

    // The front end opens in 800 x 600; the title menu is measured after the rebuild in 1024 x 768.
    int frames = 0;
    bool measured = false;
    const int status = NProgramBenchmark::CProgramFolder::Run(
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
    benchmark::Shutdown();
    if (!measured)
        std::fprintf(stderr, "vendral_play_benchmark: the title menu never showed in 1024 x 768\n");
    return status == 0 && measured ? 0 : 1;
}
