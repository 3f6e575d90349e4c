// All five navigation files of a small chart at once. The input holds the five in their order, each a
// 32-bit little-endian length and its bytes (the length 0xFFFFFFFF: the file is absent), the last one
// taking whatever is left.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "NavFiles.h"

namespace
{
constexpr std::uint32_t kAbsent = 0xFFFFFFFF;
}

void NFuzz::Seeds(CSeeds& seeds)
{
    // The small chart without its fine grid, which leaves the bundle small enough to mutate quickly, and
    // with it.
    for (const bool withFineGrid : {false, true})
    {
        CByteWriter out;
        for (const char* name : kNavFileNames)
        {
            const Bytes& file = IslandNavFiles().at(name);
            if (name == kNavFileNames[4] && !withFineGrid)
            {
                out.U32(kAbsent);
                continue;
            }
            out.U32(static_cast<std::uint32_t>(file.size()));
            out.Bytes(file.data(), file.size());
        }
        seeds.Add(withFineGrid ? "island" : "island without fine grid", out.Data());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::NavFiles files;
    CByteReader in(data, size);
    for (const char* name : NFuzz::kNavFileNames)
    {
        if (in.Remaining() < 4)
            break;
        const std::uint32_t length = in.U32();
        if (length == kAbsent)
            continue;
        const std::size_t take = std::min<std::size_t>(length, in.Remaining());
        files[name] = in.Bytes(take);
    }
    NFuzz::LoadAndWalk(files);
    return 0;
}
