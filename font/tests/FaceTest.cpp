/*
 * Tests a font face from opening to release: charmap selection, refusal of broken fonts, size
 * changes, glyph loading, rendering and kerning. Fonts come from DejaVu Sans, either as it is or
 * with bytes patched by the helpers below, and results are compared with a reference face that
 * asks FreeType directly. A recording sink catches the library's debug text and is set up before
 * the face, because opening a face already writes to it. Where the number of FreeType calls
 * matters, a counting FreeType is passed in and declared before the face that uses it, so it
 * outlives that face.
 */
#include "FontTestSupport.h"
#include "GanFontFace.h"

#include <memory>

using NGanType::CGanFontFace;
using NGanType::SGlyphSize;
using NGanType::SGlyphTarget;

namespace
{
// Faces are released through their own Delete rather than a delete expression. unique_ptr does not
// call the deleter for a null pointer, so a refused face can be held too.
struct SFaceDeleter
{
    void operator()(CGanFontFace* face) const { face->Delete(); }
};
using FacePtr = std::unique_ptr<CGanFontFace, SFaceDeleter>;

// Reads size bytes, at most 4, with the most significant first: the bytes 01 02 give 0x0102, which
// is 258. An offset past the end throws from at() instead of reading outside the font.
std::uint32_t BigEndian(const Bytes& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes.at(at + i);
    return value;
}

// The offset of a table of the font, 0 when it has none.
std::size_t TableOffset(const Bytes& font, const char* tag)
{
    // The table count is a 16-bit number at offset 4, and the 16-byte directory records start at
    // 12, so the third record (t = 2) is at 44. A record begins with its tag and holds the table's
    // offset 8 bytes in.
    const std::uint32_t tables = BigEndian(font, 4, 2);
    for (std::uint32_t t = 0; t < tables; ++t)
    {
        const std::size_t record = 12 + 16 * std::size_t(t);
        if (std::memcmp(&font.at(record), tag, 4) == 0)
            return BigEndian(font, record + 8, 4);
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// DejaVu Sans with every encoding record of its charmap table changed to (platform, encoding). FreeType makes
// a Unicode charmap of its own from the glyph names of a face that has none, unless the names are dropped.
Bytes WithCharmapsAs(std::uint16_t platform, std::uint16_t encoding, bool dropGlyphNames = false)
{
    Bytes font = ReadFileBytes(kDejaVuSans);
    if (dropGlyphNames)
    {
        // A "post" table of version 3 holds no names.
        const std::size_t post = TableOffset(font, "post");
        // The version is a 32-bit fixed-point number with the high byte first, so 3.0 is 00 03 00
        // 00.
        font.at(post) = 0x00;
        font.at(post + 1) = 0x03;
        font.at(post + 2) = font.at(post + 3) = 0x00;
    }
    {
        const std::size_t cmap = TableOffset(font, "cmap");
        const std::uint32_t subtables = BigEndian(font, cmap + 2, 2);
        for (std::uint32_t s = 0; s < subtables; ++s)
        {
            // Records start 4 bytes into the table and take 8 bytes each. Only the first four,
            // platform and encoding, are overwritten; the subtable offset in the other four stays,
            // so the records still point at real character maps.
            const std::size_t entry = cmap + 4 + 8 * std::size_t(s);
            font.at(entry) = std::uint8_t(platform >> 8);
            font.at(entry + 1) = std::uint8_t(platform);
            font.at(entry + 2) = std::uint8_t(encoding >> 8);
            font.at(entry + 3) = std::uint8_t(encoding);
        }
    }
    return font;
}

// The name the library gives each FreeType encoding, from FreeType's own constants.
const char* ExpectedName(FT_Encoding encoding)
{
    switch (encoding)
    {
    case FT_ENCODING_UNICODE:
        return "unicode";
    case FT_ENCODING_APPLE_ROMAN:
        return "apple_roman";
    case FT_ENCODING_MS_SYMBOL:
        return "symbol";
    // This text equals no charmap name, so an encoding not listed here fails the comparison and
    // explains itself in the output.
    default:
        return "not expected in the test face";
    }
}

// Builds the log in the order the names are given. The tests compare it with the whole recorded
// text, so the lists they pass also pin the order in which the library tries its charmaps.
std::string Warnings(std::initializer_list<const char*> names)
{
    std::string lines;
    for (const char* name : names)
        lines += std::string("Gantype: WARNING! Charmap ") + name + " not supported!\n";
    return lines;
}

// A target over its own bytes, filled with a pattern the library must overwrite.
struct STargetBuffer
{
    // bytes is declared before target and so is built first, which lets target.pixels point into
    // it. A copy of this struct would still point at the bytes of the one it was copied from. A 2
    // x 2 target takes 4 bytes for coverage and 16 for the other formats.
    STargetBuffer(std::int32_t width, std::int32_t height, std::int32_t format)
        : bytes(std::size_t(width) * height * (format == NGanType::kTargetCoverage ? 1 : 4), 0xAB)
    {
        target.width = width;
        target.height = height;
        // Rows follow each other without padding, so the pitch is exactly the bytes of one row.
        target.pitch = width * (format == NGanType::kTargetCoverage ? 1 : 4);
        target.pixels = bytes.data();
        target.format = format;
    }
    // The pixel's bytes in memory order (one byte for coverage targets).
    Bytes Pixel(std::int32_t x, std::int32_t y) const
    {
        const int size = target.format == NGanType::kTargetCoverage ? 1 : 4;
        // For a four-byte format and a width of 3 the pitch is 12, so pixel (2, 2) starts at 2 *
        // 12 + 2 * 4 = 32, the last four of 36 bytes.
        const auto at = bytes.begin() + std::ptrdiff_t(y) * target.pitch + x * size;
        return Bytes(at, at + size);
    }

    Bytes bytes;
    SGlyphTarget target;
};

// Coverage of bitmap pixel (x, y), 0 outside the bitmap; one-bit bitmaps give 0 or 255.
std::uint8_t BitmapCoverage(const FT_Bitmap& bitmap, std::int32_t x, std::int32_t y)
{
    // Only the right and bottom edges are checked, so callers must pass coordinates of 0 or more.
    if (x >= std::int32_t(bitmap.width) || y >= std::int32_t(bitmap.rows))
        return 0;
    const std::uint8_t* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    // One-bit rows pack eight pixels into a byte with the leftmost in the highest bit: x = 10 is
    // in byte 1, shifted down by 7 - 2 = 5.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
    return row[x];
}
} // namespace

TEST(FaceTest, DejaVuSansSelectsUnicodeAndNamesItsCharmaps)
{
    CRecordingSink sink;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0));
    ASSERT_NE(nullptr, face);
    EXPECT_EQ("Gantype: Selected charmap: unicode\n", sink.debug);
    EXPECT_STREQ("unicode", face->SelectedCharmapName());
    EXPECT_STREQ("DejaVu Sans", face->FamilyName());
    EXPECT_STREQ("Book", face->StyleName());
    EXPECT_EQ(1, face->FaceCount());

    CReferenceFace reference(16);
    ASSERT_EQ(reference.Face()->num_charmaps, face->CharmapCount());
    for (int i = 0; i < face->CharmapCount(); ++i)
        EXPECT_STREQ(ExpectedName(reference.Face()->charmaps[i]->encoding), face->CharmapName(i)) << i;
    // The index just past the last charmap and a negative one must both give the fallback name
    // instead of reading outside the list.
    EXPECT_STREQ("Unknown", face->CharmapName(face->CharmapCount()));
    EXPECT_STREQ("Unknown", face->CharmapName(-1));
}

TEST(FaceTest, SymbolOnlyFaceSelectsSymbolAfterFourWarnings)
{
    CRecordingSink sink;
    // Platform 3 with encoding 0 is the Microsoft symbol charmap. The glyph names stay in the font
    // here, yet unicode is still expected to fail, so a symbol charmap keeps FreeType from making
    // a Unicode one.
    const Bytes font = WithCharmapsAs(3, 0);
    FacePtr face(CGanFontFace::FromMemory(font.data(), std::int32_t(font.size()), 0));
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(Warnings({"unicode", "latin_2", "big5", "sjis"}) + "Gantype: Selected charmap: symbol\n", sink.debug);
    EXPECT_STREQ("symbol", face->SelectedCharmapName());
}

// Charmaps of an encoding FreeType does not know are "no encoding", the table's last resort.
TEST(FaceTest, FaceWithUnknownEncodingsSelectsNoneLast)
{
    CRecordingSink sink;
    // The glyph names have to go here. With them FreeType would make a Unicode charmap, and the
    // search would end at its first entry.
    const Bytes font = WithCharmapsAs(4, 0, true);
    FacePtr face(CGanFontFace::FromMemory(font.data(), std::int32_t(font.size()), 0));
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(Warnings({"unicode", "latin_2", "big5", "sjis", "symbol", "gb2312", "wansungv", "johab", "adobe_standard",
                        "adobe_expert", "adobe_custom", "apple_roman"}) +
                  "Gantype: Selected charmap: none\n",
              sink.debug);
    EXPECT_STREQ("none", face->SelectedCharmapName());
    EXPECT_STREQ("none", face->CharmapName(0));
}

// FreeType selects "no encoding" only among charmaps that have it, so a face without charmaps is refused.
TEST(FaceTest, FaceWithoutCharmapsIsRefusedAndReleased)
{
    CRecordingSink sink;
    CCountingFreeType freeType;
    Bytes font = WithCharmapsAs(4, 0, true);
    const std::size_t cmap = TableOffset(font, "cmap");
    font.at(cmap + 2) = font.at(cmap + 3) = 0; // no encoding records
    EXPECT_EQ(nullptr, CGanFontFace::FromMemory(font.data(), std::int32_t(font.size()), 0, freeType));
    EXPECT_EQ(Warnings({"unicode", "latin_2", "big5", "sjis", "symbol", "gb2312", "wansungv", "johab", "adobe_standard",
                        "adobe_expert", "adobe_custom", "apple_roman", "none"}) +
                  "Gantype: ERROR! Unable to select charmap\n",
              sink.debug);
    // The face had been opened before the charmap search failed, so the refusal has to release
    // both the face and its library.
    EXPECT_EQ(1, freeType.doneFaces);
    EXPECT_EQ(1, freeType.doneLibraries);
}

TEST(FaceTest, BrokenFontBytesGiveNullAndLeaveNothingBehind)
{
    const Bytes font = ReadFileBytes(kDejaVuSans);
    ASSERT_GT(font.size(), 1000u);
    Bytes garbage(4096);
    // A fixed formula gives the same bytes on each run, starting 7, 138, 13, so a failure can be
    // repeated.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 131 + 7);
    struct SCase
    {
        const char* what;
        const void* data;
        std::int32_t size;
        std::int32_t faceIndex;
    };
    // The cuts fall at different depths of the file: 12 bytes end right after the header, while
    // 100 hold five whole directory records (12 + 5 * 16 = 92) and half of the sixth.
    const SCase cases[] = {
        {"no bytes", font.data(), 0, 0},
        {"no data", nullptr, 1000, 0},
        {"a negative size", font.data(), -1, 0},
        {"the header alone", font.data(), 12, 0},
        {"the table directory cut", font.data(), 100, 0},
        {"garbage", garbage.data(), std::int32_t(garbage.size()), 0},
        {"a face the file does not have", font.data(), std::int32_t(font.size()), 1},
    };
    for (const SCase& c : cases)
    {
        // A new sink and counter for each row keep the log and the counts of one refusal apart
        // from the next.
        CRecordingSink sink;
        CCountingFreeType freeType;
        EXPECT_EQ(nullptr, CGanFontFace::FromMemory(c.data, c.size, c.faceIndex, freeType)) << c.what;
        EXPECT_NE(std::string::npos, sink.debug.find("Gantype: ERROR! ")) << c.what << ": " << sink.debug;
        // Compares with the number of libraries made rather than with 1, so a row refused before
        // any library exists passes as 0 against 0.
        EXPECT_EQ(int(freeType.libraries.size()), freeType.doneLibraries) << c.what;
    }

    CRecordingSink sink;
    EXPECT_EQ(nullptr, CGanFontFace::FromFile("/nonexistent/NoSuchFont.ttf", 0));
    EXPECT_EQ("Gantype: ERROR! FT_New_Memory_Face failed\n", sink.debug) << "files say it the same way";
}

// Whatever FreeType makes of a damaged font, using the face must not read past the bytes.
TEST(FaceTest, DamagedFontIsRefusedOrStaysSafeToUse)
{
    const Bytes font = ReadFileBytes(kDejaVuSans);
    std::vector<Bytes> damaged;
    // Three fonts that end too early: at half, at a quarter, and one byte short.
    for (std::size_t size : {font.size() / 2, font.size() / 4, font.size() - 1})
        damaged.emplace_back(font.begin(), font.begin() + std::ptrdiff_t(size));
    damaged.push_back(font);
    // Covers offsets 12 to 139, the first eight directory records. XOR with a nonzero value
    // changes each byte it touches, so none of them keeps its tag, offset or length.
    for (std::size_t i = 12; i < 12 + 16 * 8; ++i)
        damaged.back()[i] ^= 0x5C; // the table directory
    damaged.push_back(font);
    // Leaves the first 1000 bytes alone, so the damage sits behind an intact header, and changes
    // every 97th byte from there on.
    for (std::size_t i = 1000; i < damaged.back().size(); i += 97)
        damaged.back()[i] ^= 0xFF; // bytes all over the tables
    for (const Bytes& bytes : damaged)
    {
        CRecordingSink sink;
        FacePtr face(CGanFontFace::FromMemory(bytes.data(), std::int32_t(bytes.size()), 0));
        // A refusal is as good a result as a usable face. For a face that opens, the calls below
        // are made without checking their results, since what a damaged glyph looks like is not
        // fixed.
        if (!face)
            continue;
        face->SetSize({16, 16, NGanType::kSizeAntiAliased | NGanType::kSizeKerning});
        STargetBuffer buffer(20, 20, NGanType::kTargetCoverage);
        for (std::uint32_t code : {0x41u, 0x67u, 0x141u, 0x2014u})
        {
            NGanType::SGlyphMetrics metrics;
            face->GlyphMetrics(code, metrics);
            face->RenderGlyph(buffer.target, code);
            face->Kerning(code, 'V');
        }
    }
}

TEST(FaceTest, SameSizeTwiceSetsThePixelSizeOnce)
{
    CRecordingSink sink;
    CCountingFreeType freeType;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0, freeType));
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(1, freeType.setPixelSizes) << "a new face is set to 16 x 16";
    // The size and its flags are compared together, so this call matches the state a new face
    // starts in and must not reach FreeType.
    face->SetSize({16, 16, 0});
    EXPECT_EQ(1, freeType.setPixelSizes) << "16 x 16 without flags is what it has";
    face->SetSize({24, 24, NGanType::kSizeAntiAliased});
    face->SetSize({24, 24, NGanType::kSizeAntiAliased});
    EXPECT_EQ(2, freeType.setPixelSizes);
    face->SetSize({24, 24, 0});
    EXPECT_EQ(3, freeType.setPixelSizes) << "new flags are a new size";
}

TEST(FaceTest, RenderingOneCharacterTwiceLoadsItOnce)
{
    CRecordingSink sink;
    CCountingFreeType freeType;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0, freeType));
    ASSERT_NE(nullptr, face);
    face->SetSize({16, 16, NGanType::kSizeAntiAliased});
    STargetBuffer buffer(20, 20, NGanType::kTargetCoverage);
    face->RenderGlyph(buffer.target, 'A');
    // A copy is needed because the next call draws into the same buffer. The load count proves
    // that the glyph was reused, and the bytes prove that the reuse draws the same picture.
    const Bytes first = buffer.bytes;
    face->RenderGlyph(buffer.target, 'A');
    EXPECT_EQ(1, freeType.loads);
    EXPECT_EQ(first, buffer.bytes);
    face->RenderGlyph(buffer.target, 'B');
    EXPECT_EQ(2, freeType.loads);
    // The character is still B, so only the change from 16 to 17 can cause the third load.
    face->SetSize({17, 17, NGanType::kSizeAntiAliased});
    face->RenderGlyph(buffer.target, 'B');
    EXPECT_EQ(3, freeType.loads) << "a new size loads again";
}

TEST(FaceTest, HintingFlagsOfTheSizeBecomeLoadFlags)
{
    CRecordingSink sink;
    struct SCase
    {
        std::uint32_t sizeFlags;
        FT_Int32 loadFlags;
    };
    // Embedded bitmaps are turned off in each row. The row with all bits set shows that both
    // hinting flags can apply at once and that the remaining bits add nothing; the last row shows
    // that the anti-aliasing, gap and kerning flags do not affect loading.
    const SCase cases[] = {
        {0, FT_LOAD_NO_BITMAP},
        {NGanType::kSizeNoHinting, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING},
        {NGanType::kSizeForceAutoHint, FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT},
        {0xFFFFFFFFu, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_FORCE_AUTOHINT},
        {NGanType::kSizeAntiAliased | NGanType::kSizeGap | NGanType::kSizeKerning, FT_LOAD_NO_BITMAP},
    };
    for (const SCase& c : cases)
    {
        CCountingFreeType freeType;
        FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0, freeType));
        ASSERT_NE(nullptr, face);
        face->SetSize({16, 16, c.sizeFlags});
        // Loading must come before the next check, which reads the flags that this call passed to
        // FreeType. The result is the glyph index, compared with the one the reference face finds.
        EXPECT_EQ(face->LoadGlyph('A'), std::int32_t(CReferenceFace(16).Index('A')));
        EXPECT_EQ(c.loadFlags, freeType.lastLoadFlags) << std::hex << c.sizeFlags;
    }
}

TEST(FaceTest, SpaceHasATwoPixelBoxRendersClearedAndKeepsTheAdvance)
{
    CRecordingSink sink;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0));
    ASSERT_NE(nullptr, face);
    face->SetSize({16, 16, NGanType::kSizeAntiAliased});
    CReferenceFace reference(16);
    // FreeType gives the advance in 1/64 pixel, and the metrics are expected to carry that same
    // number without rounding or conversion.
    const FT_Pos advance = reference.Load(' ')->advance.x;
    ASSERT_GT(advance, 0);

    NGanType::SGlyphMetrics metrics;
    ASSERT_TRUE(face->GlyphMetrics(' ', metrics));
    EXPECT_EQ(2, metrics.boxWidth);
    EXPECT_EQ(2, metrics.boxHeight);
    EXPECT_EQ(advance, metrics.advance);

    struct SCase
    {
        std::int32_t format;
        Bytes empty;
    };
    // What an uncovered pixel looks like with anti-aliasing on: the white format keeps its colour
    // and has only the fourth byte at 0.
    const SCase cases[] = {
        {NGanType::kTargetCoverage, {0x00}},
        {NGanType::kTargetArgbClear, {0x00, 0x00, 0x00, 0x00}},
        {NGanType::kTargetArgbWhite, {0xFF, 0xFF, 0xFF, 0x00}},
    };
    for (std::uint32_t flags : {NGanType::kSizeAntiAliased, 0u})
    {
        face->SetSize({16, 16, flags});
        for (const SCase& c : cases)
        {
            STargetBuffer buffer(2, 2, c.format);
            face->RenderGlyph(buffer.target, ' ');
            // Without anti-aliasing an uncovered pixel is all zeros, even in the white format. As
            // the buffer starts out as 0xAB, a pixel that is not written fails as well.
            for (std::int32_t y = 0; y < 2; ++y)
                for (std::int32_t x = 0; x < 2; ++x)
                    EXPECT_EQ(flags ? c.empty : Bytes(c.empty.size(), 0), buffer.Pixel(x, y))
                        << "format " << c.format << " flags " << flags;
        }
    }
}

// The glyph lands in the target's top-left corner exactly as FreeType renders it; the rest is empty.
TEST(FaceTest, GlyphRendersAsFreeTypeDrawsItInEveryFormat)
{
    CRecordingSink sink;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0));
    ASSERT_NE(nullptr, face);
    CReferenceFace reference(16);
    struct SMode
    {
        std::uint32_t flags;
        FT_Render_Mode mode;
    };
    for (const SMode& mode : {SMode{NGanType::kSizeAntiAliased, FT_RENDER_MODE_NORMAL}, SMode{0, FT_RENDER_MODE_MONO}})
    {
        face->SetSize({16, 16, mode.flags});
        // This refers to the bitmap inside the reference face's glyph slot, which its next load or
        // render replaces, so the reference must not be used again until the loops below are done.
        const FT_Bitmap& bitmap = reference.Render('A', mode.mode)->bitmap;
        // Both sides must exceed 5 so that the 5 x 5 target below really cuts the glyph off at the
        // right and the bottom.
        ASSERT_GT(bitmap.width, 5u);
        ASSERT_GT(bitmap.rows, 5u);
        const bool grey = mode.flags != 0;
        // Large enough for the glyph and a margin, and one too small to hold it.
        for (std::int32_t side : {std::int32_t(bitmap.width) + 3, 5})
            for (std::int32_t format :
                 {NGanType::kTargetCoverage, NGanType::kTargetArgbClear, NGanType::kTargetArgbWhite})
            {
                STargetBuffer buffer(side, side, format);
                face->RenderGlyph(buffer.target, 'A');
                int covered = 0;
                for (std::int32_t y = 0; y < side; ++y)
                    for (std::int32_t x = 0; x < side; ++x)
                    {
                        // Reads 0 beyond the bitmap, so the margin of the larger target is checked
                        // by the same rule as the gaps within the glyph.
                        const std::uint8_t g = BitmapCoverage(bitmap, x, y);
                        covered += g != 0;
                        Bytes expected;
                        // A coverage target holds g itself. In the other two formats a covered
                        // pixel is white with g in the fourth byte, such as FF FF FF 80 for half
                        // coverage; they differ only where g is 0 and anti-aliasing is on.
                        if (format == NGanType::kTargetCoverage)
                            expected = {g};
                        else if (g != 0)
                            expected = {0xFF, 0xFF, 0xFF, g};
                        else if (format == NGanType::kTargetArgbWhite && grey)
                            expected = {0xFF, 0xFF, 0xFF, 0x00};
                        else
                            expected = {0, 0, 0, 0};
                        ASSERT_EQ(expected, buffer.Pixel(x, y))
                            << "pixel " << x << "," << y << " format " << format << " grey " << grey;
                    }
                // Guards against a comparison in which both sides are blank.
                EXPECT_GT(covered, 0);
            }
    }
}

TEST(FaceTest, MissingGlyphHasZeroMetricsAndRendersCleared)
{
    CRecordingSink sink;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0));
    ASSERT_NE(nullptr, face);
    const std::uint32_t missing = 0x4E00;
    ASSERT_EQ(0u, CReferenceFace(16).Index(missing)) << "the test needs a character DejaVu Sans lacks";
    face->SetSize({16, 16, NGanType::kSizeAntiAliased});
    NGanType::SGlyphMetrics metrics;
    // A value left over from before shows that a failed lookup clears the metrics rather than
    // leaving them untouched.
    metrics.advance = 99;
    EXPECT_FALSE(face->GlyphMetrics(missing, metrics));
    EXPECT_EQ(0, metrics.boxWidth + metrics.boxHeight + metrics.advance + metrics.leftBearing + metrics.topBearing);
    EXPECT_EQ(-1, face->LoadGlyph(missing));

    STargetBuffer white(3, 3, NGanType::kTargetArgbWhite);
    face->RenderGlyph(white.target, missing);
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0x00}), white.Pixel(2, 2));
    // A format the library does not know is left as it is.
    STargetBuffer unknown(3, 3, NGanType::kTargetArgbWhite);
    // Changed only after construction, so the buffer keeps the 36 bytes of a four-byte format. The
    // character exists in the font, so the unknown format alone must stop the drawing.
    unknown.target.format = 3;
    face->RenderGlyph(unknown.target, 'A');
    EXPECT_EQ(Bytes(unknown.bytes.size(), 0xAB), unknown.bytes);
}

TEST(FaceTest, KerningIsFreeTypesPairKerning)
{
    CRecordingSink sink;
    FacePtr face(CGanFontFace::FromFile(kDejaVuSans, 0));
    ASSERT_NE(nullptr, face);
    face->SetSize({16, 16, NGanType::kSizeKerning});
    CReferenceFace reference(16);
    // Makes sure at least one pair has a nonzero value; otherwise a Kerning that returned zeros
    // throughout could pass.
    ASSERT_NE(0, reference.Kerning('A', 'V').x) << "DejaVu Sans kerns A and V";
    for (const char* pair : {"AV", "VA", "To", "AA", "xy"})
    {
        // Both sides are in FreeType's own units and compared without conversion. Pairs in both
        // orders, such as AV and VA, would show left and right being swapped if their values
        // differ.
        const FT_Vector expected = reference.Kerning(pair[0], pair[1]);
        const NGanType::SKerning kerning = face->Kerning(pair[0], pair[1]);
        EXPECT_EQ(expected.x, kerning.x) << pair;
        EXPECT_EQ(expected.y, kerning.y) << pair;
    }
    // A character without a glyph on the left side gives no kerning, even though the size asks for
    // it.
    const NGanType::SKerning none = face->Kerning(0x4E00, 'A');
    EXPECT_EQ(0, none.x);
    EXPECT_EQ(0, none.y);
}
