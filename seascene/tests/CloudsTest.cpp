// The cloud layer on the manual clock: its noise, its maps against a generation written out from the published
// steps, its fade and the brightening of the caller's pixels.
#include "Clouds.h"

#include "Clock.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The generation step by step on plain 64-bit integers, the noise by its hexadecimal values' arithmetic.
std::int32_t ReferenceNoise(std::int64_t n)
{
    // Keeps the low 32 bits and reads them as signed. The products are formed in 64 bits, where
    // they fit, because overflow of a signed 32-bit integer is undefined.
    const auto wrap = [](std::int64_t v)
    { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFF)); };
    // A right shift that keeps the sign, written as a division rounded down: -1 shifted by 4 stays
    // -1, where a truncating division would give 0. A double holds any 32-bit integer exactly.
    const auto sar = [](std::int32_t v, int bits)
    { return static_cast<std::int64_t>(std::floor(double(v) / double(1LL << bits))); };
    std::int32_t v = wrap(n);
    v = wrap(v ^ (static_cast<std::int64_t>(v) * 8192));
    v = wrap(static_cast<std::int64_t>(wrap(static_cast<std::int64_t>(v) * v)) * 15731 + 789221);
    // For a value that is not negative this rotates right by 4 bits. For a negative one the shift
    // fills the top with ones, which swallow the bits moved up there.
    v = wrap((static_cast<std::int64_t>(v) * (1LL << 28)) | (sar(v, 4) & 0xFFFFFFFF));
    const std::int32_t m = wrap(static_cast<std::int64_t>(v) * v);
    v = wrap((static_cast<std::int64_t>(m) * (1LL << 20)) | (sar(m, 12) & 0xFFFFFFFF));
    v = wrap(static_cast<std::int64_t>(v) + 1376312589);
    // For n = 0 the sum is 0xB64DED64, which is negative. The shift gives 0xFB64DED6 and the moved
    // digit 4 vanishes in the F; a plain rotation would give 0x4B64DED6.
    return wrap((static_cast<std::int64_t>(v) * (1LL << 28)) | (sar(v, 4) & 0xFFFFFFFF));
}

std::vector<int> ReferenceDouble(const std::vector<int>& s, int size)
{
    std::vector<int> d(std::size_t(4 * size * size));
    // Indices wrap at both edges, so the enlarged map still tiles without a seam.
    const auto at = [&](int y, int x) { return s[std::size_t(((y + size) % size) * size + (x + size) % size)]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int w = 2 * size;
            d[std::size_t(2 * y * w + 2 * x)] = at(y, x);
            d[std::size_t(2 * y * w + 2 * x + 1)] = (at(y, x) + at(y, x + 1)) / 2;
            d[std::size_t((2 * y + 1) * w + 2 * x)] = (at(y, x) + at(y + 1, x)) / 2;
            // The four values are summed before the single division. Averaging the two averages
            // instead could lose more to truncation.
            d[std::size_t((2 * y + 1) * w + 2 * x + 1)] =
                (at(y + 1, x + 1) + at(y + 1, x) + at(y, x + 1) + at(y, x)) / 4;
        }
    return d;
}

std::vector<std::uint8_t> ReferenceMap(int tick, float cover, float sharpness)
{
    // Only the low byte of the tick counts, so ticks 256 apart give the same map. Tick 1000 gives
    // seed 232.
    const int seed = tick & 0xFF;
    std::vector<int> l0(1024);
    for (int i = 0; i < 1024; ++i)
        l0[std::size_t(i)] = ReferenceNoise(seed + i) & 0xFF;
    // Smooths in place, and the scan order is part of the result: the last column and the last row
    // wrap round to cells that are already smoothed. A separate output array would give other
    // values there.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const auto at = [&](int yy, int xx) { return l0[std::size_t((yy % 32) * 32 + xx % 32)]; };
            l0[std::size_t(y * 32 + x)] = (at(y + 1, x + 1) + at(y, x + 1) + at(y, x) + at(y + 1, x)) / 4;
        }
    const std::vector<int> l1 = ReferenceDouble(l0, 32);
    const std::vector<int> l2 = ReferenceDouble(l1, 64);
    const std::vector<int> l3 = ReferenceDouble(l2, 128);
    std::vector<std::uint8_t> map(65536);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            // The 128 map repeats twice across the picture and the 32 map eight times. Each term
            // is truncated on its own, so with inputs up to 255 the sum k is at most 63 + 31 + 127
            // + 15 = 236.
            const int c = l2[std::size_t((y % 128) * 128 + x % 128)];
            const int k =
                c / 4 + c / 8 + l3[std::size_t(y * 256 + x)] / 2 + l0[std::size_t((y % 32) * 32 + x % 32)] / 16;
            const float d = std::max(float(k) - cover, 0.0f);
            // At or below the cover d is 0, the power is 1 and the density 0. With cover 60,
            // sharpness 0.97 and k = 70 the power is about 0.737, which gives 58.
            map[std::size_t(y * 256 + x)] =
                static_cast<std::uint8_t>(static_cast<int>(222.0f - std::pow(sharpness, d) * 222.0f) & 0xFF);
        }
    return map;
}

// Returns a copy, so a test can keep a map's contents while the layer trades its maps and makes
// new ones.
std::vector<std::uint8_t> Map(const std::uint8_t* map)
{
    return std::vector<std::uint8_t>(map, map + CClouds::kPixels);
}

class CloudsTest : public ::testing::Test
{
protected:
    // The clock is installed by address, so TearDown takes it out again before the fixture and its
    // m_clock are destroyed.
    void SetUp() override { NWin32::SetClock(&m_clock); }
    void TearDown() override { NWin32::SetClock(nullptr); }

    // A cloud layer of one density everywhere.
    void Uniform(CClouds& clouds, int density)
    {
        // Create comes before the fills because it generates the maps and would overwrite them.
        clouds.SetCover(0.0f, 0.9f);
        clouds.Create();
        std::fill_n(clouds.WritableShown(), CClouds::kPixels, static_cast<std::uint8_t>(density));
        std::fill_n(clouds.WritableNext(), CClouds::kPixels, static_cast<std::uint8_t>(density));
        std::fill_n(clouds.WritableCurrent(), CClouds::kPixels, static_cast<std::uint8_t>(density));
    }

    NWin32::CManualClock m_clock{1000};
};
} // namespace

TEST_F(CloudsTest, TheNoiseOfSomeNumbers)
{
    EXPECT_EQ(static_cast<std::int32_t>(0xFB64DED6u), CClouds::CloudNoise(0));
    EXPECT_EQ(-77275434, CClouds::CloudNoise(0));
    EXPECT_EQ(-1256178046, CClouds::CloudNoise(1));
    EXPECT_EQ(-25586202, CClouds::CloudNoise(255));
    // Covers negative numbers and both ends of the int range. The lowest is written as a
    // difference because 2147483648 does not fit an int literal.
    for (int n : {2, 77, 300, -5, 0x7FFFFFFF, -0x7FFFFFFF - 1})
        EXPECT_EQ(ReferenceNoise(n), CClouds::CloudNoise(n)) << n;
}

TEST_F(CloudsTest, CreateMakesFourMapsAndShowsTheThird)
{
    CClouds clouds;
    clouds.SetCover(60.0f, 0.97f);
    EXPECT_EQ(nullptr, clouds.ShownMap());
    clouds.Create();
    // Created within one tick, all four maps are the same; the current and next are those of that tick.
    const std::vector<std::uint8_t> expected = ReferenceMap(1000, 60.0f, 0.97f);
    EXPECT_EQ(expected, Map(clouds.NextMap()));
    EXPECT_EQ(expected, Map(clouds.CurrentMap()));
    EXPECT_EQ(1, clouds.BlendStep());
    // The map must hold both cloud and clear sky; otherwise the comparisons above could pass on a
    // map of one value.
    EXPECT_NE(0, std::count_if(expected.begin(), expected.end(), [](std::uint8_t d) { return d > 0; }));
    EXPECT_NE(0, std::count_if(expected.begin(), expected.end(), [](std::uint8_t d) { return d == 0; }));

    CClouds twin;
    twin.SetCover(60.0f, 0.97f);
    twin.Create();
    EXPECT_EQ(Map(clouds.ShownMap()), Map(twin.ShownMap())) << "two layers of the same tick";
}

TEST_F(CloudsTest, ACoverAbove255GivesAClearSky)
{
    CClouds clouds;
    // The weighted sum cannot reach 256, so d is 0 everywhere and 0.5 to the power 0 leaves a
    // density of 0.
    clouds.SetCover(256.0f, 0.5f);
    clouds.Create();
    const std::vector<std::uint8_t> next = Map(clouds.NextMap());
    EXPECT_TRUE(std::all_of(next.begin(), next.end(), [](std::uint8_t d) { return d == 0; }));
    std::vector<std::uint32_t> pixels(CClouds::kPixels, 0x00FFFFFF);
    clouds.Update(pixels.data(), 0);
    // A clear sky still darkens the pixel: 255 * 240 / 256 is 239, or 0xEF.
    EXPECT_EQ(0x00EFEFEFu, pixels[12345]);
}

TEST_F(CloudsTest, BlendWeighsTheNextMapByTheStep)
{
    CClouds clouds;
    Uniform(clouds, 0);
    std::fill_n(clouds.WritableNext(), CClouds::kPixels, std::uint8_t(200));
    std::fill_n(clouds.WritableCurrent(), CClouds::kPixels, std::uint8_t(100));
    // The expected values agree with (next * step + current * (255 - step)) / 256, truncated once.
    // Step 2 gives 25700 / 256 = 100 and step 0 gives 25500 / 256 = 99. Step 400 counts as 255.
    const struct
    {
        int step, shown;
    } cases[] = {{2, 100}, {0, 99}, {128, 149}, {255, 199}, {400, 199}};
    for (const auto& c : cases)
    {
        clouds.Blend(c.step);
        EXPECT_EQ(c.shown, clouds.ShownMap()[777]) << c.step;
    }
}

TEST_F(CloudsTest, TheDensityBrightensEachChannelWithItsTruncations)
{
    const struct
    {
        int density;
        std::uint32_t pixel, result;
    } cases[] = {
        {0, 0xFFFFFFFF, 0x00EFEFEF},
        {255, 0x00000000, 0x00EFEFEF},
        {255, 0xFF123456, 0x00EFEFEF},
        // Blue's two quotients give 18 + 99; one quotient would give 118.
        {100, 0xAA0A141F, 0x00696F75},
        {0, 0x00808080, 0x00787878},
    };
    for (const auto& c : cases)
    {
        // A new layer for each case, so that no blend step or clock carries over from the case
        // before.
        CClouds clouds;
        Uniform(clouds, c.density);
        std::vector<std::uint32_t> pixels(CClouds::kPixels, c.pixel);
        clouds.Update(pixels.data(), 0);
        EXPECT_EQ(c.result, pixels[0]) << c.density << " " << std::hex << c.pixel;
        EXPECT_EQ(c.result, pixels[65535]);
    }
}

TEST_F(CloudsTest, TheSameHalfClockAdvancesNothing)
{
    CClouds clouds;
    clouds.SetCover(30.0f, 0.98f);
    clouds.Create();
    const std::vector<std::uint32_t> picture(CClouds::kPixels, 0x00406080);
    clouds.SetClock(10);
    std::vector<std::uint32_t> first = picture;
    EXPECT_TRUE(clouds.Update(first.data(), 0));
    EXPECT_EQ(3, clouds.BlendStep());
    // 11 has the same half as 10.
    clouds.SetClock(11);
    std::vector<std::uint32_t> second = picture;
    // False means that the fade did not advance, not that the pixels were left alone: the second
    // picture is brightened just like the first.
    EXPECT_FALSE(clouds.Update(second.data(), 0));
    EXPECT_EQ(first, second);
    EXPECT_EQ(3, clouds.BlendStep());
}

TEST_F(CloudsTest, After128ChangesOfTheHalfClockTheMapsTradePlacesAndANewOneIsMade)
{
    CClouds clouds;
    clouds.SetCover(50.0f, 0.97f);
    clouds.Create();
    const std::vector<std::uint8_t> next = Map(clouds.NextMap());
    std::vector<std::uint32_t> pixels(CClouds::kPixels);
    // Each round changes the half clock by one and moves the step by 2, from 1 after Create to 1 +
    // 2 * 127 = 255.
    for (int change = 1; change <= 127; ++change)
    {
        clouds.SetClock(2 * change);
        ASSERT_TRUE(clouds.Update(pixels.data(), 0));
    }
    EXPECT_EQ(255, clouds.BlendStep());
    EXPECT_EQ(next, Map(clouds.NextMap()));
    // Moved on before the 128th change, because the new map takes its seed from the tick at which
    // it is made: 1077 gives 53 instead of 232.
    m_clock.Set(1000 + 77);
    clouds.SetClock(2 * 128);
    EXPECT_TRUE(clouds.Update(pixels.data(), 0));
    EXPECT_EQ(0, clouds.BlendStep());
    EXPECT_EQ(next, Map(clouds.CurrentMap())) << "the faded-in map is now the current one";
    EXPECT_EQ(ReferenceMap(1077, 50.0f, 0.97f), Map(clouds.NextMap()));
    EXPECT_NE(next, Map(clouds.NextMap()));
}

TEST_F(CloudsTest, UpdateBeforeCreateLeavesThePixels)
{
    CClouds clouds;
    std::vector<std::uint32_t> pixels(CClouds::kPixels, 0x00112233);
    // The half clock has changed, so it is the lack of maps that makes Update return false here.
    clouds.SetClock(8);
    EXPECT_FALSE(clouds.Update(pixels.data(), 0));
    EXPECT_EQ(0x00112233u, pixels[100]);
}
