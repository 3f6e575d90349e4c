/*
 * Lays a slowly changing cloud cover over a picture in memory. Generate builds a layer of
 * densities from hashed noise at several scales and passes it through the cover table. Update
 * fades from m_current to m_next, swaps the two when the fade is done and generates the next
 * target; the faded result in m_shown lightens the pixels. Create must come first, as Update does
 * nothing without its buffers.
 */
#include "Clouds.h"

#include "Timer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int kCloudGrid = 32;

using CloudLayer = std::unique_ptr<std::uint8_t[]>;

// Each cell of the source becomes a square of four: the cell, the means with its right and lower neighbours
// and the mean of all four, the neighbours wrapping round.
CloudLayer DoubledCloudLayer(const std::uint8_t* source, int size)
{
    const int doubled = 2 * size;
    CloudLayer out(new std::uint8_t[std::size_t(doubled) * std::size_t(doubled)]);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const int right = (x + 1) % size;
            const int below = (y + 1) % size;
            const int d = source[y * size + x];
            const int e = source[y * size + right];
            const int g = source[below * size + x];
            const int f = source[below * size + right];
            std::uint8_t* top = &out[std::size_t(2 * y) * std::size_t(doubled) + std::size_t(2 * x)];
            std::uint8_t* bottom = top + doubled;
            top[0] = static_cast<std::uint8_t>(d);
            top[1] = static_cast<std::uint8_t>((d + e) / 2);
            bottom[0] = static_cast<std::uint8_t>((d + g) / 2);
            bottom[1] = static_cast<std::uint8_t>((f + g + e + d) / 4);
        }
    return out;
}

// Mixes the pixel towards white by a density of 0 to 255, each weight capped at 240. The weights
// add up to at most 255, so no channel spills into the next. At density 128 a green of 100 gives
// (127 * 100 + 128 * 255) / 256 = 177, while a blue of 100 gives 49 + 127 = 176. The top byte
// comes out as 0.
std::uint32_t CloudBrightened(std::uint32_t pixel, int density)
{
    const std::uint32_t cloud = static_cast<std::uint32_t>(std::min(density, 240));
    const std::uint32_t clear = static_cast<std::uint32_t>(std::min(255 - density, 240));
    const std::uint32_t blue = pixel & 0xFF;
    const std::uint32_t green = (pixel >> 8) & 0xFF;
    const std::uint32_t red = (pixel >> 16) & 0xFF;
    // Blue has always been two quotients, the others one.
    const std::uint32_t newBlue = (clear * blue) / 256 + (cloud * 255) / 256;
    const std::uint32_t newGreen = (clear * green + cloud * 255) / 256;
    const std::uint32_t newRed = (clear * red + cloud * 255) / 256;
    return newRed << 16 | newGreen << 8 | newBlue;
}
} // namespace

// A repeatable hash of the value. For a negative word the sign-keeping shift fills the high bits
// with ones, so the shift pairs are no true rotations and replacing them with rotations would
// change the clouds.
std::int32_t CClouds::CloudNoise(std::int32_t value)
{
    // Products and left shifts wrap in unsigned words; right shifts keep the sign.
    const auto sar = [](std::uint32_t v, int bits)
    { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> bits); };
    std::uint32_t n = static_cast<std::uint32_t>(value);
    n ^= n << 13;
    n = n * n * 15731u + 789221u;
    n = (n << 28) | sar(n, 4);
    const std::uint32_t m = n * n;
    n = (m << 20) | sar(m, 12);
    n += 1376312589u;
    return static_cast<std::int32_t>((n << 28) | sar(n, 4));
}

// Gives 0 up to m_cover, then rises towards 222 for a sharpness between 0 and 1: with cover 100
// and sharpness 0.5, 101 gives 111 and 102 gives 166.5.
float CClouds::CoverCurve(float v) const
{
    const float d = std::max(v - m_cover, 0.0f);
    return 222.0f - std::pow(m_sharpness, d) * 222.0f;
}

// The cover table is rebuilt in Generate, so layers already made keep the old cover.
void CClouds::SetCover(float cover, float sharpness)
{
    m_cover = cover;
    m_sharpness = sharpness;
}

void CClouds::SetClock(int clock)
{
    m_clock = clock;
}

void CClouds::Generate()
{
    const int seed = static_cast<int>(GetTickCount() & 0xFF);
    std::uint8_t grid[kCloudGrid * kCloudGrid];
    for (int i = 0; i < kCloudGrid * kCloudGrid; ++i)
        grid[i] = static_cast<std::uint8_t>(CloudNoise(seed + i) & 0xFF);
    // In place: a cell already smoothed feeds the cells after it.
    for (int y = 0; y < kCloudGrid; ++y)
        for (int x = 0; x < kCloudGrid; ++x)
        {
            const int right = (x + 1) % kCloudGrid;
            const int below = (y + 1) % kCloudGrid;
            grid[y * kCloudGrid + x] =
                static_cast<std::uint8_t>((grid[below * kCloudGrid + right] + grid[y * kCloudGrid + right] +
                                           grid[y * kCloudGrid + x] + grid[below * kCloudGrid + x]) /
                                          4);
        }
    // The sides grow to 64, 128 and 256; l3 is read with kSize as its row length, so kSize has to
    // be 256.
    const CloudLayer l1 = DoubledCloudLayer(grid, kCloudGrid);
    const CloudLayer l2 = DoubledCloudLayer(l1.get(), 2 * kCloudGrid);
    const CloudLayer l3 = DoubledCloudLayer(l2.get(), 4 * kCloudGrid);

    for (int i = 0; i < 256; ++i)
    {
        // A curve beyond the int range keeps its truncation defined.
        const double value =
            std::clamp(static_cast<double>(CoverCurve(static_cast<float>(i))), -2147483648.0, 2147483647.0);
        m_coverTable[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(value) & 0xFF);
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const int coarse = l2[(y % 128) * 128 + (x % 128)];
            // The largest sum is 63 + 31 + 127 + 15 = 236, inside the table's 256 entries.
            const int k = coarse / 4 + coarse / 8 + l3[y * kSize + x] / 2 +
                          grid[(y % kCloudGrid) * kCloudGrid + (x % kCloudGrid)] / 16;
            m_next[y * kSize + x] = m_coverTable[k];
        }
}

// At step 255 a value v of the new layer shows as 255 * v >> 8, the same as at step 0 once that
// layer has become m_current, so the swap causes no jump.
void CClouds::Blend(int step)
{
    const int b = std::min(step, 255);
    for (int i = 0; i < kPixels; ++i)
        m_shown[i] = static_cast<std::uint8_t>((b * m_next[i] + (255 - b) * m_current[i]) >> 8);
}

void CClouds::Create()
{
    if (!m_next)
        m_next.reset(new std::uint8_t[kPixels]());
    if (!m_current)
        m_current.reset(new std::uint8_t[kPixels]());
    if (!m_shown)
        m_shown.reset(new std::uint8_t[kPixels]());
    for (int i = 0; i < 4; ++i)
    {
        // Swapping first moves the last layer to m_current and lets Generate overwrite the older
        // one.
        std::swap(m_next, m_current);
        Generate();
    }
    Blend(m_blendStep);
    ++m_blendStep;
}

bool CClouds::Update(std::uint32_t* pixels, int)
{
    if (!m_shown)
        return false;
    const int half = m_clock >> 1;
    bool advanced = false;
    if (half != m_lastHalfClock)
    {
        m_lastHalfClock = half;
        // The step grows by 2 per change of the halved clock, however far the clock jumped; from 0
        // a fade takes 128 changes.
        m_blendStep += 2;
        Blend(m_blendStep);
        if (m_blendStep >= 256)
        {
            std::swap(m_next, m_current);
            m_blendStep = 0;
            Generate();
        }
        advanced = true;
    }
    // Runs on every call and works in place, so the caller supplies a fresh picture each time or
    // the brightening piles up.
    for (int i = 0; i < kPixels; ++i)
        pixels[i] = CloudBrightened(pixels[i], m_shown[i]);
    return advanced;
}
