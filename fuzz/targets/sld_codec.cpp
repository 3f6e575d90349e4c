// The library's SLD byte coder: a single stream, a stream behind its marker, and a sequence of slice records,
// decompressed into room of exactly the size they announce. Room that is too small, or a marked stream that
// is refused, leaves the room as it was; what decompresses compresses and decompresses again to the same
// bytes.
#include "ImageSupport.h"
#include "SldCodec.h"
#include "SldComp.h"

#include <vector>

namespace
{
// Larger announced sizes are refused by the room check alone; the fuzzer need not allocate them.
constexpr std::uint32_t kMostRoom = 1 << 20;

NFuzz::Bytes Sample(std::uint32_t n)
{
    NFuzz::Bytes bytes(n);
    for (std::uint32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? i : i / 13);
    return bytes;
}

NFuzz::Bytes Stream(const NFuzz::Bytes& input)
{
    NFuzz::Bytes out(input.size() + NSld::kOutputSlack);
    out.resize(NSld::Compress(NSld::LevelFor(static_cast<std::uint32_t>(input.size())), input.data(),
                              static_cast<std::uint32_t>(input.size()), out.data()));
    return out;
}

// Decompresses through the chosen form into room of size bytes; the answer, or the error code.
std::uint32_t Into(std::size_t form, CBuffer* bytes, std::uint8_t* room, std::uint32_t size, int& error)
{
    std::uint32_t written = 0;
    error = NFuzz::ErrorOf(
        [&]
        {
            switch (form)
            {
            case 0:
                written = NSld::Decompress(bytes->Data(), bytes->Size(), room, size);
                break;
            case 1:
                written = CSldComp(bytes).DecompressInto(room, size);
                break;
            default:
                written = CSldBComp(bytes).DecompressInto(room, size);
                break;
            }
        });
    return written;
}

std::uint32_t Announced(std::size_t form, CBuffer* bytes, int& error)
{
    std::uint32_t size = 0;
    error = NFuzz::ErrorOf(
        [&]
        {
            if (form == 0)
                size = NSld::DecompressedSize(bytes->Data(), bytes->Size());
            else if (form == 1)
                size = CSldComp(bytes).DecompressedSize();
            else
                size = CSldBComp(bytes).DecompressedSize();
        });
    return size;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    SilenceImageLibrary();
    for (std::uint32_t n : {1u, 900u, 5000u})
    {
        const Bytes input = Sample(n);
        seeds.Add("stream of " + std::to_string(n), WithOptions({0}, Stream(input)));
        seeds.Add("marked stream of " + std::to_string(n),
                  WithOptions({1}, BytesOf(*CSldComp(input.data(), n).Data())));
        seeds.Add("slices of " + std::to_string(n), WithOptions({2}, BytesOf(*CSldBComp(input.data(), n, 512).Data())));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const std::size_t form = input.Choice(3);
    CRef<CBuffer> bytes = NFuzz::BufferOf(input.Rest(), input.RestSize());
    int error = -1;
    const std::uint32_t announced = Announced(form, bytes.Get(), error);
    if (error != -1 || announced > kMostRoom)
        return 0;
    std::vector<std::uint8_t> room(announced + 1, 0xA5);
    if (announced > 0)
    {
        NFuzz::Check(Into(form, bytes.Get(), room.data(), announced - 1, error) == 0 && error != -1,
                     "a stream was written into room too small for it");
        for (std::uint8_t b : room)
            NFuzz::Check(b == 0xA5, "room too small for a stream was written");
    }
    const std::uint32_t written = Into(form, bytes.Get(), room.data(), announced, error);
    if (error != -1)
    {
        // A marked stream is checked whole before it writes; a bare stream or a sequence may have written
        // what came before the damage.
        if (form == 1)
        {
            for (std::uint8_t b : room)
                NFuzz::Check(b == 0xA5, "a refused stream wrote some of itself");
        }
        return 0;
    }
    NFuzz::Check(room[announced] == 0xA5, "a stream wrote past the size it announced");
    if (form == 1 && written == 0)
        return 0; // not a marked stream
    NFuzz::NoteAccepted();
    NFuzz::Check(written == announced, "a stream wrote another size than it announced");
    if (written == 0)
        return 0;
    const NFuzz::Bytes out(room.begin(), room.begin() + written);
    const NFuzz::Bytes again = Stream(out);
    NFuzz::Bytes back(written);
    NFuzz::Check(NSld::Decompress(again.data(), static_cast<std::uint32_t>(again.size()), back.data(), written) ==
                         written &&
                     back == out,
                 "what decompressed does not come back through the coder");
    return 0;
}
