// A whole frame of the sea-battle view of 20 fixture ships over the real sea scene (its ships with their mirror
// copies, water and coast, the battle effects on the particle plug-in) on the ships' test fixture's 320 x 240
// offscreen device, the view's textures left out, against a frame that only clears and presents on that device,
// in the same run. The engine world's step is outside the timing. Run by hand.
#include "k2d/Src/Messages.h"

#include "SeaBattleSceneStage.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "Options.h"
#include "RenderData.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// The scene's stage, started once for the whole program at the fixture's back buffer.
class CSceneBench : public CSeaBattleSceneStage
{
public:
    CSceneBench() : CSeaBattleSceneStage(320, 240) {}
    void TestBody() override {}
    void Start() { SetUp(); }
    using ShipsTest::Frame;
    CRenderer3D* Renderer() { return m_renderer; }
    CGantrovaExtension* Facade() { return &m_facade; }
};

class CBenchApplication : public NK2dLib::CApplication
{
public:
    // The fixture's back buffer.
    std::int32_t GetScreenWidth() override { return 320; }
    std::int32_t GetScreenHeight() override { return 240; }
};

struct SSceneBattle
{
    SSceneBattle() : renderer2D(log)
    {
        bench.Start();
        // Made after the fixture's manager, which stays the engine's own.
        resources = std::make_unique<NBattleViewRig::CRecResources>(log);
        log.quiet = true;
        NK2dLib::g_pApplication = &application;
        NK2dLib::g_pResrcManager = resources.get();
        battle = &NBattleViewRig::MakeSeaBattle(20);
        view = std::make_unique<CSeaBattleView>("SeaBattleView", nullptr, -1);
        view->SetVisible(true);
        view->SetBattle(battle->battleIndex);
    }

    CSceneBench bench;
    NBattleViewRig::Log log;
    std::unique_ptr<NBattleViewRig::CRecResources> resources;
    NBattleViewRig::CRecRenderer2D renderer2D;
    CBenchApplication application;
    SeaBattle* battle = nullptr;
    std::unique_ptr<CSeaBattleView> view;
};

SSceneBattle& Battle()
{
    static SSceneBattle* battle = new SSceneBattle();
    return *battle;
}

template <class Draw> void Frames(benchmark::State& state, Draw&& draw)
{
    SSceneBattle& battle = Battle();
    IDirect3DDevice8* device = battle.bench.Renderer()->Device();
    for (auto _ : state)
    {
        state.PauseTiming();
        battle.bench.Frame();
        state.ResumeTiming();
        device->EndScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->BeginScene();
    }
}

void BM_SeaBattleSceneFrame(benchmark::State& state)
{
    SSceneBattle& battle = Battle();
    NK2dLib::CRenderData context(&battle.renderer2D, battle.bench.Renderer(), nullptr, 0, 0);
    Frames(state, [&] { battle.view->DrawScene(&context); });
    int records = 0;
    for (const SShipRecord* record = battle.bench.Facade()->Ships()->Records(); record; record = record->next)
        ++records;
    state.counters["scene_records"] = records;
}
BENCHMARK(BM_SeaBattleSceneFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SceneClearAndPresentFrame(benchmark::State& state)
{
    Frames(state, [] {});
}
BENCHMARK(BM_SceneClearAndPresentFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
