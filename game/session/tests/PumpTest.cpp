/*
 * Sends commands through a hosted local session and checks which run, in what order and in which
 * pump. IssueCommand leaves a command in the outgoing packet; PumpCommands moves the queue to the
 * incoming packet and runs each record through the handler that CCommandTable holds for its type,
 * or handles session commands itself. The handlers log into namespace-level vectors that the tests
 * then read. Both the command table and the packet allocator are shared by the whole process, so
 * the fixture puts them back after each test.
 */
#include "CommandTable.h"
#include "SessionFakes.h"

#include <gtest/gtest.h>

namespace
{
// Copies of the records in the order they ran. SetUp empties it, since it outlives a single test.
std::vector<CommandRecord> g_ran;

void Record(CommandRecord& record)
{
    g_ran.push_back(record);
}

// Each run of RecordLocks adds two entries, the incoming lock first and the outgoing lock second.
// SetUp does not clear it, so the test that uses it does.
std::vector<bool> g_locksHeld;

// A local session takes neither packet lock, not even while commands run.
void RecordLocks(CommandRecord&)
{
    g_locksHeld.push_back(GetNetGame().GetIncomingLock().IsHeld());
    g_locksHeld.push_back(GetNetGame().GetOutgoingLock().IsHeld());
}

// Runs and issues a follow-up command of type 2 (with the same a1) from inside the pump.
void RecordAndIssue(CommandRecord& record)
{
    g_ran.push_back(record);
    CommandRecord next;
    // Reset gives the fields not set here the same values as in Make, which the comparison of
    // whole records in the tests relies on.
    next.Reset();
    next.type = 2;
    next.a1 = record.a1;
    // This lands in the outgoing packet while the pump is running, so it must wait for the next
    // pump.
    IssueCommand(next);
}

class Pump : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ran.clear();
        CCommandTable::Instance().Clear();
        CCommandTable::Instance().Set(1, &RecordAndIssue);
        CCommandTable::Instance().Set(2, &Record);
        CCommandTable::Instance().Set(3, &Record);
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        // Two tests install an allocator that returns nullptr. Left in place, it would make later
        // tests in the same process fail as soon as they need another packet.
        CommandPacket::SetAllocator(nullptr);
    }

    static CommandRecord Make(std::uint32_t type, std::uint32_t a1)
    {
        CommandRecord r;
        r.Reset();
        r.type = type;
        r.a1 = a1;
        return r;
    }

    CTestNetGame session;
};
} // namespace

TEST_F(Pump, CommandEnqueuedBeforeThePumpRunsInThatPump)
{
    IssueCommand(Make(3, 7));
    EXPECT_TRUE(g_ran.empty()); // nothing runs at once on the issuing machine
    session.PumpCommands();
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], Make(3, 7));
    EXPECT_TRUE(session.GetIncoming().ChainEmpty());
}

// Three pumps tell the story: the first runs type 1 and leaves its follow-up in the outgoing
// packet, the second runs that type 2 command, and the third finds nothing, so the log stays at
// two.
TEST_F(Pump, CommandIssuedByAHandlerRunsInTheNextPump)
{
    IssueCommand(Make(1, 9));
    session.PumpCommands();
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0].type, 1u);
    EXPECT_EQ(session.GetOutgoing().Count(), 1);

    session.PumpCommands();
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[1], Make(2, 9));
    session.PumpCommands();
    EXPECT_EQ(g_ran.size(), 2u);
}

// A packet takes 52 commands, so 105 is two full packets and one command in a third. The order
// must hold across both packet borders.
TEST_F(Pump, HundredAndFiveCommandsRunInOrderAndLeaveNoOverflow)
{
    for (std::uint32_t i = 0; i < 105; ++i)
        IssueCommand(Make(3, i));
    session.PumpCommands();
    ASSERT_EQ(g_ran.size(), 105u);
    for (std::uint32_t i = 0; i < 105; ++i)
        EXPECT_EQ(g_ran[i].a1, i);
    // Count looks at the first packet and Overflow at what hangs behind it; together they show
    // that the extra packets were released from the chain.
    EXPECT_EQ(session.GetIncoming().Count(), 0);
    EXPECT_EQ(session.GetIncoming().Overflow(), nullptr);
    EXPECT_TRUE(session.GetOutgoing().ChainEmpty());
}

TEST_F(Pump, SessionCommandsGoToThePumpAndOtherCodesDoNothing)
{
    for (std::uint32_t type : {0x10001u, 0x10008u, 0x1000Cu, 0x1001Cu, 0xFFFFFFFEu, 137u})
        IssueCommand(Make(type, 1));
    // Issued last on purpose: IsRunning turning true shows that the pump got past the codes before
    // it, and the empty log shows that this command did not go through the table.
    IssueCommand(Make(SysCmdSetRunning, 1));
    session.PumpCommands();
    EXPECT_TRUE(g_ran.empty());
    EXPECT_TRUE(session.IsRunning());
    EXPECT_TRUE(session.world.ticks.empty());
}

// A command that cannot be queued must stop the session loudly, not vanish.
TEST_F(Pump, CommandThatCannotBeQueuedIsAFatalSessionError)
{
    // Fills the first packet exactly, so that the next command has to ask the allocator for a
    // second one.
    for (std::uint32_t i = 0; i < 52; ++i)
        IssueCommand(Make(3, i));
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    EXPECT_THROW(IssueCommand(Make(3, 52)), CSessionFatalError);
    // The failed command must not damage what was queued before it.
    EXPECT_EQ(session.GetOutgoing().ChainCount(), 52u);
}

void Throw(CommandRecord&)
{
    throw std::runtime_error("handler failed");
}

// A command that throws must not leave the commands before it to run a second time in the next pump.
TEST_F(Pump, NoCommandRunsTwiceAfterAThrow)
{
    CCommandTable::Instance().Set(5, &Throw);
    IssueCommand(Make(3, 1));
    IssueCommand(Make(5, 2));
    // The exception of the handler comes out of the pump, but by then the incoming chain must be
    // empty. Command 1 was logged before the throw, so a log of one entry after the second pump
    // means that it did not run again.
    EXPECT_THROW(session.PumpCommands(), std::runtime_error);
    EXPECT_TRUE(session.GetIncoming().ChainEmpty());
    session.PumpCommands();
    EXPECT_EQ(g_ran.size(), 1u);
}

TEST_F(Pump, ALocalSessionTakesNoLock)
{
    g_locksHeld.clear();
    CCommandTable::Instance().Set(4, &RecordLocks);
    IssueCommand(Make(4, 0));
    session.PumpCommands();
    // Two entries for one command; a second run would make four.
    EXPECT_EQ(g_locksHeld, (std::vector<bool>{false, false}));
}

TEST_F(Pump, CommandsThatCannotBeMovedAreAFatalSessionError)
{
    // 60 commands fill one packet and put 8 in a second, both allocated before the allocator is
    // made to fail. The pump then lacks the packet it needs for the move.
    for (std::uint32_t i = 0; i < 60; ++i)
        IssueCommand(Make(3, i));
    CommandPacket::SetAllocator([]() -> CommandPacket* { return nullptr; });
    EXPECT_THROW(session.PumpCommands(), CSessionFatalError);
    EXPECT_TRUE(g_ran.empty()); // nothing ran from a stream with a hole in it
    // Summed over both chains, since part of the commands may already have been moved when the
    // failure came; none may be lost.
    EXPECT_EQ(session.GetOutgoing().ChainCount() + session.GetIncoming().ChainCount(), 60u);
}

TEST_F(Pump, PlayerInfoRequestInALocalSessionShowsOneLineWithAZeroAddress)
{
    CFakeController controller;
    // Three traders make index 2 a valid house, the one that the chat line names.
    session.world.traders = 3;
    session.SetLocalTraderIndex(2);
    CommandRecord request;
    request.Reset();
    request.type = SysCmdPlayerInfoRequest;
    // Byte 4 of the request holds the client number it is made for, here 0.
    request.SetU8(4, 0);
    IssueCommand(request);
    session.PumpCommands(); // the request runs and issues the answer
    EXPECT_TRUE(controller.chatLines.empty());
    session.PumpCommands(); // the answer runs
    ASSERT_EQ(controller.chatLines.size(), 1u);
    EXPECT_EQ(controller.chatLines[0], u"5372(house2,0:0:0:0)");
    // The zeros in the line come without asking the network library for an address.
    EXPECT_TRUE(std::find(session.library.calls.begin(), session.library.calls.end(), "GetIPAddress") ==
                session.library.calls.end());
}

// A client's request names its own number: one in another client's name gets no machine to answer.
TEST_F(Pump, APlayerInfoRequestInAnotherClientsNameIsNotAnswered)
{
    for (const std::uint8_t named : {std::uint8_t{2}, std::uint8_t{1}})
    {
        CommandRecord request;
        request.Reset();
        request.type = SysCmdPlayerInfoRequest;
        request.SetU8(4, named);
        // The stamp must go in before the request, because it marks what follows as coming from
        // client 1. Both are written straight into the incoming packet, as IssueCommand would send
        // the request out as this machine's own.
        ASSERT_TRUE(session.GetIncoming().Append(NetGame::SenderStamp(1)));
        ASSERT_TRUE(session.GetIncoming().Append(request));
        session.PumpCommands();
        // The count is tested first, so Slot(0) is not read from an empty packet.
        const bool answered =
            session.GetOutgoing().ChainCount() == 1 && session.GetOutgoing().Slot(0).type == SysCmdPlayerInfo;
        EXPECT_EQ(answered, named == 1) << "request of client 1 in the name of " << int(named);
        if (answered)
            EXPECT_EQ(session.GetOutgoing().Slot(0).GetU8(13), 1);
        // The check above wants exactly one queued command, so every round has to start with an
        // empty chain.
        session.GetOutgoing().Clear();
    }
}
