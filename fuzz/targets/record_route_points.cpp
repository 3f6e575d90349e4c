// A route's points as saved with a sea object.
#include "RecordContract.h"
#include "RoutePoints.h"

namespace
{
void Prepare(CRoutePoints& r)
{
    r.Append(1, 1);
}
void Load(CRoutePoints& r, CByteReader& in, std::uint32_t version)
{
    r.Load(in, version);
}
void Save(CRoutePoints& r, CByteWriter& out)
{
    r.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CRoutePoints route;
    route.Append(10, 20);
    route.Append(30, 40);
    route.Append(4863, 3839);
    seeds.Add("three points", RecordSeed(route, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CRoutePoints>(data, size, Prepare, Load, Save);
    return 0;
}
