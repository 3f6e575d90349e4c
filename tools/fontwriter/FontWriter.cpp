/*
 * Turns characters of a font file into a bitmap font: equal cells side by side in one sheet, with
 * a character map, widths and pair distances. RasterizeBitmapFont fills the cells with FreeType;
 * WriteBitmapFontDescription then turns the tables into bytes, and WriteGlyphSheet saves the
 * pixels as an image. The two writers are independent and check the sizes they rely on. The glyph
 * number ties everything together: it is the value in the map, the cell's place in the sheet and
 * the index into the tables. Failures found here are thrown as CFontWriterError.
 */
#include "FontWriter.h"

#include "Text.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "VyrResource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
// Lowest byte first, whatever the machine: 28 becomes 1C 00 00 00. A tag's letters therefore stand
// reversed in its number.
void Word(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A plain cast would wrap, 300 to 44; here 300 becomes 255 and -3 becomes 0.
std::uint8_t Clamped(long value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
}

struct SLibraryDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct SFaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
} // namespace

std::vector<std::uint8_t> WriteBitmapFontDescription(const SBitmapFontCells& font)
{
    // In 64 bits, so that n * n below cannot overflow.
    const std::uint64_t n = font.glyphCount;
    if (font.map.size() != 256)
        throw CFontWriterError("the character map has not 256 entries");
    if (!font.widths.empty() && font.widths.size() != n)
        throw CFontWriterError("the width table has not one entry a glyph");
    if (!font.pairs.empty() && (font.widths.empty() || font.pairs.size() != n * n))
        throw CFontWriterError("the pair table needs the width table and glyph count × glyph count entries");
    // This also refuses a font without glyphs, since every entry is at least 0.
    for (std::uint8_t glyph : font.map)
        if (glyph >= n)
            throw CFontWriterError("the character map names a glyph the font does not have");
    std::vector<std::uint8_t> out;
    Word(out, 0x53464E54); // "TNFS"
    Word(out, 1);
    Word(out, 0x46494E46); // FINF
    Word(out, 28);
    Word(out, font.glyphCount);
    Word(out, font.cellHeight);
    Word(out, font.cellWidth);
    Word(out, 0);
    Word(out, 0);
    Word(out, 0);
    Word(out, 0x46544142); // FTAB
    Append(out, font.map);
    if (!font.widths.empty())
    {
        // No table carries its length: a reader gets it from the glyph count, n bytes here and n ×
        // n in KTAB. Nothing is padded either, so with 95 glyphs the next tag starts at offset
        // 399.
        Word(out, 0x53544142); // STAB
        Append(out, font.widths);
    }
    if (!font.pairs.empty())
    {
        Word(out, 0x4B544142); // KTAB
        Append(out, font.pairs);
    }
    Word(out, 0x53544F50); // STOP
    return out;
}

SBitmapFontCells RasterizeBitmapFont(const std::string& fontFile, int pixels, const std::string& characters)
{
    if (pixels <= 0 || pixels > 255)
        throw CFontWriterError("the pixel size must lie between 1 and 255");
    // At most 256 characters keep every glyph number within the map's one byte.
    if (characters.empty() || characters.size() > 256)
        throw CFontWriterError("between 1 and 256 characters are needed");
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        throw CFontWriterError("FreeType does not start");
    const std::unique_ptr<FT_LibraryRec_, SLibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFile.c_str(), 0, &rawFace) != 0)
        throw CFontWriterError("cannot read the font " + fontFile);
    // Declared after the library and so destroyed before it. FT_Done_FreeType also frees the
    // library's faces, so the other order would free this one twice.
    const std::unique_ptr<FT_FaceRec_, SFaceDeleter> face(rawFace);
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(pixels)) != 0)
        throw CFontWriterError("the font has no size of " + std::to_string(pixels) + " pixels");

    SBitmapFontCells font;
    std::vector<unsigned> codes;
    for (char c : characters)
    {
        // Where char is signed, 0xE9 would be -23 and no index into the map. Repeated characters
        // keep their first place: "ABA" gives A = 0 and B = 1.
        const auto code = static_cast<unsigned char>(c);
        if (std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    }
    font.glyphCount = static_cast<std::uint32_t>(codes.size());
    for (std::size_t g = 0; g < codes.size(); ++g)
        font.map[codes[g]] = static_cast<std::uint8_t>(g);

    // FreeType measures in 64ths of a pixel, with the descender negative below the baseline: 832
    // and -256 give 13 and 4, a cell 17 high.
    const long ascender = face->size->metrics.ascender >> 6;
    const long descender = -(face->size->metrics.descender >> 6);
    font.cellHeight = static_cast<std::uint32_t>(std::max(1L, ascender + descender));
    // First the metrics, then the cell width they need, then the pixels.
    std::vector<FT_UInt> indices;
    std::vector<long> advances;
    long cellWidth = 1;
    for (unsigned code : codes)
    {
        // The characters are Windows-1252 bytes, while FreeType looks glyphs up by Unicode: 0x80
        // becomes U+20AC. A character the font lacks gives index 0, its missing-glyph shape.
        const FT_UInt index =
            FT_Get_Char_Index(face.get(), NText::Cp1252ToUtf16(std::string(1, static_cast<char>(code)))[0]);
        indices.push_back(index);
        long advance = 0;
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_DEFAULT) == 0)
        {
            advance = face->glyph->advance.x >> 6;
            // The ink can reach beyond the advance, so the cell takes the larger of the two. The
            // width is rounded up: bearing 64 and width 450 need 1 + 8 = 9 pixels.
            cellWidth = std::max(cellWidth, face->glyph->metrics.horiBearingX / 64 +
                                                static_cast<long>(face->glyph->metrics.width + 63) / 64);
        }
        advances.push_back(advance);
        cellWidth = std::max(cellWidth, advance);
    }
    font.cellWidth = static_cast<std::uint32_t>(std::min(cellWidth, 255L));
    const std::uint32_t sheetWidth = font.cellWidth * font.glyphCount;
    // White with alpha 0: only alpha will carry the shape.
    font.sheet.assign(std::size_t(sheetWidth) * font.cellHeight, 0x00FFFFFFu);
    for (std::size_t g = 0; g < codes.size(); ++g)
    {
        // Stored before the glyph is rendered, so one that fails keeps its width and an empty
        // cell, and the later entries stay in step.
        font.widths.push_back(Clamped(advances[g]));
        if (FT_Load_Glyph(face.get(), indices[g], FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Ink that would start left of the cell is moved to its edge instead of being cut off. The
        // baseline lies ascender rows down: with 13 and a bitmap_top of 9 the glyph starts at row
        // 4.
        const long left = std::max(0L, static_cast<long>(face->glyph->bitmap_left));
        const long top = ascender - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column)
            {
                const long x = left + column, y = top + row;
                // Pixels outside the cell are dropped; they would otherwise land in a neighbour's
                // cell or outside the sheet.
                if (x < 0 || y < 0 || x >= long(font.cellWidth) || y >= long(font.cellHeight))
                    continue;
                const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
                // A mono bitmap holds eight pixels a byte, the leftmost in the highest bit: column
                // 10 is bit 5 of byte 1.
                const std::uint32_t coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                                   ? ((line[column / 8] >> (7 - column % 8)) & 1) * 255u
                                                   : line[column];
                font.sheet[std::size_t(y) * sheetWidth + g * font.cellWidth + x] = coverage << 24 | 0x00FFFFFFu;
            }
    }
    // Without kerning the pair table stays empty, and the description leaves out KTAB.
    const bool kerns = FT_HAS_KERNING(face.get());
    if (kerns)
        for (std::size_t a = 0; a < codes.size(); ++a)
            for (std::size_t b = 0; b < codes.size(); ++b)
            {
                FT_Vector kerning{0, 0};
                FT_Get_Kerning(face.get(), indices[a], indices[b], FT_KERNING_DEFAULT, &kerning);
                // The entry is the whole step from a to b, not just the correction: advance 8 and
                // kerning -64 give 7. It lies at a × count + b.
                font.pairs.push_back(Clamped(advances[a] + (kerning.x >> 6)));
            }
    return font;
}

void WriteGlyphSheet(const SBitmapFontCells& font, const std::string& path)
{
    IVyrClient* client = nullptr;
    if (VyrInitialize(&client, '2' | '0' << 8 | '2' << 16 | '0' << 24) != 1 || !client)
        throw CFontWriterError("the image library does not start");
    const std::uint32_t width = font.cellWidth * font.glyphCount;
    if (width == 0 || font.cellHeight == 0 || font.sheet.size() != std::size_t(width) * font.cellHeight)
        throw CFontWriterError("the glyph sheet is empty or not of the cells' size");
    try
    {
        auto image = CRef<CBgra32Image>::Adopt(client->CreateBgra32Image(width, font.cellHeight));
        // Row by row, because the image's pitch may be larger than the 4 × width bytes of a row.
        for (std::uint32_t y = 0; y < font.cellHeight; ++y)
            std::memcpy(image->WritableData() + y * image->Pitch(), &font.sheet[std::size_t(y) * width], 4 * width);
        auto resource = CRef<CVyrResource>::Adopt(client->ResourceFromImageTiled(image.Get()));
        resource->Save(path.c_str());
    }
    catch (IVyrException* e)
    {
        // The text is copied before Release, which may destroy the exception that holds it.
        const std::string text = e->Text() ? e->Text() : "";
        e->Release();
        throw CFontWriterError("cannot write " + path + ": " + text);
    }
}

// The 95 printable ASCII characters, space to "~". Passed to RasterizeBitmapFont they get the
// glyph number code - 32, so "A" is 33.
std::string DefaultCharacters()
{
    std::string characters;
    for (int c = 32; c < 127; ++c)
        characters += static_cast<char>(c);
    return characters;
}
