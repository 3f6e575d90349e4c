// The reflector: its face bits, its cube map, which faces it renders for the frame's camera, what it puts back
// after rendering them (also when the scene throws), the temporary camera's name, the picture in a face, and
// its creator, element and file.
#include "Reflector.h"
#include "CreationRecords.h"
#include "Graphics.h"
#include "Mesh.h"
#include "ModifierFixture.h"
#include "ResrcRenderTarget.h"
#include "VolumeFog.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t kAllFaces = CReflector::FACE_MASK;

unsigned ReflectorChildren(const CTransformationNode& node)
{
    unsigned count = 0;
    for (const CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
        ++count;
    return count;
}

// Rows x, y and z of a turn that makes the node look along the axis.
CMatrix4x3 ReflectorLooking(float x, float z)
{
    CMatrix4x3 turn;
    turn.m[0][0] = z, turn.m[0][2] = -x;
    turn.m[2][0] = x, turn.m[2][2] = z;
    return turn;
}

class ReflectorTest : public ModifierTest
{
protected:
    void SetUp() override
    {
        ModifierTest::SetUp();
        m_target = Quad("Ball", Node("BallNode", 0, 0, 5));
    }

    CReflector* Mirror(std::uint32_t faces = kAllFaces)
    {
        return new CReflector("Mirror", m_target, CVector(10, 10, 10, 0), faces);
    }

    // What the cube map's rendering must leave as it found it.
    struct SState
    {
        IDirect3DSurface8* target;
        IDirect3DSurface8* depth;
        CMatrix4x4 view;
        CMatrix4x4 projection;
        CCamera* camera;
        unsigned rootChildren;
        std::size_t names;
        unsigned objects;
    };
    SState State()
    {
        SState s{};
        IDirect3DDevice8* device = RenderDevice();
        CDXAutoPtrDirect3DSurface8 target, depth;
        device->GetRenderTarget(target.Out());
        device->GetDepthStencilSurface(depth.Out());
        s.target = target.Get();
        s.depth = depth.Get();
        s.view = *m_renderer->ViewMatrix();
        s.projection = *m_renderer->ProjectionMatrix();
        s.camera = m_renderer->LastCamera();
        s.rootChildren = ReflectorChildren(*Root());
        s.names = World()._Names().size();
        s.objects = World()._ObjectCount();
        return s;
    }
    static void ExpectSame(const SState& before, const SState& after)
    {
        EXPECT_EQ(before.target, after.target);
        EXPECT_EQ(before.depth, after.depth);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_EQ(before.view.m[r][c], after.view.m[r][c]) << r << ", " << c;
                EXPECT_EQ(before.projection.m[r][c], after.projection.m[r][c]) << r << ", " << c;
            }
        EXPECT_EQ(before.camera, after.camera);
        EXPECT_EQ(before.rootChildren, after.rootChildren);
        EXPECT_EQ(before.names, after.names);
        EXPECT_EQ(before.objects, after.objects);
    }

    // A face of the cube map as 0x00RRGGBB words, copied out of the render texture.
    static std::vector<D3DCOLOR> Face(CResrcRenderTarget& cube, D3DCUBEMAP_FACES face, unsigned edge)
    {
        std::vector<D3DCOLOR> pixels(edge * edge);
        IDirect3DDevice8* device = RenderDevice();
        CDXAutoPtrDirect3DSurface8 surface;
        EXPECT_EQ(D3D_OK, cube.CubeTexture()->GetCubeMapSurface(face, 0, surface.Out()));
        CDXAutoPtrDirect3DSurface8 copy;
        EXPECT_EQ(D3D_OK, device->CreateImageSurface(edge, edge, D3DFMT_R5G6B5, copy.Out()));
        EXPECT_EQ(D3D_OK, device->CopyRects(surface.Get(), nullptr, 0, copy.Get(), nullptr));
        D3DLOCKED_RECT locked{};
        if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return pixels;
        for (unsigned y = 0; y < edge; ++y)
            for (unsigned x = 0; x < edge; ++x)
            {
                std::uint16_t word = 0;
                std::memcpy(&word, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 2, 2);
                const unsigned r = (word >> 11) & 31, g = (word >> 5) & 63, b = word & 31;
                pixels[y * edge + x] = (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
            }
        copy->UnlockRect();
        return pixels;
    }

    CRecordingObject* m_target = nullptr;
};

TEST_F(ReflectorTest, ItHangsBesideItsTargetWithACubeMapOfTheDynamicTextureSize)
{
    CReflector* mirror = new CReflector("Mirror", m_target, CVector(3, 4, 5, 0), 0x80000);
    EXPECT_TRUE(mirror->WhoAreYou(NGantrova::RTTI_REFLECTOR));
    EXPECT_TRUE(mirror->WhoAreYou(NGantrova::RTTI_BASEMODIFIER));
    EXPECT_FALSE(mirror->WhoAreYou(NGantrova::RTTI_PROJECTOR));
    EXPECT_EQ(m_target->_ParentNode(), mirror->_ParentNode());
    EXPECT_EQ(m_target, mirror->_Target());
    EXPECT_TRUE(VectorNear(mirror->_Center(), m_target->_Center()));
    EXPECT_TRUE(VectorNear(mirror->_SpcExt(), CVector(3, 4, 5, 0)));
    EXPECT_TRUE(VectorNear(mirror->TrfmSpcExt(), CVector(3, 4, 5, 0)));
    EXPECT_EQ(4, mirror->TextureOp()->Op());

    CResrcRenderTarget* cube = mirror->_CubeMap();
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Mirror.cm", cube->ResrcName());
    EXPECT_TRUE(cube->IsCube());
    EXPECT_EQ(D3DFMT_R5G6B5, cube->Format());
    const unsigned edge = m_graphics->_DynTexRes();
    EXPECT_EQ(edge, cube->Width());
    EXPECT_EQ(edge, cube->Height());
    D3DSURFACE_DESC depth{};
    ASSERT_EQ(D3D_OK, m_graphics->_DB16()->GetDesc(&depth));
    EXPECT_EQ(edge, depth.Width);
    EXPECT_EQ(edge, depth.Height);

    // The box follows the target's world centre, with the extent given.
    World().Update();
    EXPECT_TRUE(VectorNear(mirror->Position(), CVector(0, 0, 5, 1)));
    EXPECT_TRUE(VectorNear(mirror->TrfmSpcExt(), CVector(3, 4, 5, 0)));
}

TEST_F(ReflectorTest, SetFacesChangesOnlyTheFaceBits)
{
    CReflector* mirror = new CReflector("Mirror", m_target, CVector(10, 10, 10, 0), 0x80001 | 0x048);
    struct SCase
    {
        unsigned mask;
        std::uint32_t flags;
    } cases[] = {{0x1F8, 0x801F9}, {0, 0x80001}, {0x020, 0x80021}, {0xFFFFFFFF, 0x801F9}};
    for (const SCase& c : cases)
    {
        mirror->SetFaces(c.mask);
        EXPECT_EQ(c.flags, mirror->Flags()) << std::hex << c.mask;
    }
}

TEST_F(ReflectorTest, WithoutItsTargetAmongTheObjectsItDrawsNothing)
{
    CReflector* mirror = Mirror();
    CRecordingObject* other = Quad("Other", Node("OtherNode", 2, 0, 5));
    // The frame sets the renderer's camera; the reflector's box in the tree meets the target there.
    Frame();
    m_target->records.clear();
    CVisible3DObject* objects[] = {other};
    const int changes = Device().targetChanges;
    EXPECT_EQ(0u, mirror->Apply(1, objects));
    EXPECT_EQ(0u, mirror->Apply(0, objects));
    EXPECT_EQ(changes, Device().targetChanges);
    EXPECT_TRUE(other->records.empty());
    EXPECT_TRUE(m_target->records.empty());
}

// A target deleted while the reflector names it leaves a reflector that follows and draws nothing, and saves no
// target.
TEST_F(ReflectorTest, ATargetThatEndsLeavesItDoingNothing)
{
    CReflector* mirror = Mirror();
    CRecordingObject* other = Quad("Other", Node("OtherNode", 2, 0, 5));
    Frame();
    const CVector centre = mirror->_AABB().Center();
    // The reflector hangs under the target's node, which stays.
    World().DeleteObject(m_target);
    m_target = nullptr;
    EXPECT_EQ(nullptr, mirror->_Target());
    World().Update();
    EXPECT_TRUE(VectorNear(centre, mirror->_AABB().Center()));
    other->records.clear();
    const int changes = Device().targetChanges;
    Frame();
    CVisible3DObject* objects[] = {other};
    EXPECT_EQ(0u, mirror->Apply(1, objects));
    EXPECT_EQ(changes, Device().targetChanges);
    EXPECT_EQ(std::string::npos, ObjectsSavedText(*mirror).find("Target")) << ObjectsSavedText(*mirror);
}

// A face is rendered when its bit is set and the frame's camera, a quarter turn wide, does not look into it:
// one render-target change for each, and one more to put the frame's target back.
TEST_F(ReflectorTest, TheFacesTheCameraLooksIntoAreLeftOut)
{
    CReflector* mirror = Mirror();
    auto* sideways =
        new CCamera("Sideways", Node("SideEye", 0, 0, 0, nullptr, ReflectorLooking(1, 0)), 100.0f, 0.75f, kQuarterTurn);
    using R = CReflector;
    struct SCase
    {
        const char* camera;
        std::uint32_t faces;
        int rendered;
    } cases[] = {
        {"along +z", kAllFaces, 5},
        {"along +z", R::FACE_POSITIVE_Z, 0},
        {"along +z", R::FACE_NEGATIVE_Z, 1},
        {"along +z", R::FACE_POSITIVE_X | R::FACE_NEGATIVE_Y | R::FACE_POSITIVE_Z, 2},
        {"along +z", 0, 0},
        {"along +x", kAllFaces, 5},
        {"along +x", R::FACE_POSITIVE_X, 0},
        {"along +x", R::FACE_POSITIVE_Z | R::FACE_NEGATIVE_X, 2},
    };
    World().Update();
    CVisible3DObject* objects[] = {m_target};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.camera) + " faces " + std::bitset<9>(c.faces).to_string());
        CCamera* camera = std::string(c.camera) == "along +z" ? m_camera : sideways;
        m_renderer->Render(camera);
        mirror->SetFaces(c.faces);
        m_target->records.clear();
        Device().targetChanges = 0;
        EXPECT_EQ(2u, mirror->Apply(1, objects));
        EXPECT_EQ(c.rendered + 1, Device().targetChanges);
        // The target is drawn once more, with camera-space reflection vectors turned into world directions.
        ASSERT_EQ(1u, m_target->records.size());
        const SRenderModifier& record = m_target->records[0];
        EXPECT_EQ(0x30000u, record.texCoordIndexFlags);
        EXPECT_EQ(3u, record.textureTransformFlags);
        EXPECT_TRUE(record.useTextureStage);
        const CMatrix4x4& inverse = *m_renderer->InverseViewMatrix();
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(r == 3 && col < 3 ? 0.0f : inverse.m[r][col], record.textureMatrix.m[r][col]);
        EXPECT_EQ(m_renderer->LastCamera(), camera);
    }
}

TEST_F(ReflectorTest, TheDeviceAndTheRendererAreGivenBackAlsoWhenTheSceneThrows)
{
    CReflector* mirror = Mirror();
    CRecordingObject* thrower = Quad("Thrower", Node("Beside", 4, 0, 5));
    CVisible3DObject* objects[] = {m_target};
    Frame();
    for (bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "throwing" : "plain");
        thrower->throwWhenDrawn = throws;
        const SState before = State();
        const int draws = thrower->litDraws;
        const SCaught caught = Catch([&] { mirror->Apply(1, objects); });
        EXPECT_EQ(throws, caught.thrown);
        EXPECT_GT(thrower->litDraws, draws);
        ExpectSame(before, State());
        EXPECT_EQ(nullptr, World().FindObject("CameraNode", nullptr, NGantrova::RTTI_TRANSFORMATIONNODE));
    }
    thrower->throwWhenDrawn = false;
}

TEST_F(ReflectorTest, ANodeNamedCameraNodeUnderTheRootDoesNotStopIt)
{
    CReflector* mirror = Mirror();
    new CTransformationNode("CameraNode", Root(), CMatrix4x3(), CMatrix4x3());
    new CTransformationNode("CameraNode1", Root(), CMatrix4x3(), CMatrix4x3());
    Frame();
    CVisible3DObject* objects[] = {m_target};
    const SState before = State();
    Device().targetChanges = 0;
    const SCaught caught = Catch([&] { mirror->Apply(1, objects); });
    EXPECT_FALSE(caught.thrown) << caught.info;
    EXPECT_EQ(6, Device().targetChanges);
    ExpectSame(before, State());
}

// Quads 5 to the +x side of the target, the cube map's +x face looking at them as Direct3D lays the face out (up
// +y, right −z): red straight ahead in the middle of the face, green 2.5 higher a quarter of the face above the
// middle, blue 2.5 toward −z a quarter to the right; nothing of them in the middle of the −x face.
TEST_F(ReflectorTest, TheFaceTowardTheQuadsShowsThemWhereTheyLie)
{
    CReflector* mirror = Mirror();
    const CMatrix4x3 facing = ReflectorLooking(-1, 0);
    const CVector small(0.5f, 0.5f, 0.1f, 0);
    Quad("Red", Node("RedNode", 5, 0, 5, nullptr, facing), 0xFFFF0000, small);
    Quad("Green", Node("GreenNode", 5, 2.5f, 5, nullptr, facing), 0xFF00FF00, small);
    Quad("Blue", Node("BlueNode", 5, 0, 2.5f, nullptr, facing), 0xFF0000FF, small);
    // The frame's renderer meets the reflector in the box tree with its target. The target is drawn in the frame
    // and in the five faces the camera does not look into, and drawn again with the cube map only once: the
    // faces' own rendering reaches the reflector too, which then draws nothing.
    Frame();
    EXPECT_EQ(6, m_target->litDraws);
    EXPECT_EQ(1u, m_target->records.size());
    const std::vector<D3DCOLOR> frame = BackBufferPixels();
    const unsigned edge = m_graphics->_DynTexRes();
    const std::vector<D3DCOLOR> positive = Face(*mirror->_CubeMap(), D3DCUBEMAP_FACE_POSITIVE_X, edge);
    const std::vector<D3DCOLOR> negative = Face(*mirror->_CubeMap(), D3DCUBEMAP_FACE_NEGATIVE_X, edge);
    const unsigned middle = edge / 2, quarter = edge / 4;
    struct SSpot
    {
        const char* what;
        unsigned x, y;
        D3DCOLOR colour;
    } spots[] = {
        {"red", middle, middle, 0xFF0000},
        {"green", middle, middle - quarter, 0x00FF00},
        {"blue", middle + quarter, middle, 0x0000FF},
    };
    bool failed = false;
    for (const SSpot& spot : spots)
    {
        const D3DCOLOR pixel = positive[spot.y * edge + spot.x];
        failed |= pixel != spot.colour;
        EXPECT_EQ(spot.colour, pixel) << spot.what << std::hex << ": " << pixel;
    }
    EXPECT_NE(0xFF0000u, negative[middle * edge + middle]);
    KeepPicture("reflector-positive-x.png", edge, edge, positive, failed);
    KeepPicture("reflector-frame.png", 320, 240, frame, failed);
}

// What the player sees: a white cube mesh 5 ahead of the camera, lit by its emission alone, reflecting a green
// wall behind the camera. The face toward the camera sends the view back along −z, into the face of the cube map
// that sees the wall, and the pass multiplies the frame by it: the face shows green.
TEST_F(ReflectorTest, ACubeMeshShowsTheWallBehindTheCamera)
{
    AddMesh("cube.3do", NObjectsFiles::MeshObject("Cube", {NObjectsFiles::CubeLevel()}));
    AddEffect("lit.fx", NObjectsFiles::Effect("SOL0", {}, NObjectsFiles::kLitPass));
    Mount();
    m_target->Visibility(false);
    const NGantrova::SCreate3DObject made{Node("CubeNode", 0, 0, 5), "cube.3do", "Cube"};
    auto* cube = dynamic_cast<CMesh*>(World().CreateObject("Cube", NGantrova::RTTI_3DOBJECT, &made));
    ASSERT_NE(nullptr, cube);
    cube->EffectContainer(0)->Effect("lit.fx");
    D3DMATERIAL8 material{};
    material.Emissive = {1, 1, 1, 1};
    cube->EffectContainer(0)->Material(material);
    auto* mirror = new CReflector("Mirror", cube, CVector(20, 20, 20, 0), kAllFaces);
    Quad("Wall", Node("WallNode", 0, 0, -3), 0xFF00FF00, CVector(6, 6, 0.1f, 0));
    m_renderer->AddModifier(mirror);
    Frame(true, 0x00400000);
    m_renderer->RemoveModifier(mirror);
    const std::vector<D3DCOLOR> frame = BackBufferPixels();
    const D3DCOLOR face = frame[120 * 320 + 160];
    EXPECT_EQ(0x00FF00u, face) << std::hex << face;
    // Beside the cube the clear colour stays.
    EXPECT_EQ(0x400000u, frame[120 * 320 + 20]);
    KeepPicture("reflector-cube.png", 320, 240, frame, face != 0x00FF00u);
}

TEST_F(ReflectorTest, ACloneSharesTheCubeMapAndFindsItsTargetByName)
{
    CReflector* mirror = Mirror(CReflector::FACE_POSITIVE_X);
    mirror->TextureOp()->SetOp(7);
    auto* clone = dynamic_cast<CReflector*>(mirror->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(Root(), clone->_ParentNode());
    EXPECT_EQ(m_target, clone->_Target());
    EXPECT_EQ(mirror->_CubeMap(), clone->_CubeMap());
    EXPECT_EQ(mirror->Flags(), clone->Flags());
    EXPECT_EQ(7, clone->TextureOp()->Op());
    World().DeleteObject(mirror);
    ASSERT_NE(nullptr, clone->_CubeMap());
    EXPECT_STREQ("Mirror.cm", clone->_CubeMap()->ResrcName());

    // Under a node below which no object bears the target's name the clone is refused.
    auto* elsewhere = Node("Elsewhere", 0, 0, 0);
    const unsigned objects = World()._ObjectCount();
    const SCaught caught = Catch([&] { clone->Clone(elsewhere, "Lost", 0); });
    EXPECT_EQ(long(NGantrova::OBJECT_NOT_FOUND), caught.id);
    EXPECT_EQ(objects, World()._ObjectCount());
    EXPECT_EQ(nullptr, elsewhere->FirstObj());
}

TEST_F(ReflectorTest, CreatedByTypeIdReadFromItsElementAndNotLoadedFromScenes)
{
    const CVector extent(2, 3, 4, 0);
    const NGantrova::SCreateReflector record{m_target, &extent, kAllFaces};
    auto* made = dynamic_cast<CReflector*>(World().CreateObject("Mirror", NGantrova::RTTI_REFLECTOR, &record));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(m_target->_ParentNode(), made->_ParentNode());
    EXPECT_EQ(kAllFaces, made->Flags());
    EXPECT_TRUE(VectorNear(made->_SpcExt(), extent));
    EXPECT_NE(nullptr, made->_CubeMap());
    const NGantrova::SCreateReflector none{m_target, nullptr, 0};
    auto* plain = dynamic_cast<CReflector*>(World().CreateObject("Plain", NGantrova::RTTI_REFLECTOR, &none));
    ASSERT_NE(nullptr, plain);
    EXPECT_TRUE(VectorNear(plain->_SpcExt(), CVector(1, 1, 1, 0)));
    // Without a visible target there is no parent to hang under.
    const unsigned objects = World()._ObjectCount();
    const NGantrova::SCreateReflector lost{Root(), &extent, 0};
    EXPECT_EQ(long(NGantrova::NO_PARENT),
              Catch([&] { World().CreateObject("Lost", NGantrova::RTTI_REFLECTOR, &lost); }).id);
    EXPECT_EQ(objects, World()._ObjectCount());

    made->TextureOp()->SetOp(13);
    const std::string saved = ObjectsSavedText(*made);
    EXPECT_NE(std::string::npos, saved.find("Target=\"Ball\"")) << saved;
    SObjectsElement element(saved);
    World().DeleteObject(made);
    auto* loaded = new CReflector(*element.node, m_target->_ParentNode());
    EXPECT_EQ(m_target, loaded->_Target());
    EXPECT_EQ(nullptr, loaded->_CubeMap());
    EXPECT_EQ(kAllFaces, loaded->Flags());
    EXPECT_EQ(13, loaded->TextureOp()->Op());
    EXPECT_TRUE(VectorNear(loaded->_SpcExt(), extent));
    EXPECT_EQ(saved, ObjectsSavedText(*loaded));
    CVisible3DObject* objects2[] = {m_target};
    EXPECT_EQ(0u, loaded->Apply(1, objects2));

    SObjectsElement missing("<Object Name=\"Stray\" Target=\"Nobody\"/>");
    const SCaught caught = Catch([&] { new CReflector(*missing.node, m_target->_ParentNode()); });
    EXPECT_EQ(long(NGantrova::OBJECT_NOT_FOUND), caught.id);
    EXPECT_NE(std::string::npos, caught.info.find("Target: Nobody\n")) << caught.info;

    // A scene holding a reflector or a volume fog meets no loader for it.
    new CVolumeFog("Fog", m_target->_ParentNode());
    World().SaveScene("mirror.xml", Root());
    World().Reset();
    const SCaught load = Catch([&] { World().LoadScene("mirror.xml", Root()); });
    EXPECT_EQ(long(NGantrova::UNKNOWN), load.id);
}
} // namespace
