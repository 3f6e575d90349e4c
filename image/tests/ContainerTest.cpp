/*
 * Checks mip-map chains, palettes and the resource file layout by building small pictures, passing
 * them through the library and comparing sizes, pixels, bytes and error codes. The helpers at the
 * top make a gradient picture, wrap a picture in a resource and turn a resource into its saved
 * bytes. Most resource tests start from those bytes, alter a few at fixed offsets and read them
 * again. Objects that the library hands out go into Own, which drops the reference at the end of
 * the scope. Failures are compared by number through CodeOf.
 */
#include "Bgra1555Image.h"
#include "BgraPalette.h"
#include "MipMapContainer.h"
#include "TempFolder.h"
#include "VyrClient.h"
#include "VyrResource.h"
#include "VyrTestSupport.h"

#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace
{
using SSize = std::pair<std::uint32_t, std::uint32_t>;

// Reads the size of each level in index order, starting with the largest, so that a whole chain
// can be compared with a literal list. An empty container gives an empty list.
std::vector<SSize> LevelSizes(const CMipMapContainer& container)
{
    std::vector<SSize> sizes;
    for (std::uint32_t i = 0; i < container.LevelCount(); ++i)
    {
        // Level hands out a reference that has to be released, so each level is owned for one turn
        // of the loop.
        auto level = Own(container.Level(i));
        sizes.emplace_back(level->Width(), level->Height());
    }
    return sizes;
}

const std::vector<SSize> k256x64Chain = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                         {8, 2},    {4, 1},    {2, 1},   {1, 1}};

// Makes an opaque picture whose blue is x, green is y and red is x ^ y. The casts keep the low
// eight bits, so at the largest size used here, 256 × 64, the columns run from 0 to 255 without
// wrapping.
CRef<CBgra32Image> Gradient(std::uint32_t w, std::uint32_t h)
{
    return MakeBgra32(w, h,
                      [](std::uint32_t x, std::uint32_t y) {
                          return SBgra{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255};
                      });
}

CRef<CVyrResource> ResourceOf(CImageBase* image)
{
    return Own(CVyrClient::Instance().ResourceFromImage(image));
}

// Returns the exact bytes that the resource writes. The second argument of Serialize chooses the
// direction: 1 writes here, while the test of the stored count passes 0 to read.
Bytes Saved(CVyrResource& resource)
{
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    resource.Serialize(stream, 1);
    // Detach hands the finished buffer over, and the bytes are copied out of it before the local
    // reference ends.
    auto buffer = Own(stream.Detach());
    return BytesOf(*buffer);
}
} // namespace

TEST(MipMapTest, ChainHalvesDownToOnePixel)
{
    auto source = Gradient(256, 64);
    struct SCase
    {
        std::uint32_t maxLevels;
        std::size_t count;
    };
    // A limit of 0 means no limit and gives the full nine levels. 3 cuts the chain short, 20 asks
    // for more than the picture can give, and 9 meets its length exactly.
    for (const SCase c : {SCase{0, 9}, SCase{3, 3}, SCase{20, 9}, SCase{9, 9}})
    {
        // The second number of the parameters is the mode and the third the largest number of
        // levels.
        auto container = Own(CMipMapContainer::Build({12, 0, c.maxLevels}, source.Get()));
        // The expected list is the first c.count sizes of the full chain, so count must not exceed
        // its nine entries.
        EXPECT_EQ(std::vector<SSize>(k256x64Chain.begin(), k256x64Chain.begin() + c.count), LevelSizes(*container))
            << "maxLevels " << c.maxLevels;
        // One owner means a count of 1, so neither Build nor reading the levels may leave an extra
        // reference behind.
        EXPECT_EQ(1, container->RefCount());
    }
    // A 1 × 1 picture is already the end of the chain, so there is one level and no halving.
    auto one = Own(CMipMapContainer::Build({12, 0, 0}, Gradient(1, 1).Get()));
    EXPECT_EQ((std::vector<SSize>{{1, 1}}), LevelSizes(*one));
}

TEST(MipMapTest, SidesThatAreNoPowersOfTwoAreRefused)
{
    // 256 × 100 shows that one good side is not enough, and 0 × 0 that an empty picture is refused
    // with the same code instead of giving an empty chain.
    for (const SSize& size : {SSize{100, 100}, SSize{256, 100}, SSize{0, 0}, SSize{3, 4}})
        EXPECT_EQ(11, CodeOf(
                          [&] {
                              CMipMapContainer::Build({12, 0, 0}, Gradient(size.first, size.second).Get());
                          }))
            << size.first << " x " << size.second;
}

TEST(MipMapTest, LevelsHaveTheSourcesClassAndAreHalvedByTheMode)
{
    // 2 × 2 with one opaque pixel: the alpha-weighted level keeps its colour, the plain one averages.
    auto source = MakeBgra32(2, 2,
                             [](std::uint32_t x, std::uint32_t y) {
                                 return x == 0 && y == 0 ? SBgra{200, 100, 40, 255} : SBgra{0, 0, 0, 0};
                             });
    // The weighted colour is (200 × 255 + 3 × 0) / 255 = 200, because transparent pixels carry no
    // weight. The plain one is 200 / 4 = 50, 100 / 4 = 25 and 40 / 4 = 10. Alpha is averaged alike
    // in both modes: 255 / 4 gives 63.
    auto weighted = Own(CMipMapContainer::Build({12, 1, 0}, source.Get()));
    auto plain = Own(CMipMapContainer::Build({12, 0, 0}, source.Get()));
    EXPECT_EQ(1u, weighted->Mode());
    // The cast is valid because the levels take the class of the source, which is a 32-bit picture
    // here.
    EXPECT_EQ((SBgra{200, 100, 40, 63}), PixelAt(*Own(static_cast<CBgra32Image*>(weighted->Level(1))), 0, 0));
    EXPECT_EQ((SBgra{50, 25, 10, 63}), PixelAt(*Own(static_cast<CBgra32Image*>(plain->Level(1))), 0, 0));

    auto hc = Own(CBgra1555Image::ConvertFrom(Gradient(4, 4).Get(), 0));
    auto chain = Own(CMipMapContainer::Build({12, 0, 0}, hc.Get()));
    // The tag is compared over exactly eight characters, so the test does not rely on a terminator
    // behind it.
    for (std::uint32_t i = 0; i < chain->LevelCount(); ++i)
        EXPECT_STREQ("IMHC1555", std::string(Own(chain->Level(i))->Tag(), 8).c_str());
    // A 4 × 4 picture gives levels 0 to 2, so 3 is the first index past the end. The largest
    // 32-bit index would slip through a check that adds one to it and wraps to 0.
    EXPECT_EQ(9, CodeOf([&] { chain->Level(3); }));
    EXPECT_EQ(9, CodeOf([&] { chain->Level(0xFFFFFFFF); }));
}

// Building a normal map's chain renormalises its first level, never the caller's picture.
TEST(MipMapTest, NormalMapLeavesTheSourceAlone)
{
    auto source = MakeBgra32(2, 2, [](auto, auto) { return SBgra{255, 255, 255, 255}; });
    // Mode 2 treats the colour as a vector. Three equal components at full scale are longer than
    // one unit; at unit length each is about 0.577 of full scale, which brings the stored 255 down
    // to 200. Alpha is not part of the vector and stays 255.
    auto container = Own(CMipMapContainer::Build({12, 2, 0}, source.Get()));
    EXPECT_EQ((SBgra{255, 255, 255, 255}), PixelAt(*source, 0, 0));
    EXPECT_EQ((SBgra{200, 200, 200, 255}), PixelAt(*Own(static_cast<CBgra32Image*>(container->Level(0))), 1, 1));
}

TEST(MipMapTest, StripLaysTheLevelsSideBySide)
{
    // With one colour throughout, averaging leaves 9 in each level, so the checks below depend on
    // where the levels lie and not on how they were filtered.
    auto source = MakeBgra32(256, 64, [](auto, auto) { return SBgra{9, 9, 9, 255}; });
    auto container = Own(CMipMapContainer::Build({12, 0, 0}, source.Get()));
    auto strip = Own(container->Strip());
    // The widths add up to 256 + 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 = 511, and the height is that
    // of level 0.
    ASSERT_EQ(511u, strip->Width());
    ASSERT_EQ(64u, strip->Height());
    // These three pixels are the last one of level 0, the lowest of the first column of level 1,
    // and the single pixel of level 8 in the last column.
    EXPECT_EQ((SBgra{9, 9, 9, 255}), PixelAt(*strip, 255, 63));
    EXPECT_EQ((SBgra{9, 9, 9, 255}), PixelAt(*strip, 256, 31));
    EXPECT_EQ((SBgra{9, 9, 9, 255}), PixelAt(*strip, 510, 0));
    // The levels are aligned to the top. Level 1 is 32 high, so below row 31 everything to the
    // right of level 0 must be transparent black.
    for (std::uint32_t y = 32; y < 64; ++y)
        for (std::uint32_t x = 256; x < 511; ++x)
            ASSERT_EQ((SBgra{0, 0, 0, 0}), PixelAt(*strip, x, y)) << x << ", " << y;

    // Cutting needs the size of level 0, as the strip itself carries no level borders. The result
    // has to match the chain that the strip was made from.
    auto cut = Own(CMipMapContainer::BuildFromStrip({12, 0, 0}, 256, 64, strip.Get()));
    EXPECT_EQ(k256x64Chain, LevelSizes(*cut));
    auto last = Own(static_cast<CBgra32Image*>(cut->Level(8)));
    EXPECT_EQ((SBgra{9, 9, 9, 255}), PixelAt(*last, 0, 0));
    // A limit of 3 takes the first three levels and ignores the rest of the strip.
    EXPECT_EQ(3u, Own(CMipMapContainer::BuildFromStrip({12, 0, 3}, 256, 64, strip.Get()))->LevelCount());
    // A first level 512 wide does not fit a strip of 511, and a width of 100 is no power of two.
    // Both give the same code.
    EXPECT_EQ(11, CodeOf([&] { CMipMapContainer::BuildFromStrip({12, 0, 0}, 512, 64, strip.Get()); }));
    EXPECT_EQ(11, CodeOf([&] { CMipMapContainer::BuildFromStrip({12, 0, 0}, 100, 64, strip.Get()); }));
}

TEST(MipMapTest, StoredCountAboveSixteenIsRefused)
{
    Bytes bytes;
    PutU32(bytes, 17);
    PutU32(bytes, 0);
    // The zeros leave room behind the two numbers, so the data does not end right after the count.
    bytes.resize(64, 0);
    auto buffer = BufferOf(bytes);
    CBufferStream stream(buffer.Get());
    CRef<CMipMapContainer> container(new CMipMapContainer());
    // A refused read must leave no trace: the container still has no levels and the stream stands
    // at the start of the object.
    EXPECT_EQ(11, CodeOf([&] { container->Serialize(stream, 0); }));
    EXPECT_EQ(0u, container->LevelCount());
    EXPECT_EQ(0u, stream.Position());
}

TEST(PaletteTest, EntriesAndCopies)
{
    const std::uint8_t entries[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The last argument decides about alpha: 1 keeps the stored fourth byte, 0 replaces it with
    // 255.
    CBgraPalette kept(entries, 2, 1), opaque(entries, 2, 0);
    EXPECT_EQ(4, kept.Entries()[3]);
    EXPECT_EQ(255, opaque.Entries()[3]);
    const std::uint8_t triples[] = {1, 2, 3};
    // Without that argument the constructor takes three bytes per entry and adds an alpha of 255.
    CBgraPalette fromTriples(triples, 1);
    EXPECT_EQ(Bytes({1, 2, 3, 255}), BytesOf(*fromTriples.Data()));

    Bytes sixteen(16 * 4);
    for (std::size_t i = 0; i < sixteen.size(); ++i)
        sixteen[i] = std::uint8_t(i);
    CBgraPalette small(sixteen.data(), 16, 1);
    Bytes out(256 * 4, 0);
    // Asking for 256 entries from a palette of 16 fills the other 240 with 255 in all four bytes,
    // opaque white. The output starts as zeros, which shows that the filling is written by the
    // copy.
    small.CopyToBgra(out.data(), 256);
    EXPECT_EQ(sixteen, Bytes(out.begin(), out.begin() + 64));
    EXPECT_EQ(Bytes(240 * 4, 255), Bytes(out.begin() + 64, out.end()));
    Bytes bgr(20 * 3, 0);
    // The same rule with three bytes per entry: 16 entries take 48 bytes, and the last 4 of the 20
    // become white. The alpha of each entry is dropped.
    small.CopyToBgr(bgr.data(), 20);
    EXPECT_EQ(Bytes({0, 1, 2}), Bytes(bgr.begin(), bgr.begin() + 3));
    EXPECT_EQ(Bytes(4 * 3, 255), Bytes(bgr.begin() + 48, bgr.end()));
}

TEST(PaletteTest, GreyRampIsSharedAndReadOnly)
{
    auto grey = Own(CVyrClient::Instance().CreateGreyPalette());
    auto again = Own(CVyrClient::Instance().CreateGreyPalette());
    ASSERT_EQ(256u, grey->EntryCount());
    // Equal pointers prove that both callers see the same entries, which is why the buffer offers
    // no writable pointer below: a change by one would show up for the other.
    EXPECT_EQ(grey->Entries(), again->Entries());
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(Bytes({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 255}),
                  Bytes(grey->Entries() + i * 4, grey->Entries() + i * 4 + 4));
    EXPECT_EQ(nullptr, grey->Data()->WritableData());
}

TEST(ResourceTest, LayoutIsMagicFlagsTagAndBody)
{
    auto image = Gradient(2, 2);
    auto resource = ResourceOf(image.Get());
    EXPECT_EQ(1u, resource->Kind());
    // The bytes checked are the ten characters of the magic, six zeros, the flags at 16, the tag
    // at 20 and the body from 28. A resource made from a plain picture is stored as a mip-map
    // container.
    const Bytes file = Saved(*resource);
    EXPECT_EQ("VYRRES2.00", std::string(file.begin(), file.begin() + 10));
    EXPECT_EQ(Bytes(6, 0), Bytes(file.begin() + 10, file.begin() + 16));
    EXPECT_EQ(1u, U32At(file, 16));
    EXPECT_EQ("MIPMCONT", std::string(file.begin() + 20, file.begin() + 28));
    // The body as it lies behind the first 28 bytes: its blocks are aligned to positions in the file.
    auto container = Own(resource->MipMap({12, 1, 0}));
    CBufferStream body(0, CBufferStream::kDefaultGrowBy);
    // The 28 bytes are written first so that the body starts at its real position. Written at
    // position 0 it could get a different amount of padding and so a different length.
    body.WriteBytes(file.data(), 28);
    container->Serialize(body, 1);
    EXPECT_EQ(body.Length(), file.size()) << "a resource without user data is 28 bytes and the body";
}

TEST(ResourceTest, MagicIsTheFirstTenCharacters)
{
    auto resource = ResourceOf(Gradient(2, 2).Get());
    Bytes file = Saved(*resource);
    // Bytes 10 to 15 become 0x4A to 0x4F. The file must still load, so a reader may not compare
    // all sixteen bytes.
    for (std::size_t i = 10; i < 16; ++i)
        file[i] = std::uint8_t(0x40 + i);
    // The buffer's local reference ends with this statement, so the resource must keep alive the
    // bytes that its image still needs on the next line.
    auto read = Own(CVyrResource::Read(BufferOf(file).Get()));
    EXPECT_EQ(2u, Own(read->Image())->Width());

    file[7] = '1'; // "VYRRES1.00"
    // A changed byte among the first ten is refused with code 3.
    EXPECT_EQ(3, CodeOf([&] { CVyrResource::Read(BufferOf(file).Get()); }));
}

TEST(ResourceTest, UserDataSurvivesSaveAndLoad)
{
    CTempFolder folder("vyr_resource");
    const std::string name = (folder.Path() / "Texture.vyr").string();
    auto resource = ResourceOf(Gradient(4, 4).Get());
    // A pointer with size 0 is refused. Clearing the data takes a null pointer and size 0, as
    // further down.
    EXPECT_EQ(9, CodeOf([&] { resource->SetUserData("x", 0); }));
    resource->SetUserData("hello", 5);
    // The kind, 1, stays in the flags, and 16 is added while user data is present.
    EXPECT_EQ(1u | 16u, resource->Flags());
    resource->Save(name.c_str());

    auto loaded = Own(CVyrClient::Instance().LoadResourceFile(name.c_str()));
    const void* data = nullptr;
    std::uint32_t size = 0;
    // The call returns 1 when there is data and gives a pointer with a size. The text is built
    // from both, as no terminator is stored with the five bytes.
    ASSERT_EQ(1, loaded->GetUserData(&data, &size));
    EXPECT_EQ("hello", std::string(static_cast<const char*>(data), size));
    EXPECT_EQ(4u, Own(loaded->Image())->Height());

    loaded->SetUserData(nullptr, 0);
    // Both outputs still hold the earlier values here, so the checks show that the call resets
    // them to null and 0 when there is nothing to return.
    EXPECT_EQ(0, loaded->GetUserData(&data, &size));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);
    EXPECT_EQ(1u, loaded->Flags());
    // A file that cannot be opened gives code 1 for loading as well as for saving.
    EXPECT_EQ(1, CodeOf([&] { CVyrClient::Instance().LoadResourceFile((folder.Path() / "absent.vyr").c_str()); }));
    EXPECT_EQ(1, CodeOf([&] { resource->Save((folder.Path() / "no" / "folder.vyr").c_str()); }));
}

TEST(ResourceTest, MemoryIsReadWhereItIs)
{
    // The bytes must outlive the resource and the image, which point into them. They are declared
    // first and therefore destroyed last.
    const Bytes file = Saved(*ResourceOf(Gradient(2, 2).Get()));
    auto resource = Own(CVyrClient::Instance().LoadResourceData(file.data(), std::uint32_t(file.size())));
    auto image = Own(static_cast<CBgra32Image*>(resource->Image()));
    // A data pointer inside the caller's range shows that the pixels were not copied.
    EXPECT_GE(image->Data(), file.data());
    EXPECT_LT(image->Data(), file.data() + file.size());
    EXPECT_EQ(nullptr, image->WritableData()) << "the caller's memory is not written through the library";
}

// A kind that is not the stored object's would have everything later take the object for another class.
TEST(ResourceTest, KindMustMatchTheStoredObject)
{
    Bytes file = Saved(*ResourceOf(Gradient(2, 2).Get()));
    // The flags start at byte 16, lowest byte first, so this turns kind 1 into kind 2 while the
    // stored object is still a container.
    file[16] = 2;
    EXPECT_EQ(3, CodeOf([&] { CVyrResource::Read(BufferOf(file).Get()); }));

    // An image stored directly under kind 1.
    auto image = Gradient(2, 2);
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    // Sixteen bytes of a good file supply the magic and the bytes behind it. The flags and the
    // object are then written by hand.
    stream.WriteBytes(file.data(), 16);
    stream.WriteU32(1);
    NVyr::WriteObject(stream, *image);
    Bytes direct = BytesOf(*Own(stream.Detach()));
    EXPECT_EQ(3, CodeOf([&] { CVyrResource::Read(BufferOf(direct).Get()); }));
    // Kind 0 lets the same bytes load, since no picture is promised. The failure moves to the
    // moment someone asks for one, just as with a resource that was never filled.
    direct[16] = 0;
    auto empty = Own(CVyrResource::Read(BufferOf(direct).Get()));
    EXPECT_EQ(3, CodeOf([&] { empty->Image(); })) << "kind 0 has no picture";
    EXPECT_EQ(3, CodeOf([&] { CRef<CVyrResource>(new CVyrResource())->Image(); }));
}
