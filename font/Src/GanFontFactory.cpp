/*
 * Hands the host the objects it needs to draw text: faces, glyph caches and text cursors. The host
 * first calls Initialize with its interface tag and gets the shared factory, then makes a face,
 * and passes that face with a size and its pages to get a cache. Bad cache arguments and failed
 * allocations are answered with null.
 */
#include "GanFontFactory.h"

#include "GanFontFace.h"
#include "GanGlyphCache.h"
#include "GanTextCursor.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace NGanType
{
namespace
{
CGanFontFactory s_factory;

// The first character goes into the lowest byte, the reverse of EncodingTag: "0010" becomes
// 0x30313030.
constexpr std::uint32_t TagOf(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

constexpr std::uint32_t kAcceptedTags[] = {TagOf("0010"), TagOf("1010"), TagOf("2010"), TagOf("3010")};
} // namespace

CGanFontFactory& CGanFontFactory::Instance()
{
    return s_factory;
}

GlyphCache* CGanFontFactory::CreateGlyphCache(FontFace* face, const SGlyphSize* size, CCharsetBitmap** pages,
                                              std::int32_t pageCount, std::int32_t pageWidth, std::int32_t pageHeight)
{
    if (face == nullptr || size == nullptr || pages == nullptr || pageCount <= 0)
        return nullptr;
    if (size->width <= 0 || size->width > pageWidth || size->height <= 0 || size->height > pageHeight)
        return nullptr;
    // The cache calls its pages without checking them, so a single null entry refuses the whole
    // request.
    for (std::int32_t i = 0; i < pageCount; ++i)
        if (pages[i] == nullptr)
            return nullptr;
    // Exceptions of this kind must not reach the host. If construction fails, the cache's
    // destructor does not run, so the pages are not released.
    try
    {
        // Every face is made by this factory.
        return new CGanGlyphCache(*static_cast<CGanFontFace*>(face), *size, pages, pageCount, pageWidth, pageHeight);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

FontFace* CGanFontFactory::FaceFromMemory(const void* data, std::int32_t size, std::int32_t faceIndex)
{
    return CGanFontFace::FromMemory(data, size, faceIndex);
}

FontFace* CGanFontFactory::FaceFromFile(const char* path, std::int32_t faceIndex)
{
    return CGanFontFace::FromFile(path, faceIndex);
}

TextCursor* CGanFontFactory::CreateTextCursor()
{
    return new (std::nothrow) CGanTextCursor();
}
} // namespace NGanType

extern "C" __attribute__((visibility("default"))) int Initialize(FontFactory** factory, std::uint32_t tag)
{
    bool accepted = false;
    for (std::uint32_t known : NGanType::kAcceptedTags)
        accepted = accepted || tag == known;
    if (!accepted)
    {
        // A host built for another interface would call operations that are not there: end before it can.
        MessageBoxA(nullptr, "Gantype-Version does not match", "Version Conflict", MB_ICONERROR);
        // _Exit skips the flushing of open streams, so it is done by hand first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (factory != nullptr)
        *factory = &NGanType::CGanFontFactory::Instance();
    return 1;
}
