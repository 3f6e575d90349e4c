// A nation's save record, at every version the layout changed.
#include "Nation.h"
#include "RecordContract.h"

namespace
{
void Prepare(CNation& n)
{
    n.Reset(2);
    n.population = 700;
    n.transportInterval = 900;
}
void Load(CNation& n, CByteReader& in, std::uint32_t version)
{
    n.Load(in, version);
}
void Save(CNation& n, CByteWriter& out)
{
    n.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CNation nation;
    nation.Reset(1);
    nation.relations = {2, 2, 0x81, 1};
    nation.firstTown = 3;
    nation.consumption[12] = 4000;
    nation.monthCounters[2] = 9;
    nation.transportInterval = 1024;
    nation.transportExclusions = 5;
    seeds.Add("current", RecordSeed(nation, Save));
    // A record of a version that kept neither the interval nor the exclusions.
    CByteWriter old;
    nation.Save(old);
    Bytes shorter = old.Data();
    shorter.resize(CNation::SaveSize - 8);
    seeds.Add("before the interval", WithOptions({VersionOption(26)}, shorter));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CNation>(data, size, Prepare, Load, Save);
    return 0;
}
