// The block unpacker on any bytes, as save games, start worlds and the hall of fame reach it.
#include "FuzzSupport.h"
#include "LzBlockPacker.h"

#include <cstring>

namespace
{
// Unpacks the input under a size limit and, if the block is taken, packs the result and unpacks it
// once more to see that the same bytes come back. PackOf serves both the seeds and that round
// trip: it gives LzPack four bytes more room than the input has, then cuts the block to the length
// the packer returns.
NFuzz::Bytes PackOf(const NFuzz::Bytes& input)
{
    NFuzz::Bytes block(input.size() + 4);
    block.resize(LzBlockPacker().LzPack(input.data(), block.data(), static_cast<std::uint32_t>(input.size())));
    return block;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("runs", PackOf(Bytes(300, 7)));
    seeds.Add("stored", PackOf(BytesOf("short text")));
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Port Royal, Havanna, Tortuga; ";
    seeds.Add("text", PackOf(BytesOf(text)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A limit small enough for the fuzzer, large enough for its inputs.
    constexpr std::uint32_t Limit = 1u << 20;
    // The marker shows whether a refusal touched the output, which must still be this single byte
    // afterwards.
    NFuzz::Bytes out = {0x5A};
    const NFuzz::Bytes block(data, data + size);
    if (!LzBlockPacker().UnpackAll(block.data(), block.size(), out, Limit))
    {
        NFuzz::Check(out == NFuzz::Bytes{0x5A}, "a refused block changed the output");
        return 0;
    }
    NFuzz::NoteAccepted();
    std::uint32_t header = 0;
    NFuzz::Check(LzBlockPacker::GetUnpackedSize(block.data(), block.size(), header) && header == out.size(),
                 "the unpacked length is not the header's");
    NFuzz::Bytes again;
    const NFuzz::Bytes repacked = PackOf(out);
    // The bound is the room PackOf allots: 300 bytes of output may pack into at most 304.
    NFuzz::Check(repacked.size() <= out.size() + 4, "a packed block grew beyond its input and header");
    NFuzz::Check(LzBlockPacker().UnpackAll(repacked.data(), repacked.size(), again, Limit) && again == out,
                 "packing the output and unpacking it again gives other bytes");
    return 0;
}
