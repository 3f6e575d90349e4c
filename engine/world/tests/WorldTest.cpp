/*
 * These tests build small scenes under the fixture's world root and check them against values
 * worked out by hand. Nodes supply the matrices, and objects hang below them. Transform carries
 * the matrices down into the objects' boxes, and Update also files the active 3D objects in the
 * box tree, which the searches and the camera then walk. So a test places its objects first, calls
 * Transform or Update next, and reads matrices, boxes or search results last. The level-of-detail
 * tests need no tree, only a renderer and a selector.
 */
#include "AABBTree.h"
#include "BaseLight.h"
#include "BaseModifier.h"
#include "Camera.h"
#include "EngineState.h"
#include "LODSelector.h"
#include "NotBuiltYet.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"
#include "WorldFixture.h"
#include "WorldRoot.h"
#include "WorldTestObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A light is a 3D object but not a visible one. The tests use it to show that the tree files it
// while the camera's collection leaves it out.
class CWorldTestLight : public CBaseLight
{
public:
    CWorldTestLight(const char* name, CTransformationNode* parent) : CBaseLight(name, parent, 0) {}
};

// Apply does nothing and returns 0, since the tests only ask a modifier for its kind.
class CWorldTestModifier : public CBaseModifier
{
public:
    CWorldTestModifier(const char* name, CTransformationNode* parent) : CBaseModifier(name, parent, 0) {}
    unsigned Apply(unsigned, CVisible3DObject* const*) override { return 0; }
};

// Vectors are rows here, so the move stands in the fourth row. The rest is left as the default
// constructor makes it, which the expected values below take to be the identity.
CMatrix4x4 WorldTranslation(float x, float y, float z)
{
    CMatrix4x4 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

class WorldTest : public WorldFixture
{
protected:
    // The pivot is a default matrix, so x, y and z alone place the node relative to its parent.
    // Tests don't delete what they get here unless deletion is the subject: a node goes with the
    // parent it hangs on.
    CTransformationNode* Node(const char* name, CTransformationNode* parent, float x, float y, float z)
    {
        return new CTransformationNode(name, parent, WorldTranslation(x, y, z), CMatrix4x4());
    }
};

TEST_F(WorldTest, ANodesWorldMatrixIsLocalTimesPivotTimesTheParents)
{
    CTransformationNode* parent = Node("Parent", m_world->WorldRoot(), 10, 0, 0);
    // Local: a quarter turn about z (x axis to y); pivot: a move of 5 along x.
    CMatrix4x4 local;
    local.m[0][0] = 0, local.m[0][1] = 1, local.m[1][0] = -1, local.m[1][1] = 0;
    auto* child = new CTransformationNode("Child", parent, local, WorldTranslation(5, 0, 0));
    // Worked by hand: rows of local × pivot are (0, 1, 0), (-1, 0, 0), (0, 0, 1) and the move (5, 0, 0); the parent
    // moves it on to (15, 0, 0).
    m_world->WorldRoot()->Transform();
    // The final matrix is read only after the root's Transform, which reaches the child by way of
    // its parent. The order of the factors matters: with pivot × local the move of 5 would be
    // turned onto the y axis, and the last row would be (10, 5, 0, 1).
    const D3DMATRIX& w = child->FinalTrfm();
    const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {15, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(expected[row][column], w.m[row][column]) << row << ", " << column;
    EXPECT_EQ(child, parent->FirstObj());
    EXPECT_EQ(parent, child->_ParentNode());
    // A node is a base object but no 3D object, so it has no place among the kinds that the tree
    // files.
    EXPECT_TRUE(child->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE));
    EXPECT_TRUE(child->WhoAreYou(NGantrova::RTTI_BASEOBJECT));
    EXPECT_FALSE(child->WhoAreYou(NGantrova::RTTI_BASE3DOBJECT));
}

TEST_F(WorldTest, ObjectsAreAppendedToTheirNodeAndLeaveItWhenDeleted)
{
    CTransformationNode* node = Node("Node", m_world->WorldRoot(), 0, 0, 0);
    auto* a = new CWorldTestObject("A", node);
    auto* b = new CWorldTestObject("B", node);
    auto* c = new CWorldTestObject("C", node);
    EXPECT_EQ(a, node->FirstObj());
    EXPECT_EQ(b, a->_NextObj());
    EXPECT_EQ(c, b->_NextObj());
    EXPECT_EQ(nullptr, c->_NextObj());
    // Three objects and their node exist, yet the count is 3: nodes are not counted.
    EXPECT_EQ(3u, m_world->_ObjectCount());
    // The middle object is the telling one to delete, because its predecessor must be linked on to
    // its successor.
    delete b;
    EXPECT_EQ(c, a->_NextObj());
    EXPECT_EQ(2u, m_world->_ObjectCount());
    // A deleted node takes its objects with it.
    delete node;
    EXPECT_EQ(0u, m_world->_ObjectCount());
    EXPECT_EQ(nullptr, m_world->WorldRoot()->FirstObj());
}

TEST_F(WorldTest, KindsAnswerTheirOwnNumberAndTheirBases)
{
    // These objects live on the stack. They are destroyed at the end of the test body, before
    // TearDown deletes the world, so each has already left the root by then.
    CWorldTestObject visible("V", m_world->WorldRoot());
    CWorldTestLight light("L", m_world->WorldRoot());
    CWorldTestModifier modifier("M", m_world->WorldRoot());
    CCamera camera("C", m_world->WorldRoot(), 10.0f, 1.0f, 1.0f);
    struct SKindCase
    {
        const CBaseObject* object;
        std::vector<unsigned> yes;
        std::vector<unsigned> no;
    };
    // All four kinds answer to 1 and 2, and each has one further number of its own. The second
    // list holds numbers of the sibling kinds along with others that must be refused.
    const SKindCase cases[] = {{&visible, {1, 2, 11}, {3, 4, 13, 17, 33}},
                               {&light, {1, 2, 3}, {4, 11, 15}},
                               {&modifier, {1, 2, 4}, {3, 6, 11}},
                               {&camera, {1, 2, 13}, {3, 11, 33}}};
    for (const SKindCase& c : cases)
    {
        for (unsigned kind : c.yes)
            EXPECT_TRUE(c.object->WhoAreYou(NGantrova::RTTI(kind))) << kind;
        for (unsigned kind : c.no)
            EXPECT_FALSE(c.object->WhoAreYou(NGantrova::RTTI(kind))) << kind;
    }
}

TEST_F(WorldTest, TransformTurnsTheBoxIntoTheWorld)
{
    // A quarter turn about y (x axis to -z, z axis to x) at (1, 2, 3).
    CMatrix4x4 turn = WorldTranslation(1, 2, 3);
    turn.m[0][0] = 0, turn.m[0][2] = -1, turn.m[2][0] = 1, turn.m[2][2] = 0;
    auto* node = new CTransformationNode("Turned", m_world->WorldRoot(), turn, CMatrix4x4());
    auto* object = new CWorldTestObject("Box", node, CVector(4, 5, 6, 0));
    // An off-centre box lets the turn show in the centre as well as in the extent. The w of 1
    // marks a point, which the move applies to, while the extent has a w of 0.
    object->_Center(CVector(1, 0, 0, 1));
    node->Transform();
    const CBaseAABB& box = object->_AABB();
    // The centre (1, 0, 0) goes to (0, 0, -1) and on to (1, 2, 2); the x extent 4 now lies along z, z's 6 along x.
    EXPECT_FLOAT_EQ(1, box.Center().x);
    EXPECT_FLOAT_EQ(2, box.Center().y);
    EXPECT_FLOAT_EQ(2, box.Center().z);
    EXPECT_FLOAT_EQ(1, box.Center().w);
    EXPECT_FLOAT_EQ(6, box.SpcExt().x);
    EXPECT_FLOAT_EQ(5, box.SpcExt().y);
    EXPECT_FLOAT_EQ(4, box.SpcExt().z);
    // The box keeps an untyped pointer to the CBase3DObject part. The cast matters because a base
    // part need not have the same address as the whole object.
    EXPECT_EQ(static_cast<CBase3DObject*>(object), box.UserData());
}

TEST_F(WorldTest, UpdateFilesTheActive3DObjectsAndResetStartsAnEmptyWorld)
{
    CTransformationNode* node = Node("Node", m_world->WorldRoot(), 0, 0, 0);
    auto* a = new CWorldTestObject("A", Node("NA", node, -10, 0, 0));
    auto* b = new CWorldTestObject("B", Node("NB", node, 10, 0, 0));
    auto* inactive = new CWorldTestObject("Off", Node("NC", node, 0, 10, 0));
    // SetFlags replaces the whole flag word instead of adding to it. The object keeps its place in
    // the scene, and only the tree must leave it out.
    inactive->SetFlags(CBaseObject::FLAG_INACTIVE);
    auto* light = new CWorldTestLight("Light", node);
    m_world->Update();

    // The search box reaches 100 each way and the objects stand at most 10 from the origin, so one
    // that is not found was not filed.
    CBaseAABB everything;
    everything.Center(CVector(0, 0, 0, 1));
    everything.SpcExt(CVector(100, 100, 100, 0));
    scratchvector<void*> found(8);
    m_world->_Tree()->Traverse(found, everything);
    std::vector<void*> filed(found.begin(), found.end());
    // Both lists are sorted because the order in which the tree yields its objects is not part of
    // the check.
    std::sort(filed.begin(), filed.end());
    std::vector<void*> expected{static_cast<CBase3DObject*>(a), static_cast<CBase3DObject*>(b),
                                static_cast<CBase3DObject*>(light)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, filed);
    // The centre is already in world space, which shows that Update transforms the scene as well
    // as filing it.
    EXPECT_FLOAT_EQ(-10, a->_AABB().Center().x);

    // Reset does away with the scene's objects, so a, b and light must not be used from here on.
    // The root is asked for again for the same reason.
    m_world->Reset();
    EXPECT_EQ(0u, m_world->_ObjectCount());
    ASSERT_NE(nullptr, m_world->WorldRoot());
    EXPECT_EQ(nullptr, m_world->WorldRoot()->FirstObj());
    found.clear();
    m_world->_Tree()->Traverse(found, everything);
    EXPECT_TRUE(found.empty());
}

TEST_F(WorldTest, TheCameraCollectsTheVisibleObjectsWithTheirClipCodes)
{
    CRenderer3D renderer;
    CTransformationNode* eye = Node("Eye", m_world->WorldRoot(), 0, 0, 0);
    // With a field of view of a quarter turn and a ratio of 0.75, the view at depth 50 reaches 50
    // × tan(45°) / 0.75 = 66.67 to the side. "Across", centred there with an extent of 1,
    // therefore straddles the side plane.
    auto* camera = new CCamera("Camera", eye, 100.0f, 0.75f, 1.57079632679f);
    auto* inside = new CWorldTestObject("Inside", Node("N1", m_world->WorldRoot(), 0, 0, 50));
    auto* across = new CWorldTestObject("Across", Node("N2", m_world->WorldRoot(), 66.67f, 0, 50));
    auto* hidden = new CWorldTestObject("Hidden", Node("N3", m_world->WorldRoot(), 0, 5, 50));
    hidden->_Visibility(false);
    auto* behind = new CWorldTestObject("Behind", Node("N4", m_world->WorldRoot(), 0, 0, -50));
    auto* light = new CWorldTestLight("Light", Node("N5", m_world->WorldRoot(), 0, 0, 30));
    // All seven upper bits start out set, so finding them clear later proves that the collection
    // removes old clip codes. The 0x100 is a bystander that must survive.
    inside->SetFlags(0xFE000000u | 0x100u);
    m_world->Update();

    for (std::uint32_t flags : {0u, unsigned(CRenderer3D::RENDER_OCCLUSION)})
    {
        renderer.SetRenderFlags(flags);
        scratchvector<CBaseAABB*> visible(32);
        // Marked anew in each pass, because the collection of the pass before has cleared it.
        inside->_AABB().occluded = true;
        camera->_CullTree(visible, *m_world->_Tree());
        std::vector<CBase3DObject*> objects;
        unsigned nodes = 0;
        // A box without user data belongs to a tree node, not to an object. Such boxes are
        // expected only when occlusion rendering is on, while the objects must be the same in both
        // passes.
        for (CBaseAABB* box : visible)
        {
            if (box->UserData())
                objects.push_back(static_cast<CBase3DObject*>(box->UserData()));
            else
                ++nodes;
        }
        std::sort(objects.begin(), objects.end());
        std::vector<CBase3DObject*> expected{inside, across};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, objects) << flags;
        EXPECT_TRUE(flags ? nodes > 0 : nodes == 0) << flags;
        // Entirely inside: no clip bits whether the subtree was tested or taken whole; the other bits stay.
        EXPECT_EQ(0u, inside->_Flags() & CBaseObject::FLAG_CLIP_MASK) << flags;
        EXPECT_EQ(0x100u, inside->_Flags() & 0x1FFFFFFu);
        EXPECT_NE(0u, across->_Flags() & 0x80000000u) << flags;
        EXPECT_FALSE(inside->_AABB().occluded) << "the collection clears the mark";
    }
    (void)behind;
    (void)light;
}

// Levels are tried in order while the distance reaches their threshold, and equality counts: 120
// against {0, 50, 200} gives level 1, and 200 gives 2. The first threshold not reached ends the
// run, so 150 against {0, 300, 100} stays at 0 although 100 is reached. NaN compares false with
// everything and gives 0.
TEST_F(WorldTest, AutomaticSelectionTakesTheLastLevelOfTheLeadingRunReached)
{
    CRenderer3D renderer;
    struct SSelectCase
    {
        std::vector<float> thresholds;
        float distance;
        unsigned level;
    };
    const SSelectCase cases[] = {{{0, 50, 200}, 120, 1},  {{0, 50, 200}, 200, 2}, {{0, 50, 200}, -5, 0},
                                 {{0, 300, 100}, 150, 0}, {{0, 50, 200}, NAN, 0}, {{10, 50}, 5, 0},
                                 {{0, 50, 200}, 1e9f, 2}};
    for (const SSelectCase& c : cases)
    {
        // A new selector for each case starts at level 0 and in manual mode, so no result carries
        // over from the case before.
        CLODSelector selector("Selector", m_world->WorldRoot());
        selector.LODNumber(static_cast<unsigned>(c.thresholds.size()));
        for (unsigned i = 0; i < c.thresholds.size(); ++i)
            selector.LODDesc(i)->Distance(c.thresholds[i]);
        selector.Select(c.distance);
        EXPECT_EQ(0u, selector.LOD()) << "a manual selector ignores Select";
        selector.Automatic(true);
        selector.Select(c.distance);
        EXPECT_EQ(c.level, selector.LOD()) << c.distance;
    }
}

TEST_F(WorldTest, ManualSelectionIgnoresLevelsItDoesNotHaveAndAutomaticSelectors)
{
    // Selectors enter themselves in the renderer's list. Declared first, the renderer is destroyed
    // last and outlives them.
    CRenderer3D renderer;
    CLODSelector selector("Selector", m_world->WorldRoot());
    EXPECT_EQ(1u, renderer._LODSelectors().size());
    selector.LODNumber(3);
    selector.LOD(2);
    EXPECT_EQ(2u, selector.LOD());
    // Three levels are numbered 0 to 2, so 3 is refused and the earlier choice stands.
    selector.LOD(3);
    EXPECT_EQ(2u, selector.LOD());
    selector.Automatic(true);
    EXPECT_NE(0u, selector._Flags() & CBaseObject::FLAG_AUTOMATIC_LOD);
    // Level 1 exists, so it is the automatic mode alone that makes this call have no effect.
    selector.LOD(1);
    EXPECT_EQ(2u, selector.LOD());
}
} // namespace
