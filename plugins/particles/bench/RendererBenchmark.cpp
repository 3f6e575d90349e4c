// Frame time of the billboard renderer on the offscreen device: four systems of 1,000 particles each, two of them
// sorted back to front, against the same 4,000 quads drawn pre-transformed from one vertex buffer through the
// layer in the same run. Reports frame times, particles per second and the ratio. Run by hand.
#include "BillBoardParticleRenderer.h"
#include "BillBoardVertexShader.h"
#include "CprPack.h"
#include "EffectWriter.h"
#include "EngineState.h"
#include "Graphics.h"
#include "ParticlePlugIn.h"
#include "REAInterpreter.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "Win32Window.h"
#include "WorldManager.h"
#include "engine/tests/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace
{
constexpr unsigned kSystems = 4;
constexpr unsigned kParticles = 1000;

struct SBillBoardBench
{
    // Bench() fills these once and both benchmarks use them, so they draw on the same device and
    // window.
    HWND window = nullptr;
    ArcContainer* archive = nullptr;
    CResrcManager* manager = nullptr;
    CGraphics* graphics = nullptr;
    CREAInterpreter* interpreter = nullptr;
    CRenderer3D* renderer = nullptr;
    CWorldManager* world = nullptr;
    std::vector<CBillBoardParticleRenderer*> systems;
    IDirect3DVertexBuffer8* baseline = nullptr;
    bool started = false;
};

// One effect of one pass that draws the vertex colour, in an archive of its own.
void MountBenchEffect(SBillBoardBench& bench)
{
    // Lighting and depth testing are off here, as they are in the baseline's own render states, so
    // the two frames differ in how the quads are made and not in those settings.
    NEffectWriter::SEffect effect;
    effect.body = "vendral-effect 1\ntechnique SOL0\npass P0\nrender LIGHTING 0\nrender CULLMODE 1\n"
                  "render ZENABLE 0\nstage 0 COLOROP 2\nstage 0 COLORARG1 0\n";
    NEffectWriter::SAnimator animator;
    animator.id = 1;
    // Has to name the technique that the body above declares.
    animator.techniques = {NEffectWriter::Code("SOL0")};
    effect.animators = {animator};
    // The process id in the name keeps two runs at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("billboard_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "pack");
    const NEffectWriter::Bytes bytes = NEffectWriter::Write(effect);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before PackFolder reads it.
    std::ofstream(folder / "pack" / "bench.fx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string error;
    // The archive is written beside the pack folder and not inside it, so it does not become part
    // of its own input.
    NCprPack::PackFolder(folder / "pack", folder / "bench.cpr", error);
    bench.archive = arc_CreateContainerEx("BillBoardBench", 0);
    arc_AppendArchive(bench.archive, (folder / "bench.cpr").string().c_str());
    // Needs bench.manager, so Bench() creates the manager before it calls this function.
    bench.manager->SetArchive(bench.archive);
}

// Builds the scene on the first call and returns the same one afterwards. The benchmark library
// may call a benchmark function several times while it settles the iteration count, and both
// benchmarks come through here, so the set-up must not repeat.
SBillBoardBench& Bench()
{
    static SBillBoardBench bench;
    if (bench.started)
        return bench;
    bench.started = true;
    bench.window = NBenchDevice::OpenWindow("BillBoardBenchmark");
    EngineState().scratchPad = new CScratchPad(512);
    bench.manager = new CResrcManager(2, 0x0A000000);
    bench.manager->RegisterType(CResrcDynamicParticlePool::kTypeId, NParticleSystem::CreateDynamicPool);
    // Comes after the manager exists and before the systems below ask for bench.fx by name.
    MountBenchEffect(bench);
    bench.graphics = NBenchDevice::OpenGraphics(bench.window);
    EngineState().effectInterpreter = bench.interpreter = new CREAInterpreter();
    bench.renderer = new CRenderer3D();
    bench.world = new CWorldManager();
    NParticleSystem::SEngineLinks& links = NParticleSystem::EngineLinks();
    links.graphics = bench.graphics;
    links.renderer3D = bench.renderer;
    links.resrcManager = bench.manager;
    links.worldManager = bench.world;
    links.scratchPad = EngineState().scratchPad;
    CMatrix4x4 projection;
    // Scales x from -8..8 and y from -6..6 to -1..1, and z from 0..20 to 0..1. The particles
    // placed below stay inside that: x reaches 7.9, y 5.52 and z 14.99.
    projection.m[0][0] = 2.0f / 16, projection.m[1][1] = 2.0f / 12, projection.m[2][2] = 1.0f / 20;
    bench.renderer->SetProjectionMatrix(projection);
    NBillBoardVertexShader::Init();

    for (unsigned s = 0; s < kSystems; ++s)
    {
        const std::string name = "System" + std::to_string(s);
        auto* node = new CTransformationNode(name.c_str(), bench.world->WorldRoot(), CMatrix4x3(), CMatrix4x3());
        // One record more than is used, because a ring holds at most its capacity less one.
        auto* system =
            new CBillBoardParticleRenderer(name.c_str(), NGantrova::SCreateParticleRenderer{node, kParticles + 1});
        system->_EffectContainer().Effect("bench.fx");
        system->Extends(CVector(0.1f, 0.1f, 0, 0));
        system->Scale(CVector(1, 2, 0, 0));
        // Systems 2 and 3 sort. Their particles are stored with rising z, so an order from back to
        // front reverses the stored one and the sort has real work to do.
        if (s >= 2)
            system->ZSort(CBaseParticleAnimator::ZSORT_BACK_TO_FRONT);
        for (unsigned i = 0; i < kParticles; ++i)
        {
            // A grid 40 wide and 25 high, shifted by 0.1 for each system. For s = 1 and i = 85 the
            // position is (-5.9, -5.04, 5.85).
            const CVector p(float(i % 40) * 0.4f - 8 + 0.1f * s, float(i / 40) * 0.48f - 6, 5 + 0.01f * i, 1);
            const CVector v(1, 0.5f, 0, 0);
            // Spreads the ages from 0 to 0.999, below the age of 1 at which a particle expires.
            const float age = float(i) / kParticles;
            // Fills the stored record directly instead of spawning, since a spawned particle
            // always starts at age 0.
            std::uint8_t* record = system->Pool()->Record(i);
            std::memcpy(record + NParticleLayout::kPosition, &p, 16);
            std::memcpy(record + NParticleLayout::kPreviousPosition, &p, 16);
            std::memcpy(record + NParticleLayout::kVelocity, &v, 16);
            std::memcpy(record + NParticleLayout::kAge, &age, 4);
            std::memset(record + NParticleLayout::kFlags, 0, 4);
        }
        // The records were written behind the ring's back, so the ring has to be told that it
        // starts at 0 and holds 1,000 live particles.
        system->_SetRing(0, kParticles);
        bench.systems.push_back(system);
    }

    // The baseline: the same quads as screen-space triangles of one buffer.
    struct STlVertex
    {
        // Position with rhw and then colour, in the order the vertex format demands. Five 4-byte
        // fields make the 20 bytes that the baseline passes as its stride.
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    const unsigned vertices = kSystems * kParticles * 6;
    RenderDevice()->CreateVertexBuffer(vertices * sizeof(STlVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                       D3DPOOL_MANAGED, &bench.baseline);
    BYTE* data = nullptr;
    bench.baseline->Lock(0, 0, &data, 0);
    auto* out = reinterpret_cast<STlVertex*>(data);
    for (unsigned q = 0; q < kSystems * kParticles; ++q)
    {
        // The row wraps after 25, so each block of 1,000 quads lies exactly over the one before.
        // Quad 1085 is in column 5 and row 27 % 25 = 2, which gives x = 46 and y = 25.6.
        const float x = 8.0f + float(q % 40) * 7.6f, y = 8.0f + float(q / 40 % 25) * 8.8f;
        const STlVertex corners[4] = {{x - 2, y - 2, 0.5f, 1, 0xFFFFFFFF},
                                      {x + 2, y - 2, 0.5f, 1, 0xFFFFFFFF},
                                      {x + 2, y + 2, 0.5f, 1, 0xFFFFFFFF},
                                      {x - 2, y + 2, 0.5f, 1, 0xFFFFFFFF}};
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            out[q * 6 + k] = corners[order[k]];
    }
    bench.baseline->Unlock();
    return bench;
}

// Draws one frame without stepping the world, so the particles stand still and the time is that of
// rendering alone.
void BillBoardFrame(SBillBoardBench& bench)
{
    bench.graphics->BeginScene();
    bench.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    scratchvector<CBaseLight*> lights(1);
    for (CBillBoardParticleRenderer* system : bench.systems)
        system->_Render(lights, CFloat(1.0f));
    bench.graphics->EndScene();
}

// Wall-clock seconds per frame from the latest run of each benchmark. The first is zero until the
// billboard benchmark has run, and the second benchmark reads it for the ratio.
double g_particleFrameSeconds = 0;
double g_baselineFrameSeconds = 0;

void BM_FourBillBoardSystems(benchmark::State& state)
{
    SBillBoardBench& bench = Bench();
    // Taken after Bench() has returned, so the set-up of the first call is not in the frame time.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        BillBoardFrame(bench);
    g_particleFrameSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["particles/s"] =
        benchmark::Counter(double(state.iterations()) * kSystems * kParticles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FourBillBoardSystems)->Unit(benchmark::kMillisecond);

void BM_SameQuadsPreTransformed(benchmark::State& state)
{
    SBillBoardBench& bench = Bench();
    IDirect3DDevice8* device = RenderDevice();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        bench.graphics->BeginScene();
        bench.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
        // Set in each frame and not once before the loop, so the baseline pays for its state
        // changes too.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetTexture(0, nullptr);
        // A vertex format code in place of a shader handle selects the fixed pipeline. With XYZRHW
        // the positions are already in screen space and are not transformed.
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetStreamSource(0, bench.baseline, 20);
        // The count is in triangles: 4 × 1,000 × 2 = 8,000, from 24,000 vertices.
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kSystems * kParticles * 2);
        bench.graphics->EndScene();
    }
    g_baselineFrameSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["particles/s"] =
        benchmark::Counter(double(state.iterations()) * kSystems * kParticles, benchmark::Counter::kIsRate);
    // Skipped when the billboard benchmark did not run before this one, for example under a
    // filter. A value of 3 means that the particle frame takes three times as long as the
    // baseline.
    if (g_particleFrameSeconds > 0)
        state.counters["particle/baseline"] = g_particleFrameSeconds / g_baselineFrameSeconds;
}
BENCHMARK(BM_SameQuadsPreTransformed)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
