/*
 * Checks when pixels written through a tiler's parts reach the source image. Parts of a 32-bit
 * source share its memory, so writes show at once. A 16-bit source is reached through a 32-bit
 * working copy, which goes back on Commit or when the tiler is destroyed, provided a part for
 * writing was requested.
 */
#include "Bgra1555Image.h"
#include "ImageTiler.h"
#include "VyrTestSupport.h"

namespace
{
// Joins the low and high byte of a 16-bit pixel, counting rows in stored order.
std::uint16_t WordAt(const CPixelImage& image, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = image.Data() + std::size_t(y) * image.Pitch() + x * 2;
    return std::uint16_t(p[0] | p[1] << 8);
}

CRef<CBgra32Image> Part(CImageTiler& tiler, const SVyrRect& rect, bool forWriting)
{
    CImageBase* part = forWriting ? tiler.GetPartForWriting(rect) : tiler.GetPartForReading(rect);
    return Own(static_cast<CBgra32Image*>(part));
}
} // namespace

TEST(TilerTest, PartsOfA32BitImageWriteIntoItAtOnce)
{
    auto source = MakeBgra32(4, 4, [](auto, auto) { return SBgra{0, 0, 0, 255}; });
    CRef<CImageTiler> tiler(new CImageTiler(source.Get()));
    // The right and bottom edges are exclusive, so this part is 2 × 2 and its pixel (1, 1) is
    // pixel (2, 2) of the source.
    auto part = Part(*tiler, {1, 1, 3, 3}, true);
    SetPixel(*part, 1, 1, {9, 8, 7, 6});
    EXPECT_EQ((SBgra{9, 8, 7, 6}), PixelAt(*source, 2, 2));
    auto whole = Part(*tiler, {0, 0, 4, 4}, false);
    EXPECT_EQ(source->Data(), whole->Data());
    EXPECT_EQ(7, CodeOf([&] { tiler->GetPartForReading({0, 0, 5, 4}); }));
}

TEST(TilerTest, HighColourSourceChangesOnlyAtCommit)
{
    auto source = Own(CBgra1555Image::Create(2, 2));
    source->Clear();
    CRef<CImageTiler> tiler(new CImageTiler(source.Get()));
    auto part = Part(*tiler, {0, 0, 2, 2}, true);
    // 6 narrows to 0 without dithering; a dithered write would carry it on to the next pixel.
    for (std::uint32_t x = 0; x < 2; ++x)
        SetPixel(*part, x, 0, {6, 6, 6, 255});
    SetPixel(*part, 1, 1, {255, 0, 0, 255});
    EXPECT_EQ(0u, WordAt(*source, 1, 1));
    tiler->Commit();
    EXPECT_EQ(0x8000u, WordAt(*source, 0, 0));
    EXPECT_EQ(0x8000u, WordAt(*source, 1, 0));
    // Blue 255 narrows to 31, or 0x1F, and the opaque alpha sets the top bit, 0x8000.
    EXPECT_EQ(0x801Fu, WordAt(*source, 1, 1));

    // Written after the commit: the source changes when the tiler goes.
    auto later = Part(*tiler, {0, 1, 1, 2}, true);
    SetPixel(*later, 0, 0, {0, 0, 255, 255});
    EXPECT_EQ(0u, WordAt(*source, 0, 1));
    // The parts are still held here, so it is the end of the tiler, not of a part, that writes
    // back. Red 31 shifted by 10 is 0x7C00, plus the alpha bit.
    tiler.Reset();
    EXPECT_EQ(0xFC00u, WordAt(*source, 0, 1));
}

TEST(TilerTest, PartsForReadingLeaveTheSourceUntouched)
{
    auto source = Own(CBgra1555Image::Create(2, 2));
    source->Clear();
    {
        CRef<CImageTiler> tiler(new CImageTiler(source.Get()));
        auto part = Part(*tiler, {0, 0, 2, 2}, false);
        SetPixel(*part, 0, 0, {255, 255, 255, 255});
        tiler->Commit();
        EXPECT_EQ(0u, WordAt(*source, 0, 0));
    }
    // Checked again outside the block, because destroying the tiler is a second chance to write
    // back.
    EXPECT_EQ(0u, WordAt(*source, 0, 0));
}

// The flag is set before the rectangle is checked, so a refused part still writes back at the next commit.
TEST(TilerTest, RefusedPartForWritingStillCommits)
{
    auto source = Own(CBgra1555Image::Create(2, 2));
    source->Clear();
    CRef<CImageTiler> tiler(new CImageTiler(source.Get()));
    auto reading = Part(*tiler, {0, 0, 1, 1}, false);
    // This goes through a part for reading, yet the commit below carries it out: both kinds of
    // part look into the same working copy.
    SetPixel(*reading, 0, 0, {255, 0, 0, 255});
    EXPECT_EQ(7, CodeOf([&] { tiler->GetPartForWriting({0, 0, 3, 1}); }));
    tiler->Commit();
    EXPECT_EQ(0x801Fu, WordAt(*source, 0, 0));
}
