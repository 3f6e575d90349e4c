#pragma once

// One stored rectangle of a CRectSet: half-open, x0 ≤ x < x1 and y0 ≤ y < y1.
struct RectNode
{
    int x0, y0, x1, y1;
    RectNode* nextSibling;
    RectNode* firstChild;
    RectNode* prevEntry;
    RectNode* nextEntry;
    RectNode* nextPending;
};

// A union of integer rectangles kept as non-overlapping rectangles; neighbours that share a whole edge
// are merged, so the union stays described by few of them. The index below the root is a containment
// tree over x: siblings sorted by x0, every child's x-range inside its parent's.
class CRectSet
{
public:
    CRectSet();
    ~CRectSet();
    CRectSet(const CRectSet&) = delete;
    CRectSet& operator=(const CRectSet&) = delete;

    // 0 for an empty rectangle (nothing changes); otherwise the number of non-empty additions so far.
    int Add(int x0, int y0, int x1, int y1);
    // Every stored rectangle, walked through nextEntry; valid until the next call of any operation.
    RectNode* First();
    void Clear();

    int NodeCount() const { return m_nodeCount; }

private:
    RectNode* NewNode(int x0, int y0, int x1, int y1);
    void FreeNode(RectNode* node);
    void FreeSubtree(RectNode* node);
    static void InsertBelow(RectNode* parent, RectNode* node);
    static bool RemoveBelow(RectNode* parent, RectNode* node);
    void Query(int x0, int y0, int x1, int y1);
    void QueryBelow(const RectNode* parent, bool all);
    void ListFront(RectNode* node);
    void ListUnlink(RectNode* node);
    void EmptyList();
    void Split(int x0, int y0, int x1, int y1, RectNode* from);
    // Merges the node into the first listed rectangle that shares a whole edge with it, or stores it.
    void Place(RectNode* node);

    int m_additions = 0;
    int m_nodeCount = 0;
    int m_listCount = 0;
    int m_query[4] = {};
    RectNode* m_newPieces = nullptr;
    RectNode* m_enlarged = nullptr;
    RectNode* m_list = nullptr;
    RectNode m_root{};
};
