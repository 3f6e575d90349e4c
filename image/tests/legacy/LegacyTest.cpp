/*
 * Tests how the image library hands files it does not recognise to an older library. The suite
 * copies both modules into one temporary folder, loads the image library with dlopen and obtains
 * its client once; the tests share that client. They build small records by hand, load them
 * through the client and check the image kind, the pixels and the debug lines that show which
 * readers were tried.
 */
#include "BinaryNames.h"
#include "BmpResource.h"
#include "Directory.h"
#include "DxtImage.h"
#include "IVyrClient.h"
#include "TempFolder.h"
#include "VyrTestSupport.h"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

// The older library bound: a copy of the image library in a folder of its own, beside a stand-in for
// "vyr.dll" that exports the five decorated functions.

namespace
{
// The header takes ten bytes: six of signature, two of format and one each for width and height.
// Pixels follow unchecked, so a test can pair a size with no data.
Bytes Legacy(const char* format, std::uint8_t width, std::uint8_t height, const Bytes& pixels)
{
    Bytes bytes;
    PutText(bytes, "LEGACY", 6);
    PutText(bytes, format, 2);
    bytes.push_back(width);
    bytes.push_back(height);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

class LegacyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTempFolder("vyr_legacy");
        namespace fs = std::filesystem;
        fs::copy_file(VYR20_FILE, s_folder->Path() / "libVyr20.so");
        // The copy takes the file name the platform layer gives to "vyr.dll" and lies beside the
        // library that looks for it.
        fs::copy_file(STANDIN_FILE, s_folder->Path() / NWin32::LinuxModuleName("vyr.dll"));
        // RTLD_NOW resolves the symbols here, so a missing one fails with a dlerror text instead
        // of in a later test. RTLD_LOCAL keeps them from serving other modules.
        s_module = dlopen((s_folder->Path() / "libVyr20.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, s_module) << dlerror();
        auto initialize = reinterpret_cast<VyrInitializeFunc>(dlsym(s_module, "VyrInitialize"));
        ASSERT_NE(nullptr, initialize);
        initialize(&s_client, 0x30323032);
    }

    IVyrClient& Client() { return *s_client; }

    // Made anew for each test, so the debug lines start empty, and it unregisters itself when the
    // test ends.
    CRecordingSink m_sink;
    // Static because they are set once for the suite and outlive the single tests.
    static CTempFolder* s_folder;
    static void* s_module;
    static IVyrClient* s_client;
};

CTempFolder* LegacyTest::s_folder = nullptr;
void* LegacyTest::s_module = nullptr;
IVyrClient* LegacyTest::s_client = nullptr;

// Pixel (x, y) through the image's own operations: this program does not link the library.
SBgra PixelOf(const CPixelImage& image, std::uint32_t x, std::uint32_t y)
{
    // Four bytes per pixel are assumed and rows are counted as stored, so callers pass only 32-bit
    // images.
    const std::uint8_t* p = image.Data() + std::size_t(y) * image.Pitch() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Sixteen bytes, two DXT1 blocks of eight, as an 8 × 4 picture needs.
const Bytes kBlocks = {0x00, 0xF8, 0x1F, 0x00, 0x1B, 0x1B, 0x1B, 0x1B, 0xE0, 0x07, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
} // namespace

TEST_F(LegacyTest, ADxt1RecordBecomesADxt1ImageOfItsBlocks)
{
    const Bytes file = Legacy("13", 8, 4, kBlocks);
    auto image = Own(Client().LoadImage(file.data(), std::uint32_t(file.size()), "old.vyr"));
    ASSERT_STREQ("IMDXT1  ", std::string(image->Tag(), 8).c_str());
    EXPECT_EQ(8u, image->Width());
    EXPECT_EQ(4u, image->Height());
    // The cast is unchecked; the fatal assertion on the tag above has to come before it.
    auto& dxt = static_cast<CDxtImage&>(*image);
    EXPECT_EQ(kBlocks, BytesOf(*dxt.Pixels()));
    // Ten skips the record header, so this is where the blocks lie in the caller's bytes.
    EXPECT_NE(file.data() + 10, dxt.Pixels()->Data()) << "the image owns its blocks";
    EXPECT_EQ(std::vector<std::string>{"Unsupported fileformat\n"}, m_sink.debug) << "the container try";
}

TEST_F(LegacyTest, PlainRecordsAndRawConversion)
{
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Bytes file = Legacy("03", 2, 2, pixels);
    auto image = Own(Client().LoadImage(file.data(), std::uint32_t(file.size()), "old.vyr"));
    ASSERT_STREQ("IMTC32  ", std::string(image->Tag(), 8).c_str());
    // Pixel (1, 1) starts at byte 1 × 8 + 1 × 4 = 12, which holds 13.
    EXPECT_EQ((SBgra{13, 14, 15, 16}), PixelOf(static_cast<CPixelImage&>(*image), 1, 1));

    // No pixel bytes follow this header; the pixels come from the conversion. The expected one at
    // (2, 1) begins with 2 and 1, so swapped axes would show.
    const Bytes raw = Legacy("99", 3, 2, {});
    auto converted = Own(Client().LoadImage(raw.data(), std::uint32_t(raw.size()), "old.vyr"));
    EXPECT_EQ((SBgra{2, 1, 7, 255}), PixelOf(static_cast<CPixelImage&>(*converted), 2, 1));
}

TEST_F(LegacyTest, FilesOnDiskGoThroughTheFileCall)
{
    const auto path = s_folder->Path() / "disk.vyr";
    // A 4 × 4 picture is a single block, hence the first eight bytes.
    const Bytes file = Legacy("13", 4, 4, Bytes(kBlocks.begin(), kBlocks.begin() + 8));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    auto image = Own(Client().LoadImageFile(path.c_str()));
    EXPECT_STREQ("IMDXT1  ", std::string(image->Tag(), 8).c_str());
}

TEST_F(LegacyTest, WhatTheOlderLibraryRefusesIsCodeThree)
{
    const Bytes junk(40, 'j');
    EXPECT_EQ(3, CodeOf([&] { Client().LoadImage(junk.data(), 40, "junk.vyr"); }));
}

// With the older library bound the unknown-type reader keeps its order: the container try (and the older
// library) first, then BMP, JPEG and TGA.
TEST_F(LegacyTest, UnknownTypesTryTheOlderLibraryFirst)
{
    const Bytes file = Legacy("13", 8, 4, kBlocks);
    auto legacy = Own(Client().LoadImage(file.data(), std::uint32_t(file.size()), "noextension"));
    EXPECT_STREQ("IMDXT1  ", std::string(legacy->Tag(), 8).c_str());

    // The first load has logged a line of its own, which would spoil the exact comparison below.
    m_sink.debug.clear();
    auto source = Own(Client().CreateBgra32Image(2, 2));
    auto bmp = Own(Client().CreateBmpResourceFrom(source.Get(), 0));
    const Bytes bytes = BytesOf(*static_cast<CBmpResource&>(*bmp).FileData());
    // The name has no extension, so the type must be found by trying the readers in turn.
    auto read = Own(Client().LoadImage(bytes.data(), std::uint32_t(bytes.size()), "bmp"));
    EXPECT_STREQ("BMPRES  ", std::string(read->Tag(), 8).c_str());
    EXPECT_EQ((std::vector<std::string>{"Unsupported fileformat\n", "Unsupported fileformat\n"}), m_sink.debug)
        << "the container, then the older library";
}

TEST_F(LegacyTest, BindingLeavesTheCurrentDirectory)
{
    char before[MAX_PATH], after[MAX_PATH];
    // The current directory belongs to the whole process; a load that left it changed would
    // redirect the relative paths of the host program.
    GetCurrentDirectoryA(MAX_PATH, before);
    const Bytes file = Legacy("13", 8, 4, kBlocks);
    Own(Client().LoadImage(file.data(), std::uint32_t(file.size()), "old.vyr"));
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);
}
