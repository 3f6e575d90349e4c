#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace NGanType
{
// Every FreeType call of the library goes through one of these, so tests can count calls or change what
// FreeType answers. The default passes each call straight on.
class CFreeTypeCalls
{
public:
    virtual ~CFreeTypeCalls() = default;

    virtual FT_Error InitFreeType(FT_Library* library);
    virtual FT_Error DoneFreeType(FT_Library library);
    virtual FT_Error NewFace(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face);
    virtual FT_Error NewMemoryFace(FT_Library library, const FT_Byte* data, FT_Long size, FT_Long faceIndex,
                                   FT_Face* face);
    virtual FT_Error DoneFace(FT_Face face);
    virtual FT_Error SelectCharmap(FT_Face face, FT_Encoding encoding);
    virtual FT_Error SetPixelSizes(FT_Face face, FT_UInt width, FT_UInt height);
    virtual FT_UInt GetCharIndex(FT_Face face, FT_ULong code);
    virtual FT_Error LoadGlyph(FT_Face face, FT_UInt glyphIndex, FT_Int32 loadFlags);
    virtual FT_Error RenderGlyph(FT_GlyphSlot slot, FT_Render_Mode mode);
    virtual FT_Error GetKerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning);

    static CFreeTypeCalls& Default();
};
} // namespace NGanType
