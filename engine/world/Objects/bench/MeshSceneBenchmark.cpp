// Frame time of a lit scene of meshes on the offscreen device: 400 meshes of 20 resources with 4 effects and 4
// directional lights, through the world's Step and BeginFrame and the 3D renderer's Render; as the baseline of the
// same run, the same draws issued directly through the Direct3D layer from the same buffers and techniques.

#include "Archiver.h"
#include "Camera.h"
#include "CprPack.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "EffectWriter.h"
#include "EngineState.h"
#include "Graphics.h"
#include "Mesh.h"
#include "MeshWriter.h"
#include "REAInterpreter.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcEffect.h"
#include "ResrcManager.h"
#include "ResrcMeshLOD.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "Win32Window.h"
#include "WorldManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct SMeshBenchWorld
{
    HWND window = nullptr;
    CScratchPad* pad = nullptr;
    CResrcManager* manager = nullptr;
    CGraphics* graphics = nullptr;
    CREAInterpreter* interpreter = nullptr;
    CRenderer3D* renderer = nullptr;
    CWorldManager* world = nullptr;
    CCamera* camera = nullptr;
    std::vector<CMesh*> meshes;
    std::vector<CDirectionalLight*> lights;
    bool started = false;
};

LRESULT CALLBACK MeshBenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void MeshBenchFloat(NMeshWriter::Bytes& out, float value)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// A box of half size s with outward normals, 24 vertices, 12 faces, one range of attribute 21.
NMeshWriter::SObject MeshBenchBox(float s, const std::string& name)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x012;
    level.vertexSize = 24;
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals)
    {
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const auto first = static_cast<std::uint16_t>(level.vertexCount);
        for (const auto& c : corners)
        {
            float p[3];
            p[axis] = n[axis] * s;
            p[u] = c[0] * s;
            p[v] = c[1] * s;
            for (float f : p)
                MeshBenchFloat(level.vertices, f);
            for (float f : n)
                MeshBenchFloat(level.vertices, f);
            ++level.vertexCount;
        }
        for (std::uint16_t i : {0, 2, 1, 0, 3, 2})
            level.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    NMeshWriter::SAttribute range;
    range.range = {21, 0, 12, 0, 24};
    level.attributes = {range};
    NMeshWriter::SObject object;
    object.dataType = 1;
    object.name = name;
    object.center = {0, 0, 0, 1};
    object.extent = {s, s, s, 0};
    object.effects = {21};
    object.levels = {level};
    return object;
}

NEffectWriter::SEffect MeshBenchEffect(const std::string& technique)
{
    NEffectWriter::SEffect effect;
    effect.body = "vendral-effect 1\ntechnique " + technique +
                  "\npass P0\nrender LIGHTING 1\nstage 0 COLOROP 2\nstage 0 COLORARG1 0\n";
    NEffectWriter::SAnimator animator;
    animator.techniques = {NEffectWriter::Code(technique.c_str())};
    effect.animators = {animator};
    return effect;
}

void MeshBenchWrite(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

SMeshBenchWorld& MeshBenchWorld()
{
    static SMeshBenchWorld world;
    if (world.started)
        return world;
    world.started = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = MeshBenchWindowProc;
    cls.lpszClassName = "MeshSceneBenchmark";
    RegisterClassExA(&cls);
    world.window =
        CreateWindowExA(0, "MeshSceneBenchmark", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    world.pad = new CScratchPad(2048);
    EngineState().scratchPad = world.pad;
    world.manager = new CResrcManager(2, 0x0A000000);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral-mesh-bench-" + std::to_string(::getpid()));
    for (int i = 0; i < 20; ++i)
        MeshBenchWrite(folder / "files" / ("box" + std::to_string(i) + ".3do"),
                       NMeshWriter::WriteObject(MeshBenchBox(0.3f + 0.02f * i, "Box" + std::to_string(i))));
    for (int i = 0; i < 4; ++i)
        MeshBenchWrite(folder / "files" / ("fx" + std::to_string(i) + ".fx"),
                       NEffectWriter::Write(MeshBenchEffect("SOL" + std::to_string(i))));
    std::string error;
    NCprPack::PackFolder(folder / "files", folder / "bench.cpr", error);
    ArcContainer* archive = arc_CreateContainerEx("MeshBench", 0);
    arc_AppendArchive(archive, (folder / "bench.cpr").string().c_str());
    world.manager->SetArchive(archive);

    world.graphics = new CGraphics;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 240;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = world.window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    world.graphics->Initialize(D3DDEVTYPE_HAL, world.window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    EngineState().effectInterpreter = world.interpreter = new CREAInterpreter();
    world.renderer = new CRenderer3D();
    world.world = new CWorldManager();
    world.world->SetFixedTiming(40, 40);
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
        sun->Direction(CVector(i % 2 ? 0.5f : -0.5f, i / 2 ? 0.5f : -0.5f, 1, 0));
        sun->Diffuse(CVector(0.25f, 0.25f, 0.25f, 1));
        world.lights.push_back(sun);
    }
    // 20 × 20 boxes in view, resource by column, effect by row.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
        {
            CMatrix4x3 at;
            at.m[3][0] = -19.0f + 2.0f * column;
            at.m[3][1] = -14.25f + 1.5f * row;
            const std::string name = "M" + std::to_string(row * 20 + column);
            auto* node = new CTransformationNode(name.c_str(), root, at, CMatrix4x3());
            const std::string resource = "box" + std::to_string(column) + ".3do";
            const NGantrova::SCreate3DObject record{node, resource.c_str(), name.c_str()};
            auto* mesh =
                dynamic_cast<CMesh*>(world.world->CreateObject(name.c_str(), NGantrova::RTTI_3DOBJECT, &record));
            mesh->EffectContainer(0)->Effect(("fx" + std::to_string(row % 4) + ".fx").c_str());
            world.meshes.push_back(mesh);
        }
    world.world->Update();
    std::filesystem::remove_all(folder);
    return world;
}

// What the lit draw of one mesh sends to the layer, issued directly.
void MeshBenchDirect(const CMesh& mesh, const SMeshBenchWorld& world)
{
    IDirect3DDevice8* device = RenderDevice();
    for (CDirectionalLight* light : world.lights)
        light->Enable();
    device->SetTransform(D3DTS_WORLD, &mesh._ParentNode()->FinalTrfm());
    const auto& level = static_cast<const CResrcMeshLOD&>(*mesh.CurrentLOD());
    device->SetIndices(level.IndexBuffer().Get(), 0);
    device->SetStreamSource(0, level.VertexBuffer().Get(), level.VertexSize());
    device->SetVertexShader(level.FVF());
    const CEffectContainer& container = *mesh._EffectContainer(0);
    CResrcEffect* effect = container._ResrcEffect();
    effect->Ping();
    const CDXAutoPtrD3DXTechnique technique(effect->EffectHolder(), effect->Technique());
    device->SetMaterial(&container._Material());
    const SAttributeRange& range = *level.AttributeRange(0);
    UINT passes = 0;
    technique->Begin(&passes);
    for (UINT pass = 0; pass < passes; ++pass)
    {
        technique->Pass(pass);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.vertexStart, range.vertexCount, 3 * range.faceStart,
                                     range.faceCount);
    }
    technique->End();
    for (CDirectionalLight* light : world.lights)
        device->LightEnable(light->_LightIndex(), FALSE);
}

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
        world.renderer->SetViewMatrix(view);
        for (const CMesh* mesh : world.meshes)
            MeshBenchDirect(*mesh, world);
    }
    world.graphics->EndScene();
}

void BM_MeshSceneThroughTheRenderer(benchmark::State& state)
{
    SMeshBenchWorld& world = MeshBenchWorld();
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
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshSceneDirectDraws)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
