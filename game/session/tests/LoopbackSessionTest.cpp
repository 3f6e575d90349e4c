#include "NetworkSessionSupport.h"
#include "Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// Host and clients over the program's own network library on 127.0.0.1, each with its thread.
namespace
{
constexpr std::uint32_t Loopback = 0x7F000001;

std::uint16_t FreeUdpPort()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no free UDP port";
    if (socket >= 0)
        ::close(socket);
    return ntohs(address.sin_port);
}

// A session on the real library whose thread runs as in the game.
class CLoopbackNetGame : public NetGame
{
public:
    CLoopbackNetGame() { SetWorld(&world); }
    ~CLoopbackNetGame() override { CloseSession(); }
    CFakeWorld world;
};

class LoopbackSession : public ::testing::Test
{
protected:
    LoopbackSession() : m_folder("loopback"), m_gamePort(FreeUdpPort()), m_searchPort(FreeUdpPort())
    {
        while (m_searchPort == m_gamePort)
            m_searchPort = FreeUdpPort();
        char text[256];
        // The search goes to this machine only; the ports are this test's own.
        std::snprintf(text, sizeof text,
                      "[HKCU\\Software\\Keltrim\\Lanthorn]\nSearchAddress=127.0.0.1\nGamePort=dword:%08X\n"
                      "SearchPort=dword:%08X\nJoinTimeout=dword:000007D0\n",
                      m_gamePort, m_searchPort);
        NWin32::SetRegistryFile(m_folder.Write("registry.ini", text));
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
    ASSERT_EQ(client.JoinGame(Loopback, m_gamePort), 1u);
    ASSERT_TRUE(WaitFor([&] { return client.GetOwnNumber() == NetGame::OwnNumberJoined; }));
    client.EnqueueCommand(Numbered(1000));
    ASSERT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands(); // as the host's pump does every frame
            return client.GetOwnNumber() == 1;
        }));

    for (std::uint32_t n = 0; n < 150; ++n)
        (n % 3 ? host : client).EnqueueCommand(Numbered(n));
    std::vector<std::uint32_t> onHost, onClient;
    EXPECT_TRUE(ReceiveOnBoth(host, client, 151, onHost, onClient));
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
    ASSERT_EQ(first.JoinGame(Loopback, m_gamePort), 1u);
    ASSERT_TRUE(WaitFor([&] { return first.GetOwnNumber() == NetGame::OwnNumberJoined; }));
    first.EnqueueCommand(Numbered(1));
    ASSERT_TRUE(WaitFor(
        [&]
        {
            host.HandOnCommands();
            return first.GetOwnNumber() == 1;
        }));

    CLoopbackNetGame surplus;
    ASSERT_EQ(surplus.JoinGame(Loopback, m_gamePort), 1u);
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
    ASSERT_EQ(client.JoinGame(Loopback, m_gamePort), 1u);
    EXPECT_TRUE(WaitFor([&] { return !client.HasThread(); }));
    EXPECT_EQ(client.GetJoinError(), NetGame::JoinErrorHostRefused);
    EXPECT_EQ(client.GetSessionMode(), NetGame::SessionNone);
}
