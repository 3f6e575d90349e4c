// A ship's save record, in both of its layouts.
#include "RecordContract.h"
#include "Schiff.h"

namespace
{
void Prepare(CSchiff& s)
{
    // A type other than the seed's frigate, so that a load which misses the type can be noticed.
    s.type = SCHIFF_BRIGG;
    s.cannons = 7;
}
void Load(CSchiff& s, CByteReader& in, std::uint32_t version)
{
    s.Load(in, version);
}
void Save(CSchiff& s, CByteWriter& out)
{
    s.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CSchiff ship;
    ship.type = SCHIFF_FREGATTE;
    ship.crew = 40;
    // The 100 sits above 16 zero bits, which makes the stored value 6553600.
    ship.hull = 100 << 16;
    seeds.Add("frigate", RecordSeed(ship, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CSchiff>(data, size, Prepare, Load, Save);
    return 0;
}
