/*
 * Builds small BMP and TGA files byte by byte in memory, hands them to the two resource classes
 * and checks what comes back: the decoded pixels, the palette indices, the bytes written out or
 * the error code. The header helpers lay down the fixed fields, and each test appends its own
 * table, packets and rows, so the byte offsets in the checks follow from those helpers. Decoding
 * goes through FromMemory and then NewBgra32 or ConvertToPal8, while the writing tests start from
 * an image and read the file bytes back. Refusals are checked by code, 3 for a file that is not
 * accepted.
 */
#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "BmpResource.h"
#include "Pal8Image.h"
#include "TagRegistry.h"
#include "TempFolder.h"
#include "TgaResource.h"
#include "VyrClient.h"
#include "VyrTestSupport.h"

#include <fstream>
#include <functional>
#include <string>

namespace
{
// Appends the low byte first, as both file formats store their numbers; bits above the sixteenth
// are dropped. So 0x7FE1 goes out as E1 7F.
void PutU16(Bytes& bytes, std::uint32_t value)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

// A BMP header written from the published layout; the caller appends the table and rows.
Bytes BmpHeader(std::uint32_t bitCount, std::int32_t width, std::int32_t height, std::uint32_t compression,
                std::int32_t colours = 0)
{
    // The fields add up to 54 bytes: 14 of file header, then the 40 of info header. Tests patch
    // fields by position, so the order must hold: file size at 2, data offset at 10, info header
    // size at 14, width at 18, height at 22.
    Bytes b = {'B', 'M'};
    PutU32(b, 0);
    // The file size, the reserved word and the data offset stay zero here. A file built from this
    // header alone thus names no place for its rows, and the reader has to take them straight
    // after the headers and the table; ConvertFile fills in the offset.
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 40);
    PutU32(b, std::uint32_t(width));
    PutU32(b, std::uint32_t(height));
    PutU16(b, 1);
    PutU16(b, bitCount);
    PutU32(b, compression);
    PutU32(b, 0);
    PutU32(b, 2834);
    PutU32(b, 2834);
    // Zero stands for the full table of the bit depth, which is why 8-bit files made without a
    // count carry 1024 bytes of table, 256 entries of 4.
    PutU32(b, std::uint32_t(colours));
    PutU32(b, 0);
    return b;
}

// Takes its own copy, so the caller's bytes stay as they were; the added zeros serve as table,
// pixels or both.
Bytes WithZeros(Bytes bytes, std::size_t n)
{
    bytes.resize(bytes.size() + n, 0);
    return bytes;
}

// A TGA header; the caller appends the ID, the colour map and the pixels.
Bytes TgaHeader(std::uint32_t type, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                std::uint32_t descriptor = 0, std::uint32_t mapLength = 0, std::uint32_t mapBits = 0,
                std::uint32_t idLength = 0)
{
    // The header comes to 18 bytes, with the type at 2, the depth at 16 and the descriptor at 17.
    // The colour map flag follows from mapLength, so a file has a map exactly when its length is
    // not zero.
    Bytes t = {std::uint8_t(idLength), std::uint8_t(mapLength ? 1 : 0), std::uint8_t(type)};
    PutU16(t, 0);
    PutU16(t, mapLength);
    t.push_back(std::uint8_t(mapBits));
    PutU32(t, 0);
    PutU16(t, width);
    PutU16(t, height);
    t.push_back(std::uint8_t(depth));
    t.push_back(std::uint8_t(descriptor));
    return t;
}

// Blue tells the columns apart and green the rows, so a swapped or mirrored picture shows up in a
// comparison. Alpha is 0 in odd columns and 255 in even ones, which lets a test see whether alpha
// was kept: pixel (1, 1) is {11, 21, 31, 0}.
CRef<CBgra32Image> Picture(std::uint32_t w, std::uint32_t h)
{
    return MakeBgra32(w, h,
                      [](std::uint32_t x, std::uint32_t y) {
                          return SBgra{std::uint8_t(10 + x), std::uint8_t(20 + y), std::uint8_t(30 + x * y),
                                       std::uint8_t(x % 2 ? 0 : 255)};
                      });
}

// Gives the error code of loading these bytes as a BMP. Only loading is tried, not decoding, so a
// refusal seen here comes before any pixel is converted.
int BmpCode(const Bytes& file)
{
    return CodeOf([&] { Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size()))); });
}

int TgaCode(const Bytes& file)
{
    return CodeOf([&] { Own(CTgaResource::FromMemory(file.data(), std::uint32_t(file.size()))); });
}

CRef<CBgra32Image> Decoded(CImageBase& image)
{
    return Own(image.NewBgra32());
}
} // namespace

TEST(BmpTest, TwentyFourBitFilesNeedEveryRow)
{
    // 3 pixels of 3 bytes: rows of 12 bytes.
    const Bytes file = WithZeros(BmpHeader(24, 3, 2, 0), 24);
    // The resource reads the bytes where they lie, so the vector must outlive it here and in the
    // other tests that load from memory.
    auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    EXPECT_EQ(3u, bmp->Width());
    EXPECT_EQ(24u, bmp->BitCount());
    // The whole file is 54 + 2 * 12 = 78 bytes. One byte less cuts the last row, padding included,
    // and 53 bytes are one short of the header itself.
    EXPECT_EQ(3, BmpCode(Bytes(file.begin(), file.end() - 1)));
    EXPECT_EQ(3, BmpCode(Bytes(file.begin(), file.begin() + 53)));
}

// An 8-bit file may hold no pixels; one of no columns and two billion rows still gives its empty picture.
TEST(BmpTest, APictureOfNoColumnsConvertsToItsEmptyPicture)
{
    // Each row takes 0 bytes, so the header and the 1024 bytes of table make a complete file
    // whatever the height. A loop over the rows or a division by the width would show up here.
    const Bytes file = WithZeros(BmpHeader(8, 0, 2000000000, 0), 1024);
    auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    auto wide = Own(CBgra32Image::ConvertFrom(bmp.Get()));
    EXPECT_EQ(0u, wide->Width());
    EXPECT_EQ(2000000000u, wide->Height());
}

TEST(BmpTest, EightBitRowsFollowTheUsedColours)
{
    // Only 16 table entries are declared, so the rows start at 54 + 16 * 4 = 118 and not at 1078.
    // Entry i is {i, 2i, 3i}, which makes the index readable from the colour.
    Bytes file = BmpHeader(8, 2, 2, 0, 16);
    for (int i = 0; i < 16; ++i)
        file.insert(file.end(), {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), 0});
    ASSERT_EQ(118u, file.size());
    file.insert(file.end(), {5, 6, 0, 0, 7, 8, 0, 0}); // bottom row first, rows of 4
    auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    EXPECT_EQ(1, bmp->IsPaletted());
    EXPECT_EQ(16u, bmp->ColourCount());
    auto wide = Decoded(*bmp);
    // The bottom row is stored first, so index 5 belongs to (0, 1) and index 8 to (1, 0). The
    // table's fourth byte is 0, yet the pixels come out opaque.
    EXPECT_EQ((SBgra{5, 10, 15, 255}), PixelAt(*wide, 0, 1));
    EXPECT_EQ((SBgra{8, 16, 24, 255}), PixelAt(*wide, 1, 0));

    auto indices = Own(bmp->ConvertToPal8());
    EXPECT_EQ(4u, indices->Pitch());
    EXPECT_EQ(0, indices->BottomUp());
    EXPECT_EQ(7, indices->Data()[0]) << "turned top row first";
    EXPECT_EQ(3, BmpCode(Bytes(file.begin(), file.end() - 1)));
}

TEST(BmpTest, OneBitRowsAreWholeWords)
{
    // 9 pixels: 2 bytes, rounded up to 4; the two-entry table lies before them.
    const Bytes file = WithZeros(BmpHeader(1, 9, 2, 0), 8 + 8);
    auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    auto wide = Decoded(*bmp);
    // Both table entries are zero here, so the white comes from the clear bit itself and not from
    // the table. Column 8 is the first bit of the row's second byte.
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(*wide, 8, 1)) << "a clear bit is white";
    EXPECT_EQ(3, BmpCode(Bytes(file.begin(), file.end() - 1)));
    Bytes black = file;
    // The rows start at 54 + 8 = 62, and the highest bit of a byte is its leftmost pixel, so this
    // sets (0, 1), the first pixel of the bottom row.
    black[62] = 0x80;
    auto dark = Own(CBmpResource::FromMemory(black.data(), std::uint32_t(black.size())));
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*Decoded(*dark), 0, 1));
    EXPECT_EQ(2u, Own(dark->ConvertToPal8())->Palette().EntryCount());
}

TEST(BmpTest, SixteenBitFilesAre565AfterTheirMasks)
{
    Bytes file = BmpHeader(16, 1, 1, 3);
    PutU32(file, 0xF800);
    PutU32(file, 0x07E0);
    PutU32(file, 0x001F);
    // The word is 0x0821, the value 1 in each channel. Five bits give 1 * 255 / 31 = 8 and six
    // bits give 1 * 255 / 63 = 4, so a green read with five bits would fail the check.
    file.insert(file.end(), {0x21, 0x08, 0, 0});
    auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    EXPECT_EQ((SBgra{8, 4, 8, 255}), PixelAt(*Decoded(*bmp), 0, 0));
}

namespace
{
// The picture the files below were made from, 5 × 3: red, with green at (1, 0), blue at (2, 1), #102030 at (0, 2)
// and #FFFF80 at (4, 2); and the rows ImageMagick 6.9's convert writes of it, bottom row first: 24-bit, and 16-bit
// with the subtypes RGB565 and RGB555 (whose files it writes with a longer header, here replaced by the 40-byte one,
// the masks after it).
SBgra ConvertSource(std::uint32_t x, std::uint32_t y)
{
    if (x == 1 && y == 0)
        return {0, 255, 0, 255};
    if (x == 2 && y == 1)
        return {255, 0, 0, 255};
    if (x == 0 && y == 2)
        return {0x30, 0x20, 0x10, 255};
    if (x == 4 && y == 2)
        return {0x80, 0xFF, 0xFF, 255};
    return {0, 0, 255, 255};
}

// Reads two digits at a time and stops at the terminator; a single digit left at the end is
// ignored.
Bytes FromHex(const char* hex)
{
    Bytes bytes;
    for (; hex[0] && hex[1]; hex += 2)
        bytes.push_back(std::uint8_t(std::stoi(std::string(hex, 2), nullptr, 16)));
    return bytes;
}

// Each 24-bit row is 5 * 3 = 15 bytes and one of padding, 48 bytes in all; the 16-bit rows below
// are 5 * 2 = 10 bytes and two of padding, 36 in all.
const char* const kConvertRows24 = "3020100000ff0000ff0000ff80ffff000000ff0000ffff00000000ff0000ff000000ff00ff000000ff"
                                   "0000ff0000ff00";
const char* const kConvertRows565 = "e50800f800f800f8efff000000f800f81f0000f800f8000000f8e00700f800f800f80000";
const char* const kConvertRows555 = "6504007c007c007cef7f0000007c007c1f00007c007c0000007ce003007c007c007c0000";

// The 16-bit words as the rows hold them, top row first, and their colours by the expansion v × 255 / max.
std::uint32_t ConvertWord(const char* rows, std::uint32_t x, std::uint32_t y)
{
    const Bytes bytes = FromHex(rows);
    // Rows of 12 bytes lie bottom first, so y must be 0 to 2. The green pixel (1, 0) is at 2 * 12
    // + 2 = 26, where E0 07 gives the word 0x07E0.
    const std::size_t at = std::size_t(2 - y) * 12 + 2 * x;
    return bytes[at] | std::uint32_t(bytes[at + 1]) << 8;
}

// Expected colours come from the stored word and not from the source picture, because 16 bits
// cannot hold the source exactly: the blue 0x30 at (0, 2) is stored as 5 and comes back as 5 * 255
// / 31 = 41.
SBgra Expanded565(std::uint32_t w)
{
    return {std::uint8_t((w & 31) * 255 / 31), std::uint8_t((w >> 5 & 63) * 255 / 63),
            std::uint8_t((w >> 11 & 31) * 255 / 31), 255};
}

// Green has five bits here, so red starts at bit 10 instead of 11; reading such a word as 5-6-5
// would shift red and green.
SBgra Expanded555(std::uint32_t w)
{
    return {std::uint8_t((w & 31) * 255 / 31), std::uint8_t((w >> 5 & 31) * 255 / 31),
            std::uint8_t((w >> 10 & 31) * 255 / 31), 255};
}

// A file of those rows: the header, then the masks, then a colour table of that many entries, then the rows,
// which the data offset names.
Bytes ConvertFile(std::uint32_t bitCount, const std::vector<std::uint32_t>& masks, std::uint32_t tableEntries,
                  const char* rows)
{
    // Giving masks sets compression 3, the bit-field kind; without them it is 0.
    Bytes file = BmpHeader(bitCount, 5, 3, masks.empty() ? 0 : 3, std::int32_t(tableEntries));
    for (std::uint32_t mask : masks)
        PutU32(file, mask);
    // The table entries are not zero, so a reader that took the table for the first pixels would
    // give wrong colours.
    for (std::uint32_t i = 0; i < tableEntries; ++i)
        PutU32(file, 0x00C08040u + i);
    // Taken only after the masks and the table are in place. Three masks and three entries give 54
    // + 12 + 12 = 78.
    const std::uint32_t offset = std::uint32_t(file.size());
    for (int i = 0; i < 4; ++i)
        file[10 + i] = std::uint8_t(offset >> (8 * i));
    const Bytes pixels = FromHex(rows);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}
} // namespace

// Image programs write a colour table into 16- and 24-bit files too, and name where the rows start in the file
// header; 16-bit files are 5-6-5 or 5-5-5 by their masks.
TEST(BmpTest, FilesOfImageProgramsDecodeAsTheirPictures)
{
    // Each case pairs a file with the function that gives its expected pixel: the source picture
    // for 24 bits, the expanded word for 16.
    const struct
    {
        const char* what;
        Bytes file;
        std::function<SBgra(std::uint32_t, std::uint32_t)> pixel;
    } cases[] = {
        {"24-bit", ConvertFile(24, {}, 0, kConvertRows24), ConvertSource},
        {"24-bit with a colour table", ConvertFile(24, {}, 4, kConvertRows24), ConvertSource},
        {"5-6-5 with a colour table", ConvertFile(16, {0xF800, 0x07E0, 0x001F}, 3, kConvertRows565),
         [](std::uint32_t x, std::uint32_t y) { return Expanded565(ConvertWord(kConvertRows565, x, y)); }},
        {"5-5-5", ConvertFile(16, {0x7C00, 0x03E0, 0x001F}, 0, kConvertRows555),
         [](std::uint32_t x, std::uint32_t y) { return Expanded555(ConvertWord(kConvertRows555, x, y)); }},
        {"5-5-5 with a colour table", ConvertFile(16, {0x7C00, 0x03E0, 0x001F}, 2, kConvertRows555),
         [](std::uint32_t x, std::uint32_t y) { return Expanded555(ConvertWord(kConvertRows555, x, y)); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto bmp = Own(CBmpResource::FromMemory(c.file.data(), std::uint32_t(c.file.size())));
        const auto picture = Decoded(*bmp);
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < 5; ++x)
                EXPECT_EQ(c.pixel(x, y), PixelAt(*picture, x, y)) << x << ", " << y;
        // The 16- and 24-bit kinds are quantised into a palettised picture of the same colours.
        const auto indices = Own(bmp->ConvertToPal8());
        const auto again = Own(indices->NewBgra32());
        // The picture has only five colours, so the palette has room for each of them, and this
        // pixel must come back exactly and not merely close.
        EXPECT_EQ(c.pixel(4, 2), PixelAt(*again, 4, 2));
    }
}

// A data offset that lies inside what comes before the rows, or leaves too few bytes for them, is not believed:
// the rows are taken where they follow the headers, as before.
TEST(BmpTest, ADataOffsetOutsideTheRowsPlaceIsPassedOver)
{
    // The file is 54 + 48 = 102 bytes. Offsets 0, 30 and 53 lie within the headers, and 60 leaves
    // only 42 bytes for the rows. 0xFFFFFFF0 is far past the end, and 48 added to it in 32 bits
    // would wrap round to 32, so the check must not add in that width.
    for (const std::uint32_t offset : {0u, 30u, 53u, 60u, 0xFFFFFFF0u})
    {
        Bytes file = ConvertFile(24, {}, 0, kConvertRows24);
        for (int i = 0; i < 4; ++i)
            file[10 + i] = std::uint8_t(offset >> (8 * i));
        auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
        EXPECT_EQ(ConvertSource(0, 2), PixelAt(*Decoded(*bmp), 0, 2)) << offset;
    }
}

TEST(BmpTest, RefusedFiles)
{
    // Most cases carry enough bytes for their picture, so the refusal comes from the field named
    // and not from a short file. The width 0x42000005 has no rows to miss, but four bytes a pixel
    // make 0x108000014, more than 32 bits hold. No columns are refused at 24 bits, although the
    // 8-bit file of no columns above is taken.
    const std::pair<const char*, Bytes> cases[] = {
        {"32-bit", WithZeros(BmpHeader(32, 2, 2, 0), 16)},
        {"4-bit", WithZeros(BmpHeader(4, 2, 2, 0), 64 + 8)},
        {"RLE", WithZeros(BmpHeader(8, 2, 2, 1), 1024 + 8)},
        {"no rows of a width past 32-bit pictures", WithZeros(BmpHeader(8, 0x42000005, 0, 0), 1024)},
        {"16-bit without bit fields", WithZeros(BmpHeader(16, 2, 2, 0), 12 + 8)},
        {"16-bit of 4-4-4 masks", ConvertFile(16, {0x0F00, 0x00F0, 0x000F}, 0, kConvertRows565)},
        {"16-bit of no masks", ConvertFile(16, {0, 0, 0}, 0, kConvertRows565)},
        // convert writes its 16-bit files of the 40-byte header without the masks, the rows at 54.
        {"16-bit whose masks are left out", FromHex("424d5a000000000000003600000028000000050000000300000001001000030000"
                                                    "00240000000000000000000000000000000000000000e50800f800f800f8efff"
                                                    "000000f800f81f0000f800f8000000f8e00700f800f800f80000")},
        {"negative width", WithZeros(BmpHeader(24, -2, 2, 0), 64)},
        {"negative height", WithZeros(BmpHeader(24, 2, -2, 0), 64)},
        {"negative colour count", WithZeros(BmpHeader(8, 2, 2, 0, -1), 1024 + 8)},
        {"huge picture", WithZeros(BmpHeader(24, 0x7FFFFFFF, 0x7FFFFFFF, 0), 64)},
        {"zero width", BmpHeader(24, 0, 5, 0)},
        {"not BM",
         []
         {
             Bytes b = WithZeros(BmpHeader(24, 1, 1, 0), 4);
             b[0] = 'X';
             return b;
         }()},
        {"other info header",
         []
         {
             // The file is good apart from this byte, the low byte of the info header size, which
             // goes from 40 to 108.
             Bytes b = WithZeros(BmpHeader(24, 1, 1, 0), 4);
             b[14] = 108;
             return b;
         }()},
        {"too short for a header", Bytes{'B', 'M', 0, 0}},
    };
    for (const auto& [what, file] : cases)
        EXPECT_EQ(3, BmpCode(file)) << what;
}

TEST(BmpTest, WritingTrueColourDropsAlpha)
{
    auto source = Picture(3, 2);
    auto bmp = Own(CVyrClient::Instance().CreateBmpResourceFrom(source.Get(), 0));
    EXPECT_EQ(24u, bmp->BitCount());
    const Bytes file = BytesOf(*bmp->FileData());
    EXPECT_EQ(54u + 12 * 2, file.size());
    EXPECT_EQ(54u, U32At(file, 10));
    EXPECT_EQ(file.size(), U32At(file, 2));
    auto back = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    auto wide = Decoded(*back);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
        {
            SBgra expected = PixelAt(*source, x, y);
            // A 24-bit file has no place for alpha, so the zeros of the odd columns come back as
            // 255 while the colours must match.
            expected.a = 255;
            EXPECT_EQ(expected, PixelAt(*wide, x, y));
        }
    EXPECT_EQ(10, file[54 + 12]) << "the picture's top row is the file's last";
}

TEST(BmpTest, WritingAPaletteGivesAFullTable)
{
    std::vector<std::uint8_t> entries;
    for (int i = 0; i < 16; ++i)
        entries.insert(entries.end(), {std::uint8_t(i), 0, 0, 128});
    auto palette = Own(CVyrClient::Instance().CreateBgraPalette(entries.data(), 16));
    auto image = Own(CPal8Image::Create(3, 2, palette.Get()));
    image->Clear();
    image->WritableData()[0] = 15;
    auto bmp = Own(CBmpResource::FromImage(image.Get(), nullptr));
    const Bytes file = BytesOf(*bmp->FileData());
    EXPECT_EQ(1078u + 4 * 2, file.size());
    EXPECT_EQ(8u, bmp->BitCount());
    EXPECT_EQ(128, file[54 + 3]) << "the palette's alpha in the fourth byte";
    // The 16 entries fill 64 bytes after the header; the other 240 are written as 255 up to the
    // end of the table at 54 + 1024 = 1078.
    for (std::size_t i = 54 + 64; i < 1078; ++i)
        ASSERT_EQ(255, file[i]) << i;
    EXPECT_EQ(15, file[1078 + 4]) << "top row last";

    // A palettised template asks a 32-bit picture for an 8-bit file too.
    auto quantised = Own(CBmpResource::FromImage(Picture(4, 4).Get(), image.Get()));
    EXPECT_EQ(8u, quantised->BitCount());
}

TEST(BmpTest, MemoryIsReadInPlaceAndSavedUnchanged)
{
    Bytes file = WithZeros(BmpHeader(24, 1, 1, 0), 4);
    // Bytes past the last row belong to no picture, but loading accepts them and saving must write
    // them back.
    file.insert(file.end(), {'t', 'a', 'i', 'l'});
    auto bmp = Own(CVyrClient::Instance().CreateBmpResourceData(file.data(), std::uint32_t(file.size())));
    // The same address means that the resource did not copy the bytes, so they must not be freed
    // or resized while it is in use.
    EXPECT_EQ(file.data(), bmp->FileData()->Data());
    CTempFolder folder("vyr_bmp");
    const auto path = folder.Path() / "out.bmp";
    bmp->SaveFile(path.c_str());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this line from being parsed as the
    // declaration of a function.
    const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, saved);
    // A path that cannot be opened gives code 1, apart from the 3 of a bad file.
    EXPECT_EQ(1, CodeOf([&] { bmp->SaveFile((folder.Path() / "no/such/folder/x.bmp").c_str()); }));
}

// A stored BMP chunk passes the file's own check, so no view can run past its bytes.
TEST(BmpTest, StoredChunksAreCheckedAsFiles)
{
    const Bytes file = WithZeros(BmpHeader(24, 3, 2, 0), 24);
    auto bmp = Own(CBmpResource::FromMemory(file.data(), std::uint32_t(file.size())));
    const Bytes stored = Stored(*bmp);
    {
        auto buffer = BufferOf(stored);
        CBufferStream stream(buffer.Get());
        auto read = Own(CTagRegistry::Library().ReadImage(stream));
        EXPECT_EQ(3u, read->Width());
    }
    Bytes lying = stored;
    // The BMP begins 20 bytes into the chunk and its height is at 22. With 200 rows of 12 bytes it
    // would need 2400 bytes of pixels where 24 are stored.
    lying[8 + 8 + 4 + 22] = 200; // the file's height
    auto buffer = BufferOf(lying);
    CBufferStream stream(buffer.Get());
    EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(stream)); }));
}

TEST(TgaTest, RunsAcrossRowsDecodeLikeTheUncompressedFile)
{
    // 3 × 2, 32-bit: one run of four across the row end, then a raw packet of two.
    Bytes plain = TgaHeader(2, 3, 2, 32);
    Bytes packed = TgaHeader(10, 3, 2, 32);
    const std::uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 10, 11, 12};
    for (const std::uint8_t* p : {a, a, a, a, b, c})
        plain.insert(plain.end(), p, p + 4);
    // A packet byte of 128 or more is a run of its low seven bits plus one, here 4 pixels; a
    // smaller one, like the 1 below, is followed by that many plus one pixels in full. The run
    // fills the bottom row and goes on into the first pixel of the top row.
    packed.push_back(128 + 3);
    packed.insert(packed.end(), a, a + 4);
    packed.push_back(1);
    packed.insert(packed.end(), b, b + 4);
    packed.insert(packed.end(), c, c + 4);
    auto x = Own(CTgaResource::FromMemory(plain.data(), std::uint32_t(plain.size())));
    auto y = Own(CTgaResource::FromMemory(packed.data(), std::uint32_t(packed.size())));
    auto dx = Decoded(*x), dy = Decoded(*y);
    for (std::uint32_t row = 0; row < 2; ++row)
        for (std::uint32_t col = 0; col < 3; ++col)
            EXPECT_EQ(PixelAt(*dx, col, row), PixelAt(*dy, col, row));
    EXPECT_EQ((SBgra{9, 10, 11, 12}), PixelAt(*dx, 2, 0)) << "the file's first row is the bottom one";
    EXPECT_EQ(2, x->AlphaKind());
}

TEST(TgaTest, PacketHeaderCounts)
{
    // 256 × 1, 8-bit grey... as 24-bit: run 128 is one pixel, 255 is 128, raw 127 is 128.
    Bytes file = TgaHeader(10, 257, 1, 24);
    file.push_back(128);
    file.insert(file.end(), {1, 1, 1});
    file.push_back(255);
    file.insert(file.end(), {2, 2, 2});
    file.push_back(127);
    for (int i = 0; i < 128; ++i)
        file.insert(file.end(), {3, 3, std::uint8_t(i)});
    auto tga = Own(CTgaResource::FromMemory(file.data(), std::uint32_t(file.size())));
    auto out = Decoded(*tga);
    EXPECT_EQ(1, PixelAt(*out, 0, 0).b);
    EXPECT_EQ(2, PixelAt(*out, 1, 0).b);
    EXPECT_EQ(2, PixelAt(*out, 128, 0).b);
    EXPECT_EQ(3, PixelAt(*out, 129, 0).b);
    EXPECT_EQ(127, PixelAt(*out, 256, 0).r);
}

TEST(TgaTest, DescriptorBitFiveMeansTopRowFirst)
{
    for (std::uint32_t descriptor : {0u, 0x20u})
    {
        Bytes file = TgaHeader(2, 1, 2, 24, descriptor);
        file.insert(file.end(), {1, 1, 1, 2, 2, 2});
        auto tga = Own(CTgaResource::FromMemory(file.data(), std::uint32_t(file.size())));
        EXPECT_EQ(descriptor == 0, tga->BottomRowFirst());
        // Without the bit the first stored row is the bottom one, so the top pixel is the second
        // stored, 2; with it the top pixel is 1.
        EXPECT_EQ(descriptor ? 1 : 2, PixelAt(*Decoded(*tga), 0, 0).b);
    }
}

TEST(TgaTest, RefusedFiles)
{
    // Several cases miss by a single byte: 17 of the 18 of a header, 11 of 12 for the pixels, 767
    // of 256 * 3 = 768 for the map, 7 of the 8 that two packets of 1 + 3 bytes take. The last
    // picture would decode to nearly 2^32 bytes and needs about 42 million even as full runs, so
    // it must be refused before memory is set aside for it.
    const std::pair<const char*, Bytes> cases[] = {
        {"grey", WithZeros(TgaHeader(3, 1, 1, 8), 1)},
        {"grey, run-length", WithZeros(TgaHeader(11, 1, 1, 8), 2)},
        {"15 bits", WithZeros(TgaHeader(2, 1, 1, 15), 2)},
        {"shorter than the header", Bytes(17, 0)},
        {"pixels cut short", WithZeros(TgaHeader(2, 2, 2, 24), 11)},
        {"ID field cut short", WithZeros(TgaHeader(10, 2, 2, 24, 0, 0, 0, 20), 10)},
        {"colour map cut short", WithZeros(TgaHeader(1, 1, 1, 8, 0, 256, 24), 767)},
        {"colour map of 32-bit entries", WithZeros(TgaHeader(1, 1, 1, 8, 0, 2, 32), 9)},
        // 129 pixels need two run packets at the least.
        {"runs too few for the picture", WithZeros(TgaHeader(10, 129, 1, 24), 7)},
        {"a few bytes for four gigabytes", WithZeros(TgaHeader(10, 32767, 32767, 32), 5)},
    };
    for (const auto& [what, file] : cases)
        EXPECT_EQ(3, TgaCode(file)) << what;
}

// Two run packets are the least that 129 pixels can be coded in.
TEST(TgaTest, TheFewestRunsForThePictureAreTaken)
{
    Bytes file = TgaHeader(10, 129, 1, 24);
    // 255 is a run of 128 and 128 a run of one, so these 8 bytes are the exact lower limit and
    // must still be accepted; one byte less is refused above.
    file.insert(file.end(), {255, 1, 2, 3, 128, 4, 5, 6});
    auto tga = Own(CTgaResource::FromMemory(file.data(), std::uint32_t(file.size())));
    auto out = Decoded(*tga);
    EXPECT_EQ((SBgra{1, 2, 3, 255}), PixelAt(*out, 127, 0));
    EXPECT_EQ((SBgra{4, 5, 6, 255}), PixelAt(*out, 128, 0));
}

// The run-length reader stops at the end of the bytes; what it did not reach is zero, not memory.
TEST(TgaTest, CutRunsLeaveZeros)
{
    // Four pixels could be coded in one packet of 4 bytes, so these 7 pass the size check at
    // loading, and it is left to the decoder to stop at the end.
    Bytes file = TgaHeader(10, 4, 1, 24);
    file.push_back(128 + 1);
    file.insert(file.end(), {9, 9, 9});
    file.push_back(5); // a raw packet of six pixels with none there
    // Two bytes are less than one 24-bit pixel, so no part of them shows in the picture: pixel 2
    // is zero with the opaque alpha of a file that has none.
    file.insert(file.end(), {7, 7});
    auto tga = Own(CTgaResource::FromMemory(file.data(), std::uint32_t(file.size())));
    auto out = Decoded(*tga);
    EXPECT_EQ((SBgra{9, 9, 9, 255}), PixelAt(*out, 1, 0));
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*out, 2, 0));
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*out, 3, 0));
}

TEST(TgaTest, PalettisedFilesRoundTripTheirIndices)
{
    std::vector<std::uint8_t> entries = {1, 2, 3, 100, 4, 5, 6, 0};
    auto palette = Own(CVyrClient::Instance().CreateBgraPalette(entries.data(), 2));
    auto image = Own(CPal8Image::Create(3, 2, palette.Get()));
    image->Clear();
    image->WritableData()[1] = 1;
    auto tga = Own(CVyrClient::Instance().CreateTgaResourceFrom(image.Get(), 0));
    const Bytes file = BytesOf(*tga->FileData());
    // The map is written in full, 18 + 256 * 3 = 786 bytes with the header. The index rows are not
    // padded, so 3 × 2 pixels take 6 bytes, unlike the rows of 4 in a BMP.
    EXPECT_EQ(786u + 6, file.size());
    EXPECT_EQ(1, file[2]);
    EXPECT_EQ(255, file[18 + 3 * 2]) << "entries past the palette are white";
    auto back = Own(CTgaResource::FromMemory(file.data(), std::uint32_t(file.size())));
    EXPECT_EQ(1, back->IsPaletted());
    auto indices = Own(back->ConvertToPal8());
    EXPECT_EQ(1, indices->Data()[1]);
    EXPECT_EQ(0, indices->Data()[0]);
    // Map entries have three bytes, so the alphas 100 and 0 given to the palette are not stored.
    // Bytes 3 and 7 are the alphas of the first two entries.
    EXPECT_EQ(255, indices->Palette().Entries()[3]) << "alpha becomes 255";
    EXPECT_EQ(255, indices->Palette().Entries()[7]);

    // 16-bit colour map entries keep five bits of each channel.
    Bytes sixteen = TgaHeader(1, 1, 1, 8, 0, 1, 16);
    // Red and green are 31 and blue is 1. Each is multiplied by 8, so the full 31 becomes 248, not
    // the 255 that the 16-bit BMP expansion gives.
    PutU16(sixteen, 0x7C00 | 0x3E0 | 0x1);
    sixteen.push_back(0);
    auto small = Own(CTgaResource::FromMemory(sixteen.data(), std::uint32_t(sixteen.size())));
    EXPECT_EQ((SBgra{8, 248, 248, 255}), PixelAt(*Decoded(*small), 0, 0));
}

TEST(TgaTest, HighColourWritesA32BitFile)
{
    auto source = Own(CBgr565Image::ConvertFrom(Picture(2, 2).Get(), 0));
    auto tga = Own(CTgaResource::FromImage(source.Get()));
    EXPECT_EQ(32u, tga->BitCount());
    const Bytes file = BytesOf(*tga->FileData());
    // The descriptor's low bits count the alpha bits: 8 for this 32-bit file and 0 for the 24-bit
    // one below.
    EXPECT_EQ(8, file[17]);
    EXPECT_EQ(18u + 16, file.size());
    auto wide = Decoded(*tga);
    // The comparison is with the 5-6-5 image and not with Picture, as the narrowing has already
    // changed the colours before the file is made.
    auto expected = Own(source->NewBgra32());
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(PixelAt(*expected, x, y), PixelAt(*wide, x, y));

    auto wide24 = Own(CTgaResource::FromImage(Own(CBgr24Image::ConvertFrom(source.Get())).Get()));
    EXPECT_EQ(24u, wide24->BitCount());
    EXPECT_EQ(0, wide24->FileData()->Data()[17]);
}
