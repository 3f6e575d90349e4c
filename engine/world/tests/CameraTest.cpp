// Cameras: their box from the frustum's values, the single visibility test and the walk of the world's tree,
// copies, scene elements and the creator and loader of the world manager.
#include "Camera.h"
#include "AABBTree.h"
#include "CreationRecords.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "Renderer3D.h"
#include "TransformationNode.h"
#include "WorldFixture.h"
#include "WorldTestObject.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
// Half of this angle has a tangent of 1, so a frustum with it is as high above its axis as it is
// deep: at depth 10 it reaches y 10 and, at an aspect of 0.75, x 10 / 0.75 = 13.33.
constexpr float kCameraQuarterTurn = 1.57079632679f;

using CCameraTarget = CWorldTestObject;

// Row 3 holds the translation. The other rows stay as the default constructor leaves them, which
// is the identity.
CMatrix4x3 CameraTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// Binary mode keeps the CR LF line ends as written, so two saved texts can be compared byte for
// byte.
std::string CameraFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tolerance of 0.01 lets the expected values be written with two or three decimals, such as
// 133.33 for 100 / 0.75.
void ExpectCameraVector(const CVector& expected, const CVector& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 0.01f) << what;
    EXPECT_NEAR(expected.y, actual.y, 0.01f) << what;
    EXPECT_NEAR(expected.z, actual.z, 0.01f) << what;
    EXPECT_NEAR(expected.w, actual.w, 0.01f) << what;
}

// The cameras here hang on or are copied from ones on the node "Eye" at the origin and look along
// +z, so a target's z is its depth in the view.
class CameraTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, as the eye node is hung under the root of the world that it
        // provides.
        WorldFixture::SetUp();
        m_eye = Node("Eye", m_world->WorldRoot(), 0, 0, 0);
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        std::error_code ignored;
        // The overload with an error code does not throw, so a test that saved nothing, or a file
        // that cannot be removed, does not disturb the teardown.
        std::filesystem::remove(m_file, ignored);
    }
    // The translation goes in as the local matrix and the pivot stays the identity. The tests do
    // not delete the node themselves: it belongs to the tree it is hung in.
    CTransformationNode* Node(const char* name, CTransformationNode* parent, float x, float y, float z)
    {
        return new CTransformationNode(name, parent, CameraTranslation(x, y, z), CMatrix4x3());
    }
    // The object gets a node of its own, which places it. The extent is a half extent: with the
    // default, a target at z 50 spans z 49 to 51.
    CCameraTarget* Target(const char* name, float x, float y, float z, const CVector& extent = CVector(1, 1, 1, 0))
    {
        return new CCameraTarget(name, Node(name, m_world->WorldRoot(), x, y, z), extent);
    }
    // The objects of the boxes the walk appends, and how many tree nodes it appends.
    std::set<const CBase3DObject*> Walk(const CCamera& camera, unsigned* nodes = nullptr, bool whole = false)
    {
        // Leaves room for the objects and the tree nodes together, since the walk can append both:
        // 10 objects give 2 * 10 + 64 = 84 places.
        scratchvector<CBaseAABB*> visible(2 * m_world->_ObjectCount() + 64);
        // The two entry points differ in testing: _CullTree checks the boxes against the view,
        // while _AddSubtree takes everything below the node as being in view.
        if (whole)
            camera._AddSubtree(visible, *m_world->_Tree());
        else
            camera._CullTree(visible, *m_world->_Tree());
        std::set<const CBase3DObject*> objects;
        unsigned treeNodes = 0;
        for (CBaseAABB* box : visible)
            if (box->UserData())
                objects.insert(static_cast<const CBase3DObject*>(box->UserData()));
            else
                ++treeNodes;
        if (nodes)
            *nodes = treeNodes;
        return objects;
    }
    // Goes through a real file, which each call overwrites, so the text has to be kept by the
    // caller if two saves are to be compared.
    std::string SavedText(const CBaseObject& object)
    {
        CXMLONode root("Object");
        object.Save(root);
        EXPECT_TRUE(root.Save(m_file.c_str()));
        return CameraFileText(m_file);
    }

    CTransformationNode* m_eye = nullptr;
    CTempFolder m_folder{"camera_test"};
    // Must stay declared after m_folder, because its initializer asks the folder for its path and
    // members are initialized in the order of declaration.
    std::string m_file = (m_folder.Path() / "camera_test.xml").string();
};

TEST_F(CameraTest, TheBoxEnclosesTheFrustum)
{
    struct SCameraBoxCase
    {
        float depth, aspect, fov;
        CVector center, extent;
    };
    // t = tan(fov / 2): half extent (depth · t / aspect, depth · t, depth / 2).
    const SCameraBoxCase cases[] = {
        {100, 0.75f, kCameraQuarterTurn, CVector(0, 0, 50, 1), CVector(133.33f, 100, 50, 0)},
        {10, 1, 2 * 0.4636476f, CVector(0, 0, 5, 1), CVector(5, 5, 5, 0)},
        {40, 2, kCameraQuarterTurn / 2, CVector(0, 0, 20, 1), CVector(8.284f, 16.569f, 20, 0)},
    };
    for (const SCameraBoxCase& c : cases)
    {
        CCamera made("Made", m_eye, c.depth, c.aspect, c.fov);
        ExpectCameraVector(c.center, made.Center(), "made: centre");
        ExpectCameraVector(c.extent, made.SpcExt(), "made: extent");
        EXPECT_FLOAT_EQ(c.depth, made.Frustum()->ViewDepth());
        EXPECT_FLOAT_EQ(c.aspect, made.Frustum()->AspectRatio());
        EXPECT_FLOAT_EQ(c.fov, made.Frustum()->FOV());
        // Starts from values that no row uses, so the checks below hold only if the setter works
        // out the box again and does not just store the three numbers.
        CCamera changed("Changed", m_eye, 1, 1, 1);
        changed.Frustum(c.depth, c.aspect, c.fov);
        ExpectCameraVector(c.center, changed.Center(), "changed: centre");
        ExpectCameraVector(c.extent, changed.SpcExt(), "changed: extent");
        EXPECT_FLOAT_EQ(c.aspect, changed.Frustum()->AspectRatio());
    }
    // Constructing the camera is enough to make it known to the world: it is found by name and
    // kind without any further call.
    CCamera camera("Camera", m_eye, 100, 0.75f, kCameraQuarterTurn);
    EXPECT_TRUE(camera.WhoAreYou(NGantrova::RTTI_CAMERA));
    EXPECT_EQ(static_cast<IBaseObject*>(&camera), m_world->FindObject("Camera", nullptr, NGantrova::RTTI_CAMERA));
}

TEST_F(CameraTest, CullNeedsAnActiveObjectInTheCamerasBoxAndInTheFrustum)
{
    auto* camera = new CCamera("Camera", m_eye, 100, 0.75f, kCameraQuarterTurn);
    CCameraTarget* ahead = Target("Ahead", 0, 0, 50);
    // Stands exactly where "Ahead" stands, so being inactive is the one thing that can keep it
    // out.
    CCameraTarget* off = Target("Off", 0, 0, 50);
    off->Active(false);
    // Its box begins at z 149, well past the view depth of 100.
    CCameraTarget* far = Target("Far", 0, 0, 150);
    CCameraTarget* behind = Target("Behind", 0, 0, -20);
    // Inside the camera's box (x up to 133 at any depth) but beside the frustum, which reaches x 13 at depth 10.
    CCameraTarget* beside = Target("Beside", 100, 0, 10);
    // Turned by its node: a long thin box whose far end reaches into the view from beside it.
    CMatrix4x3 turn = CameraTranslation(30, 0, 10);
    // The node turns the box's own z axis onto the world's x axis. The half extent of 25 then runs
    // along x, from 30 - 25 = 5 to 55, at depths 9 to 11. The view reaches x 13.33 at depth 10, so
    // the near end is inside although the centre at x 30 is not.
    turn.m[0][0] = 0, turn.m[0][2] = -1, turn.m[2][0] = 1, turn.m[2][2] = 0;
    auto* turned = new CCameraTarget("Turned", new CTransformationNode("TurnNode", m_world->WorldRoot(), turn, {}),
                                     CVector(1, 1, 25, 0));
    // Cull is called without a world update, so the nodes' transforms have to be brought up to
    // date here, after the last node has been added.
    m_world->WorldRoot()->Transform();
    struct SCullCase
    {
        const CBase3DObject* object;
        bool visible;
    };
    const SCullCase cases[] = {{ahead, true},   {off, false},    {far, false},
                               {behind, false}, {beside, false}, {turned, true}};
    for (const SCullCase& c : cases)
    {
        // A name has at most 20 characters, and one more place is needed for the terminating zero.
        char name[21];
        c.object->DumpName(name);
        EXPECT_EQ(c.visible, camera->Cull(*c.object)) << name;
    }
}

TEST_F(CameraTest, TheWalkAppendsActiveVisibleObjectsInViewWithTheirClipBits)
{
    auto* camera = new CCamera("Camera", m_eye, 100, 0.75f, kCameraQuarterTurn);
    std::vector<CCameraTarget*> inside;
    // Fills a grid of x -1 to 1 and y 0 to 1 at depth 40, far from the sides of the view, so that
    // none of the six boxes touches a plane.
    for (int i = 0; i < 6; ++i)
        inside.push_back(Target(("In" + std::to_string(i)).c_str(), float(i % 3) - 1, float(i / 3), 40));
    CCameraTarget* hidden = Target("Hidden", 0, -1, 40);
    hidden->_Visibility(false);
    // At depth 40 the side of the view lies at x 40 / 0.75 = 53.33, so the centre is on the plane
    // and the box reaches 1 to either side of it.
    CCameraTarget* across = Target("Across", 53.33f, 0, 40);
    CCameraTarget* away = Target("Away", 0, 0, -40);
    for (CCameraTarget* target : inside)
        target->SetFlags(0xFE000000u | 0x4100u);
    // Files the targets' boxes in the tree. Without it the walk would have nothing up to date to
    // go through.
    m_world->Update();
    EXPECT_EQ(nullptr, camera->_AABB().Previous()) << "a camera is not filed in the tree it culls";

    // Never passed to the camera, yet the walk depends on it: the render flags set on it further
    // down change what is appended. It must therefore outlive the walks below.
    CRenderer3D renderer;
    std::set<const CBase3DObject*> expected(inside.begin(), inside.end());
    expected.insert(across);
    EXPECT_EQ(expected, Walk(*camera));
    for (CCameraTarget* target : inside)
    {
        EXPECT_EQ(0u, target->_Flags() & 0x80000000u) << "crossing no plane";
        EXPECT_EQ(0x4100u, target->_Flags() & 0x1FFFFFFu) << "the other bits kept";
    }
    EXPECT_NE(0u, across->_Flags() & 0x80000000u) << "crossing a plane";

    // Taken whole, a subtree appends no hidden object either, and clears the clip bits of the others.
    for (CCameraTarget* target : inside)
        target->SetFlags(0xFE000000u | 0x4100u);
    // Gives this one the clip bits again, since the walk before left it with bits of its own for
    // the plane it crosses.
    across->SetFlags(0xFE000000u);
    const std::set<const CBase3DObject*> whole = Walk(*camera, nullptr, true);
    EXPECT_EQ(0u, whole.count(hidden));
    EXPECT_EQ(1u, whole.count(away)) << "no test at all below a wholly visible node";
    for (CCameraTarget* target : inside)
    {
        EXPECT_EQ(1u, whole.count(target));
        EXPECT_EQ(0x4100u, target->_Flags()) << "the clip bits cleared, the others kept";
    }
    EXPECT_EQ(0u, across->_Flags() & CBaseObject::FLAG_CLIP_MASK);

    // With render flag 0x2 the walk hands over the tree nodes as well, their marks cleared.
    renderer.SetRenderFlags(CRenderer3D::RENDER_OCCLUSION);
    // Marks the top of the tree by hand, so that the check at the end can see the walk take the
    // mark away.
    m_world->_Tree()->occluded = true;
    unsigned nodes = 0;
    EXPECT_EQ(expected, Walk(*camera, &nodes));
    EXPECT_GT(nodes, 0u);
    EXPECT_FALSE(m_world->_Tree()->occluded);
}

TEST_F(CameraTest, ACloneHasTheSourcesValuesBoxAndFlags)
{
    auto* source = new CCamera("Source", m_eye, 60, 1.5f, 1.0f);
    // Moves the centre off the place the frustum gives it, which for a depth of 60 is (0, 0, 30).
    // A clone that worked its box out afresh would not match.
    source->Center(CVector(0, 1, 20, 1));
    // Makes the source's flags differ from those of a new camera, so that equal flags show a copy.
    source->Active(false);
    CTransformationNode* other = Node("Other", m_world->WorldRoot(), 5, 0, 0);
    auto* clone = dynamic_cast<CCamera*>(source->Clone(other, "Clone", 0x12345));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(other, clone->_ParentNode());
    EXPECT_EQ(source->_Flags(), clone->_Flags()) << "the flags argument is not used";
    EXPECT_FLOAT_EQ(60, clone->Frustum()->ViewDepth());
    EXPECT_FLOAT_EQ(1.5f, clone->Frustum()->AspectRatio());
    EXPECT_FLOAT_EQ(1.0f, clone->Frustum()->FOV());
    ExpectCameraVector(source->Center(), clone->Center(), "centre");
    ExpectCameraVector(source->SpcExt(), clone->SpcExt(), "extent");
    // Each camera has a frustum object of its own, so changing the values of one leaves the other
    // as it is.
    EXPECT_NE(clone->Frustum(), source->Frustum());
    char name[21];
    clone->DumpName(name);
    EXPECT_STREQ("Clone", name);
    // A null name means the source's name, which is free to use here because the clone hangs on
    // another node.
    auto* named = dynamic_cast<CCamera*>(source->Clone(other, nullptr, 0));
    ASSERT_NE(nullptr, named);
    named->DumpName(name);
    EXPECT_STREQ("Source", name);
}

TEST_F(CameraTest, AnElementKeepsItsBoxAndAMissingFrustumSeesNothingUntilItGetsValues)
{
    CCamera source("Source", m_eye, 100, 0.75f, kCameraQuarterTurn);
    // Replaces the derived extent (133.33, 100, 50) by one that no frustum value would give, to
    // tell a box that was read from one that was worked out.
    source.SpcExt(CVector(7, 8, 9, 0));
    const std::string text = SavedText(source);
    EXPECT_NE(std::string::npos, text.find("<Frustum ViewDepth=")) << text;
    EXPECT_NE(std::string::npos, text.find("Type=\".?AVCCamera@@\"")) << text;
    CTransformationNode* other = Node("Other", m_world->WorldRoot(), 0, 0, 0);
    CXMLINode element(text.c_str(), text.size());
    CCamera read(element, other);
    EXPECT_FLOAT_EQ(100, read.Frustum()->ViewDepth());
    EXPECT_FLOAT_EQ(0.75f, read.Frustum()->AspectRatio());
    EXPECT_NEAR(kCameraQuarterTurn, read.Frustum()->FOV(), 1e-6f);
    ExpectCameraVector(CVector(7, 8, 9, 0), read.SpcExt(), "the saved box, not the frustum's");
    // The second save overwrites the same file, but the first text was copied out before, so this
    // compares a full round trip.
    EXPECT_EQ(text, SavedText(read));

    // Without "Frustum" every value is 0: neither the walk nor the single test finds anything.
    const std::string bare = "<?xml version=\"1.0\"?>\r\n<Object Type=\".?AVCCamera@@\" Name=\"Bare\">\r\n"
                             "<AABB Center=\"0 0 50 1\" SpcExt=\"133 100 50 0\"/>\r\n</Object>\r\n";
    CXMLINode bareElement(bare.c_str(), bare.size());
    auto* loaded = new CCamera(bareElement, m_eye);
    EXPECT_EQ(0.0f, loaded->Frustum()->ViewDepth());
    EXPECT_EQ(0.0f, loaded->Frustum()->AspectRatio());
    EXPECT_EQ(0.0f, loaded->Frustum()->FOV());
    CCameraTarget* ahead = Target("Ahead", 0, 0, 50);
    m_world->Update();
    // The camera is not filed in the world's tree and was made on its own, so it is transformed by
    // hand after the world's update.
    loaded->Transform();
    EXPECT_TRUE(Walk(*loaded).empty());
    EXPECT_FALSE(loaded->Cull(*ahead));
    EXPECT_EQ(std::string::npos, SavedText(*loaded).find("ViewDepth")) << "nothing to write but the element";

    loaded->Frustum(100, 0.75f, kCameraQuarterTurn);
    // New values alone are not relied on: the camera is transformed again before the view is
    // tested, as after loading.
    loaded->Transform();
    EXPECT_TRUE(loaded->Cull(*ahead));
    EXPECT_EQ(std::set<const CBase3DObject*>{ahead}, Walk(*loaded));
}

TEST_F(CameraTest, TheWorldManagerMakesAndLoadsCameras)
{
    // The creator takes its arguments through an untyped pointer, so the record has to be the one
    // that belongs to the type id passed with it.
    NGantrova::SCreateCamera record;
    record.parent = m_eye;
    record.viewDepth = 100;
    record.aspectRatio = 0.75f;
    record.fov = kCameraQuarterTurn;
    IBaseObject* made = m_world->CreateObject("Made", NGantrova::RTTI_CAMERA, &record);
    auto* camera = dynamic_cast<CCamera*>(made);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(m_eye, camera->_ParentNode());
    ExpectCameraVector(CVector(133.33f, 100, 50, 0), camera->SpcExt(), "made by the creator");
    // Counts the camera alone: the nodes under the root, such as "Eye", are not part of this
    // number.
    EXPECT_EQ(1u, m_world->_ObjectCount());

    record.parent = nullptr;
    bool refused = false;
    try
    {
        m_world->CreateObject("Orphan", NGantrova::RTTI_CAMERA, &record);
    }
    catch (CGenericException* e)
    {
        refused = e->ErrorCode() == NGantrova::NO_PARENT;
        e->Delete();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(1u, m_world->_ObjectCount()) << "a refused camera is not counted";

    const std::string text = SavedText(*camera);
    CXMLINode element(text.c_str(), text.size());
    CTransformationNode* other = Node("Other", m_world->WorldRoot(), 0, 0, 0);
    // Calls the loader the way a scene load would. Its result is then looked up below the new
    // parent, because two cameras are called "Made" by now.
    m_world->_FindLoader(element)(element, other);
    auto* loaded = dynamic_cast<CCamera*>(m_world->FindObject("Made", other, NGantrova::RTTI_CAMERA));
    ASSERT_NE(nullptr, loaded);
    EXPECT_FLOAT_EQ(0.75f, loaded->Frustum()->AspectRatio());
    EXPECT_EQ(2u, m_world->_ObjectCount());
}
} // namespace
