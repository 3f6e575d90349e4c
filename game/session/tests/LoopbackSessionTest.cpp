/*
 * Runs a host and its clients as separate sessions in one process, joined by real connections over
 * the local machine. Joining takes two steps: JoinGame returns at once and the connection follows
 * on the session's thread, then the client's first command makes the host give it a player number.
 * The tests must therefore poll with WaitFor, and call HandOnCommands themselves where the host
 * has to pass commands on. They cover the shared command order, a full game and a host that is not
 * there.
 */
#include "NetTestPeers.h"
#include "NetworkSessionSupport.h"
#include "Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

// Host and clients over the program's own network library on 127.0.0.1, each with its thread.
namespace
{
// A session on the real library whose thread runs as in the game.
class CLoopbackNetGame : public NetGame
{
public:
    CLoopbackNetGame() { SetWorld(&world); }
    // Closing here ends the thread while world still exists; by the time the base destructor runs,
    // that member is already gone.
    ~CLoopbackNetGame() override { CloseSession(); }
    CFakeWorld world;
};

class LoopbackSession : public ::testing::Test
{
protected:
    LoopbackSession() : m_folder("loopback"), m_gamePort(FreeUdpPort()), m_searchPort(FreeUdpPort())
    {
        // Two separate requests may return the same free port, and the game and the search each
        // need their own.
        while (m_searchPort == m_gamePort)
            m_searchPort = FreeUdpPort();
        // The sessions take their ports from the registry settings, so these must be written
        // before a test creates or joins a game.
        NWin32::SetRegistryFile(m_folder.Write("registry.ini", LocalNetworkSettings(m_gamePort, m_searchPort, 2000)));
    }
    ~LoopbackSession() override { NWin32::SetRegistryFile({}); }

    CTempFolder m_folder;
    std::uint16_t m_gamePort;
    std::uint16_t m_searchPort;
};
} // namespace

TEST_F(LoopbackSession, HostAndClientExecuteOneStreamInOneOrder)
{
    CLoopbackNetGame host;
    ASSERT_EQ(host.HostGame(2, u"Loopback"), 1u);
    CLoopbackNetGame client;
    ASSERT_EQ(client.JoinGame(kLoopback, m_gamePort), 1u);
    ASSERT_TRUE(WaitFor([&] { return client.GetOwnNumber() == NetGame::OwnNumberJoined; }));
    client.EnqueueCommand(Numbered(1000));
    ASSERT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands(); // as the host's pump does every frame
            return client.GetOwnNumber() == 1;
        }));

    // The host sends the numbers not divisible by three, 100 of them, and the client the other 50.
    // With the earlier 1000 that makes the 151 awaited below.
    for (std::uint32_t n = 0; n < 150; ++n)
        (n % 3 ? host : client).EnqueueCommand(Numbered(n));
    std::vector<std::uint32_t> onHost, onClient;
    EXPECT_TRUE(ReceiveOnBoth(host, client, 151, onHost, onClient));
    // Order is compared before sorting. How the two senders' commands interleave is not fixed,
    // only that both sides see the same sequence; sorting then shows that none was lost or
    // doubled.
    EXPECT_EQ(onHost, onClient);
    std::sort(onHost.begin(), onHost.end());
    std::vector<std::uint32_t> expected = Range(0, 150);
    expected.push_back(1000);
    EXPECT_EQ(onHost, expected);

    host.CloseSession();
    EXPECT_FALSE(host.HasThread());
    // The host's goodbye ends the client's session too.
    EXPECT_TRUE(WaitFor([&] { return !client.HasThread(); }));
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
}

TEST_F(LoopbackSession, AJoinerThatFindsEveryPlaceTakenIsTurnedAway)
{
    CLoopbackNetGame host;
    ASSERT_EQ(host.HostGame(2, u"Loopback"), 1u);
    CLoopbackNetGame first;
    ASSERT_EQ(first.JoinGame(kLoopback, m_gamePort), 1u);
    ASSERT_TRUE(WaitFor([&] { return first.GetOwnNumber() == NetGame::OwnNumberJoined; }));
    first.EnqueueCommand(Numbered(1));
    ASSERT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands();
            return first.GetOwnNumber() == 1;
        }));

    // The game has two places, the host's and the first client's. The connection still succeeds,
    // and the refusal comes only after this session sends a command.
    CLoopbackNetGame surplus;
    ASSERT_EQ(surplus.JoinGame(kLoopback, m_gamePort), 1u);
    ASSERT_TRUE(WaitFor([&] { return surplus.GetOwnNumber() == NetGame::OwnNumberJoined; }));
    surplus.EnqueueCommand(Numbered(2));
    // The game-full message, then the host closes the connection: the surplus session ends by itself.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands();
            return !surplus.HasThread();
        }));
    EXPECT_EQ(surplus.GetSessionMode(), NetGame::SessionNone);
    EXPECT_TRUE(DrainIncoming(surplus).empty());
    // The surplus joiner's command reached neither the host nor the player.
    first.EnqueueCommand(Numbered(3));
    std::vector<std::uint32_t> onFirst;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands();
            // Draining empties the queue, so the numbers are gathered across polls.
            for (std::uint32_t n : DrainIncoming(first))
                onFirst.push_back(n);
            return std::find(onFirst.begin(), onFirst.end(), 3u) != onFirst.end();
        }));
    EXPECT_EQ(std::count(onFirst.begin(), onFirst.end(), 2u), 0);
    EXPECT_EQ(first.GetOwnNumber(), 1u);
}

TEST_F(LoopbackSession, AJoinWithNoHostEndsWithTheHostRefused)
{
    CLoopbackNetGame client;
    // JoinGame reports success even with no host, because the attempt is made on the thread. The
    // refusal shows later, when the thread ends, and the error can still be read after that.
    ASSERT_EQ(client.JoinGame(kLoopback, m_gamePort), 1u);
    EXPECT_TRUE(WaitFor([&] { return !client.HasThread(); }));
    EXPECT_EQ(client.GetJoinError(), NetGame::JoinErrorHostRefused);
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
}
