// Frame time of a lit scene of meshes on the offscreen device: 400 meshes of 20 resources with 4 effects and 4
// directional lights, through the world's Step and BeginFrame and the 3D renderer's Render; as the baseline of the
// same run, the same draws issued directly through the Direct3D layer from the same buffers and techniques.

#include "Camera.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "Mesh.h"
#include "RenderDevice.h"
#include "ResrcEffect.h"
#include "ResrcMeshLOD.h"
#include "SceneBench.h"
#include "TransformationNode.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Keeps the engine parts both benchmarks use, along with the meshes and lights that the direct
// path has to walk itself.
struct SMeshBenchWorld
{
    CGraphics* graphics = nullptr;
    CRenderer3D* renderer = nullptr;
    CWorldManager* world = nullptr;
    CCamera* camera = nullptr;
    std::vector<CMesh*> meshes;
    std::vector<CDirectionalLight*> lights;
    bool started = false;
};

// The first call builds everything; later calls return the same scene, so both benchmarks draw
// identical objects.
SMeshBenchWorld& MeshBenchWorld()
{
    static SMeshBenchWorld world;
    if (world.started)
        return world;
    world.started = true;
    std::vector<std::pair<std::string, NMeshWriter::Bytes>> files;
    for (int i = 0; i < 20; ++i)
        files.emplace_back("box" + std::to_string(i) + ".3do",
                           NMeshWriter::WriteObject(NSceneBench::Box(0.3f + 0.02f * i, "Box" + std::to_string(i))));
    for (int i = 0; i < 4; ++i)
        files.emplace_back("fx" + std::to_string(i) + ".fx",
                           NEffectWriter::Write(NSceneBench::Effect("SOL" + std::to_string(i))));
    // Only a local copy of the engine record: its pointers are kept in the world, and its folder
    // is needed just until the end of setup.
    const NSceneBench::SEngine engine = NSceneBench::Start("MeshSceneBenchmark", files);
    world.graphics = engine.graphics;
    world.renderer = engine.renderer;
    world.world = engine.world;
    CTransformationNode* root = world.world->WorldRoot();
    CMatrix4x3 eye;
    eye.m[3][2] = -30;
    world.camera =
        new CCamera("Camera", new CTransformationNode("Eye", root, eye, CMatrix4x3()), 200.0f, 0.75f, 1.57079632679f);
    CMatrix4x4 projection;
    world.camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    world.renderer->SetProjectionMatrix(projection);
    // Four suns from four sides, each with a box over the whole grid.
    for (int i = 0; i < 4; ++i)
    {
        auto* sun = new CDirectionalLight(("Sun" + std::to_string(i)).c_str(), root, CVector(0, 0, 0, 1),
                                          CVector(100, 100, 100, 0));
        // Bit 0 of i picks the sign of x and bit 1 that of y: sun 0 gets (-0.5, -0.5), sun 1 (0.5,
        // -0.5), sun 2 (-0.5, 0.5) and sun 3 (0.5, 0.5).
        sun->Direction(CVector(i % 2 ? 0.5f : -0.5f, i / 2 ? 0.5f : -0.5f, 1, 0));
        // Four suns at 0.25 add up to 1 per channel at most.
        sun->Diffuse(CVector(0.25f, 0.25f, 0.25f, 1));
        world.lights.push_back(sun);
    }
    // 20 × 20 boxes in view, resource by column, effect by row.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
        {
            CMatrix4x3 at;
            // Columns run from -19 to 19 in steps of 2 and rows from -14.25 to 14.25 in steps of
            // 1.5. The largest box is 1.36 wide, so none overlap.
            at.m[3][0] = -19.0f + 2.0f * column;
            at.m[3][1] = -14.25f + 1.5f * row;
            const std::string name = "M" + std::to_string(row * 20 + column);
            auto* node = new CTransformationNode(name.c_str(), root, at, CMatrix4x3());
            const std::string resource = "box" + std::to_string(column) + ".3do";
            // The record only points at the resource and mesh names, so both strings must live
            // until CreateObject returns.
            const NGantrova::SCreate3DObject record{node, resource.c_str(), name.c_str()};
            auto* mesh =
                dynamic_cast<CMesh*>(world.world->CreateObject(name.c_str(), NGantrova::RTTI_3DOBJECT, &record));
            // Rows 0, 4, 8, 12 and 16 use fx0, so each effect is on 5 × 20 = 100 meshes.
            mesh->EffectContainer(0)->Effect(("fx" + std::to_string(row % 4) + ".fx").c_str());
            world.meshes.push_back(mesh);
        }
    world.world->Update();
    std::filesystem::remove_all(engine.folder);
    return world;
}

// What the lit draw of one mesh sends to the layer, issued directly.
void MeshBenchDirect(const CMesh& mesh, const SMeshBenchWorld& world)
{
    IDirect3DDevice8* device = RenderDevice();
    // Lights are switched on for each mesh and off again after it, so every draw carries the full
    // cost of its light state.
    for (CDirectionalLight* light : world.lights)
        light->Enable();
    device->SetTransform(D3DTS_WORLD, &mesh._ParentNode()->FinalTrfm());
    // The current level is dereferenced unchecked, so a level must already have been chosen for
    // the mesh.
    const auto& level = static_cast<const CResrcMeshLOD&>(*mesh.CurrentLOD());
    device->SetIndices(level.IndexBuffer().Get(), 0);
    device->SetStreamSource(0, level.VertexBuffer().Get(), level.VertexSize());
    device->SetVertexShader(level.FVF());
    const CEffectContainer& container = *mesh._EffectContainer(0);
    CResrcEffect* effect = container._ResrcEffect();
    effect->Ping();
    const CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());
    device->SetMaterial(&container._Material());
    // Range 0 is enough because NSceneBench::Box writes a single range.
    const SAttributeRange& range = *level.AttributeRange(0);
    UINT passes = 0;
    // Begin reports the number of passes, and each Pass call must precede its draw; End closes the
    // technique once all are done.
    technique->Begin(&passes);
    for (UINT pass = 0; pass < passes; ++pass)
    {
        technique->Pass(pass);
        // Ranges count faces while the draw wants an index, hence the factor 3: a range starting
        // at face 4 would begin at index 12. The box range starts at face 0 and draws 12 triangles
        // from 24 vertices.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.vertexStart, range.vertexCount, 3 * range.faceStart,
                                     range.faceCount);
    }
    technique->End();
    for (CDirectionalLight* light : world.lights)
        device->LightEnable(light->_LightIndex(), FALSE);
}

// Stepping, clearing and scene brackets are the same for both paths, so the difference in time
// comes from how the meshes are drawn.
void MeshBenchFrame(SMeshBenchWorld& world, bool throughRenderer)
{
    world.world->Step();
    world.world->BeginFrame();
    world.graphics->BeginScene();
    world.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    if (throughRenderer)
        world.renderer->Render(world.camera);
    else
    {
        CMatrix4x4 view;
        world.camera->ViewMatrix(view);
        // The direct path skips Render, so it has to set the view itself; the projection is still
        // the one from setup.
        world.renderer->SetViewMatrix(view);
        // Visits every mesh in creation order, with no visibility test or sorting.
        for (const CMesh* mesh : world.meshes)
            MeshBenchDirect(*mesh, world);
    }
    world.graphics->EndScene();
}

void BM_MeshSceneThroughTheRenderer(benchmark::State& state)
{
    SMeshBenchWorld& world = MeshBenchWorld();
    // Drops primitives counted by earlier runs, so the average below covers just this loop.
    world.renderer->ResetPrimitiveCount();
    for (auto _ : state)
        MeshBenchFrame(world, true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // 400 boxes of 12 triangles when every mesh is drawn.
    state.counters["triangles"] = double(world.renderer->PrimitiveCount()) / double(state.iterations());
}
BENCHMARK(BM_MeshSceneThroughTheRenderer)->Unit(benchmark::kMillisecond);

void BM_MeshSceneDirectDraws(benchmark::State& state)
{
    SMeshBenchWorld& world = MeshBenchWorld();
    // Every mesh has chosen its level in a first frame through the renderer.
    MeshBenchFrame(world, true);
    for (auto _ : state)
        MeshBenchFrame(world, false);
    // Only the frame rate is reported here, since these draws go straight to the device and not
    // through the renderer's Render.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshSceneDirectDraws)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
