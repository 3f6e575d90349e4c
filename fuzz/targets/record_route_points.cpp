// A route's points as saved with a sea object.
#include "RecordContract.h"
#include "RoutePoints.h"
#include "SeaMap.h"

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

bool OnMap(SeaPoint p)
{
    return p.x >= 0 && p.x < SeaMapWidth && p.y >= 0 && p.y < SeaMapHeight;
}

// A taken route is one the game may trim, so its arithmetic must hold for it, and the trimmed end stays on
// the map between the points it came from.
void TrimTaken(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const std::uint32_t version = NFuzz::kRecordVersions[input.Choice(std::size(NFuzz::kRecordVersions))];
    CRoutePoints route;
    CByteReader in(input.Rest(), input.RestSize());
    try
    {
        route.Load(in, version);
    }
    catch (const CExeptInfo&)
    {
        return;
    }
    catch (const CByteReaderOverrun&)
    {
        return;
    }
    const std::int32_t taken = route.Count();
    route.TrimEnd(255, 0);
    NFuzz::Check(route.Count() <= taken && route.Count() >= (taken > 0 ? 1 : 0), "a trim lost the first point");
    for (std::int32_t i = 0; i < route.Count(); ++i)
        NFuzz::Check(OnMap(route[i]), "a trim moved a point off the map");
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
    TrimTaken(data, size);
    return 0;
}
