// The mission section of a save game.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "EreignisListe.h"
#include "ExeptInfo.h"
#include "FuzzSupport.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "World.h"

#include "../../game/missions/tests/MissionAssembler.h"

namespace
{
// Loads the input over a handler that already runs a mission, and compares states by saving them:
// SectionOf gives the bytes before and after. CInstalled empties the shared world and event list
// and registers its handler for the length of a run. WritePrograms goes first, so that the
// missions find their program files.
NFuzz::Bytes SectionOf(const MissionHandler& handler)
{
    CByteWriter out;
    handler.SaveState(out);
    return out.Take();
}

// A handler with ten slots and the programs of the work folder.
struct CInstalled
{
    CInstalled()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        MissionHandler::SetInstance(&handler);
        handler.Init();
    }
    // The handler is cleared while it is still the registered instance, and unregistered before
    // the member itself is destroyed.
    ~CInstalled()
    {
        handler.Clear();
        MissionHandler::SetInstance(nullptr);
        CEreignisListe::Get().Clear();
        World::Reset();
    }
    MissionHandler handler;
};

// The programs the seeds' instances run; loading finds them again by id and class.
void WritePrograms()
{
    // The files are written once per process, and the current folder stays moved to the work
    // folder for later runs.
    static bool written = false;
    if (written)
        return;
    written = true;
    std::filesystem::current_path(NFuzz::WorkFolder());
    for (std::uint32_t id : {1u, 2u})
    {
        CMissionAssembler p;
        // The programs differ in size, 21 variables for id 1 and 22 for id 2.
        p.Id(id).Variables(20 + id).Event("event").Main("main");
        p.Label("event").Op(9);
        p.Label("main").Op(9).Op(1, {To("main")});
        NFuzz::WriteFile(NFuzz::WorkFolder() / "cms" / "global" / (std::to_string(id) + ".cms"), p.Bytes());
    }
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    WritePrograms();
    CInstalled fresh;
    seeds.Add("no mission", SectionOf(fresh.handler));
    // Twelve missions, alternating between programs 1 and 2, are more than the ten slots a new
    // handler has, so the table must grow.
    for (int i = 0; i < 12; ++i)
        fresh.handler.StartMission(0, 0, static_cast<std::uint16_t>(1 + i % 2));
    fresh.handler.EndInstance(4);
    fresh.handler.ScheduleActivation(2, 3);
    seeds.Add("twenty slots", SectionOf(fresh.handler));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WritePrograms();
    CInstalled installed;
    MissionHandler& handler = installed.handler;
    // Gives the handler a state to lose, so that a refused load that had already cleared or
    // replaced something would show.
    handler.StartMission(0, 0, 1);
    const NFuzz::Bytes before = SectionOf(handler);
    CByteReader in(data, size);
    try
    {
        handler.LoadState(in, 502);
    }
    catch (const CExeptInfo&)
    {
        NFuzz::Check(SectionOf(handler) == before, "a refused section changed the mission state");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(in.Offset() <= size, "the section was read past its data");
    const NFuzz::Bytes saved = SectionOf(handler);
    NFuzz::Check(saved.size() == handler.GetSaveSize(), "the saved section is not its size");
    return 0;
}
