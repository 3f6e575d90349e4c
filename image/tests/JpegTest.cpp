/*
 * Exercises the JPEG image kinds, the file resource and the codec below them by coding small
 * generated pictures and decoding them again. Lossy results are compared within a tolerance, while
 * tests about quality or sharing compare coded bytes or buffer pointers exactly. Several tests
 * patch single bytes of a valid stream or stored image, so they depend on the offsets of the frame
 * header and of the stored layout. Refusals are checked by error code, and each damaged input is
 * meant to break one rule at a time.
 */
#include "Bgr24Image.h"
#include "BmpResource.h"
#include "JpegCodec.h"
#include "JpegImages.h"
#include "JpgResource.h"
#include "TagRegistry.h"
#include "TempFolder.h"
#include "VyrClient.h"
#include "VyrTestSupport.h"

#include <cstdlib>
#include <fstream>

namespace
{
// Gradients that change by at most three levels from pixel to pixel, so that lossy coding stays
// within a narrow tolerance. Callers must keep the picture small: blue is 40 + 3x and passes 255
// from x = 72 on, where the cast would wrap and put a hard edge into the picture.
CRef<CBgra32Image> Smooth(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255)
{
    return MakeBgra32(
        w, h,
        [=](std::uint32_t x, std::uint32_t y) {
            return SBgra{std::uint8_t(40 + x * 3), std::uint8_t(90 + y * 2), std::uint8_t(160 - x - y), alpha};
        });
}

// Gives the largest difference found in a single channel, not a sum or an average, so one bad
// pixel is enough to fail a test. The loops run over the size of the first image, so the second
// must be at least as large.
int MaxDifference(const CBgra32Image& a, const CBgra32Image& b, bool withAlpha)
{
    int worst = 0;
    for (std::uint32_t y = 0; y < a.Height(); ++y)
        for (std::uint32_t x = 0; x < a.Width(); ++x)
        {
            const SBgra p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            worst = std::max({worst, std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r),
                              withAlpha ? std::abs(p.a - q.a) : 0});
        }
    return worst;
}

// The sampling factors of each component, read from the frame header (SOF0) as the JPEG layout gives it.
std::vector<int> SamplingFactors(const CBuffer& stream)
{
    const Bytes bytes = BytesOf(stream);
    // The scan starts behind the two bytes of the start marker. From the 0xFF of the frame marker,
    // the component count is 9 bytes on and the component records begin at 10.
    for (std::size_t i = 2; i + 10 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0)
        {
            std::vector<int> factors;
            const int components = bytes[i + 9];
            // Each record has three bytes: identifier, sampling factors, quantisation table. The
            // middle one packs the horizontal factor into the high four bits and the vertical into
            // the low four, so 0x22 means 2 × 2 and 0x11 means 1 × 1.
            for (int c = 0; c < components; ++c)
                factors.push_back(bytes[i + 10 + 3 * c + 1]);
            return factors;
        }
    return {};
}

// Gives the reference bytes for a quality. Tests compare whole streams with it, which works
// because coding the same picture at the same quality has to give the same bytes.
Bytes Coded(CImageBase& image, std::uint32_t quality)
{
    auto resource = Own(CJpgResource::FromImage(&image, quality));
    return BytesOf(*resource->FileData());
}

// The stream with the frame header's height and width (big-endian, after the length and the precision) changed.
Bytes WithFrameSize(Bytes stream, std::uint32_t width, std::uint32_t height)
{
    for (std::size_t i = 2; i + 9 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xC0)
        {
            // A width of 1000 is 0x03E8 and is written as 3, then 232. The coded data behind the
            // header stays as it was, so the header alone makes the new claim.
            stream[i + 5] = std::uint8_t(height >> 8), stream[i + 6] = std::uint8_t(height);
            stream[i + 7] = std::uint8_t(width >> 8), stream[i + 8] = std::uint8_t(width);
            return stream;
        }
    ADD_FAILURE() << "no frame header";
    return stream;
}
} // namespace

// A damaged frame header can claim a size its data cannot hold; the decoder would make up the rest, a picture of
// gigabytes from some hundred bytes. Each block of a Huffman-coded stream takes a bit at least: with 4:2:0
// sampling, 16 × 16 pixels are 6 blocks, so a stream of n bytes holds at most 8n / 6 × 256 pixels. Beyond
// 8192 × 8192 no stream is taken.
TEST(JpegTest, AFrameSizeItsDataCannotHoldIsRefused)
{
    const Bytes small = Coded(*Smooth(16, 16), 80);
    // The rows below count on a short stream. Under 1000 bytes, the bound is less than 8000 / 6 ×
    // 256, about 341,000 pixels, so the million pixels of the 1000 × 1000 row must be refused.
    ASSERT_LT(small.size(), 1000u);
    const struct
    {
        std::uint32_t width, height;
        std::size_t padding;
        // The expected error code; -1 marks a row that has to be accepted.
        int code;
    } cases[] = {
        {16384, 16384, 0, 3},
        {1000, 1000, 0, 3},
        // 128 × 128 is 384 blocks, which fewer than 100 bytes could hold.
        {128, 128, 0, -1},
        // Bytes enough for the blocks, but past the ceiling.
        {8200, 8192, 400000, 3},
        {8192, 8192, 400000, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Bytes file = WithFrameSize(small, c.width, c.height);
        // Zeros behind the stream raise only the byte count. The 8200 × 8192 picture has 513 × 512
        // × 6 blocks, which need 196,992 bytes at one bit each; 400,000 more cover that, so this
        // refusal can come only from the ceiling.
        file.resize(file.size() + c.padding, 0);
        const int code = CodeOf([&] { Own(CJpgResource::FromMemory(file.data(), std::uint32_t(file.size()))); });
        EXPECT_EQ(c.code, code);
        // An accepted file must still report the patched width, which shows that the changed
        // header was the one read.
        if (c.code == -1)
            EXPECT_EQ(c.width, NJpeg::ReadParameters(file.data(), std::uint32_t(file.size())).width);
    }
}

TEST(JpegTest, ColourStreamsAreYCbCrWithOneChromaSampleForFourLuma)
{
    auto source = Smooth(32, 16);
    auto image = Own(CJpg24Image::ConvertFrom(source.Get(), 90));
    EXPECT_EQ(90u, image->Quality());
    const NJpeg::SParameters p = NJpeg::ReadParameters(image->Pixels()->Data(), image->Pixels()->Size());
    EXPECT_EQ(32u, p.width);
    EXPECT_EQ(16u, p.height);
    EXPECT_EQ(3, p.components);
    EXPECT_EQ((std::vector<int>{0x22, 0x11, 0x11}), SamplingFactors(*image->Pixels()));
    // Alpha is left out, as a three-component stream has no place for it. The tolerance of 8
    // allows for quantisation and for the shared chroma samples.
    EXPECT_LE(MaxDifference(*source, *Own(image->NewBgra32()), false), 8);
}

TEST(JpegTest, FourChannelStreamsCarryAlphaAtFullResolution)
{
    auto source = MakeBgra32(24, 16,
                             [](std::uint32_t x, std::uint32_t y) {
                                 // Alpha runs from 0 to 230 over the 24 columns without wrapping,
                                 // so a lost or constant alpha channel would go far past the
                                 // tolerance of 8.
                                 return SBgra{std::uint8_t(40 + x * 3), std::uint8_t(90 + y * 2),
                                              std::uint8_t(160 - x - y), std::uint8_t(x * 10)};
                             });
    auto image = Own(CVyrClient::Instance().ConvertJpg32Image(source.Get(), 95));
    EXPECT_EQ(4, NJpeg::ReadParameters(image->Pixels()->Data(), image->Pixels()->Size()).components);
    EXPECT_EQ((std::vector<int>{0x22, 0x11, 0x11, 0x22}), SamplingFactors(*image->Pixels()));
    EXPECT_LE(MaxDifference(*source, *Own(image->NewBgra32()), true), 8);
    EXPECT_EQ(2, image->AlphaKind());
}

TEST(JpegTest, TwentyFourAndThirtyTwoBitDecodingAgree)
{
    // The temporary picture lives until the end of the full expression, long enough for the
    // conversion to read it through the raw pointer. Neither 13 nor 7 is a multiple of the
    // 16-pixel coding unit, so the decoder also has to cut off partial blocks.
    auto image = Own(CJpg24Image::ConvertFrom(Smooth(13, 7).Get(), 70));
    auto wide = Own(image->NewBgra32());
    auto narrow = Own(image->ConvertToBgr24());
    for (std::uint32_t y = 0; y < 7; ++y)
        for (std::uint32_t x = 0; x < 13; ++x)
        {
            const std::uint8_t* n = narrow->Data() + y * narrow->Pitch() + x * 3;
            const SBgra w = PixelAt(*wide, x, y);
            EXPECT_EQ((SBgra{n[0], n[1], n[2], 255}), w) << x << "," << y;
        }
    auto viaConversion = Own(CBgr24Image::ConvertFrom(image.Get()));
    // Just the 13 × 3 = 39 picture bytes of each row are compared. Bytes between them and the
    // pitch are padding and carry no picture.
    for (std::uint32_t y = 0; y < 7; ++y)
        EXPECT_EQ(0, std::memcmp(narrow->Data() + y * narrow->Pitch(),
                                 viaConversion->Data() + y * viaConversion->Pitch(), 13 * 3));
}

TEST(JpegTest, BinaryAlphaRoundsAtHalf)
{
    // 127 and 128 lie on either side of the cut. The whole picture has one alpha value, and its 45
    // pixels don't fill a whole number of mask bytes, so the last, partly used byte is checked as
    // well.
    for (auto [alpha, expected] : {std::pair{127, 0}, std::pair{128, 255}, std::pair{0, 0}, std::pair{255, 255}})
    {
        auto image = Own(CJpg24A1Image::ConvertFrom(Smooth(9, 5, std::uint8_t(alpha)).Get(), 80));
        auto out = Own(image->NewBgra32());
        for (std::uint32_t y = 0; y < 5; ++y)
            for (std::uint32_t x = 0; x < 9; ++x)
                ASSERT_EQ(expected, PixelAt(*out, x, y).a) << alpha;
    }
}

TEST(JpegTest, QualityFromTemplates)
{
    auto source = Smooth(16, 16);
    auto q30 = Own(CJpg32Image::ConvertFrom(source.Get(), 30));
    // A template that has a quality hands it on: the result must match a direct coding at 30 byte
    // for byte. The plain 32-bit template further down has none, and the default of 80 applies.
    auto like32 = Own(CVyrClient::Instance().CreateJpgResourceFrom(source.Get(), q30.Get()));
    EXPECT_EQ(Coded(*source, 30), BytesOf(*like32->FileData()));
    auto plain = Own(CVyrClient::Instance().CreateJpgResourceFrom(source.Get(), source.Get()));
    EXPECT_EQ(Coded(*source, 80), BytesOf(*plain->FileData()));
    // Guards the two comparisons above. If both qualities gave the same bytes, those would pass
    // whatever quality had been used.
    EXPECT_NE(Coded(*source, 30), Coded(*source, 80));

    // A template of the very kind being made passes nothing on.
    EXPECT_EQ(30u, Own(CJpg24Image::ConvertLike(source.Get(), q30.Get()))->Quality());
    EXPECT_EQ(80u, Own(CJpg32Image::ConvertLike(source.Get(), q30.Get()))->Quality());
    EXPECT_EQ(30u, Own(CJpg24A1Image::ConvertLike(source.Get(), q30.Get()))->Quality());
    EXPECT_EQ(80u, Own(CJpg24Image::ConvertLike(source.Get(), nullptr))->Quality());
}

TEST(JpegTest, AssignSharesTheSameKindAndRecodesOthers)
{
    auto source = Smooth(8, 8);
    auto q30 = Own(CJpg32Image::ConvertFrom(source.Get(), 30));
    auto target = Own(CJpg32Image::ConvertFrom(source.Get(), 60));
    target->Assign(q30.Get());
    // The same buffer, not equal bytes: assigning from the same kind takes over the coded stream
    // without decoding it, and the quality of 30 comes along with it.
    EXPECT_EQ(q30->Pixels(), target->Pixels());
    EXPECT_EQ(30u, target->Quality());
    // A picture of another kind has to be coded, and that happens at the default 80, not at the 30
    // the target had just taken over.
    target->Assign(source.Get());
    EXPECT_EQ(80u, target->Quality());
    // Assignment doesn't resize. A 4 × 4 source for an 8 × 8 target gives code 5, and null gives
    // 14.
    EXPECT_EQ(5, CodeOf([&] { target->Assign(Smooth(4, 4).Get()); }));
    EXPECT_EQ(14, CodeOf([&] { target->Assign(nullptr); }));
}

TEST(JpegTest, FilesKeepTheirBytesAndTheirStreamsReportQuality100)
{
    CTempFolder folder("vyr_jpeg");
    const Bytes coded = Coded(*Smooth(20, 10), 55);
    const auto path = folder.Path() / "photo.jpg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(coded.data()), std::streamsize(coded.size()));

    auto resource = Own(CVyrClient::Instance().CreateJpgResource(path.c_str()));
    EXPECT_EQ(20u, resource->Width());
    const auto saved = folder.Path() / "copy.jpg";
    resource->SaveFile(saved.c_str());
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(coded, Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

    // The image is laid over the resource's own buffer, as the pointer check below shows. The
    // bytes were coded at 55, yet the image reports 100.
    auto stream = Own(CJpg24Image::OverStream(resource->FileData()));
    EXPECT_EQ(100u, stream->Quality());
    EXPECT_EQ(resource->FileData(), stream->Pixels());

    // To 32 bits and back is coded anew at 80.
    auto wide = Own(resource->NewBgra32());
    auto again = Own(CVyrClient::Instance().CreateJpgResourceData(coded.data(), std::uint32_t(coded.size())));
    again->Assign(wide.Get());
    EXPECT_NE(coded, BytesOf(*again->FileData()));
    EXPECT_EQ(Coded(*wide, 80), BytesOf(*again->FileData()));
}

TEST(JpegTest, BytesThatAreNoJpegAreRefused)
{
    auto bmp = Own(CBmpResource::FromImage(Smooth(2, 2).Get(), nullptr));
    const Bytes bytes = BytesOf(*bmp->FileData());
    EXPECT_EQ(3, CodeOf([&] { Own(CJpgResource::FromMemory(bytes.data(), std::uint32_t(bytes.size()))); }));
    // A start marker followed at once by the end marker: it opens like a JPEG but has no frame, so
    // there is no size to read.
    const Bytes empty = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(3, CodeOf([&] { Own(CJpgResource::FromMemory(empty.data(), 4)); }));
    // libjpeg's errors come back as code 4, never as the end of the process.
    std::uint8_t out[16];
    // The two rows of 6 bytes fit into the 16 of the output buffer, so only the stream can be the
    // cause of the error.
    EXPECT_EQ(4, CodeOf([&] { NJpeg::Decode(empty.data(), 4, NJpeg::ELayout::Bgr, out, 6, 2, 2); }));
    const Bytes good = Coded(*Smooth(2, 2), 80);
    // The stream holds 2 × 2 pixels but 3 × 1 are asked for. The sizes must agree exactly; that 9
    // bytes would fit the buffer doesn't help.
    EXPECT_EQ(
        5, CodeOf([&] { NJpeg::Decode(good.data(), std::uint32_t(good.size()), NJpeg::ELayout::Bgr, out, 9, 3, 1); }));
}

TEST(JpegTest, StoredImagesReadBackAndLyingChunksAreRefused)
{
    auto source = Smooth(12, 6, 200);
    const CRef<CImageBase> images[] = {Own<CImageBase>(CJpg24Image::ConvertFrom(source.Get(), 80)),
                                       Own<CImageBase>(CJpg32Image::ConvertFrom(source.Get(), 80)),
                                       Own<CImageBase>(CJpg24A1Image::ConvertFrom(source.Get(), 80)),
                                       Own<CImageBase>(CJpgResource::FromImage(source.Get(), 80))};
    for (const auto& image : images)
    {
        const Bytes stored = Stored(*image);
        auto buffer = BufferOf(stored);
        CBufferStream stream(buffer.Get());
        auto read = Own(CTagRegistry::Library().ReadImage(stream));
        // No tolerance here: the coded stream itself is stored, so both images decode the same
        // bytes and must agree exactly, alpha included.
        EXPECT_EQ(0, MaxDifference(*Own(image->NewBgra32()), *Own(read->NewBgra32()), true)) << image->Tag();

        // A width that is not the stream's.
        Bytes lying = stored;
        // The 8-byte tag comes first. In the resource the width follows directly, while the other
        // kinds have four more bytes before it. Numbers are stored low byte first, so writing 13
        // to that byte turns the width of 12 into 13.
        const std::size_t widthAt = NVyr::SameTag(image->Tag(), "JPGRES  ") ? 8 : 12;
        lying[widthAt] = 13;
        auto bad = BufferOf(lying);
        CBufferStream in(bad.Get());
        EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(in)); })) << image->Tag();
    }
}

TEST(JpegTest, AMaskImageRefusesAStreamLengthOrMaskThatDoesNotFit)
{
    auto image = Own(CJpg24A1Image::ConvertFrom(Smooth(12, 6, 200).Get(), 80));
    const Bytes stored = Stored(*image);
    // Behind the tag and 16 bytes of fields comes the data: the length of the JPEG stream in four
    // bytes, the stream, then the mask.
    const std::size_t dataAt = 8 + 16;
    const std::uint32_t n = U32At(stored, dataAt);

    Bytes tooLong = stored;
    // The highest byte of the length, which now claims more than two thousand million bytes.
    tooLong[dataAt + 3] = 0x7F;
    // The mask of a 6 × 6 picture in place of the 12 × 6 one: fewer bits than pixels.
    auto smallMask = Own(CJpg24A1Image::ConvertFrom(Smooth(6, 6, 200).Get(), 80));
    const Bytes other = BytesOf(*smallMask->Pixels());
    Bytes shortMask(stored.begin(), stored.begin() + std::ptrdiff_t(dataAt + 4 + n));
    // Skips the other image's length and stream and appends just its mask. That has 36 bits, where
    // 12 × 6 pixels need 72.
    shortMask.insert(shortMask.end(), other.begin() + 4 + U32At(other, 0), other.end());
    const std::uint32_t m = std::uint32_t(shortMask.size() - dataAt);
    // The last field before the data holds its total size and must follow the shorter mask. Left
    // as it was, the image could be refused for a wrong size and the mask check would go untested.
    for (int i = 0; i < 4; ++i)
        shortMask[8 + 12 + std::size_t(i)] = std::uint8_t(m >> (8 * i));
    for (const Bytes& bytes : {tooLong, shortMask})
    {
        auto buffer = BufferOf(bytes);
        CBufferStream stream(buffer.Get());
        EXPECT_EQ(3, CodeOf([&] { Own(CTagRegistry::Library().ReadImage(stream)); }));
    }
}
