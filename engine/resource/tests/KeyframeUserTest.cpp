// Keyframe files and user blocks as the manager hands them out.
#include "KeyWriter.h"
#include "MeshFixture.h"
#include "MeshSamples.h"
#include "ResrcKeyframe.h"
#include "ResrcUser.h"
#include "SafeWrite.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace NMeshWriter;

namespace
{
// Gives each test an empty archive container with its own manager. A test adds files, mounts them,
// asks the manager for them by name and releases what it got, since the fixture keeps no list of
// loaded resources.
class KeyframeUserTest : public ::testing::Test
{
protected:
    // The armed write failure is not part of the fixture object, so it is cleared here even when a
    // failed ASSERT leaves a test early.
    void TearDown() override { NWin32::ClearWriteFailure(); }

    std::string ReadFile(const std::string& name) const
    {
        // Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty
        // string, which then fails the caller's comparison.
        std::ifstream in(m_files.Folder() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CArchiveFiles m_files;
};
} // namespace

TEST_F(KeyframeUserTest, KeySizesFollowTheSixFlagBits)
{
    // Each flag bit adds its own size: 0x0333 sets all six, 8 + 4 + 4 + 8 + 8 + 4 = 36, and 0x0011
    // gives 8 + 4 = 12. 0xFCCC holds the other ten of the low 16 bits, which add nothing.
    const struct
    {
        std::uint32_t flags;
        unsigned size;
    } cases[] = {{0x0001, 8}, {0x0010, 4},  {0x0100, 4},  {0x0020, 8}, {0x0200, 8},
                 {0x0002, 4}, {0x0011, 12}, {0x0333, 36}, {0x0000, 0}, {0xFCCC, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.size, CResrcKeyframe::KeySizeOf(c.flags)) << std::hex << c.flags;
}

TEST_F(KeyframeUserTest, TracksAreIndexedInPlace)
{
    m_files.Add("empty.kfr", NKeyWriter::Write(NKeyWriter::SKeyFile{}));
    m_files.Add("walk.kfr", NKeyWriter::Write(NKeyWriter::SampleKeyFile()));
    m_files.Mount();
    auto* none = static_cast<CResrcKeyframe*>(m_files.Manager().GetResource("empty.kfr", 11, nullptr, false));
    EXPECT_EQ(0u, none->TrackCount());
    EXPECT_EQ(1u, none->Flags());
    m_files.Manager().Release(none);

    auto* walk = static_cast<CResrcKeyframe*>(m_files.Manager().GetResource("walk.kfr", 11, nullptr, false));
    ASSERT_EQ(3u, walk->TrackCount());
    // The file's start is worked back from the first track, which follows 12 bytes of header. Each
    // track has 28 bytes before its keys, so the second starts at 12 + 28 + 2 * 12 = 64 and the
    // third, after a track with no keys, at 92.
    const auto* file = static_cast<const std::uint8_t*>(walk->Track(0)) - 12;
    // Tracks of 2 keys of 12 bytes, 0 keys of 4 bytes and 3 keys of 36 bytes.
    const std::size_t starts[] = {12, 12 + 28 + 24, 12 + 28 + 24 + 28};
    const unsigned sizes[] = {12, 4, 36};
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ(file + starts[i], walk->Track(i));
        EXPECT_EQ(file + starts[i] + 28, walk->Keys(i));
        EXPECT_EQ(sizes[i], walk->KeySize(i));
        EXPECT_EQ(i + 1, file[starts[i]]);
    }
    // The last key's out-tangent y.
    float last = 0;
    // The third track's keys begin at 92 + 28 = 120, and this float is the last four bytes of its
    // third key. memcpy needs no aligned float pointer.
    std::memcpy(&last, static_cast<const std::uint8_t*>(walk->Keys(2)) + 2 * 36 + 32, 4);
    EXPECT_EQ(-0.5f, last);
    EXPECT_THROW(walk->Track(3), std::out_of_range);
    m_files.Manager().Release(walk);
    EXPECT_FALSE(m_files.Mapped("walk.kfr"));
}

TEST_F(KeyframeUserTest, MissingAndTruncatedKeyframeFiles)
{
    EXPECT_EQ(7, CatchResrcError([&] { m_files.Manager().GetResource("absent.kfr", 11, nullptr, false); }).id);
    NKeyWriter::SKeyFile longer = NKeyWriter::SampleKeyFile();
    // The track now claims 4 * 36 = 144 bytes of keys where the sample has 3 * 36 = 108.
    longer.tracks[2].keyCount = 4;
    NKeyWriter::SKeyFile more = NKeyWriter::SampleKeyFile();
    more.trackCount = 4;
    // Keys of no fields take no bytes, so no file end would stop a count of billions.
    NKeyWriter::SKeyFile empty = NKeyWriter::SampleKeyFile();
    empty.tracks[1].flags = 0;
    empty.tracks[1].keyCount = 0x7FFFFFFF;
    m_files.Add("longer.kfr", NKeyWriter::Write(longer));
    m_files.Add("more.kfr", NKeyWriter::Write(more));
    m_files.Add("fieldless.kfr", NKeyWriter::Write(empty));
    m_files.Mount();
    for (const char* name : {"longer.kfr", "more.kfr", "fieldless.kfr"})
    {
        // A refused load must leave neither an entry in the manager nor a mapping in the archive.
        const SResrcError error = CatchResrcError([&] { m_files.Manager().GetResource(name, 11, nullptr, false); });
        EXPECT_EQ(4, error.id) << name;
        EXPECT_NE(std::string::npos, error.info.find(std::string("File: ") + name)) << error.info;
        EXPECT_FALSE(m_files.Manager().IsLoaded(name));
        EXPECT_FALSE(m_files.Mapped(name));
    }
}

TEST_F(KeyframeUserTest, CountMakesABlockAndNoCountTakesTheFile)
{
    const Bytes text = {'t', 'e', 'x', 't', 's', 0, 1, 2, 3};
    m_files.Add("Scripts/Global.res", text);
    m_files.Mount();
    CResrcManager& manager = m_files.Manager();

    // A count other than zero gives a zeroed block of that many bytes, even though the archive has
    // a file of this name.
    std::uint32_t count = 64;
    auto* block = static_cast<CResrcUser*>(manager.GetResource("Scripts\\Global.res", 8, &count, true));
    EXPECT_EQ(0u, block->Flags());
    ASSERT_EQ(64u, block->Size());
    const auto* bytes = static_cast<const std::uint8_t*>(std::as_const(*block).Data());
    EXPECT_EQ(Bytes(64, 0), Bytes(bytes, bytes + 64));
    EXPECT_STREQ("Scripts\\Global.res", block->ResrcName());
    EXPECT_FALSE(m_files.Mapped("Scripts\\Global.res"));

    std::uint32_t zero = 0;
    for (void* parameters : {static_cast<void*>(nullptr), static_cast<void*>(&zero)})
    {
        // The 64-byte block is still held here, yet the same name in other case and slashes yields
        // the nine-byte file, so the two requests do not share an object.
        auto* file = static_cast<CResrcUser*>(manager.GetResource("scripts/global.res", 8, parameters, true));
        EXPECT_EQ(8u, file->Flags());
        ASSERT_EQ(text.size(), file->Size());
        const auto* data = static_cast<const std::uint8_t*>(std::as_const(*file).Data());
        EXPECT_EQ(text, Bytes(data, data + text.size()));
        // Writable and const access give the same address, so asking for writable data does not
        // move it.
        EXPECT_EQ(file->Data(), std::as_const(*file).Data());
        manager.Release(file);
        EXPECT_FALSE(m_files.Mapped("Scripts\\Global.res"));
    }
    manager.Release(block);
}

TEST_F(KeyframeUserTest, SaveWritesTheBytesSafely)
{
    const Bytes text = {'o', 'l', 'd', '!', 0x00, 0xFF};
    m_files.Add("Data/Table.res", text);
    m_files.Mount();
    // Save writes relative to the current directory, which is the fixture's folder, so ReadFile
    // finds the result there.
    std::filesystem::create_directories(m_files.Folder() / "Data");
    CResrcManager& manager = m_files.Manager();

    // The archive's file, written beside the program under its own name.
    auto* file = static_cast<CResrcUser*>(manager.GetResource("Data\\Table.res", 8, nullptr, false));
    file->Save();
    EXPECT_EQ(std::string(text.begin(), text.end()), ReadFile("Data/Table.res"));
    manager.Release(file);

    std::uint32_t count = 16;
    auto* block = static_cast<CResrcUser*>(manager.GetResource("Data/Block.bin", 8, &count, false));
    std::memcpy(block->Data(), "0123456789abcdef", 16);
    block->Save();
    EXPECT_EQ("0123456789abcdef", ReadFile("Data/Block.bin"));

    // A write that fails half way keeps the old file whole.
    std::memcpy(block->Data(), "FEDCBA9876543210", 16);
    // The limit falls in the middle of the 16 bytes. Save must also return normally, as an
    // exception would fail the test.
    NWin32::SetWriteFailureAfter(8);
    block->Save();
    NWin32::ClearWriteFailure();
    EXPECT_EQ("0123456789abcdef", ReadFile("Data/Block.bin"));
    manager.Release(block);
}
