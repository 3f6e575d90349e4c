/*
 * Converts rows between the five pixel formats. ConvertRows packs its arguments into an SJob and
 * calls one entry of a table of Run instances, indexed by source and target format. Run then
 * chooses between Plain, which copies or converts each pixel by itself, and Dithered, which
 * carries rounding errors on to later pixels. Both decode to 8-bit channels first, so a format
 * needs one decoder and one encoder instead of code for each pair. No state outlives a call, and
 * the lookup tables are constant.
 */
#include "PixelConversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace NPixel
{
// A namespace-scope constexpr has internal linkage by default. These tables get external linkage
// from the extern declarations in the header, so the header must come before them.
constexpr std::array<std::uint8_t, 2> Expand1 = MakeExpand<1>();
constexpr std::array<std::uint8_t, 16> Expand4 = MakeExpand<4>();
constexpr std::array<std::uint8_t, 32> Expand5 = MakeExpand<5>();
constexpr std::array<std::uint8_t, 64> Expand6 = MakeExpand<6>();
// Narrowing undoes widening exactly: 5-bit 4 widens to 4 * 255 / 31 = 32, and 32 >> 3 is 4 again.
// A channel that goes through eight bits and back therefore keeps its code.
constexpr std::array<std::uint8_t, 256> Quantise1 = MakeQuantise<1>();
constexpr std::array<std::uint8_t, 256> Quantise4 = MakeQuantise<4>();
constexpr std::array<std::uint8_t, 256> Quantise5 = MakeQuantise<5>();
constexpr std::array<std::uint8_t, 256> Quantise6 = MakeQuantise<6>();

namespace
{
// One pixel with 8-bit channel values, held as int because the dithering adds and subtracts signed
// errors.
struct SPixel
{
    int b, g, r, a;
};

struct SJob
{
    std::uint32_t width, height;
    bool flip;
    std::uint8_t* destination;
    std::uint32_t destinationPitch;
    const std::uint8_t* source;
    std::uint32_t sourcePitch;

    const std::uint8_t* SourceRow(std::uint32_t y) const
    {
        // With flip set and a height of 3, the rows 0, 1, 2 read the stored rows 2, 1, 0. Only the
        // source is reversed.
        const std::uint32_t stored = flip ? height - 1 - y : y;
        return source + std::size_t(stored) * sourcePitch;
    }
    std::uint8_t* DestinationRow(std::uint32_t y) const { return destination + std::size_t(y) * destinationPitch; }
};

// Builds the word from single bytes, low byte first, so the result depends on neither the
// machine's byte order nor the alignment of p.
unsigned Word(const std::uint8_t* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

void PutWord(std::uint8_t* p, unsigned word)
{
    p[0] = std::uint8_t(word);
    p[1] = std::uint8_t(word >> 8);
}

template <EFormat F> SPixel Decode(const std::uint8_t* p)
{
    if constexpr (F == EFormat::Bgr24)
        return {p[0], p[1], p[2], 255};
    else if constexpr (F == EFormat::Bgra32)
        return {p[0], p[1], p[2], p[3]};
    else if constexpr (F == EFormat::Bgra1555)
    {
        const unsigned w = Word(p);
        return {Expand5[w & 31], Expand5[(w >> 5) & 31], Expand5[(w >> 10) & 31], Expand1[w >> 15]};
    }
    else if constexpr (F == EFormat::Bgra4444)
    {
        const unsigned w = Word(p);
        return {Expand4[w & 15], Expand4[(w >> 4) & 15], Expand4[(w >> 8) & 15], Expand4[w >> 12]};
    }
    else
    {
        // This format stores no alpha, so it decodes as opaque 255. The word has 16 bits, so the
        // shift by 11 leaves just the five red bits and needs no mask.
        const unsigned w = Word(p);
        return {Expand5[w & 31], Expand6[(w >> 5) & 63], Expand5[w >> 11], 255};
    }
}

// The channel codes of a 16-bit target and how they widen back, for the error terms.
template <EFormat F> struct STarget;
template <> struct STarget<EFormat::Bgra1555>
{
    static unsigned NarrowB(int v) { return Quantise5[v]; }
    static unsigned NarrowG(int v) { return Quantise5[v]; }
    static unsigned NarrowR(int v) { return Quantise5[v]; }
    static int WidenB(unsigned c) { return Expand5[c]; }
    static int WidenG(unsigned c) { return Expand5[c]; }
    static int WidenR(unsigned c) { return Expand5[c]; }
    static unsigned Pack(unsigned b, unsigned g, unsigned r, int a)
    {
        // One bit of alpha is a threshold at half: 127 >> 7 gives 0 and 128 >> 7 gives 1.
        return b | g << 5 | r << 10 | Quantise1[a] << 15;
    }
};
template <> struct STarget<EFormat::Bgra4444>
{
    static unsigned NarrowB(int v) { return Quantise4[v]; }
    static unsigned NarrowG(int v) { return Quantise4[v]; }
    static unsigned NarrowR(int v) { return Quantise4[v]; }
    static int WidenB(unsigned c) { return Expand4[c]; }
    static int WidenG(unsigned c) { return Expand4[c]; }
    static int WidenR(unsigned c) { return Expand4[c]; }
    static unsigned Pack(unsigned b, unsigned g, unsigned r, int a) { return b | g << 4 | r << 8 | Quantise4[a] << 12; }
};
template <> struct STarget<EFormat::Bgr565>
{
    static unsigned NarrowB(int v) { return Quantise5[v]; }
    static unsigned NarrowG(int v) { return Quantise6[v]; }
    static unsigned NarrowR(int v) { return Quantise5[v]; }
    static int WidenB(unsigned c) { return Expand5[c]; }
    static int WidenG(unsigned c) { return Expand6[c]; }
    static int WidenR(unsigned c) { return Expand5[c]; }
    static unsigned Pack(unsigned b, unsigned g, unsigned r, int) { return b | g << 5 | r << 11; }
};

template <EFormat F> void Encode(std::uint8_t* p, const SPixel& px)
{
    if constexpr (F == EFormat::Bgr24)
    {
        p[0] = std::uint8_t(px.b), p[1] = std::uint8_t(px.g), p[2] = std::uint8_t(px.r);
    }
    else if constexpr (F == EFormat::Bgra32)
    {
        p[0] = std::uint8_t(px.b), p[1] = std::uint8_t(px.g), p[2] = std::uint8_t(px.r), p[3] = std::uint8_t(px.a);
    }
    else
    {
        using T = STarget<F>;
        PutWord(p, T::Pack(T::NarrowB(px.b), T::NarrowG(px.g), T::NarrowR(px.r), px.a));
    }
}

template <EFormat From, EFormat To> void Plain(const SJob& job)
{
    constexpr std::uint32_t in = BytesPerPixel(From), out = BytesPerPixel(To);
    for (std::uint32_t y = 0; y < job.height; ++y)
    {
        const std::uint8_t* s = job.SourceRow(y);
        std::uint8_t* d = job.DestinationRow(y);
        // The same format needs no decoding. Only the pixel bytes of the row are copied, so the
        // destination's row padding stays as it was.
        if constexpr (From == To)
            std::memmove(d, s, std::size_t(job.width) * in);
        else
            for (std::uint32_t x = 0; x < job.width; ++x)
                Encode<To>(d + x * out, Decode<From>(s + x * in));
    }
}

// One neighbour that receives a share of the error: dx pixels across, dy rows further on in
// processing order. A tap in the current row must have a positive dx, because the pixels before it
// are already written.
struct STap
{
    int dx, dy, weight;
};

constexpr int kMaxTaps = 12;

// The margin must be at least the largest dx in either direction, so that taps beyond the row's
// ends land in spare cells. ringRows must exceed the largest dy, or a tap would wrap round into
// the row being processed.
struct SKernel
{
    int margin;
    int ringRows;
    int tapCount;
    STap taps[kMaxTaps];
};

constexpr SKernel kThreeTap{2, 2, 3, {{1, 0, 2}, {0, 1, 3}, {1, 1, 2}}};
constexpr SKernel kFloydSteinberg{3, 2, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
constexpr SKernel kStucki{5,
                          3,
                          12,
                          {{1, 0, 8},
                           {2, 0, 4},
                           {-2, 1, 2},
                           {-1, 1, 4},
                           {0, 1, 8},
                           {1, 1, 4},
                           {2, 1, 2},
                           {-2, 2, 1},
                           {-1, 2, 2},
                           {0, 2, 4},
                           {1, 2, 2},
                           {2, 2, 1}}};

const SKernel& KernelOf(int mode)
{
    // Run handles mode 0 before this is reached, so the last branch serves every value other than
    // 1 and 2.
    return mode == kDitherThreeTap ? kThreeTap : mode == kDitherFloydSteinberg ? kFloydSteinberg : kStucki;
}

// Error diffusion in 16.16 fixed point. Each channel's error goes to the taps as a fraction K of the
// kernel's sum, and the pixel's own carried fraction is added to every tap cell. Alpha takes no part.
template <EFormat From, EFormat To> void Dithered(const SJob& job, int mode)
{
    using T = STarget<To>;
    constexpr std::uint32_t in = BytesPerPixel(From);
    const SKernel& kernel = KernelOf(mode);

    // The weights are kept as 16.16 values; each one's fraction of the sum is weight / (stored sum >> 16).
    const int taps = kernel.tapCount;
    int storedSum = 0;
    for (int i = 0; i < taps; ++i)
        storedSum += kernel.taps[i].weight * 65536;
    int fraction[kMaxTaps];
    // The shift gives back the plain sum of the weights. For Floyd-Steinberg that is 16, so the
    // tap of weight 7 gets 7 * 65536 / 16 = 28672, which is 7/16 in 16.16.
    for (int i = 0; i < taps; ++i)
        fraction[i] = kernel.taps[i].weight * 65536 / (storedSum >> 16);

    // The one heap block of the conversion.
    const std::size_t cellsPerRow = std::size_t(job.width) + 2 * kernel.margin;
    // Holds the errors for just the rows that the kernel can reach, three channels to a cell. It
    // starts at zero because nothing has been carried into the first rows.
    std::vector<std::int32_t> ring(kernel.ringRows * cellsPerRow * 3, 0);
    std::size_t tapOffset[kMaxTaps];

    for (std::uint32_t y = 0; y < job.height; ++y)
    {
        const std::size_t cur = y % kernel.ringRows;
        for (int i = 0; i < taps; ++i)
        {
            const STap& tap = kernel.taps[i];
            // The offsets are worked out once per row, as the modulo changes only with y. Adding x
            // gives the target cell, and the margin keeps the sum inside the row even at x = 0
            // with dx = -2.
            tapOffset[i] = ((y + tap.dy) % kernel.ringRows) * cellsPerRow + kernel.margin + tap.dx;
        }
        const std::uint8_t* s = job.SourceRow(y);
        std::uint8_t* d = job.DestinationRow(y);
        for (std::uint32_t x = 0; x < job.width; ++x)
        {
            const SPixel px = Decode<From>(s + x * in);
            std::int32_t* own = &ring[(cur * cellsPerRow + kernel.margin + x) * 3];
            unsigned code[3];
            const int value[3] = {px.b, px.g, px.r};
            for (int c = 0; c < 3; ++c)
            {
                // Splits the carried value into a whole part, rounded down, and a fraction that is
                // not negative. Take a blue of 100 narrowed to four bits: code 6 widens to 102, so
                // the error is -2 and the Floyd-Steinberg tap to the right adds 28672 * -2 =
                // -57344. If that is all the next pixel has received, it reads e = -1 and f =
                // 8192, since -65536 + 8192 = -57344.
                const std::int32_t e = own[c] >> 16;
                const std::int32_t f = own[c] & 0xFFFF;
                // The clamp keeps v a valid index for the 256-entry narrowing tables. The error
                // below is measured from the clamped value, so whatever was cut off is not passed
                // on.
                const int v = std::clamp(value[c] + e, 0, 255);
                code[c] = c == 0 ? T::NarrowB(v) : c == 1 ? T::NarrowG(v) : T::NarrowR(v);
                const int error = v - (c == 0 ? T::WidenB(code[c]) : c == 1 ? T::WidenG(code[c]) : T::WidenR(code[c]));
                for (int i = 0; i < taps; ++i)
                    ring[(tapOffset[i] + x) * 3 + c] += fraction[i] * error + f;
            }
            // Alpha comes straight from the decoded pixel. A dithered target has 16-bit pixels,
            // hence the step of 2 bytes.
            PutWord(d + x * 2, T::Pack(code[0], code[1], code[2], px.a));
        }
        // This ring row next serves picture row y + ringRows, and the taps add to what is there.
        // It must therefore be zeroed, margins included, before the next row begins.
        std::fill_n(&ring[cur * cellsPerRow * 3], cellsPerRow * 3, 0);
    }
}

template <EFormat From, EFormat To> void Run(const SJob& job, int mode)
{
    // This has to be decided at compile time: STarget is defined only for the 16-bit formats, so
    // Dithered could not be instantiated for the 24-bit and 32-bit targets.
    if constexpr (To == EFormat::Bgr24 || To == EFormat::Bgra32 || From == To)
        Plain<From, To>(job);
    else if (mode == kDitherNone)
        Plain<From, To>(job);
    else
        Dithered<From, To>(job, mode);
}

using FRun = void (*)(const SJob&, int);

template <EFormat From> constexpr std::array<FRun, 5> RowOf()
{
    return {Run<From, EFormat::Bgr24>, Run<From, EFormat::Bgra32>, Run<From, EFormat::Bgra1555>,
            Run<From, EFormat::Bgra4444>, Run<From, EFormat::Bgr565>};
}

// Rows are source formats and columns are target formats, both in the order of EFormat, whose
// values are the indices. A new or moved enumerator needs the same change here and in RowOf.
constexpr std::array<std::array<FRun, 5>, 5> kRuns = {RowOf<EFormat::Bgr24>(), RowOf<EFormat::Bgra32>(),
                                                      RowOf<EFormat::Bgra1555>(), RowOf<EFormat::Bgra4444>(),
                                                      RowOf<EFormat::Bgr565>()};
} // namespace

void ConvertRows(EFormat from, EFormat to, std::uint32_t width, std::uint32_t height, bool flip,
                 std::uint8_t* destination, std::uint32_t destinationPitch, const std::uint8_t* source,
                 std::uint32_t sourcePitch, int ditherMode)
{
    if (width == 0 || height == 0)
        return;
    const SJob job{width, height, flip, destination, destinationPitch, source, sourcePitch};
    kRuns[static_cast<int>(from)][static_cast<int>(to)](job, ditherMode);
}
} // namespace NPixel
