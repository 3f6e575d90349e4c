// A pirate island's save record, with its entry list and maybe a town square.
#include "ByteWriter.h"
#include "PirateIsland.h"
#include "RecordContract.h"
#include "Stadtplatz.h"

namespace
{
void Prepare(CPirateIsland& e)
{
    e.hideoutIndex = 4;
    e.entries.push_back({9, 9, 9, 9, 9, 9, 9, 9});
}
void Load(CPirateIsland& e, CByteReader& in, std::uint32_t version)
{
    e.Load(in, version);
}
void Save(CPirateIsland& e, CByteWriter& out)
{
    e.Save(out);
}

// A record of the saves before version 103: the island's own part padded as their plain islands had it, a byte
// before it, three in it and 208 after it, and no hideout byte.
NFuzz::Bytes PaddedRecord(CPirateIsland& island)
{
    CByteWriter out;
    island.SeaObject::Save(out);
    out.U8(0);
    out.U8(island.slotByte);
    out.U8(island.commandByte);
    for (int i = 0; i < 3; ++i)
        out.U8(0);
    out.U16(island.visitorChain);
    for (int i = 0; i < 208; ++i)
        out.U8(0);
    out.U16(island.repairChain);
    out.U16(static_cast<std::uint16_t>(island.entries.size()));
    out.U16(island.entryCount2);
    out.U32(island.islandWordA);
    out.U32(island.islandWordB);
    out.U8(island.islandByteA);
    out.U8(island.islandByteB);
    for (const auto& entry : island.entries)
        out.Bytes(entry.data(), entry.size());
    out.U8(0);
    return NFuzz::WithOptions({NFuzz::VersionOption(100)}, out.Data());
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CPirateIsland island;
    island.hideoutIndex = 2;
    island.entries.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    seeds.Add("island", RecordSeed(island, Save));
    island.slotByte = 3;
    island.visitorChain = 12;
    seeds.Add("island of an old save", PaddedRecord(island));
    CPirateIsland squared;
    squared.square = std::make_unique<CStadtplatz>();
    squared.square->BuildDefault(0);
    seeds.Add("island with square", RecordSeed(squared, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CPirateIsland>(data, size, Prepare, Load, Save);
    return 0;
}
