// A town's save record: its sea object, stock, market, buildings and square.
#include "RecordContract.h"
#include "Stadt.h"
#include "World.h"

namespace
{
void Prepare(CStadt& t)
{
    // Differs from the seed's 2500, so a town that kept its old population can be told from a
    // loaded one.
    t.population = 900;
}
void Load(CStadt& t, CByteReader& in, std::uint32_t version)
{
    t.Load(in, version);
}
void Save(CStadt& t, CByteWriter& out)
{
    t.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The world is reset before the town is built, as it also is before each input.
    World::Reset();
    CStadt town;
    town.population = 2500;
    town.sailors = 40;
    town.stock.amount[1] = 7000;
    town.PlaceAt(400, 500);
    seeds.Add("town", RecordSeed(town, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World::Reset();
    NFuzz::CheckRecord<CStadt>(data, size, Prepare, Load, Save);
    return 0;
}
