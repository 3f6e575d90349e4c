// The part of the save record that every object on the sea chart shares: place, step, event watches, route.
#include "RecordContract.h"
#include "RoutePoints.h"
#include "SeaObject.h"

namespace
{
// The record alone, without what the objects built on it add.
class CPlainSeaObject : public SeaObject
{
public:
    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}
};

void Prepare(CPlainSeaObject& o)
{
    o.PlaceAt(5, 6);
    o.AddEventWatch(1, 2);
}
void Load(CPlainSeaObject& o, CByteReader& in, std::uint32_t version)
{
    o.Load(in, version);
}
void Save(CPlainSeaObject& o, CByteWriter& out)
{
    o.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CPlainSeaObject still;
    still.PlaceAt(100, 200);
    seeds.Add("still", RecordSeed(still, Save));
    CPlainSeaObject sailing;
    sailing.PlaceAt(100, 200);
    sailing.AddEventWatch(4, 7);
    sailing.AddEventWatch(8, 9);
    sailing.route = new CRoutePoints(2);
    sailing.route->Append(100, 200);
    sailing.route->Append(300, 250);
    sailing.routeOwned = true;
    seeds.Add("sailing", RecordSeed(sailing, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CPlainSeaObject>(data, size, Prepare, Load, Save);
    return 0;
}
