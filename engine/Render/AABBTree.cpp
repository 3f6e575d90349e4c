/*
 * Builds a binary tree of axis-aligned boxes from the leaves up and collects the user data of
 * leaves that a box or a ray may touch. BuildTree merges the cheapest pair through InitNode until
 * two items are left, which go under the node it was called on. Leaves hang in a node's linked
 * list and subtrees in left and right, so a query tests the list first and then enters only the
 * children whose boxes pass Collide. TraverseRegister adds a single leaf to a tree that is already
 * built.
 */
#include "AABBTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The sign comes back as a mask, so results for several axes can be combined with a bitwise and,
// without branches.
std::uint32_t AABBSignBit(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x80000000u;
}

// Overlap on one axis: negative when the boxes (or a box and a point) are closer than their extents.
std::uint32_t AABBAxisOverlap(float centreA, float centreB, float extents)
{
    // Centres 0 and 3 with summed extents 4 give -1, an overlap; with summed extents 3 the result
    // is 0, which has no sign bit, so touching boxes do not count.
    return AABBSignBit(std::fabs(centreA - centreB) - extents);
}

struct SAABBTreeBounds
{
    float min[3];
    float max[3];
};

SAABBTreeBounds AABBBoundsOf(const CBaseAABB& box)
{
    const CVector lo = box.Min();
    const CVector hi = box.Max();
    return {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

// The mean side of the union of two boxes; the literal is the single-precision third the tree has always used.
float PairCostOf(const SAABBTreeBounds& a, const SAABBTreeBounds& b)
{
    // Sums the three side lengths of the union: sides 2, 3 and 4 cost about 3. Unlike a volume,
    // the sum still tells flat boxes apart.
    float sides = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        sides += std::max(a.max[axis], b.max[axis]) - std::min(a.min[axis], b.min[axis]);
    return sides * 0.333333f;
}

// Only a pair cheaper than this is merged by the cost rule.
constexpr float kAABBTreeStartCost = 1000000.0f;
} // namespace

CBaseAABB::CBaseAABB(void* data) : userData(data) {}

CBaseAABB::CBaseAABB(CBaseAABB* before, void* data) : userData(data), previous(before) {}

CVector CBaseAABB::Max() const
{
    return {center.x + extent.x, center.y + extent.y, center.z + extent.z, center.w + extent.w};
}

CVector CBaseAABB::Min() const
{
    return {center.x - extent.x, center.y - extent.y, center.z - extent.z, center.w - extent.w};
}

// Overwrites both links of box, so a box still in a list must be removed first, or its old
// neighbours keep pointing at it.
void CBaseAABB::Insert(CBaseAABB* box)
{
    box->next = next;
    box->previous = this;
    if (next)
        next->previous = box;
    next = box;
}

// The first leaf's previous is the owning node, so removing that leaf also moves the head of the
// node's list.
void CBaseAABB::Remove()
{
    if (previous)
        previous->next = next;
    if (next)
        next->previous = previous;
    next = nullptr;
    previous = nullptr;
}

CBaseAABB* CBaseAABB::Tail() const
{
    const CBaseAABB* box = this;
    while (box->next)
        box = box->next;
    return const_cast<CBaseAABB*>(box);
}

std::uint32_t CBaseAABB::Collide(const CBaseAABB& box) const
{
    // The sign bit survives only when all three axes overlap; w takes no part.
    return AABBAxisOverlap(center.x, box.center.x, extent.x + box.extent.x) &
           AABBAxisOverlap(center.y, box.center.y, extent.y + box.extent.y) &
           AABBAxisOverlap(center.z, box.center.z, extent.z + box.extent.z);
}

std::uint32_t CBaseAABB::Collide(const CVector& point) const
{
    return AABBAxisOverlap(center.x, point.x, extent.x) & AABBAxisOverlap(center.y, point.y, extent.y) &
           AABBAxisOverlap(center.z, point.z, extent.z);
}

std::uint32_t CBaseAABB::Collide(const CVector& origin, const CVector& direction) const
{
    const CVector lo = Min();
    const CVector hi = Max();
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float mins[3] = {lo.x, lo.y, lo.z};
    const float maxs[3] = {hi.x, hi.y, hi.z};
    // An axis keeps -1 when the origin lies between its planes or the ray runs parallel to them.
    float parameter[3] = {-1.0f, -1.0f, -1.0f};
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis)
    {
        float plane;
        if (o[axis] < mins[axis])
            plane = mins[axis];
        else if (o[axis] > maxs[axis])
            plane = maxs[axis];
        else
            continue;
        inside = false;
        if (d[axis] != 0.0f)
            parameter[axis] = (plane - o[axis]) / d[axis];
    }
    if (inside)
        return 1;
    // Of the planes facing the origin, the one reached last is the only one where the ray can
    // enter. From (-2, 0.5, 0.5) along +x, a box from 0 to 1 on each axis gives parameter 2 on x,
    // and y and z stay at 0.5, a hit.
    int best = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (parameter[axis] > parameter[best])
            best = axis;
    // A negative best means that no facing plane lies ahead, so the box is behind the origin or
    // the ray runs parallel to it; this is the generous answer.
    if (AABBSignBit(parameter[best]))
        return 1;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The point lies on this plane by construction, and rounding could put it just outside.
        if (axis == best)
            continue;
        const float at = o[axis] + d[axis] * parameter[best];
        if (at < mins[axis] || at > maxs[axis])
            return 0;
    }
    return 1;
}

void CBaseAABB::Occluded() const
{
    occluded = true;
}

CAABBTree::CAABBTree(CAABBTree* parent) : CBaseAABB(parent, nullptr) {}

// The leaves outlive the node, so their links are cleared, or they would point into freed memory.
// The following leaf is read before its link is cut.
CAABBTree::~CAABBTree()
{
    for (CBaseAABB* leaf = next; leaf;)
    {
        CBaseAABB* following = leaf->next;
        leaf->next = nullptr;
        leaf->previous = nullptr;
        leaf = following;
    }
    next = nullptr;
    delete left;
    delete right;
    left = right = nullptr;
}

// Marks this node and the leaves filed at it; it does not go down into left and right.
void CAABBTree::Occluded() const
{
    occluded = true;
    for (const CBaseAABB* leaf = next; leaf; leaf = leaf->next)
        leaf->Occluded();
}

// Gives node the union of both boxes. The centre is derived from the new extent, so the extent
// must be set first: x ranges 0 to 2 and 1 to 6 give extent 3 and centre 3. Two leaves end up in
// the list with b ahead of a, as Insert links directly after the node.
void CAABBTree::InitNode(CAABBTree* node, CBaseAABB& a, CBaseAABB& b)
{
    const CVector aMin = a.Min(), aMax = a.Max(), bMin = b.Min(), bMax = b.Max();
    const CVector lo(std::min(aMin.x, bMin.x), std::min(aMin.y, bMin.y), std::min(aMin.z, bMin.z),
                     std::min(aMin.w, bMin.w));
    const CVector hi(std::max(aMax.x, bMax.x), std::max(aMax.y, bMax.y), std::max(aMax.z, bMax.z),
                     std::max(aMax.w, bMax.w));
    node->extent = CVector((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f, (hi.w - lo.w) * 0.5f);
    node->center = CVector(lo.x + node->extent.x, lo.y + node->extent.y, lo.z + node->extent.z, lo.w + node->extent.w);
    // The dynamic type decides where an item goes: a subtree becomes an owned child, any other box
    // is only linked.
    if (auto* tree = dynamic_cast<CAABBTree*>(&a))
        node->left = tree;
    else
        node->Insert(&a);
    if (auto* tree = dynamic_cast<CAABBTree*>(&b))
        node->right = tree;
    else
        node->Insert(&b);
}

// Every pair is weighed once at the start; after a merge only the pairs of the merged node are weighed again,
// and a row whose cheapest partner went is searched anew. The choice is the one of the plain loop over all pairs
// (first pair in the order of i, then j, with the smallest cost below the start cost), so the tree is the same.
void CAABBTree::BuildTree(scratchvector<CBaseAABB*>& items)
{
    if (items.empty())
        return;
    std::vector<SAABBTreeBounds> bounds;
    std::vector<float> rowCost;
    std::vector<int> rowBest;
    // One or two items need no weighing; the caches stay empty and the loops below do not run.
    if (items.size() >= 3)
    {
        bounds.reserve(items.size());
        for (CBaseAABB* item : items)
            bounds.push_back(AABBBoundsOf(*item));
        rowCost.assign(items.size(), kAABBTreeStartCost);
        rowBest.assign(items.size(), -1);
    }
    // Row i holds the cheapest partner among later items only, so each pair is weighed once and i
    // is below j in every choice. The strict comparison keeps the first of equal partners; -1
    // means that none costs less than the start cost.
    auto scanRow = [&](unsigned i)
    {
        float best = kAABBTreeStartCost;
        int partner = -1;
        for (unsigned j = i + 1; j < bounds.size(); ++j)
        {
            const float cost = PairCostOf(bounds[i], bounds[j]);
            if (cost < best)
            {
                best = cost;
                partner = static_cast<int>(j);
            }
        }
        rowCost[i] = best;
        rowBest[i] = partner;
    };
    for (unsigned i = 0; i < bounds.size(); ++i)
        scanRow(i);

    // Each round replaces two items with one new node, so n items, from three up, make n - 2 nodes
    // besides this one.
    while (items.size() >= 3)
    {
        int first = -1;
        float best = kAABBTreeStartCost;
        for (unsigned i = 0; i < rowBest.size(); ++i)
            if (rowBest[i] >= 0 && rowCost[i] < best)
            {
                best = rowCost[i];
                first = static_cast<int>(i);
            }
        unsigned i = 0, j = 1;
        if (first >= 0)
        {
            i = static_cast<unsigned>(first);
            j = static_cast<unsigned>(rowBest[i]);
        }
        else
            CheapestPair(items, i, j);

        auto* node = new CAABBTree(nullptr);
        InitNode(node, *items[i], *items[j]);
        // The merged node takes place i, which erasing the later place j does not move. The bounds
        // and both row arrays must lose the same place, or their indices no longer match items.
        items[i] = node;
        items.erase(items.begin() + j);
        bounds[i] = AABBBoundsOf(*node);
        bounds.erase(bounds.begin() + j);
        rowCost.erase(rowCost.begin() + j);
        rowBest.erase(rowBest.begin() + j);

        for (unsigned k = 0; k < rowBest.size(); ++k)
        {
            const int old = rowBest[k];
            // These rows lost their partner, or are the merged node's own, so the cached cost no
            // longer holds.
            if (k == i || old == static_cast<int>(i) || old == static_cast<int>(j))
            {
                scanRow(k);
                continue;
            }
            // Items after j moved one place forward: with j = 4, a partner at 7 is now at 6.
            if (old > static_cast<int>(j))
                rowBest[k] = old - 1;
            // Only earlier rows can have the merged node as partner. On equal cost the lower index
            // wins, as a full scan would choose.
            if (k < i)
            {
                const float cost = PairCostOf(bounds[k], bounds[i]);
                if (cost < rowCost[k] || (cost == rowCost[k] && rowBest[k] > static_cast<int>(i)))
                {
                    rowCost[k] = cost;
                    rowBest[k] = static_cast<int>(i);
                }
            }
        }
    }
    // The last two items go under this node itself, so the caller's object becomes the root.
    if (items.size() == 2)
        InitNode(this, *items[0], *items[1]);
    else
    {
        center = items[0]->center;
        extent = items[0]->extent;
        Insert(items[0]);
    }
}

// Boxes so large that no pair costs less than the start cost are still merged, the cheapest pair first; boxes
// that cannot be weighed at all merge in their order.
void CAABBTree::CheapestPair(const scratchvector<CBaseAABB*>& items, unsigned& first, unsigned& second)
{
    // A cost that is infinite or not a number never compares below this, which leaves the default
    // pair 0 and 1.
    float best = std::numeric_limits<float>::infinity();
    first = 0;
    second = 1;
    for (unsigned i = 0; i < items.size(); ++i)
    {
        const SAABBTreeBounds a = AABBBoundsOf(*items[i]);
        for (unsigned j = i + 1; j < items.size(); ++j)
        {
            const float cost = PairCostOf(a, AABBBoundsOf(*items[j]));
            if (cost < best)
            {
                best = cost;
                first = i;
                second = j;
            }
        }
    }
}

// The node's own box is not tested, so leaves filed at the starting node are always checked. Left
// is handled by recursion and right by the loop, so the call depth grows only with left turns.
void CAABBTree::Traverse(scratchvector<void*>& result, const CBaseAABB& box) const
{
    for (const CAABBTree* node = this; node;)
    {
        for (const CBaseAABB* leaf = node->next; leaf; leaf = leaf->next)
            if (leaf->Collide(box))
                result.push_back(leaf->userData);
        if (node->left && node->left->Collide(box))
            node->left->Traverse(result, box);
        node = node->right && node->right->Collide(box) ? node->right : nullptr;
    }
}

// Same walk as for a box, but the generous ray test can also add leaves behind the origin, so
// callers must confirm the hits.
void CAABBTree::Traverse(scratchvector<void*>& result, const CVector& origin, const CVector& direction) const
{
    for (const CAABBTree* node = this; node;)
    {
        for (const CBaseAABB* leaf = node->next; leaf; leaf = leaf->next)
            if (leaf->Collide(origin, direction))
                result.push_back(leaf->userData);
        if (node->left && node->left->Collide(origin, direction))
            node->left->Traverse(result, origin, direction);
        node = node->right && node->right->Collide(origin, direction) ? node->right : nullptr;
    }
}

void CAABBTree::TraverseRegister(scratchvector<void*>&, CBaseAABB& box)
{
    CAABBTree* node = this;
    while (node->left && node->right)
    {
        const bool inLeft = node->left->Collide(box) != 0;
        const bool inRight = node->right->Collide(box) != 0;
        // With both or neither child overlapped, no single branch can hold the box, so it stays
        // here as the first leaf of the list.
        if (inLeft == inRight)
            break;
        node = inLeft ? node->left : node->right;
    }
    node->Insert(&box);
}
