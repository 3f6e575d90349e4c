// The shadow volume over the real Direct3D layer: the casters' shadow meshes by their keys, the silhouettes
// extruded per light and caster into the shared buffers, the receivers' boxes, the stencil passes' states, the
// guard against overflowing the buffers, and the darkened ground under a cube.
#include "ShadowVolume.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "ModifierFixture.h"
#include "ResrcUserMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Marks a write in the device's log as a render state. Texture stage writes carry their stage
// number there instead, such as the 0 beside D3DTSS_COLOROP in the list expected below.
constexpr DWORD kVolumeRenderState = 0xFFFFFFFFu;

// A caster that answers the skinned mesh's kind, whose shadow mesh is kept in world space.
class CVolumeSkinnedCaster : public CRecordingObject
{
public:
    using CRecordingObject::CRecordingObject;
    // Adds one kind to those the base answers, so nothing that held for a recording object is
    // lost. The answer alone changes how the volume places the silhouette: such a caster's batch
    // gets the identity as its world matrix, not its node's transform.
    bool WhoAreYou(NGantrova::RTTI kind) const override
    {
        return kind == NGantrova::RTTI_SKINNEDMESH || CRecordingObject::WhoAreYou(kind);
    }
};

// With a stencil buffer, which the passes need.
class ShadowVolumeTest : public ModifierTest
{
protected:
    // 24 bits of depth and 8 of stencil. GoogleTest runs the constructor before SetUp, so the
    // format is already chosen when the fixture is set up.
    ShadowVolumeTest() { m_depthFormat = D3DFMT_D24S8; }

    // The order matters: the meshes go back first, then the renderer with its buffers, and the
    // base tears down the rest last, since both earlier steps still need the manager.
    void TearDown() override
    {
        for (CResrcUserMesh* mesh : m_meshes)
            Manager().Release(mesh);
        // The renderer gives its shared buffers back while the manager still lives.
        delete m_renderer;
        // Cleared so that the base's TearDown does not meet a dangling pointer.
        m_renderer = nullptr;
        ModifierTest::TearDown();
    }

    CDirectionalLight* Sun(const char* name, const CVector& direction)
    {
        auto* light = new CDirectionalLight(name, Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
        light->Direction(direction);
        return light;
    }
    CShadowVolume* Volume(const CVector& center = CVector(0, 0, 5, 1), const CVector& extent = CVector(10, 10, 10, 0))
    {
        return new CShadowVolume("Volume", Root(), center, extent);
    }
    // A shadow mesh under that name, held by the test until it ends.
    CResrcUserMesh* ShadowMesh(const std::string& key, const std::vector<CVector>& vertices,
                               const std::vector<std::uint16_t>& indices)
    {
        // The params carry only the two counts. The contents are copied in afterwards, so the
        // counts must be those of the vectors or the copies would run past the mesh.
        SUserMeshParams params{static_cast<std::uint32_t>(vertices.size()), static_cast<std::uint32_t>(indices.size())};
        // Call this before the caster is given to Update: Update takes the mesh already kept under
        // the caster's key, and gets an empty one if there is none. The type id is what makes the
        // static_cast valid.
        auto* mesh =
            static_cast<CResrcUserMesh*>(Manager().GetResource(key.c_str(), CResrcUserMesh::kTypeId, &params, false));
        // Each GetResource here is paired with one Release in TearDown, so the mesh stays alive
        // even when no volume holds it.
        m_meshes.push_back(mesh);
        std::copy(vertices.begin(), vertices.end(), mesh->WriteVertices());
        std::copy(indices.begin(), indices.end(), mesh->WriteIndices());
        return mesh;
    }
    // A caster of the unit cube's shadow mesh, under a node of its own at that place.
    CRecordingObject* CubeCaster(const char* name, float x, float y, float z)
    {
        // The node's name is built from the caster's, so the key can be put together without
        // asking the volume: "Hull" sits under "HullNode" and its mesh is "HullHullNode".
        const std::string node = std::string(name) + "Node";
        CRecordingObject* caster = Quad(name, Node(node.c_str(), x, y, z));
        ShadowMesh(name + node, ShadowCubeCorners(1.0f), ShadowCubeTriangles());
        return caster;
    }
    // count triangles apart from each other in the plane z = 0, facing -z, whose edges are all silhouette edges
    // for a light along +z.
    void ScatteredTriangles(const std::string& key, unsigned count)
    {
        std::vector<CVector> vertices;
        std::vector<std::uint16_t> indices;
        for (unsigned i = 0; i < count; ++i)
        {
            // A grid with 100 triangles to a row, 2 apart. Their legs are 1 long, so neighbours
            // never touch: triangle 250 starts at x = 100, y = 4.
            const float x = float(i % 100) * 2, y = float(i / 100) * 2;
            // The order of the corners gives the facing: (0, 1, 0) cross (1, 0, 0) is (0, 0, -1).
            // Swapping two of them would turn the triangle away from the light.
            vertices.insert(vertices.end(), {CVector(x, y, 0, 1), CVector(x, y + 1, 0, 1), CVector(x + 1, y, 0, 1)});
            // No vertex is shared between triangles, so no edge has a neighbour that could cancel
            // it. The 16-bit indices hold for up to 21,845 triangles; the largest mesh made here
            // has 3,640 and ends at index 10,919.
            for (unsigned k = 0; k < 3; ++k)
                indices.push_back(static_cast<std::uint16_t>(3 * i + k));
        }
        ShadowMesh(key, vertices, indices);
    }
    std::vector<CResrcUserMesh*> m_meshes;
};

TEST_F(ShadowVolumeTest, KindLengthCopyAndTheOperationsThroughTheBase)
{
    // Nothing has been set yet, so the length of 50 and the intensity of 128 read below are the
    // constructor's defaults.
    CShadowVolume* volume = Volume();
    EXPECT_TRUE(volume->WhoAreYou(NGantrova::RTTI_SHADOWVOLUME));
    EXPECT_TRUE(volume->WhoAreYou(NGantrova::RTTI_BASESHADOW));
    EXPECT_TRUE(volume->WhoAreYou(NGantrova::RTTI_BASEMODIFIER));
    EXPECT_FALSE(volume->WhoAreYou(NGantrova::RTTI_PLANARSHADOW));
    EXPECT_FLOAT_EQ(50.0f, volume->ExtrusionLength());
    EXPECT_EQ(128u, volume->Intensity());

    // What the sea scene calls it goes through the shadow base.
    CBaseShadow* shadow = volume;
    CDirectionalLight* sun = Sun("Sun", CVector(20, -40.4f, 18, 0));
    shadow->AddLight(sun);
    shadow->Intensity(100);
    CRecordingObject* hull = CubeCaster("Hull", 0, 0, 5);
    // For a volume, Update registers a caster and looks up its shadow mesh by key at once.
    // CubeCaster has already made that mesh, so the entry must hold the very same pointer.
    shadow->Update(hull);
    volume->ExtrusionLength(3.5f);
    ASSERT_EQ(1u, volume->_Casters().size());
    EXPECT_EQ(hull, volume->_Casters()[0].caster);
    EXPECT_EQ(m_meshes[0], volume->_Casters()[0].mesh);
    EXPECT_EQ(0u, volume->_Casters()[0].reserved);
    EXPECT_EQ(sun, volume->Light(0));
    EXPECT_EQ(100u, volume->Intensity());
    EXPECT_FLOAT_EQ(3.5f, volume->ExtrusionLength());
    // The count must stay at 1: Ignore does not take a registered caster out of the list.
    volume->Ignore(hull);
    EXPECT_EQ(1u, volume->_Casters().size());
    // Registered twice, extruded twice.
    volume->Update(hull);
    EXPECT_EQ(2u, volume->_Casters().size());

    // The copy takes over the length, the intensity and the light, but starts without casters, so
    // they have to be registered with it anew.
    auto* clone = dynamic_cast<CShadowVolume*>(volume->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_FLOAT_EQ(3.5f, clone->ExtrusionLength());
    EXPECT_EQ(100u, clone->Intensity());
    EXPECT_EQ(1u, clone->LightNumber());
    EXPECT_TRUE(clone->_Casters().empty());

    // A null caster must throw before the list is touched; the count of 2 afterwards shows that no
    // half-made entry was left behind.
    const SCaught none = Catch([&] { volume->Update(nullptr); });
    EXPECT_TRUE(none.thrown);
    EXPECT_EQ(2u, volume->_Casters().size());
}

TEST_F(ShadowVolumeTest, TheKeyIsTheNamesUpToTheRootAndAMissingMeshComesBackEmpty)
{
    CTransformationNode* ship = Node("Ship", 0, 0, 5);
    CRecordingObject* hull = Quad("Hull", ship);
    // Two nodes deep, to show that the key joins the object's own name and then each parent's,
    // from the inside out, leaving out the root.
    CRecordingObject* sail = Quad("Sail", Node("Mast", 0, 2, 0, ship));
    EXPECT_EQ("HullShip", CShadowVolume::_ShadowMeshKey(*hull));
    EXPECT_EQ("SailMastShip", CShadowVolume::_ShadowMeshKey(*sail));
    EXPECT_EQ("Floor", CShadowVolume::_ShadowMeshKey(*Quad("Floor", Root())));

    CResrcUserMesh* kept = ShadowMesh("HullShip", ShadowCubeCorners(1.0f), ShadowCubeTriangles());
    CShadowVolume* volume = Volume();
    volume->AddLight(Sun("Sun", CVector(-1, -1, -1, 0)));
    volume->Update(hull);
    volume->Update(sail);
    ASSERT_EQ(2u, volume->_Casters().size());
    EXPECT_EQ(kept, volume->_Casters()[0].mesh);
    // Nobody made a mesh for the sail, so Update had one created under its key with no vertices
    // and no indices. The entry is never without a mesh, and Apply needs no special case for it
    // here.
    CResrcUserMesh* made = volume->_Casters()[1].mesh;
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("SailMastShip", made->ResrcName());
    EXPECT_EQ(0u, made->VertexNumber());
    EXPECT_EQ(0u, made->IndexNumber());

    // The log holds every draw so far. Remembering its length lets the comparison below look only
    // at what this Apply adds.
    const std::size_t draws = Device().indexedDraws.size();
    // The hull's silhouette has 36 indices, so 12 triangles, and each volume is drawn in two
    // passes: 2 * 12 = 24. With no objects passed there are no receivers' boxes to add.
    EXPECT_EQ(24u, volume->Apply(0, nullptr));
    // The counts in a batch are running totals of the shared buffers, not sizes. A batch that adds
    // nothing therefore repeats the totals of the one before it.
    const auto& batches = volume->_LastBatches();
    ASSERT_EQ(2u, batches.size());
    EXPECT_EQ(12, batches[0].vertexCount);
    EXPECT_EQ(36, batches[0].indexCount);
    // The empty mesh adds a batch without triangles, and nothing is drawn for it.
    EXPECT_EQ(12, batches[1].vertexCount);
    EXPECT_EQ(36, batches[1].indexCount);
    using SDraw = CCountingDevice::SIndexedDraw;
    // The fields are first vertex, vertex count, first index and triangle count. The two equal
    // entries are the two stencil passes over the hull.
    EXPECT_EQ((std::vector<SDraw>{{0, 12, 0, 12}, {0, 12, 0, 12}}),
              std::vector<SDraw>(Device().indexedDraws.begin() + draws, Device().indexedDraws.end()));
}

// Lit along a body diagonal a closed cube shows three faces to the light: the six edges around them are its
// silhouette, and each of their six corners is written once, with its extruded copy.
TEST_F(ShadowVolumeTest, ACubeLitAlongADiagonalHasSixSilhouetteEdges)
{
    // A quarter turn about z, so that the light must be brought into the cube's own space. No
    // component of the directions below becomes zero by it, so exactly three faces stay lit in
    // every case.
    CMatrix4x3 turn;
    turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
    CRecordingObject* cube = Quad("Cube", Node("CubeNode", 1, 2, 6, nullptr, turn));
    ShadowMesh("CubeCubeNode", ShadowCubeCorners(1.0f), ShadowCubeTriangles());
    CShadowVolume* volume = Volume();
    const struct
    {
        const char* what;
        CVector direction;
        // Six corners, each with its extruded copy, make 12 vertices. Six edges, each a quad of
        // two triangles, make 6 * 2 * 3 = 36 indices.
        int vertices, indices;
    } cases[] = {
        {"three faces lit", CVector(-1, -1, -1, 0), 12, 36},
        {"three other faces lit", CVector(1, -1, 1, 0), 12, 36},
        {"three faces lit, off the diagonal", CVector(0.3f, 1, -0.6f, 0), 12, 36},
    };
    // The lights are all made up front under the names L0, L1 and L2, but only one at a time is
    // given to the volume.
    std::vector<CDirectionalLight*> lights;
    for (const auto& c : cases)
        lights.push_back(Sun(("L" + std::to_string(lights.size())).c_str(), c.direction));
    volume->Update(cube);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        // The light of the case before has to go first, or there would be two batches and the
        // totals would add up.
        if (i > 0)
            volume->RemoveLight(lights[i - 1]);
        volume->AddLight(lights[i]);
        // Both passes count: 2 * 36 / 3 = 24 triangles.
        EXPECT_EQ(unsigned(2 * cases[i].indices / 3), volume->Apply(0, nullptr));
        ASSERT_EQ(1u, volume->_LastBatches().size());
        const CShadowVolume::SBatch& batch = volume->_LastBatches()[0];
        EXPECT_EQ(cases[i].vertices, batch.vertexCount);
        EXPECT_EQ(cases[i].indices, batch.indexCount);
        // The silhouette stays in the cube's own space, so the batch must carry the node's
        // transform to put it in the world.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(cube->_ParentNode()->FinalTrfm().m[r][k], batch.world.m[r][k]);
    }
}

TEST_F(ShadowVolumeTest, EachLightAndCasterIsABatchAndSkinnedCastersAreInWorldSpace)
{
    // A quarter turn about y and a place away from the origin, so that the node's transform cannot
    // be mistaken for the identity.
    CMatrix4x3 turn;
    turn.m[0][0] = 0, turn.m[0][2] = 1, turn.m[2][0] = -1, turn.m[2][2] = 0;
    CRecordingObject* cube = Quad("Cube", Node("CubeNode", 3, -1, 7, nullptr, turn));
    ShadowMesh("CubeCubeNode", ShadowCubeCorners(1.0f), ShadowCubeTriangles());
    auto* skin = new CVolumeSkinnedCaster("Skin", Node("SkinNode", -2, 0, 4), 0xFFFFFFFF, CVector(1, 1, 1, 0));
    ShadowMesh("SkinSkinNode", ShadowCubeCorners(1.0f), ShadowCubeTriangles());
    CShadowVolume* volume = Volume();
    volume->AddLight(Sun("Sun", CVector(-1, -1, -1, 0)));
    volume->AddLight(Sun("Moon", CVector(1, -1, 1, 0)));
    volume->Update(cube);
    volume->Update(skin);
    // Two lights by two casters are four volumes of 12 triangles, each drawn twice.
    EXPECT_EQ(4u * 24u, volume->Apply(0, nullptr));
    const auto& batches = volume->_LastBatches();
    ASSERT_EQ(4u, batches.size());
    const CMatrix4x4 identity;
    // The order shows how the batches are made: all casters for the first light, then all casters
    // for the second. The cube takes its node's transform, and the skinned caster the identity,
    // though its node is moved too.
    const D3DMATRIX* wanted[] = {&cube->_ParentNode()->FinalTrfm(), &identity, &cube->_ParentNode()->FinalTrfm(),
                                 &identity};
    for (int b = 0; b < 4; ++b)
    {
        // Running totals again: the fourth batch ends at vertex 48 and index 144.
        EXPECT_EQ(12 * (b + 1), batches[b].vertexCount) << b;
        EXPECT_EQ(36 * (b + 1), batches[b].indexCount) << b;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(wanted[b]->m[r][k], batches[b].world.m[r][k]) << b << " " << r << k;
    }
}

// A caster or a light deleted while the volume holds it extrudes nothing more; the others go on.
TEST_F(ShadowVolumeTest, ACasterOrALightThatEndsIsPassedOver)
{
    CRecordingObject* cube = Quad("Cube", Node("CubeNode", 3, -1, 7));
    ShadowMesh("CubeCubeNode", ShadowCubeCorners(1.0f), ShadowCubeTriangles());
    CTransformationNode* otherNode = Node("OtherNode", -2, 0, 4);
    CRecordingObject* other = Quad("Other", otherNode);
    ShadowMesh("OtherOtherNode", ShadowCubeCorners(1.0f), ShadowCubeTriangles());
    CShadowVolume* volume = Volume();
    CDirectionalLight* moon = Sun("Moon", CVector(1, -1, 1, 0));
    volume->AddLight(Sun("Sun", CVector(-1, -1, -1, 0)));
    volume->AddLight(moon);
    volume->Update(cube);
    volume->Update(other);
    EXPECT_EQ(4u * 24u, volume->Apply(0, nullptr));

    // Deleting the node takes its caster with it. The volume's entry stays in the list with a null
    // caster, so the other entries keep their places.
    World().DeleteObject(otherNode);
    World().DeleteObject(moon);
    ASSERT_EQ(2u, volume->_Casters().size());
    EXPECT_EQ(nullptr, volume->_Casters()[1].caster);
    // One light and one caster are left of two each, so a single volume remains: 2 * 12 triangles.
    EXPECT_EQ(24u, volume->Apply(0, nullptr));
    ASSERT_EQ(1u, volume->_LastBatches().size());
    EXPECT_EQ(0, std::memcmp(&cube->_ParentNode()->FinalTrfm(), &volume->_LastBatches()[0].world, sizeof(D3DMATRIX)));
}

TEST_F(ShadowVolumeTest, ReceiversGetBoxesAndTheResultCountsVolumesTwice)
{
    CRecordingObject* cube = CubeCaster("Cube", 0, 0, 6);
    CRecordingObject* ground = Quad("Ground", Node("GroundNode", 0, -3, 6), 0xFFFFFFFF, CVector(4, 4, 0.1f, 0));
    CRecordingObject* wall = Quad("Wall", Node("WallNode", 0, 0, 12), 0xFFFFFFFF, CVector(4, 4, 0.1f, 0));
    CRecordingObject* bystander = Quad("Bystander", Node("BystanderNode", 3, 0, 6));
    ground->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_RECEIVES_SHADOWS);
    wall->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_RECEIVES_SHADOWS);
    // Casts shadows but does not receive them, and it was never given to Update. It must get
    // neither a box nor a volume, although it is among the objects passed to Apply.
    bystander->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_CASTS_SHADOWS);
    World().Update();
    CShadowVolume* volume = Volume();
    volume->AddLight(Sun("Sun", CVector(-1, -1, -1, 0)));
    CVisible3DObject* objects[] = {ground, bystander, wall};

    // Without casters, or inactive, nothing is drawn and no state is written.
    const std::size_t writes = Device().writes.size(), drawn = Device().indexedDraws.size();
    // The volume already has a light here, so it is the empty list of casters that makes Apply
    // return early.
    EXPECT_EQ(0u, volume->Apply(3, objects));
    volume->Update(cube);
    volume->Active(false);
    EXPECT_EQ(0u, volume->Apply(3, objects));
    EXPECT_EQ(writes, Device().writes.size());
    EXPECT_EQ(drawn, Device().indexedDraws.size());
    volume->Active(true);

    // Lighting is put into a known state before the log's length is taken, so this write is not
    // counted and the volume has something to switch off and restore.
    RenderDevice()->SetRenderState(D3DRS_LIGHTING, TRUE);
    const std::size_t before = Device().writes.size(), draws = Device().indexedDraws.size();
    // The cube's 12 triangles in two passes, then 12 for each of the two receivers: 48 in all. The
    // bystander adds none.
    EXPECT_EQ(2u * 12u + 2u * 12u, volume->Apply(3, objects));
    using SDraw = CCountingDevice::SIndexedDraw;
    // Both volume passes, then the two receivers' boxes: 16 vertices and 24 triangles after the volume's.
    EXPECT_EQ((std::vector<SDraw>{{0, 12, 0, 12}, {0, 12, 0, 12}, {12, 16, 36, 24}}),
              std::vector<SDraw>(Device().indexedDraws.begin() + draws, Device().indexedDraws.end()));
    EXPECT_EQ(0x42u, Device().vertexShaders.back());
    EXPECT_EQ(16u, Device().streamStrides.back());
    // 65793 is 0x010101, so the product repeats the intensity in red, green and blue: 128 gives
    // 0x808080.
    const DWORD factor = 128 * 65793u;
    const std::vector<SStateWrite> all(Device().writes.begin() + before, Device().writes.end());
    // The order is part of the contract. Zero and one as blend factors keep the volumes from
    // changing any colour while one pass counts up and the other, with the culling reversed,
    // counts down. Then the boxes are drawn without a depth test where the stencil is not zero,
    // multiplying the picture by the factor: 192 becomes about 96. Zeroing the stencil as they
    // pass keeps overlapping boxes from darkening a pixel twice. The last ten writes put states
    // back, lighting at the very end.
    const std::vector<SStateWrite> expected = {{kVolumeRenderState, D3DRS_LIGHTING, FALSE},
                                               {kVolumeRenderState, D3DRS_SRCBLEND, D3DBLEND_ZERO},
                                               {kVolumeRenderState, D3DRS_DESTBLEND, D3DBLEND_ONE},
                                               {kVolumeRenderState, D3DRS_ALPHABLENDENABLE, TRUE},
                                               {kVolumeRenderState, D3DRS_STENCILENABLE, TRUE},
                                               {kVolumeRenderState, D3DRS_ZWRITEENABLE, FALSE},
                                               {kVolumeRenderState, D3DRS_ZBIAS, 1},
                                               {kVolumeRenderState, D3DRS_STENCILPASS, D3DSTENCILOP_INCR},
                                               {kVolumeRenderState, D3DRS_CULLMODE, D3DCULL_CW},
                                               {kVolumeRenderState, D3DRS_STENCILPASS, D3DSTENCILOP_DECR},
                                               {kVolumeRenderState, D3DRS_CULLMODE, D3DCULL_CCW},
                                               {kVolumeRenderState, D3DRS_STENCILREF, 0},
                                               {kVolumeRenderState, D3DRS_STENCILPASS, D3DSTENCILOP_ZERO},
                                               {kVolumeRenderState, D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
                                               {kVolumeRenderState, D3DRS_ZENABLE, FALSE},
                                               {kVolumeRenderState, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
                                               {kVolumeRenderState, D3DRS_TEXTUREFACTOR, factor},
                                               {0, D3DTSS_COLORARG1, D3DTA_TFACTOR},
                                               {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                                               {kVolumeRenderState, D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
                                               {kVolumeRenderState, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
                                               {kVolumeRenderState, D3DRS_ALPHABLENDENABLE, FALSE},
                                               {kVolumeRenderState, D3DRS_STENCILENABLE, FALSE},
                                               {kVolumeRenderState, D3DRS_ZWRITEENABLE, TRUE},
                                               {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                               {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                                               {kVolumeRenderState, D3DRS_ZBIAS, 0},
                                               {kVolumeRenderState, D3DRS_ZENABLE, TRUE},
                                               {kVolumeRenderState, D3DRS_LIGHTING, TRUE}};
    EXPECT_EQ(expected, all);

    // With lighting already off it is neither switched off nor on.
    RenderDevice()->SetRenderState(D3DRS_LIGHTING, FALSE);
    const std::size_t unlit = Device().writes.size();
    // Above the range of a byte. Multiplied as it is, 511 would give 0x20100FF and spill from one
    // channel into the next; the factor expected below is that of 255.
    volume->Intensity(0x1FF);
    volume->Apply(1, objects);
    const std::vector<SStateWrite> second(Device().writes.begin() + unlit, Device().writes.end());
    for (const SStateWrite& w : second)
        EXPECT_FALSE(w.stage == kVolumeRenderState && w.type == D3DRS_LIGHTING);
    EXPECT_NE(second.end(),
              std::find(second.begin(), second.end(), SStateWrite{kVolumeRenderState, D3DRS_TEXTUREFACTOR, 0xFFFFFFu}));
}

TEST_F(ShadowVolumeTest, MadeByTypeIdAndReadFromASceneWithoutALength)
{
    CDirectionalLight* sun = Sun("Sun", CVector(0, -1, 0, 0));
    const CVector center(1, 2, 3, 1), extent(4, 5, 6, 0);
    // The record only points to the centre and the extent, so both must live until CreateObject
    // has returned.
    const NGantrova::SCreateShadow record{Root(), &center, &extent};
    CShadowVolume* made = nullptr;
    const SCaught making = Catch(
        [&] {
            made = dynamic_cast<CShadowVolume*>(World().CreateObject("shadow", NGantrova::RTTI_SHADOWVOLUME, &record));
        });
    ASSERT_FALSE(making.thrown) << making.id << " " << making.info;
    ASSERT_NE(nullptr, made);
    // All that the record gave must arrive, while the flags start at 0 and the length at its
    // default.
    EXPECT_EQ(Root(), made->_ParentNode());
    EXPECT_TRUE(VectorNear(made->_Center(), center));
    EXPECT_TRUE(VectorNear(made->_SpcExt(), extent));
    EXPECT_EQ(0u, made->Flags());
    EXPECT_FLOAT_EQ(50.0f, made->ExtrusionLength());

    made->AddLight(sun);
    made->Intensity(100);
    made->ExtrusionLength(3.5f);
    const SCaught saving = Catch([&] { World().SaveScene("volume.xml", Root()); });
    ASSERT_FALSE(saving.thrown) << saving.info;
    // The scene is emptied before it is read, so whatever is found afterwards came from the file.
    // The pointers made and sun must not be used from here on.
    World().Reset();
    const SCaught loading = Catch([&] { World().LoadScene("volume.xml", Root()); });
    ASSERT_FALSE(loading.thrown) << loading.info;
    auto* loaded = dynamic_cast<CShadowVolume*>(World().FindObject("shadow", nullptr, NGantrova::RTTI_SHADOWVOLUME));
    ASSERT_NE(nullptr, loaded);
    // The 100 set before saving does not come back: the volume read from the file has the default
    // intensity.
    EXPECT_EQ(128u, loaded->Intensity());
    EXPECT_TRUE(VectorNear(loaded->_SpcExt(), extent));
    ASSERT_EQ(1u, loaded->LightNumber());
    // The light is compared with the one found by name, since reading the scene makes a new object
    // and the volume must refer to that one.
    EXPECT_EQ(World().FindObject("Sun", nullptr, NGantrova::RTTI_DIRECTIONALLIGHT), loaded->Light(0));
    // Files keep no length: the volume read back extrudes by 0 until it is given one.
    EXPECT_FLOAT_EQ(0.0f, loaded->ExtrusionLength());
    EXPECT_TRUE(loaded->_Casters().empty());
}

// The shared buffers hold 32,768 vertices and 65,536 indices. Each scattered triangle is a silhouette of its own:
// 6 vertices and 18 indices. Once the next volume could overflow no more volumes are added, and the receivers'
// boxes go in while they fit.
TEST_F(ShadowVolumeTest, VolumesThatWouldOverflowTheSharedBuffersAreLeftOut)
{
    CRecordingObject* ground = Quad("Ground", Node("GroundNode", 0, 0, 9), 0xFFFFFFFF, CVector(4, 4, 0.1f, 0));
    ground->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_RECEIVES_SHADOWS);
    CRecordingObject* small = CubeCaster("Small", 0, 0, 4);
    CRecordingObject* big = Quad("Big", Node("BigNode", 0, 0, 5));
    CRecordingObject* huge = Quad("Huge", Node("HugeNode", 0, 0, 5));
    // 2000 triangles give 12,000 vertices and 36,000 indices, so two of them fit the vertices but
    // need 72,000 indices.
    ScatteredTriangles("BigBigNode", 2000);
    // 3640 triangles give 21,840 vertices and 65,520 indices. The 16 indices left are too few for
    // even one receiver's box, which takes 36.
    ScatteredTriangles("HugeHugeNode", 3640);
    World().Update();
    CVisible3DObject* objects[] = {ground};
    const struct
    {
        const char* what;
        std::vector<CRecordingObject*> casters;
        // The running index total after each batch that is expected to go in. In the first case
        // the small cube is left out too, though its 36 indices would fit: adding stops at the
        // first volume that does not.
        std::vector<std::int32_t> indices;
        bool box;
    } cases[] = {
        {"the second big one would overflow the indices", {big, big, small}, {36000}, true},
        {"one that does not fit alone", {huge, big}, {65520}, false},
        {"a small one first", {small, big, big}, {36, 36036}, true},
        {"everything fits", {big, small}, {36000, 36036}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made on the stack, so each case starts with a volume without casters or lights, and it
        // is gone before the next one is made.
        CShadowVolume volume("Volume", Root(), CVector(0, 0, 5, 1), CVector(10, 10, 10, 0));
        // The light leans a little but still runs along +z, so every triangle faces it and all
        // three of its edges are extruded. The case's index keeps the names of the lights apart.
        volume.AddLight(Sun(("Sun" + std::to_string(&c - cases)).c_str(), CVector(0.1f, 0.2f, 1, 0)));
        for (CRecordingObject* caster : c.casters)
            volume.Update(caster);
        const std::size_t draws = Device().indexedDraws.size();
        const unsigned drawn = volume.Apply(1, objects);
        std::vector<std::int32_t> indices;
        for (const CShadowVolume::SBatch& batch : volume._LastBatches())
        {
            indices.push_back(batch.indexCount);
            EXPECT_LE(batch.vertexCount, 32768);
        }
        EXPECT_EQ(c.indices, indices);
        // The last total covers all batches. With 36,036 indices that is 12,012 triangles, drawn
        // twice, plus 12 for the box: 24,036.
        const unsigned volumeTriangles = unsigned(c.indices.back() / 3);
        EXPECT_EQ(2 * volumeTriangles + (c.box ? 12u : 0u), drawn);
        const std::vector<CCountingDevice::SIndexedDraw> made(Device().indexedDraws.begin() + draws,
                                                              Device().indexedDraws.end());
        // Each batch is drawn on its own in both passes, while the boxes take one draw at most.
        ASSERT_EQ(2 * c.indices.size() + (c.box ? 1 : 0), made.size());
        if (c.box)
        {
            EXPECT_EQ(12u, made.back().primitives);
        }
        for (const auto& draw : made)
        {
            // The reach of every draw is checked against the buffers' ends, boxes included, as the
            // totals alone would not show a draw that starts too late.
            EXPECT_LE(draw.minIndex + draw.vertices, 32768u);
            EXPECT_LE(draw.startIndex + 3 * draw.primitives, 65536u);
        }
    }
}

// A cube half a unit above the ground, lit from above, behind and to the left: the ground is darkened to i/255
// where the cube stands between it and the light, as the test works it out, and nowhere else.
TEST_F(ShadowVolumeTest, TheGroundIsDarkenedWhereTheCubesShadowFalls)
{
    const D3DCOLOR groundColour = 0xFFC0A060;
    // The cube's underside is at y = -1.5 and the ground at -2, so the shadow does not begin right
    // beneath the cube.
    const float cube[3] = {0, -1, 8}, half = 0.5f, groundY = -2;
    // Falling by 1 shifts the shadow by 0.6 in x and -0.5 in z. The underside, 0.5 above the
    // ground, is cast 0.3 and -0.25 away, and the top, 1.5 above it, 0.9 and -0.75.
    const float light[3] = {0.6f, -1, -0.5f};
    CMatrix4x3 flat;
    // A quarter turn about x that lays the quad down: its y axis runs along the world's z, and the
    // side that faced -z now faces up.
    flat.m[1][1] = 0, flat.m[1][2] = 1, flat.m[2][1] = -1, flat.m[2][2] = 0;
    CRecordingObject* ground =
        Quad("Ground", Node("GroundNode", 0, groundY, 9, nullptr, flat), groundColour, CVector(5, 5, 0.1f, 0));
    ground->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_RECEIVES_SHADOWS);
    auto* box = new CShadowCube("Cube", Node("CubeNode", cube[0], cube[1], cube[2]), half, 0xFF3060E0);
    ShadowMesh("CubeCubeNode", ShadowCubeCorners(half), ShadowCubeTriangles());
    CShadowVolume* volume = Volume(CVector(0, -1, 9, 1), CVector(8, 3, 8, 0));
    volume->AddLight(Sun("Sun", CVector(light[0], light[1], light[2], 0)));
    volume->Intensity(100);
    volume->Update(box);
    // In the world's box tree the volume is applied to the objects it meets that were drawn, once a frame.
    World().Update();
    // The stencil must start at 0, since the passes only count up and down from what is there and
    // every pixel left non-zero is darkened.
    RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    m_renderer->Render(m_camera);
    const std::vector<D3DCOLOR> pixels = BackBufferPixels();

    // The check gets the same cube, light and intensity as the volume but goes by geometry alone.
    // At 100 the ground's red of 192 should drop to about 75.
    const SGroundSeen seen = CheckGroundShadow(pixels, groundColour, groundY, cube, half, light, 100);
    // Lower bounds on the pixels compared, so that the test cannot pass with no shadow, or hardly
    // any ground, in the picture.
    EXPECT_GT(seen.shadowed, 20);
    EXPECT_GT(seen.lit, 1000);
    // Above the horizon nothing is drawn, and nothing darkened.
    EXPECT_EQ(0u, pixels[20 * 320 + 160] & 0xFFFFFF);
    KeepPicture("shadow-volume.png", 320, 240, pixels, seen.failed);
}
} // namespace
