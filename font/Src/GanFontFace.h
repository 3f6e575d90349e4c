#pragma once

#include "FontFace.h"
#include "FreeTypeCalls.h"
#include "GlyphTypes.h"

#include <cstdint>

namespace NGanType
{
// A glyph's box on a page and its placement, as the face measures it.
struct SGlyphMetrics
{
    std::uint16_t boxWidth = 0; // pixels, two more than the glyph
    std::uint16_t boxHeight = 0;
    std::int32_t leftBearing = 0; // 26.6
    std::int32_t topBearing = 0;
    std::int32_t advance = 0;
};

struct SKerning
{
    std::int32_t x = 0; // 26.6
    std::int32_t y = 0;
};

// One FreeType face with a library instance of its own, so faces never share FreeType state.
class CGanFontFace final : public FontFace
{
public:
    // Null, after a debug line saying why, when FreeType cannot start, cannot open the face or the face has
    // none of the charmaps the library knows.
    static CGanFontFace* FromFile(const char* path, std::int32_t faceIndex,
                                  CFreeTypeCalls& freeType = CFreeTypeCalls::Default());
    static CGanFontFace* FromMemory(const void* data, std::int32_t size, std::int32_t faceIndex,
                                    CFreeTypeCalls& freeType = CFreeTypeCalls::Default());

    void Delete() override;
    std::int32_t FaceCount() const override;
    const char* FamilyName() const override;
    const char* StyleName() const override;
    std::int32_t CharmapCount() const override;
    const char* CharmapName(std::int32_t index) const override;
    const char* SelectedCharmapName() const override;

    // FreeType is told only when the size or the flags change.
    void SetSize(const SGlyphSize& size);
    // The glyph index, or -1 when the face has no such glyph or it does not load. Asking for the code that
    // was loaded last loads nothing.
    std::int32_t LoadGlyph(std::uint32_t code);
    // False, with a zeroed record, when the glyph does not load.
    bool GlyphMetrics(std::uint32_t code, SGlyphMetrics& metrics);
    // Into the target's top-left corner; the rest of the target is cleared.
    void RenderGlyph(const SGlyphTarget& target, std::uint32_t code);
    SKerning Kerning(std::uint32_t first, std::uint32_t second);
    // The face's line height at the current size, 26.6.
    std::int32_t LineHeight() const;

private:
    CGanFontFace(CFreeTypeCalls& freeType, FT_Library library, FT_Face face);
    ~CGanFontFace() override;

    template <class Open> static CGanFontFace* Make(CFreeTypeCalls& freeType, Open open);

    CFreeTypeCalls& m_freeType;
    FT_Library m_library;
    FT_Face m_face;
    std::int64_t m_lastCode = -1;
    std::int32_t m_lastIndex = -1;
    std::int32_t m_width = 16;
    std::int32_t m_height = 16;
    std::uint32_t m_flags = 0;
};
} // namespace NGanType
