// A player's marking and deleting of log-book messages, from the issuer through the packet and the pump to the
// pool on this machine.
#include "LogBookCommands.h"
#include "CommandTable.h"
#include "Haendler.h"
#include "NachrichtenListe.h"
#include "SessionFakes.h"
#include "World.h"

#include <gtest/gtest.h>

namespace
{
class LogBookCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // World, message pool and command table are shared by the whole process, so they are
        // emptied before and after each test. The handlers must be registered before a pump can
        // run the commands.
        World::Reset();
        CNachrichtenListe::Get().Reset();
        CCommandTable::Instance().Clear();
        RegisterLogBookCommands(CCommandTable::Instance());
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    }
    void TearDown() override
    {
        CCommandTable::Instance().Clear();
        CNachrichtenListe::Get().Reset();
        World::Reset();
    }
    // Returns the message's index in the pool, which is what the commands carry. The type differs
    // from the 65535 that a deleted record shows.
    static std::uint16_t AddMessage(std::uint16_t trader)
    {
        CNachricht m;
        m.type = 5;
        m.senderKind = 0;
        return CNachrichtenListe::Get().Add(trader, m);
    }

    CTestNetGame session;
};

TEST_F(LogBookCommandsTest, MarkAndDeleteTravelAsCommands)
{
    // A trader added first keeps the tested one from being the first in the table, so a command
    // that lost its trader number would miss it.
    World::AddHaendler();
    const std::uint16_t t = World::AddHaendler();
    AddMessage(t);
    const std::uint16_t index = AddMessage(t);
    CNachrichtenListe& pool = CNachrichtenListe::Get();

    IssueMarkMessageReadCommand(static_cast<std::uint8_t>(t), index);
    ASSERT_EQ(session.GetOutgoing().Count(), 1u);
    const CommandRecord sent = session.GetOutgoing().Slot(0);
    EXPECT_EQ(sent.type, CmdMarkMessageRead);
    // The trader sits in the low 16 bits and the message index in the high 16: trader 1 with
    // message 1 gives 0x00010001.
    EXPECT_EQ(sent.a1, t | std::uint32_t{index} << 16);
    EXPECT_FALSE(pool.IsRead(index)) << "nothing runs at once on the issuing machine";
    session.PumpCommands();
    EXPECT_TRUE(pool.IsRead(index));

    IssueDeleteMessageCommand(static_cast<std::uint8_t>(t), index);
    // The pump has emptied the outgoing packet, so the delete command is in slot 0 again.
    EXPECT_EQ(session.GetOutgoing().Slot(0).type, CmdDeleteMessage);
    // The newest message heads the trader's list, and it stays there until the pump runs the
    // delete.
    EXPECT_EQ(World::GetHaendler(t)->logBookHead, index);
    session.PumpCommands();
    EXPECT_NE(World::GetHaendler(t)->logBookHead, index);
    EXPECT_EQ(pool.GetRecord(index)->type, 65535);
}

TEST_F(LogBookCommandsTest, AnUnknownTraderChangesNothing)
{
    const std::uint16_t t = World::AddHaendler();
    const std::uint16_t index = AddMessage(t);
    // Only one trader exists, so number 7 names none; the valid message index must not be enough
    // to change the message.
    IssueMarkMessageReadCommand(7, index);
    IssueDeleteMessageCommand(7, index);
    session.PumpCommands();
    EXPECT_FALSE(CNachrichtenListe::Get().IsRead(index));
    EXPECT_EQ(World::GetHaendler(t)->logBookHead, index);
}
} // namespace
