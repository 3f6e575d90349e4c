/*
 * Checks the bilinear, nearest and halving scalers on pictures small enough to work out by hand.
 * Each scaler is reached through Instance() and either returns a new image or fills a target given
 * by the caller. The expected pixels follow from fixed-point steps with 16 fraction bits, where
 * 65536 stands for one source pixel. Impossible requests are checked by their error number: 12 for
 * a source with too few pixels and 9 for sizes that do not suit halving.
 */
#include "Bgra1555Image.h"
#include "BgraPalette.h"
#include "BilinearScaler.h"
#include "HalfScaler.h"
#include "NearestScaler.h"
#include "Pal8Image.h"
#include "VyrTestSupport.h"

namespace
{
// Four different pixels in the corners of a 2 × 2 picture.
CRef<CBgra32Image> Corners()
{
    // In row order: (0, 0), (1, 0), (0, 1), (1, 1). The channels rise in some directions and fall
    // in others, so both signs of the interpolation are used.
    const SBgra corners[4] = {{0, 200, 100, 255}, {200, 0, 40, 255}, {100, 100, 0, 0}, {40, 20, 240, 128}};
    return MakeBgra32(2, 2, [&](std::uint32_t x, std::uint32_t y) { return corners[y * 2 + x]; });
}

// The rule of the bilinear scaler, per byte: a + ((b - a) × f >> 16), the shift rounding towards minus infinity.
int Lerp(int a, int b, int f)
{
    // Division in C++ rounds towards zero, so a negative product is enlarged by 65535 before it is
    // divided. From 1 to 0 at a quarter, -16384 becomes -1 and the result is 0; plain division
    // would leave 1.
    const int product = (b - a) * f;
    return a + (product >= 0 ? product / 65536 : -((-product + 65535) / 65536));
}
} // namespace

TEST(ScalerTest, BilinearStepsAQuarterAtATimeFromTwoToFour)
{
    auto source = Corners();
    auto scaled = Own(CBilinearScaler::Instance().Scaled(source.Get(), 4, 4));
    ASSERT_EQ(4u, scaled->Width());
    // stepX = stepY = (1 × 65536) / 4 = 16384.
    const SBgra p00 = PixelAt(*source, 0, 0), p10 = PixelAt(*source, 1, 0), p01 = PixelAt(*source, 0, 1),
                p11 = PixelAt(*source, 1, 1);
    EXPECT_EQ(p00, PixelAt(*scaled, 0, 0)) << "the first sample is the first source pixel";
    // Blue is 0 + 200 / 4 = 50, green 200 - 200 / 4 = 150 and red 100 - 60 / 4 = 85.
    EXPECT_EQ((SBgra{50, 150, 85, 255}), PixelAt(*scaled, 1, 0)) << "a quarter of the way to (1, 0)";
    for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            // The last sample is at 3 × 16384 = 49152, three quarters of the way, so the far
            // source pixels are approached but never reached.
            const int fx = int(i * 16384), fy = int(j * 16384);
            // Blends along both rows first and then between them, cutting each result to a byte.
            // The order matters, because every step rounds and blending the columns first could
            // differ by one.
            auto channel = [&](auto member)
            {
                const int top = std::uint8_t(Lerp(p00.*member, p10.*member, fx));
                const int bottom = std::uint8_t(Lerp(p01.*member, p11.*member, fx));
                return std::uint8_t(Lerp(top, bottom, fy));
            };
            const SBgra expected{channel(&SBgra::b), channel(&SBgra::g), channel(&SBgra::r), channel(&SBgra::a)};
            EXPECT_EQ(expected, PixelAt(*scaled, i, j)) << i << ", " << j;
        }
}

// Each sample mixes a pixel with its right and lower neighbours, and a picture one pixel wide has
// no right one. It is refused whether the result would be smaller or larger.
TEST(ScalerTest, BilinearNeedsTwoPixelsEachWay)
{
    auto thin = MakeBgra32(1, 100, [](auto, auto) { return SBgra{}; });
    for (std::uint32_t size : {1u, 2u, 50u, 200u})
        EXPECT_EQ(12, CodeOf([&] { CBilinearScaler::Instance().Scaled(thin.Get(), size, size); })) << size;
    auto target = Own(CBgra32Image::Create(3, 3));
    // The pattern makes a write visible that happens before the sizes are checked.
    std::memset(target->WritableData(), 0x77, target->Pixels()->Size());
    EXPECT_EQ(12, CodeOf([&] { CBilinearScaler::Instance().ScaleInto(target.Get(), thin.Get()); }));
    EXPECT_EQ(0x77, target->Data()[0]) << "a refused scale writes nothing";
}

TEST(ScalerTest, NearestTakesEveryOtherPixelFromFourToTwo)
{
    auto source = MakeBgra32(4, 4,
                             [](std::uint32_t x, std::uint32_t y) {
                                 return SBgra{std::uint8_t(x), std::uint8_t(y), 1, 2};
                             });
    // The step is 4 × 65536 / 2 = 131072, and column i takes (i × 131072 + 32768) >> 16, which is
    // 0 and 2.
    auto scaled = Own(CNearestScaler::Instance().Scaled(source.Get(), 2, 2));
    // The nearest scaler returns the source's own kind behind a base pointer, so the cast has to
    // match the source.
    auto* bgra = static_cast<CBgra32Image*>(scaled.Get());
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 2; ++x)
            EXPECT_EQ(PixelAt(*source, 2 * x, 2 * y), PixelAt(*bgra, x, y));
}

// Exact enlargements round the last samples past the source's last pixel, which is then the nearest: eight
// columns from four have stepX = 32768, column i takes (i × 32768 + 32768) >> 16 = (i + 1) / 2, and column 7's 4
// is the last pixel, 3. The same for rows, and for palettised pictures.
TEST(ScalerTest, NearestEnlargesTwiceAndFourTimesOver)
{
    auto source = MakeBgra32(4, 4,
                             [](std::uint32_t x, std::uint32_t y) {
                                 return SBgra{std::uint8_t(x), std::uint8_t(y), 1, 2};
                             });
    // The source column, and also the source row, for each of the eight targets. The last entry
    // would be 4 without the limit.
    const std::uint32_t twice[8] = {0, 1, 1, 2, 2, 3, 3, 3};
    auto scaled = Own(static_cast<CBgra32Image*>(CNearestScaler::Instance().Scaled(source.Get(), 8, 8)));
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(PixelAt(*source, twice[x], twice[y]), PixelAt(*scaled, x, y)) << x << ", " << y;
    // Sixteen from four: stepX = 16384, column i takes (i + 2) / 4, columns 14 and 15 the last.
    auto four = Own(static_cast<CBgra32Image*>(CNearestScaler::Instance().Scaled(source.Get(), 16, 1)));
    for (std::uint32_t x = 0; x < 16; ++x)
        EXPECT_EQ(PixelAt(*source, std::min(3u, (x + 2) / 4), 0), PixelAt(*four, x, 0)) << x;

    CRef<CBgraPalette> palette(new CBgraPalette());
    // The indices 10 to 13 have to arrive unchanged: picking the nearest pixel copies palette
    // indices and never mixes them.
    auto indices = Own(CPal8Image::Create(4, 1, palette.Get()));
    for (std::uint32_t x = 0; x < 4; ++x)
        indices->WritableData()[x] = std::uint8_t(10 + x);
    auto wide = Own(static_cast<CPal8Image*>(CNearestScaler::Instance().Scaled(indices.Get(), 8, 1)));
    for (std::uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(10 + twice[x], wide->Data()[x]) << x;
}

TEST(ScalerTest, NearestRefusesOnlyASourceWithoutPixels)
{
    auto source = MakeBgra32(3, 1, [](auto, auto) { return SBgra{}; });
    // stepX = 3 × 65536 / 5 = 39321; the last column (4 × 39321 + 32768) >> 16 = 2 is inside.
    EXPECT_EQ(5u, Own(CNearestScaler::Instance().Scaled(source.Get(), 5, 1))->Width());
    // Limiting a position to the last pixel needs a last pixel, so an empty source is an error.
    auto empty = MakeBgra32(0, 0, [](auto, auto) { return SBgra{}; });
    EXPECT_EQ(12, CodeOf([&] { CNearestScaler::Instance().Scaled(empty.Get(), 2, 2); }));
}

// With a single row there are only two pixels to average, and the three modes agree. The first
// pair gives blue (0 + 10) / 2 = 5 and alpha (0 + 50) / 2 = 25, the second (20 + 30) / 2 = 25 and
// (100 + 150) / 2 = 125.
TEST(ScalerTest, HalvingOneRowAveragesPairsWhateverTheMode)
{
    auto source = MakeBgra32(4, 1,
                             [](std::uint32_t x, std::uint32_t) {
                                 return SBgra{std::uint8_t(x * 10), 0, 255, std::uint8_t(x * 50)};
                             });
    for (std::uint32_t mode : {0u, 1u, 2u})
    {
        auto half = Own(CHalfScaler::Instance().Halved(source.Get(), mode));
        ASSERT_EQ(2u, half->Width());
        ASSERT_EQ(1u, half->Height());
        EXPECT_EQ((SBgra{5, 0, 255, 25}), PixelAt(*half, 0, 0)) << mode;
        EXPECT_EQ((SBgra{25, 0, 255, 125}), PixelAt(*half, 1, 0)) << mode;
    }
    // A single column is averaged in the same way: 0 and 3 give 1.5, which is cut to 1. Mode 1
    // does not weight by alpha here.
    auto column = MakeBgra32(1, 2, [](auto, std::uint32_t y) { return SBgra{std::uint8_t(y * 3), 0, 0, 0}; });
    EXPECT_EQ((SBgra{1, 0, 0, 0}), PixelAt(*Own(CHalfScaler::Instance().Halved(column.Get(), 1)), 0, 0));
}

TEST(ScalerTest, AlphaWeightedHalvingFollowsTheOpaquePixel)
{
    auto source = MakeBgra32(2, 2,
                             [](std::uint32_t x, std::uint32_t y) {
                                 // The three clear pixels have weight 0, so their 200 leaves no
                                 // trace in the colour. Alpha itself is a plain average: 255 / 4
                                 // is cut to 63.
                                 return x == 1 && y == 1 ? SBgra{10, 20, 30, 255} : SBgra{200, 200, 200, 0};
                             });
    EXPECT_EQ((SBgra{10, 20, 30, 63}), PixelAt(*Own(CHalfScaler::Instance().Halved(source.Get(), 1)), 0, 0));
    // All clear: the colours are averaged and alpha is 0.
    auto clear = MakeBgra32(2, 2, [](std::uint32_t x, auto) { return SBgra{std::uint8_t(x * 100), 0, 0, 0}; });
    EXPECT_EQ((SBgra{50, 0, 0, 0}), PixelAt(*Own(CHalfScaler::Instance().Halved(clear.Get(), 3)), 0, 0));
}

TEST(ScalerTest, NormalMapHalvingKeepsTheDirection)
{
    // (b, g, r) - 127 = (60, 0, 80), length 100, in all four pixels: 76.2 and 101.6 round to 76 and 102.
    auto source = MakeBgra32(2, 2, [](auto, auto) { return SBgra{187, 127, 207, 40}; });
    EXPECT_EQ((SBgra{203, 127, 229, 40}), PixelAt(*Own(CHalfScaler::Instance().Halved(source.Get(), 2)), 0, 0));
    // All four vectors have length 0 and no direction to scale, so the pixel stays at the offset
    // 127.
    auto flat = MakeBgra32(2, 2, [](auto, auto) { return SBgra{127, 127, 127, 0}; });
    EXPECT_EQ((SBgra{127, 127, 127, 0}), PixelAt(*Own(CHalfScaler::Instance().Halved(flat.Get(), 2)), 0, 0));
}

// The one-pixel-wide rule would read a second row that a single pixel does not have.
TEST(ScalerTest, HalvingOnePixelCopiesIt)
{
    auto source = MakeBgra32(1, 1, [](auto, auto) { return SBgra{1, 2, 3, 4}; });
    for (std::uint32_t mode : {0u, 1u, 2u})
        EXPECT_EQ((SBgra{1, 2, 3, 4}), PixelAt(*Own(CHalfScaler::Instance().Halved(source.Get(), mode)), 0, 0));
}

TEST(ScalerTest, HalvingChecksItsSizes)
{
    // A width of 3 has no whole half.
    auto odd = MakeBgra32(3, 2, [](auto, auto) { return SBgra{}; });
    EXPECT_EQ(9, CodeOf([&] { CHalfScaler::Instance().Halved(odd.Get(), 0); }));
    auto source = MakeBgra32(4, 4, [](auto, auto) { return SBgra{}; });
    // Half of 4 × 4 is 2 × 2, so a target with one row is refused and not partly filled.
    auto wrong = Own(CBgra32Image::Create(2, 1));
    EXPECT_EQ(9, CodeOf([&] { CHalfScaler::Instance().HalveInto(wrong.Get(), source.Get(), 0); }));
}

TEST(ScalerTest, BottomUpSourcesAreReadInPictureOrder)
{
    std::uint8_t memory[2 * 2 * 4] = {};
    auto bottomUp = Own(CBgra32Image::CreateOverMemory(2, 2, 8, 1, memory, sizeof memory));
    // The top row gets blue 100 and the bottom row stays 0. In memory the top row comes second, so
    // a scaler that walks the stored rows in order returns the picture upside down.
    SetPixel(*bottomUp, 0, 0, {100, 0, 0, 0});
    SetPixel(*bottomUp, 1, 0, {100, 0, 0, 0});
    auto nearest = Own(static_cast<CBgra32Image*>(CNearestScaler::Instance().Scaled(bottomUp.Get(), 2, 2)));
    EXPECT_EQ(100, PixelAt(*nearest, 0, 0).b);
    EXPECT_EQ(0, PixelAt(*nearest, 0, 1).b);
    // The vertical step is 1 × 65536 / 2 = 32768, so the second row lies halfway between 100 and
    // 0.
    auto bilinear = Own(CBilinearScaler::Instance().Scaled(bottomUp.Get(), 2, 2));
    EXPECT_EQ(100, PixelAt(*bilinear, 0, 0).b);
    EXPECT_EQ(50, PixelAt(*bilinear, 0, 1).b);
}

TEST(ScalerTest, OtherKindsAreScaledThroughThirtyTwoBits)
{
    auto hc = Own(CBgra1555Image::ConvertFrom(MakeBgra32(2, 2,
                                                         [](auto, auto) {
                                                             return SBgra{255, 0, 0, 255};
                                                         })
                                                  .Get(),
                                              0));
    // The source has 16-bit pixels, yet the result is read as 32-bit without a cast. The colour
    // uses only 0 and 255, which 1555 holds exactly, so nothing is lost on the way.
    auto scaled = Own(CBilinearScaler::Instance().Scaled(hc.Get(), 3, 3));
    EXPECT_EQ((SBgra{255, 0, 0, 255}), PixelAt(*scaled, 2, 2));
}
