/*
 * Checks that a reset returns the world, the event and news lists, the missions and the session's
 * own timing state to their starting values. FillGame puts recognisable state into them, a reset
 * follows, and ExpectReset looks at all of them again. The reset is reached both through a pumped
 * start command and by a direct call. The last test covers a related rule: closing a session drops
 * the commands still queued in it. World is shared by the process, so the tests reset it on their
 * way out.
 */
#include "CommandType.h"
#include "EreignisListe.h"
#include "MissionHandler.h"
#include "NachrichtenListe.h"
#include "SessionFakes.h"
#include "World.h"

#include <gtest/gtest.h>

namespace
{
// Returns void because the ASSERT macros of gtest leave the function they stand in with a plain
// return.
void FillGame(CTestNetGame& session)
{
    World::Reset();
    World::SetGameTime(123456);
    const std::uint16_t trader = World::AddHaendler();
    ASSERT_NE(CEreignisListe::Get().Add(200000), nullptr);
    CNachricht message;
    message.type = 5;
    message.senderKind = 0;
    message.senderA = 1;
    // 65535 is the index for no record, the same value that an empty chronicle reports as its
    // head.
    ASSERT_NE(CNachrichtenListe::Get().Add(CNachrichtenListe::Chronicle, message), 65535);
    (void)trader;
    session.clock.now = 10;
    // The first call starts the measurement at 10. With the clock at 50000 afterwards, the play
    // time would be 49 seconds if the reset left it alone.
    session.PlayTime();
    session.clock.now = 50000;
    session.SetTimeMode(NetGame::TimeFastForward);
    session.SetPrerunLength(5);
}

void ExpectReset(CTestNetGame& session)
{
    EXPECT_EQ(World::GetHaendlerCount(), 0);
    EXPECT_EQ(World::GetGameTime(), 0u);
    EXPECT_EQ(CEreignisListe::Get().GetHead(), CEreignisListe::None);
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), 65535);
    EXPECT_EQ(MissionHandler::Get().GetInstanceCount(), 0);
    // The clock still stands at 50000, so zero means that the measurement itself was started
    // afresh.
    EXPECT_EQ(session.PlayTime(), 0u);
    EXPECT_FALSE(session.IsRunning());
    EXPECT_EQ(session.GetTimeMode(), NetGame::TimeNormal);
    EXPECT_EQ(session.GetPrerunLength(), NetGame::PrerunLengthDefault);
}
} // namespace

TEST(ResetGame, ThePumpedStartGameCommandResetsAFilledGame)
{
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    FillGame(session);
    // Set and asserted before the command, so that the later check for a stopped session has
    // something to prove.
    session.SetRunning(true);
    ASSERT_TRUE(session.IsRunning());
    CommandRecord start;
    start.Reset();
    start.type = SysCmdStartGame;
    session.EnqueueCommand(start);
    session.PumpCommands();
    ExpectReset(session);
    World::Reset();
}

TEST(ResetGame, TwiceInARowIsTheSameAsOnce)
{
    CTestNetGame session;
    FillGame(session);
    session.ResetGame();
    // The second call works on a game that is already empty and must cope with that.
    session.ResetGame();
    ExpectReset(session);
    World::Reset();
}

// A command queued in a game that is then closed is dropped, so the next game started does not carry it out.
TEST(ResetGame, AClosedGamesQueuedCommandsAreDropped)
{
    CTestNetGame session;
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    CommandRecord left;
    left.Reset();
    left.type = CmdScheduleDummyBattle;
    session.EnqueueCommand(left);
    // Without this, the check after closing would also pass if the command had never been queued.
    ASSERT_FALSE(session.GetOutgoing().ChainEmpty());
    session.CloseSession();
    EXPECT_TRUE(session.GetOutgoing().ChainEmpty());
    World::Reset();
}
