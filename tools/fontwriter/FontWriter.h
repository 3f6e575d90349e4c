#pragma once

// Bitmap fonts for the engine: a row of glyph cells cut from a TrueType face at one pixel size, its
// description file ("TNFS": FINF, FTAB, STAB, KTAB, STOP) and its glyph sheet as a ".vyr" image.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct SBitmapFontCells
{
    std::uint32_t cellWidth = 0;
    std::uint32_t cellHeight = 0;
    std::uint32_t glyphCount = 0;
    std::vector<std::uint8_t> map = std::vector<std::uint8_t>(256, 0); // glyph of each 8-bit character
    std::vector<std::uint8_t> widths;                                  // glyphCount bytes, or none
    std::vector<std::uint8_t> pairs;                                   // glyphCount × glyphCount bytes, or none
    // glyphCount × cellWidth by cellHeight pixels, ARGB: white, the coverage in the alpha.
    std::vector<std::uint32_t> sheet;
};

class CFontWriterError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The description file. Throws CFontWriterError when the tables do not fit the glyph count.
std::vector<std::uint8_t> WriteBitmapFontDescription(const SBitmapFontCells& font);

// The characters (Windows-1252 codes) of the face at that pixel height; glyph 0 is the first
// character, which every other code maps to. The pair table is the advance with the face's kerning.
SBitmapFontCells RasterizeBitmapFont(const std::string& fontFile, int pixels, const std::string& characters);

// The glyph sheet as a tiled ".vyr" image file.
void WriteGlyphSheet(const SBitmapFontCells& font, const std::string& path);

// The printable ASCII characters, space first.
std::string DefaultCharacters();
