/*
 * Checks the bitmap font writer against the engine's own reader and against a real face. A
 * hand-made font of three glyphs goes through WriteBitmapFontDescription and
 * ReadBitmapFontDescription with and without its optional tables, and then with tables that do not
 * fit. The rasterizer tests need DejaVu Sans at the fixed path below; they look at the cells, the
 * kerning and the pixels before the result is written as a description and a sheet.
 */
#include "ErrorId.h"
#include "FontWriter.h"
#include "ResrcBitmapFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Three glyphs of 5 by 7 pixels, so a sheet row is 15 pixels wide. No two entries of a table are
// equal, so a value read from the wrong place shows.
SBitmapFontCells Small()
{
    SBitmapFontCells font;
    font.cellWidth = 5;
    font.cellHeight = 7;
    font.glyphCount = 3;
    font.map['A'] = 1;
    font.map['B'] = 2;
    font.widths = {2, 4, 5};
    font.pairs = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    font.sheet.assign(15 * 7, 0xFFFFFFFF);
    return font;
}
} // namespace

TEST(FontWriterTest, DescriptionIsReadBackByTheEngine)
{
    for (bool tables : {false, true})
    {
        SBitmapFontCells font = Small();
        // Both tables go together, since pairs without widths are refused, as the next test shows.
        if (!tables)
            font.widths.clear(), font.pairs.clear();
        const std::vector<std::uint8_t> bytes = WriteBitmapFontDescription(font);
        SBitmapFontTables read;
        ASSERT_EQ(0u, ReadBitmapFontDescription(bytes.data(), std::uint32_t(bytes.size()), read));
        EXPECT_EQ(5, read.cellWidth);
        EXPECT_EQ(7, read.cellHeight);
        EXPECT_EQ(3, read.glyphCount);
        EXPECT_EQ(1, read.map['A']);
        EXPECT_EQ(tables, read.widths != nullptr);
        EXPECT_EQ(tables, read.pairs != nullptr);
        if (tables)
        {
            EXPECT_EQ(4, read.widths[1]);
            // Row 1, column 2 of the 3 by 3 table is entry 5, which holds 6.
            EXPECT_EQ(6, read.pairs[1 * 3 + 2]);
        }
    }
}

// Each font breaks one rule: pairs without widths, 8 pair bytes where 3 × 3 are due, and a
// character mapped to glyph 3 when the last glyph is 2.
TEST(FontWriterTest, TablesThatDoNotFitAreRefused)
{
    SBitmapFontCells noWidths = Small();
    noWidths.widths.clear();
    SBitmapFontCells shortPairs = Small();
    shortPairs.pairs.pop_back();
    SBitmapFontCells farGlyph = Small();
    farGlyph.map['C'] = 3;
    for (const SBitmapFontCells& font : {noWidths, shortPairs, farGlyph})
        EXPECT_THROW(WriteBitmapFontDescription(font), CFontWriterError);
}

TEST(FontWriterTest, DejaVuCellsHoldEveryGlyph)
{
    const SBitmapFontCells font = RasterizeBitmapFont(kDejaVuSans, 16, DefaultCharacters());
    EXPECT_EQ(95u, font.glyphCount);
    EXPECT_EQ(0, font.map[' ']);
    EXPECT_EQ(0, font.map[200]) << "characters without a glyph take the first one";
    // The glyphs follow the characters from the space, code 32, so 'A', code 65, is glyph 33.
    EXPECT_EQ(33, font.map['A']);
    EXPECT_GE(font.cellHeight, 16u);
    EXPECT_GE(font.cellWidth, std::uint32_t(*std::max_element(font.widths.begin(), font.widths.end())));
    EXPECT_EQ(95u * 95u, font.pairs.size());
    // DejaVu kerns "AV" at 16 pixels: closer than the advance of 'A'.
    EXPECT_LT(int(font.pairs[33 * 95 + font.map['V']]), int(font.widths[33]));
    // The space is clear, an 'A' is not.
    const auto covered = [&](unsigned glyph)
    {
        unsigned count = 0;
        // The cells lie side by side, so a sheet row spans all of them and a glyph starts glyph ×
        // cellWidth pixels into it.
        for (std::uint32_t y = 0; y < font.cellHeight; ++y)
            for (std::uint32_t x = 0; x < font.cellWidth; ++x)
                count += (font.sheet[y * font.cellWidth * font.glyphCount + glyph * font.cellWidth + x] >> 24) != 0;
        return count;
    };
    EXPECT_EQ(0u, covered(0));
    EXPECT_GT(covered(33), 10u);

    const std::vector<std::uint8_t> bytes = WriteBitmapFontDescription(font);
    SBitmapFontTables read;
    EXPECT_EQ(0u, ReadBitmapFontDescription(bytes.data(), std::uint32_t(bytes.size()), read));

    // The process id keeps test runs at the same time from sharing one file.
    const auto sheet = std::filesystem::temp_directory_path() / ("fontwriter-" + std::to_string(::getpid()) + ".vyr");
    WriteGlyphSheet(font, sheet.string());
    EXPECT_GT(std::filesystem::file_size(sheet), 100u);
    std::filesystem::remove(sheet);
}

TEST(FontWriterTest, MissingFontAndBadSizesAreRefused)
{
    EXPECT_THROW(RasterizeBitmapFont("/nonexistent/font.ttf", 12, "AB"), CFontWriterError);
    EXPECT_THROW(RasterizeBitmapFont(kDejaVuSans, 0, "AB"), CFontWriterError);
    EXPECT_THROW(RasterizeBitmapFont(kDejaVuSans, 12, ""), CFontWriterError);
}
