/*
 * Checks the conversion of pixel rows between 32, 24 and 16-bit formats, with and without error
 * diffusion. ConvertRows takes the two formats, width, height, the flip flag, the target with its
 * pitch, the source with its pitch, and the dither mode. The first tests fix the lookup tables and
 * single pixels with worked values. The later ones cover what needs several pixels: errors carried
 * along a row, the order of rows and the padding between them.
 */
#include "PixelConversion.h"
#include "VyrTestSupport.h"

using NPixel::EFormat;

namespace
{
// One pixel through a converter.
Bytes ConvertOne(EFormat from, EFormat to, const Bytes& pixel, int mode = 0)
{
    // The target starts as 0xCC, so a byte that the converter fails to write shows up in the
    // comparison.
    Bytes out(NPixel::BytesPerPixel(to), 0xCC);
    // A pitch of 8 is at least the size of a pixel in each format used here. With one row it is
    // not otherwise needed.
    NPixel::ConvertRows(from, to, 1, 1, false, out.data(), 8, pixel.data(), 8, mode);
    return out;
}

// Puts a 16-bit pixel together with the low byte first, the order in which the converters store
// it.
unsigned WordOf(const Bytes& b)
{
    return unsigned(b[0]) | unsigned(b[1]) << 8;
}

// The counterpart of WordOf. Bits above the sixteenth are lost in the casts.
Bytes WordBytes(unsigned word)
{
    return {std::uint8_t(word), std::uint8_t(word >> 8)};
}
} // namespace

TEST(ConversionTest, WideningIsTheFloorOfTheRatioAndNarrowsBack)
{
    // Widening code k of n bits is k × 255 / (2^n − 1) rounded down: 4 × 255 / 31 = 32.9 gives 32,
    // and 32 × 255 / 63 = 129.5 gives 129.
    EXPECT_EQ(32, NPixel::Expand5[4]);
    EXPECT_EQ(129, NPixel::Expand6[32]);
    EXPECT_EQ(136, NPixel::Expand4[8]);
    EXPECT_EQ(255, NPixel::Expand1[1]);
    for (int k = 0; k < 32; ++k)
    {
        EXPECT_EQ(k * 255 / 31, NPixel::Expand5[k]);
        // Narrowing a widened code must return the same code, or pixels would drift when converted
        // back and forth. For 5 bits, code 4 widens to 32 and 32 >> 3 is 4 again.
        EXPECT_EQ(k, NPixel::Quantise5[NPixel::Expand5[k]]) << k;
    }
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(k, NPixel::Quantise6[NPixel::Expand6[k]]) << k;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(k, NPixel::Quantise4[NPixel::Expand4[k]]) << k;
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(k, NPixel::Quantise1[NPixel::Expand1[k]]) << k;
    // One bit splits the range in the middle, so 127 is the last value that becomes 0.
    EXPECT_EQ(0, NPixel::Quantise1[127]);
    EXPECT_EQ(1, NPixel::Quantise1[128]);
}

TEST(ConversionTest, NarrowingOfOnePixel)
{
    const Bytes bgra = {200, 100, 50, 127};
    // B 200 >> 3 = 25, G 100 >> 3 = 12, R 50 >> 3 = 6, alpha 127 is below 128.
    EXPECT_EQ(0x1999u, WordOf(ConvertOne(EFormat::Bgra32, EFormat::Bgra1555, bgra)));
    // Nibbles A 7, R 3, G 6, B 12.
    EXPECT_EQ(0x736Cu, WordOf(ConvertOne(EFormat::Bgra32, EFormat::Bgra4444, bgra)));
    // B 25, G 100 >> 2 = 25, R 6.
    EXPECT_EQ(0x3339u, WordOf(ConvertOne(EFormat::Bgra32, EFormat::Bgr565, bgra)));
    // Going to 24 bits drops the alpha, and coming back gives 255, whatever the pixel had before.
    EXPECT_EQ(Bytes({200, 100, 50}), ConvertOne(EFormat::Bgra32, EFormat::Bgr24, bgra));
    EXPECT_EQ(Bytes({200, 100, 50, 255}), ConvertOne(EFormat::Bgr24, EFormat::Bgra32, {200, 100, 50}));
    // The same colour as the first case, 0x1999, with the top bit set because a 24-bit source
    // counts as opaque.
    EXPECT_EQ(0x9999u, WordOf(ConvertOne(EFormat::Bgr24, EFormat::Bgra1555, {200, 100, 50}))) << "opaque";
}

TEST(ConversionTest, WideningOfOnePixel)
{
    // In 565 the word 0x0821 has code 1 in each field: 255 / 31 gives 8 for red and blue, 255 / 63
    // gives 4 for green.
    EXPECT_EQ(Bytes({255, 255, 255, 255}), ConvertOne(EFormat::Bgr565, EFormat::Bgra32, WordBytes(0xFFFF)));
    EXPECT_EQ(Bytes({8, 4, 8, 255}), ConvertOne(EFormat::Bgr565, EFormat::Bgra32, WordBytes(0x0821)));
    // 0x8C41 is alpha 1, red 3, green 2, blue 1, which widen to 255, 24, 16 and 8. 0x0C41 differs
    // in the alpha bit alone, and the colour must survive although the pixel is transparent.
    EXPECT_EQ(Bytes({8, 16, 24, 255}), ConvertOne(EFormat::Bgra1555, EFormat::Bgra32, WordBytes(0x8C41)));
    EXPECT_EQ(Bytes({8, 16, 24, 0}), ConvertOne(EFormat::Bgra1555, EFormat::Bgra32, WordBytes(0x0C41)));
    // Four-bit codes are multiplied by 17, so the nibbles 4, 3, 2, 1 become alpha 68, red 51,
    // green 34 and blue 17.
    EXPECT_EQ(Bytes({17, 34, 51, 68}), ConvertOne(EFormat::Bgra4444, EFormat::Bgra32, WordBytes(0x4321)));
}

TEST(ConversionTest, FourBitAlphaOfEightOrMoreSetsTheAlphaBit)
{
    // Alpha 8 widens to 136 and passes the limit of 128, while 7 widens to 119 and does not. In
    // the other direction a set bit becomes the full nibble 15.
    EXPECT_EQ(0x8000u, WordOf(ConvertOne(EFormat::Bgra4444, EFormat::Bgra1555, WordBytes(0x8000))));
    EXPECT_EQ(0x0000u, WordOf(ConvertOne(EFormat::Bgra4444, EFormat::Bgra1555, WordBytes(0x7000))));
    EXPECT_EQ(0xF000u, WordOf(ConvertOne(EFormat::Bgra1555, EFormat::Bgra4444, WordBytes(0x8000))));
    // 565 has no alpha, so even a black pixel comes out opaque.
    EXPECT_EQ(0xF000u, WordOf(ConvertOne(EFormat::Bgr565, EFormat::Bgra4444, WordBytes(0x0000))));
    // 565 to 1555: 6-bit green 32 widens to 129 and narrows to 16.
    EXPECT_EQ(0x8000u | 16u << 5, WordOf(ConvertOne(EFormat::Bgr565, EFormat::Bgra1555, WordBytes(32u << 5))));
}

// B = 6 narrows to code 0 with an error of 6 that the kernels carry on to the right.
//   mode 2: 6 × 28672 = 172032 reaches pixel 1, which sees 6 + 2 = 8, code 1, no error left;
//   mode 1: 6 × 18724 gives pixel 1 a 1 (7, code 0), whose error 7 × 18724 plus the carried fraction gives
//           pixel 2 a 2: 8, code 1;
//   mode 3: pixel 1 gets 6 × 12483 (a 1), pixel 2 gets 6 × 6241 and then 7 × 12483 plus the fraction: 2.
TEST(ConversionTest, DitherModesCarryTheErrorAlongTheRow)
{
    // Three pixels in one row, so any error that matters travels to the right. The weights count
    // in 65536ths: 172032 / 65536 = 2.6 adds a whole 2 to the next pixel.
    const Bytes row = {6, 0, 0, 255, 6, 0, 0, 255, 6, 0, 0, 255};
    struct SCase
    {
        int mode;
        unsigned blue[3];
    };
    // Without dithering all three stay at code 0. Mode 7 must give the same row as mode 3.
    const SCase cases[] = {{0, {0, 0, 0}}, {2, {0, 1, 0}}, {1, {0, 0, 1}}, {3, {0, 0, 1}}, {7, {0, 0, 1}}};
    for (const SCase& c : cases)
    {
        Bytes out(6);
        NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgr565, 3, 1, false, out.data(), 6, row.data(), 12, c.mode);
        // Blue is the low five bits of a 565 word. The other channels are 0 and carry no error.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(c.blue[x], WordOf({out[x * 2], out[x * 2 + 1]}) & 31) << "mode " << c.mode << " pixel " << x;
    }
}

TEST(ConversionTest, ModeSevenIsStucki)
{
    // The bytes step by 37 and wrap at 256, which gives uneven values with errors in many pixels.
    // Five rows let the errors travel downwards as well as along a row.
    Bytes source(8 * 5 * 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::uint8_t(i * 37 + 11);
    Bytes stucki(8 * 5 * 2), seven(8 * 5 * 2);
    NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgra4444, 8, 5, false, stucki.data(), 16, source.data(), 32, 3);
    NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgra4444, 8, 5, false, seven.data(), 16, source.data(), 32, 7);
    EXPECT_EQ(stucki, seven);
}

TEST(ConversionTest, ExactValuesConvertAlikeWithAndWithoutDithering)
{
    Bytes source;
    for (int i = 0; i < 12; ++i)
        for (std::uint8_t v :
             {std::uint8_t(i % 2 ? 255 : 0), std::uint8_t(i % 3 ? 0 : 255), std::uint8_t(255), std::uint8_t(128)})
            source.push_back(v);
    for (EFormat to : {EFormat::Bgra1555, EFormat::Bgra4444, EFormat::Bgr565})
    {
        // 4 × 3 pixels of two bytes take 24 bytes.
        Bytes plain(24), dithered(24);
        NPixel::ConvertRows(EFormat::Bgra32, to, 4, 3, false, plain.data(), 8, source.data(), 16, 0);
        for (int mode : {1, 2, 3})
        {
            NPixel::ConvertRows(EFormat::Bgra32, to, 4, 3, false, dithered.data(), 8, source.data(), 16, mode);
            EXPECT_EQ(plain, dithered) << "mode " << mode;
        }
    }
}

TEST(ConversionTest, FirstDitheredPixelIsThePlainOne)
{
    // No error has reached the first pixel yet, so each kernel must narrow it exactly as mode 0
    // does. The second pixel may differ and is not compared.
    const Bytes source = {201, 99, 47, 200, 13, 14, 15, 16};
    for (int mode : {1, 2, 3})
    {
        Bytes plain(4), dithered(4);
        NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgr565, 2, 1, false, plain.data(), 4, source.data(), 8, 0);
        NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgr565, 2, 1, false, dithered.data(), 4, source.data(), 8, mode);
        EXPECT_EQ(plain[0], dithered[0]);
        EXPECT_EQ(plain[1], dithered[1]);
    }
}

TEST(ConversionTest, FlipWritesTheLastStoredRowFirst)
{
    // The blue values 1, 2 and 3 number the rows. With the flip flag set they must come out as 3,
    // 2, 1.
    const Bytes source = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    Bytes out(3 * 3, 0);
    NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgr24, 1, 3, true, out.data(), 3, source.data(), 4);
    EXPECT_EQ(Bytes({3, 0, 0, 2, 0, 0, 1, 0, 0}), out);
}

TEST(ConversionTest, RowPaddingIsLeftAlone)
{
    const Bytes source = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each target row has 6 bytes but its pixel needs 3. The other three must keep 0xEE, because a
    // pitch may span memory that belongs to something else.
    Bytes out(2 * 6, 0xEE);
    NPixel::ConvertRows(EFormat::Bgra32, EFormat::Bgr24, 1, 2, false, out.data(), 6, source.data(), 4);
    EXPECT_EQ(Bytes({1, 2, 3, 0xEE, 0xEE, 0xEE, 5, 6, 7, 0xEE, 0xEE, 0xEE}), out);
}
