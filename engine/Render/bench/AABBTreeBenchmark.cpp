// The box tree over the world's static objects, built whole when a scene is loaded, so the player waits for it:
// 250, 500 and 1,000 boxes; and the rebuild of a 1,000-face user mesh's planes, edges and face tree after a
// vertex write.

#include "AABBTree.h"
#include "EngineState.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"
#include "ScratchPad.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// The engine's pad and a manager to reach it, as the scene code has them.
struct SBenchEngine
{
    SBenchEngine() : saved(EngineState().scratchPad) { EngineState().scratchPad = &pad; }
    ~SBenchEngine() { EngineState().scratchPad = saved; }

    CScratchPad pad{512};
    CScratchPad* saved;
    CResrcManager manager{2, 0x0A000000};
};

std::vector<CBaseAABB> SceneBoxes(unsigned count)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(0.0f, 2000.0f), size(1.0f, 40.0f);
    std::vector<CBaseAABB> boxes(count);
    for (CBaseAABB& box : boxes)
    {
        box.Center(CVector(position(random), position(random) * 0.05f, position(random), 1));
        box.SpcExt(CVector(size(random), size(random), size(random), 0));
    }
    return boxes;
}

void BM_BuildTree(benchmark::State& state)
{
    SBenchEngine engine;
    std::vector<CBaseAABB> boxes = SceneBoxes(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
    {
        scratchvector<CBaseAABB*> items(static_cast<unsigned>(boxes.size()));
        for (CBaseAABB& box : boxes)
            items.push_back(&box);
        CAABBTree root(nullptr);
        root.BuildTree(items);
        benchmark::DoNotOptimize(root.Left());
    }
}
BENCHMARK(BM_BuildTree)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// A 21 × 26 vertex sheet of 20 × 25 cells: 1,000 faces.
void BM_UserMeshFacePlanes(benchmark::State& state)
{
    SBenchEngine engine;
    CResrcUserMesh mesh("bench", 21 * 26, 3000);
    std::mt19937 random(6);
    std::uniform_real_distribution<float> height(-1.0f, 1.0f);
    CVector* vertices = mesh.WriteVertices();
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 21; ++x)
            vertices[y * 21 + x] = CVector(float(x), height(random), float(y), 1);
    std::uint16_t* indices = mesh.WriteIndices();
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const auto i = static_cast<std::uint16_t>(y * 21 + x);
            for (std::uint16_t k : {i, std::uint16_t(i + 21), std::uint16_t(i + 1), std::uint16_t(i + 1),
                                    std::uint16_t(i + 21), std::uint16_t(i + 22)})
                *indices++ = k;
        }
    for (auto _ : state)
    {
        mesh.WriteVertices()[0].y = height(random);
        benchmark::DoNotOptimize(mesh.FacePlanes());
    }
}
BENCHMARK(BM_UserMeshFacePlanes)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
