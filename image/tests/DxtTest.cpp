/*
 * Checks DXT images in both directions, decoding hand-made blocks to 32-bit pixels and encoding
 * pictures into blocks. ColourBlock builds the eight colour bytes from two end points and sixteen
 * indices, and the decoding tests compare the result with values worked out by hand. The encoding
 * tests decode again and measure the largest error, as the format loses detail. The rest covers
 * sizes that are no multiple of four, bottom-up pictures, shared or copied blocks, error codes and
 * the stored form.
 */
#include "DxtImage.h"
#include "DxtSupport.h"
#include "SldImages.h"
#include "TagRegistry.h"
#include "VyrClient.h"
#include "VyrTestSupport.h"

#include <cstdlib>
#include <functional>

namespace
{
// A DXT1 colour block: the two end points and the 2-bit index of each pixel, row by row.
Bytes ColourBlock(std::uint16_t c0, std::uint16_t c1, const int (&index)[16])
{
    // Both end points are stored low byte first. The four index bytes start at zero because the
    // loop adds bits to them with OR.
    Bytes block = {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1), std::uint8_t(c1 >> 8), 0, 0, 0, 0};
    // Each byte holds a row of four pixels with the leftmost in the lowest bits. Pixel 5 is the
    // second of row 1 and goes into bits 2 and 3 of byte 5.
    for (int p = 0; p < 16; ++p)
        block[4 + p / 4] |= std::uint8_t(index[p] << (2 * (p % 4)));
    return block;
}

// NewBgra32 returns a new reference, which is owned here so that the tests can chain calls on it.
CRef<CBgra32Image> Decoded(CDxtImage& image)
{
    return Own(image.NewBgra32());
}

// A smooth picture with every channel varying gently, the kind of picture DXT is for.
CRef<CBgra32Image> Gradient(std::uint32_t w, std::uint32_t h, bool opaque)
{
    return MakeBgra32(w, h,
                      [&](std::uint32_t x, std::uint32_t y)
                      {
                          // The values must not wrap, as a jump from 255 to 0 would ruin the
                          // smoothness. At 16 × 16, the largest size used, blue reaches 100, green
                          // 120, red 158 and alpha 200.
                          return SBgra{std::uint8_t(40 + x * 4), std::uint8_t(60 + y * 4), std::uint8_t(128 + x + y),
                                       opaque ? std::uint8_t(255) : std::uint8_t(20 + x * 8 + y * 4)};
                      });
}

// Returns the largest difference of any pixel over a range of channels, both ends included, with 0
// to 3 standing for blue, green, red and alpha. The size comes from the first picture, so the
// second must be at least as large.
int MaxDifference(const CBgra32Image& a, const CBgra32Image& b, int firstChannel, int lastChannel)
{
    int worst = 0;
    for (std::uint32_t y = 0; y < a.Height(); ++y)
        for (std::uint32_t x = 0; x < a.Width(); ++x)
        {
            const SBgra p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            // The channels are widened to int, so that a difference can be negative before its
            // absolute value is taken.
            const int pa[4] = {p.b, p.g, p.r, p.a}, qa[4] = {q.b, q.g, q.r, q.a};
            for (int c = firstChannel; c <= lastChannel; ++c)
                worst = std::max(worst, std::abs(pa[c] - qa[c]));
        }
    return worst;
}
} // namespace

TEST(DxtTest, DataSizeCoversWholeBlocks)
{
    // A side is rounded up to whole blocks of four: 5 × 3 takes 2 × 1 blocks. Kind 1 uses 8 bytes
    // for each block and kinds 2 to 5 use 16, so 5 × 3 needs 16 or 32 bytes. A kind outside 1 to 5
    // or an empty side gives 0.
    struct SCase
    {
        int kind;
        std::uint32_t w, h, size;
    } cases[] = {{1, 5, 3, 16}, {1, 4, 4, 8},  {1, 4, 8, 16}, {3, 5, 3, 32}, {5, 8, 8, 64},
                 {2, 1, 1, 16}, {4, 4, 4, 16}, {6, 4, 4, 0},  {0, 4, 4, 0},  {1, 0, 7, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(c.size, NVyr::DxtDataSize(c.kind, c.w, c.h)) << c.kind << " " << c.w << "×" << c.h;
}

TEST(DxtTest, ThirdsAndTheSharedDirectDraw)
{
    // The table holds i / 3 rounded down, for sums of three bytes. The largest such sum is 3 × 255
    // = 765, and the entries up to 767 still give 255.
    const auto& thirds = CDxtSupport::Library().Thirds();
    EXPECT_EQ(0, thirds[0]);
    EXPECT_EQ(0, thirds[2]);
    EXPECT_EQ(1, thirds[3]);
    EXPECT_EQ(255, thirds[765]);
    EXPECT_EQ(255, thirds[767]);
    IDirectDraw4* first = CDxtSupport::GetDirectDraw4();
    EXPECT_NE(nullptr, first);
    // The second call must return the same pointer, so there is one shared object and not a new
    // one for each caller.
    EXPECT_EQ(first, CDxtSupport::GetDirectDraw4());
}

TEST(DxtTest, EqualEndPointsGiveTransparentYellowAndShiftedColours)
{
    // Red 31 widens to 248 and green 63 to 252, by shifting alone.
    const int index[16] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // One full channel at a time, red, green and then blue, so a mix-up of the fields would put
    // the colour in the wrong channel.
    for (std::uint16_t c : {std::uint16_t(0xF800), std::uint16_t(0x07E0), std::uint16_t(0x001F)})
    {
        Bytes block = ColourBlock(c, c, index);
        // The image works on the block's memory, so the block is declared first and outlives it.
        auto image = Own(CDxt1Image::CreateOverMemory(4, 4, block.data(), 8));
        auto out = Decoded(*image);
        const SBgra expected{std::uint8_t((c & 31) << 3), std::uint8_t(((c >> 5) & 63) << 2),
                             std::uint8_t((c >> 11) << 3), 255};
        EXPECT_EQ(expected, PixelAt(*out, 0, 0));
        EXPECT_EQ(expected, PixelAt(*out, 1, 0));
        EXPECT_EQ(expected, PixelAt(*out, 2, 0)) << "the midpoint of two equal colours";
        EXPECT_EQ((SBgra{0, 255, 255, 0}), PixelAt(*out, 3, 0));
    }
    EXPECT_EQ(248, ((0xF800 >> 11) & 31) << 3);
}

TEST(DxtTest, FourColourBlocksInterpolateInThirds)
{
    // c0 = red 31, c1 = blue 31: colour 2 is (2a + b) / 3 per channel, colour 3 (a + 2b) / 3.
    const int index[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first end point, 0xF800, is larger than the second, 0x001F, and that order is what
    // selects four colours. Swapping them would make index 3 transparent.
    Bytes block = ColourBlock(0xF800, 0x001F, index);
    auto image = Own(CDxt1Image::CreateOverMemory(4, 4, block.data(), 8));
    auto out = Decoded(*image);
    EXPECT_EQ((SBgra{0, 0, 248, 255}), PixelAt(*out, 0, 0));
    EXPECT_EQ((SBgra{248, 0, 0, 255}), PixelAt(*out, 1, 0));
    // Two thirds of red 248 is 496 / 3 = 165, and one third of blue 248 is 82, both rounded down.
    EXPECT_EQ((SBgra{248 / 3, 0, 2 * 248 / 3, 255}), PixelAt(*out, 2, 0));
    EXPECT_EQ((SBgra{2 * 248 / 3, 0, 248 / 3, 255}), PixelAt(*out, 3, 0));
    // The second row has the indices in reverse, so its first pixel must equal the last one of the
    // first row.
    EXPECT_EQ(PixelAt(*out, 3, 0), PixelAt(*out, 0, 1));
}

TEST(DxtTest, AlphaBlocks)
{
    const int zero[16] = {};
    // DXT5 with a0 = 0, a1 = 255: six interpolated steps of 51, then 0 and 255.
    Bytes dxt5 = {0, 255};
    // The sixteen 3-bit indices form one 48-bit number with pixel 0 in the lowest bits. Pixel p
    // gets index p % 8, so each index occurs twice. The number is then stored as six bytes, lowest
    // first.
    std::uint64_t bits = 0;
    for (int p = 0; p < 16; ++p)
        bits |= std::uint64_t(p % 8) << (3 * p);
    for (int i = 0; i < 6; ++i)
        dxt5.push_back(std::uint8_t(bits >> (8 * i)));
    // The colour half is plain white and takes no part in the checks. It is there because a DXT5
    // or DXT3 block is 8 bytes of alpha followed by 8 bytes of colour.
    const Bytes colour = ColourBlock(0xFFFF, 0x0000, zero);
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    auto five = Own(CDxt5Image::CreateOverMemory(4, 4, dxt5.data(), 16));
    auto out5 = Decoded(*five);
    // The first end point is not larger than the second, so indices 2 to 5 run in fifths of 255:
    // 51, 102, 153, 204. Indices 6 and 7 are the fixed values 0 and 255.
    const int expected[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(expected[p % 8], PixelAt(*out5, p % 4, p / 4).a) << p;

    // DXT5 with a0 > a1: seven steps.
    dxt5[0] = 210, dxt5[1] = 0;
    auto seven = Own(CDxt5Image::CreateOverMemory(4, 4, dxt5.data(), 16));
    auto out7 = Decoded(*seven);
    // Pixel 2 has index 2, which gives 6 × 210 / 7 = 180. Pixel (3, 1) is number 7 and has index
    // 7, the last step, 210 / 7 = 30.
    EXPECT_EQ(210 * 6 / 7, PixelAt(*out7, 2, 0).a);
    EXPECT_EQ(210 / 7, PixelAt(*out7, 3, 1).a);

    // DXT3: each nibble times 17, lowest nibble leftmost.
    Bytes dxt3 = {0x10, 0xF2, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    auto three = Own(CDxt3Image::CreateOverMemory(4, 4, dxt3.data(), 16));
    auto out3 = Decoded(*three);
    // Byte 0x10 holds 0 for the first pixel and 1 for the second. 0xF2 holds 2 and then 15, which
    // become 34 and 255.
    EXPECT_EQ(0, PixelAt(*out3, 0, 0).a);
    EXPECT_EQ(17, PixelAt(*out3, 1, 0).a);
    EXPECT_EQ(34, PixelAt(*out3, 2, 0).a);
    EXPECT_EQ(255, PixelAt(*out3, 3, 0).a);
}

TEST(DxtTest, EdgeBlocksWriteOnlyThePicture)
{
    auto image = Own(CDxt1Image::Create(5, 3));
    ASSERT_EQ(16u, image->Pixels()->Size()) << "2 × 1 blocks";
    // A block of zeros decodes to opaque black, whose bytes are 0 and 255. None of them equals the
    // 0xEE used as filling below, so each byte written can be counted.
    std::memset(image->Pixels()->WritableData(), 0, 16);
    // A row has 5 × 4 = 20 bytes of pixels and 12 bytes of padding, so both a block that runs over
    // the right edge and one that runs below row 2 would be noticed.
    auto target = Own(CBgra32Image::CreateWithPitch(5, 3, 32));
    std::memset(target->WritableData(), 0xEE, 32 * 3);
    image->WriteToBgra32(target.Get());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < 32 * 3; ++i)
        changed += target->Data()[i] != 0xEE;
    // The two blocks hold 32 pixels, but the picture has 15, and the decoder must clip the others.
    EXPECT_EQ(15u * 4, changed) << "exactly 15 pixels";
    EXPECT_EQ(0xEE, target->Data()[5 * 4]) << "row padding untouched";

    auto converted = Own(image->NewBgra32());
    EXPECT_EQ(32u, converted->Pitch()) << "4 × the width rounded up to 4";
    EXPECT_EQ(5u, converted->Width());
}

TEST(DxtTest, BottomUpTargetsKeepThePictureUpright)
{
    // The first row uses the red end point and the other three the blue one, so an upside-down
    // result is easy to tell.
    const int index[16] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    Bytes block = ColourBlock(0xF800, 0x001F, index);
    auto image = Own(CDxt1Image::CreateOverMemory(4, 4, block.data(), 8));
    std::uint8_t memory[64];
    // The fourth argument makes the target bottom-up: the top row of the picture lies last in
    // memory.
    auto target = Own(CBgra32Image::CreateOverMemory(4, 4, 16, 1, memory, 64));
    image->WriteToBgra32(target.Get());
    EXPECT_EQ((SBgra{0, 0, 248, 255}), PixelAt(*target, 0, 0));
    // Row 3 in memory starts at 3 × 16 = 48, and red is the third byte of a pixel. PixelAt alone
    // could hide a mistake by turning the rows over again, so the raw byte is checked too.
    EXPECT_EQ(248, memory[48 + 2]) << "picture row 0 is the last stored row";
}

TEST(DxtTest, RefusedSizes)
{
    // A side of zero gives code 6 for either kind.
    EXPECT_EQ(6, CodeOf([] { Own(CDxt1Image::Create(0, 4)); }));
    EXPECT_EQ(6, CodeOf([] { Own(CDxt5Image::Create(4, 0)); }));
    std::uint8_t memory[16] = {};
    // 4 × 8 pixels are two blocks of 8 bytes, so 15 bytes are one too few. A null pointer gives
    // the same code.
    EXPECT_EQ(9, CodeOf([&] { Own(CDxt1Image::CreateOverMemory(4, 8, memory, 15)); }));
    EXPECT_EQ(9, CodeOf([&] { Own(CDxt3Image::CreateOverMemory(4, 4, nullptr, 16)); }));
    auto image = Own(CDxt1Image::CreateOverMemory(4, 8, memory, 16));
    auto other = Own(CDxt1Image::Create(8, 8));
    // Copying blocks and decoding both demand equal sizes and report a mismatch with code 5;
    // nothing is scaled or cropped. A null source has its own code, 14.
    EXPECT_EQ(5, CodeOf([&] { image->CopyDataTo(other.Get()); }));
    EXPECT_EQ(5, CodeOf([&] { image->WriteToBgra32(Own(CBgra32Image::Create(4, 4)).Get()); }));
    EXPECT_EQ(14, CodeOf([&] { image->Assign(nullptr); }));
}

TEST(DxtTest, EncodingKeepsThePictureWithinTheFormatsTolerance)
{
    // DXT1 gets opaque pictures and must return alpha exactly. DXT3 stores alpha in steps of 17,
    // where the nearest step is at most 8 away, which fits the tolerance of 9.
    struct SCase
    {
        const char* what;
        std::function<CDxtImage*(CImageBase*)> convert;
        bool opaque;
        int colourTolerance, alphaTolerance;
    } cases[] = {
        {"DXT1", [](CImageBase* s) { return CDxt1Image::ConvertFrom(s); }, true, 24, 0},
        {"DXT3", [](CImageBase* s) { return CDxt3Image::ConvertFrom(s); }, false, 24, 9},
        {"DXT5", [](CImageBase* s) { return CDxt5Image::ConvertFrom(s); }, false, 24, 12},
    };
    for (const SCase& c : cases)
        for (auto [w, h] : {std::pair{16u, 16u}, std::pair{5u, 3u}, std::pair{9u, 13u}})
        {
            auto source = Gradient(w, h, c.opaque);
            auto encoded = Own(c.convert(source.Get()));
            auto out = Decoded(*encoded);
            EXPECT_LE(MaxDifference(*source, *out, 0, 2), c.colourTolerance) << c.what << " " << w << "×" << h;
            EXPECT_LE(MaxDifference(*source, *out, 3, 3), c.alphaTolerance) << c.what << " " << w << "×" << h;

            // The padding repeats the edge, so the same picture always gives the same blocks.
            auto again = Own(c.convert(source.Get()));
            EXPECT_EQ(BytesOf(*encoded->Pixels()), BytesOf(*again->Pixels())) << c.what;
        }
}

TEST(DxtTest, BottomUpSourcesEncodeUpright)
{
    auto top = Gradient(8, 8, true);
    std::vector<std::uint8_t> memory(8 * 8 * 4);
    auto bottomUp = Own(CBgra32Image::CreateOverMemory(8, 8, 32, 1, memory.data(), 256));
    // Assign copies the picture and not the memory layout, so the rows now lie in reverse order.
    // An encoder that read the memory from the start would give different blocks from those of the
    // top-down source.
    bottomUp->Assign(top.Get());
    auto a = Own(CDxt1Image::ConvertFrom(top.Get()));
    auto b = Own(CDxt1Image::ConvertFrom(bottomUp.Get()));
    // The encoded blocks themselves are compared, which is stricter than comparing decoded
    // pictures within a tolerance.
    EXPECT_EQ(BytesOf(*a->Pixels()), BytesOf(*b->Pixels()));
}

TEST(DxtTest, SameKindSharesAndAssignCopies)
{
    auto source = Gradient(8, 4, true);
    auto first = Own(CDxt1Image::ConvertFrom(source.Get()));
    auto shared = Own(CDxt1Image::ConvertFrom(first.Get()));
    // Converting to the kind that an image already has returns the same pixel buffer, so a write
    // through one is visible in the other. Assign, by contrast, fills the target's own buffer.
    EXPECT_EQ(first->Pixels(), shared->Pixels());
    auto copy = Own(CDxt1Image::Create(8, 4));
    copy->Assign(first.Get());
    EXPECT_NE(first->Pixels(), copy->Pixels());
    EXPECT_EQ(BytesOf(*first->Pixels()), BytesOf(*copy->Pixels()));

    // The SLD image of the same kind decompresses its own blocks straight into the image.
    auto packed = Own(CSldDxt1Image::ConvertFrom(first.Get()));
    auto fromSld = Own(CDxt1Image::Create(8, 4));
    fromSld->Assign(packed.Get());
    // Decompressing into a separate image gives the reference for the direct route. Both must
    // yield identical blocks, since no colour is encoded again.
    auto packedBlocks = Own(static_cast<CDxtImage*>(packed->NewDecompressed()));
    EXPECT_EQ(BytesOf(*packedBlocks->Pixels()), BytesOf(*fromSld->Pixels()));
}

TEST(DxtTest, TextureFormatStartsFromTheFourCC)
{
    auto image = Own(CDxt1Image::Create(4, 4));
    // With no flags the format is the compressed one. When DXT is ruled out, DXT1 falls back to a
    // format with one alpha bit and DXT5 to one with four, in step with the alpha kinds 1 and 2
    // checked below.
    EXPECT_EQ(NVyr::kFormatDxt1, image->TextureFormat(0));
    EXPECT_EQ(NVyr::kFormatA1R5G5B5, image->TextureFormat(NVyr::kNoDxt));
    auto five = Own(CDxt5Image::Create(4, 4));
    EXPECT_EQ(NVyr::kFormatA4R4G4B4, five->TextureFormat(NVyr::kNoDxt));
    EXPECT_EQ(2, five->AlphaKind());
    EXPECT_EQ(1, image->AlphaKind());
}

TEST(DxtTest, StoredBlocksReadBackAndShortDataIsRefused)
{
    // 8 × 8 pixels are four blocks of 16 bytes, 64 in all.
    auto image = Own(CDxt3Image::ConvertFrom(Gradient(8, 8, false).Get()));
    Bytes stored = Stored(*image);
    {
        auto buffer = BufferOf(stored);
        CBufferStream stream(buffer.Get());
        // The reader picks the class from the stored tag and returns the base type, so the cast
        // relies on a DXT image having been stored.
        auto read = Own(static_cast<CDxtImage*>(CTagRegistry::Library().ReadImage(stream)));
        EXPECT_EQ(BytesOf(*image->Pixels()), BytesOf(*read->Pixels()));
        // The blocks start behind 8 bytes of tag and 12 bytes of header. The image points straight
        // into the stream's buffer.
        EXPECT_EQ(buffer->Data() + 8 + 12, read->Pixels()->Data()) << "a view, no copy";
    }
    // m one byte below the blocks' size.
    Bytes shortened(stored.begin(), stored.end() - 1);
    // The stored size lies at byte 16, the last four bytes of the header. It goes from 64 to 63 to
    // match the shortened data, so the refusal comes from the size being too small for an 8 × 8
    // picture, not from the stream ending early.
    shortened[16] = std::uint8_t(U32At(stored, 16) - 1);
    auto buffer = BufferOf(shortened);
    CBufferStream stream(buffer.Get());
    EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(stream)); }));
    // After the failure the stream is back at the start of the object, tag included.
    EXPECT_EQ(0u, stream.Position());
}
