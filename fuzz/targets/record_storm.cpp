// A storm's save record.
#include "Unwetter.h"
#include "RecordContract.h"

namespace
{
void Prepare(CUnwetter& e)
{
    // Tells the outcomes apart: after the storm seed is taken the strength should read 900, and
    // after a refused record still 77.
    e.strength = 77;
    e.stormKind = 1;
}
void Load(CUnwetter& e, CByteReader& in, std::uint32_t version)
{
    e.Load(in, version);
}
void Save(CUnwetter& e, CByteWriter& out)
{
    e.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CUnwetter storm;
    // The end time, strength and speed all differ, so swapped fields would show.
    storm.endTime = 4000;
    storm.strength = 900;
    storm.stormSpeed = 70;
    seeds.Add("storm", RecordSeed(storm, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CUnwetter>(data, size, Prepare, Load, Save);
    return 0;
}
