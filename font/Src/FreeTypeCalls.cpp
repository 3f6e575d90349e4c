/*
 * Passes each call, with its arguments and its result, unchanged to the matching FreeType
 * function. The members are virtual, so a subclass can override some of them and inherit the
 * direct calls for the rest. No state is kept here, which is why one shared instance can serve
 * many faces.
 */
#include "FreeTypeCalls.h"

namespace NGanType
{
FT_Error CFreeTypeCalls::InitFreeType(FT_Library* library)
{
    return FT_Init_FreeType(library);
}

FT_Error CFreeTypeCalls::DoneFreeType(FT_Library library)
{
    return FT_Done_FreeType(library);
}

FT_Error CFreeTypeCalls::NewFace(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face)
{
    return FT_New_Face(library, path, faceIndex, face);
}

FT_Error CFreeTypeCalls::NewMemoryFace(FT_Library library, const FT_Byte* data, FT_Long size, FT_Long faceIndex,
                                       FT_Face* face)
{
    return FT_New_Memory_Face(library, data, size, faceIndex, face);
}

FT_Error CFreeTypeCalls::DoneFace(FT_Face face)
{
    return FT_Done_Face(face);
}

FT_Error CFreeTypeCalls::SelectCharmap(FT_Face face, FT_Encoding encoding)
{
    return FT_Select_Charmap(face, encoding);
}

FT_Error CFreeTypeCalls::SetPixelSizes(FT_Face face, FT_UInt width, FT_UInt height)
{
    return FT_Set_Pixel_Sizes(face, width, height);
}

FT_UInt CFreeTypeCalls::GetCharIndex(FT_Face face, FT_ULong code)
{
    return FT_Get_Char_Index(face, code);
}

FT_Error CFreeTypeCalls::LoadGlyph(FT_Face face, FT_UInt glyphIndex, FT_Int32 loadFlags)
{
    return FT_Load_Glyph(face, glyphIndex, loadFlags);
}

FT_Error CFreeTypeCalls::RenderGlyph(FT_GlyphSlot slot, FT_Render_Mode mode)
{
    return FT_Render_Glyph(slot, mode);
}

FT_Error CFreeTypeCalls::GetKerning(FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning)
{
    return FT_Get_Kerning(face, left, right, mode, kerning);
}

// The instance is built on the first call and then shared by later callers. It lives until static
// objects are destroyed, so faces may hold a plain reference to it.
CFreeTypeCalls& CFreeTypeCalls::Default()
{
    static CFreeTypeCalls calls;
    return calls;
}
} // namespace NGanType
