/*
 * Checks which trader World::GetHighestRank answers for: the best of the player traders when no
 * net game is set, or the local trader alone while a local session is open. A stub network library
 * answers the calls a NetGame makes, so that a session can be hosted and closed without a network.
 * The session is a local object handed to SetNetGame, so it has to be closed and taken out again
 * before the test returns.
 */
#include "Haendler.h"
#include "NetGame.h"
#include "NetworkLibrary.h"
#include "WorldTestSupport.h"

namespace
{
// Enough of the network library for a local session to open and close.
class CLocalOnlyLibrary : public INetworkLibrary
{
public:
    std::uint32_t Initialize() override { return 1; }
    // The session handle is the stub's own address, so nothing is allocated and ShutdownCom has
    // nothing to free.
    std::uint32_t InitializeCom(std::uint32_t, std::uint32_t, std::uint32_t, Session* session) override
    {
        *session = this;
        return 1;
    }
    std::uint32_t StartGame(Session, const void*, std::uint32_t, std::uint32_t, std::uint32_t) override { return 1; }
    std::uint32_t StartRequestListening(Session) override { return 1; }
    std::uint32_t StopRequestListening(Session) override { return 1; }
    std::uint32_t GetIPAddress(Session) override { return 0x0100007F; }
    std::uint32_t ShutdownCom(Session) override { return 1; }
    std::uint32_t Shutdown() override { return 1; }
    std::uint32_t InitConnect(Session, NetworkConnect*) override { return 0; }
    std::uint32_t CheckForNewClients(Session, NetworkConnect*, std::uint32_t*) override { return 0; }
    std::uint32_t ConnectSettings(Session, NetworkConnect*, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return 0;
    }
    std::uint32_t SendMessage(Session, const void*, std::uint32_t, NetworkConnect*, std::int32_t*) override { return 0; }
    std::uint32_t ReceiveMessage(Session, void*, std::uint32_t, NetworkConnect*, std::int32_t*) override { return 0; }
    std::uint32_t CloseConnect(Session, NetworkConnect*) override { return 0; }
    std::uint32_t UpdateInfoBlock(Session, const void*, std::uint32_t) override { return 0; }
    std::uint32_t JoinServer(Session, NetworkConnect*, std::uint32_t, std::uint16_t) override { return 0; }
    std::uint32_t SearchForLanGames(Session, void*, std::uint32_t, std::int32_t*, std::uint32_t) override { return 0; }
};

std::uint16_t AddTraderWithRankPoints(std::uint16_t kind, std::int32_t points)
{
    const std::uint16_t t = World::AddHaendler();
    World::GetHaendler(t)->kind = kind;
    World::GetHaendler(t)->rankPoints = FixedPoint16::FromInt(points);
    return t;
}
} // namespace

using WorldRankTest = WorldTestBase;

TEST_F(WorldRankTest, HighestRankOfThePlayersOrOfTheLocalPlayer)
{
    // Ranks by the thresholds 0, 40, 80, 130, 200, 400, ...: 130 points is rank 3, 400 rank 5.
    const std::uint16_t first = AddTraderWithRankPoints(0, 130);
    // Both scores sit exactly on a threshold, so the test also pins that reaching a threshold is
    // enough for its rank.
    AddTraderWithRankPoints(0, 400);
    AddTraderWithRankPoints(5, 3500); // a computer house does not count
    EXPECT_EQ(World::GetHighestRank(), 5);

    CLocalOnlyLibrary library;
    NetGame session;
    session.SetNetworkLibrary(&library);
    SetNetGame(&session);
    ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
    ASSERT_EQ(session.GetSessionMode() & 1, 1u);
    session.SetLocalTraderIndex(first);
    EXPECT_EQ(World::GetHighestRank(), 3) << "a local session asks only for its own player";
    // Without a local trader the answer is 0; it does not fall back to the 5 of the best player.
    session.SetLocalTraderIndex(NetGame::NoLocalTrader);
    EXPECT_EQ(World::GetHighestRank(), 0);
    // Closed while the library still exists, then unset, because both objects end with this scope.
    session.CloseSession();
    SetNetGame(nullptr);
}
