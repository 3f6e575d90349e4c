// The nations' statistics, a part of the save game of its own.
#include "NationStatistics.h"
#include "RecordContract.h"

namespace
{
void Prepare(NationStatistics& s)
{
    // A history of its own, so that a refused record shows if it touched it.
    s.StartNewGame();
}
void Load(NationStatistics& s, CByteReader& in, std::uint32_t version)
{
    s.Load(in, version);
}
void Save(NationStatistics& s, CByteWriter& out)
{
    s.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    NationStatistics statistics;
    statistics.StartNewGame();
    seeds.Add("a new game", RecordSeed(statistics, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<NationStatistics>(data, size, Prepare, Load, Save);
    return 0;
}
