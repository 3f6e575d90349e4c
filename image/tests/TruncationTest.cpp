/*
 * Stores objects of many kinds, then feeds their readers damaged copies and expects error code 3.
 * One helper does the cutting: it first proves that the whole bytes read, then tries each shorter
 * length through a reader function supplied by the test. Further tests write image bodies by hand
 * to check stored numbers that contradict each other. Two tests also verify that a refused read
 * into an existing object leaves its old contents in place.
 */
#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra4444Image.h"
#include "BgraPalette.h"
#include "BitfieldImage.h"
#include "BmpResource.h"
#include "DxtImage.h"
#include "JpegImages.h"
#include "JpgResource.h"
#include "MipMapContainer.h"
#include "Pal8Image.h"
#include "SldImages.h"
#include "TagRegistry.h"
#include "TgaResource.h"
#include "TiledImage.h"
#include "VyrClient.h"
#include "VyrResource.h"
#include "VyrTestSupport.h"

#include <functional>

// A file cut short anywhere is refused with code 3 and nothing is read past its end: each cut copy lies in a
// buffer of exactly its size, so a read beyond it is a read beyond the allocation.

namespace
{
CRef<CBgra32Image> Sample(std::uint32_t w, std::uint32_t h)
{
    return MakeBgra32(w, h,
                      [](std::uint32_t x, std::uint32_t y) {
                          return SBgra{std::uint8_t(x), std::uint8_t(y), 7, 200};
                      });
}

void ExpectEveryCutRefused(const Bytes& full, const std::function<void(CBuffer*)>& read, const char* what)
{
    // The uncut bytes must read first; otherwise a reader that refuses everything would pass the
    // loop.
    ASSERT_NO_THROW(read(BufferOf(full).Get())) << what << " reads whole";
    // Lengths run from 0, an empty buffer, to one byte short of the whole.
    for (std::size_t cut = 0; cut < full.size(); ++cut)
    {
        auto buffer = BufferOf(Bytes(full.begin(), full.begin() + cut));
        ASSERT_EQ(3, CodeOf([&] { read(buffer.Get()); })) << what << " cut at " << cut << " of " << full.size();
    }
}

// The object read is released at once, since only success or the error code matters here. Tiled
// images and mipmap containers go through ReadObject instead.
void ReadImageFrom(CBuffer* buffer)
{
    CBufferStream stream(buffer);
    Own(CTagRegistry::Library().ReadImage(stream));
}

void ReadObjectFrom(CBuffer* buffer)
{
    CBufferStream stream(buffer);
    Own(CTagRegistry::Library().ReadObject(stream));
}
} // namespace

TEST(TruncationTest, EveryPlainImageKind)
{
    auto source = Sample(3, 2);
    // The last entry is a window on columns 1 and 2 of the three-column source, so a partial image
    // goes through the cuts as well.
    const std::vector<CRef<CImageBase>> images = {source,
                                                  Own<CImageBase>(CBgr24Image::ConvertFrom(source.Get())),
                                                  Own<CImageBase>(CBgra1555Image::ConvertFrom(source.Get(), 0)),
                                                  Own<CImageBase>(CBgra4444Image::ConvertFrom(source.Get(), 0)),
                                                  Own<CImageBase>(CBgr565Image::ConvertFrom(source.Get(), 0)),
                                                  Own<CImageBase>(source->SubImage({1, 0, 3, 2}))};
    for (const auto& image : images)
        ExpectEveryCutRefused(Stored(*image), ReadImageFrom, std::string(image->Tag(), 8).c_str());
}

TEST(TruncationTest, EveryOtherImageKind)
{
    // 9 × 5 is no multiple of the 4 × 4 blocks that DXT uses, so those images need 3 × 2 blocks
    // with partly filled edges.
    auto source = Sample(9, 5);
    const std::vector<CRef<CImageBase>> images = {
        Own<CImageBase>(CPal8Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CBitfieldImage::ConvertFrom(source.Get())),
        Own<CImageBase>(CDxt1Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CDxt5Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSldDxt3Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSld565Image::ConvertFrom(source.Get(), 0)),
        Own<CImageBase>(CSld32Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CSld8Image::ConvertFrom(source.Get())),
        Own<CImageBase>(CJpg24Image::ConvertFrom(source.Get(), 80)),
        Own<CImageBase>(CJpg32Image::ConvertFrom(source.Get(), 80)),
        Own<CImageBase>(CJpg24A1Image::ConvertFrom(source.Get(), 80)),
        Own<CImageBase>(CBmpResource::FromImage(source.Get(), nullptr)),
        Own<CImageBase>(CTgaResource::FromImage(source.Get())),
        Own<CImageBase>(CJpgResource::FromImage(source.Get(), 80)),
    };
    for (const auto& image : images)
        ExpectEveryCutRefused(Stored(*image), ReadImageFrom, std::string(image->Tag(), 8).c_str());
}

TEST(TruncationTest, TiledImage)
{
    auto tiled = Own(CTiledImage::Build({8, 3}, Own(CPal8Image::ConvertFrom(Sample(20, 6).Get())).Get()));
    ExpectEveryCutRefused(Stored(*tiled), ReadObjectFrom, "TILEDIM ");
}

TEST(TruncationTest, PaletteLeavesItsEntriesOnRefusal)
{
    const std::uint8_t entries[] = {1, 2, 3, 4, 5, 6, 7, 8};
    CBgraPalette stored(entries, 2, 1);
    const Bytes full = Stored(stored);
    // Serialize on an existing object reads only the body, so the eight tag bytes are dropped
    // first.
    const Bytes body(full.begin() + 8, full.end());
    const std::uint8_t old[] = {9, 9, 9, 9};
    ExpectEveryCutRefused(
        body,
        [&](CBuffer* buffer)
        {
            // A fresh palette for each cut, holding one old entry. The stored one has two, so a
            // reader that set the count or copied entries before checking the length would be
            // caught below.
            CRef<CBgraPalette> palette(new CBgraPalette(old, 1, 1));
            CBufferStream stream(buffer);
            try
            {
                palette->Serialize(stream, 0);
            }
            catch (IVyrException*)
            {
                EXPECT_EQ(1u, palette->EntryCount());
                EXPECT_EQ(9, palette->Entries()[0]);
                // Passed on so that CodeOf sees the code and releases the exception.
                throw;
            }
        },
        "BGRAPAL8");
}

TEST(TruncationTest, MipMapContainer)
{
    auto container = Own(CMipMapContainer::Build({12, 1, 0}, Sample(4, 2).Get()));
    ExpectEveryCutRefused(Stored(*container), ReadObjectFrom, "MIPMCONT");
}

TEST(TruncationTest, ResourceFileWithUserData)
{
    auto resource = Own(CVyrClient::Instance().ResourceFromImage(Sample(2, 2).Get()));
    resource->SetUserData("abc", 3);
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    resource->Serialize(stream, 1);
    const Bytes file = BytesOf(*Own(stream.Detach()));
    ExpectEveryCutRefused(
        file, [](CBuffer* buffer) { Own(CVyrResource::Read(buffer)); }, "VYRRF");
    // The same cuts through the client's pointer and length. Here the bytes after the cut are
    // still in memory, so this loop checks the error code but not reads past the end.
    for (std::size_t cut = 0; cut < file.size(); ++cut)
        ASSERT_EQ(3, CodeOf([&] { CVyrClient::Instance().LoadResourceData(file.data(), std::uint32_t(cut)); })) << cut;
}

namespace
{
// The body of a 2 × 2 32-bit image with the given fields, written by hand.
Bytes Body(std::uint32_t bytesPerPixel, std::uint32_t pitch, std::uint32_t n, std::uint32_t width = 2,
           std::uint32_t height = 2, const char* tag = "IMTC32  ")
{
    // The layout is the tag, four 32-bit numbers, N pixel bytes, then width and height. A fitting
    // 2 × 2 body has N = 16 and takes 8 + 16 + 16 + 8 = 48 bytes.
    Bytes bytes;
    PutText(bytes, tag, 8);
    PutU32(bytes, bytesPerPixel);
    PutU32(bytes, pitch);
    PutU32(bytes, 0);
    PutU32(bytes, n);
    bytes.resize(bytes.size() + n, 0x33);
    PutU32(bytes, width);
    PutU32(bytes, height);
    return bytes;
}
} // namespace

// The stored numbers are what every later row walk trusts, so the reader checks them against the tag and N.
TEST(TruncationTest, StoredNumbersMustFitTheTagAndTheBytes)
{
    // A code of -1 stands for a read that succeeds, as CodeOf returns it.
    struct SCase
    {
        Bytes body;
        int code;
        const char* why;
    };
    // A body fits when the pitch covers a row and pitch × (height - 1) + width × bytes per pixel
    // is at most N. The sum needs more than 32 bits: at height 0x40000000 it is 8 × 0x40000000,
    // which would wrap to 0 and seem to fit 16 bytes. With width 0 there are no pixels, so a pitch
    // and N of 0 are accepted at height 5.
    const SCase cases[] = {
        {Body(4, 8, 16), -1, "a fitting body"},
        {Body(4, 12, 20), -1, "N may stop after the last pixel: 12 × 1 + 2 × 4"},
        {Body(4, 12, 19), 3, "N one byte short of the last pixel"},
        {Body(3, 8, 16), 3, "3 bytes per pixel under a 32-bit tag"},
        {Body(2, 8, 16, 2, 2, "IMTC24  "), 3, "2 bytes per pixel under a 24-bit tag"},
        {Body(4, 7, 16), 3, "pitch below width × 4"},
        {Body(4, 8, 15), 3, "N one byte short"},
        {Body(4, 0x80000000u, 16), 3, "a pitch far past N"},
        {Body(4, 8, 16, 2, 0x40000000u), 3, "a height far past N"},
        {Body(4, 0, 0, 0, 5), -1, "no pixels at all"},
        {Body(2, 4, 8, 2, 2, "IMHC565 "), -1, "a fitting 16-bit body"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.code, CodeOf([&] { ReadImageFrom(BufferOf(c.body).Get()); })) << c.why;
}

TEST(TruncationTest, RefusedBodyLeavesTheImageAsItWas)
{
    auto image = Sample(2, 2);
    // The pointer is kept to show that the pixel buffer was not replaced, which equal contents
    // alone would not prove.
    const std::uint8_t* pixels = image->Data();
    const Bytes bad = Body(4, 7, 16);
    auto buffer = BufferOf(Bytes(bad.begin() + 8, bad.end()));
    CBufferStream stream(buffer.Get());
    EXPECT_EQ(3, CodeOf([&] { image->Serialize(stream, 0); }));
    EXPECT_EQ(pixels, image->Data());
    // Still 2 × 4 from the old image, not the 7 of the refused body.
    EXPECT_EQ(8u, image->Pitch());
    EXPECT_EQ(0u, stream.Position());
}
