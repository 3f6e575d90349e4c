#pragma once

#include "CharsetBitmap.h"
#include "GlyphTypes.h"

// The glyphs of one face at one size, rendered once into the caller's pages. Made by FontFactory; refers to
// its face and its pages without owning them.
class GlyphCache
{
public:
    // Calls Release on every page.
    virtual void Delete() = 0;
    // The glyph, rendered now when it was not cached; null when the face has no such glyph.
    virtual const NGanType::SGlyphNode* CacheGlyph(std::uint16_t code) = 0;
    virtual void CacheText(const char* text) = 0;      // zero-terminated
    virtual void CacheTextW(const char16_t* text) = 0; // zero-terminated
    // The page, created first when it was not yet; null for an index that is not a page of the cache.
    virtual NGanType::CCharsetBitmap* Page(std::int32_t index) = 0;
    virtual std::int32_t LineHeight() const = 0; // pixels

protected:
    virtual ~GlyphCache() = default;
};
