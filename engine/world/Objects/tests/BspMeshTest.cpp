// BSP meshes: the order a walk puts the leaves in from either side, the batches and buffer fills it draws, the
// shared index buffer, and two blended quads on the screen from both sides of their plane.
#include "BspMesh.h"
#include "CreationRecords.h"
#include "RenderModifier.h"
#include "Renderer3D.h"
#include "Resrc3DObject.h"
#include "ResrcBspMesh.h"
#include "ResrcManager.h"
#include "ResrcObjectFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using NObjectsFiles::Effect;
using NObjectsFiles::PutFloat;

constexpr std::uint32_t kBspFvf = 0x042; // D3DFVF_XYZ | D3DFVF_DIFFUSE

// A pass that shows the vertex colours blended by their alpha over what is drawn, without depth or culling.
const char kBlendPass[] = "pass P0\n"
                          "render LIGHTING 0\n"
                          "render ZENABLE 0\n"
                          "render CULLMODE 1\n"
                          "render ALPHABLENDENABLE 1\n"
                          "render SRCBLEND 5\n"
                          "render DESTBLEND 6\n"
                          "stage 0 COLOROP 2\n"
                          "stage 0 COLORARG1 0\n"
                          "stage 0 ALPHAOP 2\n"
                          "stage 0 ALPHAARG1 0\n";

struct SBspVertex
{
    float x, y, z;
    std::uint32_t colour;
};

NMeshWriter::Bytes BspVertices(const std::vector<SBspVertex>& vertices)
{
    NMeshWriter::Bytes out;
    for (const SBspVertex& v : vertices)
    {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
        PutFloat(out, v.z);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(v.colour >> shift));
    }
    return out;
}

NMeshWriter::SBspRecord BspLeaf(std::vector<NMeshWriter::SBspGroup> groups)
{
    NMeshWriter::SBspRecord leaf;
    leaf.leaf = true;
    leaf.groups = std::move(groups);
    return leaf;
}

// count faces of the corners 0, 1 and 2.
NMeshWriter::SBspGroup BspGroup(std::uint16_t slot, unsigned count)
{
    NMeshWriter::SBspGroup group;
    group.slot = slot;
    for (unsigned f = 0; f < count; ++f)
        group.indices.insert(group.indices.end(), {0, 1, 2});
    return group;
}

// A tree of records under a root node on the plane z = 0 (front: z > 0), over four vertices.
NMeshWriter::SObject
BspObject(const char* name, std::vector<NMeshWriter::SBspRecord> records,
          std::vector<SBspVertex> vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}},
          std::vector<std::uint32_t> effects = {21, 22, 23, 24})
{
    NMeshWriter::SObject object;
    object.dataType = 4;
    object.name = name;
    object.center = {0, 0, 0, 1};
    object.extent = {10, 10, 10, 0};
    object.effects = std::move(effects);
    NMeshWriter::SBspLevel level;
    level.fvf = kBspFvf;
    level.vertexSize = 16;
    level.vertexCount = static_cast<std::uint32_t>(vertices.size());
    level.vertices = BspVertices(vertices);
    level.records = std::move(records);
    object.bspLevels.push_back(level);
    return object;
}

NMeshWriter::SBspRecord BspRoot(unsigned front, unsigned back)
{
    NMeshWriter::SBspRecord root;
    root.front = front;
    root.back = back;
    root.plane = {0, 0, 1, 0};
    return root;
}

// The view of an eye on the z axis at z, looking at the origin.
CMatrix4x4 BspView(float z)
{
    CMatrix4x4 view;
    if (z > 0)
        view.m[0][0] = -1, view.m[2][2] = -1;
    view.m[3][2] = z > 0 ? z : -z;
    return view;
}

class BspMeshTest : public ResrcObjectTest
{
protected:
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        m_renderer = new CRenderer3D();
        AddEffect("blend.fx", Effect("SOL0", {}, kBlendPass));
        AddEffect("twopass.fx", Effect("SOL0", {}, std::string(kBlendPass) + "pass P1\nrender LIGHTING 0\n"));
        // Front leaf of 2 faces in slot 1, back leaf of 3 in slot 2.
        AddMesh("sides.3do", BspObject("Sides", {BspRoot(1, 2), BspLeaf({BspGroup(1, 2)}), BspLeaf({BspGroup(2, 3)})}));
        AddMesh("runs.3do", BspObject("Runs", {BspLeaf({BspGroup(2, 4), BspGroup(2, 5), BspGroup(3, 6)})}));
        AddMesh("many.3do", BspObject("Many", {BspLeaf({BspGroup(0, 700), BspGroup(1, 800)})}));
        // The back child is a record of value 0: an empty leaf, which reads as a node without children.
        AddMesh("empty.3do", BspObject("Empty", {BspRoot(1, 2), BspLeaf({BspGroup(1, 2)}), BspRoot(0, 0)}));
        NMeshWriter::SObject loop = BspObject("Loop", {BspRoot(1, 0), BspRoot(2, 0), BspLeaf({BspGroup(0, 1)})});
        loop.bspLevels[0].records[1].frontOffset =
            static_cast<std::int32_t>(NMeshWriter::BspOffsets(loop.bspLevels[0])[1]);
        AddMesh("loop.3do", loop);
        // Both sides of the root lead to one leaf of 2 faces in slot 1; a second node shares a leaf of slot 3
        // with the root's back side.
        AddMesh("shared.3do", BspObject("Shared", {BspRoot(1, 1), BspLeaf({BspGroup(1, 2)})}));
        AddMesh("diamond.3do", BspObject("Diamond", {BspRoot(1, 2), BspRoot(2, 0), BspLeaf({BspGroup(3, 1)})}));
        // Two quads across the view, red behind the plane at z = −1 and blue before it at z = 1, half opaque.
        const std::uint32_t red = 0x80FF0000, blue = 0x800000FF;
        NMeshWriter::SBspGroup redQuad{0, {0, 1, 2, 2, 1, 3}, {}};
        NMeshWriter::SBspGroup blueQuad{1, {4, 5, 6, 6, 5, 7}, {}};
        AddMesh("quads.3do", BspObject("Quads", {BspRoot(1, 2), BspLeaf({blueQuad}), BspLeaf({redQuad})},
                                       {{-1, -1, -1, red},
                                        {-1, 1, -1, red},
                                        {1, -1, -1, red},
                                        {1, 1, -1, red},
                                        {-1, -1, 1, blue},
                                        {-1, 1, 1, blue},
                                        {1, -1, 1, blue},
                                        {1, 1, 1, blue}},
                                       {21, 22}));
        Mount();
    }
    void TearDown() override
    {
        m_world.reset();
        delete m_renderer;
        ResrcObjectTest::TearDown();
    }

    CBspMesh* Bsp(const char* resource, const char* name, const char* effect = "blend.fx")
    {
        const NGantrova::SCreate3DObject record{Root(), resource, name};
        auto* mesh = dynamic_cast<CBspMesh*>(World().CreateObject(name, NGantrova::RTTI_3DOBJECT, &record));
        if (mesh)
            for (unsigned i = 0; i < mesh->EffectContainerNumber(); ++i)
                mesh->EffectContainer(i)->Effect(effect);
        return mesh;
    }
    std::vector<CCountingDevice::SIndexedDraw> Draws(const CBspMesh& mesh, unsigned* submitted = nullptr)
    {
        Device().indexedDraws.clear();
        scratchvector<CBaseLight*> none;
        const unsigned faces = mesh._Render(none, CFloat(0));
        if (submitted)
            *submitted = faces;
        return Device().indexedDraws;
    }

    CRenderer3D* m_renderer = nullptr;
};

using SDraws = std::vector<CCountingDevice::SIndexedDraw>;

TEST_F(BspMeshTest, TheFarSideComesFirstAndTheOtherSideReversesTheOrder)
{
    CBspMesh* mesh = Bsp("sides.3do", "Sides");
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_BSPMESH));
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_3DOBJECT));
    struct SCase
    {
        float eyeZ;
        SDraws draws;
    } cases[] = {
        {-5, {{0, 4, 0, 2}, {0, 4, 6, 3}}}, // the eye behind the plane: the front leaf (2 faces) is far
        {5, {{0, 4, 0, 3}, {0, 4, 9, 2}}},
    };
    for (const SCase& c : cases)
    {
        m_renderer->SetViewMatrix(BspView(c.eyeZ));
        unsigned submitted = 0;
        EXPECT_EQ(c.draws, Draws(*mesh, &submitted)) << c.eyeZ;
        EXPECT_EQ(5u, submitted) << c.eyeZ;
    }
    // The mesh's own place counts: moved beyond the eye, the eye is behind the plane again.
    CMatrix4x3 far;
    far.m[3][2] = 10;
    auto* node = new CTransformationNode("Far", Root(), far, CMatrix4x3());
    mesh->RelinkObject(node);
    World().Update();
    EXPECT_EQ(cases[0].draws, Draws(*mesh));
}

TEST_F(BspMeshTest, RunsOfOneContainerMakeOneEntryDrawnPassByPass)
{
    CBspMesh* mesh = Bsp("runs.3do", "Runs");
    EXPECT_EQ((SDraws{{0, 4, 0, 9}, {0, 4, 27, 6}}), Draws(*mesh));
    CBspMesh* twice = Bsp("runs.3do", "Twice", "twopass.fx");
    EXPECT_EQ((SDraws{{0, 4, 0, 9}, {0, 4, 0, 9}, {0, 4, 27, 6}, {0, 4, 27, 6}}), Draws(*twice));
}

TEST_F(BspMeshTest, AFullBufferIsDrawnAndFilledAgain)
{
    CBspMesh* mesh = Bsp("many.3do", "Many");
    unsigned submitted = 0;
    // 700 of slot 0, then 324 of slot 1 fill the buffer; the other 476 of slot 1 go into the next fill.
    EXPECT_EQ((SDraws{{0, 4, 0, 700}, {0, 4, 2100, 324}, {0, 4, 0, 476}}), Draws(*mesh, &submitted));
    EXPECT_EQ(1500u, submitted);
}

TEST_F(BspMeshTest, AnEmptyLeafAddsNothingAndModifiersDrawNothing)
{
    CBspMesh* mesh = Bsp("empty.3do", "Empty");
    m_renderer->SetViewMatrix(BspView(-5));
    EXPECT_EQ((SDraws{{0, 4, 0, 2}}), Draws(*mesh));
    m_renderer->SetViewMatrix(BspView(5));
    EXPECT_EQ((SDraws{{0, 4, 0, 2}}), Draws(*mesh));
    SRenderModifier modifier{};
    Device().indexedDraws.clear();
    EXPECT_EQ(0u, mesh->_Render(modifier));
    EXPECT_TRUE(Device().indexedDraws.empty());
}

TEST_F(BspMeshTest, BspMeshesShareTheIndexBufferAndHoldTheirLevel)
{
    const char* bufferName = "DynVbDat_N3072_U208_F65_P0";
    CBspMesh* a = Bsp("sides.3do", "A");
    CBspMesh* b = Bsp("runs.3do", "B");
    ASSERT_NE(nullptr, a->_IndexBuffer());
    EXPECT_EQ(a->_IndexBuffer(), b->_IndexBuffer());
    EXPECT_EQ(std::string(bufferName), a->_IndexBuffer()->ResrcName());
    EXPECT_EQ(2u, a->_IndexBuffer()->RefCount());
    EXPECT_EQ(nullptr, a->CurrentLOD());
    Draws(*a);
    Draws(*a);
    ASSERT_NE(nullptr, a->CurrentLOD());
    EXPECT_EQ(a->ResrcBspMesh()->LOD(0), a->CurrentLOD());
    EXPECT_EQ(1u, a->CurrentLOD()->UseCount());
    CResrcBspMeshLOD* level = a->CurrentLOD();
    // The test keeps the mesh resource open so that the level can still be read after its last user went.
    CResrc3DObject* resource = a->_Resrc3DObject();
    CResrcManager::EngineManager()->AddRef(resource);
    World().DeleteObject(a);
    EXPECT_EQ(0u, level->UseCount());
    EXPECT_TRUE(level->VertexBuffer().IsEmpty());
    EXPECT_EQ(1u, b->_IndexBuffer()->RefCount());
    CResrcManager::EngineManager()->Release(resource);
}

TEST_F(BspMeshTest, AFileWhoseTreeLoopsMakesNoObject)
{
    const unsigned objects = World()._ObjectCount();
    const NGantrova::SCreate3DObject record{Root(), "loop.3do", "Loop"};
    const SResrcError error = CatchResrcError([&] { World().CreateObject("Loop", NGantrova::RTTI_3DOBJECT, &record); });
    EXPECT_TRUE(error.thrown);
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_NE(std::string::npos, error.info.find("back onto its own path")) << error.info;
    EXPECT_EQ(objects, World()._ObjectCount());
    EXPECT_EQ(nullptr, World()._FindObject("Loop", nullptr, NGantrova::RTTI_BASEOBJECT));
}

// Nodes may share a subtree: the walk draws it once for every path to it.
TEST_F(BspMeshTest, ASharedSubtreeIsDrawnForEachPathToIt)
{
    m_renderer->SetViewMatrix(BspView(5));
    CBspMesh* shared = Bsp("shared.3do", "Shared");
    ASSERT_NE(nullptr, shared);
    unsigned submitted = 0;
    EXPECT_EQ((SDraws{{0, 4, 0, 4}}), Draws(*shared, &submitted));
    EXPECT_EQ(4u, submitted);
    CBspMesh* diamond = Bsp("diamond.3do", "Diamond");
    ASSERT_NE(nullptr, diamond);
    EXPECT_EQ((SDraws{{0, 4, 0, 2}}), Draws(*diamond, &submitted));
    EXPECT_EQ(2u, submitted);
}

TEST_F(BspMeshTest, BlendedQuadsShowTheNearerOverTheFartherFromEitherSide)
{
    CBspMesh* mesh = Bsp("quads.3do", "Quads");
    IDirect3DDevice8* device = RenderDevice();
    CMatrix4x4 projection;
    const float zn = 0.5f, zf = 50.0f;
    projection.m[0][0] = 0.75f * 2.0f, projection.m[1][1] = 2.0f, projection.m[2][2] = zf / (zf - zn);
    projection.m[2][3] = 1, projection.m[3][2] = -zn * zf / (zf - zn), projection.m[3][3] = 0;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    struct SCase
    {
        float eyeZ;
        bool blueOnTop;
        const char* file;
    } cases[] = {{-5, false, "bsp-from-behind.png"}, {5, true, "bsp-from-before.png"}};
    for (const SCase& c : cases)
    {
        m_renderer->SetViewMatrix(BspView(c.eyeZ));
        device->SetTransform(D3DTS_VIEW, m_renderer->ViewMatrix());
        device->EndScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        device->BeginScene();
        scratchvector<CBaseLight*> none;
        EXPECT_EQ(4u, mesh->_Render(none, CFloat(0)));
        device->EndScene();
        device->BeginScene();
        const D3DCOLOR centre = BackBufferPixel(160, 120);
        const int r = (centre >> 16) & 0xFF, b = centre & 0xFF;
        // Over black: the first quad leaves half its colour, the second halves that and adds half its own.
        EXPECT_NEAR(c.blueOnTop ? 64 : 128, r, 2) << c.eyeZ;
        EXPECT_NEAR(c.blueOnTop ? 128 : 64, b, 2) << c.eyeZ;
        EXPECT_EQ(0u, BackBufferPixel(2, 2) & 0xFFFFFF) << "the quads cover the middle only";
        if (std::abs(c.blueOnTop ? 64 - r : 128 - r) > 2 || std::getenv("VENDRAL_KEEP_FRAMES"))
            NObjectsFiles::KeepFrame(c.file);
    }
}
} // namespace
