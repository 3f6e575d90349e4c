// The world event queue's save record, read into a queue that holds entries; a queue that is taken also
// runs every entry due.
#include "EreignisListe.h"
#include "RecordContract.h"

namespace
{
void Prepare(CEreignisListe& queue)
{
    for (GameTime due : {40u, 10u, 25u})
    {
        CEreignis* entry = queue.Add(due);
        NFuzz::Check(entry != nullptr, "the queue takes no entry");
        entry->type = EREIGNIS_LOAN_PAYOFF;
        entry->SetU32(0, due * 3);
    }
}
// The version byte of the input is not read: the queue's record has one layout.
void Load(CEreignisListe& queue, CByteReader& in, std::uint32_t)
{
    queue.Load(in);
}
void Save(CEreignisListe& queue, CByteWriter& out)
{
    queue.Save(out);
    NFuzz::Check(out.Data().size() == queue.GetSaveSize(), "the queue saves another size than it says");
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CEreignisListe queue;
    Prepare(queue);
    queue.Remove(1);
    seeds.Add("three entries, one taken out", RecordSeed(queue, Save));
    CEreignisListe empty;
    seeds.Add("empty queue", RecordSeed(empty, Save));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The note of the last input is forgotten first: this one's answer is read back below.
    NFuzz::TakeAccepted();
    NFuzz::CheckRecord<CEreignisListe>(data, size, Prepare, Load, Save);
    if (!NFuzz::TakeAccepted())
        return 0;
    NFuzz::NoteAccepted();
    // Without handlers every due entry is finished: each walk of the chains must end. The queue notes what it
    // finds wrong in a file of the current folder, which is the target's own.
    static const bool inOwnFolder = (std::filesystem::current_path(NFuzz::WorkFolder()), true);
    (void)inOwnFolder;
    CEreignisListe queue;
    NFuzz::CInput input(data, size);
    input.Option();
    CByteReader in(input.Rest(), input.RestSize());
    queue.Load(in);
    queue.Find(EREIGNIS_LOAN_PAYOFF, [](const CEreignis&) { return false; });
    queue.Dispatch(0xFFFFFFFE);
    return 0;
}
