// A captain's save record.
#include "Captain.h"
#include "RecordContract.h"

namespace
{
// Marks the captain before a load, so that a record refused halfway shows whether it touched these
// fields.
void Prepare(CCaptain& c)
{
    c.skill1 = 5;
    c.flags = CAPTAIN_FLAG_FIXED;
}
void Load(CCaptain& c, CByteReader& in, std::uint32_t version)
{
    c.Load(in, version);
}
void Save(CCaptain& c, CByteWriter& out)
{
    c.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CCaptain captain;
    captain.index = 4;
    captain.skill0 = 3;
    captain.date = 77;
    captain.nation = 2;
    // The seed is written by the same Save the check uses, so it follows the layout in use.
    seeds.Add("captain", RecordSeed(captain, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CCaptain>(data, size, Prepare, Load, Save);
    return 0;
}
