// A pirate island's save record, with its entry list and maybe a town square.
#include "PirateIsland.h"
#include "Stadtplatz.h"
#include "RecordContract.h"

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
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CPirateIsland island;
    island.hideoutIndex = 2;
    island.entries.push_back({1, 2, 3, 4, 5, 6, 7, 8});
    seeds.Add("island", RecordSeed(island, Save));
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
