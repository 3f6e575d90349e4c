// A bitmap font's description file ("TNFS"), read as the bitmap-font resource reads it: a refused file
// leaves the tables as they were; a taken one has cells of at least a pixel, every table inside the file and
// every character on a glyph of the tables.
#include "FontWriter.h"
#include "FuzzSupport.h"
#include "ResrcBitmapFont.h"

#include <cstring>
#include <vector>

namespace
{
SBitmapFontCells Cells(bool tables)
{
    SBitmapFontCells font;
    font.cellWidth = 6;
    font.cellHeight = 10;
    font.glyphCount = 3;
    font.map['A'] = 1;
    font.map['B'] = 2;
    if (tables)
    {
        font.widths = {3, 5, 4};
        font.pairs = {3, 3, 3, 5, 5, 4, 4, 4, 4};
    }
    return font;
}

bool Inside(const std::uint8_t* table, std::uint64_t size, const std::uint8_t* begin, std::size_t length)
{
    return table >= begin && table + size <= begin + length;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("cells without tables", WriteBitmapFontDescription(Cells(false)));
    seeds.Add("cells with widths and pairs", WriteBitmapFontDescription(Cells(true)));
    SBitmapFontCells odd = Cells(true);
    odd.pairs.clear();
    seeds.Add("widths of odd length", WriteBitmapFontDescription(odd));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly the input's bytes in a block of their own, so that a read past them is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t* begin = bytes.empty() ? nullptr : bytes.data();
    SBitmapFontTables tables;
    tables.cellWidth = 0x1234;
    tables.glyphCount = -7;
    const unsigned error = ReadBitmapFontDescription(begin, static_cast<std::uint32_t>(bytes.size()), tables);
    if (error != 0)
    {
        NFuzz::Check(error == 3 || error == 5, "a refusal is neither error 3 nor error 5");
        NFuzz::Check(tables.cellWidth == 0x1234 && tables.glyphCount == -7 && !tables.map && !tables.widths &&
                         !tables.pairs,
                     "a refused description changed the tables");
        return 0;
    }
    NFuzz::NoteAccepted();
    const auto n = static_cast<std::uint64_t>(tables.glyphCount);
    NFuzz::Check(tables.glyphCount >= 0, "a negative glyph count");
    NFuzz::Check(tables.cellWidth > 0 && tables.cellHeight > 0, "cells of no pixels or a negative size");
    NFuzz::Check(tables.map && Inside(tables.map, 256, begin, bytes.size()), "the character map lies outside the file");
    NFuzz::Check(!tables.widths || Inside(tables.widths, n, begin, bytes.size()), "the widths lie outside the file");
    NFuzz::Check(!tables.pairs || (tables.widths && Inside(tables.pairs, n * n, begin, bytes.size())),
                 "the pairs lie outside the file or come without widths");
    if (tables.widths)
        for (unsigned c = 0; c < 256; ++c)
            NFuzz::Check(tables.map[c] < n, "a character maps past the glyphs");
    return 0;
}
