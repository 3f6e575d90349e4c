#pragma once

#include "ScratchVector.h"
#include "Vector.h"

#include <cstdint>

class CRenderer3D;
class CWorldManager;

// An axis-aligned box: a centre and half extents, the thing it bounds, and the links of the one tree list it
// may belong to. Every 3D object embeds one as its world box.
class CBaseAABB
{
public:
    explicit CBaseAABB(void* userData);
    CBaseAABB() = default;
    CBaseAABB(const CBaseAABB&) = default;
    CBaseAABB& operator=(const CBaseAABB&) = default;
    // Virtual, as the box has a virtual operation: a tree node may be deleted through its box.
    virtual ~CBaseAABB() = default;

    void* UserData() const { return userData; }
    void UserData(void* data) { userData = data; }
    void Center(const CVector& c) { center = c; }
    const CVector& Center() const { return center; }
    void SpcExt(const CVector& e) { extent = e; }
    const CVector& SpcExt() const { return extent; }
    CVector Max() const;
    CVector Min() const;

    CBaseAABB* Next() const { return next; }
    CBaseAABB* Previous() const { return previous; }
    // Links box directly after this one.
    void Insert(CBaseAABB* box);
    // Joins the neighbours to each other and leaves this box unlinked.
    void Remove();
    CBaseAABB* Tail() const;

    // The overlap tests answer the sign bit (0x80000000) or 0: boxes or a point that only touch do not overlap.
    std::uint32_t Collide(const CBaseAABB& box) const;
    std::uint32_t Collide(const CVector& point) const;
    // 1 when the ray may hit the box. Generous on purpose: a box behind the origin counts as hit, and the exact
    // test on the triangles decides.
    std::uint32_t Collide(const CVector& origin, const CVector& direction) const;

    CVector center;
    CVector extent;
    void* userData = nullptr;
    CBaseAABB* next = nullptr;
    // The box before this one, or the node that owns the list.
    CBaseAABB* previous = nullptr;
    // Set by Occluded, cleared by the camera's collection: a mark of one frame.
    mutable bool occluded = false;

protected:
    friend class CAABBTree;
    friend class CRenderer3D;

    // Sets previous without linking anything.
    CBaseAABB(CBaseAABB* previous, void* userData);

    virtual void Occluded() const;
};

// A node of a box tree. Its own box bounds everything below it; the leaf boxes filed at this node hang in the
// list that starts at its next link, and child nodes sit in left and right only. The node owns its subtrees,
// never its leaves.
class CAABBTree : public CBaseAABB
{
public:
    explicit CAABBTree(CAABBTree* parent);
    CAABBTree() = default;
    // A copy would share the owned subtrees and free them twice.
    CAABBTree(const CAABBTree&) = delete;
    CAABBTree& operator=(const CAABBTree&) = delete;
    // Unlinks the leaves of its list and frees the subtrees, never the leaves.
    ~CAABBTree() override;

    CAABBTree* Left() const { return left; }
    CAABBTree* Right() const { return right; }

    // Builds the tree below this node over leaf boxes that outlive it, by merging the cheapest pair again and
    // again; the vector is reduced in place. The work grows with the cube of the box count.
    void BuildTree(scratchvector<CBaseAABB*>& items);
    // The user data of every leaf whose box overlaps box.
    void Traverse(scratchvector<void*>& result, const CBaseAABB& box) const;
    // The user data of every leaf whose box the ray may hit.
    void Traverse(scratchvector<void*>& result, const CVector& origin, const CVector& direction) const;

    CAABBTree* left = nullptr;
    CAABBTree* right = nullptr;

protected:
    friend class CWorldManager;

    void Occluded() const override;
    // node becomes the parent of a and b: a tree node as its child, a leaf in its list.
    void InitNode(CAABBTree* node, CBaseAABB& a, CBaseAABB& b);
    // Files box at the deepest node whose children it does not both overlap or both miss (result unused).
    void TraverseRegister(scratchvector<void*>& result, CBaseAABB& box);

private:
    // The pair of items whose union is cheapest, the first one among equals.
    static void CheapestPair(const scratchvector<CBaseAABB*>& items, unsigned& first, unsigned& second);
};
