/*
 * Divides a glyph page into used and free rectangles and finds room in it for new glyphs. Allocate
 * asks BestFit for a free record, has Carve cut the wanted area out of the records it overlaps,
 * and stores a used record in the gap. When nothing fits, it clears cells near the owner's victim
 * and has RebuildFreeSpace turn scattered free pieces into larger ones. Insert does not look for
 * overlaps, so an area must be carved or removed before its record goes in. The store owns its
 * records: whoever removes one must delete it.
 */
#include "GlyphPage.h"

#include "GanGlyphCache.h"

#include <algorithm>

namespace NGanType
{
namespace
{
// The rebuild splits occupied quadrants down to an eighth of the page's side, so it yields at most 64 regions.
constexpr int kQuadtreeDepth = 3;
// A store this small is worth merging whole after a rebuild.
constexpr std::size_t kMergeBelow = 100;

CCachedRect Area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    return {x, y, width, height, kRectScratch};
}

CCachedRect* NewRecord(const CCachedRect& area, std::int32_t state)
{
    return new CCachedRect{area.x, area.y, area.width, area.height, state};
}

// Two rectangles that share a whole edge become one; one below the other is tried first.
bool Join(CCachedRect& a, const CCachedRect& b)
{
    // Only a whole shared edge keeps the union a rectangle: two 32 x 32 areas at y 0 and y 32
    // become one of 32 x 64. Only a changes, so the caller has to drop b.
    if (a.x == b.x && a.width == b.width && (b.y == a.Bottom() || a.y == b.Bottom()))
    {
        a.y = std::min(a.y, b.y);
        a.height += b.height;
        return true;
    }
    if (a.y == b.y && a.height == b.height && (b.x == a.Right() || a.x == b.Right()))
    {
        a.x = std::min(a.x, b.x);
        a.width += b.width;
        return true;
    }
    return false;
}

void Merge(std::vector<CCachedRect>& regions)
{
    // A join can make a region fit one that was passed over earlier, so passes repeat until one
    // joins nothing. Each join removes a region, so the loop ends.
    for (bool joined = true; joined;)
    {
        joined = false;
        for (std::size_t i = 0; i < regions.size(); ++i)
            for (std::size_t j = i + 1; j < regions.size();)
                if (Join(regions[i], regions[j]))
                {
                    regions.erase(regions.begin() + std::ptrdiff_t(j));
                    joined = true;
                }
                else
                    ++j;
    }
}

// The quadrants of the area in the order top-left, top-right, bottom-right, bottom-left; a free one is a region,
// an occupied one is split again with only the glyphs that lie in it.
void FreeQuadrants(const CCachedRect& area, const std::vector<CCachedRect*>& used, int level,
                   std::vector<CCachedRect>& regions)
{
    // The right and bottom quadrants take the odd pixel, so the four cover the area without gaps:
    // a side of 5 splits into 2 and 3.
    const std::int32_t halfWidth = area.width / 2;
    const std::int32_t halfHeight = area.height / 2;
    const CCachedRect quadrants[] = {
        Area(area.x, area.y, halfWidth, halfHeight),
        Area(area.x + halfWidth, area.y, area.width - halfWidth, halfHeight),
        Area(area.x + halfWidth, area.y + halfHeight, area.width - halfWidth, area.height - halfHeight),
        Area(area.x, area.y + halfHeight, halfWidth, area.height - halfHeight),
    };
    for (const CCachedRect& quadrant : quadrants)
    {
        std::vector<CCachedRect*> inside;
        for (CCachedRect* rect : used)
            if (rect->Overlaps(quadrant))
                inside.push_back(rect);
        // Levels count from 1, so a 256-pixel page is tested in squares of 128, 64 and 32. An
        // occupied square of the last level yields no region; the free pieces in it stay as the
        // store has them.
        if (inside.empty())
            regions.push_back(quadrant);
        else if (level < kQuadtreeDepth)
            FreeQuadrants(quadrant, inside, level + 1, regions);
    }
}

// The parts of the record outside the area. A wide area takes whole-height strips left and right first, a
// narrow or square one whole-width strips above and below.
void CutAround(const CCachedRect& record, const CCachedRect& area, std::vector<CCachedRect>& parts)
{
    // The overlap bounds the strips taken second, so that no two parts share a pixel. Cutting 20 x
    // 10 from the top-left corner of a 32 x 32 record leaves 12 x 32 on the right and 20 x 22
    // below.
    const std::int32_t left = std::max(record.x, area.x);
    const std::int32_t right = std::min(record.Right(), area.Right());
    const std::int32_t top = std::max(record.y, area.y);
    const std::int32_t bottom = std::min(record.Bottom(), area.Bottom());
    if (area.width > area.height)
    {
        if (record.x < area.x)
            parts.push_back(Area(record.x, record.y, area.x - record.x, record.height));
        if (record.Right() > area.Right())
            parts.push_back(Area(area.Right(), record.y, record.Right() - area.Right(), record.height));
        if (record.y < area.y)
            parts.push_back(Area(left, record.y, right - left, area.y - record.y));
        if (record.Bottom() > area.Bottom())
            parts.push_back(Area(left, area.Bottom(), right - left, record.Bottom() - area.Bottom()));
    }
    else
    {
        if (record.y < area.y)
            parts.push_back(Area(record.x, record.y, record.width, area.y - record.y));
        if (record.Bottom() > area.Bottom())
            parts.push_back(Area(record.x, area.Bottom(), record.width, record.Bottom() - area.Bottom()));
        if (record.x < area.x)
            parts.push_back(Area(record.x, top, area.x - record.x, bottom - top));
        if (record.Right() > area.Right())
            parts.push_back(Area(area.Right(), top, record.Right() - area.Right(), bottom - top));
    }
}

// Integer division rounds towards zero, so negative values need their own branch: with a step of
// 8, 41 gives 40 and -2 gives -8. Allocate passes negative values when a glyph is larger than the
// page.
std::int32_t FloorTo(std::int32_t value, std::int32_t step)
{
    return value >= 0 ? value / step * step : -((-value + step - 1) / step) * step;
}

std::int32_t CeilTo(std::int32_t value, std::int32_t step)
{
    return value >= 0 ? (value + step - 1) / step * step : -(-value / step) * step;
}
} // namespace

CGlyphPage::~CGlyphPage()
{
    Clear();
}

void CGlyphPage::OnRectUsed(CCachedRect&) {}

// Carve calls this while the record is still marked used and deletes it afterwards, so the pointer
// must not be kept.
void CGlyphPage::OnRectEvicted(CCachedRect& rect)
{
    if (m_owner)
        m_owner->OnRectEvicted(rect);
}

const CCachedRect* CGlyphPage::VictimRect()
{
    return m_owner ? m_owner->VictimRect() : nullptr;
}

// Deletes used records too, without reporting an eviction to the owner.
void CGlyphPage::Clear()
{
    for (CCachedRect* rect : m_records)
        delete rect;
    m_records.clear();
    m_sorted = false;
}

void CGlyphPage::Init(std::int32_t width, std::int32_t height, CGanGlyphCache* owner)
{
    Clear();
    m_width = width;
    m_height = height;
    m_owner = owner;
    // The cell is the smallest power of two not below an eighth of the shorter side: 256 gives 32,
    // and 48 gives 8 because its eighth is 6.
    const std::int32_t least = std::max(1, std::min(width / 8, height / 8));
    m_cellSize = 1;
    while (m_cellSize < least)
        m_cellSize *= 2;
    for (std::int32_t y = 0; y < height; y += m_cellSize)
        for (std::int32_t x = 0; x < width; x += m_cellSize)
            Insert(NewRecord(Area(x, y, std::min(m_cellSize, width - x), std::min(m_cellSize, height - y)), kRectFree));
}

void CGlyphPage::Insert(CCachedRect* rect)
{
    m_records.push_back(rect);
    m_sorted = false;
}

// With remove set, the matches pass to the caller. The rest keep their order, so a sorted store
// stays sorted and m_sorted needs no change.
std::vector<CCachedRect*> CGlyphPage::Collect(std::int32_t stateMask, bool remove)
{
    std::vector<CCachedRect*> found;
    std::deque<CCachedRect*> kept;
    for (CCachedRect* rect : m_records)
    {
        const bool match = (rect->state & stateMask) != 0;
        if (match)
            found.push_back(rect);
        if (!match || !remove)
            kept.push_back(rect);
    }
    if (remove)
        m_records.swap(kept);
    return found;
}

std::vector<CCachedRect*> CGlyphPage::CollectOverlapping(const CCachedRect& area, std::int32_t stateMask, bool remove)
{
    std::vector<CCachedRect*> found;
    std::deque<CCachedRect*> kept;
    for (CCachedRect* rect : m_records)
    {
        const bool match = (rect->state & stateMask) != 0 && rect->Overlaps(area);
        if (match)
            found.push_back(rect);
        if (!match || !remove)
            kept.push_back(rect);
    }
    if (remove)
        m_records.swap(kept);
    return found;
}

CCachedRect* CGlyphPage::BestFit(std::int32_t width, std::int32_t height, std::int32_t stateMask)
{
    if (!m_sorted)
    {
        // Stable, so that of equal areas the one stored first is taken and runs repeat.
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const CCachedRect* a, const CCachedRect* b) { return a->Area() < b->Area(); });
        m_sorted = true;
    }
    // In order of area the first record that is large enough is the smallest. For 10 x 40, a 32 x
    // 32 record is too low, so a 12 x 100 one is taken although its area is larger.
    for (CCachedRect* rect : m_records)
        if ((rect->state & stateMask) != 0 && rect->width >= width && rect->height >= height)
            return rect;
    return nullptr;
}

void CGlyphPage::Carve(const CCachedRect& area)
{
    const std::vector<CCachedRect*> removed = CollectOverlapping(area, kRectAny, true);
    for (CCachedRect* rect : removed)
        if (rect->state & kRectUsed)
        {
            OnRectEvicted(*rect);
            rect->state = kRectFree;
        }
    std::vector<CCachedRect> parts;
    for (const CCachedRect* rect : removed)
        CutAround(*rect, area, parts);
    for (CCachedRect* rect : removed)
        delete rect;
    for (const CCachedRect& part : parts)
        Insert(NewRecord(part, kRectFree));
}

CCachedRect* CGlyphPage::Allocate(std::int32_t width, std::int32_t height)
{
    if (const CCachedRect* fit = BestFit(width, height, kRectFree))
    {
        // Copied because Carve deletes the record that fit points to.
        const CCachedRect area = Area(fit->x, fit->y, width, height);
        if (!area.Valid())
            return nullptr;
        Carve(area);
        CCachedRect* used = NewRecord(area, kRectUsed);
        Insert(used);
        OnRectUsed(*used);
        return used;
    }

    // No free rectangle is that large: clear the cells around the least-used glyph's corner, kept on the page.
    ++m_evictingAllocations;
    CCachedRect area = Area(0, 0, width, height);
    // The corner is copied before the carving, which may delete the victim's record. Without a
    // victim the page's top-left corner is cleared.
    if (const CCachedRect* victim = VictimRect())
    {
        area.x = victim->x;
        area.y = victim->y;
    }
    // Pulls the area back onto the page: 20 wide at x 250 on a 256-pixel page moves to 236. A
    // glyph larger than the page gets a negative corner and ends in the null return below.
    if (area.Right() > m_width)
        area.x = m_width - width;
    if (area.Bottom() > m_height)
        area.y = m_height - height;

    // Cells at the right or bottom edge of a page whose size is no multiple of the cell end at the page.
    CCachedRect cells = Area(FloorTo(area.x, m_cellSize), FloorTo(area.y, m_cellSize), 0, 0);
    cells.width = std::min(CeilTo(area.Right(), m_cellSize), m_width) - cells.x;
    cells.height = std::min(CeilTo(area.Bottom(), m_cellSize), m_height) - cells.y;
    if (cells.Valid())
    {
        // Clearing whole cells leaves the space around the glyph in large pieces. With cells of
        // 32, a 20 x 25 glyph at (40, 70) clears x 32 to 64 and y 64 to 96.
        Carve(cells);
        Insert(NewRecord(cells, kRectFree));
    }
    if (!area.Valid())
    {
        RebuildFreeSpace();
        return nullptr;
    }
    // The cells enclose the area, so this cuts only the record just inserted and evicts nothing
    // more.
    Carve(area);
    CCachedRect* used = NewRecord(area, kRectUsed);
    Insert(used);
    OnRectUsed(*used);
    RebuildFreeSpace();
    return used;
}

void CGlyphPage::RebuildFreeSpace()
{
    const std::vector<CCachedRect*> used = Collect(kRectUsed, false);
    std::vector<CCachedRect> regions;
    const CCachedRect page = Area(0, 0, m_width, m_height);
    if (used.empty())
        regions.push_back(page);
    else
        FreeQuadrants(page, used, 1, regions);
    Merge(regions);
    for (const CCachedRect& region : regions)
        if (region.Valid())
        {
            // No used rectangle overlaps a region, so this replaces free records only.
            Carve(region);
            Insert(NewRecord(region, kRectFree));
        }

    // Merging compares the free records pair by pair on each pass, so a larger store is left as it
    // is.
    if (m_records.size() >= kMergeBelow)
        return;
    const std::vector<CCachedRect*> freeRecords = Collect(kRectFree, true);
    std::vector<CCachedRect> merged;
    for (CCachedRect* rect : freeRecords)
    {
        merged.push_back(*rect);
        delete rect;
    }
    Merge(merged);
    for (const CCachedRect& region : merged)
        Insert(NewRecord(region, kRectFree));
}
} // namespace NGanType
