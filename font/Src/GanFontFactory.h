#pragma once

#include "FontFactory.h"

namespace NGanType
{
// The library's one factory, alive as long as the library is loaded.
class CGanFontFactory final : public FontFactory
{
public:
    static CGanFontFactory& Instance();

    GlyphCache* CreateGlyphCache(FontFace* face, const SGlyphSize* size, CCharsetBitmap** pages, std::int32_t pageCount,
                                 std::int32_t pageWidth, std::int32_t pageHeight) override;
    FontFace* FaceFromMemory(const void* data, std::int32_t size, std::int32_t faceIndex) override;
    FontFace* FaceFromFile(const char* path, std::int32_t faceIndex) override;
    TextCursor* CreateTextCursor() override;
};
} // namespace NGanType

// The library's export.
extern "C" int Initialize(FontFactory** factory, std::uint32_t tag);
