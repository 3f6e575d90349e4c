// A town landing's entry in the world's battle section: the landing's counters, its sea object, convoy and town.
#include "RecordContract.h"
#include "TownLanding.h"

namespace
{
void Prepare(TownLanding& landing)
{
    landing.PlaceAt(40, 50);
    landing.AddEventWatch(2, 3);
    landing.convoy = 12;
    landing.town = 4;
    landing.stepCounter = 9;
}
void Load(TownLanding& landing, CByteReader& in, std::uint32_t version)
{
    landing.Load(in, version);
}
void Save(TownLanding& landing, CByteWriter& out)
{
    landing.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    TownLanding plain;
    plain.PlaceAt(300, 200);
    plain.convoy = 7;
    plain.town = 2;
    seeds.Add("plain", RecordSeed(plain, Save));
    TownLanding watched;
    Prepare(watched);
    watched.landingFlag = 1;
    watched.battleIndex = 5;
    seeds.Add("watched", RecordSeed(watched, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<TownLanding>(data, size, Prepare, Load, Save);
    return 0;
}
