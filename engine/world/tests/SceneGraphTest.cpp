/*
 * Exercises the scene graph on a fresh world per test: names and clashes, relinking, matrices,
 * dynamic state, activation, cloning, path lookup, creation by type id and whole-name XML lookup.
 * Tests hang nodes and counting objects below the world root and drop the pointers, because the
 * world deletes what still hangs there at teardown, where the live count must be back at 0. Engine
 * errors arrive as exception pointers, which a helper turns into an id and a text to compare.
 * World matrices are made by a Transform pass from the root, so a test runs that pass before it
 * reads them.
 */
#include "Base3DObject.h"
#include "CreationRecords.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "ResrcManager.h"
#include "TempFolder.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "WorldRoot.h"
#include "WorldTestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace
{
// A plain scene object that counts the live ones and logs its transforms.
class CGraphTestObject : public CBaseObject
{
public:
    CGraphTestObject(const char* name, CTransformationNode* parent, std::uint32_t flags = 0)
        : CBaseObject(name, parent, flags)
    {
        // Reached after the base constructor has returned. When the base refuses the name or the
        // parent by throwing, the object is not counted, and C++ does not run its destructor
        // either, so the count stays balanced.
        ++s_live;
    }
    ~CGraphTestObject() override { --s_live; }
    // Does nothing without a hook. With one, a test can act or look in the middle of a transform
    // pass, at the moment the graph reaches this object.
    void Transform() override
    {
        if (onTransform)
            onTransform();
    }
    // The hooks capture locals of the test body by reference, so no transform pass may run once
    // the body has returned.
    std::function<void()> onTransform;
    // Shared by the tests of one process. Each must bring it back to 0, or exact counts in a later
    // test would be wrong.
    static int s_live;
};
int CGraphTestObject::s_live = 0;

// A copy of what an engine exception said, which outlives the exception itself.
struct SThrown
{
    unsigned id = 0;
    std::string info;
};

// Runs the call and returns the engine exception it threw; id 0 when it threw none.
template <class F> SThrown GraphThrown(F call)
{
    SThrown thrown;
    try
    {
        call();
    }
    catch (CGenericException* e)
    {
        // The id and the text are copied out before Delete, since the exception may not be read
        // after it. Exceptions of other types are not caught here and reach the test framework.
        thrown.id = e->ErrorCode();
        thrown.info = e->InfoText();
        e->Delete();
    }
    return thrown;
}

// Starts from a default matrix, which is the identity, and fills the fourth row, where the
// translation sits when points are row vectors: GraphTranslation(1, 2, 3) takes the origin to (1,
// 2, 3).
CMatrix4x3 GraphTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// Scales evenly about the origin. Applied after a move by (1, 0, 0), GraphScale(2) also doubles
// that move to (2, 0, 0).
CMatrix4x3 GraphScale(float s)
{
    CMatrix4x3 m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    return m;
}

// Compares all 16 elements, the fourth column included, and names the row and column of a
// mismatch. EXPECT_FLOAT_EQ allows a few units in the last place.
void ExpectMatrix(const float (&expected)[4][4], const D3DMATRIX& actual, const char* what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(expected[row][column], actual.m[row][column]) << what << " " << row << ", " << column;
}

// Goes through a real file because the node is saved to a path. Locals are destroyed in reverse
// order, so the stream is closed before the folder object goes, and the text returned is a copy.
// Binary mode keeps the line ends as written.
std::string SavedText(const CXMLONode& root)
{
    const CTempFolder folder("scene_graph");
    const std::string path = (folder.Path() / "scene_graph_test.xml").string();
    EXPECT_TRUE(root.Save(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SceneGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world = new CWorldManager();
        // A new world makes itself the current one. If that fails, the fatal assertion ends the
        // setup and the test body is not run.
        ASSERT_EQ(m_world, CWorldManager::Current());
        m_root = m_world->WorldRoot();
    }
    void TearDown() override
    {
        // The world goes first, because deleting it is what deletes the remaining objects. The two
        // checks after it would fail if they came earlier.
        delete m_world;
        EXPECT_EQ(nullptr, CWorldManager::Current());
        EXPECT_EQ(0, CGraphTestObject::s_live);
    }
    // The returned pointer is for use, not for ownership: the node belongs to the graph through
    // its parent. Both matrices default to the identity.
    CTransformationNode* Node(const char* name, CTransformationNode* parent, const CMatrix4x3& local = {},
                              const CMatrix4x3& pivot = {})
    {
        return new CTransformationNode(name, parent, local, pivot);
    }
    // Counts the entries of a packed name in the registry of the whole world, whichever node they
    // hang under. Two objects of one name below different nodes therefore give 2.
    std::size_t Registered(const char* name) const { return m_world->_Names().count(CBase64(name)); }

    CWorldManager* m_world = nullptr;
    CTransformationNode* m_root = nullptr;
};

TEST_F(SceneGraphTest, ASecondMastUnderOneNodeIsRefusedAndLeavesNoEntry)
{
    CTransformationNode* ship = Node("Ship", m_root);
    CTransformationNode* boat = Node("Boat", m_root);
    auto* mast = new CGraphTestObject("Mast", ship);
    // The constructor throws, so the new expression frees the memory itself and there is no object
    // left to delete.
    const SThrown thrown = GraphThrown([&] { new CGraphTestObject("Mast", ship); });
    EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), thrown.id);
    EXPECT_EQ("Name: Mastis in this Node: Shipalready in use !\n", thrown.info);
    // A refused object must leave nothing behind: one registry entry as before, the first Mast
    // still heading the child list, and no sibling linked after it.
    EXPECT_EQ(1u, Registered("Mast"));
    EXPECT_EQ(mast, ship->FirstObj());
    EXPECT_EQ(nullptr, mast->_NextObj());

    auto* other = new CGraphTestObject("Mast", boat);
    EXPECT_EQ(2u, Registered("Mast"));
    // Both objects are called Mast, so starting the search at Boat is what picks the second one
    // rather than the one registered first.
    EXPECT_EQ(other, m_world->FindObject("Mast", boat, NGantrova::RTTI_BASEOBJECT));

    // A missing parent has an error code of its own, and here too the name must not stay in the
    // registry.
    const SThrown orphan = GraphThrown([&] { new CGraphTestObject("Lost", nullptr); });
    EXPECT_EQ(unsigned(NGantrova::NO_PARENT), orphan.id);
    EXPECT_EQ("Object: Lost\n", orphan.info);
    EXPECT_EQ(0u, Registered("Lost"));
}

TEST_F(SceneGraphTest, RenamingChecksTheTextButNotTheSiblings)
{
    CTransformationNode* ship = Node("Ship", m_root);
    auto* mast = new CGraphTestObject("Mast", ship);
    auto* sail = new CGraphTestObject("Sail", ship);
    // The text has 21 characters, which is more than a name can hold. The refusal must come before
    // the old name is given up, so the object is still found as Mast afterwards.
    const char* tooLong = "ABCDEFGHIJKLMNOPQRSTU";
    const SThrown thrown = GraphThrown([&] { mast->Name(tooLong); });
    EXPECT_EQ(unsigned(NGantrova::STRING_OVERFLOW), thrown.id);
    EXPECT_EQ(std::string("Tried to change Mast to ") + tooLong + "\n", thrown.info);
    EXPECT_EQ(mast, m_world->FindObject("Mast", m_root, NGantrova::RTTI_BASEOBJECT));

    // Unlike the constructor, a rename does not look at the siblings: Ship now holds two objects
    // called Mast. The registry entry moves along, so Mast counts 2 and Sail counts 0.
    sail->Name("Mast");
    EXPECT_EQ(2u, Registered("Mast"));
    EXPECT_EQ(0u, Registered("Sail"));
    EXPECT_EQ("Mast", WorldTestName(sail));
}

TEST_F(SceneGraphTest, NamesPackWithoutTrailingBlanksAndCompareCaseSensitively)
{
    struct SNameCase
    {
        const char* given;
        const char* dumped;
    };
    // Blanks at the end are lost in packing, while a blank inside the name, the letter case,
    // digits and the underscore survive.
    const SNameCase cases[] = {{"Mast  ", "Mast"}, {"Ma st", "Ma st"}, {"mast", "mast"}, {"Top_1", "Top_1"}};
    CTransformationNode* ship = Node("Ship", m_root);
    // All four live under one node: "mast" differs from "Mast  ".
    for (const SNameCase& c : cases)
        EXPECT_EQ(c.dumped, WorldTestName(new CGraphTestObject(c.given, ship))) << c.given;
    // Equal packed names are what the clash check sees, so the object given as "Mast" is refused
    // because of the one given as "Mast  ".
    EXPECT_EQ(CBase64("Mast  "), CBase64("Mast"));
    EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), GraphThrown([&] { new CGraphTestObject("Mast", ship); }).id);
}

TEST_F(SceneGraphTest, PlainObjectsDoNotCloneAndKnowTheirAncestors)
{
    CTransformationNode* ship = Node("Ship", m_root);
    auto* mast = new CGraphTestObject("Mast", ship);
    auto* sail = new CGraphTestObject("Sail", ship);
    // A plain object has no copy to offer and answers null instead of throwing, so callers of
    // Clone must check the result.
    EXPECT_EQ(nullptr, mast->Clone(ship, "Copy", 0));
    EXPECT_FALSE(mast->IsChildOf(static_cast<CTransformationNode*>(nullptr)));
    EXPECT_TRUE(mast->IsChildOf(ship));
    EXPECT_TRUE(mast->IsChildOf(m_root));
    // Sail is a sibling of Mast, not an ancestor. Its address, passed as if it were a node's, is
    // not on the parent chain, so the answer is false.
    EXPECT_FALSE(mast->_IsChildOf(reinterpret_cast<CTransformationNode*>(sail)));
    EXPECT_EQ(static_cast<ITransformationNode*>(ship), mast->ParentNode());
    EXPECT_EQ(static_cast<IBaseObject*>(sail), mast->NextObj());
    mast->Active(false);
    EXPECT_EQ(0, mast->IsActive());
    // The flags started at 0, so the value 1 shows that the lowest bit stands for inactive; an
    // object with no flags set is active.
    EXPECT_EQ(1u, mast->Flags());
    mast->Active(true);
    EXPECT_EQ(1, mast->IsActive());
}

TEST_F(SceneGraphTest, SaveWritesTypeAndLeavesOutZeroFlagsAndBlankNames)
{
    CTransformationNode* ship = Node("Ship", m_root);
    auto* plain = new CGraphTestObject("Mast", ship);
    // 0x1001 is 4096 + 1, and the attribute is written in decimal, hence the 4097 looked for
    // below.
    auto* flagged = new CGraphTestObject("Sail", ship, 0x1001);
    auto* blank = new CGraphTestObject(nullptr, ship);
    CXMLONode root("Test");
    plain->Save(root.AddNode("A"));
    flagged->Save(root.AddNode("B"));
    blank->Save(root.AddNode("C"));
    const std::string text = SavedText(root);
    // The type text is that of CBaseObject because the test class brings none of its own. The
    // searches also fix the attribute order: Type, then Flags if there are some, then Name.
    EXPECT_NE(std::string::npos, text.find("<A Type=\".?AVCBaseObject@@\" Name=\"Mast\"")) << text;
    EXPECT_NE(std::string::npos, text.find("<B Type=\".?AVCBaseObject@@\" Flags=\"4097\" Name=\"Sail\"")) << text;
    // The element closes right after Type, which proves that neither a zero Flags nor an empty
    // Name was written.
    EXPECT_NE(std::string::npos, text.find("<C Type=\".?AVCBaseObject@@\"/>")) << text;
}

TEST_F(SceneGraphTest, ARefusedRelinkLeavesTheObjectWhereItWas)
{
    CTransformationNode* ship = Node("Ship", m_root);
    CTransformationNode* boat = Node("Boat", m_root);
    auto* mast = new CGraphTestObject("Mast", ship);
    auto* keel = new CGraphTestObject("Keel", ship);
    new CGraphTestObject("Mast", boat);
    // Boat already has a Mast. The clash has to be found before Mast is unlinked from Ship, or the
    // exception would leave it under no node.
    const SThrown clash = GraphThrown([&] { mast->RelinkObject(boat); });
    EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), clash.id);
    EXPECT_EQ("Name: Mastis in this Node: Boatalready in use !\n", clash.info);
    const SThrown none = GraphThrown([&] { mast->RelinkObject(nullptr); });
    EXPECT_EQ(unsigned(NGantrova::NO_PARENT), none.id);
    EXPECT_EQ(ship, mast->_ParentNode());
    EXPECT_EQ(mast, ship->FirstObj());
    // The child list of Ship is still Mast, then Keel, after both refusals.
    EXPECT_EQ(keel, mast->_NextObj());

    // A successful relink closes the gap in the old list and appends to the new one. Ship keeps
    // Mast alone, and Boat holds its own Mast followed by Keel.
    keel->RelinkObject(boat);
    EXPECT_EQ(nullptr, mast->_NextObj());
    EXPECT_EQ(boat, keel->_ParentNode());
    EXPECT_EQ(nullptr, keel->_NextObj());
    EXPECT_EQ(keel, boat->FirstObj()->_NextObj());
    // The world still owns both: the counter in TearDown sees them go.
}

// The world matrix is local times pivot times parent, for row vectors. In the last case the local
// move of 1 is doubled by the pivot scale and then moved by the parent: 1 * 2 + 10 = 12. Pivot
// before local would give 1 + 10 = 11.
TEST_F(SceneGraphTest, TheIdentityBitsChooseHowTheWorldMatrixIsMade)
{
    struct SMatrixCase
    {
        const char* what;
        CMatrix4x3 local;
        CMatrix4x3 pivot;
        // The two identity bits expected after construction: 0x8000 for an identity pivot and
        // 0x10000 for an identity local matrix, so 0x18000 when both are.
        std::uint32_t bits;
        float expected[4][4];
    };
    // The parent sits at (10, 0, 0); products worked by hand.
    const SMatrixCase cases[] = {
        {"both identity", {}, {}, 0x18000, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}},
        {"pivot identity",
         GraphTranslation(1, 2, 3),
         {},
         0x8000,
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {11, 2, 3, 1}}},
        {"local identity", {}, GraphScale(2), 0x10000, {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {10, 0, 0, 1}}},
        {"neither",
         GraphTranslation(1, 0, 0),
         GraphScale(2),
         0,
         {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {12, 0, 0, 1}}},
    };
    CTransformationNode* parent = Node("Parent", m_root, GraphTranslation(10, 0, 0));
    int n = 0;
    for (const SMatrixCase& c : cases)
    {
        // The counter gives Case0 to Case3, as equal names under one parent would be refused.
        CTransformationNode* node = Node(("Case" + std::to_string(n++)).c_str(), parent, c.local, c.pivot);
        EXPECT_EQ(c.bits, node->_Flags() & 0x18000) << c.what;
    }
    m_root->Transform();
    n = 0;
    // Children are listed in the order they were created, so n pairs each node with its case. The
    // downcast holds because nothing but nodes hangs here, and the sheared node must be added
    // after this loop or n would run past the table.
    for (const CBaseObject* object = parent->FirstObj(); object; object = object->_NextObj())
        ExpectMatrix(cases[n++].expected, static_cast<const CTransformationNode*>(object)->FinalTrfm(), "case");

    // A shear with a unit diagonal counts as identity, so the world matrix ignores it.
    CMatrix4x3 shear;
    shear.m[1][0] = 0.5f;
    CTransformationNode* sheared = Node("Sheared", parent, shear);
    EXPECT_NE(0u, sheared->_Flags() & CBaseObject::FLAG_LOCAL_IDENTITY);
    m_root->Transform();
    ExpectMatrix(cases[0].expected, sheared->FinalTrfm(), "shear");
}

TEST_F(SceneGraphTest, DynamicStateSpreadsDownAndTheRootListHoldsTheTopmost)
{
    CTransformationNode* hull = Node("Hull", m_root);
    CTransformationNode* deck = Node("Deck", hull);
    deck->Dynamic(true);
    EXPECT_EQ((std::vector<CTransformationNode*>{deck}), m_world->_DynamicRoots());
    // A node created below a dynamic one is dynamic from the start, but it is not listed, because
    // Deck above it already stands for the whole branch.
    CTransformationNode* mast = Node("Mast", deck);
    EXPECT_EQ(1, mast->IsDynamic());
    EXPECT_EQ(1u, m_world->_DynamicRoots().size());

    // A node cannot be static under a dynamic parent. The refusal leaves its state unchanged.
    const SThrown thrown = GraphThrown([&] { mast->Dynamic(false); });
    EXPECT_EQ(unsigned(NGantrova::IS_STATIC), thrown.id);
    EXPECT_EQ("Parent is dynamic\n", thrown.info);
    EXPECT_EQ(1, mast->IsDynamic());

    // The newly dynamic parent replaces the child in the list.
    hull->Dynamic(true);
    EXPECT_EQ((std::vector<CTransformationNode*>{hull}), m_world->_DynamicRoots());
    // Clearing the topmost node clears the whole branch, including Deck, which had been made
    // dynamic by its own call earlier.
    hull->Dynamic(false);
    EXPECT_TRUE(m_world->_DynamicRoots().empty());
    EXPECT_EQ(0, hull->IsDynamic());
    EXPECT_EQ(0, deck->IsDynamic());
    EXPECT_EQ(0, mast->IsDynamic());

    deck->Dynamic(true);
    // The list holds plain pointers, so a node that is deleted while listed must take itself out,
    // or the list would point to freed memory. Mast goes with its parent.
    delete deck;
    EXPECT_TRUE(m_world->_DynamicRoots().empty());
}

TEST_F(SceneGraphTest, MatrixChangesNeedADynamicNodeAndTheLocalMatrixLastsOnePass)
{
    // The order is x, y, z, w. A turn by 90 degrees has the half angle 45, whose sine and cosine
    // are both the square root of 0.5.
    const CQuaternion quarterTurnZ(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    // A static node takes its matrix at construction; each of the later changes tried below is
    // refused.
    CTransformationNode* fixed = Node("Fixed", m_root, CMatrix4x3::Rotation(quarterTurnZ));
    const SThrown thrown = GraphThrown([&] { fixed->LocalTrfmReset(); });
    EXPECT_EQ(unsigned(NGantrova::IS_STATIC), thrown.id);
    EXPECT_EQ("Object: Fixed\n", thrown.info);
    for (auto change :
         std::vector<std::function<void()>>{[&] { fixed->LocalTrfm(CMatrix4x3()); },
                                            [&] { fixed->LocalTrfmRotate(quarterTurnZ); },
                                            [&] { fixed->MultiplyLocalTrfm(CMatrix4x3()); },
                                            [&] { fixed->PivotTrfm(CMatrix4x3()); }, [&] { fixed->PivotTrfmReset(); }})
        EXPECT_EQ(unsigned(NGantrova::IS_STATIC), GraphThrown(change).id);

    CTransformationNode* moving = Node("Moving", m_root);
    moving->Dynamic(true);
    moving->LocalTrfm(CMatrix4x3());
    // Setting a matrix clears the identity bit even though the matrix given is the identity.
    // LocalTrfmReset sets it again, so the bit tells how the matrix was set, not what it holds.
    EXPECT_EQ(0u, moving->_Flags() & CBaseObject::FLAG_LOCAL_IDENTITY);
    moving->LocalTrfmReset();
    EXPECT_NE(0u, moving->_Flags() & CBaseObject::FLAG_LOCAL_IDENTITY);

    // R(q) of a quarter turn about z takes the x axis to y: its first row is (0, 1, 0).
    moving->LocalTrfmRotate(quarterTurnZ);
    EXPECT_NEAR(0.0f, moving->LocalTrfm().m[0][0], 1e-6f);
    EXPECT_NEAR(1.0f, moving->LocalTrfm().m[0][1], 1e-6f);
    EXPECT_NEAR(0.0f, moving->LocalTrfm().m[0][2], 1e-6f);
    // For a dynamic node the pass uses the local matrix and then puts it back to the identity. The
    // world matrix keeps the result, and the static node keeps both.
    m_root->Transform();
    EXPECT_NEAR(1.0f, moving->FinalTrfm().m[0][1], 1e-6f);
    EXPECT_TRUE(moving->LocalTrfm().IsIdentity());
    EXPECT_EQ(0.0f, moving->LocalTrfm().m[0][1]);
    EXPECT_NEAR(1.0f, fixed->LocalTrfm().m[0][1], 1e-6f);
    EXPECT_NEAR(1.0f, fixed->FinalTrfm().m[0][1], 1e-6f);
}

TEST_F(SceneGraphTest, PreTransformedObjectsChangeTheLocalMatrixBeforeTheWorldMatrix)
{
    CTransformationNode* node = Node("Node", m_root);
    node->Dynamic(true);
    // The flag 0x20000 has this object transformed before its node makes the world matrix;
    // Watcher, without it, comes after.
    auto* animator = new CGraphTestObject("Animator", node, 0x20000);
    auto* watcher = new CGraphTestObject("Watcher", node);
    animator->onTransform = [&] { node->MultiplyLocalTrfm(GraphTranslation(0, 5, 0)); };
    // A start value that cannot be a result, so a hook that did not run would be noticed.
    float seen = -1;
    watcher->onTransform = [&] { seen = node->FinalTrfm().m[3][1]; };
    m_root->Transform();
    EXPECT_EQ(5.0f, node->FinalTrfm().m[3][1]);
    EXPECT_EQ(5.0f, seen);
    // An inactive one is skipped.
    animator->Active(false);
    m_root->Transform();
    // The result is 0 rather than 5 because the first pass reset the local matrix and, with
    // Animator inactive, nothing moved it again.
    EXPECT_EQ(0.0f, node->FinalTrfm().m[3][1]);
}

TEST_F(SceneGraphTest, ActivationReachesTheWholeSubtreeAndDeepClonesKeepNames)
{
    CTransformationNode* ship = Node("Ship", m_root, GraphTranslation(1, 2, 3));
    CTransformationNode* deck = Node("Deck", ship);
    auto* mast = new CGraphTestObject("Mast", deck);
    ship->Active(false);
    EXPECT_EQ(0, deck->IsActive());
    EXPECT_EQ(0, mast->IsActive());
    ship->Active(true);
    EXPECT_EQ(1, mast->IsActive());

    // The last argument asks for a copy of the branch below as well. The new name goes to the top
    // node alone, and Deck keeps its name because it hangs under another parent.
    auto* copy = dynamic_cast<CBaseObject*>(ship->Clone(m_root, "Copy", 1));
    ASSERT_NE(nullptr, copy);
    auto* copyNode = static_cast<CTransformationNode*>(copy);
    EXPECT_EQ(GraphTranslation(1, 2, 3).m[3][1], copyNode->LocalTrfm().m[3][1]);
    // The plain object cannot be cloned, the node below can.
    EXPECT_EQ(m_world->FindObject("Deck", copyNode, NGantrova::RTTI_TRANSFORMATIONNODE),
              static_cast<IBaseObject*>(static_cast<CBaseObject*>(copyNode->FirstObj())));
    EXPECT_EQ(2u, Registered("Deck"));
    // Without a new name the copy would be called Ship too, which clashes under the same root. The
    // copy is refused and leaves no entry.
    EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), GraphThrown([&] { ship->Clone(m_root, nullptr, 0); }).id);
    EXPECT_EQ(1u, Registered("Ship"));
}

TEST_F(SceneGraphTest, PathsResolveThroughNodesInRegistrationOrder)
{
    // root: A { B { X } }, C { X, A2 }, D { A { Y } }
    CTransformationNode* a = Node("A", m_root);
    CTransformationNode* b = Node("B", a);
    auto* x1 = new CGraphTestObject("X", b);
    CTransformationNode* c = Node("C", m_root);
    auto* x2 = new CGraphTestObject("X", c);
    CTransformationNode* d = Node("D", m_root);
    CTransformationNode* innerA = Node("A", d);
    auto* y = new CGraphTestObject("Y", innerA);
    struct SPathCase
    {
        const char* path;
        CTransformationNode* start;
        NGantrova::RTTI kind;
        CBaseObject* expected;
    };
    // A name matches at any depth below the current node, and the earliest registered match wins.
    // A node name that is not found is passed over, so "Nobody|Y" searches Y from where it stood.
    // A path that climbs above the root, or that has no name at its end, finds nothing.
    const SPathCase cases[] = {
        {"X", m_root, NGantrova::RTTI_BASEOBJECT, x1},
        {"X", c, NGantrova::RTTI_BASEOBJECT, x2},
        {"A|B", m_root, NGantrova::RTTI_TRANSFORMATIONNODE, b},
        {"A|X", c, NGantrova::RTTI_BASEOBJECT, x2},
        {"..|X", c, NGantrova::RTTI_BASEOBJECT, x1},
        {"..|..|X", c, NGantrova::RTTI_BASEOBJECT, nullptr},
        {"..", c, NGantrova::RTTI_BASEOBJECT, nullptr},
        {"", m_root, NGantrova::RTTI_BASEOBJECT, nullptr},
        {"Nobody", m_root, NGantrova::RTTI_BASEOBJECT, nullptr},
        {"Nobody|Y", d, NGantrova::RTTI_BASEOBJECT, y},
        {"ZZZZ_zz|Y", d, NGantrova::RTTI_BASEOBJECT, y},
        {"|A|Y", d, NGantrova::RTTI_BASEOBJECT, y},
        {"D|A|Y", m_root, NGantrova::RTTI_BASEOBJECT, y},
        // The first A below the root is the top one, which holds no Y.
        {"A|Y", m_root, NGantrova::RTTI_BASEOBJECT, nullptr},
        {"X", m_root, NGantrova::RTTI_TRANSFORMATIONNODE, nullptr},
        {"This name is far too long|X", c, NGantrova::RTTI_BASEOBJECT, x2},
    };
    for (const SPathCase& c : cases)
        EXPECT_EQ(static_cast<IBaseObject*>(c.expected), m_world->FindObject(c.path, c.start, c.kind)) << c.path;
    // A null start means the world root, so the answer is the same as in the first case.
    EXPECT_EQ(static_cast<IBaseObject*>(x1), m_world->FindObject("X", nullptr, NGantrova::RTTI_BASEOBJECT));

    // Renaming takes the entry out and adds it again at the end. X is the same name as before, but
    // the other X is now the earlier one.
    x1->Name("Gone");
    x1->Name("X");
    EXPECT_EQ(static_cast<IBaseObject*>(x2), m_world->FindObject("X", m_root, NGantrova::RTTI_BASEOBJECT));
}

TEST_F(SceneGraphTest, DeletingAndCreatingObjects)
{
    CTransformationNode* ship = Node("Ship", m_root);
    new CGraphTestObject("Mast", Node("Deck", ship));
    new CGraphTestObject("Keel", ship);
    EXPECT_EQ(2, CGraphTestObject::s_live);
    // Deleting null is allowed and changes nothing.
    m_world->DeleteObject(nullptr);
    // The node takes its branch with it: the count falls from 2 to 0, although Mast hangs one
    // level deeper, under Deck.
    m_world->DeleteObject(static_cast<CBaseObject*>(ship));
    EXPECT_EQ(0, CGraphTestObject::s_live);
    EXPECT_EQ(nullptr, m_root->FirstObj());
    EXPECT_EQ(0u, Registered("Mast"));

    // No creator is registered for 999 yet. The error text names the object asked for, or Unknown
    // when the name is null.
    SThrown unknown = GraphThrown([&] { m_world->CreateObject("Flag", 999, nullptr); });
    EXPECT_EQ(unsigned(NGantrova::UNKNOWN_OBJECTTYPE), unknown.id);
    EXPECT_EQ("WorldName: Flag\n", unknown.info);
    unknown = GraphThrown([&] { m_world->CreateObject(nullptr, 999, nullptr); });
    EXPECT_EQ("WorldName: Unknown\n", unknown.info);

    static CTransformationNode* s_parent = nullptr;
    // A lambda without captures can reach the parent through a static variable. It is assigned in
    // a separate statement because a static initializer runs once per process, while the root is
    // new for each run of the test.
    s_parent = m_root;
    m_world->_RegisterCreator(
        999, [](const char* name, const void*) -> CBaseObject* { return new CGraphTestObject(name, s_parent); });
    m_world->_RegisterCreator(999,
                              [](const char* name, const void*) -> CBaseObject*
                              { return new CGraphTestObject(name, s_parent, 0x1000); });
    IBaseObject* made = m_world->CreateObject("Flag", 999, nullptr);
    // The flag comes from the second creator, so registering an id again replaces the first one.
    EXPECT_EQ(0x1000u, made->Flags());
    const SThrown clash = GraphThrown([&] { m_world->CreateObject("Flag", 999, nullptr); });
    EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), clash.id);
    // The constructor's text comes first, and CreateObject adds its line with the world name
    // before the exception goes on to the caller.
    EXPECT_EQ("Name: Flagis in this Node: WorldRootalready in use !\nWorldName: Flag\n", clash.info);
}

TEST_F(SceneGraphTest, NodesAreCreatedByTypeIdFromTheirRecord)
{
    const CMatrix4x3 pivot = GraphTranslation(0, 0, 4);
    const CMatrix4x3 local = GraphScale(3);
    NGantrova::SCreateTransformationNode record;
    // The record holds pointers, so both matrices must live until CreateObject has returned.
    record.pivot = &pivot;
    record.local = &local;
    record.parent = m_root;
    IBaseObject* made = m_world->CreateObject("Ship", NGantrova::RTTI_TRANSFORMATIONNODE, &record);
    ASSERT_TRUE(made->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE));
    auto* node = dynamic_cast<CTransformationNode*>(made);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(m_root, node->_ParentNode());
    EXPECT_EQ(4.0f, node->PivotTrfm().m[3][2]);
    EXPECT_EQ(3.0f, node->LocalTrfm().m[1][1]);
    EXPECT_EQ(made, m_world->FindObject("Ship", nullptr, NGantrova::RTTI_TRANSFORMATIONNODE));

    // The same record without a parent. The node constructor refuses it, and the text carries both
    // its line and the one CreateObject adds.
    record.parent = nullptr;
    const SThrown orphan =
        GraphThrown([&] { m_world->CreateObject("Boat", NGantrova::RTTI_TRANSFORMATIONNODE, &record); });
    EXPECT_EQ(unsigned(NGantrova::NO_PARENT), orphan.id);
    EXPECT_EQ("Object: Boat\nWorldName: Boat\n", orphan.info);
    EXPECT_EQ(0u, Registered("Boat"));
}

TEST_F(SceneGraphTest, ExactAttributesAndNodesMatchWholeNames)
{
    // Both traps are names that merely begin with the one looked for: RotatePivotTranslate for
    // RotatePivot, and PivotTransformed, placed first so that a prefix match would take it.
    const char* text = "<?xml version=\"1.0\"?>\n<Object RotatePivotTranslate=\"7\" Flags=\"3\">\n"
                       "<PivotTransformed/>\n<PivotTransform/>\n</Object>\n";
    CXMLINode root(text);
    int pivot = -1;
    // An attribute that is not found leaves the variable alone, so -1 stays. Attribute, unlike
    // ExactAttribute, accepts the longer name and reads 7.
    root.ExactAttribute(pivot, "RotatePivot");
    EXPECT_EQ(-1, pivot);
    root.Attribute(pivot, "RotatePivot");
    EXPECT_EQ(7, pivot);
    unsigned flags = 0;
    root.ExactAttribute(flags, "Flags");
    EXPECT_EQ(3u, flags);
    ASSERT_NE(nullptr, root.ExactNode("PivotTransform"));
    EXPECT_EQ(root.Node(1u), root.ExactNode("PivotTransform"));
    EXPECT_EQ(nullptr, root.ExactNode("Pivot"));
    EXPECT_FALSE(root.Node(0u)->IsNamed("PivotTransform"));
    EXPECT_TRUE(root.Node(1u)->IsNamed("PivotTransform"));
}
TEST_F(SceneGraphTest, RelativePathsReadBackThroughFindObject)
{
    // root { Ship { Deck { Mast, X }, Hold { X, Cargo { Barrel } } }, Quay { Crane } }: the nodes named apart,
    // the two Xs in different branches.
    CTransformationNode* ship = Node("Ship", m_root);
    CTransformationNode* deck = Node("Deck", ship);
    auto* mast = new CGraphTestObject("Mast", deck);
    auto* x1 = new CGraphTestObject("X", deck);
    CTransformationNode* hold = Node("Hold", ship);
    auto* x2 = new CGraphTestObject("X", hold);
    CTransformationNode* cargo = Node("Cargo", hold);
    auto* barrel = new CGraphTestObject("Barrel", cargo);
    CTransformationNode* quay = Node("Quay", m_root);
    auto* crane = new CGraphTestObject("Crane", quay);

    // A path starts at the parent of from, not at from itself. That makes Deck an empty path for
    // Mast and Ship a single step up, while the root, having no parent, starts at itself.
    struct SRelativeCase
    {
        const CBaseObject* from;
        const CBaseObject* to;
        const char* path;
    };
    // Worked by hand: down through the attached objects first, then up, and never up again after going down.
    const SRelativeCase cases[] = {
        {mast, x1, "|X"},
        {mast, deck, ""},
        {mast, ship, ".."},
        {mast, m_root, "..|.."},
        {mast, mast, ""},
        {mast, x2, "..|Hold|X"},
        {barrel, crane, "..|..|..|Quay|Crane"},
        {deck, barrel, "|Hold|Cargo|Barrel"},
        {deck, mast, "|Deck|Mast"},
        {m_root, crane, "|Quay|Crane"},
        {x2, x1, "..|Deck|X"},
        {mast, nullptr, ""},
    };
    for (const SRelativeCase& c : cases)
    {
        EXPECT_EQ(c.path, m_world->_RelativePath(c.from, c.to)) << WorldTestName(c.from) << " " << WorldTestName(c.to);
        // Filled beforehand, so an empty path passes only if the terminator is really written.
        char buffer[64] = "unchanged";
        m_world->RelativePath(c.from, c.to, buffer);
        EXPECT_STREQ(c.path, buffer);
    }
    // A null buffer must be accepted without a write.
    m_world->RelativePath(mast, x1, nullptr);

    // Every other pair: the path found from the parent of from leads to to. Left out are the pairs FindObject
    // cannot answer by design: to is from itself or a node above it.
    std::vector<CBaseObject*> all{m_root, ship, deck, mast, x1, hold, x2, cargo, barrel, quay, crane};
    // Eleven objects give 11 * 10 = 110 pairs. The nodes above each add up to 24: Ship 1, Deck 2,
    // Mast 3, the X in Deck 3, Hold 2, the X in Hold 3, Cargo 3, Barrel 4, Quay 1, Crane 2.
    int checked = 0;
    for (CBaseObject* from : all)
        for (CBaseObject* to : all)
        {
            if (to == from || (to->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE) &&
                               from->_IsChildOf(static_cast<CTransformationNode*>(to))))
                continue;
            const std::string path = m_world->_RelativePath(from, to);
            CTransformationNode* start = from->_ParentNode();
            EXPECT_EQ(static_cast<IBaseObject*>(to),
                      m_world->FindObject(path.c_str(), start ? start : m_root, NGantrova::RTTI_BASEOBJECT))
                << WorldTestName(from) << " to " << WorldTestName(to) << ": " << path;
            ++checked;
        }
    // 110 ordered pairs less the 24 whose to is a node above from.
    EXPECT_EQ(110 - 24, checked);

    // An object of another world cannot be reached.
    CWorldRoot elsewhere;
    // It has the same name as the Crane of this world, so a match by name alone would give a path.
    // Its own root, a local, takes it along before TearDown checks the count.
    auto* stranger = new CGraphTestObject("Crane", &elsewhere);
    EXPECT_EQ("", m_world->_RelativePath(crane, stranger));
}
} // namespace
