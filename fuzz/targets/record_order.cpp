// A convoy order's save record.
#include "KonvoiAuftrag.h"
#include "RecordContract.h"

namespace
{
void Prepare(CKonvoiAuftrag& o)
{
    // Kind 1 differs from the seed's 3, so a load of the seed shows as a change.
    o.kind = 1;
}
// The version is dropped because the order's Load takes only the reader.
void Load(CKonvoiAuftrag& o, CByteReader& in, std::uint32_t)
{
    o.Load(in);
}
void Save(CKonvoiAuftrag& o, CByteWriter& out)
{
    o.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CKonvoiAuftrag order;
    order.kind = 3;
    order.arguments = {1, 2, 3, 4};
    seeds.Add("order", RecordSeed(order, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CKonvoiAuftrag>(data, size, Prepare, Load, Save);
    return 0;
}
