/*
 * Checks how the client's loaders pick a reader from a name, and what they do when the bytes don't
 * suit it. Pictures are made in memory, turned into container, BMP, TGA or JPEG bytes, and loaded
 * from memory or from a temporary folder under telling and untelling names. Results are told apart
 * by their eight-character tags, and the recording sink shows which readers complained on the way.
 * Damaged containers give either a blank placeholder or an error, depending on the name they are
 * loaded under.
 */
#include "BmpResource.h"
#include "Directory.h"
#include "JpgResource.h"
#include "MipMapContainer.h"
#include "TempFolder.h"
#include "TgaResource.h"
#include "VyrClient.h"
#include "VyrResource.h"
#include "VyrTestSupport.h"

#include <fstream>

namespace
{
// Pixels whose coordinates add up to an odd number are white, so (1, 0) is white and (0, 0) black.
// A shift by one row or column would swap the colours and fail the pixel checks.
CRef<CBgra32Image> Chequer(std::uint32_t side)
{
    return MakeBgra32(side, side,
                      [](std::uint32_t x, std::uint32_t y) {
                          return (x + y) % 2 ? SBgra{255, 255, 255, 255} : SBgra{0, 0, 0, 255};
                      });
}

Bytes ResourceBytes(std::uint32_t side)
{
    auto resource = Own(CVyrClient::Instance().ResourceFromImage(Chequer(side).Get()));
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    // The 1 makes Serialize write. The stream starts empty and grows, and Detach then hands over
    // the buffer it has filled.
    resource->Serialize(stream, 1);
    return BytesOf(*Own(stream.Detach()));
}

void WriteFile(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool IsZeroed64(CImageBase& image)
{
    // The tag is checked before the cast below, which is valid only for this one image class. It
    // is taken as exactly eight characters, so no terminating zero is needed.
    if (image.Width() != 64 || image.Height() != 64 || std::string(image.Tag(), 8) != "IMTC32  ")
        return false;
    auto& bgra = static_cast<CBgra32Image&>(image);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            if (PixelAt(bgra, x, y) != SBgra{0, 0, 0, 0})
                return false;
    return true;
}

// GoogleTest builds a new fixture object for each test, so the recorded lines start empty every
// time, while the client is the one shared instance.
class LoaderTest : public ::testing::Test
{
protected:
    IVyrClient& m_client = CVyrClient::Instance();
    CRecordingSink m_sink;
    CTempFolder m_folder{"vyr_loader"};
};
} // namespace

TEST_F(LoaderTest, ContainerNamesReadTheContainer)
{
    // The last extension decides: the name also contains .bmp, but the file is read as a
    // container.
    WriteFile(m_folder.Path() / "a.bmp.vyr", ResourceBytes(4));
    auto image = Own(m_client.LoadImageFile((m_folder.Path() / "a.bmp.vyr").c_str()));
    EXPECT_EQ(4u, image->Width());
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(static_cast<CBgra32Image&>(*image), 1, 0));
    EXPECT_TRUE(m_sink.debug.empty());

    const Bytes bytes = ResourceBytes(2);
    auto fromMemory = Own(m_client.LoadImage(bytes.data(), std::uint32_t(bytes.size()), "in/memory.VYR"));
    EXPECT_EQ(2u, fromMemory->Width());
}

TEST_F(LoaderTest, ShortNamesAndOtherExtensionsUseTheUnknownTypeReader)
{
    const Bytes bytes = ResourceBytes(2);
    // The list type is spelled out because nullptr and string literals have no common type to
    // deduce. The names cover too short for an extension, no dot, no name at all, and extensions
    // without a reader of their own.
    for (const char* name : std::initializer_list<const char*>{"a.v", "vyr", nullptr, "x.jpeg", "picture.png"})
    {
        auto image = Own(m_client.LoadImage(bytes.data(), std::uint32_t(bytes.size()), name));
        // Printing a null char pointer is undefined, so the null name gets a text of its own.
        EXPECT_EQ(2u, image->Width()) << (name ? name : "null");
    }
    EXPECT_TRUE(m_sink.debug.empty());
}

TEST_F(LoaderTest, DamagedContainerGivesOneDebugLineAndTheLegacyAnswer)
{
    Bytes bytes = ResourceBytes(2);
    // One wrong byte among the first four is enough for the container reader to reject the data.
    bytes[3] = 'X';
    auto image = Own(m_client.LoadImage(bytes.data(), std::uint32_t(bytes.size()), "damaged.vyr"));
    EXPECT_TRUE(IsZeroed64(*image));
    EXPECT_EQ(std::vector<std::string>{"Unsupported fileformat\n"}, m_sink.debug);
    EXPECT_TRUE(m_sink.boxes.empty());

    // A missing file is the same answer, after its own line.
    m_sink.debug.clear();
    auto missing = Own(m_client.LoadImageFile((m_folder.Path() / "absent.vyr").c_str()));
    EXPECT_TRUE(IsZeroed64(*missing));
    EXPECT_EQ(std::vector<std::string>{"Error accessing file\n"}, m_sink.debug);
}

// Without the older library the placeholder does not end the unknown-type tries: the readers of the other
// files get their turn, and the last one's error reaches the caller.
TEST_F(LoaderTest, UnknownTypeGoesOnToTheOtherReaders)
{
    Bytes bytes = ResourceBytes(2);
    bytes[3] = 'X';
    // The result isn't wrapped for release, as the call is expected to throw. Under a .vyr name
    // the same damage gives the placeholder instead.
    EXPECT_EQ(3, CodeOf([&] { m_client.LoadImage(bytes.data(), std::uint32_t(bytes.size()), "damaged.dat"); }));
    EXPECT_EQ(
        (std::vector<std::string>{"Unsupported fileformat\n", "Unsupported fileformat\n", "Unsupported fileformat\n"}),
        m_sink.debug);
}

TEST_F(LoaderTest, MipMapOfAContainerIsTheStoredChain)
{
    const Bytes bytes = ResourceBytes(8);
    const SMipMapParams params{12, 1, 0};
    auto container = Own(m_client.LoadMipMap(&params, bytes.data(), std::uint32_t(bytes.size()), "any.name"));
    // The chain runs down to a single pixel: sides of 8, 4, 2 and 1 make four levels.
    EXPECT_EQ(4u, container->LevelCount());

    // Not a container: a debug line, then the chain of what the image loader makes of it, which tells its
    // own line before it answers for the older library.
    Bytes damaged = bytes;
    damaged[0] = 0;
    auto rebuilt = Own(m_client.LoadMipMap(&params, damaged.data(), std::uint32_t(damaged.size()), "broken.vyr"));
    EXPECT_EQ(7u, rebuilt->LevelCount()) << "the 64 × 64 answer has seven levels";
    EXPECT_EQ((std::vector<std::string>{"Unsupported fileformat\n", "Unsupported fileformat\n"}), m_sink.debug);
}

// The file's bytes must outlive the call: the levels read from it view them.
TEST_F(LoaderTest, MipMapFileKeepsItsBytesAlive)
{
    const auto file = m_folder.Path() / "texture.vyr";
    WriteFile(file, ResourceBytes(4));
    const SMipMapParams params{12, 1, 0};
    auto container = Own(m_client.LoadMipMapFile(&params, file.c_str()));
    // This overload throws if the file can't be removed, which would fail the test. From here on,
    // the pixels can come only from memory that the container keeps.
    std::filesystem::remove(file);
    auto level = Own(static_cast<CBgra32Image*>(container->Level(0)));
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(*level, 0, 1));
    EXPECT_EQ((SBgra{0, 0, 0, 255}), PixelAt(*level, 3, 3));
    // Loading again must fail with code 1, which proves that the file was really gone while the
    // levels were read.
    EXPECT_EQ(1, CodeOf([&] { m_client.LoadMipMapFile(&params, file.c_str()); }));
}

namespace
{
// Callers pass a resource held by a temporary. That temporary lasts until the end of the calling
// expression, so the bytes are taken before the resource is released.
Bytes FileOf(CFileResource& resource)
{
    return BytesOf(*resource.FileData());
}
} // namespace

TEST_F(LoaderTest, ExtensionsPickTheFileReaders)
{
    auto picture = Chequer(4);
    const Bytes bmp = FileOf(*Own(CBmpResource::FromImage(picture.Get(), nullptr)));
    // The upper-case extension shows that the match ignores case.
    WriteFile(m_folder.Path() / "a.BMP", bmp);
    auto fromFile = Own(m_client.LoadImageFile((m_folder.Path() / "a.BMP").c_str()));
    EXPECT_STREQ("BMPRES  ", std::string(fromFile->Tag(), 8).c_str());

    // Bytes in memory are read whatever the file system holds under that name.
    const Bytes tga = FileOf(*Own(CTgaResource::FromImage(picture.Get())));
    auto fromMemory = Own(m_client.LoadImage(tga.data(), std::uint32_t(tga.size()), "nowhere/at/all.tga"));
    EXPECT_STREQ("TGARES  ", std::string(fromMemory->Tag(), 8).c_str());
    const Bytes jpg = FileOf(*Own(CJpgResource::FromImage(picture.Get(), 90)));
    auto jpeg = Own(m_client.LoadImage(jpg.data(), std::uint32_t(jpg.size()), "photo.JPG"));
    EXPECT_STREQ("JPGRES  ", std::string(jpeg->Tag(), 8).c_str());
    // Their errors reach the caller without a debug line.
    EXPECT_EQ(3, CodeOf([&] { m_client.LoadImage(tga.data(), std::uint32_t(tga.size()), "wrong.bmp"); }));
    EXPECT_EQ(1, CodeOf([&] { m_client.LoadImageFile((m_folder.Path() / "missing.tga").c_str()); }));
    EXPECT_TRUE(m_sink.debug.empty());
}

TEST_F(LoaderTest, MipMapOfAFileThatIsNoContainer)
{
    const Bytes bmp = FileOf(*Own(CBmpResource::FromImage(Chequer(8).Get(), nullptr)));
    const SMipMapParams params{12, 1, 0};
    auto container = Own(m_client.LoadMipMap(&params, bmp.data(), std::uint32_t(bmp.size()), "t.bmp"));
    EXPECT_EQ(4u, container->LevelCount());
    // The top level is the loaded BMP resource itself, not a 32-bit copy. The single debug line
    // below comes from trying the bytes as a container first.
    EXPECT_STREQ("BMPRES  ", std::string(Own(container->Level(0))->Tag(), 8).c_str());
    EXPECT_EQ(std::vector<std::string>{"Unsupported fileformat\n"}, m_sink.debug);

    // A side of 6 halves to 3 and then no longer evenly, while 8 goes down to 1. Such a picture
    // can't form a chain and is refused with code 11.
    const Bytes odd = FileOf(*Own(CBmpResource::FromImage(Chequer(6).Get(), nullptr)));
    EXPECT_EQ(11, CodeOf([&] { m_client.LoadMipMap(&params, odd.data(), std::uint32_t(odd.size()), "t.bmp"); }));
}

// Without the older library the unknown-type reader does not stop at the container reader's placeholder:
// files of the other kinds under names that say nothing load as themselves.
TEST_F(LoaderTest, UnknownTypeNamesLoadTheFilesTheyHold)
{
    auto picture = Chequer(4);
    const std::pair<const char*, Bytes> cases[] = {
        {"JPGRES  ", FileOf(*Own(CJpgResource::FromImage(picture.Get(), 90)))},
        {"BMPRES  ", FileOf(*Own(CBmpResource::FromImage(picture.Get(), nullptr)))},
        {"TGARES  ", FileOf(*Own(CTgaResource::FromImage(picture.Get())))},
    };
    for (const auto& [tag, bytes] : cases)
        for (const char* name : {"photo.jpeg", "noextension", "abc"})
        {
            auto image = Own(m_client.LoadImage(bytes.data(), std::uint32_t(bytes.size()), name));
            EXPECT_STREQ(tag, std::string(image->Tag(), 8).c_str()) << name;
            EXPECT_EQ(4u, image->Width());
        }
}

// The container reader asked directly still answers the placeholder, and nothing changes the current
// directory on the way.
TEST_F(LoaderTest, WithoutTheOlderLibraryADamagedContainerIsThePlaceholder)
{
    char before[MAX_PATH], after[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    Bytes bytes = ResourceBytes(2);
    bytes[0] = 'X';
    // A raw pointer set to null first: if the load throws, the assignment never happens, and the
    // check for null ends the test before the pointer is used.
    CImageBase* image = nullptr;
    EXPECT_NO_THROW(image = m_client.LoadImage(bytes.data(), std::uint32_t(bytes.size()), "old.vyr"));
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(IsZeroed64(*image));
    // No holder owns this image, so it has to be released by hand, after its last use.
    image->Release();
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);
}
