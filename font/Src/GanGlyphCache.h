#pragma once

#include "GanFontFace.h"
#include "GlyphCache.h"
#include "GlyphNode.h"
#include "GlyphPage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NGanType
{
// Keeps the glyphs of one face at one size on the caller's pages. A glyph is rendered once, on a miss, into
// the current page; when that evicts glyphs the cache moves on to the next page, so evictions rotate.
class CGanGlyphCache final : public GlyphCache
{
public:
    // Sets the face to the size. The face and the pages are not owned.
    CGanGlyphCache(CGanFontFace& face, const SGlyphSize& size, CCharsetBitmap** pages, std::int32_t pageCount,
                   std::int32_t pageWidth, std::int32_t pageHeight);

    void Delete() override;
    const SGlyphNode* CacheGlyph(std::uint16_t code) override;
    void CacheText(const char* text) override;
    void CacheTextW(const char16_t* text) override;
    CCharsetBitmap* Page(std::int32_t index) override;
    std::int32_t LineHeight() const override;

    // Like CacheGlyph, and the glyph counts one more use.
    SGlyphNode* FindGlyph(std::uint16_t code);
    // The glyph's page, and its rectangle there without the gap; empty for a glyph that did not fit a page.
    std::int32_t GlyphRect(const SGlyphNode& node, SGlyphRect& rect) const;
    CGanFontFace& Face() const { return m_face; }
    const SGlyphSize& Size() const { return m_size; }

    // Called by the page allocators.
    void OnRectEvicted(const CCachedRect& rect);
    const CCachedRect* VictimRect() const;

    std::int32_t CachedGlyphs() const { return m_cached; }
    std::int32_t Hits() const { return m_hits; }
    std::int32_t Misses() const { return m_misses; }
    std::int32_t CurrentPage() const { return m_current; }
    const CGlyphPage& PageRecord(std::int32_t index) const { return m_records[index]; }

private:
    static constexpr int kBuckets = 256;
    static constexpr int kNodesPerBlock = 32;

    ~CGanGlyphCache() override;

    SGlyphNode* Lookup(std::uint16_t code);
    SGlyphNode* Find(std::uint16_t code);
    SGlyphNode* Miss(std::uint16_t code);
    void EnsurePage(std::int32_t index);
    SGlyphNode* TakeNode();
    template <class Visit> void ForEachNode(Visit visit) const;

    CGanFontFace& m_face;
    SGlyphSize m_size;
    CCharsetBitmap** m_pages;
    std::int32_t m_pageCount;
    std::int32_t m_pageWidth;
    std::int32_t m_pageHeight;
    std::unique_ptr<CGlyphPage[]> m_records;
    std::int32_t m_current = 0;
    std::int32_t m_lineHeight = 0;
    std::int32_t m_cached = 0;
    std::int32_t m_hits = 0;
    std::int32_t m_misses = 0;
    bool m_moveOn = false;
    SGlyphNode m_buckets[kBuckets]; // sentinels: next is the head
    SGlyphNode* m_free = nullptr;
    std::vector<std::unique_ptr<SGlyphNode[]>> m_blocks;
};
} // namespace NGanType
