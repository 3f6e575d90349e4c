// A convoy's save record: its sea object, mission tags, orders and route.
#include "Konvoi.h"
#include "RecordContract.h"
#include "RoutePoints.h"
#include "World.h"

namespace
{
void Prepare(CKonvoi& k)
{
    k.crew = 12;
    // Gives the convoy a place other than the seed's (100, 200), so a load that leaves the place
    // alone can be seen.
    k.PlaceAt(5, 6);
}
void Load(CKonvoi& k, CByteReader& in, std::uint32_t version)
{
    k.Load(in, version);
}
void Save(CKonvoi& k, CByteWriter& out)
{
    k.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The world is shared state, so it is reset before a convoy is built.
    World::Reset();
    CKonvoi waiting;
    waiting.capacity = 20000;
    seeds.Add("waiting", RecordSeed(waiting, Save));
    CKonvoi atSea;
    atSea.capacity = 50000;
    atSea.state = AUF_SEE;
    atSea.AddMissionTag(MissionTag{1, 2, 3, 4, 5});
    atSea.AddMissionTag(MissionTag{6, 7, 8, 9, 10});
    atSea.AddEventWatch(3, 1);
    atSea.PlaceAt(100, 200);
    atSea.route = new CRoutePoints(2);
    // The route starts where PlaceAt put the convoy and runs 200 along x at the same y.
    atSea.route->Append(100, 200);
    atSea.route->Append(300, 200);
    atSea.routeOwned = true;
    seeds.Add("at sea", RecordSeed(atSea, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each input starts from a reset world, so its result does not hang on the inputs before it.
    World::Reset();
    NFuzz::CheckRecord<CKonvoi>(data, size, Prepare, Load, Save);
    return 0;
}
