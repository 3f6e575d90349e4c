// Frame time of static scenery on the offscreen device: 500 boxes under one node, 5 distinct effect containers
// and one light, drawn by the 3D renderer as 500 meshes, and in the same run as one merged object baked from
// them, which draws one range per container.

#include "Camera.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "MergedObject.h"
#include "Mesh.h"
#include "SceneBench.h"
#include "TransformationNode.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Holds the scene that both benchmarks share, so they measure the same boxes in the same process.
struct SMergedBenchWorld
{
    NSceneBench::SEngine engine;
    CCamera* camera = nullptr;
    std::vector<CMesh*> meshes;
    CMergedObject* merged = nullptr;
    bool started = false;
};

// Builds the scene on the first call and returns the same one afterwards, which keeps setup cost
// out of the second benchmark altogether.
SMergedBenchWorld& MergedBenchWorld()
{
    static SMergedBenchWorld world;
    if (world.started)
        return world;
    world.started = true;
    std::vector<std::pair<std::string, NMeshWriter::Bytes>> files;
    // One box file serves all 500 meshes; only the effect files differ.
    files.emplace_back("box.3do", NMeshWriter::WriteObject(NSceneBench::Box(0.35f, "Box")));
    for (int i = 0; i < 5; ++i)
        files.emplace_back("fx" + std::to_string(i) + ".fx",
                           NEffectWriter::Write(NSceneBench::Effect("SOL" + std::to_string(i))));
    world.engine = NSceneBench::Start("MergedSceneBenchmark", files);
    CWorldManager* manager = world.engine.world;
    CTransformationNode* root = manager->WorldRoot();
    CMatrix4x3 eye;
    // Row 3 of the matrix holds the translation, so the eye stands 30 units back along z, facing
    // the grid at z 0.
    eye.m[3][2] = -30;
    world.camera =
        new CCamera("Camera", new CTransformationNode("Eye", root, eye, CMatrix4x3()), 200.0f, 0.75f, 1.57079632679f);
    CMatrix4x4 projection;
    world.camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    // Set once here, because the frame loop never changes the projection.
    world.engine.renderer->SetProjectionMatrix(projection);
    auto* sun = new CDirectionalLight("Sun", root, CVector(0, 0, 0, 1), CVector(100, 100, 100, 0));
    sun->Direction(CVector(-0.5f, -0.5f, 1, 0));
    // 25 × 20 boxes in view, each under a node of its own below the scenery's node; the effect by row.
    auto* scenery = new CTransformationNode("Scenery", root, CMatrix4x3(), CMatrix4x3());
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 25; ++column)
        {
            CMatrix4x3 at;
            // Columns run from -19.2 to -19.2 + 1.6 × 24 = 19.2 and rows from -14.25 to 14.25. The
            // boxes are 0.7 wide, so neighbours do not touch.
            at.m[3][0] = -19.2f + 1.6f * column;
            at.m[3][1] = -14.25f + 1.5f * row;
            const std::string name = "M" + std::to_string(row * 25 + column);
            auto* node = new CTransformationNode(name.c_str(), scenery, at, CMatrix4x3());
            // The record borrows the name's characters, so the string must outlive the
            // CreateObject call.
            const NGantrova::SCreate3DObject record{node, "box.3do", name.c_str()};
            auto* mesh = dynamic_cast<CMesh*>(manager->CreateObject(name.c_str(), NGantrova::RTTI_3DOBJECT, &record));
            // Rows 0, 5, 10 and 15 share fx0, so each effect covers 4 × 25 = 100 boxes.
            mesh->EffectContainer(0)->Effect(("fx" + std::to_string(row % 5) + ".fx").c_str());
            world.meshes.push_back(mesh);
        }
    // 0x012 is the same vertex format that NSceneBench::Box writes.
    const NGantrova::SMergedObjectDesc desc{root, 0x012};
    world.merged =
        dynamic_cast<CMergedObject*>(manager->CreateObject("Scenery merged", NGantrova::RTTI_MERGEDOBJECT, &desc));
    // The node's meshes have to be added before Compile, which bakes what has been gathered.
    world.merged->AddNode(scenery, true, nullptr);
    world.merged->Compile();
    manager->Update();
    std::filesystem::remove_all(world.engine.folder);
    return world;
}

// Either the meshes or the merged object are shown.
void MergedBenchShow(SMergedBenchWorld& world, bool merged)
{
    // The two forms occupy the same place, so showing both would draw the scenery twice and spoil
    // the comparison.
    for (CMesh* mesh : world.meshes)
        mesh->Visibility(!merged);
    world.merged->Visibility(merged);
}

void MergedBenchFrames(benchmark::State& state, bool merged)
{
    SMergedBenchWorld& world = MergedBenchWorld();
    MergedBenchShow(world, merged);
    // Clears what earlier runs counted, so that dividing by the iterations below gives triangles
    // per frame.
    world.engine.renderer->ResetPrimitiveCount();
    for (auto _ : state)
    {
        // The world advances before the scene opens, and drawing stays between BeginScene and
        // EndScene, as Direct3D requires.
        world.engine.world->Step();
        world.engine.world->BeginFrame();
        world.engine.graphics->BeginScene();
        world.engine.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
        world.engine.renderer->Render(world.camera);
        world.engine.graphics->EndScene();
    }
    // kIsRate divides the iteration count by the elapsed time, and one iteration is one frame.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // 500 boxes of 12 triangles when everything is drawn.
    state.counters["triangles"] = double(world.engine.renderer->PrimitiveCount()) / double(state.iterations());
}

void BM_StaticSceneAsMeshes(benchmark::State& state)
{
    MergedBenchFrames(state, false);
}
BENCHMARK(BM_StaticSceneAsMeshes)->Unit(benchmark::kMillisecond);

void BM_StaticSceneMerged(benchmark::State& state)
{
    // Differs from the other benchmark only in this flag, which selects what is visible.
    MergedBenchFrames(state, true);
}
BENCHMARK(BM_StaticSceneMerged)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
