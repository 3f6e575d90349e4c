/*
 * Resamples images in three ways: blending four neighbours, taking the nearest pixel, and halving
 * for mip levels. ScaleInto and HalveInto bring the source to 32 bits, check the sizes, ask for
 * the source's rows in the target's row order and fill the target's buffer. The functions that
 * return a new image create it and run the same fill, except that nearest scaling of a palettised
 * source copies indices. Failures are thrown as image error codes.
 */
#include "Bgra32Image.h"
#include "BilinearScaler.h"
#include "BufferStream.h"
#include "HalfScaler.h"
#include "ImageException.h"
#include "NearestScaler.h"
#include "Pal8Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace NVyr;

namespace
{
// Positions are 16.16 fixed point. They are kept in 64 bits so that no picture size wraps them round to a
// position that passes the checks and reads outside the source.
struct SSteps
{
    std::uint64_t x, y;
};

CBgra32Image& Target(CBgra32Image* target)
{
    if (target == nullptr)
        ThrowImageError(kErrorNullPointer);
    return *target;
}

CImageBase& ScalerSource(CImageBase* source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    return *source;
}

std::uint8_t* Pixel(std::uint8_t* row, std::uint32_t x)
{
    return row + std::size_t(x) * 4;
}

const std::uint8_t* Pixel(const std::uint8_t* row, std::uint32_t x)
{
    return row + std::size_t(x) * 4;
}

bool IsPowerOfTwoSide(std::uint32_t v)
{
    // Subtracting 1 clears the lowest set bit and sets those below it, so a single bit leaves
    // nothing: 8 & 7 is 0, but 6 & 5 is 4. Zero would pass that test and is refused separately.
    return v != 0 && (v & (v - 1)) == 0;
}
} // namespace

CBilinearScaler& CBilinearScaler::Instance()
{
    static CBilinearScaler scaler;
    return scaler;
}

void CBilinearScaler::ScaleInto(CBgra32Image* targetImage, CImageBase* sourceImage) const
{
    CBgra32Image& target = Target(targetImage);
    // This reference must last as long as the row pointers taken from it below.
    const CRef<CBgra32Image> source = Bgra32Form(ScalerSource(sourceImage));
    const std::uint32_t sW = source->Width(), sH = source->Height();
    const std::uint32_t dW = target.Width(), dH = target.Height();
    // Blending reads the pixel at x0 + 1 and the row at y0 + 1, which a side of one pixel does not
    // have. The test stands before the one for an empty target, so such a source fails whatever
    // the target's size.
    if (sW < 2 || sH < 2)
        ThrowImageError(kErrorOverflow);
    if (dW == 0 || dH == 0)
        return;
    // The distance from the first to the last source pixel is divided by the target size and
    // rounded down, so the last position stays below sW - 1 and its right neighbour exists. From 4
    // to 8 pixels the step is 3 × 65536 / 8 = 24576, or 0.375; target 7 lies at 2.625 and blends
    // source pixels 2 and 3.
    const SSteps step{(std::uint64_t(sW - 1) << 16) / dW, (std::uint64_t(sH - 1) << 16) / dH};
    if (((dW - 1) * step.x) >> 16 >= sW - 1 || ((dH - 1) * step.y) >> 16 >= sH - 1)
        ThrowImageError(kErrorOverflow);

    // With the rows in the target's own order, row j can be written at j × pitch whichever way up
    // the two images are stored.
    const SRowWalk rows = source->RowsFor(target.BottomUp());
    std::uint8_t* out = target.WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    // f is a fraction in 65536ths and stays below 65536, so the result lies between a and b and
    // fits a byte. From 10 to 20 at 32768 it is 10 + (10 × 32768 >> 16) = 15.
    auto lerp = [](int a, int b, int f) { return std::uint8_t(a + (((b - a) * f) >> 16)); };
    for (std::uint32_t j = 0; j < dH; ++j)
    {
        const std::uint64_t y = j * step.y;
        const std::uint32_t y0 = std::uint32_t(y >> 16);
        const int fy = int(y & 65535);
        const std::uint8_t* top = rows.Row(y0);
        const std::uint8_t* bottom = rows.Row(y0 + 1);
        std::uint8_t* row = out + std::size_t(j) * target.Pitch();
        for (std::uint32_t i = 0; i < dW; ++i)
        {
            const std::uint64_t x = i * step.x;
            const std::uint32_t x0 = std::uint32_t(x >> 16);
            const int fx = int(x & 65535);
            // Blends along the two rows first and then between them. Alpha is treated like the
            // colours, and the two intermediate values are already cut to whole bytes.
            for (int c = 0; c < 4; ++c)
            {
                const std::uint8_t upper = lerp(Pixel(top, x0)[c], Pixel(top, x0 + 1)[c], fx);
                const std::uint8_t lower = lerp(Pixel(bottom, x0)[c], Pixel(bottom, x0 + 1)[c], fx);
                Pixel(row, i)[c] = lerp(upper, lower, fy);
            }
        }
    }
}

CBgra32Image* CBilinearScaler::Scaled(CImageBase* source, std::uint32_t width, std::uint32_t height) const
{
    // Adopted at once, so that a throw from ScaleInto releases the new image; Detach then hands
    // the reference to the caller.
    auto target = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(width, height));
    ScaleInto(target.Get(), source);
    return target.Detach();
}

namespace
{
// Nearest-pixel positions: target i takes source ((i × step) + 32768) >> 16. Rounding to the nearest lets the
// last target of an exact enlargement (64 to 128: 127 × 0.5 + 0.5) land on the pixel past the source's last,
// which is then the last: the nearest one there is. Code 12 only for a source of no pixels.
struct SNearestAxis
{
    std::uint64_t step;
    std::uint32_t last;

    std::uint32_t operator()(std::uint32_t i) const
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>((i * step + 32768) >> 16, last));
    }
};

// The target size must not be zero; both callers return early for an empty target. From 4 pixels
// to 2 the step is 131072, and the targets take source pixels 0 and 2.
SNearestAxis NearestAxis(std::uint32_t from, std::uint32_t to)
{
    // Without this, from - 1 would wrap to the largest 32-bit value and the cap would hold nothing
    // back.
    if (from == 0)
        ThrowImageError(kErrorOverflow);
    return {(std::uint64_t(from) << 16) / to, from - 1};
}

// A palettised picture scales its indices and keeps its palette; its rows are the width rounded up to 4.
CImageBase* ScaledIndices(CImageBase& source, std::uint32_t width, std::uint32_t height)
{
    const auto indices = CRef<CPal8Image>::Adopt(CPal8Image::ConvertFrom(&source));
    const auto palette = CRef<CBgraPalette>::Adopt(indices->GetPalette());
    auto target = CRef<CPal8Image>::Adopt(
        CPal8Image::CreateWithPitch(width, height, static_cast<std::uint32_t>(AlignUp(width, 4)), palette.Get()));
    // Must come before NearestAxis, which divides by these sizes.
    if (width == 0 || height == 0)
        return target.Detach();
    const SNearestAxis columns = NearestAxis(indices->Width(), width), rows = NearestAxis(indices->Height(), height);
    const SRowWalk walk = indices->RowsFor(0);
    std::uint8_t* out = target->WritableData();
    for (std::uint32_t j = 0; j < height; ++j)
    {
        const std::uint8_t* in = walk.Row(rows(j));
        for (std::uint32_t i = 0; i < width; ++i)
            out[std::size_t(j) * target->Pitch() + i] = in[columns(i)];
    }
    return target.Detach();
}
} // namespace

CNearestScaler& CNearestScaler::Instance()
{
    static CNearestScaler scaler;
    return scaler;
}

void CNearestScaler::ScaleInto(CBgra32Image* targetImage, CImageBase* sourceImage) const
{
    CBgra32Image& target = Target(targetImage);
    const CRef<CBgra32Image> source = Bgra32Form(ScalerSource(sourceImage));
    const std::uint32_t sW = source->Width(), sH = source->Height();
    const std::uint32_t dW = target.Width(), dH = target.Height();
    // An empty target is done before the source's size is looked at, so it succeeds even for a
    // source without pixels.
    if (dW == 0 || dH == 0)
        return;
    const SNearestAxis columns = NearestAxis(sW, dW), rows = NearestAxis(sH, dH);

    const SRowWalk walk = source->RowsFor(target.BottomUp());
    std::uint8_t* out = target.WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    for (std::uint32_t j = 0; j < dH; ++j)
    {
        const std::uint8_t* in = walk.Row(rows(j));
        std::uint8_t* row = out + std::size_t(j) * target.Pitch();
        for (std::uint32_t i = 0; i < dW; ++i)
            std::memcpy(Pixel(row, i), Pixel(in, columns(i)), 4);
    }
}

CImageBase* CNearestScaler::Scaled(CImageBase* source, std::uint32_t width, std::uint32_t height) const
{
    // ScalerSource throws on null, which the dereference in the next line relies on.
    if (ScalerSource(source).IsPaletted())
        return ScaledIndices(*source, width, height);
    auto target = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(width, height));
    ScaleInto(target.Get(), source);
    return target.Detach();
}

CHalfScaler& CHalfScaler::Instance()
{
    static CHalfScaler scaler;
    return scaler;
}

void CHalfScaler::HalveInto(CBgra32Image* targetImage, CImageBase* sourceImage, std::uint32_t mode) const
{
    CBgra32Image& target = Target(targetImage);
    const CRef<CBgra32Image> source = Bgra32Form(ScalerSource(sourceImage));
    const std::uint32_t w = source->Width(), h = source->Height();
    // A power-of-two side above 1 is even and splits into whole pairs, so the reads at 2x + 1 and
    // 2y + 1 below stay inside the source. An 8 × 1 source needs a 4 × 1 target.
    if (!IsPowerOfTwoSide(w) || !IsPowerOfTwoSide(h) || target.Width() != std::max<std::uint32_t>(1, w / 2) ||
        target.Height() != std::max<std::uint32_t>(1, h / 2))
        ThrowImageError(kErrorInvalidParams);

    const SRowWalk rows = source->RowsFor(target.BottomUp());
    std::uint8_t* out = target.WritableData();
    if (out == nullptr)
        ThrowImageError(kErrorNullPointer);
    auto targetPixel = [&](std::uint32_t x, std::uint32_t y)
    { return Pixel(out + std::size_t(y) * target.Pitch(), x); };
    auto sourcePixel = [&](std::uint32_t x, std::uint32_t y) { return Pixel(rows.Row(y), x); };

    // A single pixel has no second one to average with: it stays as it is.
    if (w == 1 && h == 1)
    {
        std::memcpy(targetPixel(0, 0), sourcePixel(0, 0), 4);
        return;
    }
    // One pixel wide or high: pairs are averaged, whatever the mode.
    if (w == 1 || h == 1)
    {
        // The longer side is at least 2 here. A 1 × 4 source gives two pixels, from rows 0 and 1
        // and from rows 2 and 3.
        const std::uint32_t count = std::max(w, h) / 2;
        for (std::uint32_t k = 0; k < count; ++k)
        {
            const std::uint8_t* a = w == 1 ? sourcePixel(0, 2 * k) : sourcePixel(2 * k, 0);
            const std::uint8_t* b = w == 1 ? sourcePixel(0, 2 * k + 1) : sourcePixel(2 * k + 1, 0);
            std::uint8_t* d = w == 1 ? targetPixel(0, k) : targetPixel(k, 0);
            for (int c = 0; c < 4; ++c)
                d[c] = std::uint8_t((a[c] + b[c]) >> 1);
        }
        return;
    }

    for (std::uint32_t y = 0; y < h / 2; ++y)
        for (std::uint32_t x = 0; x < w / 2; ++x)
        {
            const std::uint8_t* p[4] = {sourcePixel(2 * x, 2 * y), sourcePixel(2 * x + 1, 2 * y),
                                        sourcePixel(2 * x, 2 * y + 1), sourcePixel(2 * x + 1, 2 * y + 1)};
            int sum[4] = {};
            for (const std::uint8_t* q : p)
                for (int c = 0; c < 4; ++c)
                    sum[c] += q[c];
            std::uint8_t* d = targetPixel(x, y);
            if (mode == 0)
            {
                for (int c = 0; c < 4; ++c)
                    d[c] = std::uint8_t(sum[c] >> 2);
            }
            else if (mode == 2)
            {
                // A byte holds a vector component offset by 127. Averaging can shorten the vector,
                // so it is stretched back to length 127: an average of (191, 127, 127) is the
                // vector (64, 0, 0) and becomes (254, 127, 127).
                int average[3] = {sum[0] >> 2, sum[1] >> 2, sum[2] >> 2};
                const float v[3] = {float(average[0] - 127), float(average[1] - 127), float(average[2] - 127)};
                const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                // Three averages of 127 give length 0, which cannot be divided by, so the average
                // is kept. A scaled component lies between -127 and 127, which puts the byte
                // between 0 and 254.
                for (int c = 0; c < 3; ++c)
                    d[c] = length > 0.0001f ? std::uint8_t(int(std::nearbyint(v[c] * 127.0f / length)) + 127)
                                            : std::uint8_t(average[c]);
                d[3] = std::uint8_t(sum[3] >> 2);
            }
            else
            {
                // Weighting keeps the colour of transparent pixels from bleeding in. One pixel of
                // 200 at alpha 255 beside three of alpha 0 gives 200 × 255 / 255 = 200 with alpha
                // 63. If the four alphas are 0 there is no weight to divide by, and the plain
                // average is used.
                const int alphaSum = sum[3];
                for (int c = 0; c < 3; ++c)
                {
                    int weighted = 0;
                    for (const std::uint8_t* q : p)
                        weighted += q[c] * q[3];
                    d[c] = std::uint8_t(alphaSum > 0 ? weighted / alphaSum : sum[c] >> 2);
                }
                d[3] = std::uint8_t(alphaSum > 0 ? alphaSum >> 2 : 0);
            }
        }
}

CBgra32Image* CHalfScaler::Halved(CImageBase* source, std::uint32_t mode) const
{
    CImageBase& from = ScalerSource(source);
    // HalveInto checks the source's sides only after this target exists. A width of 5 makes a
    // target 2 wide and is then refused, and the reference frees the target on the way out.
    auto target = CRef<CBgra32Image>::Adopt(CBgra32Image::Create(std::max<std::uint32_t>(1, from.Width() / 2),
                                                                 std::max<std::uint32_t>(1, from.Height() / 2)));
    HalveInto(target.Get(), source, mode);
    return target.Detach();
}
