// A person's save record.
#include "NPC.h"
#include "RecordContract.h"

namespace
{
void Prepare(CNPC& e)
{
    e.firstName = 9;
    e.dealMode = CNPC::DealGives;
    // The person already holds one deal item. A load that added to the list instead of replacing
    // it would turn the seed's two items into three, which a later save would show.
    e.AddDealItem(3, 100, 1);
}
void Load(CNPC& e, CByteReader& in, std::uint32_t version)
{
    e.Load(in, version);
}
void Save(CNPC& e, CByteWriter& out)
{
    e.Save(out);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CNPC person;
    person.type = NPC_TYPE_DAUGHTER;
    person.dealMode = CNPC::DealAsks;
    person.AddDealItem(20, 5000, 0);
    person.AddDealItem(2, 1000, 7);
    seeds.Add("person with a deal", RecordSeed(person, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CNPC>(data, size, Prepare, Load, Save);
    return 0;
}
