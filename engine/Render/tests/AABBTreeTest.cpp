/*
 * Checks axis-aligned boxes, the lists that link them, and the tree that is built by merging the
 * cheapest pair of boxes again and again. Small cases pin down exact shapes, leaf order and
 * bounds. Large random ones compare the build with a plain reference loop, and the traversals with
 * a check of every box in turn. A tree links the caller's own boxes, not copies, so the boxes are
 * declared before the tree and must stay at their addresses while it lives. The fixture sets up
 * the scratch pad and resource manager, and small helpers read a finished tree back as leaf lists
 * and counts.
 */
#include "AABBTree.h"
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "ResrcManager.h"
#include "ScratchPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Extents are half sizes, and w is kept like the other components: centre 4 with extent 2 in w
// gives a Max of 6 and a Min of 2 there.
CBaseAABB TreeBox(CVector centre, CVector extent, void* data = nullptr)
{
    CBaseAABB box(data);
    box.Center(centre);
    box.SpcExt(extent);
    return box;
}

// A box over [lo, hi] on x and the unit cube's span on y and z.
CBaseAABB TreeSpan(float lo, float hi, void* data = nullptr)
{
    // From 1.5 to 2.5 the centre is 2 and the half extent 0.5. The fixed 0.5 on y and z makes
    // those sides 1, so costs differ only by the union's length on x.
    return TreeBox({(lo + hi) / 2, 0, 0, 0}, {(hi - lo) / 2, 0.5f, 0.5f, 0}, data);
}

// Compares all sixteen bytes, w included, so a difference in the last bit of a float or between 0
// and -0 counts as unequal.
bool SameVectorBits(const CVector& a, const CVector& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Opens the node's protected operations to the tests.
class CTestTree : public CAABBTree
{
public:
    using CAABBTree::CAABBTree;
    using CAABBTree::InitNode;
    using CAABBTree::TraverseRegister;

    // Naming the member through CTestTree satisfies the access rule for protected members, while
    // the pointer can still be applied to a plain CAABBTree node such as a child made by
    // BuildTree.
    static void Occlude(const CAABBTree& node) { (node.*(&CTestTree::Occluded))(); }

    // The merging loop exactly as the rule reads: every pair in order, the first of the cheapest below 1,000,000.
    void PlainBuild(std::vector<CBaseAABB*> items)
    {
        // Needs two or more items. Each pass replaces two entries by one node, so n items make n -
        // 2 new nodes, and the last two are kept for this node itself.
        while (items.size() >= 3)
        {
            float best = 1000000.0f;
            std::size_t bi = 0, bj = 0;
            for (std::size_t i = 0; i < items.size(); ++i)
                for (std::size_t j = i + 1; j < items.size(); ++j)
                {
                    const CVector ai = items[i]->Min(), xi = items[i]->Max();
                    const CVector aj = items[j]->Min(), xj = items[j]->Max();
                    // The cost is about the mean side of the box around both: spans 0 to 1 and 1
                    // to 2 give sides 2, 1 and 1, so 4/3. w plays no part.
                    const float cost =
                        ((std::max(xi.x, xj.x) - std::min(ai.x, aj.x)) + (std::max(xi.y, xj.y) - std::min(ai.y, aj.y)) +
                         (std::max(xi.z, xj.z) - std::min(ai.z, aj.z))) *
                        0.333333f;
                    // Strictly less, so among equal costs the pair met first stays chosen. The
                    // leaf order and shape of the tree depend on this.
                    if (cost < best)
                    {
                        best = cost;
                        bi = i;
                        bj = j;
                    }
                }
            auto* node = new CAABBTree(nullptr);
            InitNode(node, *items[bi], *items[bj]);
            // The node takes over the earlier slot and the later one is closed up. As bi is less
            // than bj, the erase does not move the new node, and the order that settles later ties
            // is kept.
            items[bi] = node;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(bj));
        }
        InitNode(this, *items[0], *items[1]);
    }
};

// Lists the boxes filed directly at this node, the last one inserted first. The node is the head
// of its own list and is left out, as are the leaves of its children.
std::vector<const CBaseAABB*> LeavesOf(const CAABBTree& node)
{
    std::vector<const CBaseAABB*> leaves;
    for (const CBaseAABB* leaf = node.Next(); leaf; leaf = leaf->Next())
        leaves.push_back(leaf);
    return leaves;
}

// Counts the node itself as well, so a root without children gives 1 and a null pointer gives 0.
unsigned CountTreeNodes(const CAABBTree* node)
{
    return node ? 1 + CountTreeNodes(node->Left()) + CountTreeNodes(node->Right()) : 0;
}

// Adds the node's own list to those of both subtrees; a box linked at one node is therefore
// counted once.
unsigned CountTreeLeaves(const CAABBTree* node)
{
    return node ? static_cast<unsigned>(LeavesOf(*node).size()) + CountTreeLeaves(node->Left()) +
                      CountTreeLeaves(node->Right())
                : 0;
}

// Gives each test its own scratch pad and resource manager, plus boxes that outlive the trees
// local to the test body, since the fixture's members are destroyed after that body has ended.
class AABBTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The earlier pad is remembered so that TearDown can put it back before m_pad is
        // destroyed; otherwise the engine state would point at a dead object.
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        // Constructing m_manager must already have made it the engine's manager, and nothing here
        // sets it by hand.
        ASSERT_EQ(&m_manager, CResrcManager::EngineManager());
    }
    void TearDown() override { EngineState().scratchPad = m_savedPad; }

    // count boxes with centres in [0, 100) and half extents in [0.5, 5), each bounding its own index.
    void RandomBoxes(unsigned count, unsigned seed)
    {
        // A fixed seed repeats the same boxes on each run, but the distributions may give other
        // values with another standard library, so the tests compare results with a reference and
        // not with stored numbers.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(0.0f, 100.0f), size(0.5f, 5.0f);
        // Sized before the loop because the boxes keep pointers into m_ids, which a later growth
        // would move.
        m_ids.resize(count);
        // A tree over the previous boxes has to be gone by now, as its lists run through these
        // objects. The tests that call this in a loop declare their trees inside the loop for that
        // reason.
        m_boxes.clear();
        for (unsigned i = 0; i < count; ++i)
        {
            m_ids[i] = static_cast<int>(i);
            const CVector c(position(random), position(random), position(random), 1.0f);
            const CVector e(size(random), size(random), size(random), 0.0f);
            m_boxes.push_back(TreeBox(c, e, &m_ids[i]));
        }
    }

    void Build(CAABBTree& root)
    {
        // The list holds addresses of elements of m_boxes, so that vector must not grow or be
        // cleared while root is alive.
        scratchvector<CBaseAABB*> items(static_cast<unsigned>(m_boxes.size()));
        for (CBaseAABB& box : m_boxes)
            items.push_back(&box);
        root.BuildTree(items);
    }

    // Members are destroyed in reverse order, so the manager goes before the pad and the error
    // table.
    CErrorDataBase m_table;
    CScratchPad m_pad{64};
    CResrcManager m_manager{2, 1000};
    CScratchPad* m_savedPad = nullptr;
    // The targets of the boxes' user data: box i points at element i, which holds i and names the
    // box in failure messages.
    std::vector<int> m_ids;
    std::vector<CBaseAABB> m_boxes;
};

TEST(BaseAABB, ConstructionAndCorners)
{
    int thing = 0;
    const CBaseAABB box(&thing);
    EXPECT_EQ(&thing, box.UserData());
    EXPECT_TRUE(SameVectorBits(CVector(), box.Center()));
    EXPECT_TRUE(SameVectorBits(CVector(), box.SpcExt()));
    EXPECT_EQ(nullptr, box.Next());
    EXPECT_EQ(nullptr, box.Previous());
    EXPECT_FALSE(box.occluded);

    const CBaseAABB b = TreeBox({1, 2, 3, 4}, {0.5f, 1, 1.5f, 2});
    EXPECT_TRUE(SameVectorBits(CVector(1.5f, 3, 4.5f, 6), b.Max()));
    EXPECT_TRUE(SameVectorBits(CVector(0.5f, 1, 1.5f, 2), b.Min()));

    CTestTree parent(nullptr);
    const CTestTree child(&parent);
    EXPECT_EQ(&parent, child.Previous());
    EXPECT_EQ(nullptr, parent.Next()) << "the parent itself is not changed";
    EXPECT_EQ(nullptr, child.Left());
    EXPECT_EQ(nullptr, child.Right());
}

// The result is the top bit or zero, not 1 or 0, and is the same whichever box asks. Touching
// means the centre distance equals the sum of the half extents, as 2 = 1 + 1 on x or 3 = 1 + 2 on
// z; 1.999 is already an overlap.
TEST(BaseAABB, BoxesOverlapOnlyWhenTheyShareVolume)
{
    struct SCase
    {
        const char* name;
        CVector centreB;
        CVector extentB;
        std::uint32_t expected;
    };
    // Against the box of centre 0 and half extents 1.
    const SCase cases[] = {
        {"touching along the x face", {2, 0, 0, 0}, {1, 1, 1, 0}, 0},
        {"touching along the z face", {0.5f, 0.5f, -3, 0}, {1, 1, 2, 0}, 0},
        {"overlapping by a little", {1.999f, 0, 0, 0}, {1, 1, 1, 0}, 0x80000000u},
        {"inside", {0.1f, -0.2f, 0.3f, 0}, {0.1f, 0.1f, 0.1f, 0}, 0x80000000u},
        {"apart on y only", {0, 5, 0, 0}, {1, 1, 1, 0}, 0},
        {"w does not count", {0, 0, 0, 100}, {1, 1, 1, 0}, 0x80000000u},
    };
    const CBaseAABB a = TreeBox({0, 0, 0, 0}, {1, 1, 1, 0});
    for (const SCase& c : cases)
    {
        const CBaseAABB b = TreeBox(c.centreB, c.extentB);
        EXPECT_EQ(c.expected, a.Collide(b)) << c.name;
        EXPECT_EQ(c.expected, b.Collide(a)) << c.name;
    }
}

TEST(BaseAABB, PointsOnTheBoundaryAreOutside)
{
    // The box spans 0 to 2 on x, -1 to 3 on y and -2 to 4 on z. The points below lie at the
    // centre, just inside three faces, on the upper x face, on the lower y face, and beyond z.
    const CBaseAABB a = TreeBox({1, 1, 1, 0}, {1, 2, 3, 0});
    EXPECT_EQ(0x80000000u, a.Collide(CVector(1, 1, 1, 0)));
    EXPECT_EQ(0x80000000u, a.Collide(CVector(1.9f, -0.9f, 3.9f, 0)));
    EXPECT_EQ(0u, a.Collide(CVector(2, 1, 1, 0)));
    EXPECT_EQ(0u, a.Collide(CVector(1, -1, 1, 0)));
    EXPECT_EQ(0u, a.Collide(CVector(1, 1, 4.5f, 0)));
}

TEST(BaseAABB, InsertRemoveAndTailOnAListOfThree)
{
    CBaseAABB head(nullptr), a(nullptr), b(nullptr), c(nullptr);
    // Insert links the new box directly behind the one it is called on, so c, inserted first, is
    // pushed back by a and then by b.
    head.Insert(&c);
    head.Insert(&a);
    a.Insert(&b);
    // head → a → b → c
    EXPECT_EQ(&a, head.Next());
    EXPECT_EQ(&head, a.Previous());
    EXPECT_EQ(&b, a.Next());
    EXPECT_EQ(&a, b.Previous());
    EXPECT_EQ(&c, b.Next());
    EXPECT_EQ(&b, c.Previous());
    EXPECT_EQ(nullptr, c.Next());
    EXPECT_EQ(&c, head.Tail());
    EXPECT_EQ(&c, b.Tail());
    EXPECT_EQ(&c, c.Tail());

    // Removing from the middle must join both neighbours and clear the removed box's own links; c
    // and a afterwards cover removal at the end of the list.
    b.Remove();
    EXPECT_EQ(nullptr, b.Next());
    EXPECT_EQ(nullptr, b.Previous());
    EXPECT_EQ(&c, a.Next());
    EXPECT_EQ(&a, c.Previous());
    c.Remove();
    EXPECT_EQ(nullptr, a.Next());
    EXPECT_EQ(&a, head.Tail());
    a.Remove();
    EXPECT_EQ(nullptr, head.Next());
    EXPECT_EQ(&head, head.Tail());
}

// The test may report a hit too many, as for a box behind the origin, so callers must treat a hit
// as a candidate. A zero component alone does not make a hit: at y 3 along x, the ray reaches the
// plane x = -1 outside the box and misses. In the last case x = -1 is reached at 4 and y = -1 at
// 10; at 10 the ray is at x = 5, so it misses.
TEST(BaseAABB, TheRayTestIsGenerous)
{
    struct SCase
    {
        const char* name;
        CVector origin;
        CVector direction;
        std::uint32_t expected;
    };
    // Against the box from -1 to 1 on every axis.
    const SCase cases[] = {
        {"origin inside", {0.5f, 0, -0.5f, 1}, {1, 0, 0, 0}, 1},
        {"origin on the boundary counts as inside", {1, 1, 1, 1}, {1, 1, 1, 0}, 1},
        {"through the box", {-5, 0, 0, 1}, {1, 0, 0, 0}, 1},
        {"through the box on a diagonal", {-3, -3, 0, 1}, {1, 1, 0, 0}, 1},
        {"misses on the other axis", {-5, 3, 0, 1}, {1, 0, 0, 0}, 0},
        {"misses on a slant", {-3, 0, 0, 1}, {1, 2, 0, 0}, 0},
        {"pointing away counts as hit", {-5, 0, 0, 1}, {-1, 0, 0, 0}, 1},
        {"no direction where the origin is outside counts as hit", {-5, 0, 0, 1}, {0, 1, 0, 0}, 1},
        {"the later plane decides", {-5, -2, 0, 1}, {1, 0.1f, 0, 0}, 0},
    };
    const CBaseAABB a = TreeBox({0, 0, 0, 0}, {1, 1, 1, 0});
    for (const SCase& c : cases)
        EXPECT_EQ(c.expected, a.Collide(c.origin, c.direction)) << c.name;
}

TEST_F(AABBTreeTest, OneBoxBecomesTheNodesBoxAndOnlyLeaf)
{
    CBaseAABB box = TreeBox({1, 2, 3, 4}, {5, 6, 7, 8});
    scratchvector<CBaseAABB*> items;
    items.push_back(&box);
    CAABBTree root(nullptr);
    root.BuildTree(items);
    EXPECT_TRUE(SameVectorBits(box.Center(), root.Center()));
    EXPECT_TRUE(SameVectorBits(box.SpcExt(), root.SpcExt()));
    EXPECT_EQ(std::vector<const CBaseAABB*>{&box}, LeavesOf(root));
    // The node heads the list of its leaves, so the first leaf's Previous is the node itself.
    EXPECT_EQ(&root, box.Previous());
    EXPECT_EQ(nullptr, root.Left());
    EXPECT_EQ(nullptr, root.Right());

    // An empty list is allowed and leaves the node without leaves and with its zero box.
    scratchvector<CBaseAABB*> none;
    CAABBTree empty(nullptr);
    empty.BuildTree(none);
    EXPECT_EQ(nullptr, empty.Next());
    EXPECT_TRUE(SameVectorBits(CVector(), empty.SpcExt()));
}

TEST_F(AABBTreeTest, TwoBoxesMakeThisNodeTheirParent)
{
    CBaseAABB a = TreeBox({0, 0, 0, 0}, {1, 1, 1, 1});
    CBaseAABB b = TreeBox({4, 1, -2, 2}, {1, 2, 1, 1});
    scratchvector<CBaseAABB*> items;
    items.push_back(&a);
    items.push_back(&b);
    CAABBTree root(nullptr);
    root.BuildTree(items);
    EXPECT_EQ(nullptr, root.Left());
    EXPECT_EQ(nullptr, root.Right());
    EXPECT_EQ((std::vector<const CBaseAABB*>{&b, &a}), LeavesOf(root)) << "each box goes to the head of the list";
    // Union: x -1..5, y -1..3, z -3..1, w -1..3.
    EXPECT_TRUE(SameVectorBits(CVector(2, 1, -1, 1), root.Center()));
    // Unlike the merge cost, the union covers w too: -1 to 3 gives centre 1 and half extent 2.
    EXPECT_TRUE(SameVectorBits(CVector(3, 2, 2, 2), root.SpcExt()));
}

TEST_F(AABBTreeTest, ThreeOrMoreBoxesAllocateTwoFewerNodes)
{
    for (unsigned n = 3; n <= 12; ++n)
    {
        RandomBoxes(n, 100 + n);
        CAABBTree root(nullptr);
        Build(root);
        // Five boxes take three merges before two entries are left, so three nodes are allocated;
        // the 1 taken off is the root, which the test owns.
        EXPECT_EQ(n - 2, CountTreeNodes(&root) - 1) << n;
        EXPECT_EQ(n, CountTreeLeaves(&root)) << n;
    }
}

TEST_F(AABBTreeTest, ThreeEqualBoxesMergeTheFirstTwoFirst)
{
    // Each pair costs 1, so only the order of the list decides. The node for a and b takes the
    // first slot and becomes the root's left child, and c is filed as the root's leaf.
    CBaseAABB a = TreeSpan(0, 1), b = TreeSpan(0, 1), c = TreeSpan(0, 1);
    scratchvector<CBaseAABB*> items;
    for (CBaseAABB* box : {&a, &b, &c})
        items.push_back(box);
    CAABBTree root(nullptr);
    root.BuildTree(items);
    ASSERT_NE(nullptr, root.Left());
    EXPECT_EQ(nullptr, root.Right());
    EXPECT_EQ((std::vector<const CBaseAABB*>{&b, &a}), LeavesOf(*root.Left()));
    EXPECT_EQ(std::vector<const CBaseAABB*>{&c}, LeavesOf(root));
}

// A, B and C side by side on x, D far off. A+B and B+C both cost 4/3 (sides 2, 1, 1): the first pair wins.
// Then the node (0..2) with C costs 5/3 against 51/3 with D and 49/3 for C with D, so C joins it; D is left
// for the root.
TEST_F(AABBTreeTest, FourBoxesMakeTheShapeOfTheCostRule)
{
    CBaseAABB a = TreeSpan(0, 1), b = TreeSpan(1, 2), c = TreeSpan(2, 3), d = TreeSpan(50, 51);
    scratchvector<CBaseAABB*> items;
    for (CBaseAABB* box : {&a, &b, &c, &d})
        items.push_back(box);
    CAABBTree root(nullptr);
    root.BuildTree(items);

    // With abc and d left the merging stops, and the root takes a node as its child and a plain
    // box as its leaf.
    EXPECT_EQ(std::vector<const CBaseAABB*>{&d}, LeavesOf(root));
    EXPECT_EQ(nullptr, root.Right());
    const CAABBTree* abc = root.Left();
    ASSERT_NE(nullptr, abc);
    EXPECT_EQ(std::vector<const CBaseAABB*>{&c}, LeavesOf(*abc));
    EXPECT_EQ(nullptr, abc->Right());
    const CAABBTree* ab = abc->Left();
    ASSERT_NE(nullptr, ab);
    EXPECT_EQ((std::vector<const CBaseAABB*>{&b, &a}), LeavesOf(*ab));
    EXPECT_EQ(nullptr, ab->Left());
    EXPECT_EQ(nullptr, ab->Right());

    EXPECT_TRUE(SameVectorBits(CVector(1, 0, 0, 0), ab->Center()));
    EXPECT_TRUE(SameVectorBits(CVector(1, 0.5f, 0.5f, 0), ab->SpcExt()));
    EXPECT_TRUE(SameVectorBits(CVector(1.5f, 0, 0, 0), abc->Center()));
    EXPECT_TRUE(SameVectorBits(CVector(1.5f, 0.5f, 0.5f, 0), abc->SpcExt()));
    EXPECT_TRUE(SameVectorBits(CVector(25.5f, 0, 0, 0), root.Center()));
    EXPECT_TRUE(SameVectorBits(CVector(25.5f, 0.5f, 0.5f, 0), root.SpcExt()));
}

TEST_F(AABBTreeTest, TheFastBuildMakesThePlainLoopsTree)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        RandomBoxes(300, seed);
        // Some equal boxes, so that ties between pairs are decided too.
        for (unsigned i = 0; i < 20; ++i)
        {
            // Only the bounds are copied and the user data stays different, so a tie settled the
            // other way shows up as another id in the comparison.
            m_boxes[i + 100].Center(m_boxes[i].Center());
            m_boxes[i + 100].SpcExt(m_boxes[i].SpcExt());
        }
        // The third set lies on a coarse grid of a few sizes, where most costs tie with others.
        if (seed == 3)
            for (CBaseAABB& box : m_boxes)
            {
                // A centre coordinate of 60 becomes 2 and a half extent of 3.7 becomes 1.5.
                // Centres fall on 0 to 3 per axis and extents on 0.5, 1.5 or 2.5 for x and z, so
                // many pairs cost exactly the same.
                const CVector c = box.Center(), e = box.SpcExt();
                box.Center(CVector(std::floor(c.x / 25), std::floor(c.y / 25), std::floor(c.z / 25), 1));
                box.SpcExt(CVector(std::floor(e.x / 2) + 0.5f, 0.5f, std::floor(e.z / 2) + 0.5f, 0));
            }
        // Copied while no box is linked yet, because each tree needs boxes of its own to link. The
        // copies share the user data pointers, which makes the two trees comparable.
        std::vector<CBaseAABB> copies = m_boxes;
        CTestTree plain(nullptr);
        std::vector<CBaseAABB*> plainItems;
        for (CBaseAABB& box : copies)
            plainItems.push_back(&box);
        plain.PlainBuild(plainItems);

        CAABBTree fast(nullptr);
        Build(fast);

        // Compare by the leaves' user data: the two trees hold different box objects of equal values.
        std::function<void(const CAABBTree*, const CAABBTree*, const std::string&)> same =
            [&](const CAABBTree* p, const CAABBTree* f, const std::string& path)
        {
            // The assertion leaves only this call, so the other branches are still compared; the
            // path of L and R letters tells where the trees part.
            ASSERT_EQ(p == nullptr, f == nullptr) << path;
            if (!p)
                return;
            EXPECT_TRUE(SameVectorBits(p->Center(), f->Center())) << path;
            EXPECT_TRUE(SameVectorBits(p->SpcExt(), f->SpcExt())) << path;
            std::vector<void*> pl, fl;
            for (const CBaseAABB* leaf : LeavesOf(*p))
                pl.push_back(leaf->UserData());
            for (const CBaseAABB* leaf : LeavesOf(*f))
                fl.push_back(leaf->UserData());
            // Vectors and not sets, so the order of insertion at each node has to agree too.
            EXPECT_EQ(pl, fl) << path;
            same(p->Left(), f->Left(), path + "L");
            same(p->Right(), f->Right(), path + "R");
        };
        same(&plain, &fast, "seed " + std::to_string(seed) + " ");
        // 300 boxes take 298 merged nodes, and the root makes 299.
        EXPECT_EQ(299u, CountTreeNodes(&fast));
    }
}

TEST_F(AABBTreeTest, TraversingByBoxFindsExactlyTheOverlappingBoxes)
{
    RandomBoxes(500, 7);
    CAABBTree root(nullptr);
    Build(root);
    std::mt19937 random(8);
    std::uniform_real_distribution<float> position(-10.0f, 110.0f), size(0.0f, 20.0f);
    unsigned found = 0;
    for (int q = 0; q < 100; ++q)
    {
        const CBaseAABB query = TreeBox({position(random), position(random), position(random), 0},
                                        {size(random), size(random), size(random), 0});
        // A multiset makes a box reported twice fail as well as one left out. Both sides use the
        // same overlap test, so what is checked here is that the tree skips no subtree it needs.
        std::multiset<void*> expected;
        for (const CBaseAABB& box : m_boxes)
            if (box.Collide(query))
                expected.insert(box.UserData());
        scratchvector<void*> result;
        root.Traverse(result, query);
        EXPECT_EQ(expected, std::multiset<void*>(result.begin(), result.end())) << q;
        found += result.size();
    }
    EXPECT_GT(found, 100u) << "the queries must find something to compare";
}

TEST_F(AABBTreeTest, TraversingByRayFindsEveryBoxTheRayHits)
{
    RandomBoxes(500, 9);
    CAABBTree root(nullptr);
    Build(root);
    std::mt19937 random(10);
    std::uniform_real_distribution<float> position(-20.0f, 120.0f), turn(-1.0f, 1.0f);
    unsigned hits = 0, candidates = 0;
    for (int q = 0; q < 100; ++q)
    {
        const CVector origin(position(random), position(random), position(random), 1);
        const CVector direction(turn(random), turn(random), turn(random), 0);
        scratchvector<void*> result;
        root.Traverse(result, origin, direction);
        // Only one direction is checked: each box truly hit must be found, while extra boxes are
        // allowed because the ray test is generous.
        const std::set<void*> found(result.begin(), result.end());
        candidates += result.size();
        for (const CBaseAABB& box : m_boxes)
        {
            // A strict slab test: the ray from the origin forward enters the box before it leaves it.
            const CVector lo = box.Min(), hi = box.Max();
            const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
            const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
            // Starting at 0 rules out boxes wholly behind the origin. From -5 with direction 1, a
            // box from -1 to 1 is entered at 4 and left at 6.
            double enter = 0, leave = 1e30;
            for (int k = 0; k < 3; ++k)
            {
                double t0 = (mn[k] - o[k]) / double(d[k]), t1 = (mx[k] - o[k]) / double(d[k]);
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            // Strict, so a ray that merely grazes an edge or corner, where rounding could decide
            // either way, is not demanded of the tree.
            if (enter < leave)
            {
                ++hits;
                EXPECT_TRUE(found.count(box.UserData()))
                    << "ray " << q << " box " << *static_cast<int*>(box.UserData());
            }
        }
    }
    EXPECT_GT(hits, 50u) << "the rays must hit something to compare";
    EXPECT_GE(candidates, hits);
}

// Two clusters: the left child holds [0, 1] and [1.5, 2.5], the right one [10, 11] and [11.5, 12.5].
TEST_F(AABBTreeTest, RegisteringFilesABoxAtTheDeepestNodeItChoosesBetween)
{
    CBaseAABB a = TreeSpan(0, 1), b = TreeSpan(1.5f, 2.5f), c = TreeSpan(10, 11), d = TreeSpan(11.5f, 12.5f);
    // The boxes filed later outlive the tree, which unlinks its leaves when it goes.
    CBaseAABB straddling = TreeSpan(2, 10.5f), leftOnly = TreeSpan(0.2f, 0.4f), neither = TreeSpan(50, 51);
    scratchvector<CBaseAABB*> items;
    for (CBaseAABB* box : {&a, &b, &c, &d})
        items.push_back(box);
    CTestTree root(nullptr);
    root.BuildTree(items);
    ASSERT_NE(nullptr, root.Left());
    ASSERT_NE(nullptr, root.Right());
    ASSERT_EQ((std::vector<const CBaseAABB*>{&b, &a}), LeavesOf(*root.Left()));

    scratchvector<void*> unused;
    // The straddling box overlaps both children (0 to 2.5 and 10 to 12.5) and the last box
    // neither, so both stay at the root. The one from 0.2 to 0.4 overlaps only the left child and
    // goes down to it, at the head of its list.
    root.TraverseRegister(unused, straddling);
    root.TraverseRegister(unused, leftOnly);
    root.TraverseRegister(unused, neither);
    EXPECT_EQ((std::vector<const CBaseAABB*>{&neither, &straddling}), LeavesOf(root));
    EXPECT_EQ((std::vector<const CBaseAABB*>{&leftOnly, &b, &a}), LeavesOf(*root.Left()));
    EXPECT_EQ((std::vector<const CBaseAABB*>{&d, &c}), LeavesOf(*root.Right()));
    // Registering only files the box; the result vector it takes is left empty.
    EXPECT_EQ(0u, unused.size());
}

TEST_F(AABBTreeTest, OccludedMarksTheNodeAndItsLeavesButNotItsSubtrees)
{
    // Same boxes as in the cost rule test, so the root holds d, its left child holds c, and the
    // child below that holds b and a.
    CBaseAABB a = TreeSpan(0, 1), b = TreeSpan(1, 2), c = TreeSpan(2, 3), d = TreeSpan(50, 51);
    scratchvector<CBaseAABB*> items;
    for (CBaseAABB* box : {&a, &b, &c, &d})
        items.push_back(box);
    CAABBTree root(nullptr);
    root.BuildTree(items);
    const CAABBTree* abc = root.Left();
    ASSERT_NE(nullptr, abc);
    CTestTree::Occlude(*abc);
    EXPECT_TRUE(abc->occluded);
    EXPECT_TRUE(c.occluded);
    EXPECT_FALSE(abc->Left()->occluded);
    EXPECT_FALSE(a.occluded);
    EXPECT_FALSE(b.occluded);
    EXPECT_FALSE(root.occluded);
    EXPECT_FALSE(d.occluded);
}

TEST_F(AABBTreeTest, DestroyingATreeUnlinksEveryFormerLeaf)
{
    RandomBoxes(40, 11);
    // Held by pointer so that the tree can be destroyed in the middle of the test, while the boxes
    // are still there to be looked at.
    auto root = std::make_unique<CAABBTree>(nullptr);
    Build(*root);
    unsigned linked = 0;
    // The node or an earlier leaf stands before every leaf, so a non-null Previous shows that the
    // box is linked.
    for (const CBaseAABB& box : m_boxes)
        linked += box.Previous() != nullptr;
    EXPECT_EQ(40u, linked);
    root.reset();
    for (const CBaseAABB& box : m_boxes)
    {
        EXPECT_EQ(nullptr, box.Next());
        EXPECT_EQ(nullptr, box.Previous());
    }
}

// Boxes too large for the start cost are still merged into a whole tree, the cheapest pair first.
TEST_F(AABBTreeTest, BoxesBeyondTheStartCostStillMakeATree)
{
    // a with b costs about 4 million, b with c about 3.3 million and a with c about 2 million, all
    // above 1,000,000. The choice must still be a with c, which is not the first pair in the list.
    CBaseAABB a = TreeSpan(0, 4e6f), b = TreeSpan(10e6f, 12e6f), c = TreeSpan(2e6f, 6e6f);
    scratchvector<CBaseAABB*> items;
    for (CBaseAABB* box : {&a, &b, &c})
        items.push_back(box);
    CAABBTree root(nullptr);
    root.BuildTree(items);
    ASSERT_NE(nullptr, root.Left());
    EXPECT_EQ((std::vector<const CBaseAABB*>{&c, &a}), LeavesOf(*root.Left()));
    EXPECT_EQ(std::vector<const CBaseAABB*>{&b}, LeavesOf(root));
    EXPECT_EQ(3u, CountTreeLeaves(&root));
}
} // namespace
