// The image library's buffer stream, read as its chunk readers read it. The input is a count of reads (its
// first byte, at most 32), five bytes for each read (what, then a 32-bit little-endian argument), then the
// stream's bytes. A read that is refused raises code 3 and leaves the position where it was.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ImageSupport.h"

namespace
{
enum EReadKind : std::uint8_t
{
    kU32,
    kBytes,
    kSkip,
    kView,
    kBlock,
    kSeek,
    kKinds
};

void Read(CBufferStream& stream, std::uint8_t kind, std::uint32_t argument)
{
    switch (kind % kKinds)
    {
    case kU32:
        stream.ReadU32();
        break;
    case kBytes:
    {
        // Bounded here, as a reader's own record size bounds it.
        std::uint8_t into[64];
        stream.ReadBytes(into, argument % (sizeof into + 1));
        break;
    }
    case kSkip:
        stream.Skip(1u << (argument % 8));
        break;
    case kView:
        NFuzz::Own(stream.View(argument));
        break;
    case kBlock:
        NFuzz::Own(stream.ReadBlock(1u << (argument % 5)));
        break;
    case kSeek:
        stream.SetPosition(argument);
        break;
    }
}

NFuzz::Bytes Input(std::initializer_list<std::pair<std::uint8_t, std::uint32_t>> reads, const NFuzz::Bytes& data)
{
    CByteWriter out;
    out.U8(static_cast<std::uint8_t>(reads.size()));
    for (const auto& [kind, argument] : reads)
    {
        out.U8(kind);
        out.U32(argument);
    }
    out.Bytes(data.data(), data.size());
    return out.Data();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // A block written by the stream's own writer, read back as a chunk reader does.
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    stream.WriteU32(7);
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6};
    CRef<CBuffer> block = BufferOf(pixels, sizeof pixels);
    stream.WriteBlock(block.Get(), 4);
    stream.WriteU32(9);
    const Bytes written = BytesOf(*Own(stream.Detach()));
    seeds.Add("block", Input({{kU32, 0}, {kBlock, 2}, {kU32, 0}}, written));
    seeds.Add("views and skips", Input({{kView, 3}, {kSkip, 2}, {kBytes, 4}, {kSeek, 0}, {kU32, 0}}, written));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CByteReader in(data, size);
    if (in.Remaining() < 1)
        return 0;
    const std::size_t count = in.U8() % 33;
    if (in.Remaining() < count * 5)
        return 0;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> reads;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t kind = in.U8();
        reads.emplace_back(kind, in.U32());
    }
    CRef<CBuffer> bytes = NFuzz::BufferOf(in.Current(), in.Remaining());
    CBufferStream stream(bytes.Get());
    bool allTaken = true;
    for (const auto& read : reads)
    {
        const std::uint32_t before = stream.Position();
        const int error = NFuzz::ErrorOf([&] { Read(stream, read.first, read.second); });
        NFuzz::Check(stream.Position() <= stream.Length(), "the stream's position is past its end");
        if (error == -1)
            continue;
        allTaken = false;
        NFuzz::Check(error == 3, "a refused read raises another code than a short stream");
        NFuzz::Check(stream.Position() == before, "a refused read moved the stream");
    }
    if (allTaken)
        NFuzz::NoteAccepted();
    return 0;
}
