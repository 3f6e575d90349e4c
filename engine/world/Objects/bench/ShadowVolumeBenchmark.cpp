// Frame time of a small lit scene on the offscreen device with a stencil buffer: a caster box whose shadow mesh is
// a closed ring of 2,000 triangles, over a ground box, under two directional lights, through the world's Step and
// BeginFrame and the 3D renderer's Render; once with one shadow volume applied every frame, whose silhouettes are
// searched on the processor for both lights, and once without it, in the same run.

#include "Camera.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "Mesh.h"
#include "ResrcUserMesh.h"
#include "SceneBench.h"
#include "ShadowVolume.h"
#include "TransformationNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct SVolumeBenchWorld
{
    CGraphics* graphics = nullptr;
    CRenderer3D* renderer = nullptr;
    CWorldManager* world = nullptr;
    CCamera* camera = nullptr;
    CShadowVolume* volume = nullptr;
    bool started = false;
};

// A ring about the y axis, 50 segments round and 20 about its tube: 1,000 vertices and 2,000 triangles, every
// edge shared by two of them.
void VolumeBenchRing(CResrcUserMesh& mesh)
{
    constexpr int kRound = 50, kTube = 20;
    constexpr float kTwoPi = 6.28318530718f;
    CVector* vertices = mesh.WriteVertices();
    for (int i = 0; i < kRound; ++i)
        for (int j = 0; j < kTube; ++j)
        {
            const float u = kTwoPi * float(i) / kRound, v = kTwoPi * float(j) / kTube;
            const float radius = 1.5f + 0.5f * std::cos(v);
            vertices[i * kTube + j] = CVector(radius * std::cos(u), 0.5f * std::sin(v), radius * std::sin(u), 1.0f);
        }
    std::uint16_t* indices = mesh.WriteIndices();
    const auto at = [](int i, int j) { return std::uint16_t((i % kRound) * kTube + (j % kTube)); };
    for (int i = 0; i < kRound; ++i)
        for (int j = 0; j < kTube; ++j)
        {
            const std::uint16_t quad[6] = {at(i, j), at(i + 1, j),     at(i + 1, j + 1),
                                           at(i, j), at(i + 1, j + 1), at(i, j + 1)};
            for (std::uint16_t k : quad)
                *indices++ = k;
        }
}

SVolumeBenchWorld& VolumeBenchWorld()
{
    static SVolumeBenchWorld world;
    if (world.started)
        return world;
    world.started = true;
    const std::vector<std::pair<std::string, NMeshWriter::Bytes>> files = {
        {"caster.3do", NMeshWriter::WriteObject(NSceneBench::Box(1.0f, "Caster"))},
        {"ground.3do", NMeshWriter::WriteObject(NSceneBench::Box(8.0f, "Ground"))},
        {"lit.fx", NEffectWriter::Write(NSceneBench::Effect("LIT"))}};
    const NSceneBench::SEngine engine = NSceneBench::Start("ShadowVolumeBenchmark", files, D3DFMT_D24S8);
    world.graphics = engine.graphics;
    world.renderer = engine.renderer;
    world.world = engine.world;
    CTransformationNode* root = world.world->WorldRoot();
    CMatrix4x3 eye;
    eye.m[3][1] = 4;
    eye.m[3][2] = -14;
    world.camera =
        new CCamera("Camera", new CTransformationNode("Eye", root, eye, CMatrix4x3()), 200.0f, 0.75f, 1.57079632679f);
    CMatrix4x4 projection;
    world.camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    world.renderer->SetProjectionMatrix(projection);

    const auto mesh = [&](const char* name, const char* resource, float y)
    {
        CMatrix4x3 at;
        at.m[3][1] = y;
        auto* node = new CTransformationNode((std::string(name) + "Node").c_str(), root, at, CMatrix4x3());
        const NGantrova::SCreate3DObject record{node, resource, name};
        auto* made = dynamic_cast<CMesh*>(world.world->CreateObject(name, NGantrova::RTTI_3DOBJECT, &record));
        made->EffectContainer(0)->Effect("lit.fx");
        return made;
    };
    CMesh* caster = mesh("Caster", "caster.3do", 2.0f);
    CMesh* ground = mesh("Ground", "ground.3do", -8.0f);
    ground->ReceiveShadow(true);

    SUserMeshParams ring{1000, 6000};
    auto* shadowMesh = static_cast<CResrcUserMesh*>(
        engine.manager->GetResource("CasterCasterNode", CResrcUserMesh::kTypeId, &ring, false));
    VolumeBenchRing(*shadowMesh);

    // Its box meets nothing, so the renderer does not apply it as a local modifier too: only from its list.
    const CVector centre(0, 1000, 0, 1), extent(1, 1, 1, 0);
    const NGantrova::SCreateShadow record{root, &centre, &extent};
    world.volume =
        dynamic_cast<CShadowVolume*>(world.world->CreateObject("shadow", NGantrova::RTTI_SHADOWVOLUME, &record));
    world.volume->ExtrusionLength(30.0f);
    world.volume->Intensity(100);
    for (int i = 0; i < 2; ++i)
    {
        auto* sun = new CDirectionalLight(("Sun" + std::to_string(i)).c_str(), root, CVector(0, 0, 0, 1),
                                          CVector(100, 100, 100, 0));
        sun->Direction(CVector(i ? 0.4f : -0.3f, -1, i ? 0.2f : 0.35f, 0));
        sun->Diffuse(CVector(0.5f, 0.5f, 0.5f, 1));
        world.renderer->AddLight(sun);
        world.volume->AddLight(sun);
    }
    world.volume->Update(caster);
    // The volume holds its own reference to the shadow mesh.
    engine.manager->Release(shadowMesh);
    world.world->Update();
    std::filesystem::remove_all(engine.folder);
    return world;
}

void VolumeBenchFrame(SVolumeBenchWorld& world)
{
    world.world->Step();
    world.world->BeginFrame();
    world.graphics->BeginScene();
    world.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, nullptr, 0xFF000000, 1.0f, 0);
    world.renderer->Render(world.camera);
    world.graphics->EndScene();
}

void VolumeBenchRun(benchmark::State& state, bool withShadow)
{
    SVolumeBenchWorld& world = VolumeBenchWorld();
    if (withShadow)
        world.renderer->AddModifier(world.volume);
    world.renderer->ResetPrimitiveCount();
    for (auto _ : state)
        VolumeBenchFrame(world);
    state.counters["primitives"] = double(world.renderer->PrimitiveCount()) / double(state.iterations());
    if (withShadow)
    {
        world.renderer->RemoveModifier(world.volume);
        const auto& batches = world.volume->_LastBatches();
        state.counters["volume triangles"] = batches.empty() ? 0.0 : double(batches.back().indexCount / 3);
    }
}

void BM_FrameWithOneShadowVolume(benchmark::State& state)
{
    VolumeBenchRun(state, true);
}
BENCHMARK(BM_FrameWithOneShadowVolume)->Unit(benchmark::kMillisecond);

void BM_FrameWithoutTheShadow(benchmark::State& state)
{
    VolumeBenchRun(state, false);
}
BENCHMARK(BM_FrameWithoutTheShadow)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
