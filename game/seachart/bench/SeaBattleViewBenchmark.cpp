// A frame of the sea-battle view (offscreen, llvmpipe) with 20 battle ships over the sea scene's quiet stand-ins,
// against a frame that only clears and presents, in the same run.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "NetGame.h"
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
    SBattleBench()
    {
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
        NK2dLib::g_pApplication = saved;
        SetNetGame(nullptr);
        World::Reset();
    }
    void Present()
    {
        rig.Device()->Present(nullptr, nullptr, nullptr, nullptr);
    }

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
    NK2dLib::CRenderData context(&bench.rig.renderer2D, bench.rig.renderer3D.get(), nullptr, 0, 0);
    IDirect3DDevice8* device = bench.rig.Device();
    for (auto _ : state)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        bench.view->DrawScene(&context);
        device->EndScene();
        bench.Present();
    }
}
BENCHMARK(BM_SeaBattleViewFrame)->Unit(benchmark::kMillisecond);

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
