// A trading house's save record loaded into a house without a statistics block; the record may bring one.
#include "Haendler.h"
#include "RecordContract.h"

namespace
{
constexpr std::uint8_t kTowns = 3;

void Prepare(CHaendler& h)
{
    h.money = 55;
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
    CHaendler plain;
    seeds.Add("without statistics", RecordSeed(plain, Save));
    CHaendler with;
    with.money = 1234;
    with.CreateStatistics();
    seeds.Add("with statistics", RecordSeed(with, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CHaendler>(data, size, Prepare, Load, Save);
    return 0;
}
