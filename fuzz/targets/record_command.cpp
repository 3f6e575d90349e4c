// A game command's record as it travels in a packet.
#include "CommandRecord.h"
#include "RecordContract.h"

namespace
{
void Prepare(CommandRecord& r)
{
    r.Reset();
    r.type = 9;
    r.a1 = 3;
}
// The version goes unused because Read takes the reader alone.
void Load(CommandRecord& r, CByteReader& in, std::uint32_t)
{
    // Read builds a whole new record before the assignment, so if it throws, r still holds the
    // values from Prepare.
    r = CommandRecord::Read(in);
}
void Save(CommandRecord& r, CByteWriter& out)
{
    r.Write(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CommandRecord trade;
    // Reset comes before the fields so that it cannot undo them.
    trade.Reset();
    trade.type = 1;
    trade.a1 = 2;
    trade.a3 = 0;
    trade.a4 = 1000;
    seeds.Add("trade", RecordSeed(trade, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CommandRecord>(data, size, Prepare, Load, Save);
    return 0;
}
