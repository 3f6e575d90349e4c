// The projector: its box and frustum, cloning, saving and loading with its texture, the objects its pass draws
// and the record it draws them with, the device states around the pass, the picture it throws onto a quad, and
// how the 3D renderer hands it its objects.
#include "CreationRecords.h"
#include "ModifierFixture.h"
#include "Projector.h"
#include "ResrcStaticTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// About 1.83. A point that is z ahead and z · tan 0.5 off the axis, multiplied by this and divided
// by z, gives 1, the edge of the picture.
const float kProjectorCot = 1.0f / std::tan(0.5f);

// A 4 × 4 picture: a clear ring round a 2 × 2 checker of red, green (top row), blue and yellow (bottom row).
std::vector<D3DCOLOR> ProjectorChecker()
{
    // Zero alpha everywhere to begin with. The pass drops such texels in its alpha test, so the
    // ring leaves the surface as it was.
    std::vector<D3DCOLOR> pixels(16, 0x00000000);
    // Indexed as row · 4 + column, with row 0 at the top.
    pixels[1 * 4 + 1] = 0xFFFF0000;
    pixels[1 * 4 + 2] = 0xFF00FF00;
    pixels[2 * 4 + 1] = 0xFF0000FF;
    pixels[2 * 4 + 2] = 0xFFFFFF00;
    return pixels;
}

// Compares blue, green and red and leaves alpha out, so the expected colours below may be written
// without it. A difference of up to 3 is taken for rounding.
bool ProjectorClose(D3DCOLOR a, D3DCOLOR b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

// Writes down the objects the renderer hands it before its pass.
class CListeningProjector : public CProjector
{
public:
    using CProjector::CProjector;
    // Copies the list before passing it on, so the test can look at it after the frame; the pass
    // itself runs unchanged.
    unsigned Apply(unsigned count, CVisible3DObject* const* objects) override
    {
        calls.emplace_back(objects, objects + count);
        return CProjector::Apply(count, objects);
    }
    // One entry for each call of Apply, which may be several in a frame.
    std::vector<std::vector<CVisible3DObject*>> calls;
};

class ProjectorTest : public ModifierTest
{
protected:
    // Both pictures go into the archive before it is mounted. The grey one serves the test that
    // changes from one texture to another.
    void AddChecker()
    {
        AddPicture("slide.vyr", 4, 4, ProjectorChecker());
        AddPicture("other.vyr", 4, 4, std::vector<D3DCOLOR>(16, 0xFF808080));
        Mount();
    }
};

TEST_F(ProjectorTest, TheBoxReachesFromTheProjectorToTheFarPlane)
{
    auto* lamp = Node("Lamp", 0, 2, 0);
    // With a depth of 10 the box is centred half way, at z = 5, and is 10 · tan 0.5 = 5.46 to each
    // side, the size of the frustum at its far plane.
    auto* projector = new CProjector("Slide", lamp, CFloat(10.0f), CFloat(1.0f));
    EXPECT_TRUE(projector->WhoAreYou(NGantrova::RTTI_PROJECTOR));
    EXPECT_TRUE(projector->WhoAreYou(NGantrova::RTTI_BASEMODIFIER));
    EXPECT_TRUE(projector->WhoAreYou(NGantrova::RTTI_BASE3DOBJECT));
    EXPECT_FALSE(projector->WhoAreYou(NGantrova::RTTI_REFLECTOR));
    const float half = 10.0f * std::tan(0.5f);
    EXPECT_TRUE(VectorNear(projector->_Center(), CVector(0, 0, 5, 1)));
    EXPECT_TRUE(VectorNear(projector->_SpcExt(), CVector(half, half, 5, 0)));
    EXPECT_FLOAT_EQ(1.0f, float(projector->Frustum()->AspectRatio()));

    // The second argument is the aspect ratio here, while the constructor takes the field of view
    // there; the field of view stays 1. An aspect of 2 halves the width against the height: 10.9
    // up and down, 5.46 to each side.
    projector->SetFrustum(CFloat(20.0f), CFloat(2.0f));
    EXPECT_FLOAT_EQ(1.0f, float(projector->Frustum()->FOV()));
    EXPECT_FLOAT_EQ(2.0f, float(projector->Frustum()->AspectRatio()));
    EXPECT_FLOAT_EQ(20.0f, float(projector->Frustum()->ViewDepth()));
    EXPECT_TRUE(VectorNear(projector->_Center(), CVector(0, 0, 10, 1)));
    EXPECT_TRUE(VectorNear(projector->_SpcExt(), CVector(10.0f * std::tan(0.5f), 20.0f * std::tan(0.5f), 10, 0), 1e-4f));
    // The transform carries the box into the world and the planes with it: the far plane lies 20 along z.
    World().Update();
    // Position is the box's centre in the world: the lamp's (0, 2, 0) plus 10 along z.
    EXPECT_TRUE(VectorNear(projector->Position(), CVector(0, 2, 10, 1)));
    const CVector& far = projector->Frustum()->Planes()[1];
    // The point on the axis 20 ahead of the lamp must satisfy the far plane's equation, which
    // shows that the planes are in world space after the update.
    EXPECT_NEAR(0.0f, far.x * 0 + far.y * 2 + far.z * 20 + far.w, 1e-4f);
}

TEST_F(ProjectorTest, ACloneHasNoTextureUntilItIsGivenOne)
{
    AddChecker();
    auto* lamp = Node("Lamp", 0, 0, 0);
    auto* projector = new CProjector("Slide", lamp, CFloat(12.0f), CFloat(0.8f));
    projector->SetTexture("slide.vyr");
    ASSERT_NE(nullptr, projector->Texture());
    // Values other than the defaults, so the checks on the clone can tell a copied state from a
    // fresh one.
    projector->TextureOp()->SetOp(7);
    projector->Active(false);

    auto* clone = dynamic_cast<CProjector*>(projector->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(nullptr, clone->Texture());
    EXPECT_EQ(Root(), clone->_ParentNode());
    EXPECT_EQ(projector->Flags(), clone->Flags());
    EXPECT_EQ(7, clone->TextureOp()->Op());
    EXPECT_FLOAT_EQ(12.0f, float(clone->Frustum()->ViewDepth()));
    EXPECT_FLOAT_EQ(0.8f, float(clone->Frustum()->FOV()));
    EXPECT_TRUE(VectorNear(clone->_SpcExt(), projector->_SpcExt()));
    clone->SetTexture("slide.vyr");
    // Both projectors share one texture object, as the same name gives the same resource.
    EXPECT_EQ(projector->Texture(), clone->Texture());

    // A texture that cannot be had keeps the one there is.
    const SCaught caught = Catch([&] { clone->SetTexture("missing.vyr"); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), caught.id);
    EXPECT_EQ(projector->Texture(), clone->Texture());
    clone->SetTexture("other.vyr");
    EXPECT_NE(projector->Texture(), clone->Texture());
}

TEST_F(ProjectorTest, SavedItNamesItsTextureWithoutTheTextureFolderAndReadsBack)
{
    AddPicture("textures/slide.vyr", 4, 4, ProjectorChecker());
    Mount();
    // The folder is put before names of this resource type when they are looked up, so slide.vyr
    // is found as textures\\slide.vyr. Saving has to take it off again, or reading back would add
    // it twice.
    Manager().SetTypePath(CResrcStaticTexture::kTypeId, "textures\\");
    auto* lamp = Node("Lamp", 0, 0, 0);
    auto* projector = new CProjector("Slide", lamp, CFloat(12.0f), CFloat(0.8f));
    projector->SetTexture("slide.vyr");
    projector->TextureOp()->SetOp(13);
    const std::string saved = ObjectsSavedText(*projector);
    EXPECT_NE(std::string::npos, saved.find("Texture=\"slide.vyr\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find(".?AVCProjector@@")) << saved;
    // Copied into a string, since the projector that holds the texture is deleted before the name
    // is compared.
    const std::string texture = projector->Texture()->ResrcName();
    EXPECT_EQ("textures\\slide.vyr", texture);
    delete projector;

    SObjectsElement element(saved);
    auto* loaded = new CProjector(*element.node, lamp);
    ASSERT_NE(nullptr, loaded->Texture());
    EXPECT_EQ(texture, loaded->Texture()->ResrcName());
    EXPECT_EQ(13, loaded->TextureOp()->Op());
    EXPECT_FLOAT_EQ(12.0f, float(loaded->Frustum()->ViewDepth()));
    EXPECT_FLOAT_EQ(0.8f, float(loaded->Frustum()->FOV()));
    EXPECT_FLOAT_EQ(1.0f, float(loaded->Frustum()->AspectRatio()));
    // Saving the loaded projector must give the same text, which covers every saved attribute,
    // including those not checked one by one above.
    EXPECT_EQ(saved, ObjectsSavedText(*loaded));
}

TEST_F(ProjectorTest, AnElementWhoseTextureIsMissingLeavesNothing)
{
    auto* lamp = Node("Lamp", 0, 0, 0);
    // Taken before the attempt, so that whatever the failed constructor leaves behind shows up as
    // a difference.
    const std::size_t names = World()._Names().size();
    const unsigned objects = World()._ObjectCount();
    SObjectsElement element("<Object Name=\"Slide\" Texture=\"missing.vyr\"/>");
    // The constructor throws after the object has begun to join the world, so unwinding must take
    // it out of its node, the name table and the count.
    const SCaught caught = Catch([&] { new CProjector(*element.node, lamp); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(long(NGantrova::RESRC_NOT_FOUND), caught.id);
    EXPECT_NE(std::string::npos, caught.info.find("Object: Slide\n")) << caught.info;
    EXPECT_EQ(nullptr, lamp->FirstObj());
    EXPECT_EQ(names, World()._Names().size());
    EXPECT_EQ(objects, World()._ObjectCount());
}

TEST_F(ProjectorTest, WithoutATextureItDrawsNothing)
{
    auto* projector = new CProjector("Slide", Node("Lamp", 0, 0, 0), CFloat(20.0f), CFloat(1.0f));
    CRecordingObject* quad = Quad("Quad", Node("Board", 0, 0, 5));
    World().Update();
    CVisible3DObject* objects[] = {quad};
    // Without a texture, Apply returns before it touches the device, so not even a state write may
    // be added.
    const std::size_t writes = Device().writes.size(), draws = Device().draws.size();
    EXPECT_EQ(0u, projector->Apply(1, objects));
    EXPECT_TRUE(quad->records.empty());
    EXPECT_EQ(writes, Device().writes.size());
    EXPECT_EQ(draws, Device().draws.size());
}

// The record of the pass maps each point, seen from the frame's camera, to where the projector's image plane
// puts it: the point in the projector's frame (x, y, z) goes to u = 0.5 + 0.5 · cot 0.5 · fov · x / z and
// v = 0.5 − 0.5 · cot 0.5 · y / z.
TEST_F(ProjectorTest, TheRecordCarriesCameraSpacePositionsIntoTheImagePlane)
{
    AddChecker();
    const float turn = 0.2f;
    CMatrix4x3 turned;
    // A turn about the y axis, so the projector's frame differs from the world's in rotation as
    // well as in place.
    turned.m[0][0] = std::cos(turn), turned.m[0][2] = -std::sin(turn);
    turned.m[2][0] = std::sin(turn), turned.m[2][2] = std::cos(turn);
    auto* lamp = Node("Lamp", 0, 1, 0, nullptr, turned);
    const float fov = 0.8f;
    auto* projector = new CProjector("Slide", lamp, CFloat(30.0f), CFloat(fov));
    projector->SetTexture("slide.vyr");
    // Hangs straight under the root with its centre moved instead of a node, which gives a world
    // matrix of identity for a quad that is still in front of the lamp.
    CRecordingObject* plain = Quad("Plain", Root(), 0xFFFFFFFF, CVector(0.5f, 0.5f, 0.1f, 0));
    plain->Center(CVector(1, 1, 6, 1));
    CRecordingObject* placed = Quad("Placed", Node("Board", 2, 0.5f, 8));
    // Behind the lamp, while the next quad is far to the side: both are handed over, and the
    // frustum has to reject them.
    CRecordingObject* behind = Quad("Behind", Node("Back", 0, 1, -6));
    CRecordingObject* aside = Quad("Aside", Node("Aside", 40, 1, 6));
    auto* eye = Node("Eye2", 0.5f, 0.25f, -2);
    auto* camera = new CCamera("Camera2", eye, 100.0f, 0.75f, kQuarterTurn);
    World().Update();
    CMatrix4x4 view;
    camera->ViewMatrix(view);
    // No frame is rendered here, so the view the pass reads from the renderer is set by hand.
    m_renderer->SetViewMatrix(view);

    CVisible3DObject* objects[] = {plain, placed, behind, aside};
    // The two quads inside the frustum count 2 each.
    EXPECT_EQ(4u, projector->Apply(4, objects));
    ASSERT_EQ(1u, plain->records.size());
    ASSERT_EQ(1u, placed->records.size());
    EXPECT_TRUE(behind->records.empty());
    EXPECT_TRUE(aside->records.empty());

    for (CRecordingObject* object : {plain, placed})
    {
        const SRenderModifier& record = object->records[0];
        EXPECT_EQ(0x20000u, record.texCoordIndexFlags);
        EXPECT_EQ(259u, record.textureTransformFlags);
        EXPECT_TRUE(record.useTextureStage);
        EXPECT_EQ(0.0f, record.lodFactor);
        // The object is drawn where its parent node puts it: the identity for one straight under the root.
        const D3DMATRIX& world = object->_ParentNode()->FinalTrfm();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(world.m[r][c], record.worldMatrix.m[r][c]) << r << ", " << c;
    }
    const D3DMATRIX& lampWorld = lamp->FinalTrfm();
    const SRenderModifier& record = plain->records[0];
    // The texture matrix starts from camera space and does not depend on the object, so any world
    // point in front of the lamp will do, not just points of the quad.
    for (const CVector& point : {CVector(1, 1, 6, 1), CVector(-2, 3, 9, 1), CVector(0.5f, -1, 4, 1)})
    {
        float cameraSpace[4], mapped[4], local[3];
        for (int c = 0; c < 4; ++c)
            cameraSpace[c] = point.x * view.m[0][c] + point.y * view.m[1][c] + point.z * view.m[2][c] + view.m[3][c];
        for (int c = 0; c < 4; ++c)
            mapped[c] = cameraSpace[0] * record.textureMatrix.m[0][c] + cameraSpace[1] * record.textureMatrix.m[1][c] +
                        cameraSpace[2] * record.textureMatrix.m[2][c] + cameraSpace[3] * record.textureMatrix.m[3][c];
        const float d[3] = {point.x - lampWorld.m[3][0], point.y - lampWorld.m[3][1], point.z - lampWorld.m[3][2]};
        // Multiplying by the rows of the lamp's matrix undoes its rotation, which holds because
        // they are unit vectors at right angles.
        for (int axis = 0; axis < 3; ++axis)
            local[axis] = d[0] * lampWorld.m[axis][0] + d[1] * lampWorld.m[axis][1] + d[2] * lampWorld.m[axis][2];
        // The mapping is projective: the first two results count only after division by the third.
        // Dividing by the fourth would give wrong coordinates.
        EXPECT_NEAR(0.5f + 0.5f * kProjectorCot * fov * local[0] / local[2], mapped[0] / mapped[2], 1e-4f);
        EXPECT_NEAR(0.5f - 0.5f * kProjectorCot * local[1] / local[2], mapped[1] / mapped[2], 1e-4f);
    }
}

TEST_F(ProjectorTest, ThePassTestsAlphaOnClampedTexelsAndPutsTheStatesBack)
{
    AddChecker();
    auto* projector = new CProjector("Slide", Node("Lamp", 0, 0, 0), CFloat(20.0f), CFloat(1.0f));
    projector->SetTexture("slide.vyr");
    CRecordingObject* quad = Quad("Quad", Node("Board", 0, 0, 5));
    World().Update();
    CVisible3DObject* objects[] = {quad};
    // Leaves only the writes of this pass in the record, as setting up the scene may have written
    // the same states.
    Device().writes.clear();
    EXPECT_EQ(2u, projector->Apply(1, objects));
    // Looks for a write anywhere in the record, so the order of the states is not tested here.
    const auto wrote = [&](DWORD stage, DWORD type, DWORD value)
    { return std::find(Device().writes.begin(), Device().writes.end(), SStateWrite{stage, type, value}) != Device().writes.end(); };
    constexpr DWORD kRender = 0xFFFFFFFFu;
    // Clamping repeats the clear edge beyond the picture; wrapping would throw the checker over
    // and over.
    EXPECT_TRUE(wrote(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP));
    EXPECT_TRUE(wrote(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP));
    EXPECT_TRUE(wrote(kRender, D3DRS_ALPHATESTENABLE, TRUE));
    EXPECT_TRUE(wrote(kRender, D3DRS_ALPHAFUNC, D3DCMP_GREATER));
    // With the comparison set to greater, a reference of 0 drops exactly the texels whose alpha is
    // 0.
    EXPECT_TRUE(wrote(kRender, D3DRS_ALPHAREF, 0));
    EXPECT_TRUE(wrote(kRender, D3DRS_SRCBLEND, D3DBLEND_ZERO));
    EXPECT_TRUE(wrote(kRender, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR));

    IDirect3DDevice8* device = RenderDevice();
    DWORD value = 0;
    // Asks the device itself, since a recorded write says nothing of what is in force at the end.
    device->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(DWORD(FALSE), value);
    device->GetRenderState(D3DRS_ALPHAFUNC, &value);
    EXPECT_EQ(DWORD(D3DCMP_ALWAYS), value);
    device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(DWORD(TRUE), value);
    device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
    EXPECT_EQ(DWORD(D3DTADDRESS_WRAP), value);
    device->GetTextureStageState(0, D3DTSS_ADDRESSV, &value);
    EXPECT_EQ(DWORD(D3DTADDRESS_WRAP), value);
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    EXPECT_EQ(D3D_OK, device->GetTexture(0, &texture));
    EXPECT_EQ(nullptr, texture);
    // GetTexture adds a reference to what it returns, so a texture left bound has to be released
    // here.
    if (texture)
        texture->Release();
}

// The checker thrown from a little above the camera onto a white quad 5 ahead: each colour where the image
// plane puts its texel's centre, white where the clear ring falls and outside the projected square.
TEST_F(ProjectorTest, TheCheckerLandsOnTheQuadWhereTheImagePlanePutsIt)
{
    AddChecker();
    auto* projector = new CProjector("Slide", Node("Lamp", 0, 1, 0), CFloat(20.0f), CFloat(1.0f));
    projector->SetTexture("slide.vyr");
    Quad("Board", Node("Wall", 0, 0, 5), 0xFFFFFFFF, CVector(4, 4, 0.1f, 0));
    m_renderer->AddModifier(projector);
    Frame();
    // Taken out again once the frame is drawn, so the renderer no longer holds the projector.
    m_renderer->RemoveModifier(projector);
    const std::vector<D3DCOLOR> frame = BackBufferPixels();
    // The image point (u, v) lies on the quad at x = (u − 0.5) · 10 / cot 0.5, y = 1 + (0.5 − v) · 10 / cot 0.5.
    struct SSpot
    {
        // In a 4 × 4 picture the texel centres lie at 0.125, 0.375, 0.625 and 0.875. For example,
        // (0.375, 0.375) is the red texel and falls on the quad at x = −0.68, y = 1.68.
        float u, v;
        D3DCOLOR colour;
    } spots[] = {
        {0.375f, 0.375f, 0xFF0000}, {0.625f, 0.375f, 0x00FF00}, {0.375f, 0.625f, 0x0000FF},
        {0.625f, 0.625f, 0xFFFF00}, {0.125f, 0.5f, 0xFFFFFF},   {0.5f, 0.875f, 0xFFFFFF},
        {-0.1f, 0.5f, 0xFFFFFF},    {1.1f, 0.2f, 0xFFFFFF},
    };
    bool failed = false;
    for (const SSpot& spot : spots)
    {
        int px = 0, py = 0;
        ScreenOf((spot.u - 0.5f) * 10.0f / kProjectorCot, 1.0f + (0.5f - spot.v) * 10.0f / kProjectorCot, 5.0f, px,
                 py);
        // Stops the test before the frame is indexed with a pixel outside it.
        ASSERT_TRUE(px >= 0 && px < 320 && py >= 0 && py < 240) << spot.u << ", " << spot.v;
        const D3DCOLOR pixel = frame[py * 320 + px];
        const bool good = ProjectorClose(spot.colour, pixel);
        failed |= !good;
        EXPECT_TRUE(good) << std::hex << "(" << spot.u << ", " << spot.v << ") at " << std::dec << px << ", " << py
                          << std::hex << ": " << pixel << " for " << spot.colour;
    }
    // Off the quad the clear colour stays.
    EXPECT_EQ(0u, frame[5 * 320 + 5]);
    KeepPicture("projector-checker.png", 320, 240, frame, failed);
}

TEST_F(ProjectorTest, TheRendererHandsItTheObjectsThatReachIt)
{
    AddChecker();
    CRecordingObject* near = Quad("Near", Node("NearNode", 0, 0, 5));
    CRecordingObject* far = Quad("Far", Node("FarNode", 0, 0, 40));
    auto* lamp = Node("Lamp", 0, 0, 0);
    struct SCase
    {
        const char* what;
        bool global;
        std::uint32_t flags;
        std::vector<CVisible3DObject*> handed;
    } cases[] = {
        {"added to the renderer", true, 0, {near, far}},
        {"in the box tree", false, 0, {near}},
        {"in the box tree, global only", false, CRenderer3D::RENDER_GLOBAL_ONLY, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A box of depth 10 meets the near quad only; the far one lies inside the camera's view.
        // The global one is not in the tree, which would hand it the near quad once more.
        World().Update();
        auto* projector = new CListeningProjector("Slide", lamp, CFloat(10.0f), CFloat(1.0f));
        projector->SetTexture("slide.vyr");
        if (c.global)
        {
            // Called by hand because the projector was made after the world's update, which would
            // otherwise have done it.
            projector->Transform();
            m_renderer->AddModifier(projector);
        }
        m_renderer->SetRenderFlags(c.flags);
        Frame(!c.global);
        m_renderer->SetRenderFlags(0);
        m_renderer->RemoveModifier(projector);
        std::vector<CVisible3DObject*> handed;
        // The objects may come in several calls, so they are joined and then sorted, as their
        // order is not part of the test. Duplicates stay in, so an object handed over twice makes
        // the comparison fail.
        for (const auto& call : projector->calls)
            handed.insert(handed.end(), call.begin(), call.end());
        std::sort(handed.begin(), handed.end());
        std::vector<CVisible3DObject*> expected = c.handed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, handed);
        // Only the near quad lies in the frustum and is drawn again.
        EXPECT_EQ(c.handed.empty() ? 0u : 1u, near->records.size());
        EXPECT_TRUE(far->records.empty());
        // Clears what this case left, records and projector, so the next one starts with a single
        // projector named Slide and empty records.
        near->records.clear();
        World().DeleteObject(projector);
    }
}

TEST_F(ProjectorTest, CreatedByTypeIdAndLoadedFromAScene)
{
    AddChecker();
    auto* lamp = Node("Lamp", 0, 0, 0);
    // The third field is set to a value that must leave no trace: the aspect ratio is still
    // expected to be 1.
    const NGantrova::SCreateProjector record{lamp, 15.0f, 0xDEADBEEF, 0.7f};
    auto* made = dynamic_cast<CProjector*>(World().CreateObject("Slide", NGantrova::RTTI_PROJECTOR, &record));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(lamp, made->_ParentNode());
    EXPECT_FLOAT_EQ(15.0f, float(made->Frustum()->ViewDepth()));
    EXPECT_FLOAT_EQ(0.7f, float(made->Frustum()->FOV()));
    EXPECT_FLOAT_EQ(1.0f, float(made->Frustum()->AspectRatio()));
    // Half of the depth of 15, so the box is already set when CreateObject returns.
    EXPECT_TRUE(VectorNear(made->_Center(), CVector(0, 0, 7.5f, 1)));
    made->SetTexture("slide.vyr");
    made->TextureOp()->SetOp(7);
    made->TextureOp()->SetFactorAlpha(0x40);

    World().SaveScene("projector.xml", Root());
    World().Reset();
    World().LoadScene("projector.xml", Root());
    // The path names the node first and then the object below it, with a bar between. After the
    // reset the pointer made is no longer used.
    auto* loaded = dynamic_cast<CProjector*>(World().FindObject("Lamp|Slide", nullptr, NGantrova::RTTI_PROJECTOR));
    ASSERT_NE(nullptr, loaded);
    EXPECT_NE(nullptr, loaded->Texture());
    EXPECT_EQ(7, loaded->TextureOp()->Op());
    EXPECT_EQ(0x40, loaded->TextureOp()->FactorAlpha());
    EXPECT_FLOAT_EQ(15.0f, float(loaded->Frustum()->ViewDepth()));
    EXPECT_TRUE(VectorNear(loaded->_Center(), CVector(0, 0, 7.5f, 1)));
}
} // namespace
