// The wait before every sea battle: the ships' set-up of a battle of 20 fixture ships (their 40 records with the
// ship files, animators, render functions, fire models and wakes, then the battle effects built twice) against
// loading the same 40 ship files into plain nodes with the world manager, in the same run and over the same
// world, device and files as the ships' tests. The scene is taken down between loads outside the timing.
// And a frame of that battle by a coast with the ships' wakes and reflections (the ships' update, the coast, the
// ships and the reflections drawn) against drawing the same two groups with the renderer alone, each frame
// presented so that the drawing is done inside it; the ships' moves and the world's step are outside the timing.
// Run by hand.
#include "ShipsFixture.h"

#include "Camera.h"
#include "RenderDevice.h"
#include "Water.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

namespace
{
constexpr int kShips = 20;

// The ships' test fixture, started once for the whole program.
class CShipsBench : public ShipsTest
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    using ShipsTest::Frame;
    using ShipsTest::Manager;
    using ShipsTest::Root;
    using ShipsTest::Ships;
    using ShipsTest::World;
    CRenderer3D* Renderer() { return m_renderer; }
    CGraphics* Graphics() { return m_graphics; }
};

CShipsBench& Bench()
{
    static CShipsBench* bench = nullptr;
    if (!bench)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        bench = new CShipsBench();
        bench->Start();
    }
    return *bench;
}

// Both fixture ships by turns.
std::vector<std::int32_t> Types()
{
    std::vector<std::int32_t> types(kShips);
    for (int i = 0; i < kShips; ++i)
        types[std::size_t(i)] = i % 2;
    return types;
}

void BM_ShipsLoadScene(benchmark::State& state)
{
    CShipsBench& bench = Bench();
    const std::vector<std::int32_t> types = Types();
    for (auto _ : state)
    {
        bench.Ships().LoadScene(nullptr, types.data(), kShips, nullptr, nullptr, 0, 0);
        state.PauseTiming();
        bench.Ships().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShipsLoadScene)->Unit(benchmark::kMillisecond);

// The baseline: each record's ship file into a node of its own, the resource folders as the set-up has them.
void BM_PlainShipFiles(benchmark::State& state)
{
    CShipsBench& bench = Bench();
    const std::vector<std::int32_t> types = Types();
    for (unsigned type = 0; type <= CResrcManager::kHighestTypePathId; ++type)
        bench.Manager().SetTypePath(type, "Ships\\");
    for (auto _ : state)
    {
        for (int record = 0; record < 2 * kShips; ++record)
        {
            const std::string name = "Plain" + std::to_string(record);
            auto* node = new CTransformationNode(name.c_str(), bench.Root(), CMatrix4x3(), CMatrix4x3());
            bench.World().LoadScene(CShips::kShipFiles[types[std::size_t(record / 2)]], node);
        }
        state.PauseTiming();
        bench.World().Reset();
        state.ResumeTiming();
    }
    for (unsigned type = 0; type <= CResrcManager::kHighestTypePathId; ++type)
        bench.Manager().SetTypePath(type, "");
}
BENCHMARK(BM_PlainShipFiles)->Unit(benchmark::kMillisecond);

// The battle of a frame: the 20 ships in four rows sailing ahead, 1 a step, over a flat sea by a coast, seen from
// above their middle; warmed up until every wake is drawn.
struct SBattleFrame
{
    CWater sea;
    int step = 0;
    bool ready = false;
};

SBattleFrame& Battle()
{
    static SBattleFrame battle;
    if (battle.ready)
        return battle;
    CShipsBench& bench = Bench();
    const std::vector<std::int32_t> types = Types();
    bench.Ships().LoadScene(&battle.sea, types.data(), kShips, nullptr, nullptr, 0x01010101, 0);
    bench.Ships().SetAutoRemove(0);
    for (std::uint32_t key = 0; key < std::uint32_t(kShips); ++key)
        for (int i = 0; i <= 12; ++i)
            bench.Ships().SetShipParamA(key, i, 1.0f);

    D3DMATRIX eye{};
    const float pitch = 1.0f;
    eye.m[0][0] = 1.0f;
    eye.m[1][1] = std::cos(pitch), eye.m[1][2] = std::sin(pitch);
    eye.m[2][1] = -std::sin(pitch), eye.m[2][2] = std::cos(pitch);
    eye.m[3][0] = 200.0f, eye.m[3][1] = 160.0f, eye.m[3][2] = 60.0f, eye.m[3][3] = 1.0f;
    const CMatrix4x3 pivot(eye), local;
    CTransformationNode* eyeNode =
        GanAutoPtr<CTransformationNode>("BenchEye", NGantrova::SCreateTransformationNode{&pivot, &local, bench.Root()});
    NGantrova::SCreateCamera lens;
    lens.parent = eyeNode;
    lens.viewDepth = 800.0f;
    lens.aspectRatio = 0.75f;
    lens.fov = 1.2f;
    auto* camera = dynamic_cast<CCamera*>(bench.World().CreateObject("BenchLook", NGantrova::RTTI_CAMERA, &lens));
    bench.Root()->Transform();
    CMatrix4x4 view, projection;
    camera->ViewMatrix(view);
    camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    bench.Renderer()->SetViewMatrix(view);
    bench.Renderer()->SetProjectionMatrix(projection);
    bench.Ships().SetShipPose(99, {200.0f, 0.0f, 420.0f}, 0.0f, 0.0f);
    battle.ready = true;
    return battle;
}

// The ships one step on and the world's step.
void Sail(SBattleFrame& battle)
{
    CShipsBench& bench = Bench();
    ++battle.step;
    for (int i = 0; i < kShips; ++i)
        bench.Ships().SetShipPose(
            std::uint32_t(i), {100.0f + 50.0f * float(i % 5), 0.0f, 100.0f + 60.0f * float(i / 5) + float(battle.step)},
            0.0f, 1.0f);
    bench.Frame();
}

template <class Draw> double Frames(benchmark::State& state, Draw&& draw)
{
    CShipsBench& bench = Bench();
    SBattleFrame& battle = Battle();
    IDirect3DDevice8* device = RenderDevice();
    const auto present = [&]
    {
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        device->BeginScene();
    };
    while (battle.step < 60)
    {
        bench.Ships().Update();
        Sail(battle);
        bench.Ships().RenderShips();
        present();
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Sail(battle);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        device->EndScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x305070, 1.0f, 0);
        device->BeginScene();
        draw();
        present();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double frame = seconds / double(state.iterations());
    state.counters["frame_ms"] = frame * 1000.0;
    state.counters["wake_floats"] = bench.Ships().WakeTrail().FloatsWritten();
    return frame;
}

double g_shipsFrame = 0.0;

void BM_ShipsFrame(benchmark::State& state)
{
    CShipsBench& bench = Bench();
    g_shipsFrame = Frames(state,
                          [&]
                          {
                              bench.Ships().Update();
                              bench.Ships().RenderCoast();
                              bench.Ships().RenderShips();
                              bench.Ships().RenderMirror();
                          });
}
BENCHMARK(BM_ShipsFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: both groups drawn by the renderer, without the wakes, the sun or the ships' bookkeeping.
void BM_PlainGroupsRender(benchmark::State& state)
{
    CShipsBench& bench = Bench();
    CTransformationNode* normal = GanAutoPtr<CTransformationNode>::Find("Normal", nullptr);
    CTransformationNode* mirror = GanAutoPtr<CTransformationNode>::Find("Mirrow", nullptr);
    const double frame = Frames(state,
                                [&]
                                {
                                    bench.Renderer()->RenderNode(normal);
                                    bench.Renderer()->RenderNode(mirror);
                                });
    if (frame > 0.0 && g_shipsFrame > 0.0)
        state.counters["ships/plain"] = g_shipsFrame / frame;
}
BENCHMARK(BM_PlainGroupsRender)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
