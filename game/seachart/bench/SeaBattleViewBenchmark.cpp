// A frame of the sea-battle view (offscreen, llvmpipe) with 20 battle ships over the sea scene's quiet stand-ins,
// against a frame that only clears and presents, in the same run.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "NetGame.h"
#include "Options.h"
#include "RenderData.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
class CBenchApplication : public NK2dLib::CApplication
{
public:
    std::int32_t GetScreenWidth() override { return 1024; }
    std::int32_t GetScreenHeight() override { return 768; }
};

// The world, the stand-ins and the view for one benchmark.
struct SBattleBench
{
    // With a sea, the real water at that water detail in place of the stand-in.
    explicit SBattleBench(CWater* sea = nullptr, std::uint8_t detail = 2)
    {
        options = Options::Get();
        Options::Get().detailLevel = detail;
        rig.facade.sea = sea;
        World::Reset();
        SetNetGame(&net);
        net.SetLocalTraderIndex(0);
        saved = std::exchange(NK2dLib::g_pApplication, &application);
        rig.log.quiet = true;
        battle = &NBattleViewRig::MakeSeaBattle(20);
        view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
        view->SetVisible(true);
        view->SetBattle(battle->battleIndex);
    }
    ~SBattleBench()
    {
        view.reset();
        Options::Get() = options;
        NK2dLib::g_pApplication = saved;
        SetNetGame(nullptr);
        World::Reset();
    }
    void Present() { rig.Device()->Present(nullptr, nullptr, nullptr, nullptr); }
    void DrawFrames(benchmark::State& state)
    {
        NK2dLib::CRenderData context(&rig.renderer2D, rig.renderer3D.get(), nullptr, 0, 0);
        IDirect3DDevice8* device = rig.Device();
        for (auto _ : state)
        {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            view->DrawScene(&context);
            device->EndScene();
            Present();
        }
    }

    Options options;
    NetGame net;
    CBenchApplication application;
    NK2dLib::CApplication* saved = nullptr;
    NBattleViewRig::CBattleViewRig rig;
    SeaBattle* battle = nullptr;
    std::unique_ptr<CSeaBattleView> view;
};

void BM_SeaBattleViewFrame(benchmark::State& state)
{
    SBattleBench bench;
    bench.DrawFrames(state);
}
BENCHMARK(BM_SeaBattleViewFrame)->Unit(benchmark::kMillisecond);

// The real water at water detail 1 (bump pass, no reflection) and 2 (with the reflection pass into its target).
void BM_SeaBattleViewWaterFrame(benchmark::State& state)
{
    CWater sea;
    SBattleBench bench(&sea, static_cast<std::uint8_t>(state.range(0)));
    bench.DrawFrames(state);
    bench.view.reset();
}
BENCHMARK(BM_SeaBattleViewWaterFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ClearAndPresentFrame(benchmark::State& state)
{
    SBattleBench bench;
    IDirect3DDevice8* device = bench.rig.Device();
    for (auto _ : state)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        bench.Present();
    }
}
BENCHMARK(BM_ClearAndPresentFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
