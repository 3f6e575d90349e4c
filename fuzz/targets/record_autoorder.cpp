// An automatic order's save record: 3 bytes when free, 105 when used.
#include "Autoorder.h"
#include "RecordContract.h"

namespace
{
// Prepare, Load and Save adapt the order to the shared record check, which gets all three, while
// the seeds need only Save. Prepare sets a town and a negative price limit before the check goes
// on.
void Prepare(CAutoorder& o)
{
    o.town = 4;
    o.priceLimit[1] = -20;
}
// The version goes unused because the order's own Load takes none.
void Load(CAutoorder& o, CByteReader& in, std::uint32_t)
{
    o.Load(in);
}
void Save(CAutoorder& o, CByteWriter& out)
{
    o.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CAutoorder free;
    free.next = 5;
    seeds.Add("free", RecordSeed(free, Save));
    CAutoorder used;
    used.town = 2;
    used.next = 65535;
    used.flags = AUTOORDER_ACTIVE | AUTOORDER_REPAIR;
    used.stage = CAutoorder::ST_EINGELADEN;
    used.MoveWare(7, 0);
    used.priceLimit[7] = 90;
    used.amountLimit[7] = 12;
    // Ware 3 gets a negative limit beside ware 7's positive 90, so the seed holds both signs.
    used.priceLimit[3] = -40;
    seeds.Add("used", RecordSeed(used, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CAutoorder>(data, size, Prepare, Load, Save);
    return 0;
}
