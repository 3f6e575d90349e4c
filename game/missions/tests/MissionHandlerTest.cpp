/*
 * Checks the mission handler by running small assembled programs and looking at what they leave in
 * their variables. Most tests start the recorder program, send it something through the handler,
 * the event queue, a network command or the world itself, and then read variables 21 to 24 to see
 * whether and how it arrived. The slot table is checked through its two chains, one of free and
 * one of active slots. The world, the event queue, the command table and the options are shared,
 * so tests that change the latter two or install a queue handler put them back at the end.
 */
#include "CommandTable.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MissionCommands.h"
#include "MissionTestSupport.h"
#include "NPC.h"
#include "Options.h"
#include "SessionWorld.h"
#include "Stadt.h"

#include "../../session/tests/SessionFakes.h"

namespace
{
// Ends the active chain and the offer chains and is returned by a start that fails. The free chain
// ends differently, with the table size.
constexpr std::uint16_t None = 65535;
constexpr std::uint32_t Recorder = 10;

// Counts its entries in variable 24 and keeps the last entry code, event bits and first value in 21 to 23; its
// main code waits for ever. Entry 0 (an answer) refuses when the answer is 0.
CMissionAssembler RecorderProgram(std::uint32_t id = Recorder, std::uint32_t offerType = 0)
{
    CMissionAssembler p;
    p.Id(id).OfferType(offerType).ReofferDelay(3).Variables(28).Event("event").Main("main");
    p.Label("event").Op(3, {Var(24), Imm(1), Imm(24)}).Op(2, {Var(3), Imm(21)}).Op(2, {Var(4), Imm(22)});
    // Opcode 10 jumps when its first operand is 0. The comparison leaves 0 in variable 25 for an
    // entry code other than 0, so such an event goes straight to "done". For an answer the next
    // instruction looks at variable 5: 0 goes to "refuse", any other value waits as accepted.
    p.Op(2, {Var(5), Imm(23)}).Op(0, {Var(3), Imm(2), Imm(0), Imm(25)}).Op(10, {Var(25), To("done")});
    p.Op(10, {Var(5), To("refuse")}).Op(9);
    // A 0 in variable 0 is the refusal that AnswerOffer reports as false.
    p.Label("refuse").Op(2, {Imm(0), Imm(0)});
    p.Label("done").Op(9);
    // The jump back means the instance never ends by itself; tests end it through the handler.
    p.Label("main").Op(9).Op(1, {To("main")});
    return p;
}

MissionEvent Event(std::uint32_t bits, std::uint32_t value)
{
    MissionEvent event;
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = bits;
    event.words[2] = value;
    return event;
}

// Lists the slots of a chain from its head, for comparison with the expected order.
std::vector<std::uint16_t> Chain(MissionHandler& handler, std::uint16_t head, bool free)
{
    std::vector<std::uint16_t> chain;
    // The size limit stops a chain that runs in a circle. The list then has one entry more than
    // the table has slots, so the comparison fails instead of the test hanging.
    for (std::uint16_t v = head; v < handler.GetInstanceCount() && chain.size() <= handler.GetInstanceCount();
         v = handler.GetSlot(v)->listLink)
        chain.push_back(v);
    // An active head outside the table would give an empty list and look like a correct empty
    // chain. Adding it makes the comparison show it. For the free chain such a head is normal: it
    // means no slot is free.
    if (!free && head != None && head >= handler.GetInstanceCount())
        chain.push_back(head);
    return chain;
}
} // namespace

class MissionHandlerTest : public MissionTest
{
protected:
    // Registers the recorder program after the base set-up, so each test can start it at once.
    void SetUp() override
    {
        MissionTest::SetUp();
        Add(RecorderProgram());
    }

    std::uint16_t AddPerson(std::uint8_t type)
    {
        const std::uint16_t person = World::AddNPC();
        World::GetNPC(person)->type = type;
        return person;
    }
};

TEST_F(MissionHandlerTest, TheEleventhStartGrowsTheTable)
{
    // The slots are handed out in ascending order from an empty table of ten.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(handler.StartMission(0, 255, Recorder), i);
    EXPECT_EQ(handler.GetInstanceCount(), 10);
    // A free head equal to the table size means the table is full.
    EXPECT_EQ(handler.GetFreeHead(), 10);
    // This start finds no free slot, so the table grows by ten. It takes slot 10 and leaves 11 to
    // 19 free.
    EXPECT_EQ(handler.StartMission(0, 255, Recorder), 10);
    EXPECT_EQ(handler.GetInstanceCount(), 20);
    EXPECT_EQ(Chain(handler, handler.GetFreeHead(), true),
              (std::vector<std::uint16_t>{11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // The last free slot links to the new table size, not to None.
    EXPECT_EQ(handler.GetSlot(19)->listLink, 20);
    // New instances go in at the head, so the active chain runs from the newest to the oldest.
    EXPECT_EQ(Chain(handler, handler.GetActiveHead(), false),
              (std::vector<std::uint16_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(handler.GetRunningInstances(), 11);
    EXPECT_EQ(handler.GetRunningCount(Recorder), 11);
}

TEST_F(MissionHandlerTest, StartsThatFailOrEndAtOnce)
{
    EXPECT_EQ(handler.StartMission(0, 255, 999), None) << "no such program";
    EXPECT_EQ(handler.GetRunningInstances(), 0);
    // A failed start must leave no trace: slot 0 is still the first free one and carries no slot
    // id.
    EXPECT_EQ(handler.GetFreeHead(), 0);
    EXPECT_EQ(handler.GetActiveHead(), None);
    EXPECT_EQ(handler.GetRunningCount(999), 0);
    EXPECT_EQ(handler.GetSlot(0)->slotId, None);

    // The main code of this program ends with its first instruction, so the instance is over
    // before StartMission returns.
    CMissionAssembler quick = Program(11);
    quick.Op(11);
    Add(quick);
    EXPECT_EQ(handler.StartMission(0, 255, 11), 0) << "the slot is returned";
    EXPECT_EQ(At(0), nullptr) << "but it is free again";
    EXPECT_EQ(handler.GetFreeHead(), 0);
    EXPECT_EQ(handler.GetRunningCount(11), 0);
    EXPECT_EQ(handler.GetRunningInstances(), 0);

    const std::uint16_t a = handler.StartMission(0, 255, Recorder);
    const std::uint16_t b = handler.StartMission(0, 255, Recorder);
    EXPECT_EQ(handler.GetRunningCount(Recorder), 2);
    EXPECT_TRUE(handler.EndInstance(a));
    EXPECT_TRUE(handler.EndInstance(b));
    // Ending a slot twice is refused, which keeps it from entering the free chain twice and the
    // running count from falling too far.
    EXPECT_FALSE(handler.EndInstance(b)) << "already free";
    EXPECT_EQ(handler.GetRunningCount(Recorder), 0);
    EXPECT_EQ(handler.GetActiveHead(), None);

    // A person-offered program needs a person.
    Add(RecorderProgram(12, 1));
    // Person 5 was never added to the world, so the offer has nobody to hang on. The free chain
    // must afterwards have its ten slots back.
    EXPECT_EQ(handler.StartMission(5, 255, 12), None);
    EXPECT_EQ(handler.GetRunningInstances(), 0);
    EXPECT_EQ(Chain(handler, handler.GetFreeHead(), true).size(), 10u);
}

TEST_F(MissionHandlerTest, EventsReachRunningInstancesOnly)
{
    const std::uint16_t slot = handler.StartMission(0, 255, Recorder);
    // SendEvent returns the instruction at which the instance waits after the event code has run.
    EXPECT_EQ(handler.SendEvent(slot, Event(0x8, 77)), handler.GetSlot(slot)->currentInstruction);
    EXPECT_EQ(At(slot)->variables[21], 8);
    EXPECT_EQ(At(slot)->variables[22], 0x8);
    EXPECT_EQ(At(slot)->variables[23], 77);
    EXPECT_EQ(handler.SendEvent(3, Event(0x8, 1)), 0u) << "a free slot";
    EXPECT_EQ(handler.SendEvent(400, Event(0x8, 1)), 0u) << "outside the table";
    // A free slot has no variables at all, so an empty list shows that the event did not start
    // anything there.
    EXPECT_EQ(handler.GetSlot(3)->variables.size(), 0u);
}

TEST_F(MissionHandlerTest, AnsweringAnOffer)
{
    const std::uint16_t trader = World::AddHaendler();
    World::GetHaendler(trader)->kind = 1;
    const std::uint16_t refused = handler.StartMission(0, 255, Recorder);
    const std::uint16_t accepted = handler.StartMission(0, 255, Recorder);
    // Answer 0 sends the recorder to its "refuse" label. The mission stays an open offer, nothing
    // is queued for its return and the trader's counter does not move.
    EXPECT_FALSE(handler.AnswerOffer(refused, static_cast<std::uint8_t>(trader), 0, 0));
    EXPECT_EQ(At(refused)->GetState(), MSTATE_OFFERING);
    EXPECT_FALSE(handler.IsActivationPending(Recorder));
    EXPECT_EQ(World::GetHaendler(trader)->cappedCounterLimit, 0);

    World::SetGameTime(1000);
    EXPECT_TRUE(handler.AnswerOffer(accepted, static_cast<std::uint8_t>(trader), 1, 0));
    EXPECT_EQ(At(accepted)->GetState(), MSTATE_RUNNING);
    EXPECT_EQ(At(accepted)->GetTrader(), trader);
    EXPECT_EQ(World::GetHaendler(trader)->cappedCounterLimit, 1) << "the trader's mission counter";
    EXPECT_TRUE(handler.IsActivationPending(Recorder));
    const std::uint16_t activation =
        CEreignisListe::Get().Find(EREIGNIS_MISSION_ACTIVATE, [](const CEreignis& e) { return e.GetU16(0) == Recorder; });
    ASSERT_NE(activation, CEreignisListe::None);
    // The recorder is built with a re-offer delay of 3, counted in days from the moment of
    // acceptance at 1000.
    EXPECT_EQ(CEreignisListe::Get().GetEntry(activation)->due, 1000u + 3 * TicksPerDay);

    // Accepting again must fail before the counter is raised; otherwise one mission would count
    // twice for the trader.
    EXPECT_FALSE(handler.AnswerOffer(accepted, static_cast<std::uint8_t>(trader), 1, 0)) << "already running";
    EXPECT_EQ(World::GetHaendler(trader)->cappedCounterLimit, 1);
    EXPECT_FALSE(handler.AnswerOffer(7, 0, 1, 0)) << "a free slot";
}

TEST_F(MissionHandlerTest, OfferChainsAndDetaching)
{
    // The three offer types decide where an offer is linked: 20 and 21 hang on a person's own
    // chain, 22 on the global list.
    Add(RecorderProgram(20, 1));
    Add(RecorderProgram(21, 2));
    Add(RecorderProgram(22, 4));
    const std::uint16_t messenger = AddPerson(NPC_TYPE_MISSION);
    const std::uint16_t governor = AddPerson(NPC_TYPE_GOVERNOR);

    const std::uint16_t own = handler.StartMission(messenger, 255, 20);
    EXPECT_EQ(World::GetNPC(messenger)->missionHead, own);
    const std::uint16_t first = handler.StartMission(governor, 255, 21);
    const std::uint16_t second = handler.StartMission(governor, 255, 21);
    // The newer offer becomes the head and links to the older one, so the governor's chain is
    // second, then first.
    EXPECT_EQ(World::GetNPC(governor)->missionHead, second);
    EXPECT_EQ(At(second)->offerLink, first);
    const std::uint16_t global = handler.StartMission(governor, 255, 22);
    EXPECT_EQ(handler.GetGlobalListHead(), global);

    // An offer is let go at once; the person's field is cleared.
    handler.DetachFromNpc(own, messenger);
    EXPECT_EQ(At(own), nullptr);
    EXPECT_EQ(World::GetNPC(messenger)->missionHead, None);

    // An accepted mission is told its person is gone and decides itself.
    EXPECT_TRUE(handler.AnswerOffer(first, 0, 1, 0));
    // The mission taken out here is the tail of the governor's chain. The head must stay, and its
    // link must no longer lead to the removed one.
    handler.DetachFromNpc(first, governor);
    ASSERT_NE(At(first), nullptr);
    EXPECT_EQ(At(first)->variables[22], static_cast<std::int32_t>(EVENT_NPC_DESTROY));
    EXPECT_EQ(At(first)->variables[23], governor);
    EXPECT_EQ(World::GetNPC(governor)->missionHead, second);
    EXPECT_EQ(At(second)->offerLink, None) << "unlinked from the governor's chain";

    // An offer in the global list belongs to a person too and is let go with him.
    handler.DetachFromNpc(global, governor);
    EXPECT_EQ(handler.GetGlobalListHead(), None);
    EXPECT_EQ(At(global), nullptr);
}

TEST_F(MissionHandlerTest, CanStartTakesNoSlot)
{
    CMissionAssembler refusing;
    refusing.Id(30).Event("event").Main("main");
    // The event code also runs as the start entry. Ending there is how a program declines to be
    // started.
    refusing.Label("event").Op(11);
    refusing.Label("main").Op(9);
    Add(refusing);
    CMissionAssembler otherClass = RecorderProgram(31);
    // The program exists and is found under class 8, so the refusal below comes from its class and
    // not from a failed search.
    otherClass.Class(8);
    Add(otherClass);

    EXPECT_TRUE(handler.CanStart(*handler.GetProgram(handler.FindProgram(Recorder, 9)), 0, 255));
    EXPECT_FALSE(handler.CanStart(*handler.GetProgram(handler.FindProgram(30, 9)), 0, 255)) << "start entry ends";
    EXPECT_FALSE(handler.CanStart(*handler.GetProgram(handler.FindProgram(31, 8)), 0, 255)) << "class 8";
    // CanStart runs the start entry on trial. The running counts, the free head and slot 0 must
    // look as if it had never been called.
    EXPECT_EQ(handler.GetRunningInstances(), 0);
    EXPECT_EQ(handler.GetFreeHead(), 0);
    EXPECT_EQ(handler.GetRunningCount(Recorder), 0);
    EXPECT_EQ(handler.GetSlot(0)->slotId, None);
}

TEST_F(MissionHandlerTest, ScheduledEventsAndActivations)
{
    CEreignisListe& queue = CEreignisListe::Get();
    queue.SetHandler(EREIGNIS_MISSION_EVENT,
                     [this](CEreignis& entry, std::uint16_t index)
                     {
                         return handler.DeliverScheduledEvent(entry, index) ? CEreignisListe::Outcome::Requeue
                                                                            : CEreignisListe::Outcome::Finish;
                     });
    const std::uint16_t slot = handler.StartMission(0, 255, Recorder);
    const std::uint16_t index = queue.AddGetIndex(100);
    CEreignis* entry = queue.GetEntry(index);
    entry->type = EREIGNIS_MISSION_EVENT;
    entry->SetU16(0, slot);
    // Three runs at an interval of 50 starting at 100: the event is due at 100, 150 and 200.
    entry->SetU8(2, 3);
    entry->SetU32(4, 50);
    // Starting and answering run the event code too, so the tests compare with the count from
    // before and not with 0.
    const std::int32_t before = At(slot)->variables[24];
    std::vector<std::int32_t> runs;
    // The times lie just before and exactly on each due time. The runs add up to 0, 1, 1, 2, 2, 3,
    // and stay at 3 for 250 and 400, as the entry is gone by then.
    for (GameTime t : {99u, 100u, 149u, 150u, 199u, 200u, 250u, 400u})
    {
        queue.Dispatch(t);
        runs.push_back(At(slot)->variables[24] - before);
    }
    EXPECT_EQ(runs, (std::vector<std::int32_t>{0, 1, 1, 2, 2, 3, 3, 3}));
    EXPECT_EQ(At(slot)->variables[22], static_cast<std::int32_t>(EVENT_SCHEDULED_EVENT));
    EXPECT_EQ(At(slot)->variables[23], index);
    // The handler captures this test object and the queue outlives it, so it has to be taken out
    // before the test ends.
    queue.SetHandler(EREIGNIS_MISSION_EVENT, nullptr);

    // Removing checks the type and the slot; ending the instance removes the rest.
    const std::uint16_t mine = queue.AddGetIndex(1000);
    queue.GetEntry(mine)->type = EREIGNIS_MISSION_EVENT;
    queue.GetEntry(mine)->SetU16(0, slot);
    // The slot does not match the one stored in the entry, so the entry must stay in the queue.
    handler.RemoveScheduledEvent(static_cast<std::uint16_t>(slot + 1), mine);
    EXPECT_EQ(queue.GetHead(), mine);
    handler.EndInstance(slot);
    EXPECT_EQ(queue.GetHead(), CEreignisListe::None);

    handler.ScheduleActivation(40, 2);
    // A second activation for a program that already waits for one adds no second entry.
    handler.ScheduleActivation(40, 5);
    int queued = 0;
    for (std::uint16_t i = queue.GetHead(); i != CEreignisListe::None; i = queue.GetEntry(i)->next)
        queued += queue.GetEntry(i)->type == EREIGNIS_MISSION_ACTIVATE ? 1 : 0;
    EXPECT_EQ(queued, 1);
    EXPECT_TRUE(handler.IsActivationPending(40));
    // Cancelling program 41 must not touch the one that waits for 40; this shows in the count and
    // in the pending test above and below.
    handler.CancelActivation(41);
    handler.CancelActivation(40);
    EXPECT_FALSE(handler.IsActivationPending(40));
}

TEST_F(MissionHandlerTest, CommandReachesAnExistingInstance)
{
    CTestNetGame session;
    // The command table is shared by the tests, so it is emptied before and after; a handler left
    // from another test could otherwise answer here.
    CCommandTable::Instance().Clear();
    RegisterMissionCommands(CCommandTable::Instance());
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    const std::uint16_t slot = handler.StartMission(0, 255, Recorder);
    const std::int32_t before = At(slot)->variables[24];
    // The command goes to the running instance and to a free slot, to show that the second is
    // ignored without disturbing the first.
    for (std::uint16_t target : {slot, std::uint16_t(5)})
    {
        CommandRecord r;
        r.Reset();
        r.type = CmdMissionEvent;
        r.SetU16(4, target);
        // Values with the top bit set test the sign: 0xFFFE must arrive as -2 and the byte 0x80 as
        // -128.
        r.SetU16(6, 0xFFFE);
        r.SetU8(8, 0x80);
        r.SetU8(9, 1);
        r.a3 = 99;
        IssueCommand(r);
    }
    EXPECT_EQ(At(slot)->variables[24], before) << "nothing runs before the pump";
    // Issued commands wait in the session until it is pumped, which keeps their order the same for
    // each player.
    session.PumpCommands();
    EXPECT_EQ(At(slot)->variables[24], before + 1);
    EXPECT_EQ(At(slot)->variables[22], static_cast<std::int32_t>(EVENT_NPC_TOPIC_PCR));
    EXPECT_EQ(At(slot)->variables[23], -2);
    EXPECT_EQ(At(slot)->variables[6], -128);
    EXPECT_EQ(At(slot)->variables[7], 1);
    EXPECT_EQ(At(slot)->variables[8], 99);
    EXPECT_EQ(handler.GetSlot(5)->variables.size(), 0u) << "a free slot hears nothing";
    CCommandTable::Instance().Clear();
}

// A client's event reaches only a mission its own house took: the host drops one for another house's mission,
// and one for its own runs in the stream with the client's stamp.
TEST_F(MissionHandlerTest, AClientsCommandReachesOnlyItsOwnHousesMission)
{
    CTestNetGame session;
    CSessionWorld real;
    session.SetWorld(&real);
    session.SetSessionMode(NetGame::SessionNetwork);
    CCommandTable::Instance().Clear();
    RegisterMissionCommands(CCommandTable::Instance());
    World::SetGameTime(1000);
    std::uint16_t missions[2] = {};
    // Each client number gets a player trader and a mission accepted by that trader, so
    // missions[0] belongs to client 0, the host, and missions[1] to client 1.
    for (std::uint8_t client = 0; client < 2; ++client)
    {
        const std::uint16_t trader = World::AddHaendler();
        World::GetHaendler(trader)->kind = HAENDLER_KIND_PLAYER;
        World::GetHaendler(trader)->clientNumber = client;
        missions[client] = handler.StartMission(0, 255, Recorder);
        ASSERT_TRUE(handler.AnswerOffer(missions[client], static_cast<std::uint8_t>(trader), 1, 0));
    }
    // Plays a packet from client 1: the host merges it, adds its own sender stamp and runs the
    // result. Returns whether the command survived the merge.
    const auto send = [&](std::uint16_t slot)
    {
        CommandRecord r;
        r.Reset();
        r.type = CmdMissionEvent;
        r.SetU16(4, slot);
        r.SetU16(6, 7);
        CommandPacket received;
        EXPECT_TRUE(received.Append(r));
        CommandPacket merged;
        EXPECT_TRUE(session.MergeClientCommands(received, 1, merged));
        // Read before the stamp is added, because afterwards the packet holds something even when
        // the client's command was dropped.
        const bool relayed = merged.ChainCount() != 0;
        EXPECT_TRUE(merged.Append(NetGame::SenderStamp(0)));
        EXPECT_TRUE(merged.MoveTo(session.GetIncoming()));
        session.PumpCommands();
        return relayed;
    };
    // Read after both offers were answered, since the answer itself runs the recorder.
    const std::int32_t hosts = At(missions[0])->variables[24], own = At(missions[1])->variables[24];
    EXPECT_FALSE(send(missions[0])) << "the host's house's mission";
    EXPECT_EQ(At(missions[0])->variables[24], hosts);
    EXPECT_TRUE(send(missions[1])) << "its own";
    EXPECT_EQ(At(missions[1])->variables[24], own + 1);
    EXPECT_EQ(At(missions[1])->variables[23], 7);
    EXPECT_EQ(At(missions[0])->variables[24], hosts);
    CCommandTable::Instance().Clear();
}

TEST_F(MissionHandlerTest, TheWorldsCallsReachTheInstances)
{
    const std::uint16_t watcher = handler.StartMission(0, 255, Recorder);
    const std::uint16_t subscriber = handler.StartMission(0, 255, Recorder);
    const std::uint16_t daily = handler.StartMission(0, 255, Recorder);

    CKonvoi convoy;
    convoy.index = 33;
    convoy.kind = CONVOY_PLAYER;
    convoy.AddEventWatch(EVENT_CONVOY_DISBAND, watcher);
    // Clearing the convoy tells its watchers first, while its index is still there: variable 23
    // shows 33.
    convoy.Clear();
    EXPECT_EQ(At(watcher)->variables[22], static_cast<std::int32_t>(EVENT_CONVOY_DISBAND));
    EXPECT_EQ(At(watcher)->variables[23], 33);

    const std::uint16_t trader = World::AddHaendler();
    World::GetHaendler(trader)->kind = 1;
    World::SetEntityFlags(EVENT_TRADER_LEVELUP, subscriber);
    // The points are enough for a rise in rank, and that sends the event, not the points
    // themselves.
    World::GetHaendler(trader)->AddRankPoints(FixedPoint16::FromInt(1000));
    EXPECT_EQ(At(subscriber)->variables[22], static_cast<std::int32_t>(EVENT_TRADER_LEVELUP));
    EXPECT_EQ(At(subscriber)->variables[23], trader);

    World::SetEntityFlags(EVENT_DAILY_FLAG, daily);
    // Moving the clock on by one whole day triggers the daily event.
    World::Tick(World::GetGameTime() + TicksPerDay, 0, 0);
    EXPECT_EQ(At(daily)->variables[22], static_cast<std::int32_t>(EVENT_DAILY_FLAG));
    // The watcher never asked for the daily event, so it still holds the last thing it heard, the
    // end of its convoy.
    EXPECT_EQ(At(watcher)->variables[22], static_cast<std::int32_t>(EVENT_CONVOY_DISBAND)) << "flag list only";
}

// A player entering a town tells the world-wide subscribers of the town-entered event, and no one else.
TEST_F(MissionHandlerTest, ATownEnteredEventReachesAWorldSubscription)
{
    CTestNetGame session;
    // Automatic saving is switched off while the town is entered and set back to 1 at the end,
    // because the options are shared.
    Options::Get().autoSave = 0;
    const std::uint16_t subscriber = handler.StartMission(0, 255, Recorder);
    const std::uint16_t other = handler.StartMission(0, 255, Recorder);
    const std::uint8_t town = World::AddStadt(new CStadt);
    const std::uint16_t trader = World::AddHaendler();
    // Visited today: the town's people are not looked at again.
    World::GetHaendler(trader)->MarkVisited(town);
    World::SetEntityFlags(EVENT_ENTER_TOWN, subscriber);
    // The second instance listens to a different bit, which shows that the event is sent by bit
    // and not to each subscriber.
    World::SetEntityFlags(EVENT_DAILY_FLAG, other);
    const std::int32_t before = At(other)->variables[24];

    World::GetStadt(town)->EnterTown(trader);
    EXPECT_EQ(At(subscriber)->variables[21], static_cast<std::int32_t>(MissionEvent::KindWorldEvent));
    EXPECT_EQ(At(subscriber)->variables[22], static_cast<std::int32_t>(EVENT_ENTER_TOWN));
    EXPECT_EQ(At(subscriber)->variables[23], town);
    EXPECT_EQ(At(subscriber)->variables[6], trader) << "word 3: the trader";
    EXPECT_EQ(At(other)->variables[24], before) << "another bit hears nothing";
    Options::Get().autoSave = 1;
}

TEST_F(MissionHandlerTest, ScratchArrays)
{
    EXPECT_EQ(handler.AllocArray(MissionHandler::MaxArrayElements + 1), None) << "more elements than are addressed";
    const std::uint16_t a = handler.AllocArray(3);
    const std::uint16_t b = handler.AllocArray(MissionHandler::MaxArrayElements);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    handler.SetArrayValue(a, 2, 77);
    // Index 3 is one past an array of three, and array 9 was never allocated. Both writes are
    // ignored, and reading there gives 0xFFFFFFFF.
    handler.SetArrayValue(a, 3, 88);
    handler.SetArrayValue(9, 0, 88);
    EXPECT_EQ(handler.GetArrayValue(a, 2), 77u);
    EXPECT_EQ(handler.GetArrayValue(a, 0), 0u);
    EXPECT_EQ(handler.GetArrayValue(a, 3), 0xFFFFFFFFu);
    EXPECT_EQ(handler.GetArrayValue(9, 0), 0xFFFFFFFFu) << "a free entry";
    EXPECT_EQ(handler.GetArrayValue(b, MissionHandler::MaxArrayElements - 1), 0u);
    handler.FreeArray(a);
    EXPECT_EQ(handler.GetArrayValue(a, 2), 0xFFFFFFFFu);
    EXPECT_EQ(handler.AllocArray(1), a) << "a freed entry is taken first";
    handler.FreeArray(b);

    // The table stops one short of its none value.
    std::uint16_t last = 0;
    // Entry 0 is in use and entry 1 was freed, so these 65534 calls fill 1 to 65534. Arrays
    // without elements take an entry as well. The next index would be 65535, which is None, so the
    // calls after the loop must fail.
    for (std::uint32_t i = 1; i < 65535; ++i)
        last = handler.AllocArray(0);
    EXPECT_EQ(last, 65534);
    EXPECT_EQ(handler.AllocArray(0), None);
    EXPECT_EQ(handler.AllocArray(5), None);
}

TEST_F(MissionHandlerTest, AnOfferExpiresAfterItsLifetime)
{
    CMissionAssembler p = RecorderProgram(13);
    p.Lifetime(2);
    Add(p);
    World::SetGameTime(100);
    const std::uint16_t slot = handler.StartMission(0, 255, 13);
    ASSERT_NE(At(slot), nullptr);
    // Exactly two days after the start the offer is still open; it expires one tick later.
    World::SetGameTime(100 + 2 * TicksPerDay);
    EXPECT_FALSE(At(slot)->IsExpired());
    World::SetGameTime(100 + 2 * TicksPerDay + 1);
    EXPECT_TRUE(At(slot)->IsExpired());
    // Expiry by itself does not close the offer: as long as nothing has removed it, it can still
    // be accepted.
    EXPECT_TRUE(handler.AnswerOffer(slot, 0, 1, 0));
    EXPECT_FALSE(At(slot)->IsExpired()) << "an accepted mission is no open offer";
}
