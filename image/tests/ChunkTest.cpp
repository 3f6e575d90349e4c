/*
 * Checks the stored form of images, palettes and containers, the texts of the error codes, and the
 * file and temporary-file helpers. The chunk tests write bytes by hand or through Serialize, read
 * them back from a stream, and look at the values and often at the position where the reader
 * stops, because a wrong position spoils whatever follows. Padding goes by the position in the
 * stream, not by the distance from the chunk's start. CodeOf gives the code of the error thrown,
 * or -1 when there is none.
 */
#include "BgraPalette.h"
#include "MipMapContainer.h"
#include "TagRegistry.h"
#include "TempFile.h"
#include "TempFolder.h"
#include "VyrTestSupport.h"
#include "image/Base/FileStream.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// "IMTC32  " and the body of a 2 × 2 top-down image of pitch 8, written field by field.
Bytes StoredBgra32(const char* tag = "IMTC32  ")
{
    Bytes bytes;
    PutText(bytes, tag, 8);
    PutU32(bytes, 4);  // bytes per pixel
    PutU32(bytes, 8);  // pitch
    PutU32(bytes, 0);  // top-down
    PutU32(bytes, 16); // pixel bytes; position 24 is a multiple of 8, so no padding
    for (int i = 0; i < 16; ++i)
        bytes.push_back(std::uint8_t(i * 10));
    // The two sides come after the pixels, from position 40, and bring the whole to 48 bytes.
    PutU32(bytes, 2);
    PutU32(bytes, 2);
    return bytes;
}
} // namespace

TEST(ChunkTest, StoredImageReadsAsItsClassWithOneReference)
{
    auto buffer = BufferOf(StoredBgra32());
    CBufferStream stream(buffer.Get());
    auto image = Own(CTagRegistry::Library().ReadImage(stream));
    // A tag is eight bytes, and the length is passed so that the string does not depend on a
    // terminator.
    ASSERT_STREQ("IMTC32  ", std::string(image->Tag(), 8).c_str());
    EXPECT_EQ(1, image->RefCount());
    // The read must use up the whole chunk, including the sides behind the pixels.
    EXPECT_EQ(stream.Length(), stream.Position());
    auto* bgra = static_cast<CBgra32Image*>(image.Get());
    EXPECT_EQ(2u, bgra->Width());
    EXPECT_EQ(2u, bgra->Height());
    EXPECT_EQ(8u, bgra->Pitch());
    // With pitch 8, row 1 starts at pixel byte 8. Byte i holds i × 10, so the first pixel there is
    // 80, 90, 100, 110.
    EXPECT_EQ((SBgra{80, 90, 100, 110}), PixelAt(*bgra, 0, 1));
    EXPECT_EQ(buffer->Data() + 24, bgra->Data()) << "the pixels are a view into the stream's buffer";
}

TEST(ChunkTest, TagsMatchByteForByte)
{
    // The first differs in case, the second ends in zeros instead of spaces, the third lacks the
    // last space, and the fourth is no known tag at all.
    for (const char* tag : {"imtc32  ", "IMTC32\0\0", "IMTC32 ", "XXXXXXXX"})
    {
        auto buffer = BufferOf(StoredBgra32(tag));
        CBufferStream stream(buffer.Get());
        EXPECT_EQ(13, CodeOf([&] { CTagRegistry::Library().ReadImage(stream); })) << tag;
        EXPECT_EQ(0u, stream.Position()) << "a refused read leaves the stream where it was";
    }
}

TEST(ChunkTest, ContainersAreReadOnlyAsObjects)
{
    auto source = MakeBgra32(2, 2,
                             [](std::uint32_t x, std::uint32_t y) {
                                 return SBgra{std::uint8_t(x), std::uint8_t(y), 0, 255};
                             });
    // A 2 × 2 source gives two levels, 2 × 2 and 1 × 1, which is the count expected at the end.
    const SMipMapParams params{12, 0, 0};
    auto container = Own(CMipMapContainer::Build(params, source.Get()));
    auto buffer = BufferOf(Stored(*container));
    {
        // The refused read has a stream of its own, so the accepted one below starts from a fresh
        // position 0.
        CBufferStream stream(buffer.Get());
        EXPECT_EQ(13, CodeOf([&] { CTagRegistry::Library().ReadImage(stream); }));
    }
    CBufferStream stream(buffer.Get());
    auto object = Own(CTagRegistry::Library().ReadObject(stream));
    ASSERT_STREQ("MIPMCONT", std::string(object->Tag(), 8).c_str());
    EXPECT_EQ(1, object->RefCount());
    EXPECT_EQ(2u, static_cast<CMipMapContainer*>(object.Get())->LevelCount());
}

TEST(ChunkTest, ReadObjectAlsoFindsImages)
{
    auto buffer = BufferOf(StoredBgra32());
    CBufferStream stream(buffer.Get());
    // A caller who does not know what a stream holds can use ReadObject and then look at the tag.
    auto object = Own(CTagRegistry::Library().ReadObject(stream));
    EXPECT_STREQ("IMTC32  ", std::string(object->Tag(), 8).c_str());
}

TEST(ChunkTest, CreateFromNeedsAKnownTag)
{
    auto source = MakeBgra32(1, 1, [](auto, auto) { return SBgra{1, 2, 3, 4}; });
    // The code is the same as for an unknown tag met in a stream.
    EXPECT_EQ(13, CodeOf([&] { CTagRegistry::Library().CreateFrom("NOSUCHTG", source.Get(), nullptr); }));
    auto made = Own(CTagRegistry::Library().CreateFrom("IMHC565 ", source.Get(), nullptr));
    EXPECT_STREQ("IMHC565 ", std::string(made->Tag(), 8).c_str());
    EXPECT_EQ(1, made->RefCount());
}

TEST(ChunkTest, EmptyBufferChunkIsItsCountAndReadsOnToTheNextMultipleOfEight)
{
    // The count alone ends on a multiple of 8 from position 4; from 0 the writer pads, as the reader skips.
    CBgraPalette empty(nullptr, 0, 1);
    // The first value moves the writer to 4; the empty palette's count then fills 4 to 8.
    CBufferStream writer(0, CBufferStream::kDefaultGrowBy);
    writer.WriteU32(7);
    empty.Serialize(writer, 1);
    EXPECT_EQ(8u, writer.Length());
    // Here the count ends at 4, and four bytes of padding bring the length to the same 8.
    CBufferStream fromZero(0, CBufferStream::kDefaultGrowBy);
    empty.Serialize(fromZero, 1);
    EXPECT_EQ(8u, fromZero.Length());

    // The empty chunk, then four bytes of padding and a marker that the reader must land on.
    Bytes bytes = {0, 0, 0, 0, 9, 9, 9, 9};
    // The padding above is nines, not zeros, so a reader that took it for data would be noticed.
    PutU32(bytes, 0xA5A5A5A5);
    auto buffer = BufferOf(bytes);
    CBufferStream reader(buffer.Get());
    CBgraPalette read(nullptr, 0, 1);
    read.Serialize(reader, 0);
    EXPECT_EQ(8u, reader.Position());
    EXPECT_EQ(0u, read.EntryCount());
    EXPECT_EQ(0xA5A5A5A5u, reader.ReadU32());
}

// A palette whose entries do not end on a multiple of 8, followed by more data, reads back: the writer pads
// after the entries where the reader moves on.
TEST(ChunkTest, PalettesOfAnyCountReadBackBeforeMoreData)
{
    const std::uint8_t entries[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The counts and starts together cover chunks that end on a multiple of 8 and chunks that do
    // not. Three entries from position 0 have their count at 0, entries from 8 to 20 and padding
    // to 24, where the marker goes. One entry from position 4 has its count at 4, its entry from 8
    // to 12 and padding to 16.
    for (std::uint32_t count : {0u, 1u, 2u, 3u})
        for (std::uint32_t start : {0u, 4u})
        {
            CBgraPalette palette(entries, count, 1);
            CBufferStream writer(0, CBufferStream::kDefaultGrowBy);
            for (std::uint32_t i = 0; i < start; i += 4)
                writer.WriteU32(0);
            palette.Serialize(writer, 1);
            writer.WriteU32(0xA5A5A5A5);
            auto buffer = Own(writer.Detach());
            CBufferStream reader(buffer.Get());
            // The chunk must be read from the position it was written at, as both sides work out
            // the padding from it.
            reader.SetPosition(start);
            CBgraPalette read(nullptr, 0, 1);
            read.Serialize(reader, 0);
            EXPECT_EQ(count, read.EntryCount()) << count << " from " << start;
            // The marker comes back whole only if the reader skipped exactly what the writer
            // padded.
            EXPECT_EQ(0xA5A5A5A5u, reader.ReadU32()) << count << " from " << start;
        }
}

TEST(ChunkTest, PaletteChunkViewsItsEntries)
{
    const std::uint8_t entries[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CBgraPalette palette(entries, 2, 1);
    const Bytes stored = Stored(palette);
    // tag, count 8 at 8, padding to 16, the entries.
    ASSERT_EQ(24u, stored.size());
    EXPECT_EQ(8u, U32At(stored, 8));
    EXPECT_EQ(Bytes({0, 0, 0, 0}), Bytes(stored.begin() + 12, stored.begin() + 16));
    EXPECT_EQ(Bytes(entries, entries + 8), Bytes(stored.begin() + 16, stored.end()));

    // Serialize starts at the count, so the tag is dropped. It is 8 bytes long, so the padding
    // behind it still falls in the right place.
    auto buffer = BufferOf(Bytes(stored.begin() + 8, stored.end()));
    CBufferStream reader(buffer.Get());
    CBgraPalette read(nullptr, 0, 1);
    read.Serialize(reader, 0);
    ASSERT_EQ(2u, read.EntryCount());
    // The address lies in the stream's own buffer: the entries are viewed, not copied, and the
    // buffer has to outlive that view.
    EXPECT_EQ(buffer->Data() + 8, read.Entries());
}

// Our writer pads a chunk to a multiple of eight, but a stream written without the closing padding
// (one cut right after its last chunk) still reads back.
TEST(ChunkTest, PaletteOfAnOddCountReadsBackAtTheEndOfItsStream)
{
    const std::uint8_t entries[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CBgraPalette palette(entries, 3, 1);
    const Bytes stored = Stored(palette);
    // tag, count 12 at 8, padding to 16, the entries up to 28, padding to 32.
    ASSERT_EQ(32u, stored.size());
    EXPECT_EQ(Bytes({0, 0, 0, 0}), Bytes(stored.begin() + 28, stored.end()));

    // The cut at 28 leaves 20 bytes: the count, its padding and twelve bytes of entries, but not
    // the closing four.
    auto buffer = BufferOf(Bytes(stored.begin() + 8, stored.begin() + 28));
    CBufferStream reader(buffer.Get());
    CBgraPalette read(nullptr, 0, 1);
    ASSERT_EQ(-1, CodeOf([&] { read.Serialize(reader, 0); }));
    EXPECT_EQ(3u, read.EntryCount());
    // The reader stops at the end of the stream instead of moving on to 24.
    EXPECT_EQ(20u, reader.Position());
    EXPECT_EQ(Bytes(entries, entries + 12), Bytes(read.Entries(), read.Entries() + 12));
}

TEST(ChunkTest, EveryCodeHasItsText)
{
    // The index is the error code, so the order matters. Numbers compared in other tests can be
    // looked up here, such as 9 for bad parameters or 14 for a null pointer.
    const char* const texts[] = {
        "Undefined error\n",
        "Error accessing file\n",
        "Unsupported imageformat\n",
        "Unsupported fileformat\n",
        "Error in jpeg data\n",
        "incompatible data\n",
        "Dxt conversion failed\n",
        "Invalid rect was specified\n",
        "Missing IDirectDraw4 interface\n",
        "Invalid params\n",
        "Unsupported D3D8FORMAT\n",
        "Invalid format\n",
        "Integer overflow\n",
        "Unknown ecc\n",
        "Nullpointer\n",
    };
    for (int code = 0; code < 15; ++code)
    {
        try
        {
            NVyr::ThrowImageError(code);
        }
        catch (IVyrException* e)
        {
            EXPECT_EQ(code, e->Code());
            EXPECT_STREQ(texts[code], e->Text());
            // The catcher owns a reference to the exception and gives it back once the text has
            // been compared.
            e->Release();
        }
    }
}

TEST(FileStreamTest, MissingFileAndShortReadsAreCodeOne)
{
    CTempFolder folder("vyr_files");
    CFileStream missing;
    // The second argument chooses writing; with false a file that is not there is an error.
    EXPECT_EQ(1, CodeOf([&] { missing.Open((folder.Path() / "absent.vyr").c_str(), false); }));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(1, CodeOf([&] { missing.Length(); }));

    const fs::path file = folder.Write("five.bin", "12345");
    CFileStream stream;
    stream.Open(file.c_str(), false);
    EXPECT_EQ(5u, stream.Length());
    char bytes[8] = {};
    EXPECT_EQ(2u, stream.Read(bytes, 2));
    // A request for more than is left is refused as a whole and does not return the three bytes.
    EXPECT_EQ(1, CodeOf([&] { stream.Read(bytes, 4); })) << "three bytes remain";
    EXPECT_EQ(1, CodeOf([&] { stream.Read(bytes, -1); }));
}

TEST(FileStreamTest, NamesGoThroughThePathLayer)
{
    CTempFolder folder("vyr_paths");
    folder.Write("Data/Image.bin", "abc");
    CFileStream stream;
    // Backslashes, a "." part and different letter case must still lead to Data/Image.bin.
    stream.Open((folder.Path().string() + "\\DATA\\.\\image.BIN").c_str(), false);
    EXPECT_EQ(3u, stream.Length());
}

TEST(FileStreamTest, WritingCreatesOrTruncates)
{
    CTempFolder folder("vyr_write");
    // The old text is longer than the new one, so a tail left over from it would show.
    const fs::path file = folder.Write("out.bin", "old contents");
    CFileStream stream;
    stream.Open(file.c_str(), true);
    stream.Write("new", 3);
    // Closed before the file is read back, so that the bytes have reached it.
    stream.Close();
    EXPECT_EQ("new", folder.Read("out.bin"));
    EXPECT_EQ(1, CodeOf([&] { stream.Write("x", 1); })) << "a closed stream writes nothing";
}

TEST(TempFileTest, EachNameIsANewFileInTheTemporaryFolder)
{
    CTempFolder folder("vyr_temp");
    CTempDirSetting setting(folder.Path().string());
    char first[MAX_PATH], second[MAX_PATH];
    // This compares addresses: the function returns the buffer it was given.
    EXPECT_EQ(first, NVyr::MakeTempFileName(first));
    NVyr::MakeTempFileName(second);
    EXPECT_NE(std::string(first), std::string(second));
    EXPECT_EQ(folder.Path(), fs::path(first).parent_path());
    // Making a name also creates the file, so the name is taken from then on.
    EXPECT_TRUE(fs::exists(first));
    // A search backwards from position 0 can match only at the start, so 0 means the name begins
    // with "vyr".
    EXPECT_EQ(0u, fs::path(first).filename().string().rfind("vyr", 0));

    EXPECT_EQ(0, NVyr::RemoveTempFile(first));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_NE(0, NVyr::RemoveTempFile(first)) << "a second removal fails quietly";
}

// The old fallback, one fixed name for every call, let two codings share a file.
TEST(TempFileTest, NoTemporaryFolderIsCodeOneNotAFixedName)
{
    CTempFolder folder("vyr_notemp");
    // This folder is not created, so there is nowhere to put a file.
    CTempDirSetting setting((folder.Path() / "absent").string());
    char name[MAX_PATH] = "unchanged";
    EXPECT_EQ(1, CodeOf([&] { NVyr::MakeTempFileName(name); }));
    // A failed call must leave the caller's buffer as it was.
    EXPECT_STREQ("unchanged", name);
}
