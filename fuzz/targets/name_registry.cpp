// The name registry's save part, read into a registry that holds custom names and list entries.
#include "Namensregister.h"
#include "RecordContract.h"

namespace
{
void Prepare(CNamensregister& names)
{
    names.AddName(0, u"Anne");
    names.AddName(1, u"Bonny");
    names.AddName(2, u"Revenge");
    names.NextRotatingIndex(3);
}
void Load(CNamensregister& names, CByteReader& in, std::uint32_t version)
{
    names.Load(in, version);
}
void Save(CNamensregister& names, CByteWriter& out)
{
    names.Save(out);
    NFuzz::Check(out.Data().size() == names.GetSaveSize(), "the registry saves another size than it says");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CNamensregister names;
    Prepare(names);
    for (int i = 0; i < 11; ++i)
        names.AddName(2, u"Fortune");
    seeds.Add("custom names and a grown list", RecordSeed(names, Save));
    seeds.Add("before the rotation counters", RecordSeed(names, Save, 13));
    CNamensregister empty;
    seeds.Add("empty registry", RecordSeed(empty, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::TakeAccepted();
    NFuzz::CheckRecord<CNamensregister>(data, size, Prepare, Load, Save);
    if (!NFuzz::TakeAccepted())
        return 0;
    NFuzz::NoteAccepted();
    // What was taken is used: every name of the list and every custom name can be continued and read.
    CNamensregister names;
    NFuzz::CInput input(data, size);
    const std::uint32_t version = NFuzz::kRecordVersions[input.Choice(std::size(NFuzz::kRecordVersions))];
    CByteReader in(input.Rest(), input.RestSize());
    names.Load(in, version);
    std::u16string text;
    for (std::uint32_t kind : {0u, 1u, 2u})
        for (std::uint32_t i = 0; i < names.GetNameCount(kind); ++i)
        {
            names.AppendToListName(i, 20, u"xyz");
            names.GetName(kind, i, text);
        }
    names.AddName(2, u"last");
    return 0;
}
