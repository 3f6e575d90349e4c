// A trading house's statistics block, for the towns a save knows.
#include "HaendlerStatistik.h"
#include "RecordContract.h"

namespace
{
// Load and Save both get the town count from here and must agree on it, or a block written for
// three towns would be read back as one for another number.
constexpr std::uint8_t kTowns = 3;

void Prepare(CHaendlerStatistik& s)
{
    s.sailorPool[1] = 99;
}
void Load(CHaendlerStatistik& s, CByteReader& in, std::uint32_t version)
{
    s.Load(in, version, kTowns);
}
void Save(CHaendlerStatistik& s, CByteWriter& out)
{
    s.Save(out, kTowns);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CHaendlerStatistik statistics;
    // Prepare marks entry 1 instead, which this seed leaves as constructed.
    statistics.sailorPool[0] = 3;
    seeds.Add("statistics", RecordSeed(statistics, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CHaendlerStatistik>(data, size, Prepare, Load, Save);
    return 0;
}
