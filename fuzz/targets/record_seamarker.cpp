// A sea marker's save record.
#include "Seamarker.h"
#include "RecordContract.h"

namespace
{
void Prepare(CSeamarker& e)
{
    e.kind = 7;
    // The text and kind 7 stand in the marker before the load, so a load that skips either field
    // leaves a visible trace.
    e.text = u"kept";
}
void Load(CSeamarker& e, CByteReader& in, std::uint32_t version)
{
    e.Load(in, version);
}
void Save(CSeamarker& e, CByteWriter& out)
{
    e.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CSeamarker marker;
    marker.kind = 2;
    marker.AddDiscoverer(1);
    marker.AddDiscoverer(4);
    marker.text = u"Schatz";
    seeds.Add("treasure", RecordSeed(marker, Save));
    // Saved just as constructed, so the seeds also hold a marker without the discoverers added
    // above.
    CSeamarker plain;
    seeds.Add("reset marker", RecordSeed(plain, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CSeamarker>(data, size, Prepare, Load, Save);
    return 0;
}
