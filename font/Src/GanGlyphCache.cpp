/*
 * Maps character codes to glyphs already drawn on a set of pages. Nodes hang in 256 circular lists
 * chosen by the low byte of the code; a miss measures the glyph, asks the current page for a
 * rectangle, renders into it and links a new node. While allocating, a page can call back to ask
 * for the least-used glyph and to report an evicted rectangle, whose node returns to the free
 * list. An eviction also moves later misses to the next page.
 */
#include "GanGlyphCache.h"

#include <algorithm>
#include <limits>
#include <new>

namespace NGanType
{
namespace
{
// The one rectangle of every glyph that fits on no page: such a glyph draws as nothing.
CCachedRect s_emptyRect{0, 0, 0, 0, kRectScratch};

// The sentinel closes the circle, so first and last nodes need no special case. The node must be
// linked.
void Unlink(SGlyphNode* node)
{
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->previous = node->next = nullptr;
}

void LinkAtHead(SGlyphNode& sentinel, SGlyphNode* node)
{
    node->previous = &sentinel;
    node->next = sentinel.next;
    sentinel.next->previous = node;
    sentinel.next = node;
}
} // namespace

// The array of page pointers is kept, not copied, so it must outlive the cache. A sentinel
// pointing at itself is an empty list.
CGanGlyphCache::CGanGlyphCache(CGanFontFace& face, const SGlyphSize& size, CCharsetBitmap** pages,
                               std::int32_t pageCount, std::int32_t pageWidth, std::int32_t pageHeight)
    : m_face(face), m_size(size), m_pages(pages), m_pageCount(pageCount), m_pageWidth(pageWidth),
      m_pageHeight(pageHeight), m_records(new CGlyphPage[std::size_t(pageCount)])
{
    for (SGlyphNode& sentinel : m_buckets)
        sentinel.previous = sentinel.next = &sentinel;
    m_face.SetSize(m_size);
    // Rounds 26.6 to the nearest pixel: 1180 gives 18 and 1184, exactly 18.5, gives 19.
    m_lineHeight = (m_face.LineHeight() + 32) >> 6;
}

CGanGlyphCache::~CGanGlyphCache()
{
    // Reads the caller's array one last time; each page gets one Release, whether or not it was
    // ever created.
    for (std::int32_t i = 0; i < m_pageCount; ++i)
        m_pages[i]->Release();
}

void CGanGlyphCache::Delete()
{
    delete this;
}

// Visit returns false to stop the whole walk. A visitor that returns true must leave the node
// linked, because its next pointer is read afterwards.
template <class Visit> void CGanGlyphCache::ForEachNode(Visit visit) const
{
    for (const SGlyphNode& sentinel : m_buckets)
        for (SGlyphNode* node = sentinel.next; node != &sentinel; node = node->next)
            if (!visit(node))
                return;
}

// Codes 0x0041 and 0x0141 share bucket 0x41, so the full code is compared.
SGlyphNode* CGanGlyphCache::Lookup(std::uint16_t code)
{
    SGlyphNode& sentinel = m_buckets[code & 0xFF];
    for (SGlyphNode* node = sentinel.next; node != &sentinel; node = node->next)
        if (node->code == code)
            return node;
    return nullptr;
}

// A glyph that fails to load gets no node, so asking for it again is another miss and another
// attempt.
SGlyphNode* CGanGlyphCache::Find(std::uint16_t code)
{
    if (SGlyphNode* node = Lookup(code))
    {
        ++m_hits;
        return node;
    }
    ++m_misses;
    try
    {
        return Miss(code);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

const SGlyphNode* CGanGlyphCache::CacheGlyph(std::uint16_t code)
{
    return Find(code);
}

// Only this path counts uses. Glyphs brought in by CacheGlyph alone stay at 0 and are the first
// choice for eviction.
SGlyphNode* CGanGlyphCache::FindGlyph(std::uint16_t code)
{
    SGlyphNode* node = Find(code);
    // A use count that wrapped round would make the most-used glyph look least used.
    if (node && node->uses < std::numeric_limits<std::int16_t>::max())
        ++node->uses;
    return node;
}

void CGanGlyphCache::CacheText(const char* text)
{
    // Without the cast, a signed char such as 0xE9 would widen to 0xFFE9.
    for (const char* c = text; c && *c; ++c)
        CacheGlyph(static_cast<unsigned char>(*c));
}

void CGanGlyphCache::CacheTextW(const char16_t* text)
{
    for (const char16_t* c = text; c && *c; ++c)
        CacheGlyph(static_cast<std::uint16_t>(*c));
}

CCharsetBitmap* CGanGlyphCache::Page(std::int32_t index)
{
    if (index < 0 || index >= m_pageCount)
        return nullptr;
    try
    {
        EnsurePage(index);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    return m_pages[index];
}

std::int32_t CGanGlyphCache::LineHeight() const
{
    return m_lineHeight;
}

// Pages are created on first need. The record gets this cache so that its allocator can call back.
void CGanGlyphCache::EnsurePage(std::int32_t index)
{
    if (m_records[index].Initialised())
        return;
    m_pages[index]->Create(m_pageWidth, m_pageHeight, index);
    m_records[index].Init(m_pageWidth, m_pageHeight, this);
}

// Nodes are made 32 at a time and reused through the free list. Each block is a separate
// allocation, so a growing m_blocks does not move nodes that others point to.
SGlyphNode* CGanGlyphCache::TakeNode()
{
    if (m_free == nullptr)
    {
        m_blocks.push_back(std::make_unique<SGlyphNode[]>(kNodesPerBlock));
        SGlyphNode* block = m_blocks.back().get();
        for (int i = 0; i < kNodesPerBlock; ++i)
        {
            block[i].next = m_free;
            m_free = &block[i];
        }
    }
    SGlyphNode* node = m_free;
    m_free = node->next;
    node->next = nullptr;
    return node;
}

SGlyphNode* CGanGlyphCache::Miss(std::uint16_t code)
{
    EnsurePage(m_current);
    // Caches of different sizes may share one face, so the size is set again before measuring.
    m_face.SetSize(m_size);
    SGlyphMetrics metrics;
    if (!m_face.GlyphMetrics(code, metrics))
        return nullptr;
    std::int32_t boxWidth = metrics.boxWidth;
    std::int32_t boxHeight = metrics.boxHeight;
    if (m_size.flags & kSizeGap)
    {
        ++boxWidth;
        ++boxHeight;
    }

    // This can call OnRectEvicted, so it comes before TakeNode, which can then reuse the evicted
    // node. The new glyph is not linked yet and cannot be chosen as the victim.
    CCachedRect* rect = m_records[m_current].Allocate(boxWidth, boxHeight);
    if (rect == nullptr)
        rect = &s_emptyRect;
    SGlyphNode* node = TakeNode();
    EnsurePage(m_current);
    if (rect != &s_emptyRect)
    {
        m_face.SetSize(m_size);
        CCharsetBitmap* page = m_pages[m_current];
        SGlyphTarget target;
        if (page->Lock(target, rect->x, rect->y, rect->x + boxWidth, rect->y + boxHeight))
        {
            // GlyphMetrics left this glyph loaded, so rendering does not load it again.
            m_face.RenderGlyph(target, code);
            page->Unlock();
        }
    }

    node->code = code;
    node->page = std::uint16_t(m_current);
    node->rect = rect;
    node->uses = 0;
    node->boxWidth = std::uint16_t(std::min(boxWidth, 0xFFFF));
    node->boxHeight = std::uint16_t(std::min(boxHeight, 0xFFFF));
    node->leftBearing = metrics.leftBearing;
    node->topBearing = metrics.topBearing;
    node->advance = metrics.advance;
    LinkAtHead(m_buckets[code & 0xFF], node);
    ++m_cached;

    // Done after the node has recorded its page. With three pages, page 2 is followed by page 0.
    if (m_moveOn)
    {
        m_current = (m_current + 1) % m_pageCount;
        m_moveOn = false;
    }
    return node;
}

// The shared empty rectangle is recognised by its address. Otherwise the gap added in Miss is
// taken off again: a box of 12 stored as 13 is reported as 12.
std::int32_t CGanGlyphCache::GlyphRect(const SGlyphNode& node, SGlyphRect& rect) const
{
    if (node.rect == &s_emptyRect)
    {
        rect = {};
        return node.page;
    }
    rect.left = node.rect->x;
    rect.top = node.rect->y;
    rect.right = rect.left + node.boxWidth;
    rect.bottom = rect.top + node.boxHeight;
    if (m_size.flags & kSizeGap)
    {
        --rect.right;
        --rect.bottom;
    }
    return node.page;
}

void CGanGlyphCache::OnRectEvicted(const CCachedRect& rect)
{
    SGlyphNode* evicted = nullptr;
    ForEachNode(
        [&](SGlyphNode* node)
        {
            if (node->rect != &rect)
                return true;
            evicted = node;
            return false;
        });
    if (evicted == nullptr)
        return;
    // Unlinked after the walk, not during it. The node may soon carry another glyph, so pointers
    // to it must not be kept across a miss.
    Unlink(evicted);
    evicted->next = m_free;
    m_free = evicted;
    --m_cached;
    m_moveOn = true;
}

// The strict comparison keeps the first node met when use counts are equal. Null means nothing is
// cached.
const CCachedRect* CGanGlyphCache::VictimRect() const
{
    const SGlyphNode* victim = nullptr;
    ForEachNode(
        [&](const SGlyphNode* node)
        {
            if (victim == nullptr || node->uses < victim->uses)
                victim = node;
            return true;
        });
    return victim ? victim->rect : nullptr;
}
} // namespace NGanType
