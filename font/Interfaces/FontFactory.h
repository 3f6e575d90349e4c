#pragma once

#include "CharsetBitmap.h"
#include "FontFace.h"
#include "GlyphCache.h"
#include "GlyphTypes.h"
#include "TextCursor.h"

#include <cstdint>

// The font library's one object, handed out by its export Initialize. Nothing throws across it: failures
// are null results. What it makes belongs to the caller, who destroys it through its Delete.
class FontFactory
{
public:
    // Null when the face or the pages are missing, or the size is 0 or larger than a page either way.
    virtual GlyphCache* CreateGlyphCache(FontFace* face, const NGanType::SGlyphSize* size,
                                         NGanType::CCharsetBitmap** pages, std::int32_t pageCount,
                                         std::int32_t pageWidth, std::int32_t pageHeight) = 0;
    // The bytes must stay valid while the face lives.
    virtual FontFace* FaceFromMemory(const void* data, std::int32_t size, std::int32_t faceIndex) = 0;
    virtual FontFace* FaceFromFile(const char* path, std::int32_t faceIndex) = 0;
    virtual TextCursor* CreateTextCursor() = 0;

    // Left free for the loader, right after the table of operations: the engine keeps the library's module
    // handle here and unloads the library through it.
    void* loaderWord = nullptr;

protected:
    ~FontFactory() = default;
};
