// A mission program run by the interpreter: it starts, hears events and answers, and ends or waits, but never
// hangs, overflows or breaks the handler's lists.
#include "EreignisListe.h"
#include "ExeptInfo.h"
#include "FuzzSupport.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "World.h"

#include "../../game/missions/tests/MissionAssembler.h"

namespace
{
// The active list is as long as the running count, and every slot on it is in use.
bool ListsHold(MissionHandler& handler)
{
    std::uint32_t active = 0;
    for (std::uint16_t v = handler.GetActiveHead(); v != 65535; v = handler.GetSlot(v)->listLink)
    {
        if (v >= handler.GetInstanceCount() || handler.GetInstance(v) == nullptr ||
            ++active > handler.GetInstanceCount())
            return false;
    }
    return active == handler.GetRunningInstances();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    CMissionAssembler p;
    p.Id(1).Event("event").Main("main");
    p.Label("event").Op(0, {Var(3), Imm(2), Imm(8), Imm(20)}).Op(10, {Var(20), To("done")});
    p.Op(3, {Var(21), Var(5), Imm(21)}).Op(12, {Imm(40)}).Label("done").Op(9);
    p.Label("main").Op(106, {Imm(10), Imm(22)}).Op(8, {Imm(20), Var(22), Imm(1), Imm(23)}).Op(9);
    p.Op(212, {Var(21), Imm(24)}).Op(1, {To("main")});
    seeds.Add("waiting program", p.Bytes());

    // A start event that starts a child of its own program and schedules itself for now.
    CMissionAssembler nested;
    nested.Id(1).Event("event").Main("main");
    nested.Label("event").Op(267, {Imm(1), Imm(0), Imm(21)}).Op(102, {Imm(0), Imm(1), Imm(0), Imm(22)}).Op(9);
    nested.Label("main").Op(256, {Var(21), Imm(-1)}).Op(9);
    seeds.Add("nested start", nested.Bytes());

    // Creation and memory without end: ships, persons, arrays and activations in a loop that never waits.
    CMissionAssembler greedy;
    greedy.Id(1).Event("event").Main("main");
    greedy.Label("event").Op(9);
    greedy.Label("main").Op(316, {Imm(0), Imm(0), Imm(20)}).Op(266, {Imm(0), Imm(-256), Imm(0), Imm(0), Imm(21)});
    greedy.Op(177, {Imm(65536), Imm(22)}).Op(334, {Var(23), Imm(1)}).Op(3, {Var(23), Imm(1), Imm(23)});
    greedy.Op(1, {To("main")});
    seeds.Add("greedy program", greedy.Bytes());

    // The world queries: the pirates' chains, a town's nation state, a marker placed and asked at once, the set-up.
    CMissionAssembler q;
    q.Id(1).Event("event").Main("main");
    q.Label("event").Op(9);
    q.Label("main").Op(296, {Imm(20)}).Op(391, {Imm(21)}).Op(355, {Imm(0), Imm(1), Imm(22)});
    q.Op(408, {Imm(3), Imm(100), Imm(100), Imm(9999), Imm(23)}).Op(376, {Var(23), Imm(24)}).Op(398, {Imm(25)});
    q.Op(9);
    seeds.Add("world queries", q.Bytes());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An endless loop ends at the budget either way; the game's million instructions would make every such
    // input cost a thousand ordinary ones, and the run of a program shorter than this is the same.
    static const std::int64_t gameBudget = MissionInstance::SetInstructionBudget(10000);
    (void)gameBudget;
    MissionProgram program;
    try
    {
        if (!ParseMissionProgram(data, size, program))
            return 0;
    }
    catch (const CExeptInfo&)
    {
        return 0;
    }
    NFuzz::NoteAccepted();
    // The input's id and class are set so that it can be started.
    program.header[MissionProgram::WordId] = 1;
    program.header[MissionProgram::WordClass] = MissionInstance::StartClass;
    program.header[MissionProgram::WordOfferType] = 0;

    World::Reset();
    CEreignisListe::Get().Clear();
    MissionHandler handler;
    MissionHandler::SetInstance(&handler);
    handler.Init();
    handler.AddProgram(program);
    const std::uint16_t slot = handler.StartMission(0, 0, 1);
    for (std::uint32_t bits : {0x8u, 0x1000000u, 0x4000000u})
    {
        MissionEvent event;
        event.words[0] = MissionEvent::KindWorldEvent;
        event.words[1] = bits;
        event.words[2] = 3;
        handler.SendEvent(slot, event);
    }
    handler.AnswerOffer(slot, 0, 1, 0);
    if (MissionInstance* instance = handler.GetInstance(slot))
        NFuzz::Check(instance->busy == 0, "an instance stayed busy after its entries");
    NFuzz::Check(ListsHold(handler), "the handler's lists broke");
    MissionHandler::SetInstance(nullptr);
    handler.Clear();
    CEreignisListe::Get().Clear();
    World::Reset();
    return 0;
}
