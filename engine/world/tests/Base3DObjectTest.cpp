// The 3D objects' boxes: how they follow the parent node into the world, when they are queued for the tree, what
// they write and read, and what goes with them.
#include "Base3DObject.h"
#include "AABBTree.h"
#include "BaseException.h"
#include "BaseModifier.h"
#include "GanSceneParser.h"
#include "TransformationNode.h"
#include "TempFolder.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A plain 3D object that notes, at each of its transforms, whether the transform queued its box.
class CBoxProbe : public CBase3DObject
{
public:
    // The hand-written element in the save test carries this same text as its "Type", so the two
    // have to change together.
    static constexpr const char* kTypeText = ".?AVCBoxProbe@@";

    // The defaults make a box reaching 1 to each side of the parent node's origin. The centre's w
    // of 1 lets the parent's translation move it, while the extent's w of 0 marks a size that is
    // not moved.
    CBoxProbe(const char* name, CTransformationNode* parent, const CVector& center = CVector(0, 0, 0, 1),
              const CVector& extent = CVector(1, 1, 1, 0), CBaseCrashHandler* handler = nullptr)
        : CBase3DObject(name, parent, 0, center, extent, handler)
    {
    }
    CBoxProbe(const CBoxProbe& source, CTransformationNode* parent, const char* name)
        : CBase3DObject(source, parent, name)
    {
    }
    CBoxProbe(CXMLINode& element, CTransformationNode* parent) : CBase3DObject(element, parent, 0) {}

    void Transform() override
    {
        // A reference to the world's live list, not a copy, so the second count below sees what
        // the base transform appends. Current() has to give a world manager here.
        const auto& moved = CWorldManager::Current()->_MovedBoxes();
        // The box may already be in the list from an earlier transform, so only the difference
        // between the two counts tells what this one added.
        const auto before = std::count(moved.begin(), moved.end(), &m_worldBox);
        CBase3DObject::Transform();
        queuedAtTransform.push_back(static_cast<int>(std::count(moved.begin(), moved.end(), &m_worldBox) - before));
    }
    // One entry per transform, oldest first: 1 when that transform queued the box, 0 when it did
    // not. Tests clear it to look at a later phase alone.
    std::vector<int> queuedAtTransform;

protected:
    const char* _TypeText() const override { return kTypeText; }
};

CMatrix4x3 BoxTranslation(float x, float y, float z)
{
    CMatrix4x3 m;
    // The translation stands in the fourth row, as points are multiplied as row vectors. The other
    // rows keep the identity a new matrix starts with.
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A quarter turn about y (x to -z, z to x) and a move.
CMatrix4x3 BoxQuarterTurnAboutY(float x, float y, float z)
{
    CMatrix4x3 m = BoxTranslation(x, y, z);
    // Each row is the image of an axis: x (1, 0, 0) becomes (0, 0, -1) and z (0, 0, 1) becomes (1,
    // 0, 0). The y row stays as it was.
    m.m[0][0] = 0, m.m[0][2] = -1, m.m[2][0] = 1, m.m[2][2] = 0;
    return m;
}

std::string BoxFileText(const std::string& path)
{
    // Binary mode keeps line ends as they were written. A file that cannot be opened gives an
    // empty text rather than an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Base3DObjectTest : public WorldFixture
{
protected:
    void TearDown() override
    {
        WorldFixture::TearDown();
        std::error_code ignored;
        // Tests that save nothing leave no file here; the overload with an error code reports that
        // without throwing.
        std::filesystem::remove(m_file, ignored);
    }
    CTransformationNode* Node(const char* name, CTransformationNode* parent, const CMatrix4x3& local)
    {
        // The second matrix stays the identity, so the node's placement comes from local and its
        // parents alone. The node belongs to the tree below its parent and is deleted with it.
        return new CTransformationNode(name, parent, local, CMatrix4x3());
    }
    // The element the object writes, as the scene file holds it.
    std::string SavedText(const CBaseObject& object)
    {
        CXMLONode root("Object");
        object.Save(root);
        // Each call overwrites the same file, so the text is read back before another object can
        // be saved. A failed save is reported, but the read still follows.
        EXPECT_TRUE(root.Save(m_file.c_str()));
        return BoxFileText(m_file);
    }

    // Must stay declared before m_file, whose initializer asks the folder for its path; members
    // are initialized in the order of declaration.
    CTempFolder m_folder{"base3d_object"};
    std::string m_file = (m_folder.Path() / "base3d_object.xml").string();
};

// Table test of the step from an object's own box to its world box: the centre goes through the
// whole parent matrix, while the extents are only turned and come out positive.
TEST_F(Base3DObjectTest, TheWorldBoxEnclosesTheTurnedAndMovedBox)
{
    struct SBoxCase
    {
        const char* what;
        CMatrix4x3 parent;
        CVector center;
        CVector extent;
        // The expected world centre, compared with its w.
        CVector position;
        CVector worldExtent;
    };
    // Extents add up by absolute matrix entries. For (1, 2, 3) under the quarter turn, x gets 1 *
    // 3 = 3, y keeps 2 and z gets |-1| * 1 = 1; without the absolute value z would be -1. In the
    // third case w 0 cancels the translation, so (1, 0, 0) only turns to (0, 0, -1).
    const SBoxCase cases[] = {
        {"a quarter turn about y swaps the x and z extents", BoxQuarterTurnAboutY(0, 0, 0), CVector(0, 0, 0, 1),
         CVector(1, 2, 3, 0), CVector(0, 0, 0, 1), CVector(3, 2, 1, 0)},
        // (1, 0, 0) turns to (0, 0, -1) and moves on by (5, 6, 7).
        {"the centre turns and moves", BoxQuarterTurnAboutY(5, 6, 7), CVector(1, 0, 0, 1), CVector(1, 2, 3, 0),
         CVector(5, 6, 6, 1), CVector(3, 2, 1, 0)},
        {"a centre with w 0 is not moved", BoxQuarterTurnAboutY(5, 6, 7), CVector(1, 0, 0, 0), CVector(1, 1, 1, 0),
         CVector(0, 0, -1, 0), CVector(1, 1, 1, 0)},
        {"a negative extent still gives a box", BoxTranslation(2, 0, 0), CVector(0, 0, 0, 1), CVector(-1, 2, -3, 0),
         CVector(2, 0, 0, 1), CVector(1, 2, 3, 0)},
    };
    for (const SBoxCase& c : cases)
    {
        // Deletes the node and object of the case before. The root is replaced as well, so it has
        // to be asked for again after this call.
        m_world->Reset();
        CTransformationNode* node = Node("Parent", m_world->WorldRoot(), c.parent);
        auto* object = new CBoxProbe("Box", node, c.center, c.extent);
        // Transforming from the root brings the node's world matrix up to date before the object
        // uses it. The tree is not needed for this.
        m_world->WorldRoot()->Transform();
        const CVector position = object->Position();
        const CVector extent = object->TrfmSpcExt();
        EXPECT_FLOAT_EQ(c.position.x, position.x) << c.what;
        EXPECT_FLOAT_EQ(c.position.y, position.y) << c.what;
        EXPECT_FLOAT_EQ(c.position.z, position.z) << c.what;
        EXPECT_FLOAT_EQ(c.position.w, position.w) << c.what;
        EXPECT_FLOAT_EQ(c.worldExtent.x, extent.x) << c.what;
        EXPECT_FLOAT_EQ(c.worldExtent.y, extent.y) << c.what;
        EXPECT_FLOAT_EQ(c.worldExtent.z, extent.z) << c.what;
        EXPECT_FLOAT_EQ(0.0f, extent.w) << c.what;
        // A tree search hands out this pointer as void*, so it has to be exactly the CBase3DObject
        // address that callers cast back to.
        EXPECT_EQ(static_cast<CBase3DObject*>(object), object->_AABB().UserData()) << c.what;
    }
}

// Setting the box changes only the object's own space; the world box keeps its old values until a
// transform computes it again.
TEST_F(Base3DObjectTest, ANewCentreOrExtentWaitsForTheNextTransform)
{
    auto* object = new CBoxProbe("Box", Node("Parent", m_world->WorldRoot(), BoxTranslation(10, 0, 0)));
    m_world->WorldRoot()->Transform();
    object->Center(CVector(1, 0, 0, 1));
    object->SpcExt(CVector(2, 3, 4, 0));
    EXPECT_FLOAT_EQ(1.0f, object->Center().x);
    EXPECT_FLOAT_EQ(3.0f, object->SpcExt().y);
    // Still 10 + 0 from the first transform. After the next one it is 10 + 1 = 11, and the y
    // extent goes from 1 to 3.
    EXPECT_FLOAT_EQ(10.0f, object->Position().x);
    EXPECT_FLOAT_EQ(1.0f, object->TrfmSpcExt().y);
    m_world->WorldRoot()->Transform();
    EXPECT_FLOAT_EQ(11.0f, object->Position().x);
    EXPECT_FLOAT_EQ(3.0f, object->TrfmSpcExt().y);
}

// Follows one box below a static node and one below a dynamic node through a new world, an update,
// a step and the frame after it. Whether a transform queues its box depends on the time being
// computed for.
TEST_F(Base3DObjectTest, BoxesAreQueuedOncePerTransformInsideStepsAndUpdatesOnly)
{
    auto* still = new CBoxProbe("Still", Node("Static", m_world->WorldRoot(), CMatrix4x3()));
    CTransformationNode* moving = Node("Moving", m_world->WorldRoot(), CMatrix4x3());
    moving->Dynamic(true);
    auto* mover = new CBoxProbe("Mover", moving);

    // A new world computes for no step yet.
    still->Transform();
    EXPECT_EQ(std::vector<int>{0}, still->queuedAtTransform);
    EXPECT_TRUE(m_world->_MovedBoxes().empty());

    m_world->Update();
    // The 0 is from the direct transform above, the 1 from the update.
    EXPECT_EQ(std::vector<int>({0, 1}), still->queuedAtTransform) << "queued by the update's own transform";
    EXPECT_EQ(std::vector<int>{1}, mover->queuedAtTransform);
    EXPECT_TRUE(m_world->_MovedBoxes().empty()) << "the update empties the list";
    // Until the next frame the transforms still compute for the step: each one queues the box again.
    still->Transform();
    still->Transform();
    EXPECT_EQ(std::vector<int>({0, 1, 1, 1}), still->queuedAtTransform);
    // The list does not filter duplicates: the same box is in it twice, once for each direct
    // transform.
    EXPECT_EQ(2u, m_world->_MovedBoxes().size());

    // Step length and frame time are equal, so each BeginFrame moves the clock far enough for one
    // step to be due.
    m_world->SetFixedTiming(40, 40);
    m_world->BeginFrame();
    m_world->Step();
    // Only the last entry is looked at, because BeginFrame has moved the dynamic subtree as well
    // before the step did.
    EXPECT_EQ(1, mover->queuedAtTransform.back()) << "the step queues the box below its dynamic node";
    // The next frame computes for the frame time 40, the step was at 0: nothing is queued by then.
    mover->queuedAtTransform.clear();
    still->queuedAtTransform.clear();
    m_world->BeginFrame();
    // The test makes no transform itself here: this one entry comes from BeginFrame moving the
    // dynamic subtree to the world time.
    EXPECT_EQ(std::vector<int>{0}, mover->queuedAtTransform);
    EXPECT_TRUE(m_world->_MovedBoxes().empty());
    // BeginFrame leaves objects below static nodes alone, so this one is transformed by hand to
    // see that it is not queued either.
    still->Transform();
    EXPECT_EQ(std::vector<int>{0}, still->queuedAtTransform);
    EXPECT_TRUE(m_world->_MovedBoxes().empty());
}

// The tree threads filed boxes into doubly linked lists, so an object's destruction has to mend
// the list its box is in, and must touch nothing when the box was never filed.
TEST_F(Base3DObjectTest, DestroyingAnUnlinkedBoxLeavesTheOthersAndALinkedOneIsBridged)
{
    CTransformationNode* node = Node("Node", m_world->WorldRoot(), CMatrix4x3());
    auto* a = new CBoxProbe("A", node);
    auto* b = new CBoxProbe("B", node);
    auto* c = new CBoxProbe("C", node);
    m_world->Update();
    // Three equal boxes: two merge below the root, the third sits in the root's list or theirs.
    std::vector<std::pair<CBaseAABB*, CBaseAABB*>> links;
    for (CBoxProbe* object : {a, b, c})
        links.emplace_back(object->_AABB().Next(), object->_AABB().Previous());

    // Made after the update, so its box is in no list of the tree yet.
    auto* unlinked = new CBoxProbe("Late", node);
    EXPECT_EQ(4u, m_world->_ObjectCount());
    delete unlinked;
    EXPECT_EQ(3u, m_world->_ObjectCount());
    unsigned i = 0;
    for (CBoxProbe* object : {a, b, c})
    {
        EXPECT_EQ(links[i].first, object->_AABB().Next()) << i;
        EXPECT_EQ(links[i].second, object->_AABB().Previous()) << i;
        ++i;
    }

    // A linked box takes itself out of its list: its neighbours meet.
    CBaseAABB* before = b->_AABB().Previous();
    CBaseAABB* after = b->_AABB().Next();
    // Even the first box of a list has a previous link once filed, whereas the next link is null
    // at the end of a list. Both neighbours are fetched before the delete, as b cannot be asked
    // afterwards.
    ASSERT_NE(nullptr, before);
    delete b;
    EXPECT_EQ(after, before->Next());
    if (after)
    {
        EXPECT_EQ(before, after->Previous());
    }
    // The capacity is fixed at 4, enough for the two objects that are left.
    scratchvector<void*> found(4);
    CBaseAABB everything;
    // Reaches 10 to each side of the origin and so encloses the remaining boxes, which reach 1.
    everything.Center(CVector(0, 0, 0, 1));
    everything.SpcExt(CVector(10, 10, 10, 0));
    m_world->_Tree()->Traverse(found, everything);
    std::vector<void*> filed(found.begin(), found.end());
    // The order of the search depends on how the tree was built, so both lists are sorted by
    // address and only the membership is compared.
    std::sort(filed.begin(), filed.end());
    std::vector<void*> expected{static_cast<CBase3DObject*>(a), static_cast<CBase3DObject*>(c)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, filed);
}

// Saves a default box and a changed one, then reads the changed one back. The objects are locals
// below a world node, so they leave the tree at the end of the body, before TearDown takes the
// world down.
TEST_F(Base3DObjectTest, SaveWritesTheBoxOnlyWhereItDiffersAndTheElementReadsItBack)
{
    CTransformationNode* node = Node("Node", m_world->WorldRoot(), CMatrix4x3());
    const CBoxProbe plain("Plain", node);
    const std::string plainText = SavedText(plain);
    // The AABB element is written even when it has nothing to say, with the attributes left out.
    EXPECT_NE(std::string::npos, plainText.find("\t<AABB/>")) << plainText;
    EXPECT_EQ(std::string::npos, plainText.find("Center")) << plainText;
    EXPECT_EQ(std::string::npos, plainText.find("SpcExt")) << plainText;

    const CBoxProbe moved("Moved", node, CVector(1.5f, -2, 3, 1), CVector(1, 1, 4, 0));
    const std::string movedText = SavedText(moved);
    EXPECT_NE(std::string::npos, movedText.find("Center=")) << movedText;
    EXPECT_NE(std::string::npos, movedText.find("SpcExt=")) << movedText;

    CXMLINode document(movedText.c_str(), static_cast<unsigned>(movedText.size()));
    // Read below a different node, because "Moved" still exists below the first one under the same
    // name.
    CBoxProbe read(document, Node("Other", m_world->WorldRoot(), CMatrix4x3()));
    EXPECT_FLOAT_EQ(1.5f, read._Center().x);
    EXPECT_FLOAT_EQ(-2.0f, read._Center().y);
    EXPECT_FLOAT_EQ(1.0f, read._Center().w);
    EXPECT_FLOAT_EQ(4.0f, read._SpcExt().z);
    EXPECT_FLOAT_EQ(1.0f, read._SpcExt().x);
    // A crash handler is a pointer of the running program, so an object read from an element
    // starts without one.
    EXPECT_EQ(nullptr, read._CrashHandler());

    // Without "AABB" an element gives the defaults.
    const std::string bare = "<?xml version=\"1.0\"?>\r\n<Object Type=\".?AVCBoxProbe@@\" Name=\"Bare\"/>";
    CXMLINode bareElement(bare.c_str(), static_cast<unsigned>(bare.size()));
    CBoxProbe defaults(bareElement, node);
    // The same values as the defaults of the constructor: centre (0, 0, 0, 1) and extent (1, 1, 1,
    // 0).
    EXPECT_FLOAT_EQ(1.0f, defaults._Center().w);
    EXPECT_FLOAT_EQ(0.0f, defaults._Center().x);
    EXPECT_FLOAT_EQ(1.0f, defaults._SpcExt().z);
    EXPECT_FLOAT_EQ(0.0f, defaults._SpcExt().w);
}

TEST_F(Base3DObjectTest, ACopyTakesTheBoxAndHandlerButNotTheLinksAndEveryOneIsCounted)
{
    CTransformationNode* node = Node("Node", m_world->WorldRoot(), CMatrix4x3());
    // Not a real handler, just an address that differs from null. The tests only compare it;
    // nothing may call through it.
    auto* handler = reinterpret_cast<CBaseCrashHandler*>(&m_pad);
    auto* source = new CBoxProbe("Source", node, CVector(1, 2, 3, 1), CVector(4, 5, 6, 0), handler);
    EXPECT_EQ(handler, source->CrashHandler());
    // Filing the source first gives it links that a careless copy could take over.
    m_world->Update();
    ASSERT_TRUE(source->_AABB().Previous() != nullptr) << "filed in the tree";
    auto* copy = new CBoxProbe(*source, node, "Copy");
    EXPECT_EQ(2u, m_world->_ObjectCount());
    EXPECT_EQ(handler, copy->_CrashHandler());
    EXPECT_FLOAT_EQ(2.0f, copy->Center().y);
    EXPECT_FLOAT_EQ(6.0f, copy->SpcExt().z);
    // With the source's links, the copy's destructor would take a box out of a list it was never
    // in.
    EXPECT_EQ(nullptr, copy->_AABB().Next());
    EXPECT_EQ(nullptr, copy->_AABB().Previous());
    EXPECT_EQ(static_cast<CBase3DObject*>(copy), copy->_AABB().UserData());
    copy->CrashHandler(nullptr);
    EXPECT_EQ(nullptr, copy->CrashHandler());
    // Clearing the copy's handler must not reach the source.
    EXPECT_EQ(handler, source->CrashHandler());

    // An element that cannot be read leaves the count as it was.
    const std::string taken = "<?xml version=\"1.0\"?>\r\n<Object Name=\"Source\"/>";
    // The node already has a child named "Source", so an object made from this element clashes
    // with it.
    CXMLINode element(taken.c_str(), static_cast<unsigned>(taken.size()));
    bool refused = false;
    try
    {
        CBoxProbe clash(element, node);
    }
    catch (CBaseException* e)
    {
        refused = true;
        // The engine throws exceptions as pointers; whoever catches one has to release it by
        // Delete.
        e->Delete();
    }
    // The count alone proves nothing: had the object been made, its destruction at the end of the
    // block would bring the count back to 2 as well.
    EXPECT_TRUE(refused);
    EXPECT_EQ(2u, m_world->_ObjectCount());
}

// A modifier takes the 3D object's copy and assignment, its data being the same.
class CProbeModifier : public CBaseModifier
{
public:
    // Takes the same arguments as the box probe's constructor, so the typed tests below can make
    // either type by the same expressions.
    CProbeModifier(const char* name, CTransformationNode* parent, const CVector& center = CVector(0, 0, 0, 1),
                   const CVector& extent = CVector(1, 1, 1, 0), CBaseCrashHandler* handler = nullptr)
        : CBaseModifier(name, parent, 0, center, extent, handler)
    {
    }
    unsigned Apply(unsigned, CVisible3DObject* const*) override { return 0; }
};

template <class T> class PublicCopyTest : public Base3DObjectTest
{
protected:
    // How often the registry holds the object, under any name.
    unsigned Entries(const CBaseObject* object) const
    {
        // Goes through all entries and compares addresses, so an entry left under an old name is
        // found too. The object is not dereferenced, which allows asking about a deleted one.
        unsigned found = 0;
        for (const auto& entry : m_world->_Names())
            found += entry.second == object ? 1 : 0;
        return found;
    }
    std::vector<CBaseObject*> ListOf(const CTransformationNode* node) const
    {
        std::vector<CBaseObject*> objects;
        for (CBaseObject* object = node->FirstObj(); object; object = object->_NextObj())
            objects.push_back(object);
        return objects;
    }
    using SLinks = std::pair<CBaseAABB*, CBaseAABB*>;
    // Next first, then previous.
    static SLinks LinksOf(const CBase3DObject& object) { return {object._AABB().Next(), object._AABB().Previous()}; }
    // Everything a copy or an assignment takes from its source.
    static void ExpectSameFields(const CBase3DObject& expected, const CBase3DObject& actual)
    {
        EXPECT_TRUE(expected._Name() == actual._Name());
        EXPECT_EQ(expected._Flags(), actual._Flags());
        for (const auto& [a, b] : {std::pair{expected._Center(), actual._Center()},
                                   std::pair{expected._SpcExt(), actual._SpcExt()},
                                   std::pair{expected.Position(), actual.Position()},
                                   std::pair{expected.TrfmSpcExt(), actual.TrfmSpcExt()}})
        {
            // Exact comparison rather than a tolerance: the values are taken over, not computed
            // again.
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.w, b.w);
        }
        EXPECT_EQ(expected._CrashHandler(), actual._CrashHandler());
    }
};
using PublicCopyTypes = ::testing::Types<CBoxProbe, CProbeModifier>;
// Runs each test below once per type. The fixture is then a dependent base class, hence the this->
// before its members.
TYPED_TEST_SUITE(PublicCopyTest, PublicCopyTypes);

// The plain copy constructor keeps the parent pointer but enters neither the node's list, the name
// registry nor the tree.
TYPED_TEST(PublicCopyTest, ACopyStandsOutsideEveryListAndIsCountedOnce)
{
    CTransformationNode* node = this->Node("Node", this->m_world->WorldRoot(), BoxTranslation(5, 0, 0));
    auto* handler = reinterpret_cast<CBaseCrashHandler*>(&this->m_pad);
    auto* a = new TypeParam("A", node);
    auto* b = new TypeParam("B", node, CVector(1, 2, 3, 1), CVector(4, 5, 6, 0), handler);
    auto* c = new TypeParam("C", node);
    this->m_world->Update();
    // Gives b flags other than the default, so that equal flags prove they were copied. It comes
    // after the update, which transforms active objects only.
    b->Active(false);
    ASSERT_TRUE(b->_AABB().Previous() != nullptr) << "filed in the tree";
    std::vector<typename TestFixture::SLinks> links;
    for (TypeParam* object : {a, b, c})
        links.push_back(TestFixture::LinksOf(*object));
    // A copy of the whole registry, to be compared entry by entry at the end.
    const auto names = this->m_world->_Names();
    const std::vector<CBaseObject*> list = this->ListOf(node);
    ASSERT_EQ(3u, this->m_world->_ObjectCount());

    // Several rounds let a small error in the object count or the links add up and show.
    for (int round = 0; round < 3; ++round)
    {
        // No node lists the copy, so the world would not delete it; the pointer owns it and
        // destroys it at the end of each round.
        auto copy = std::make_unique<TypeParam>(*b);
        EXPECT_EQ(4u, this->m_world->_ObjectCount());
        TestFixture::ExpectSameFields(*b, *copy);
        EXPECT_EQ(node, copy->_ParentNode());
        EXPECT_EQ(nullptr, copy->_NextObj());
        EXPECT_EQ(nullptr, copy->_AABB().Next());
        EXPECT_EQ(nullptr, copy->_AABB().Previous());
        EXPECT_EQ(static_cast<CBase3DObject*>(copy.get()), copy->_AABB().UserData());
        EXPECT_EQ(0u, this->Entries(copy.get()));
        EXPECT_EQ(list, this->ListOf(node));
        // Transforming the copy moves its own box only.
        copy->_Center(CVector(-1, -1, -1, 1));
        copy->Transform();
        // The node stands at x = 5: the copy's new centre gives 5 - 1 = 4, while b stays at 5 + 1
        // = 6. The parent pointer is enough to transform the copy.
        EXPECT_FLOAT_EQ(4.0f, copy->Position().x);
        EXPECT_FLOAT_EQ(6.0f, b->Position().x);
    }
    EXPECT_EQ(3u, this->m_world->_ObjectCount()) << "each copy counted out once, as it was counted in";
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(links[i], TestFixture::LinksOf(*std::vector<TypeParam*>{a, b, c}[i])) << i;
    EXPECT_TRUE(names == this->m_world->_Names());
    EXPECT_EQ(list, this->ListOf(node));
    EXPECT_EQ(b, this->m_world->_FindObject("Node|B", nullptr, NGantrova::RTTI_BASE3DOBJECT));
}

// Assignment between objects below different nodes: box, name, flags and handler change, while the
// target's place in its node's list and in the tree stays.
TYPED_TEST(PublicCopyTest, AssignmentTakesTheFieldsAndKeepsTheTargetsOwnLinks)
{
    CTransformationNode* here = this->Node("Here", this->m_world->WorldRoot(), CMatrix4x3());
    // The source's centre (1, 2, 3) comes out at (3, 5, -1) here, so its world box differs clearly
    // from anything below the first node.
    CTransformationNode* there = this->Node("There", this->m_world->WorldRoot(), BoxQuarterTurnAboutY(0, 3, 0));
    auto* handler = reinterpret_cast<CBaseCrashHandler*>(&this->m_pad);
    auto* target = new TypeParam("Target", here);
    auto* next = new TypeParam("Next", here);
    auto* source = new TypeParam("Source", there, CVector(1, 2, 3, 1), CVector(4, 5, 6, 0), handler);
    this->m_world->Update();
    source->Active(false);
    const typename TestFixture::SLinks targetLinks = TestFixture::LinksOf(*target);
    ASSERT_TRUE(targetLinks.second != nullptr) << "filed in the tree";

    *target = *source;
    // This includes the world box: the target shows (3, 5, -1) until its next transform, although
    // its own parent does not turn or move it.
    TestFixture::ExpectSameFields(*source, *target);
    EXPECT_EQ(here, target->_ParentNode());
    // The source is the last in its list; had its null link been taken over, "Next" would have
    // dropped out of the target's list.
    EXPECT_EQ(next, target->_NextObj());
    EXPECT_EQ((std::vector<CBaseObject*>{target, next}), this->ListOf(here));
    EXPECT_EQ(targetLinks, TestFixture::LinksOf(*target));
    EXPECT_EQ(static_cast<CBase3DObject*>(target), target->_AABB().UserData());
    EXPECT_EQ(3u, this->m_world->_ObjectCount());
    // The registry follows the new name, as a renaming does.
    EXPECT_EQ(1u, this->Entries(target));
    // Source and target now share one name, and the registry holds an entry for each.
    EXPECT_EQ(2u, this->m_world->_Names().count(source->_Name()));
    EXPECT_EQ(0u, this->m_world->_Names().count(CBase64("Target")));

    const TypeParam& same = *source;
    *source = same;
    // Assigning an object to itself has to leave its fields as they were.
    EXPECT_EQ(handler, source->_CrashHandler());
    EXPECT_FLOAT_EQ(2.0f, source->_Center().y);

    {
        // A copy is not in the registry, and stays out of it when it is assigned a new name.
        TypeParam copy(*source);
        // Assignment moves an existing registry entry to the new name but must not create one, or
        // the registry would keep a pointer to this local after the block.
        copy = *next;
        EXPECT_TRUE(copy._Name() == next->_Name());
        EXPECT_EQ(0u, this->Entries(&copy));
        EXPECT_EQ(1u, this->Entries(next));
    }
    this->m_world->DeleteObject(target);
    // The target is gone by now; its address is only compared.
    EXPECT_EQ(0u, this->Entries(target));
    // The entry left under the shared name is the source's own, so the deletion removed the
    // target's entry and not just one of equal name.
    EXPECT_EQ(1u, this->m_world->_Names().count(source->_Name()));
    EXPECT_EQ(2u, this->m_world->_ObjectCount());
}
} // namespace
