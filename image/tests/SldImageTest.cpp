/*
 * Checks the image classes that keep their pixels as compressed records. A picture is converted,
 * directly or through CVyrClient, into the form of an uncompressed or DXT partner and then
 * compressed, so most tests convert the same picture to the partner and expect equal pixels. Other
 * tests look at the size of the uncompressed data, the choice between the two 32-bit forms,
 * palettes stored apart from their image, and stored data that does not fit its header. Pictures
 * come from two helpers, one smooth and one made of noise that hardly compresses.
 */
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra4444Image.h"
#include "DxtImage.h"
#include "ImageTiler.h"
#include "Pal8Image.h"
#include "SldComp.h"
#include "SldImages.h"
#include "TagRegistry.h"
#include "VyrClient.h"
#include "VyrTestSupport.h"

#include <random>

namespace
{
// The constructor with one argument takes data that is already compressed. The one with three
// arguments, used further down, compresses raw bytes.
std::uint32_t UncompressedSize(const CCompressedImage& image)
{
    const CSldBComp slices(image.Pixels());
    return slices.DecompressedSize();
}

std::uint32_t Records(const CCompressedImage& image)
{
    const Bytes all = BytesOf(*image.Pixels());
    std::uint32_t records = 0;
    // Each record starts with its length in four bytes, which does not count itself: a record of
    // 100 bytes moves the position from 0 to 104.
    for (std::size_t at = 0; at < all.size(); at += 4 + U32At(all, at))
        ++records;
    return records;
}

// The fixed seed gives the same picture in every run, and one 32-bit draw fills all four channels,
// alpha included.
CRef<CBgra32Image> Noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed)
{
    std::mt19937 random(seed);
    return MakeBgra32(
        w, h,
        [&](auto, auto)
        {
            const std::uint32_t v = random();
            return SBgra{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        });
}

// Alpha falls from 255 by one per column, so every picture wider than one pixel has graded alpha.
CRef<CBgra32Image> SmoothSld(std::uint32_t w, std::uint32_t h)
{
    return MakeBgra32(
        w, h,
        [](std::uint32_t x, std::uint32_t y) {
            return SBgra{std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t(x + y), std::uint8_t(255 - x)};
        });
}

// Both images are compared in their 32-bit form, which lets different classes be compared. The
// ASSERT macros need a function that returns nothing, and a failure leaves only this function
// while the calling test goes on.
void ExpectSameSldPicture(CImageBase& a, CImageBase& b, const char* what)
{
    auto wa = Own(a.NewBgra32()), wb = Own(b.NewBgra32());
    ASSERT_EQ(wa->Width(), wb->Width()) << what;
    for (std::uint32_t y = 0; y < wa->Height(); ++y)
        for (std::uint32_t x = 0; x < wa->Width(); ++x)
            ASSERT_EQ(PixelAt(*wa, x, y), PixelAt(*wb, x, y)) << what << " at " << x << "," << y;
}

CRef<CBgraPalette> PaletteWithAlphas(const std::vector<std::uint8_t>& alphas)
{
    // Four bytes per entry in the order blue, green, red, alpha. Only alpha varies, so the tests
    // can tell the entries apart by nothing else.
    std::vector<std::uint8_t> entries;
    for (std::uint8_t a : alphas)
        entries.insert(entries.end(), {10, 20, 30, a});
    return Own(CVyrClient::Instance().CreateBgraPalette(entries.data(), std::uint32_t(alphas.size())));
}
} // namespace

TEST(SldImageTest, HighColourKindsCompressTheirStandardRows)
{
    auto source = SmoothSld(3, 2);
    auto image = Own(CVyrClient::Instance().ConvertSld565Image(source.Get(), 0));
    // Three pixels of two bytes make 6, padded to 8. The padding is compressed along with the
    // pixels.
    EXPECT_EQ(16u, UncompressedSize(*image)) << "two rows of 8 bytes";
    EXPECT_EQ(NVyr::kFormatR5G6B5, image->TextureFormat(NVyr::kForce32Bit)) << "whatever the flags";
    auto partner = Own(CBgr565Image::ConvertFrom(source.Get(), 0));
    ExpectSameSldPicture(*image, *partner, "565");

    const std::pair<const char*, CRef<CImageBase>> kinds[] = {
        {"4444", Own<CImageBase>(CVyrClient::Instance().ConvertSld4444Image(source.Get(), 0))},
        {"1555", Own<CImageBase>(CVyrClient::Instance().ConvertSld1555Image(source.Get(), 0))},
    };
    // Both sides use the same second argument. With another one the partner could round its
    // colours differently and the comparison would fail.
    ExpectSameSldPicture(*kinds[0].second, *Own(CBgra4444Image::ConvertFrom(source.Get(), 0)), kinds[0].first);
    ExpectSameSldPicture(*kinds[1].second, *Own(CBgra1555Image::ConvertFrom(source.Get(), 0)), kinds[1].first);
    EXPECT_EQ(2, kinds[0].second->AlphaKind());
    EXPECT_EQ(1, kinds[1].second->AlphaKind());
}

TEST(SldImageTest, DitheringIsThePartnersOwn)
{
    auto source = SmoothSld(17, 9);
    auto packed = Own(CVyrClient::Instance().ConvertSld1555Image(source.Get(), 2));
    auto expected = Own(CBgra1555Image::ConvertFrom(source.Get(), 2));
    auto decompressed = Own(static_cast<CPixelImage*>(packed->NewDecompressed()));
    // Compares only the 34 bytes of pixels in each row. The pitch is 40, and the 6 bytes of
    // padding need not agree.
    for (std::uint32_t y = 0; y < 9; ++y)
        EXPECT_EQ(0, std::memcmp(expected->Data() + y * expected->Pitch(),
                                 decompressed->Data() + y * decompressed->Pitch(), 17 * 2))
            << "row " << y;
    auto plain = Own(CBgra1555Image::ConvertFrom(source.Get(), 0));
    EXPECT_NE(0, std::memcmp(plain->Data(), decompressed->Data(), plain->Pitch() * 9)) << "the kernel did something";
}

TEST(SldImageTest, ThirtyTwoBitFormsAndTheirSizes)
{
    // A channel-form body written by hand: four arrays of 3 × 2 bytes (pitch 3), blue, green, red, alpha,
    // in a buffer of 8 × 2 × 4 bytes.
    Bytes arrays(64, 0);
    // Channel c starts at byte 6 × c and holds 10 × c + i. Pixel (1, 1) has i = 1 × 3 + 1 = 4,
    // which gives (4, 14, 24, 34). The rest of the 64 bytes stays zero.
    for (std::uint32_t i = 0; i < 6; ++i)
        for (std::uint32_t c = 0; c < 4; ++c)
            arrays[c * 6 + i] = std::uint8_t(10 * c + i);
    const CSldBComp slices(arrays.data(), 64, CSldBComp::kSliceSize);
    Bytes body;
    PutText(body, "IMSLD32 ", 8);
    PutU32(body, CSld32Image::kModeChannels);
    PutU32(body, 2);
    // Width 3 and height 2, followed by the byte count of the records that end the body.
    PutU32(body, 3);
    PutU32(body, 2);
    PutU32(body, slices.Data()->Size());
    const Bytes records = BytesOf(*slices.Data());
    body.insert(body.end(), records.begin(), records.end());
    auto buffer = BufferOf(body);
    CBufferStream stream(buffer.Get());
    auto channels = Own(static_cast<CSld32Image*>(CTagRegistry::Library().ReadImage(stream)));
    EXPECT_EQ(64u, UncompressedSize(*channels));
    auto decoded = Own(channels->NewBgra32());
    EXPECT_EQ((SBgra{4, 14, 24, 34}), PixelAt(*decoded, 1, 1));
    EXPECT_EQ((SBgra{0, 10, 20, 30}), PixelAt(*decoded, 0, 0));
    EXPECT_EQ(CSld32Image::kModeChannels, channels->Mode());
    // Made from a picture, a 3 × 2 image in the whole form is two rows of 16 bytes.
    auto solid = MakeBgra32(3, 2, [](auto, auto) { return SBgra{1, 2, 3, 4}; });
    auto made = Own(CSld32Image::ConvertFrom(solid.Get()));
    // The form depends on which one compresses better, so the test accepts both: 2 × 16 = 32 bytes
    // for the whole form or 8 × 2 × 4 = 64 for the channels.
    EXPECT_EQ(made->Mode() == CSld32Image::kModeWhole ? 32u : 64u, UncompressedSize(*made));
    ExpectSameSldPicture(*made, *solid, "solid");

    auto noise = Noise(300, 300, 3);
    auto whole = Own(CSld32Image::ConvertFrom(noise.Get()));
    ASSERT_EQ(CSld32Image::kModeWhole, whole->Mode());
    // A row is 300 × 4 = 1200 bytes, already a multiple of eight, and 300 rows make 360000. That
    // is more than one slice holds, so the data is split into several records.
    EXPECT_EQ(360000u, UncompressedSize(*whole));
    EXPECT_EQ(6u, Records(*whole)) << "five full slices and the rest";
    ExpectSameSldPicture(*whole, *noise, "whole");

    // Rows of 8 pixels make both forms 256 bytes; noise stores both as they are, so the sizes tie.
    auto tie = Own(CSld32Image::ConvertFrom(Noise(8, 8, 4).Get()));
    // On equal sizes the channel form is taken, so the comparison that picks the form has to treat
    // a tie this way.
    EXPECT_EQ(CSld32Image::kModeChannels, tie->Mode());
}

TEST(SldImageTest, ThirtyTwoBitAlphaAndTextureFormat)
{
    auto opaque = Own(CSld32Image::ConvertFrom(MakeBgra32(2, 2, [](auto, auto) { return SBgra{1, 1, 1, 255}; }).Get()));
    EXPECT_EQ(0, opaque->AlphaKind());
    EXPECT_EQ(NVyr::kFormatX8R8G8B8, opaque->TextureFormat(NVyr::kForce32Bit));
    // Columns 1 to 3 have alphas 254 to 252, which makes the kind 2 and asks for a format with
    // alpha. The opaque picture above gets the one without.
    auto graded = Own(CSld32Image::ConvertFrom(SmoothSld(4, 4).Get()));
    EXPECT_EQ(2, graded->AlphaKind());
    EXPECT_EQ(NVyr::kFormatA8R8G8B8, graded->TextureFormat(NVyr::kForce32Bit));
}

TEST(SldImageTest, DxtKindsKeepTheirBlocks)
{
    auto source = SmoothSld(8, 8);
    auto packed = Own(CVyrClient::Instance().ConvertSldDxt5Image(source.Get()));
    // An 8 × 8 picture has four blocks of 4 × 4 pixels, and a DXT5 block takes 16 bytes.
    EXPECT_EQ(64u, UncompressedSize(*packed));
    // Decompressing gives back the DXT image and not plain pixels, so the blocks are not encoded a
    // second time.
    auto blocks = Own(static_cast<CDxtImage*>(packed->NewDecompressed()));
    EXPECT_STREQ("IMDXT5  ", std::string(blocks->Tag(), 8).c_str());
    ExpectSameSldPicture(*packed, *blocks, "DXT5");

    // DecompressTo fills an image the caller already has. It must have the same size: 8 × 4 is
    // refused below, and so is 4 × 4 for DXT1.
    auto same = Own(CDxt5Image::Create(8, 8));
    packed->DecompressTo(same.Get());
    EXPECT_EQ(BytesOf(*blocks->Pixels()), BytesOf(*same->Pixels()));
    auto other = Own(CDxt5Image::Create(8, 4));
    EXPECT_EQ(5, CodeOf([&] { packed->DecompressTo(other.Get()); }));
    auto one = Own(CSldDxt1Image::ConvertFrom(source.Get()));
    EXPECT_EQ(5, CodeOf([&] { one->DecompressTo(Own(CDxt1Image::Create(4, 4)).Get()); }));
}

TEST(SldImageTest, HighColourDecompressesIntoAnyPartner)
{
    auto source = SmoothSld(5, 3);
    auto packed = Own(CSld4444Image::ConvertFrom(source.Get(), 0));
    auto standard = Own(CBgra4444Image::Create(5, 3));
    packed->DecompressTo(standard.Get());
    ExpectSameSldPicture(*standard, *packed, "standard");
    // Five pixels take 10 bytes, which Create pads to 16, but this target has a pitch of 12 and
    // its rows reversed. The rows therefore have to be placed one at a time by the target's own
    // layout.
    std::uint8_t memory[3 * 12] = {};
    auto bottomUp = Own(CBgra4444Image::CreateOverMemory(5, 3, 12, 1, memory, sizeof memory));
    packed->DecompressTo(bottomUp.Get());
    ExpectSameSldPicture(*bottomUp, *packed, "bottom-up");
    EXPECT_EQ(5, CodeOf([&] { packed->DecompressTo(Own(CBgra4444Image::Create(5, 4)).Get()); }));
}

TEST(SldImageTest, PalettisedKindsAndTheirAlpha)
{
    // The alphas of the palette and the kind expected from them, by the same rule as for pixels. A
    // palette with no entries counts as opaque.
    const std::pair<std::vector<std::uint8_t>, int> cases[] = {{{255}, 0}, {{0, 255}, 1}, {{128}, 2}, {{}, 0}};
    for (const auto& [alphas, kind] : cases)
    {
        auto palette = PaletteWithAlphas(alphas);
        auto indices = Own(CPal8Image::Create(3, 2, palette.Get()));
        indices->Clear();
        auto packed = Own(CVyrClient::Instance().ConvertSld8Image(indices.Get(), 0, 0));
        EXPECT_EQ(kind, packed->AlphaKind()) << alphas.size();
        EXPECT_EQ(0, packed->NoOwnPalette());
    }
    auto quantised = Own(CSld8Image::ConvertFrom(SmoothSld(9, 3).Get()));
    // Nine indices of one byte are padded to 16, times three rows.
    EXPECT_EQ(16u * 3, UncompressedSize(*quantised));
    // The picture is reduced to a palette twice, once on each side, so this also needs the
    // reduction to give the same result for the same input.
    ExpectSameSldPicture(*quantised, *Own(CPal8Image::ConvertFrom(SmoothSld(9, 3).Get())), "quantised");
    EXPECT_EQ(NVyr::kFormatP8, quantised->TextureFormat(0));
}

TEST(SldImageTest, ATileWithoutItsPaletteShowsGreyUntilGivenOne)
{
    auto palette = PaletteWithAlphas({255, 255});
    auto indices = Own(CPal8Image::Create(2, 1, palette.Get()));
    indices->WritableData()[0] = 1;
    indices->WritableData()[1] = 0;
    auto packed = Own(CSld8Image::ConvertFrom(indices.Get()));
    CBufferStream writer(0, CBufferStream::kDefaultGrowBy);
    // With these flags the palette is left out of the stored image, and the image read back
    // reports that it has none of its own.
    packed->SerializeWithFlags(writer, 1, 1);
    auto bytes = Own(writer.Detach());
    // The image is made empty and filled by Serialize here, without the registry.
    auto read = Own(static_cast<CSld8Image*>(CSld8Image::CreateEmpty()));
    CBufferStream reader(bytes.Get());
    read->Serialize(reader, 0);
    EXPECT_EQ(1, read->NoOwnPalette());
    auto grey = Own(read->NewBgra32());
    // Without a palette the index itself becomes the grey level, with full alpha: index 1 gives
    // (1, 1, 1, 255).
    EXPECT_EQ((SBgra{1, 1, 1, 255}), PixelAt(*grey, 0, 0));
    read->SetPalette(palette.Get());
    EXPECT_EQ(0, read->NoOwnPalette());
    EXPECT_EQ((SBgra{10, 20, 30, 255}), PixelAt(*Own(read->NewBgra32()), 0, 0));
    EXPECT_EQ(14, CodeOf([&] { read->SetPalette(nullptr); }));
}

TEST(SldImageTest, EveryKindStoresAndReadsBack)
{
    // Neither side is a multiple of four, so the DXT kinds need 3 × 2 blocks, some of them only
    // partly covered by the picture.
    auto source = SmoothSld(9, 5);
    const CRef<CImageBase> images[] = {
        Own<CImageBase>(CSldDxt1Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSldDxt3Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSldDxt5Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSld565Image::ConvertFrom(source.Get(), 1)),
        Own<CImageBase>(CSld4444Image::ConvertFrom(source.Get(), 3)),
        Own<CImageBase>(CSld1555Image::ConvertFrom(source.Get(), 2)),
        Own<CImageBase>(CSld32Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSld8Image::ConvertFrom(source.Get())),
    };
    for (const auto& image : images)
    {
        const std::string tag(image->Tag(), 8);
        auto buffer = BufferOf(Stored(*image));
        CBufferStream stream(buffer.Get());
        auto read = Own(CTagRegistry::Library().ReadImage(stream));
        EXPECT_EQ(tag, std::string(read->Tag(), 8));
        ExpectSameSldPicture(*image, *read, tag.c_str());

        // A copy of the same kind shares the data; Assign rebuilds from another kind.
        auto same = Own(CTagRegistry::Library().CreateFrom(image->Tag(), image.Get(), nullptr));
        // Compares pointers and not contents: both images hold the very same buffer.
        EXPECT_EQ(static_cast<CCompressedImage&>(*image).Pixels(), static_cast<CCompressedImage&>(*same).Pixels())
            << tag;
        same->Assign(read.Get());
        EXPECT_EQ(5, CodeOf([&] { same->Assign(SmoothSld(2, 2).Get()); })) << tag;
    }
}

// The data must decompress to exactly the partner's size, or the decoding would read or write outside it.
TEST(SldImageTest, StoredDataOfTheWrongSizeIsRefused)
{
    auto image = Own(CSld565Image::ConvertFrom(SmoothSld(3, 2).Get(), 0));
    // After the eight bytes of the tag come the width at 8 and the height at 12, lowest byte
    // first, so changing one byte is enough to change a size.
    Bytes stored = Stored(*image);
    Bytes wider = stored;
    wider[8] = 4; // width 4 needs the same 16 bytes: accepted
    Bytes taller = stored;
    taller[12] = 3; // three rows need 24
    auto ok = BufferOf(wider);
    CBufferStream okStream(ok.Get());
    EXPECT_NO_THROW(Own(CTagRegistry::Library().ReadImage(okStream)));
    auto bad = BufferOf(taller);
    CBufferStream badStream(bad.Get());
    // The header now asks for 24 bytes and the records give 16. Reading fails with 3, before any
    // pixel is asked for.
    EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(badStream)); }));

    auto whole = Own(CSld32Image::ConvertFrom(Noise(4, 4, 9).Get()));
    Bytes modes = Stored(*whole);
    modes[8] = 1; // no such form
    auto damaged = BufferOf(modes);
    CBufferStream modeStream(damaged.Get());
    EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(modeStream)); }));
}

TEST(SldImageTest, ATilerOverAPalettisedSldImageWritesBack)
{
    auto palette = PaletteWithAlphas({255, 255, 255});
    auto indices = Own(CPal8Image::Create(4, 4, palette.Get()));
    indices->Clear();
    auto packed = Own(CSld8Image::ConvertFrom(indices.Get()));
    {
        // The braces matter: the change is written back when the tiler goes away. The part is
        // declared after it and is therefore released first.
        CRef<CImageTiler> tiler(new CImageTiler(packed.Get()));
        auto part = Own(static_cast<CPal8Image*>(tiler->GetPartForWriting({1, 1, 3, 3})));
        EXPECT_STREQ("IMPAL8  ", std::string(part->Tag(), 8).c_str());
        // Pixel (0, 0) of the part is (1, 1) of the whole image.
        part->WritableData()[0] = 2;
    }
    auto after = Own(packed->NewDecompressed());
    // Four indices are padded to a pitch of 8, so (1, 1) is at byte 8 + 1.
    EXPECT_EQ(2, after->Data()[8 + 1]);
}
