// Frame time of 40 skinned meshes of 2,000 vertices and 20 bones on the offscreen device, every vertex blended by
// the shared skinning program in every frame, against the same geometry drawn as 40 plain meshes by the fixed
// pipeline in the same run; both lit by four directional lights.

#include "Archiver.h"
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
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "SkinnedMesh.h"
#include "TransformationNode.h"
#include "Win32Window.h"
#include "WorldManager.h"
#include "engine/tests/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kSkinMeshes = 40;
// Ten bones for each half, because a palette holds at most twelve and the whole set would not fit
// into one fragment.
constexpr int kSkinBones = 20;
// Two halves of 25 x 40 vertices, each bound to ten bones: 2,000 vertices in two fragments.
constexpr int kHalfColumns = 25;
constexpr int kRows = 40;

// One instance serves both benchmarks, so they draw under the same lights, view and device.
struct SSkinBenchWorld
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CWorldManager* world = nullptr;
    std::vector<CSkinnedMesh*> skinned;
    std::vector<CMesh*> plain;
    scratchvector<CBaseLight*>* lights = nullptr;
    bool started = false;
};

// The size written follows from T alone, so callers have to pass exactly the type the vertex
// layout wants, such as 0.0f for four bytes.
template <class T> void SkinBenchPut(NMeshWriter::Bytes& out, T value)
{
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The grid's vertex: x along the bones, y across; each vertex between two neighbouring bones of its half.
struct SSkinBenchVertex
{
    float x, y;
    unsigned first;   // palette slot of the first bone
    float blend;      // the second bone's share
};

// Vertices run by half, then row, then column, so the second half starts at vertex 1000; the
// indices and fragment ranges count on that order.
std::vector<SSkinBenchVertex> SkinBenchGrid()
{
    std::vector<SSkinBenchVertex> grid;
    for (int half = 0; half < 2; ++half)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kHalfColumns; ++column)
            {
                // Stops just short of 9, so that the last column still gets slot 8 and its second
                // bone, slot 9, is the last of the ten. Column 12 comes to 4.4995: slot 4 with a
                // share of 0.4995 for slot 5.
                const float along = float(column) / float(kHalfColumns - 1) * 8.999f;
                const auto slot = static_cast<unsigned>(along);
                // x runs from -20 to 19.2 and y from -15 to 14.25, within the extent given to the
                // object.
                grid.push_back({float(half * kHalfColumns + column) * 0.8f - 20.0f, float(row) * 0.75f - 15.0f, slot,
                                along - float(slot)});
            }
    return grid;
}

std::vector<std::uint16_t> SkinBenchIndices(int half)
{
    std::vector<std::uint16_t> indices;
    // The second half starts at 1000, and the highest index, 1999, fits easily into 16 bits.
    const int base = half * kHalfColumns * kRows;
    // 39 x 24 cells of two triangles make 1872 triangles a half. No cell crosses from one half to
    // the other, so a triangle needs the bones of one fragment only.
    for (int row = 0; row + 1 < kRows; ++row)
        for (int column = 0; column + 1 < kHalfColumns; ++column)
        {
            const auto at = [&](int r, int c) { return static_cast<std::uint16_t>(base + r * kHalfColumns + c); };
            for (std::uint16_t i : {at(row, column), at(row + 1, column), at(row, column + 1), at(row, column + 1),
                                    at(row + 1, column), at(row + 1, column + 1)})
                indices.push_back(i);
        }
    return indices;
}

// Both variants share positions, indices and normal direction; they differ in vertex format, bones
// and the number of ranges.
NMeshWriter::SObject SkinBenchObject(bool skinned)
{
    const std::vector<SSkinBenchVertex> grid = SkinBenchGrid();
    NMeshWriter::SLevel level;
    level.vertexCount = static_cast<std::uint32_t>(grid.size());
    const std::vector<std::uint16_t> first = SkinBenchIndices(0), second = SkinBenchIndices(1);
    level.indices = first;
    // The halves follow each other, so the second one's faces start at halfFaces, as its fragment
    // range states.
    level.indices.insert(level.indices.end(), second.begin(), second.end());
    const std::uint32_t halfFaces = static_cast<std::uint32_t>(first.size() / 3);
    const std::uint32_t halfVertices = kHalfColumns * kRows;
    NMeshWriter::SObject object;
    object.center = {0, 0, 0, 1};
    object.extent = {20, 15, 1, 0};
    // The ranges below carry the same id, which ties them to the object's single effect.
    object.effects = {21};
    if (skinned)
    {
        object.dataType = 2;
        object.name = "Skin";
        level.vertexSize = 32;
        for (const SSkinBenchVertex& v : grid)
        {
            for (float f : {v.x, v.y, 0.5f})
                SkinBenchPut(level.vertices, f);
            SkinBenchPut(level.vertices, std::uint32_t(0xFF808000)); // the normal (0, 0, -1)
            // The first bone gets the rest of 255, so the two bytes add up exactly whatever the
            // rounding does: a blend of 0.4995 gives 127 and 128. Red holds the first bone's
            // weight and green the second's.
            const auto share = static_cast<std::uint32_t>(std::lround(v.blend * 255));
            SkinBenchPut(level.vertices, (255 - share) << 16 | share << 8);
            // Undoes the program's scaling by 33, with three registers a slot: slot 4 gives 92.7,
            // stored as 93. Red and green line up with the two weights.
            const auto slotByte = [](unsigned slot) { return std::uint32_t(std::lround(255.0 * 3 * slot / 33)); };
            SkinBenchPut(level.vertices, slotByte(v.first) << 16 | slotByte(v.first + 1) << 8);
            // The texture coordinates are unused here but fill the vertex up to its 32 bytes.
            SkinBenchPut(level.vertices, 0.0f);
            SkinBenchPut(level.vertices, 0.0f);
        }
        for (int half = 0; half < 2; ++half)
        {
            NMeshWriter::SFragment fragment;
            // For the second half this is 1872 faces from face 1872 and 1000 vertices from vertex
            // 1000.
            fragment.range = {21, half * halfFaces, halfFaces, half * halfVertices, halfVertices};
            // Slots 0 to 9 stand for bones 10 to 19 in the second half, so both halves can use the
            // same slot numbers in their vertices.
            for (unsigned b = 0; b < 10; ++b)
                fragment.bones.push_back(half * 10 + b);
            level.fragments.push_back(fragment);
        }
        for (int b = 0; b < kSkinBones; ++b)
        {
            NMeshWriter::SBone bone;
            // The scene's nodes have to bear the same names, since the mesh finds its bones by
            // name.
            bone.name = "B" + std::to_string(b);
            object.bones.push_back(bone);
        }
    }
    else
    {
        object.dataType = 1;
        object.name = "Plain";
        // Position and normal, D3DFVF_XYZ with D3DFVF_NORMAL: six floats or 24 bytes.
        level.fvf = 0x012;
        level.vertexSize = 24;
        for (const SSkinBenchVertex& v : grid)
            for (float f : {v.x, v.y, 0.5f, 0.0f, 0.0f, -1.0f})
                SkinBenchPut(level.vertices, f);
        NMeshWriter::SAttribute range;
        // One range covers both halves, so a plain mesh takes one draw where a skinned one takes
        // two.
        range.range = {21, 0, 2 * halfFaces, 0, 2 * halfVertices};
        level.attributes = {range};
    }
    object.levels = {level};
    return object;
}

// Lighting is on for the plain meshes, which the fixed pipeline lights, and off for the skinned
// ones, whose program computes the lit colour itself.
NEffectWriter::SEffect SkinBenchEffect(bool lighting)
{
    NEffectWriter::SEffect effect;
    effect.body = std::string("vendral-effect 1\ntechnique SOL0\npass P0\nrender LIGHTING ") + (lighting ? "1" : "0") +
                  "\nstage 0 COLOROP 2\nstage 0 COLORARG1 0\n";
    NEffectWriter::SAnimator animator;
    // Has to name the technique declared in the body above.
    animator.techniques = {NEffectWriter::Code("SOL0")};
    effect.animators = {animator};
    return effect;
}

void SkinBenchWrite(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the folder is packed.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void SkinBenchOpenDevice(SSkinBenchWorld& world)
{
    world.window = NBenchDevice::OpenWindow("SkinnedMeshBenchmark");
    world.graphics = NBenchDevice::OpenGraphics(world.window);
}

// Built on the first call and kept for the rest of the run. The order matters: the files are
// packed before the archive is opened, and the device exists before its transforms are set and the
// objects are created.
SSkinBenchWorld& SkinBenchWorld()
{
    static SSkinBenchWorld world;
    if (world.started)
        return world;
    world.started = true;
    // The 1280 bytes of matrices for 20 bones fit in here, so the draws can do without a heap
    // allocation.
    EngineState().scratchPad = new CScratchPad(2048);
    auto* manager = new CResrcManager(2, 0x0A000000);
    // The process id keeps runs at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vendral-skin-bench-" + std::to_string(::getpid()));
    SkinBenchWrite(folder / "files" / "skin.3do", NMeshWriter::WriteObject(SkinBenchObject(true)));
    SkinBenchWrite(folder / "files" / "plain.3do", NMeshWriter::WriteObject(SkinBenchObject(false)));
    SkinBenchWrite(folder / "files" / "skin.fx", NEffectWriter::Write(SkinBenchEffect(false)));
    SkinBenchWrite(folder / "files" / "plain.fx", NEffectWriter::Write(SkinBenchEffect(true)));
    std::string error;
    NCprPack::PackFolder(folder / "files", folder / "bench.cpr", error);
    ArcContainer* archive = arc_CreateContainerEx("SkinBench", 0);
    arc_AppendArchive(archive, (folder / "bench.cpr").string().c_str());
    manager->SetArchive(archive);
    SkinBenchOpenDevice(world);
    EngineState().effectInterpreter = new CREAInterpreter();
    world.world = new CWorldManager();
    CTransformationNode* root = world.world->WorldRoot();

    // An orthographic view of the grids, all at depth 0.5.
    CMatrix4x4 projection;
    // Shows x from -25 to 25 and y from -20 to 20, enough for the grids with their small offsets.
    projection.m[0][0] = 1.0f / 25.0f;
    projection.m[1][1] = 1.0f / 20.0f;
    // Together with the 0.5 below this gives all vertices the same depth, whatever their z.
    projection.m[2][2] = 0.0f;
    projection.m[3][2] = 0.5f;
    const CMatrix4x4 view;
    // Set once for all frames; the skinned draw reads both matrices back from the device.
    RenderDevice()->SetTransform(D3DTS_VIEW, &view);
    RenderDevice()->SetTransform(D3DTS_PROJECTION, &projection);
    // With culling off the winding of the triangles has no effect on what is drawn.
    RenderDevice()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    world.lights = new scratchvector<CBaseLight*>();
    for (int i = 0; i < 4; ++i)
    {
        auto* sun = new CDirectionalLight(("Sun" + std::to_string(i)).c_str(), root, CVector(0, 0, 0, 1),
                                          CVector(100, 100, 100, 0));
        // The four lights take the four sign combinations of x and y: light 1 gets (0.5, -0.5, -1)
        // and light 2 (-0.5, 0.5, -1).
        sun->Direction(CVector(i % 2 ? 0.5f : -0.5f, i / 2 ? 0.5f : -0.5f, -1, 0));
        // Four lights of 0.25 add up to at most 1, so the sum is not cut off by the program's
        // upper clamp.
        sun->Diffuse(CVector(0.25f, 0.25f, 0.25f, 1));
        world.lights->push_back(sun);
    }
    for (int m = 0; m < kSkinMeshes; ++m)
    {
        const std::string name = "G" + std::to_string(m);
        CMatrix4x3 at;
        // Eight meshes to a row, one unit apart: mesh 13 is placed at (1, -1.5), so the grids
        // overlap widely.
        at.m[3][0] = float(m % 8) - 4.0f;
        at.m[3][1] = float(m / 8) - 2.5f;
        auto* group = new CTransformationNode(name.c_str(), root, at, CMatrix4x3());
        // Bones along the grid, each turned a little more about z.
        for (int b = 0; b < kSkinBones; ++b)
        {
            CMatrix4x3 bone;
            // Grows to 0.19 radians at the last bone, so neighbouring bones differ and the
            // blending has a visible effect.
            const float angle = 0.01f * float(b);
            bone.m[0][0] = std::cos(angle);
            bone.m[0][1] = std::sin(angle);
            bone.m[1][0] = -std::sin(angle);
            bone.m[1][1] = std::cos(angle);
            new CTransformationNode(("B" + std::to_string(b)).c_str(), group, bone, CMatrix4x3());
        }
        // The extra node makes the group the skinned mesh's grandparent, where its bone search
        // starts. Directly under the group the search would start at the root, below which all 40
        // groups have bones of the same names.
        auto* holder = new CTransformationNode("H", group, CMatrix4x3(), CMatrix4x3());
        const NGantrova::SCreate3DObject skin{holder, "skin.3do", "Skin"};
        // The object is requested as a general 3D object and turns out as the skinned or plain
        // class; the cast gives the benchmark its concrete type.
        auto* skinned = dynamic_cast<CSkinnedMesh*>(world.world->CreateObject("Skin", NGantrova::RTTI_3DOBJECT, &skin));
        skinned->EffectContainer(0)->Effect("skin.fx");
        world.skinned.push_back(skinned);
        const NGantrova::SCreate3DObject plain{group, "plain.3do", "Plain"};
        auto* mesh = dynamic_cast<CMesh*>(world.world->CreateObject("Plain", NGantrova::RTTI_3DOBJECT, &plain));
        mesh->EffectContainer(0)->Effect("plain.fx");
        world.plain.push_back(mesh);
    }
    // The nodes are transformed only here, outside the timed loops; the frames transform the
    // meshes alone, so the bones stand still while their matrices are still computed for each
    // draw.
    root->Transform();
    std::filesystem::remove_all(folder);
    return world;
}

template <class TMesh> unsigned SkinBenchFrame(SSkinBenchWorld& world, const std::vector<TMesh*>& meshes)
{
    world.graphics->BeginScene();
    world.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    unsigned faces = 0;
    for (TMesh* mesh : meshes)
    {
        // Part of the measured time: for a skinned mesh this rebuilds the world box from its 20
        // bones.
        mesh->Transform();
        faces += mesh->_Render(*world.lights, 0.0f);
    }
    world.graphics->EndScene();
    // Waits for the frame by reading one pixel of it back, so that its time is the device's too.
    static CDXAutoPtrDirect3DSurface8 pixel;
    CDXAutoPtrDirect3DSurface8 back;
    RenderDevice()->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out());
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    // Created once and kept across frames, in the back buffer's format because CopyRects does not
    // convert between formats.
    if (!pixel.Get())
        RenderDevice()->CreateImageSurface(1, 1, desc.Format, pixel.Out());
    const RECT one{160, 120, 161, 121};
    const POINT to{0, 0};
    RenderDevice()->CopyRects(back, &one, 1, pixel, &to);
    return faces;
}

void BM_SkinnedMeshes(benchmark::State& state)
{
    // Fetched before the loop, so that building the scene is not timed.
    SSkinBenchWorld& world = SkinBenchWorld();
    unsigned faces = 0;
    for (auto _ : state)
        faces = SkinBenchFrame(world, world.skinned);
    // The triangles of the last frame: 40 meshes of 3744 make 149,760 when all are drawn, while 0
    // would mean that the skinned draws gave up early.
    state.counters["triangles"] = double(faces);
}
BENCHMARK(BM_SkinnedMeshes)->Unit(benchmark::kMillisecond);

void BM_PlainMeshesOfTheSameGeometry(benchmark::State& state)
{
    // Reuses the scene if the other benchmark has already built it, and should report the same
    // number of triangles.
    SSkinBenchWorld& world = SkinBenchWorld();
    unsigned faces = 0;
    for (auto _ : state)
        faces = SkinBenchFrame(world, world.plain);
    state.counters["triangles"] = double(faces);
}
BENCHMARK(BM_PlainMeshesOfTheSameGeometry)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
