// The log book's pool, read into a pool that holds messages; a pool that is taken has its messages formatted and
// its chains walked by every operation that walks them.
#include "NachrichtenListe.h"
#include "RecordContract.h"

#include <string>

namespace
{
void Prepare(CNachrichtenListe& pool)
{
    CNachricht text;
    text.type = 101;
    text.senderKind = 0;
    text.text1 = u"Port Royal";
    pool.Add(CNachrichtenListe::Chronicle, text);
    CNachricht plain;
    plain.type = 300;
    plain.senderKind = 1;
    plain.parameters[3] = 7;
    pool.Add(CNachrichtenListe::Chronicle, plain);
}
void Load(CNachrichtenListe& pool, CByteReader& in, std::uint32_t version)
{
    pool.Load(in, version);
}
void Save(CNachrichtenListe& pool, CByteWriter& out)
{
    pool.Save(out);
    NFuzz::Check(out.Data().size() == pool.GetSaveSize(), "the pool saves another size than it says");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CNachrichtenListe pool;
    Prepare(pool);
    seeds.Add("a text message and news", RecordSeed(pool, Save));
    // Older saves keep the type in one byte.
    CByteWriter old;
    for (std::uint16_t word : {1, 1, 0, 0})
        old.U16(word);
    for (std::uint8_t byte : {3, 0x85, 0x40, 0x06, 7, 0, 1, 2, 255})
        old.U8(byte);
    old.U16(65535);
    old.Zeros(16);
    seeds.Add("one-byte types", WithOptions({VersionOption(13)}, old.Data()));
    CNachrichtenListe empty;
    seeds.Add("empty pool", RecordSeed(empty, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::TakeAccepted();
    NFuzz::CheckRecord<CNachrichtenListe>(data, size, Prepare, Load, Save);
    if (!NFuzz::TakeAccepted())
        return 0;
    NFuzz::NoteAccepted();
    // The chains are taken as saved: every walk of the chronicle must end, whatever its links.
    CNachrichtenListe pool;
    NFuzz::CInput input(data, size);
    const std::uint32_t version = NFuzz::kRecordVersions[input.Choice(std::size(NFuzz::kRecordVersions))];
    CByteReader in(input.Rest(), input.RestSize());
    pool.Load(in, version);
    // Every message turns into its texts, whatever its bytes say.
    std::u16string text;
    for (std::uint16_t i = 0; i < pool.GetCapacity(); ++i)
    {
        const CNachricht& m = *pool.GetRecord(i);
        m.FormatHeadline(text);
        m.FormatText(text);
        m.FormatSender(text);
    }
    pool.Touch(1);
    pool.Remove(CNachrichtenListe::Chronicle, 2);
    pool.PurgeExpired();
    CNachricht news;
    news.type = 5;
    news.senderKind = 0;
    pool.Add(CNachrichtenListe::Chronicle, news);
    return 0;
}
