// A chain of business nodes of a trading post, read into a chain of two.
#include "Gewerbe.h"
#include "RecordContract.h"

namespace
{
// The chain's head is made for a town, as a post makes it.
struct SChain
{
    CGewerbe head{2};
};

void Prepare(SChain& chain)
{
    chain.head.kind = 3;
    chain.head.workers = 12;
    chain.head.next = std::make_unique<CGewerbe>(2);
    chain.head.next->kind = 9;
}
void Load(SChain& chain, CByteReader& in, std::uint32_t version)
{
    chain.head.Load(in, version);
}
void Save(SChain& chain, CByteWriter& out)
{
    chain.head.Save(out);
    NFuzz::Check(out.Data().size() == chain.head.GetSaveSize(), "a chain saves another size than it says");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    SChain chain;
    Prepare(chain);
    chain.head.next->next = std::make_unique<CGewerbe>(2);
    chain.head.next->next->kind = 14;
    chain.head.next->next->idle = true;
    seeds.Add("three businesses", RecordSeed(chain, Save));
    SChain one;
    one.head.kind = 0;
    seeds.Add("one business at version 1", RecordSeed(one, Save, 0));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<SChain>(data, size, Prepare, Load, Save);
    return 0;
}
