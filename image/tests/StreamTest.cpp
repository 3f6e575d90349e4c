/*
 * Tests the growing byte stream and the reference-counted buffers beneath it. A stream either
 * writes into a buffer it enlarges itself, which Detach hands over, or reads from a given buffer,
 * where blocks and views point into that memory without copying. The tests therefore check
 * reference counts and addresses as well as contents. Reads beyond the end must fail with code 3
 * and leave the position unchanged.
 */
#include "TempFolder.h"
#include "VyrTestSupport.h"

namespace
{
// A 5-byte buffer 1, 2, 3, 4, 5.
CRef<CBuffer> FiveBytes()
{
    return BufferOf({1, 2, 3, 4, 5});
}
} // namespace

TEST(BufferStreamTest, BlockPadsItsBytesToTheAlignment)
{
    struct SCase
    {
        std::uint32_t start;
        std::uint32_t align;
        Bytes expected; // from position 0
    };
    const SCase cases[] = {
        // At 4 the bytes start at 8, already aligned: no padding.
        {4, 8, {0xEE, 0xEE, 0xEE, 0xEE, 5, 0, 0, 0, 1, 2, 3, 4, 5}},
        // At 0 the count takes 0-3, four zeros follow, the bytes start at 8.
        {0, 8, {5, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5}},
        {0, 0, {5, 0, 0, 0, 1, 2, 3, 4, 5}},
    };
    for (const SCase& c : cases)
    {
        CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
        // Filler moves the write position, because padding depends on where in the stream the
        // block starts. The byte 0xEE cannot be mistaken for padding zeros.
        for (std::uint32_t i = 0; i < c.start; ++i)
            stream.WriteBytes("\xEE", 1);
        stream.WriteBlock(FiveBytes().Get(), c.align);
        auto written = Own(stream.Detach());
        EXPECT_EQ(c.expected, BytesOf(*written)) << "start " << c.start << " align " << c.align;

        CBufferStream reader(written.Get());
        reader.SetPosition(c.start);
        auto block = Own(reader.ReadBlock(c.align));
        EXPECT_EQ(Bytes({1, 2, 3, 4, 5}), BytesOf(*block));
        // In both cases with alignment 8 the bytes start at 8. Without alignment they follow the
        // 4-byte count directly, at 4.
        EXPECT_EQ(written->Data() + 8 - (c.align == 0 ? 4 : 0), block->Data()) << "a view, not a copy";
        EXPECT_EQ(c.expected.size(), reader.Position());
    }
}

TEST(BufferStreamTest, EmptyBlockIsItsCountAndThePadding)
{
    for (const auto& [align, expected] : {std::pair<std::uint32_t, Bytes>{8, {0, 0, 0, 0, 0, 0, 0, 0}},
                                          std::pair<std::uint32_t, Bytes>{0, {0, 0, 0, 0}}})
    {
        CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
        // A null buffer is written as a count of 0, and the padding still follows: 4 + 4 bytes for
        // alignment 8.
        stream.WriteBlock(nullptr, align);
        auto written = Own(stream.Detach());
        EXPECT_EQ(expected, BytesOf(*written)) << "align " << align;
    }
}

TEST(BufferStreamTest, ViewKeepsItsBufferAliveAfterTheStream)
{
    CRef<CBuffer> view;
    {
        auto bytes = BufferOf({10, 20, 30, 40});
        CBufferStream stream(bytes.Get());
        stream.SetPosition(1);
        view = Own(stream.View(2));
    }
    EXPECT_EQ(Bytes({20, 30}), BytesOf(*view));
    // The local reference and the stream are gone, so the view alone keeps the memory alive, and
    // the single reference counted is the one held here.
    EXPECT_EQ(1, view->RefCount());
}

TEST(BufferStreamTest, DetachCutsTheBufferToTheBytesWritten)
{
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    stream.WriteBytes("0123456789", 10);
    // 10 bytes needed plus the default step of 1024. Detach must hide this spare room, or callers
    // would take it for data.
    EXPECT_EQ(1034u, stream.Buffer()->Size());
    auto buffer = Own(stream.Detach());
    EXPECT_EQ(10u, buffer->Size());
    EXPECT_EQ(1, buffer->RefCount()) << "the stream gave its reference up";
    EXPECT_EQ(nullptr, stream.Buffer());
}

TEST(BufferStreamTest, GrowsByItsStepPlusWhatIsNeeded)
{
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t i = 0; i < 1000; ++i)
    {
        stream.WriteU32(i);
        if (sizes.empty() || sizes.back() != stream.Buffer()->Size())
            sizes.push_back(stream.Buffer()->Size());
    }
    // A new size is the bytes written, plus those needed, plus the step: 0 + 4 + 1024 = 1028. That
    // holds 257 values, and the next makes 1028 + 4 + 1024 = 2056. The last size has room for 1028
    // values, enough for all 1000.
    EXPECT_EQ((std::vector<std::uint32_t>{1028, 2056, 3084, 4112}), sizes);
    EXPECT_EQ(999u, U32At(BytesOf(*stream.Buffer()), 999 * 4)) << "the old contents move to each new buffer";
}

TEST(BufferStreamTest, AppendFileReadsInPiecesOf16384)
{
    CTempFolder folder("vyr_append");
    std::string contents(40000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 31);
    const auto file = folder.Write("big.bin", contents);

    // With a step of 10000, pieces of 16384, 16384 and 7232 grow the buffer at 16384 and 32768 only: the
    // last piece fits the 42768 bytes made for the second. One piece of 40000 would give 50000.
    CBufferStream stream(0, 10000);
    EXPECT_EQ(40000u, stream.AppendFile(file.c_str()));
    // The first piece makes 0 + 16384 + 10000 = 26384 bytes, too few for the second, which makes
    // 16384 + 16384 + 10000 = 42768.
    EXPECT_EQ(2u * 16384 + 10000, stream.Buffer()->Size());
    EXPECT_EQ(40000u, stream.Length());
    EXPECT_EQ(0, std::memcmp(contents.data(), stream.Buffer()->Data(), contents.size()));
    EXPECT_EQ(1, CodeOf([&] { stream.AppendFile((folder.Path() / "absent").c_str()); }));
}

// A damaged file must never be read beyond its end: every read checks the length first.
TEST(BufferStreamTest, ReadsPastTheEndAreCodeThreeAndReadNothing)
{
    auto bytes = BufferOf({1, 2, 3, 4, 5, 6});
    CBufferStream stream(bytes.Get());
    // Three bytes remain, so the 4-byte reads miss by just one, and the View(3) at the end shows
    // that reading exactly to the end is allowed.
    stream.SetPosition(3);
    EXPECT_EQ(3, CodeOf([&] { stream.ReadU32(); }));
    EXPECT_EQ(3, CodeOf([&] { stream.View(4); }));
    EXPECT_EQ(3, CodeOf([&] { stream.Skip(8); }));
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(3, CodeOf([&] { stream.ReadBytes(out, 4); }));
    EXPECT_EQ('x', out[0]);
    EXPECT_EQ(3u, stream.Position()) << "nothing was consumed";
    auto rest = Own(stream.View(3));
    EXPECT_EQ(Bytes({4, 5, 6}), BytesOf(*rest));

    // A block whose count runs past the end.
    Bytes block;
    PutU32(block, 100);
    PutU32(block, 0);
    block.push_back(7);
    auto blockBytes = BufferOf(block);
    CBufferStream blockStream(blockBytes.Get());
    EXPECT_EQ(3, CodeOf([&] { blockStream.ReadBlock(8); }));
    // The count itself could be read, but a refused block must not consume it either.
    EXPECT_EQ(0u, blockStream.Position());
    // A count near 4 GB cannot wrap the position round.
    Bytes huge;
    // After the count the position is 4, and 4 + 0xFFFFFFFC is 2^32, which is 0 in 32 bits. A
    // check that adds first would let this block pass.
    PutU32(huge, 0xFFFFFFFC);
    PutU32(huge, 0);
    auto hugeBytes = BufferOf(huge);
    CBufferStream hugeStream(hugeBytes.Get());
    EXPECT_EQ(3, CodeOf([&] { hugeStream.ReadBlock(0); }));
}

TEST(BufferTest, OwnershipAndWindows)
{
    std::uint8_t memory[6] = {0, 1, 2, 3, 4, 5};
    // Wraps the array without copying, as the equal addresses show, so the array must outlive the
    // buffer.
    auto wrapped = Own<CBuffer>(new CStaticBuffer(memory, 6));
    EXPECT_EQ(memory, wrapped->WritableData());
    const std::uint8_t* constant = memory;
    // The const pointer selects the constructor that makes a read-only buffer, although the array
    // itself is writable.
    auto readOnly = Own<CBuffer>(new CStaticBuffer(static_cast<const void*>(constant), 6));
    EXPECT_EQ(nullptr, readOnly->WritableData()) << "memory given as const is never handed out for writing";
    EXPECT_EQ(memory, readOnly->Data());

    CRef<CBuffer> window;
    {
        auto parent = BufferOf({9, 8, 7, 6});
        window = Own<CBuffer>(new CSubBuffer(parent.Get(), 1, 2));
        // One reference is held by parent and one by the window, which is why the window's bytes
        // can still be read after the scope ends.
        EXPECT_EQ(2, parent->RefCount());
    }
    EXPECT_EQ(Bytes({8, 7}), BytesOf(*window));
    auto sub = Own<CBuffer>(new CSubBuffer(readOnly.Get(), 0, 1));
    EXPECT_TRUE(sub->ReadOnly()) << "a window keeps its parent's flag";
    // Offset 1 plus length 2 ends at 3, past the window's size of 2. The limit is the window, even
    // though the 4-byte buffer behind it would have room.
    EXPECT_EQ(9, CodeOf([&] { CSubBuffer outside(window.Get(), 1, 2); }));
}
