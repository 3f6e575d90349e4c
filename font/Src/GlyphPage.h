#pragma once

#include "CachedRect.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace NGanType
{
class CGanGlyphCache;

// Hands out the rectangles of one glyph page. The page is always covered by rectangles that do not overlap,
// each used (a glyph lives there) or free. A glyph goes into the smallest free rectangle it fits; when none
// fits, room is cleared where the cache's least-used glyph sits, and the free space is rebuilt.
class CGlyphPage
{
public:
    CGlyphPage() = default;
    CGlyphPage(const CGlyphPage&) = delete;
    CGlyphPage& operator=(const CGlyphPage&) = delete;
    // Gives every rectangle back to the pool.
    virtual ~CGlyphPage();

protected:
    // What the allocator tells its owner; without one, a used rectangle and an eviction mean nothing and
    // there is no victim.
    virtual void OnRectUsed(CCachedRect& rect);
    virtual void OnRectEvicted(CCachedRect& rect);
    virtual const CCachedRect* VictimRect();

public:
    // Covers the page with free rectangles on its cell grid.
    void Init(std::int32_t width, std::int32_t height, CGanGlyphCache* owner);
    bool Initialised() const { return m_width != 0; }
    // A used rectangle of that size, or null when it cannot fit on the page.
    CCachedRect* Allocate(std::int32_t width, std::int32_t height);

    // The store.
    void Insert(CCachedRect* rect);
    std::vector<CCachedRect*> Collect(std::int32_t stateMask, bool remove);
    std::vector<CCachedRect*> CollectOverlapping(const CCachedRect& area, std::int32_t stateMask, bool remove);
    // The smallest record of those states that is at least that large.
    CCachedRect* BestFit(std::int32_t width, std::int32_t height, std::int32_t stateMask);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t CellSize() const { return m_cellSize; }
    std::int32_t EvictingAllocations() const { return m_evictingAllocations; }
    const std::deque<CCachedRect*>& Records() const { return m_records; }

private:
    // Takes the area out of every record it overlaps; what lies outside it becomes free records. Glyphs in
    // the way are evicted.
    void Carve(const CCachedRect& area);
    void RebuildFreeSpace();
    // Empties the store.
    void Clear();

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_cellSize = 0;
    std::deque<CCachedRect*> m_records;
    bool m_sorted = false;
    std::int32_t m_evictingAllocations = 0;
    CGanGlyphCache* m_owner = nullptr;
};
} // namespace NGanType
