// Frame times on the offscreen device, each against its baseline in the same run: 500 debris particles of one
// mesh-fragment renderer (one draw a particle) against 500 meshes of the same four boxes, both drawn by the 3D
// renderer; and 10,000 static particles lit by two directional and two point lights against the same particles
// unlit. Reports the ratios. Run by hand.
#include "Camera.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "Mesh.h"
#include "MeshParticleRendererFfp.h"
#include "MeshParticleShader.h"
#include "ParticleCreationRecords.h"
#include "ParticlePlugIn.h"
#include "PointLight.h"
#include "ResrcDynamicParticlePool.h"
#include "SceneBench.h"
#include "StaticParticleRenderer.h"
#include "StaticParticleShader.h"
#include "TransformationNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr unsigned kDebris = 500;
constexpr unsigned kStatic = 10000;

// All that the four benchmarks share. The pointers are null until DebrisBench has built the scene.
struct SDebrisBench
{
    NSceneBench::SEngine engine;
    CCamera* camera = nullptr;
    CTransformationNode* meshes = nullptr;
    CTransformationNode* debris = nullptr;
    CMeshParticleRendererFfp* renderer = nullptr;
    CStaticParticleRenderer* stars = nullptr;
    scratchvector<CBaseLight*>* starLights = nullptr;
    bool started = false;
};

// Builds the scene at the first call and returns the same one afterwards. Each benchmark calls it
// before its clock starts, so the set-up is not part of a frame time.
SDebrisBench& DebrisBench()
{
    static SDebrisBench bench;
    if (bench.started)
        return bench;
    bench.started = true;
    std::vector<std::pair<std::string, NMeshWriter::Bytes>> files;
    // Four boxes of the sizes 0.2, 0.25, 0.3 and 0.35, used by both the debris and the meshes.
    for (int i = 0; i < 4; ++i)
        files.emplace_back("debris" + std::to_string(i) + ".3do",
                           NMeshWriter::WriteObject(NSceneBench::Box(0.2f + 0.05f * i, "Debris" + std::to_string(i))));
    files.emplace_back("lit.fx", NEffectWriter::Write(NSceneBench::Effect("SOL0")));
    bench.engine = NSceneBench::Start("MeshAndStaticBenchmark", files);
    NSceneBench::SEngine& e = bench.engine;
    // The type has to be known to the manager before the star pool is requested from it further
    // down.
    e.manager->RegisterType(CResrcDynamicParticlePool::kTypeId, NParticleSystem::CreateDynamicPool);
    // The plug-in reaches the engine only through these links, and CStaticParticleRenderer::Draw
    // returns 0 without a renderer3D. They are filled before InitVertexShader, which needs the
    // graphics object.
    NParticleSystem::SEngineLinks& links = NParticleSystem::EngineLinks();
    links.graphics = e.graphics;
    links.renderer3D = e.renderer;
    links.resrcManager = e.manager;
    links.worldManager = e.world;
    links.scratchPad = e.pad;
    NParticleSystem::DeviceResetListener().InitVertexShader();

    CTransformationNode* root = e.world->WorldRoot();
    CMatrix4x3 eye;
    // The eye stands 30 units back along z from the debris, which lies at z = 0.
    eye.m[3][2] = -30;
    bench.camera =
        new CCamera("Camera", new CTransformationNode("Eye", root, eye, CMatrix4x3()), 200.0f, 0.75f, 1.57079632679f);
    CMatrix4x4 projection;
    bench.camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    e.renderer->SetProjectionMatrix(projection);
    auto* sun = new CDirectionalLight("Sun", root, CVector(0, 0, 0, 1), CVector(100, 100, 100, 0));
    sun->Direction(CVector(-0.5f, -0.5f, 1, 0));

    // The same 25 x 20 places, boxes and turns for both.
    bench.meshes = new CTransformationNode("Meshes", root, CMatrix4x3(), CMatrix4x3());
    bench.debris = new CTransformationNode("Debris", root, CMatrix4x3(), CMatrix4x3());
    const char* names[4] = {"debris0.3do", "debris1.3do", "debris2.3do", "debris3.3do"};
    bench.renderer = new CMeshParticleRendererFfp(
        "Debris", NGantrova::SCreateMeshParticleRenderer{bench.debris, kDebris + 1, 4, names});
    bench.renderer->_EffectContainer().Effect("lit.fx");
    for (unsigned i = 0; i < kDebris; ++i)
    {
        // Columns run from -18 to 18 and rows from -14 to 14.5, both in steps of 1.5. Particle 26
        // is in column 1 of row 1, at (-16.5, -12.5).
        const float x = -18.0f + 1.5f * float(i % 25), y = -14.0f + 1.5f * float(i / 25);
        // Half the turning angle, as a quaternion needs it: particle 100 is turned by 2 radians.
        // The axis (0.6, 0.8, 0) has length 1, so the quaternion has too, and the matrix below can
        // do without normalising.
        const float half = 0.01f * float(i);
        const float turn[4] = {std::sin(half) * 0.6f, std::sin(half) * 0.8f, 0, std::cos(half)};
        const CVector p(x, y, 0, 1);
        const std::uint32_t fragment = i % 4;
        std::uint8_t* record = bench.renderer->Pool()->Record(i);
        // Previous and current values are the same, so a blend between the two gives this same
        // pose at any time.
        std::memcpy(record + NParticleLayout::kPosition, &p, 16);
        std::memcpy(record + NParticleLayout::kPreviousPosition, &p, 16);
        std::memcpy(record + NParticleLayout::kPreviousOrientation, turn, 16);
        std::memcpy(record + NParticleLayout::kOrientation, turn, 16);
        std::memcpy(record + CMeshParticleRendererFfp::kFragmentOffset, &fragment, 4);

        // The same quaternion written out as a rotation matrix for row vectors, so that mesh i
        // stands exactly where debris particle i does. For i = 0 the quaternion is (0, 0, 0, 1)
        // and the matrix is the identity.
        CMatrix4x3 at;
        const float q[4] = {turn[0], turn[1], turn[2], turn[3]};
        at.m[0][0] = 1 - 2 * q[1] * q[1] - 2 * q[2] * q[2], at.m[0][1] = 2 * q[0] * q[1] + 2 * q[2] * q[3];
        at.m[0][2] = 2 * q[0] * q[2] - 2 * q[1] * q[3];
        at.m[1][0] = 2 * q[0] * q[1] - 2 * q[2] * q[3], at.m[1][1] = 1 - 2 * q[0] * q[0] - 2 * q[2] * q[2];
        at.m[1][2] = 2 * q[1] * q[2] + 2 * q[0] * q[3];
        at.m[2][0] = 2 * q[0] * q[2] + 2 * q[1] * q[3], at.m[2][1] = 2 * q[1] * q[2] - 2 * q[0] * q[3];
        at.m[2][2] = 1 - 2 * q[0] * q[0] - 2 * q[1] * q[1];
        at.m[3][0] = x, at.m[3][1] = y;
        const std::string name = "M" + std::to_string(i);
        auto* node = new CTransformationNode(name.c_str(), bench.meshes, at, CMatrix4x3());
        // Uses the fragment number written into the record above, so particle and mesh are the
        // same box.
        const NGantrova::SCreate3DObject record3D{node, names[fragment], name.c_str()};
        auto* mesh = dynamic_cast<CMesh*>(e.world->CreateObject(name.c_str(), NGantrova::RTTI_3DOBJECT, &record3D));
        // The meshes get the effect of the debris renderer; with another one the ratio would
        // compare effects instead of the two ways of drawing.
        mesh->EffectContainer(0)->Effect("lit.fx");
    }
    bench.renderer->_SetRing(0, kDebris + 1);

    // 10,000 records in a 100 x 100 grid, quads of a quarter unit.
    NGantrova::SCreateDynamicParticlePool pool{kStatic + 1, 16, 0};
    auto* records = static_cast<CResrcBaseParticlePool*>(e.manager->GetResource("stars", 201, &pool, false));
    // Fills the additional record as well: the grid spans -15 to 14.7 in x, and record 10,000
    // begins a further row at (-15, 15).
    for (unsigned i = 0; i <= kStatic; ++i)
    {
        const CVector p(-15.0f + 0.3f * float(i % 100), -15.0f + 0.3f * float(i / 100), 2, 1);
        std::memcpy(records->Record(i), &p, 16);
    }
    auto* starNode = new CTransformationNode("Stars", root, CMatrix4x3(), CMatrix4x3());
    // Finds the pool by its name, which works because the pool is already open under it.
    bench.stars = new CStaticParticleRenderer("Stars", NGantrova::SCreateStaticParticleRenderer{starNode, "stars", 0});
    bench.stars->_EffectContainer().Effect("lit.fx");
    // Each quad is 0.24 wide and the places are 0.3 apart, so neighbours facing the camera do not
    // overlap.
    bench.stars->Extend(CVector(0.12f, 0.12f, 0, 0));
    // The reference from GetResource is given back only now, when the renderer has the pool;
    // earlier, the pool could have been closed before it was found.
    e.manager->Release(records);
    // Two lights of each kind fill all four slots of the static program. They are added
    // alternately, and Draw separates them by kind.
    bench.starLights = new scratchvector<CBaseLight*>(4);
    for (int i = 0; i < 2; ++i)
    {
        auto* light =
            new CDirectionalLight(("Dir" + std::to_string(i)).c_str(), root, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
        light->Direction(CVector(i ? 0.5f : -0.5f, 0.3f, 1, 0));
        light->Diffuse(CVector(0.4f, 0.4f, 0.4f, 1));
        bench.starLights->push_back(light);
        auto* point = new CPointLight(("Point" + std::to_string(i)).c_str(), root, CVector(i ? 5.0f : -5.0f, 0, -3, 1),
                                      CVector(20, 20, 20, 0));
        point->Diffuse(CVector(0.5f, 0.3f, 0.2f, 1));
        bench.starLights->push_back(point);
    }
    // Runs after all nodes have been created, so that their final matrices are ready for the first
    // frame. The files are no longer needed once the objects are loaded.
    e.world->Update();
    std::filesystem::remove_all(e.folder);
    return bench;
}

// Draws just the subtree of the given node, so debris and meshes go through identical steps and
// differ only in what hangs below it.
void DebrisFrame(SDebrisBench& bench, CTransformationNode* node)
{
    NSceneBench::SEngine& e = bench.engine;
    e.graphics->BeginScene();
    e.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    CMatrix4x4 view;
    bench.camera->ViewMatrix(view);
    e.renderer->SetViewMatrix(view);
    e.renderer->RenderNode(node);
    e.graphics->EndScene();
}

// Calls the renderer directly, not through RenderNode, which lets the benchmark choose the light
// list itself. The timing values do not matter, as the static renderer ignores them.
void StarFrame(SDebrisBench& bench, bool lit)
{
    NSceneBench::SEngine& e = bench.engine;
    e.graphics->BeginScene();
    e.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    CMatrix4x4 view;
    bench.camera->ViewMatrix(view);
    e.renderer->SetViewMatrix(view);
    // The 1 is room to grow, not a light: the list is empty, and Select is asked for the program
    // without lights.
    const scratchvector<CBaseLight*> none(1);
    bench.stars->RenderParticles(lit ? *bench.starLights : none, {1, 0, 0});
    e.graphics->EndScene();
}

// Carry a mean frame time from one benchmark to the one that forms the ratio. Zero means that the
// first has not run, for example because a filter left it out.
double g_debrisSeconds = 0;
double g_starsLitSeconds = 0;

// Runs the frames and returns the mean wall-clock seconds for one. The iteration count is read
// after the loop, when it is final.
template <class Frame> double TimeFrames(benchmark::State& state, Frame frame)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}

void BM_FiveHundredDebrisParticles(benchmark::State& state)
{
    SDebrisBench& bench = DebrisBench();
    // The library may call this function several times with different iteration counts, so the
    // counter starts at zero each time and the division gives triangles for one frame.
    bench.engine.renderer->ResetPrimitiveCount();
    g_debrisSeconds = TimeFrames(state, [&bench] { DebrisFrame(bench, bench.debris); });
    state.counters["triangles"] = double(bench.engine.renderer->PrimitiveCount()) / double(state.iterations());
}
BENCHMARK(BM_FiveHundredDebrisParticles)->Unit(benchmark::kMillisecond);

void BM_FiveHundredMeshesOfTheSameBoxes(benchmark::State& state)
{
    SDebrisBench& bench = DebrisBench();
    bench.engine.renderer->ResetPrimitiveCount();
    const double seconds = TimeFrames(state, [&bench] { DebrisFrame(bench, bench.meshes); });
    state.counters["triangles"] = double(bench.engine.renderer->PrimitiveCount()) / double(state.iterations());
    // Above 1 the debris is slower: 4 ms against 2 ms gives 2. This depends on the debris
    // benchmark being registered first, since benchmarks run in that order.
    if (g_debrisSeconds > 0)
        state.counters["debris/meshes"] = g_debrisSeconds / seconds;
}
BENCHMARK(BM_FiveHundredMeshesOfTheSameBoxes)->Unit(benchmark::kMillisecond);

void BM_TenThousandStaticParticlesFourLights(benchmark::State& state)
{
    SDebrisBench& bench = DebrisBench();
    // Only keeps the time; the ratio is reported by the unlit benchmark that follows.
    g_starsLitSeconds = TimeFrames(state, [&bench] { StarFrame(bench, true); });
}
BENCHMARK(BM_TenThousandStaticParticlesFourLights)->Unit(benchmark::kMillisecond);

void BM_TenThousandStaticParticlesUnlit(benchmark::State& state)
{
    SDebrisBench& bench = DebrisBench();
    const double seconds = TimeFrames(state, [&bench] { StarFrame(bench, false); });
    // The same particles without lights are the divisor, so the value shows what the four lights
    // add. It is left out when the lit benchmark did not run.
    if (g_starsLitSeconds > 0)
        state.counters["lit/unlit"] = g_starsLitSeconds / seconds;
}
BENCHMARK(BM_TenThousandStaticParticlesUnlit)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
