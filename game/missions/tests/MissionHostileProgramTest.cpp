// What a hostile or careless program can do to the world and the handler, and the regression tests of the
// faults mended in them: each program ends alone, the world tick returns, and no table or store grows past
// what it can hold.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "EventHandlers.h"
#include "GameTime.h"
#include "Konvoi.h"
#include "MissionEvent.h"
#include "MissionTestSupport.h"
#include "NPC.h"
#include "Schiff.h"

#include <climits>

namespace
{
// Jumps to the label unless variable 3 (the entry's code) is the start's, 3.
void UnlessStart(CMissionAssembler& p, const std::string& label)
{
    p.Op(0, {Var(3), Imm(2), Imm(3), Imm(20)}).Op(10, {Var(20), To(label)});
}

// Main code that repeats one instruction n times (counting in variable 21), then waits.
CMissionAssembler Repeat(std::uint32_t id, std::uint32_t op, const std::vector<MissionOperand>& operands,
                         std::int32_t n)
{
    CMissionAssembler p;
    p.Id(id).Variables(24).Event("event").Main("main");
    p.Label("event").Op(9);
    p.Label("main").Op(op, operands).Op(3, {Var(21), Imm(1), Imm(21)});
    p.Op(0, {Var(21), Imm(0), Imm(n), Imm(22)}).Op(10, {Var(22), To("done")}).Op(1, {To("main")});
    p.Label("done").Op(9);
    return p;
}

std::uint16_t MissionEventsOf(std::uint16_t slot)
{
    return CEreignisListe::Get().Find(EREIGNIS_MISSION_EVENT,
                                      [slot](const CEreignis& e) { return e.GetU16(0) == slot; });
}
} // namespace

class MissionHostileProgramTest : public MissionTest
{
};

// A start event that starts a child takes its own slot first: the child gets the next one, both run, and the
// handler's state saves and loads.
TEST_F(MissionHostileProgramTest, AChildStartedFromTheStartEventTakesASlotOfItsOwn)
{
    CMissionAssembler child = Program(71);
    child.Op(9);
    Add(child);
    CMissionAssembler parent;
    parent.Id(70).Event("event").Main("main");
    parent.Label("event");
    UnlessStart(parent, "wait");
    parent.Op(267, {Imm(71), Imm(255), Imm(21)});
    parent.Label("wait").Op(9);
    parent.Label("main").Op(9);
    Add(parent);

    const std::uint16_t slot = handler.StartMission(0, 255, 70);
    ASSERT_NE(At(slot), nullptr);
    EXPECT_EQ(At(slot)->programId, 70);
    const std::int32_t childSlot = At(slot)->variables[21];
    ASSERT_GE(childSlot, 0);
    EXPECT_NE(childSlot, slot);
    ASSERT_NE(At(static_cast<std::uint16_t>(childSlot)), nullptr);
    EXPECT_EQ(At(static_cast<std::uint16_t>(childSlot))->programId, 71);
    EXPECT_EQ(handler.GetRunningInstances(), 2);
    EXPECT_EQ(handler.GetRunningCount(70), 1);
    EXPECT_EQ(handler.GetRunningCount(71), 1);

    CByteWriter out;
    handler.SaveState(out);
    const std::vector<std::uint8_t> bytes = out.Take();
    EXPECT_EQ(bytes.size(), handler.GetSaveSize());
    CByteReader in(bytes);
    EXPECT_NO_THROW(handler.LoadState(in, 502)) << "the saved slots hold together";
}

// A start refused because its giver is no person ends like any instance: what its start event queued goes with
// it, and the slot is free again.
TEST_F(MissionHostileProgramTest, AStartRefusedForItsGiverTakesItsEventsWithIt)
{
    CMissionAssembler p;
    p.Id(72).OfferType(1).Event("event").Main("main");
    p.Label("event");
    UnlessStart(p, "wait");
    p.Op(102, {Imm(1000000), Imm(1), Imm(0), Imm(21)});
    p.Label("wait").Op(9);
    p.Label("main").Op(9);
    Add(p);
    const std::uint16_t free = handler.GetFreeHead();
    EXPECT_EQ(handler.StartMission(9999, 255, 72), MissionHandler::None);
    EXPECT_EQ(handler.GetFreeHead(), free);
    EXPECT_EQ(MissionEventsOf(free), CEreignisListe::None) << "no event waits for the next instance of the slot";
    EXPECT_EQ(handler.GetRunningInstances(), 0);
}

// Without a person (65535 or -1) the offer still ends; only the person's own chain is left alone.
TEST_F(MissionHostileProgramTest, DetachingWithoutAPersonStillEndsTheOffer)
{
    for (const std::int32_t person : {-1, 65535})
    {
        SCOPED_TRACE(person);
        CMissionAssembler offer = Program(80);
        offer.Op(9);
        Add(offer);
        const std::uint16_t offering = handler.StartMission(0, 255, 80);
        ASSERT_NE(At(offering), nullptr);
        ASSERT_EQ(At(offering)->GetState(), MSTATE_OFFERING);
        CMissionAssembler detach = Program(81);
        detach.Op(256, {Imm(offering), Imm(person)}).Op(9);
        Add(detach);
        ASSERT_NE(At(handler.StartMission(0, 255, 81)), nullptr);
        EXPECT_EQ(At(offering), nullptr);
        handler.Clear();
        handler.Init();
    }
}

// A town or nation is the program's whole value: -256 and 256 are no town and no nation, whatever their low
// byte says.
TEST_F(MissionHostileProgramTest, APersonNeedsATownAndANationInRange)
{
    AddThreeTowns();
    CMissionAssembler p = Program(82);
    p.Op(266, {Imm(0), Imm(-256), Imm(0), Imm(0), Imm(20)});
    p.Op(266, {Imm(0), Imm(256), Imm(0), Imm(0), Imm(21)});
    p.Op(266, {Imm(0), Imm(1), Imm(-256), Imm(0), Imm(22)});
    p.Op(143, {Imm(0), Imm(257), Imm(0), Imm(5000), Imm(23)});
    p.Op(9);
    Add(p);
    const MissionInstance* instance = At(handler.StartMission(0, 255, 82));
    ASSERT_NE(instance, nullptr);
    for (int v = 20; v <= 23; ++v)
        EXPECT_EQ(instance->variables[static_cast<std::size_t>(v)], -1) << v;
    EXPECT_EQ(World::GetNPCTableSize(), 0) << "nobody was made";
}

// Extreme operands wrap as 32-bit arithmetic does, with no overflow of signed values along the way.
TEST_F(MissionHostileProgramTest, ExtremeOperandsWrapInsteadOfOverflowing)
{
    AddThreeTowns();
    const std::uint16_t ship = World::AddSchiff(World::None8, World::None8, SCHIFF_FLEUTE);
    const std::uint16_t convoy = World::AddKonvoi(100, 100, World::None8, World::None8, ship, CONVOY_MISSION);
    CMissionAssembler p = Program(83);
    p.Op(305, {Imm(convoy), Imm(INT_MAX)}).Op(305, {Imm(convoy), Imm(INT_MIN)});
    p.Op(308, {Imm(convoy), Imm(INT_MAX)}).Op(308, {Imm(convoy), Imm(INT_MIN)});
    p.Op(401, {Imm(0), Imm(0), Imm(10), Imm(INT_MIN), Imm(20)});
    p.Op(401, {Imm(0), Imm(0), Imm(10), Imm(INT_MAX), Imm(21)});
    p.Op(402, {Imm(0), Imm(0), Imm(10), Imm(INT_MAX), Imm(22)});
    p.Op(402, {Imm(0), Imm(0), Imm(10), Imm(INT_MIN), Imm(23)});
    p.Op(2, {Imm(1), Imm(19)}).Op(9);
    Add(p);
    World::GetStadt(0)->stock.amount[10] = 1000;
    World::GetStadt(0)->thresholds[10] = {10000, 20000, 30000, 40000};
    const MissionInstance* instance = At(handler.StartMission(0, 255, 83));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->variables[19], 1) << "the program ran to its end";
}

// A program that schedules its own event for now runs once per tick: the new event waits for the next tick,
// and the tick returns.
TEST_F(MissionHostileProgramTest, AnEventScheduledForNowFromItsOwnEventWaitsForTheNextTick)
{
    CMissionAssembler p;
    p.Id(84).Variables(24).Event("event").Main("main");
    p.Label("event");
    p.Op(0, {Var(3), Imm(2), Imm(3), Imm(20)}).Op(10, {Var(20), To("count")}).Op(9);
    // Bounded, so that the fault shows as a count instead of a tick that never returns.
    p.Label("count").Op(3, {Var(21), Imm(1), Imm(21)});
    p.Op(0, {Var(21), Imm(0), Imm(1000), Imm(20)}).Op(10, {Var(20), To("wait")});
    p.Op(102, {Imm(0), Imm(1), Imm(0), Imm(22)});
    p.Label("wait").Op(9);
    p.Label("main").Op(102, {Imm(0), Imm(1), Imm(0), Imm(22)}).Op(9);
    Add(p);
    RegisterWorldEventHandlers(CEreignisListe::Get());
    const std::uint16_t slot = handler.StartMission(0, 255, 84);
    ASSERT_NE(At(slot), nullptr);
    for (std::int32_t tick = 1; tick <= 3; ++tick)
    {
        World::Tick(World::GetGameTime() + 1, 0, 0);
        ASSERT_NE(At(slot), nullptr);
        EXPECT_EQ(At(slot)->variables[21], tick);
    }
    for (std::uint16_t t = 0; t < EREIGNIS_TYPE_COUNT; ++t)
        CEreignisListe::Get().SetHandler(t, nullptr);
}

// The instance that overruns the budget ends alone: the one that sent it an event goes on with what is left.
TEST_F(MissionHostileProgramTest, AnOverrunEndsOnlyTheInstanceThatOverran)
{
    CMissionAssembler looping;
    looping.Id(85).Event("event").Main("main");
    looping.Label("event");
    UnlessStart(looping, "spin");
    looping.Op(9);
    looping.Label("spin").Op(1, {To("spin")});
    looping.Label("main").Op(9);
    Add(looping);
    const std::uint16_t b = handler.StartMission(0, 255, 85);
    ASSERT_NE(At(b), nullptr);

    CMissionAssembler sender = Program(86);
    sender.Op(264, {Imm(b), Imm(1), Imm(2)}).Op(2, {Imm(7), Imm(21)}).Op(9);
    Add(sender);
    const std::uint16_t a = handler.StartMission(0, 255, 86);
    EXPECT_EQ(At(b), nullptr) << "the loop ran out of budget";
    ASSERT_NE(At(a), nullptr) << "the sender did not overrun";
    EXPECT_EQ(At(a)->variables[21], 7);
}

// Creating ships or persons without end stops at the ceiling: the creations past it are refused with -1, the
// tables keep every entry made before, and the world goes on.
TEST_F(MissionHostileProgramTest, CreatingWithoutEndStopsAtTheTablesCeiling)
{
    AddThreeTowns();
    struct Case
    {
        const char* what;
        std::uint32_t id, op;
        std::vector<MissionOperand> operands;
        std::uint16_t (*size)();
    };
    const Case cases[] = {
        {"ships", 87, 316, {Imm(0), Imm(0), Imm(20)}, &World::GetSchiffTableSize},
        {"persons", 88, 266, {Imm(0), Imm(0), Imm(0), Imm(0), Imm(20)}, &World::GetNPCTableSize},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Once one of the tables is at its ceiling programs create nothing more: each case has a world of its own.
        World::Reset();
        AddThreeTowns();
        Add(Repeat(c.id, c.op, c.operands, 70000));
        const MissionInstance* instance = At(handler.StartMission(0, 255, static_cast<std::uint16_t>(c.id)));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->variables[21], 70000);
        EXPECT_EQ(instance->variables[20], -1) << "the last creation was refused";
        EXPECT_GE(c.size(), MissionHandler::MissionTableCeiling);
        EXPECT_LT(c.size(), MissionHandler::MissionTableCeiling + 64);
        World::Tick(World::GetGameTime() + TicksPerDay, 0, 0);
        if (c.op == 316)
        {
            EXPECT_NE(World::GetLiveSchiff(0), nullptr) << "the first ship made is still there";
        }
    }
}

// Past the programs' store an array ends the instance that asks for it, as a broken instruction would; the
// store is whole again once the handler lets its arrays go.
TEST_F(MissionHostileProgramTest, AnArrayPastTheStoreEndsTheInstanceThatAsks)
{
    const std::uint64_t before = MissionInstance::ValuesInUse();
    Add(Repeat(89, 177, {Imm(65536), Imm(20)}, 300));
    EXPECT_EQ(At(handler.StartMission(0, 255, 89)), nullptr);
    EXPECT_LE(MissionInstance::ValuesInUse(), MissionInstance::MaxProgramValues);
    handler.Clear();
    EXPECT_EQ(MissionInstance::ValuesInUse(), before);
    handler.Init();
}

// Children of 65536 variables each start only while the store holds their variables; then the start fails.
TEST_F(MissionHostileProgramTest, ChildrenStartOnlyWhileTheStoreHoldsTheirVariables)
{
    CMissionAssembler big = Program(90);
    big.Variables(MissionProgram::MaxVariables).Op(9);
    Add(big);
    Add(Repeat(91, 267, {Imm(90), Imm(255), Imm(20)}, 300));
    const MissionInstance* parent = At(handler.StartMission(0, 255, 91));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->variables[20], -1) << "the last start found no room";
    EXPECT_LT(handler.GetRunningInstances(), 300);
    EXPECT_LE(MissionInstance::ValuesInUse(), MissionInstance::MaxProgramValues);
}

// An activation the full queue cannot take is not pending either: it would never be cancelled, and the saved
// 16-bit count of pending ids cannot pass the queue's size.
TEST_F(MissionHostileProgramTest, AnActivationTheQueueRefusesIsNotPending)
{
    CEreignisListe& queue = CEreignisListe::Get();
    // Each entry due before the last goes to the front: filling the queue costs no walk.
    for (GameTime due = CEreignis::FreeTime - 2; queue.AddGetIndex(due) != CEreignisListe::None; --due)
        queue.GetEntry(queue.GetHead())->type = EREIGNIS_TOWN_CELEBRATION;
    CMissionAssembler p = Program(92);
    p.Op(334, {Imm(500), Imm(3)}).Op(9);
    Add(p);
    ASSERT_NE(At(handler.StartMission(0, 255, 92)), nullptr);
    EXPECT_FALSE(handler.IsActivationPending(500));
    queue.Clear();
}
