// A frame of the sea-battle view (offscreen, llvmpipe) with 20 battle ships over the sea scene's quiet stand-ins,
// against a frame that only clears and presents, and the ships' copy into the scene against the same calls made
// from a prepared list, in the same run.
#include "k2d/Src/Messages.h"

#include "Application.h"
#include "BattleViewRig.h"
#include "BattleViewWorld.h"
#include "NetGame.h"
#include "Options.h"
#include "RenderData.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Gives code that asks g_pApplication a fixed 1024 x 768 screen, so the view needs no real
// application object.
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
        // A copy, taken before the detail level is overwritten, so the destructor can put back
        // what was there.
        options = Options::Get();
        Options::Get().detailLevel = detail;
        rig.facade.sea = sea;
        // The benchmark library may call a benchmark function several times while it settles the
        // iteration count, and each call builds this struct anew, so the battle starts from a
        // reset world.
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
        // The view goes first, while the application pointer, net game and world it was made with
        // are still in place. Left to the member destructors it would go only after all of these
        // were reset.
        view.reset();
        Options::Get() = options;
        NK2dLib::g_pApplication = saved;
        SetNetGame(nullptr);
        World::Reset();
    }
    void Present() { rig.Device()->Present(nullptr, nullptr, nullptr, nullptr); }
    void DrawFrames(benchmark::State& state)
    {
        // Made once, ahead of the loop, so the timing covers only the frames.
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

    // Members are destroyed in reverse order, so the view, declared last, must stay below the rig
    // and the application.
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
    // Declared before the bench, whose rig keeps a pointer to it, so it is destroyed after the
    // bench.
    CWater sea;
    SBattleBench bench(&sea, static_cast<std::uint8_t>(state.range(0)));
    bench.DrawFrames(state);
    // The destructor's own reset then finds the pointer empty and does nothing.
    bench.view.reset();
}
BENCHMARK(BM_SeaBattleViewWaterFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The ships' copy into the scene of a 20-ship battle, against the same scene calls made from a prepared list.
void BM_UpdateShips(benchmark::State& state)
{
    SBattleBench bench;
    for (auto _ : state)
        bench.view->UpdateShips();
}
BENCHMARK(BM_UpdateShips)->Unit(benchmark::kMicrosecond);

// Records the scene calls of one UpdateShips, turns them into a plain list and replays that list
// in the timed loop. BM_UpdateShips' extra time over this is roughly what the view spends working
// out the calls.
void BM_PreparedShipCalls(benchmark::State& state)
{
    SBattleBench bench;
    NBattleViewRig::CRecShips& ships = bench.rig.facade.ships;
    // Recording is on for this one update only. It is off again before the loop, so the replay
    // runs with the same log setting as BM_UpdateShips.
    bench.rig.log.quiet = false;
    bench.view->UpdateShips();
    bench.rig.log.quiet = true;
    // Names are matched to these values ahead of the timing, so the loop switches on an integer
    // and compares no strings.
    enum class EOp
    {
        Pose,
        ParamA,
        ParamB,
        AnimA,
        AnimB,
        AnimD,
        Cannon,
        Hull,
        Fire,
        Level,
        Lag,
    };
    struct SCall
    {
        EOp op;
        std::uint32_t key;
        // Five is the widest case, SetShipPose: three coordinates and two further values.
        std::array<float, 5> v;
    };
    // A recorded call whose name is not in this table is left out of the replay and of the
    // counter.
    const std::pair<const char*, EOp> names[] = {
        {"SetShipPose", EOp::Pose},      {"SetShipParamA", EOp::ParamA},     {"SetShipParamB", EOp::ParamB},
        {"SetShipAnimValueA", EOp::AnimA}, {"SetShipAnimValueB", EOp::AnimB}, {"SetShipAnimValueD", EOp::AnimD},
        {"SetCannonValue", EOp::Cannon}, {"SetHullTexture", EOp::Hull},      {"SetFireCount", EOp::Fire},
        {"SetSailLevel", EOp::Level},    {"SetShipLag", EOp::Lag}};
    std::vector<SCall> calls;
    for (const NBattleViewRig::SSceneCall& call : ships.calls)
        for (const auto& [name, op] : names)
            if (call.op == name)
            {
                // The empty braces zero all five values, so a call recorded with 3 and 0.5 becomes
                // 3, 0.5, 0, 0, 0.
                SCall prepared{op, call.key, {}};
                for (std::size_t i = 0; i < call.values.size() && i < 5; ++i)
                    prepared.v[i] = static_cast<float>(call.values[i]);
                calls.push_back(prepared);
            }
    CShips& scene = ships;
    // One iteration replays the whole list in recorded order, which matches one UpdateShips.
    for (auto _ : state)
        for (const SCall& c : calls)
            switch (c.op)
            {
            case EOp::Pose:
                scene.SetShipPose(c.key, {c.v[0], c.v[1], c.v[2]}, c.v[3], c.v[4]);
                break;
            case EOp::ParamA:
                // Whole numbers travel as floats and are cast back, which is exact up to
                // 16,777,216.
                scene.SetShipParamA(c.key, static_cast<std::int32_t>(c.v[0]), c.v[1]);
                break;
            case EOp::ParamB:
                scene.SetShipParamB(c.key, static_cast<std::int32_t>(c.v[0]), c.v[1]);
                break;
            case EOp::AnimA:
                scene.SetShipAnimValueA(c.key, c.v[0]);
                break;
            case EOp::AnimB:
                scene.SetShipAnimValueB(c.key, c.v[0]);
                break;
            case EOp::AnimD:
                scene.SetShipAnimValueD(c.key, c.v[0]);
                break;
            case EOp::Cannon:
                scene.SetCannonValue(c.key, static_cast<std::int32_t>(c.v[0]), c.v[1]);
                break;
            case EOp::Hull:
                scene.SetHullTexture(c.key, static_cast<std::int32_t>(c.v[0]));
                break;
            case EOp::Fire:
                scene.SetFireCount(c.key, static_cast<std::int32_t>(c.v[0]));
                break;
            case EOp::Level:
                scene.SetSailLevel(c.key, static_cast<std::int32_t>(c.v[0]));
                break;
            case EOp::Lag:
                scene.SetShipLag(c.key, c.v[0]);
                break;
            }
    // The length of the list, thus calls per iteration; dividing the time by it gives the mean
    // cost of a call.
    state.counters["calls"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_PreparedShipCalls)->Unit(benchmark::kMicrosecond);

// Builds the same battle and view but never draws them, leaving the cost of the clear, an empty
// scene and Present.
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
