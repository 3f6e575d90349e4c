/*
 * Keeps an area as a set of rectangles that do not overlap. Add queries the stored rectangles that
 * meet the new one, splits away what they already cover, and places the remaining pieces, merging
 * those that share a whole edge with a listed neighbour. Storage is a tree ordered by x-range,
 * while query results form a separate list threaded through the same nodes. That list is shared
 * working state: each query rebuilds it, and Split and Place read it.
 */
#include "RectSet.h"

namespace
{
bool RectSetInsideX(const RectNode* inner, const RectNode* outer)
{
    return inner->x0 >= outer->x0 && inner->x1 <= outer->x1;
}

// A whole common edge is required, because only then is the union of the two again a rectangle.
bool RectSetShareEdge(const RectNode* a, const RectNode* b)
{
    if (a->x0 == b->x0 && a->x1 == b->x1 && (a->y0 == b->y1 || a->y1 == b->y0))
        return true;
    return a->y0 == b->y0 && a->y1 == b->y1 && (a->x0 == b->x1 || a->x1 == b->x0);
}
} // namespace

CRectSet::CRectSet() = default;

CRectSet::~CRectSet()
{
    Clear();
}

RectNode* CRectSet::NewNode(int x0, int y0, int x1, int y1)
{
    auto* node = new RectNode{x0, y0, x1, y1, nullptr, nullptr, nullptr, nullptr, nullptr};
    ++m_nodeCount;
    return node;
}

void CRectSet::FreeNode(RectNode* node)
{
    delete node;
    --m_nodeCount;
}

void CRectSet::FreeSubtree(RectNode* node)
{
    while (node)
    {
        // Read before the node is freed. Siblings are walked in a loop, so recursion goes only as
        // deep as the tree.
        RectNode* next = node->nextSibling;
        FreeSubtree(node->firstChild);
        FreeNode(node);
        node = next;
    }
}

// Siblings stand in order of x0, and a child's x-range lies within its parent's; searches rely on
// both to stop early.
void CRectSet::InsertBelow(RectNode* parent, RectNode* node)
{
    RectNode** link = &parent->firstChild;
    while (RectNode* child = *link)
    {
        if (child->x0 >= node->x0)
            break;
        // A node spanning 2 to 5 goes below a child spanning 0 to 10, while one spanning 5 to 15
        // only overlaps it and stays a sibling.
        if (node->x0 < child->x1 && node->x1 <= child->x1)
        {
            link = &child->firstChild;
            continue;
        }
        link = &child->nextSibling;
    }
    node->nextSibling = *link;
    *link = node;

    // Following siblings that fit inside the new node's x-range become its children.
    RectNode** follow = &node->nextSibling;
    // With a new node spanning 0 to 20, a sibling at 5 to 10 moves below it and one at 15 to 25
    // stays.
    while (RectNode* sibling = *follow)
    {
        if (sibling->x0 > node->x1)
            break;
        if (RectSetInsideX(sibling, node))
        {
            *follow = sibling->nextSibling;
            sibling->nextSibling = nullptr;
            InsertBelow(node, sibling);
        }
        else
            follow = &sibling->nextSibling;
    }
}

bool CRectSet::RemoveBelow(RectNode* parent, RectNode* node)
{
    for (RectNode** link = &parent->firstChild; *link && (*link)->x0 <= node->x1; link = &(*link)->nextSibling)
    {
        RectNode* child = *link;
        // A child that ends at or before the node's left side can neither be the node nor hold it.
        if (!(node->x0 < child->x1))
            continue;
        if (child == node)
        {
            *link = node->nextSibling;
            RectNode* orphan = node->firstChild;
            node->nextSibling = nullptr;
            node->firstChild = nullptr;
            // The removed node's children go back in one by one with their own subtrees, and may
            // land below a former sibling of the node.
            while (orphan)
            {
                RectNode* next = orphan->nextSibling;
                orphan->nextSibling = nullptr;
                InsertBelow(parent, orphan);
                orphan = next;
            }
            return true;
        }
        if (child->firstChild && RemoveBelow(child, node))
            return true;
    }
    return false;
}

void CRectSet::ListFront(RectNode* node)
{
    node->prevEntry = nullptr;
    node->nextEntry = m_list;
    if (m_list)
        m_list->prevEntry = node;
    m_list = node;
    ++m_listCount;
}

void CRectSet::ListUnlink(RectNode* node)
{
    if (node->prevEntry)
        node->prevEntry->nextEntry = node->nextEntry;
    else
        m_list = node->nextEntry;
    if (node->nextEntry)
        node->nextEntry->prevEntry = node->prevEntry;
    node->prevEntry = node->nextEntry = nullptr;
    --m_listCount;
}

void CRectSet::EmptyList()
{
    // Only the head is dropped; the nodes keep old links, which ListFront overwrites when they are
    // listed again.
    m_list = nullptr;
    m_listCount = 0;
}

void CRectSet::Query(int x0, int y0, int x1, int y1)
{
    m_query[0] = x0;
    m_query[1] = y0;
    m_query[2] = x1;
    m_query[3] = y1;
    EmptyList();
    QueryBelow(&m_root, false);
}

void CRectSet::QueryBelow(const RectNode* parent, bool all)
{
    for (RectNode* child = parent->firstChild; child; child = child->nextSibling)
    {
        if (!all)
        {
            // Later siblings start no further left, so none of them can reach the query either.
            if (child->x0 > m_query[2])
                return;
            // A child's subtree lies inside its x-range, so none of it can reach the query.
            if (m_query[0] >= child->x1)
                continue;
        }
        if (all || (child->y0 < m_query[3] && m_query[1] < child->y1 && child->x0 < m_query[2]))
            ListFront(child);
        QueryBelow(child, all);
    }
}

// Cuts the rectangle along the listed ones' sides and drops covered parts. With 0,0,10,10 stored,
// adding 5,5,15,15 cuts off 10,5,15,15 and then 5,10,10,15; the remaining 5,5,10,10 is covered and
// vanishes.
void CRectSet::Split(int x0, int y0, int x1, int y1, RectNode* from)
{
    for (RectNode* s = from; s;)
    {
        const bool overlapsY = s->y0 < y1 && s->y1 > y0;
        const bool overlapsX = s->x1 > x0 && s->x0 < x1;
        if (x0 < s->x1 && s->x1 < x1 && overlapsY)
        {
            // The part cut off starts again at s, not at its successor, because s may still cross
            // it in the other direction.
            Split(s->x1, y0, x1, y1, s);
            x1 = s->x1;
        }
        else if (x0 < s->x0 && s->x0 < x1 && overlapsY)
        {
            Split(s->x0, y0, x1, y1, s);
            x1 = s->x0;
        }
        else if (y0 < s->y0 && s->y0 < y1 && overlapsX)
        {
            Split(x0, s->y0, x1, y1, s);
            y1 = s->y0;
        }
        else if (y0 < s->y1 && s->y1 < y1 && overlapsX)
        {
            Split(x0, s->y1, x1, y1, s);
            y1 = s->y1;
        }
        else if (s->x0 <= x0 && x0 < s->x1 && s->y0 <= y0 && y0 < s->y1)
            return;
        else
            s = s->nextEntry;
    }
    RectNode* piece = NewNode(x0, y0, x1, y1);
    piece->nextPending = m_newPieces;
    m_newPieces = piece;
}

void CRectSet::Place(RectNode* node)
{
    for (RectNode* m = m_list; m; m = m->nextEntry)
    {
        if (!RectSetShareEdge(m, node))
            continue;
        // Must come before the bounds change, since the search finds the node by its x-range and
        // its place in the tree depends on it.
        RemoveBelow(&m_root, m);
        ListUnlink(m);
        if (node->x0 < m->x0)
            m->x0 = node->x0;
        if (node->y0 < m->y0)
            m->y0 = node->y0;
        if (node->x1 > m->x1)
            m->x1 = node->x1;
        if (node->y1 > m->y1)
            m->y1 = node->y1;
        // Now in neither tree nor list, the enlarged rectangle is held by this chain alone until
        // Add places it again.
        m->nextPending = m_enlarged;
        m_enlarged = m;
        FreeNode(node);
        return;
    }
    InsertBelow(&m_root, node);
    ListFront(node);
}

// An empty or inverted rectangle gives 0 and changes nothing; otherwise the result is the running
// count of additions, which rises even when the area was already covered.
int CRectSet::Add(int x0, int y0, int x1, int y1)
{
    if (!(x0 < x1 && y0 < y1))
        return 0;
    Query(x0, y0, x1, y1);
    Split(x0, y0, x1, y1, m_list);
    while (RectNode* piece = m_newPieces)
    {
        m_newPieces = piece->nextPending;
        piece->nextPending = nullptr;
        Place(piece);
    }
    // Re-inserting an enlarged rectangle may meet a neighbour it now shares a whole edge with, so merges
    // cascade.
    while (RectNode* grown = m_enlarged)
    {
        m_enlarged = grown->nextPending;
        grown->nextPending = nullptr;
        // Widened by one because queries leave out rectangles that merely touch: for one ending at
        // x = 10, a neighbour starting at 10 is found only with a limit of 11.
        Query(grown->x0 - 1, grown->y0 - 1, grown->x1 + 1, grown->y1 + 1);
        Place(grown);
    }
    EmptyList();
    return ++m_additions;
}

// Lists every rectangle for a walk along nextEntry; the next Add, First or Clear ends that walk's
// validity.
RectNode* CRectSet::First()
{
    EmptyList();
    QueryBelow(&m_root, true);
    return m_list;
}

void CRectSet::Clear()
{
    FreeSubtree(m_root.firstChild);
    // The root is a member and not a counted node, so it is reset in place, which also drops its
    // pointer to the freed children.
    m_root = RectNode{};
    EmptyList();
    m_newPieces = m_enlarged = nullptr;
    m_additions = 0;
}
