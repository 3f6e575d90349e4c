// A trading post's save record, with its chain of businesses and its trade table, read into a post that holds
// goods, businesses and a table of its own.
#include "Gewerbe.h"
#include "Kontor.h"
#include "RecordContract.h"

namespace
{
// Puts a business at the front of the post's chain, so the one added last comes first. The node is
// made for post.town, which must be set before the call.
void AddBusiness(CKontor& post, std::uint8_t kind, std::uint16_t workers)
{
    auto node = std::make_unique<CGewerbe>(post.town);
    node->kind = kind;
    node->workers = workers;
    node->finishedPlaces = 2;
    // The old chain moves behind the new node first. Overwriting the head before that would
    // destroy the whole chain.
    node->next = std::move(post.businesses);
    post.businesses = std::move(node);
}

void Prepare(CKontor& post)
{
    post.owner = 1;
    post.town = 3;
    post.stock.amount[4] = 2500;
    post.storageCapacity = 400;
    AddBusiness(post, 6, 30);
    post.tradeTable = std::make_unique<std::array<std::int32_t, CKontor::TradeTableSize>>();
    (*post.tradeTable)[7] = -12;
}
void Load(CKontor& post, CByteReader& in, std::uint32_t version)
{
    post.Load(in, version);
}
void Save(CKontor& post, CByteWriter& out)
{
    post.Save(out);
    // GetSaveSize must count every byte Save writes, so a change to one needs the same change in
    // the other.
    NFuzz::Check(out.Data().size() == post.GetSaveSize(), "a post saves another size than it says");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CKontor post;
    Prepare(post);
    // Prepare has already added kind 6, so the chain now runs 14, then 6.
    AddBusiness(post, 14, 5);
    post.workers = 35;
    post.flagB = true;
    seeds.Add("post with two businesses", RecordSeed(post, Save));
    // The same post is used again, so only the table and the version differ from the seed before.
    post.tradeTable.reset();
    seeds.Add("post without a table, at version 4", RecordSeed(post, Save, 4));
    CKontor unused;
    seeds.Add("unused post", RecordSeed(unused, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CheckRecord<CKontor>(data, size, Prepare, Load, Save);
    return 0;
}
