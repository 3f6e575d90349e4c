// A stock's save record (towns, trading posts).
#include "Lagerbestand.h"
#include "RecordContract.h"

namespace
{
void Prepare(CLagerbestand& s)
{
    // Marks an array that the seed does not fill, so a load of the seed has to replace the 12 with
    // the seed's own entry.
    s.dailyUse[2] = 12;
}
void Load(CLagerbestand& s, CByteReader& in, std::uint32_t version)
{
    s.Load(in, version);
}
void Save(CLagerbestand& s, CByteWriter& out)
{
    s.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CLagerbestand stock;
    // One goods entry and one weapon entry are set, so both arrays carry data.
    stock.amount[3] = 5000;
    stock.weaponAmount[1] = 9;
    seeds.Add("stock", RecordSeed(stock, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CLagerbestand>(data, size, Prepare, Load, Save);
    return 0;
}
