// A trading house's save record loaded into a house that holds a statistics block; the record may drop it.
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "RecordContract.h"

namespace
{
constexpr std::uint8_t kTowns = 3;

void Prepare(CHaendler& h)
{
    h.money = 66;
    h.CreateStatistics();
    h.GetStatistics()->sailorPool[1] = 17;
}
void Load(CHaendler& h, CByteReader& in, std::uint32_t version)
{
    h.Load(in, version, kTowns);
}
void Save(CHaendler& h, CByteWriter& out)
{
    h.Save(out, kTowns);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CHaendler with;
    with.money = 1234;
    with.CreateStatistics();
    with.GetStatistics()->sailorPool[0] = 3;
    seeds.Add("with statistics", RecordSeed(with, Save));
    CHaendler plain;
    seeds.Add("without statistics", RecordSeed(plain, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CHaendler>(data, size, Prepare, Load, Save);
    return 0;
}
