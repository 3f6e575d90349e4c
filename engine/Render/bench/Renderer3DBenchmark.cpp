// Frame time of the 3D renderer on the offscreen device: a world of 2,000 small objects in the box tree with a
// quarter of them in view, drawn through Render and, as the baseline of the same run, the same visible objects
// drawn directly in a loop; then the same world with a wall that hides four fifths of the view, with occlusion
// culling on and off.

#include "AABBTree.h"
#include "Camera.h"
#include "EngineState.h"
#include "Graphics.h"
#include "REAInterpreter.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"
#include "SceneFixture.h"
#include "ScratchPad.h"
#include "Win32Window.h"
#include "WorldManager.h"
#include "engine/tests/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Shared by all benchmarks of the program. The objects behind these pointers are not deleted here;
// they last until the process ends.
struct SRendererBenchWorld
{
    HWND window = nullptr;
    CScratchPad* pad = nullptr;
    CResrcManager* manager = nullptr;
    CGraphics* graphics = nullptr;
    CREAInterpreter* interpreter = nullptr;
    CRenderer3D* renderer = nullptr;
    CWorldManager* world = nullptr;
    CCamera* camera = nullptr;
    CSceneQuad* wall = nullptr;
    std::vector<CVisible3DObject*> visible;
    bool started = false;
};

// Builds the world on the first call and returns the same one afterwards, so a benchmark must set
// the wall and the render flags it needs and not count on what ran before.
SRendererBenchWorld& RendererBenchWorld()
{
    static SRendererBenchWorld world;
    if (world.started)
        return world;
    world.started = true;
    world.window = NBenchDevice::OpenWindow("Renderer3DBenchmark");
    world.pad = new CScratchPad(2048);
    EngineState().scratchPad = world.pad;
    world.manager = new CResrcManager(2, 0x0A000000);
    world.graphics = NBenchDevice::OpenGraphics(world.window);
    EngineState().effectInterpreter = world.interpreter = new CREAInterpreter();
    world.renderer = new CRenderer3D();
    world.world = new CWorldManager();
    CTransformationNode* root = world.world->WorldRoot();
    // The angle is π/2 for the vertical field of view: at depth d the view holds |y| < d and, with
    // the ratio 0.75, |x| < d / 0.75.
    world.camera = new CCamera("Camera", SceneNode("Eye", root, 0, 0, 0), 100.0f, 0.75f, 1.57079632679f);
    CMatrix4x4 projection;
    world.camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    world.renderer->SetProjectionMatrix(projection);

    // 40 × 50 objects over x from -266 to 266 and depths 10 to 90: the view holds |x| < 4/3 depth, a quarter.
    for (int row = 0; row < 50; ++row)
        for (int column = 0; column < 40; ++column)
        {
            // Nodes under one parent need names of their own.
            const std::string node = "N" + std::to_string(row * 40 + column);
            // Columns run from -266 to 266.35 and rows from 10 to 88.4. At the mean depth of 49.2
            // the view is 65.6 wide to either side, and 65.6 / 266 is about a quarter.
            new CSceneQuad("Q", SceneNode(node.c_str(), root, -266.0f + column * 13.65f, 0, 10.0f + row * 1.6f),
                           0xFFFFFFFF, nullptr, true, 0, CVector(0.4f, 0.4f, 0.1f, 0));
        }
    // The wall at depth 5 covers |x| < 0.8 · 4/3 depth: four fifths of the view.
    SUserMeshParams wallMesh{4, 6};
    // Room for 4 vertices and 6 indices. The mesh must be filled under this name before the wall
    // is constructed, since the wall is given the name and not the pointer.
    auto* mesh = static_cast<CResrcUserMesh*>(
        world.manager->GetResource("BenchWall", CResrcUserMesh::kTypeId, &wallMesh, false));
    CVector* v = mesh->WriteVertices();
    // At depth 5 the view reaches 6.67 to either side and 5 up and down, so a half width of 5.33
    // covers 0.8 of the width and the half height of 5 covers all of the height.
    v[0] = CVector(-5.33f, -5, 0, 1), v[1] = CVector(-5.33f, 5, 0, 1), v[2] = CVector(5.33f, -5, 0, 1),
    v[3] = CVector(5.33f, 5, 0, 1);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh->WriteIndices(), indices, sizeof indices);
    world.wall = new CSceneQuad("Wall", SceneNode("W", root, 0, 0, 5), 0xFF808080, nullptr, true, 0,
                                CVector(5.33f, 5, 0.1f, 0), "BenchWall");
    // Gives back the reference taken by GetResource, after the wall has been constructed with the
    // mesh's name.
    world.manager->Release(mesh);
    world.wall->_Visibility(false);
    world.world->Update();

    scratchvector<CBaseAABB*> boxes(4096);
    // The tree is culled after Update, once all objects exist. The list is kept for the direct
    // loop, so moving the camera or an object later would leave it out of date.
    world.camera->_CullTree(boxes, *world.world->_Tree());
    for (CBaseAABB* box : boxes)
        if (box->UserData())
            world.visible.push_back(static_cast<CVisible3DObject*>(static_cast<CBase3DObject*>(box->UserData())));
    return world;
}

// Both ways share the scene bracket and the clear, so the difference in time is what Render adds
// to or saves on the bare drawing.
void RendererBenchFrame(SRendererBenchWorld& world, bool throughRenderer)
{
    world.graphics->BeginScene();
    world.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    if (throughRenderer)
        world.renderer->Render(world.camera);
    else
    {
        // Render is not called on this path, so the view matrix is set by hand; the projection is
        // the one set when the world was built.
        CMatrix4x4 view;
        world.camera->ViewMatrix(view);
        world.renderer->SetViewMatrix(view);
        // An empty list: the objects are drawn without lights, in the order in which the cull
        // found them.
        scratchvector<CBaseLight*> lights(1);
        for (CVisible3DObject* object : world.visible)
            object->_Render(lights, CFloat(0.0f));
    }
    world.graphics->EndScene();
}

void BM_RenderQuarterInView(benchmark::State& state)
{
    SRendererBenchWorld& world = RendererBenchWorld();
    world.wall->_Visibility(false);
    world.renderer->SetRenderFlags(0);
    for (auto _ : state)
        RendererBenchFrame(world, true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The size of the list culled at build time, not a count taken from Render.
    state.counters["visible"] = double(world.visible.size());
}
BENCHMARK(BM_RenderQuarterInView)->Unit(benchmark::kMillisecond);

// The baseline does no culling in the timed loop, as the list of visible objects is ready. It
// leaves the wall and the flags alone, since neither changes that list.
void BM_DirectLoopOverTheVisibleObjects(benchmark::State& state)
{
    SRendererBenchWorld& world = RendererBenchWorld();
    for (auto _ : state)
        RendererBenchFrame(world, false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectLoopOverTheVisibleObjects)->Unit(benchmark::kMillisecond);

void BM_RenderBehindAWall(benchmark::State& state)
{
    SRendererBenchWorld& world = RendererBenchWorld();
    // The wall stands in both runs, so they draw the same scene and differ just in the occlusion
    // flag.
    world.wall->_Visibility(true);
    world.renderer->SetRenderFlags(state.range(0) ? std::uint32_t(CRenderer3D::RENDER_OCCLUSION) : 0u);
    // Passed after the flags are set and before the first frame. 320 × 240 has the same 4:3 shape
    // as the camera's view.
    world.renderer->ViewportChanged(D3DVIEWPORT8{0, 0, 320, 240, 0, 1});
    for (auto _ : state)
        RendererBenchFrame(world, true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Puts back the state in which the world was built, without occlusion and with the wall off.
    world.renderer->SetRenderFlags(0);
    world.wall->_Visibility(false);
}
BENCHMARK(BM_RenderBehindAWall)->Arg(0)->Arg(1)->ArgName("occlusion")->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
