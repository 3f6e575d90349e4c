/*
 * Tests the library the way the engine uses it: through the entry function, and then through the
 * methods of the one client. Several tests are tables that pair a call with the tag expected of
 * its result, and their loops check tag, size and reference count. Counted objects come back with
 * one reference, which Own takes over and releases at the end of the scope. Memory handed in stays
 * with the test, and images made over it read and write it directly, so it has to outlive them.
 */
#include "Bgr24Image.h"
#include "Bgr565Image.h"
#include "Bgra1555Image.h"
#include "Bgra4444Image.h"
#include "BgraPalette.h"
#include "BmpResource.h"
#include "D3D8Types.h"
#include "DxtImage.h"
#include "HalfScaler.h"
#include "ImageTiler.h"
#include "JpegImages.h"
#include "JpgResource.h"
#include "MipMapContainer.h"
#include "NearestScaler.h"
#include "Pal8Image.h"
#include "PartEnum.h"
#include "SldImages.h"
#include "SldMode.h"
#include "TgaResource.h"
#include "TiledImage.h"
#include "VyrClient.h"
#include "VyrResource.h"
#include "VyrTestSupport.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// Takes the first four characters as they lie in memory, so the number depends on byte order: on a
// little-endian machine "2020" (bytes 32 30 32 30 in hex) becomes 0x30323032. Copying avoids
// reading a char array through an integer pointer.
std::uint32_t TagValue(const char* text)
{
    std::uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

// Tells the box on standard error, where the death test reads it.
class CStderrBoxes : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        // A string_view need not end in a zero, so the lengths are passed to the format. The
        // brackets mark where caption and text end, and the death test's pattern matches them.
        std::fprintf(stderr, "box [%.*s] [%.*s] %u\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data(), type);
        // 1 is IDOK, the answer of a user who pressed the button.
        return 1;
    }
    void DebugOutput(std::string_view) override {}
};

// Static, because the sink is handed over by address and has to stay alive until the process ends.
CStderrBoxes s_stderrBoxes;

void SinkToStderr()
{
    NWin32::SetMessageSink(&s_stderrBoxes);
}
} // namespace

TEST(VyrEntryTest, AcceptedTagsHandOutTheOneClient)
{
    // The three accepted tags differ in their first character alone, and the same pointer must
    // come back for each of them.
    IVyrClient* first = nullptr;
    IVyrClient* second = nullptr;
    EXPECT_EQ(1, VyrInitialize(&first, TagValue("2020")));
    EXPECT_EQ(0x30323032u, TagValue("2020")) << "the engine's tag";
    EXPECT_EQ(1, VyrInitialize(&second, TagValue("1020")));
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    IVyrClient* third = nullptr;
    EXPECT_EQ(1, VyrInitialize(&third, TagValue("0020")));
    EXPECT_EQ(first, third);
}

TEST(VyrEntryDeathTest, OtherTagsEndTheProcessAfterTheBox)
{
    // In this style the child process starts the test program afresh and does not merely fork it,
    // which matters because other tests here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One tag is wrong in its first character and the other in its last, so a comparison of just a
    // part would be caught.
    for (const char* tag : {"3020", "2021"})
    {
        // The statement runs in the child process, so the changed message sink and the exit do not
        // touch this one. The parent checks the exit code and matches the child's standard error
        // against the pattern. The final 16 is the box type, MB_ICONERROR with a plain OK button.
        EXPECT_EXIT(
            {
                SinkToStderr();
                IVyrClient* client = nullptr;
                VyrInitialize(&client, TagValue(tag));
            },
            ::testing::ExitedWithCode(1), "box \\[Version Conflict\\] \\[VYR-Version does not match\\] 16")
            << tag;
    }
}

TEST(ClientTest, SurfaceFormatsGiveImagesOverTheSurfaceMemory)
{
    IVyrClient& client = CVyrClient::Instance();
    // Four rows of 16 bytes. That is exact for four 32-bit pixels and leaves unused bytes at the
    // end of a row for the 24-bit and 16-bit formats, so the pitch has to be taken from the lock
    // and not from the width.
    std::uint8_t memory[4 * 16] = {};
    D3DLOCKED_RECT locked{16, memory};
    struct SCase
    {
        D3DFORMAT format;
        const char* tag;
    };
    // Formats with an unused X channel share the class of their alpha counterpart.
    const SCase cases[] = {
        {D3DFMT_R8G8B8, "IMTC24  "},   {D3DFMT_A8R8G8B8, "IMTC32  "}, {D3DFMT_X8R8G8B8, "IMTC32  "},
        {D3DFMT_R5G6B5, "IMHC565 "},   {D3DFMT_X1R5G5B5, "IMHC1555"}, {D3DFMT_A1R5G5B5, "IMHC1555"},
        {D3DFMT_A4R4G4B4, "IMHC4444"}, {D3DFMT_X4R4G4B4, "IMHC4444"},
    };
    for (const SCase& c : cases)
    {
        D3DSURFACE_DESC desc{};
        desc.Format = c.format;
        desc.Width = 4;
        desc.Height = 4;
        auto image = Own(client.ImageFromSurface(&desc, &locked));
        EXPECT_STREQ(c.tag, std::string(image->Tag(), 8).c_str());
        auto* pixels = static_cast<CPixelImage*>(image.Get());
        // Equal addresses prove that the image lies over the surface and is not a copy.
        EXPECT_EQ(memory, pixels->Data());
        EXPECT_EQ(16u, pixels->Pitch());
        EXPECT_EQ(0, pixels->BottomUp());
        // The size is pitch × height, 16 × 4, whatever the pixel size.
        EXPECT_EQ(64u, pixels->Pixels()->Size());
    }

    D3DSURFACE_DESC desc{};
    desc.Format = D3DFMT_X8R8G8B8;
    desc.Width = 4;
    desc.Height = 4;
    auto image = Own(static_cast<CBgra32Image*>(client.ImageFromSurface(&desc, &locked)));
    SetPixel(*image, 1, 2, {1, 2, 3, 4});
    // Row 2 starts at 32, pixel 1 is 4 bytes further, and red is the third byte of a pixel: offset
    // 38 holds the 3.
    EXPECT_EQ(3, memory[2 * 16 + 4 + 2]) << "a pixel set through the image is set in the surface";
}

TEST(ClientTest, SurfaceErrors)
{
    IVyrClient& client = CVyrClient::Instance();
    std::uint8_t memory[64] = {};
    D3DSURFACE_DESC desc{};
    desc.Width = 2;
    desc.Height = 2;
    // An alpha-only format has no image class here, hence code 10.
    desc.Format = D3DFMT_A8;
    D3DLOCKED_RECT locked{8, memory};
    EXPECT_EQ(10, CodeOf([&] { client.ImageFromSurface(&desc, &locked); }));
    // The format is still the unsupported one, so code 14 shows that the null pointer is noticed
    // first.
    D3DLOCKED_RECT empty{8, nullptr};
    EXPECT_EQ(14, CodeOf([&] { client.ImageFromSurface(&desc, &empty); })) << "before the format is looked at";
}

// A palettised surface reads through a grey palette; a DXT surface's data is its pitch per block row.
TEST(ClientTest, PalettisedAndDxtSurfacesAreImagesOverTheirMemory)
{
    IVyrClient& client = CVyrClient::Instance();
    std::uint8_t memory[64] = {};
    // Index 77 at column 1 of row 0; through the grey palette it must come out as 77 in the three
    // colours, with full alpha.
    memory[1] = 77;
    D3DSURFACE_DESC desc{};
    desc.Width = 2;
    desc.Height = 2;
    desc.Format = D3DFMT_P8;
    D3DLOCKED_RECT locked{8, memory};
    auto indices = Own(client.ImageFromSurface(&desc, &locked));
    ASSERT_STREQ("IMPAL8  ", std::string(indices->Tag(), 8).c_str());
    auto wide = Own(indices->NewBgra32());
    EXPECT_EQ((SBgra{77, 77, 77, 255}), PixelAt(*wide, 1, 0));

    // Height 2 is half a block row: the pitch alone is the data's size.
    desc.Format = D3DFMT_DXT1;
    D3DLOCKED_RECT blocks{8, memory};
    auto dxt = Own(client.ImageFromSurface(&desc, &blocks));
    ASSERT_STREQ("IMDXT1  ", std::string(dxt->Tag(), 8).c_str());
    // Two rows of pixels still take one whole row of 4 × 4 blocks, so the data is 8 × 1 bytes.
    // Neither pitch × height, which is 16, nor a height divided by 4 and rounded down, which is 0,
    // would do.
    EXPECT_EQ(8u, static_cast<CDxtImage&>(*dxt).Pixels()->Size());
    EXPECT_EQ(memory, static_cast<CDxtImage&>(*dxt).Pixels()->Data());
    // The same pitch of 8 was enough for one DXT1 block but is only half a DXT5 block.
    desc.Format = D3DFMT_DXT5;
    D3DLOCKED_RECT short5{8, memory};
    EXPECT_EQ(9, CodeOf([&] { client.ImageFromSurface(&desc, &short5); })) << "a DXT5 block needs 16 bytes";
}

TEST(ClientTest, LockIsReEntrantAndSharedBetweenThreads)
{
    IVyrClient& client = CVyrClient::Instance();
    // Taken twice and released once, so the lock is still held by this thread when the other one
    // asks for it.
    client.Lock();
    client.Lock();
    client.Unlock();
    // Atomic, because this thread reads it while the other may be writing it.
    std::atomic<bool> entered{false};
    std::thread other(
        [&]
        {
            client.Lock();
            entered = true;
            client.Unlock();
        });
    // Gives the other thread time to reach the lock. If it starts late the check below still
    // passes, so a slow machine cannot make the test fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered) << "still held once";
    client.Unlock();
    // Joined before the last check, so that the other thread has certainly got through.
    other.join();
    EXPECT_TRUE(entered);
}

TEST(ClientTest, ScalersAreStaticObjects)
{
    IVyrClient& client = CVyrClient::Instance();
    // The scalers are not counted, so the pointers are compared as they are and not passed to Own.
    EXPECT_EQ(client.BilinearScaler(), client.BilinearScaler());
    EXPECT_EQ(&CNearestScaler::Instance(), client.NearestScaler());
    EXPECT_EQ(&CHalfScaler::Instance(), client.HalfScaler());
}

TEST(ClientTest, SldModeIsOneOrZero)
{
    IVyrClient& client = CVyrClient::Instance();
    // Only 1 switches the mode on; 2 and -1 count as off. The 1 before each of them makes the 0 a
    // real change, and the last step leaves the mode off for later tests.
    for (const auto& [mode, expected] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{1, 1}, std::pair{-1, 0}})
    {
        client.SetSldMode(mode);
        EXPECT_EQ(expected, NVyr::SldMode()) << mode;
    }
}

TEST(ClientTest, PlainImageSlotsMakeTheirClasses)
{
    IVyrClient& client = CVyrClient::Instance();
    // Channels of 0 and 255 survive the loss of bits in the 16-bit formats, which the comparison
    // at the end needs.
    auto source = MakeBgra32(2, 2, [](auto, auto) { return SBgra{255, 0, 255, 255}; });
    std::uint8_t memory[32] = {};
    // The lambdas hold references to the client, the source and the memory, so these have to live
    // as long as the table. The function type returns the base class, which lets methods with
    // different image classes stand in one list.
    const std::vector<std::pair<std::function<CImageBase*()>, const char*>> slots = {
        {[&] { return client.CreateBgra32ImageWithPitch(2, 2, 8); }, "IMTC32  "},
        {[&] { return client.ConvertBgra32Image(source.Get()); }, "IMTC32  "},
        {[&] { return client.CreateBgra32ImageData(2, 2, 8, 0, memory, 32); }, "IMTC32  "},
        {[&] { return client.CreateBgr24ImageWithPitch(2, 2, 8); }, "IMTC24  "},
        {[&] { return client.CreateBgr24Image(2, 2); }, "IMTC24  "},
        {[&] { return client.ConvertBgr24Image(source.Get()); }, "IMTC24  "},
        {[&] { return client.CreateBgr24ImageData(2, 2, 8, 1, memory, 32); }, "IMTC24  "},
        {[&] { return client.CreateBgra1555ImageWithPitch(2, 2, 4); }, "IMHC1555"},
        {[&] { return client.CreateBgra1555Image(2, 2); }, "IMHC1555"},
        {[&] { return client.ConvertBgra1555Image(source.Get(), 2); }, "IMHC1555"},
        {[&] { return client.CreateBgra1555ImageData(2, 2, 4, 0, memory, 32); }, "IMHC1555"},
        {[&] { return client.CreateBgra4444ImageWithPitch(2, 2, 4); }, "IMHC4444"},
        {[&] { return client.CreateBgra4444Image(2, 2); }, "IMHC4444"},
        {[&] { return client.ConvertBgra4444Image(source.Get(), 1); }, "IMHC4444"},
        {[&] { return client.CreateBgra4444ImageData(2, 2, 4, 0, memory, 32); }, "IMHC4444"},
        {[&] { return client.CreateBgr565ImageWithPitch(2, 2, 4); }, "IMHC565 "},
        {[&] { return client.CreateBgr565Image(2, 2); }, "IMHC565 "},
        {[&] { return client.ConvertBgr565Image(source.Get(), 3); }, "IMHC565 "},
        {[&] { return client.CreateBgr565ImageData(2, 2, 4, 0, memory, 32); }, "IMHC565 "},
    };
    for (const auto& [slot, tag] : slots)
    {
        // Each call runs here and not when the table is built, so at most one of these images
        // exists at a time.
        auto image = Own(slot());
        EXPECT_STREQ(tag, std::string(image->Tag(), 8).c_str());
        EXPECT_EQ(1, image->RefCount()) << tag;
        EXPECT_EQ(2u, image->Width()) << tag;
    }
    auto converted = Own(client.ConvertBgr565Image(source.Get(), 2));
    auto back = Own(converted->NewBgra32());
    // Five bits of 31 must widen to 255; a plain shift left by 3 would give 248 and fail here.
    EXPECT_EQ((SBgra{255, 0, 255, 255}), PixelAt(*back, 1, 1));
}

TEST(ClientTest, ContainerSlots)
{
    IVyrClient& client = CVyrClient::Instance();
    auto source = MakeBgra32(4, 4, [](auto, auto) { return SBgra{1, 2, 3, 255}; });
    // The third value limits the levels: a 4 × 4 source could give three, and 2 stops it after 4 ×
    // 4 and 2 × 2.
    const SMipMapParams params{12, 0, 2};
    auto container = Own(client.CreateMipMapContainer(&params, source.Get()));
    EXPECT_EQ(2u, container->LevelCount());
    EXPECT_EQ(14, CodeOf([&] { client.CreateMipMapContainer(nullptr, source.Get()); }));
    auto resource = Own(client.ResourceFromMipMap(container.Get()));
    EXPECT_EQ(1u, resource->Kind());
    auto fromImage = Own(client.ResourceFromImage(source.Get()));
    // With 0 as the third value the chain runs down to one pixel: 4, 2 and 1.
    EXPECT_EQ(3u, Own(fromImage->MipMap({12, 1, 0}))->LevelCount()) << "the whole chain, whatever the mode";
    auto tiler = Own(client.CreateImageTiler(source.Get()));
    EXPECT_EQ(1, tiler->RefCount());
    // The second entry is there for the count; the check below looks at the fourth byte of the
    // first.
    const std::uint8_t entries[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto palette = Own(client.CreateBgraPalette(entries, 2));
    EXPECT_EQ(2u, palette->EntryCount());
    EXPECT_EQ(4, palette->Entries()[3]) << "alpha is kept";
}

// The image kinds and files of the formats library answer "Unsupported imageformat" until it is there.

// Each slot of the formats makes its own class.
TEST(ClientTest, FormatSlotsMakeTheirClasses)
{
    IVyrClient& c = CVyrClient::Instance();
    // Eight by four pixels are two DXT blocks in one row. The factors keep the largest channel
    // values, 7 × 30 = 210 and 3 × 60 = 180, inside a byte.
    auto image = MakeBgra32(8, 4,
                            [](std::uint32_t x, std::uint32_t y) {
                                return SBgra{std::uint8_t(x * 30), std::uint8_t(y * 60), 9, 255};
                            });
    // A borrowed pointer for the table below; the image variable keeps the reference.
    CImageBase* s = image.Get();
    auto grey = Own(c.CreateGreyPalette());
    std::uint8_t memory[64] = {};
    // The tiles are higher than the image, and the tiled image must still report the source's
    // width of 8.
    const STileParams tiles{8, 8};
    // The data sizes follow from the blocks: 2 × 8 = 16 bytes for DXT1 and 2 × 16 = 32 for DXT3
    // and DXT5. The JPEG calls with a null pointer must work as well as those with a quality.
    const std::pair<const char*, std::function<CImageBase*()>> slots[] = {
        {"BMPRES  ", [&] { return c.CreateBmpResourceFrom(s, 0); }},
        {"JPGRES  ", [&] { return c.CreateJpgResourceQuality(s, 50); }},
        {"JPGRES  ", [&] { return c.CreateJpgResourceFrom(s, nullptr); }},
        {"TGARES  ", [&] { return c.CreateTgaResourceFrom(s, 0); }},
        {"IMPAL8  ", [&] { return c.CreatePal8ImageWithPitch(8, 4, 16, grey.Get()); }},
        {"IMPAL8  ", [&] { return c.CreatePal8Image(8, 4, grey.Get()); }},
        {"IMPAL8  ", [&] { return c.ConvertPal8Image(s, 0, 0); }},
        {"IMPAL8  ", [&] { return c.CreatePal8ImageData(8, 4, 8, 0, memory, 64, grey.Get()); }},
        {"IMDXT1  ", [&] { return c.CreateDxt1Image(8, 4); }},
        {"IMDXT1  ", [&] { return c.ConvertDxt1Image(s); }},
        {"IMDXT1  ", [&] { return c.CreateDxt1ImageData(8, 4, memory, 16); }},
        {"IMDXT3  ", [&] { return c.CreateDxt3Image(8, 4); }},
        {"IMDXT3  ", [&] { return c.ConvertDxt3Image(s); }},
        {"IMDXT3  ", [&] { return c.CreateDxt3ImageData(8, 4, memory, 32); }},
        {"IMDXT5  ", [&] { return c.CreateDxt5Image(8, 4); }},
        {"IMDXT5  ", [&] { return c.ConvertDxt5Image(s); }},
        {"IMDXT5  ", [&] { return c.CreateDxt5ImageData(8, 4, memory, 32); }},
        {"IMSLDXT1", [&] { return c.ConvertSldDxt1Image(s); }},
        {"IMSLDXT3", [&] { return c.ConvertSldDxt3Image(s); }},
        {"IMSLDXT5", [&] { return c.ConvertSldDxt5Image(s); }},
        {"IMJPG24A", [&] { return c.ConvertJpg24A1Image(s, 80); }},
        {"IMJPG24A", [&] { return c.ConvertJpg24A1ImageFrom(s, nullptr); }},
        {"IMJPG24 ", [&] { return c.ConvertJpg24Image(s, 80); }},
        {"IMJPG24 ", [&] { return c.ConvertJpg24ImageFrom(s, nullptr); }},
        {"IMJPG32 ", [&] { return c.ConvertJpg32Image(s, 80); }},
        {"IMJPG32 ", [&] { return c.ConvertJpg32ImageFrom(s, nullptr); }},
        {"IMSLD32 ", [&] { return c.ConvertSld32Image(s); }},
        {"IMSLD8  ", [&] { return c.ConvertSld8Image(s, 0, 0); }},
        {"TILEDIM ", [&] { return c.CreateTiledImage(&tiles, s); }},
        {"IMSL565 ", [&] { return c.ConvertSld565Image(s, 0); }},
        {"IMSL4444", [&] { return c.ConvertSld4444Image(s, 1); }},
        {"IMSL1555", [&] { return c.ConvertSld1555Image(s, 2); }},
    };
    for (const auto& [tag, make] : slots)
    {
        auto made = Own(make());
        EXPECT_STREQ(tag, std::string(made->Tag(), 8).c_str());
        EXPECT_EQ(1, made->RefCount()) << tag;
        // The width is that of the picture, even where the data is stored as blocks, tiles or a
        // compressed stream.
        EXPECT_EQ(8u, made->Width()) << tag;
    }
    auto parts = Own(c.CreatePartEnum(1000, 64, 8));
    SVyrPart part{};
    // NextPart returns 1 when it has filled in a part.
    EXPECT_EQ(1, parts->NextPart(&part));
    auto resource = Own(c.ResourceFromImageTiled(s));
    // The kind tells the tiled resource, 2, from the one made from a mip-map container, 1.
    EXPECT_EQ(2u, resource->Kind());
}
