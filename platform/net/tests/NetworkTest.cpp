#include "Network.h"
#include "NetTestPeers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

// The session closes every session with Network_Shutdown, a local one too, where nothing was initialised.
TEST(Network, ShutdownAcceptsNeverHavingBeenInitialised)
{
    ASSERT_FALSE(Network_IsInitialized());
    EXPECT_EQ(Network_Shutdown(), 1u);
    EXPECT_EQ(Network_Shutdown(), 1u);
    EXPECT_FALSE(Network_IsInitialized());
}

TEST(Network, InitialiseAndShutdownTwice)
{
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(Network_Initialize(), 1u);
        EXPECT_TRUE(Network_IsInitialized());
        EXPECT_EQ(Network_Shutdown(), 1u);
        EXPECT_FALSE(Network_IsInitialized());
    }
}

// Host and client sessions of one process initialise the library each; the first to close must not take it
// from the other.
TEST(Network, EachInitialisationIsUndoneByItsOwnShutdown)
{
    EXPECT_EQ(Network_Initialize(), 1u);
    EXPECT_EQ(Network_Initialize(), 1u);
    EXPECT_EQ(Network_Shutdown(), 1u);
    EXPECT_TRUE(Network_IsInitialized());
    NetworkSession session = nullptr;
    EXPECT_EQ(Network_InitializeCom(1, 1, 1, &session), 1u);
    EXPECT_EQ(Network_Shutdown(), 1u);
    EXPECT_FALSE(Network_IsInitialized());
    // An open session outlives the library's count and still closes properly.
    EXPECT_EQ(Network_ShutdownCom(session), 1u);
}

TEST(Network, SessionsNeedTheLibrary)
{
    NetworkSession session = reinterpret_cast<NetworkSession>(1);
    EXPECT_EQ(Network_InitializeCom(1, 1, 1, &session), NETWORK_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(Network_InitializeCom(1, 1, 1, nullptr), NETWORK_ERROR_INVALID_ARGUMENT);
}

// Every call of a session that was shut down, or that never was, reports the failed session and writes
// nothing that looks like a result.
TEST_F(NetPeers, ClosedOrUnknownSessionsHaveFailed)
{
    NetworkSession closed = Open();
    Close(closed);
    const NetworkSession unknown = reinterpret_cast<NetworkSession>(static_cast<std::uintptr_t>(0x7777));
    const std::vector<std::uint8_t> block = Announcement(0);
    for (NetworkSession session : {closed, unknown, NetworkSession{nullptr}})
    {
        NetworkConnect record;
        std::uint32_t address = 5;
        std::int32_t out = 5;
        std::array<std::uint8_t, kBufferSize> buffer{};
        EXPECT_EQ(Network_StartGame(session, block.data(), 92, 18592, 18595), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_UpdateInfoBlock(session, block.data(), 92), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_StartRequestListening(session), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_StopRequestListening(session), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_InitConnect(session, &record), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_CheckForNewClients(session, &record, &address), NETWORK_SESSION_FAILED);
        EXPECT_EQ(address, 0u);
        EXPECT_EQ(Network_ConnectSettings(session, &record, 0x20000, 0x10000, 4096), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_SendMessage(session, buffer.data(), 16, &record, &out), NETWORK_SESSION_FAILED);
        EXPECT_EQ(out, 0);
        out = 5;
        EXPECT_EQ(Network_ReceiveMessage(session, buffer.data(), kBufferSize, &record, &out), NETWORK_SESSION_FAILED);
        EXPECT_EQ(out, 0);
        EXPECT_EQ(Network_CloseConnect(session, &record), NETWORK_SESSION_FAILED);
        EXPECT_EQ(Network_GetIPAddress(session), 0u);
        EXPECT_EQ(Network_JoinServer(session, &record, kLoopback, m_gamePort), NETWORK_SESSION_FAILED);
        out = 5;
        EXPECT_EQ(Network_SearchForLanGames(session, buffer.data(), kBufferSize, &out, 18595), NETWORK_SESSION_FAILED);
        EXPECT_EQ(out, 0);
        EXPECT_EQ(Network_ShutdownCom(session), NETWORK_SESSION_FAILED);
    }
}

// A full command message travels both ways unchanged, and many travel in the order they were sent.
TEST_F(NetPair, MessagesTravelWholeAndInOrderBothWays)
{
    EXPECT_EQ(joinedFrom, kLoopback);
    EXPECT_EQ(Network_ConnectSettings(host, &hostSide, 0x20000, 0x10000, 4096), 1u);
    EXPECT_EQ(Network_ConnectSettings(client, &clientSide, 0x20000, 0x10000, 4096), 1u);

    const std::vector<std::uint8_t> down = Pattern(kBufferSize, 1);
    const std::vector<std::uint8_t> up = Pattern(kBufferSize, 2);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(Send(host, hostSide, down), 1u);
    ASSERT_EQ(Next(client, clientSide, got), 1u);
    EXPECT_EQ(got, down);
    ASSERT_EQ(Send(client, clientSide, up), 1u);
    ASSERT_EQ(Next(host, hostSide, got), 1u);
    EXPECT_EQ(got, up);

    // Lengths from the header alone to a full packet, as a chain of messages would go.
    const std::size_t lengths[] = {16, 36, 1056, 56, 1036, 16, 1056};
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        ASSERT_EQ(Send(client, clientSide, Pattern(lengths[i], static_cast<std::uint8_t>(10 + i))), 1u) << i;
    for (std::size_t i = 0; i < std::size(lengths); ++i)
    {
        ASSERT_EQ(Next(host, hostSide, got), 1u) << i;
        EXPECT_EQ(got, Pattern(lengths[i], static_cast<std::uint8_t>(10 + i))) << i;
    }
    // Nothing more: receive does not wait.
    std::int32_t length = -1;
    std::array<std::uint8_t, kBufferSize> buffer{};
    EXPECT_EQ(Network_ReceiveMessage(host, buffer.data(), kBufferSize, &hostSide, &length), NETWORK_NOTHING);
    EXPECT_EQ(length, 0);
}

// Three clients on three records of one host: each message arrives on the record of its sender.
TEST_F(NetPeers, AHostKeepsItsClientsApart)
{
    NetworkSession host = Host();
    std::array<NetworkSession, 3> clients{};
    std::array<NetworkConnect, 3> hostSide{};
    std::array<NetworkConnect, 3> clientSide{};
    for (std::size_t i = 0; i < clients.size(); ++i)
    {
        clients[i] = Open();
        Connect(host, hostSide[i], clients[i], clientSide[i]);
    }
    for (std::size_t i = 0; i < clients.size(); ++i)
        ASSERT_EQ(Send(clients[i], clientSide[i], Pattern(100 + i, static_cast<std::uint8_t>(i))), 1u);
    std::vector<std::uint8_t> got;
    for (std::size_t i = clients.size(); i-- > 0;)
    {
        ASSERT_EQ(Next(host, hostSide[i], got), 1u);
        EXPECT_EQ(got, Pattern(100 + i, static_cast<std::uint8_t>(i)));
    }
}

// Joiners are taken only between StartRequestListening and StopRequestListening; others are turned away.
TEST_F(NetPeers, JoinersAreTakenOnlyWhileListening)
{
    NetworkSession host = Open();
    const std::vector<std::uint8_t> block = Announcement(1);
    ASSERT_EQ(Network_StartGame(host, block.data(), 92, 18592, 18595), 1u);
    NetworkConnect hostSide;
    ASSERT_EQ(Network_InitConnect(host, &hostSide), 1u);

    const auto joinWhileHostRuns = [&]
    {
        NetworkSession client = Open();
        NetworkConnect clientSide;
        EXPECT_EQ(Network_InitConnect(client, &clientSide), 1u);
        std::atomic<bool> done{false};
        std::uint32_t joined = 0;
        std::thread joiner(
            [&]
            {
                joined = Network_JoinServer(client, &clientSide, kLoopback, m_gamePort);
                done = true;
            });
        std::uint32_t address = 0;
        while (!done)
        {
            EXPECT_NE(Network_CheckForNewClients(host, &hostSide, &address), 1u);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        joiner.join();
        return joined;
    };
    EXPECT_EQ(joinWhileHostRuns(), NETWORK_ERROR_JOIN_REFUSED);
    ASSERT_EQ(Network_StartRequestListening(host), 1u);
    ASSERT_EQ(Network_StopRequestListening(host), 1u);
    EXPECT_EQ(joinWhileHostRuns(), NETWORK_ERROR_JOIN_REFUSED);
}

// A join to a port where no game runs gives up after the join timeout.
TEST_F(NetPeers, AJoinWithoutAHostTimesOut)
{
    WriteSettings("JoinTimeout=dword:0000012C\n"); // 300 ms
    NetworkSession client = Open();
    NetworkConnect record;
    ASSERT_EQ(Network_InitConnect(client, &record), 1u);
    EXPECT_EQ(Network_JoinServer(client, &record, kLoopback, m_gamePort), NETWORK_ERROR_JOIN_TIMEOUT);
    // The record names no connection.
    std::int32_t sent = -1;
    EXPECT_EQ(Network_SendMessage(client, "message", 7, &record, &sent), NETWORK_CONNECTION_LOST);
    EXPECT_EQ(sent, 0);
}

// A peer that shuts its session down: what it sent first still arrives, then the connection is lost, for
// receiving and sending alike.
TEST_F(NetPair, AClosedPeerIsALostConnectionAfterItsLastMessages)
{
    const std::vector<std::uint8_t> last = Pattern(1056, 9);
    ASSERT_EQ(Send(client, clientSide, last), 1u);
    // The goodbye waits for the host to acknowledge, so the host runs meanwhile, as its thread would.
    std::thread closer([&] { Close(client); });

    std::vector<std::uint8_t> got;
    EXPECT_EQ(Next(host, hostSide, got), 1u);
    EXPECT_EQ(got, last);
    EXPECT_EQ(Next(host, hostSide, got), NETWORK_CONNECTION_LOST);
    closer.join();
    EXPECT_EQ(Send(host, hostSide, last), NETWORK_CONNECTION_LOST);
    EXPECT_EQ(Network_ConnectSettings(host, &hostSide, 0x20000, 0x10000, 4096), NETWORK_CONNECTION_LOST);
}

// The host turns a joiner away as it does a surplus one: a last message, then CloseConnect. The joiner gets
// the message before it learns that the connection is gone.
TEST_F(NetPair, CloseConnectDeliversWhatWasSentFirst)
{
    const std::vector<std::uint8_t> full = Pattern(56, 4);
    ASSERT_EQ(Send(host, hostSide, full), 1u);
    const NetworkConnect before = hostSide;
    ASSERT_EQ(Network_CloseConnect(host, &hostSide), 1u);

    std::vector<std::uint8_t> got;
    ASSERT_EQ(Next(client, clientSide, got, host), 1u);
    EXPECT_EQ(got, full);
    EXPECT_EQ(Next(client, clientSide, got, host), NETWORK_CONNECTION_LOST);
    // Neither the closed record nor a copy kept from before reaches a connection any more.
    NetworkConnect stale = before;
    EXPECT_EQ(Send(host, hostSide, full), NETWORK_CONNECTION_LOST);
    EXPECT_EQ(Send(host, stale, full), NETWORK_CONNECTION_LOST);
    EXPECT_EQ(Network_CloseConnect(host, &hostSide), 1u);
}

// A record's library bytes are checked, so a record made up, altered or of another session is refused and
// never reaches a connection.
TEST_F(NetPair, ForgedRecordsAreRefused)
{
    NetworkSession other = Open();

    NetworkConnect slotChanged = hostSide;
    slotChanged.slot += 1;
    NetworkConnect generationChanged = hostSide;
    generationChanged.generation += 1;
    const struct
    {
        const char* name;
        NetworkSession session;
        NetworkConnect record;
        std::uint32_t expected;
    } cases[] = {
        {"zero bytes", host, NetworkConnect{}, NETWORK_ERROR_INVALID_ARGUMENT},
        {"other slot", host, slotChanged, NETWORK_ERROR_INVALID_ARGUMENT},
        {"other generation", host, generationChanged, NETWORK_ERROR_INVALID_ARGUMENT},
        {"another session's record", other, hostSide, NETWORK_ERROR_INVALID_ARGUMENT},
    };
    const std::vector<std::uint8_t> message = Pattern(40, 3);
    for (const auto& c : cases)
    {
        NetworkConnect record = c.record;
        std::array<std::uint8_t, kBufferSize> buffer{};
        std::int32_t out = -1;
        EXPECT_EQ(Send(c.session, record, message), c.expected) << c.name;
        EXPECT_EQ(Network_ReceiveMessage(c.session, buffer.data(), kBufferSize, &record, &out), c.expected) << c.name;
        EXPECT_EQ(Network_ConnectSettings(c.session, &record, 1, 1, 1), c.expected) << c.name;
        EXPECT_EQ(Network_CloseConnect(c.session, &record), c.expected) << c.name;
    }
    EXPECT_EQ(Send(host, hostSide, message), 1u);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(Next(client, clientSide, got), 1u) << "the real connection was touched";
    EXPECT_EQ(got, message);
    EXPECT_EQ(Network_SendMessage(host, message.data(), 40, nullptr, nullptr), NETWORK_ERROR_INVALID_ARGUMENT);
}

// InitConnect makes a record ready for the next joiner: a connection it still names is closed.
TEST_F(NetPair, InitConnectClosesWhatTheRecordNamed)
{
    ASSERT_EQ(Network_InitConnect(host, &hostSide), 1u);
    std::vector<std::uint8_t> got;
    EXPECT_EQ(Next(client, clientSide, got, host), NETWORK_CONNECTION_LOST);
    std::uint32_t address = 1;
    EXPECT_EQ(Network_CheckForNewClients(host, &hostSide, &address), NETWORK_NOTHING);
    EXPECT_EQ(address, 0u);
}

TEST_F(NetPair, ConnectSettingsBoundWhatAConnectionCarries)
{
    for (const auto& values : {std::array<std::uint32_t, 3>{0, 0x10000, 4096},
                               {0x20000, 0, 4096},
                               {0x20000, 0x10000, 0},
                               {0x20000, 0x10000, 0x10001}})
        EXPECT_EQ(Network_ConnectSettings(client, &clientSide, values[0], values[1], values[2]),
                  NETWORK_ERROR_INVALID_ARGUMENT);

    // The longest message: longer sends are refused, longer messages received are dropped.
    ASSERT_EQ(Network_ConnectSettings(client, &clientSide, 0x20000, 0x10000, 100), 1u);
    EXPECT_EQ(Send(client, clientSide, Pattern(101, 1)), NETWORK_ERROR_MESSAGE_TOO_LONG);
    ASSERT_EQ(Network_ConnectSettings(host, &hostSide, 0x20000, 0x10000, 200), 1u);
    ASSERT_EQ(Send(host, hostSide, Pattern(150, 2)), 1u);
    ASSERT_EQ(Send(host, hostSide, Pattern(100, 3)), 1u);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(Next(client, clientSide, got), 1u);
    EXPECT_EQ(got, Pattern(100, 3));

    // The send limit: while the peer has not acknowledged, a second message does not fit and is not sent now;
    // the length to send again comes back. Once the peer has read, it goes.
    ASSERT_EQ(Network_ConnectSettings(client, &clientSide, 1100, 0x10000, 4096), 1u);
    ASSERT_EQ(Network_ConnectSettings(host, &hostSide, 0x20000, 0x10000, 4096), 1u);
    const std::vector<std::uint8_t> first = Pattern(1056, 5);
    const std::vector<std::uint8_t> second = Pattern(1056, 6);
    ASSERT_EQ(Send(client, clientSide, first), 1u);
    std::int32_t sent = -1;
    EXPECT_EQ(Network_SendMessage(client, second.data(), 1056, &clientSide, &sent), NETWORK_NOTHING);
    EXPECT_EQ(sent, 1056);
    ASSERT_EQ(Next(host, hostSide, got), 1u);
    EXPECT_EQ(got, first);
    EXPECT_TRUE(Eventually([&] { return Send(client, clientSide, second) == 1; }));
    ASSERT_EQ(Next(host, hostSide, got), 1u);
    EXPECT_EQ(got, second);
}

// A peer that falls silent without saying goodbye (here: a host that nothing serves any more) is lost once
// the silence set by ConnectSettings has passed.
TEST_F(NetPair, ASilentPeerIsLostAfterTheSetSilence)
{
    ASSERT_EQ(Network_ConnectSettings(client, &clientSide, 0x20000, 300, 4096), 1u);
    std::vector<std::uint8_t> got;
    EXPECT_EQ(Next(client, clientSide, got), NETWORK_CONNECTION_LOST);
}

// A message longer than the receiver's buffer cannot be handed out: it is dropped and the next one follows.
TEST_F(NetPair, AMessageLongerThanTheBufferIsDropped)
{
    ASSERT_EQ(Send(client, clientSide, Pattern(2000, 1)), 1u);
    ASSERT_EQ(Send(client, clientSide, Pattern(20, 2)), 1u);
    std::vector<std::uint8_t> got;
    EXPECT_EQ(Next(host, hostSide, got), NETWORK_ERROR_MESSAGE_TOO_LONG);
    ASSERT_EQ(Next(host, hostSide, got), 1u);
    EXPECT_EQ(got, Pattern(20, 2));
}

// A peer that keeps sending while nothing reads its messages would fill the host's memory: past 16 MB unread
// its connection is cut, on both sides.
TEST_F(NetPair, APeerThatIsNeverReadIsCutOff)
{
    const std::vector<std::uint8_t> message = Pattern(1056, 8);
    std::size_t sent = 0;
    std::uint32_t result = NETWORK_NOTHING;
    EXPECT_TRUE(Eventually(
        [&]
        {
            Serve(host); // acknowledges, but reads nothing of the record
            for (int i = 0; i < 50 && (result == 1 || result == NETWORK_NOTHING); ++i)
            {
                result = Send(client, clientSide, message);
                sent += result == 1 ? 1 : 0;
            }
            return result != 1 && result != NETWORK_NOTHING;
        },
        std::chrono::seconds(30)));
    EXPECT_EQ(result, NETWORK_CONNECTION_LOST);
    EXPECT_GE(sent * message.size(), std::size_t{16} << 20);
    std::vector<std::uint8_t> got;
    EXPECT_EQ(Next(host, hostSide, got), NETWORK_CONNECTION_LOST) << "what the peer sent is not kept";
}

TEST_F(NetPeers, CallsRefuseWhatDoesNotFitTheirRole)
{
    NetworkSession host = Host();
    NetworkSession plain = Open();
    const std::vector<std::uint8_t> block = Announcement(2);
    NetworkConnect record;
    ASSERT_EQ(Network_InitConnect(host, &record), 1u);
    std::array<std::uint8_t, 5600> results{};
    std::int32_t count = -1;
    std::uint32_t address = 0;

    EXPECT_EQ(Network_StartGame(host, block.data(), 92, 18592, 18595), NETWORK_ERROR_WRONG_STATE);
    EXPECT_EQ(Network_JoinServer(host, &record, kLoopback, m_gamePort), NETWORK_ERROR_WRONG_STATE);
    EXPECT_EQ(Network_SearchForLanGames(host, results.data(), 5600, &count, 18595), NETWORK_ERROR_WRONG_STATE);
    EXPECT_EQ(Network_UpdateInfoBlock(plain, block.data(), 92), NETWORK_ERROR_WRONG_STATE);
    EXPECT_EQ(Network_StartRequestListening(plain), NETWORK_ERROR_WRONG_STATE);
    EXPECT_EQ(Network_CheckForNewClients(plain, &record, &address), NETWORK_ERROR_WRONG_STATE);
    EXPECT_EQ(Network_StartGame(plain, block.data(), 91, 18592, 18595), NETWORK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Network_StartGame(plain, nullptr, 92, 18592, 18595), NETWORK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Network_UpdateInfoBlock(host, block.data(), 93), NETWORK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Network_JoinServer(plain, &record, kLoopback, m_gamePort), NETWORK_ERROR_WRONG_STATE)
        << "a record of another session";
    EXPECT_EQ(Network_JoinServer(plain, &record, 0, m_gamePort), NETWORK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Network_JoinServer(plain, &record, 0xFFFFFFFFu, m_gamePort), NETWORK_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(Network_SearchForLanGames(plain, results.data(), 111, &count, 18595), NETWORK_ERROR_INVALID_ARGUMENT);
    // A second game on the same ports cannot be hosted.
    EXPECT_EQ(Network_StartGame(plain, block.data(), 92, 18592, 18595), NETWORK_ERROR_ADDRESS_IN_USE);
}

// Without ports in the settings, the ones the game hands over are used.
TEST_F(NetPeers, WithoutPortSettingsTheGivenPortsAreUsed)
{
    WriteSettings("", false);
    NetworkSession host = Open();
    const std::vector<std::uint8_t> block = Announcement(7);
    ASSERT_EQ(Network_StartGame(host, block.data(), 92, m_gamePort, m_searchPort), 1u);
    ASSERT_EQ(Network_StartRequestListening(host), 1u);
    NetworkSession client = Open();
    NetworkConnect hostSide;
    NetworkConnect clientSide;
    EXPECT_EQ(Connect(host, hostSide, client, clientSide), kLoopback);
}

// A setting that is there but cannot be used fails the call that needs it, rather than falling back to a
// default: a mistyped search address must never become a search of the whole network.
TEST_F(NetPeers, UnusableSettingsFailTheirCalls)
{
    const struct
    {
        const char* lines;
        bool hosting;
    } cases[] = {
        {"SearchAddress=127.0.0\n", false}, {"SearchAddress=localhost\n", false}, {"SearchAddress=0.0.0.0\n", false},
        {"JoinTimeout=dword:0\n", false},   {"GamePort=dword:00010000\n", true},  {"SearchPort=dword:0\n", true},
        {"GamePort=18592\n", true},
    };
    for (const auto& c : cases)
    {
        NWin32::SetRegistryFile(
            m_folder.Write("broken.ini", std::string("[HKCU\\Software\\Keltrim\\Lanthorn]\n") + c.lines));
        NetworkSession session = Open();
        if (c.hosting)
        {
            const std::vector<std::uint8_t> block = Announcement(1);
            EXPECT_EQ(Network_StartGame(session, block.data(), 92, 18592, 18595), NETWORK_ERROR_SETTING) << c.lines;
        }
        else
        {
            std::array<std::uint8_t, 5600> results{};
            std::int32_t count = -1;
            NetworkConnect record;
            ASSERT_EQ(Network_InitConnect(session, &record), 1u);
            EXPECT_EQ(Network_SearchForLanGames(session, results.data(), 5600, &count, m_searchPort),
                      NETWORK_ERROR_SETTING)
                << c.lines;
            EXPECT_EQ(Network_JoinServer(session, &record, kLoopback, m_gamePort), NETWORK_ERROR_SETTING) << c.lines;
        }
        Close(session);
    }
}

// A search finds the hosted game with its address, port and announcement, and sees the announcement change.
TEST_F(NetPeers, ASearchFindsTheAnnouncedGame)
{
    NetworkSession host = Host(11);
    NetworkSession searcher = Open();
    std::array<std::uint8_t, 5600> results{};
    results.fill(0xEE);
    std::int32_t count = -1;
    NetworkConnect record;
    std::uint32_t address = 0;
    const auto search = [&]
    {
        EXPECT_EQ(Network_SearchForLanGames(searcher, results.data(), 5600, &count, 18595), 1u);
        // The host answers from its own calls, as its thread makes them every pass.
        EXPECT_EQ(Network_InitConnect(host, &record), 1u);
        EXPECT_EQ(Network_CheckForNewClients(host, &record, &address), NETWORK_NOTHING);
        return count == 1;
    };
    ASSERT_TRUE(Eventually(search));
    const auto field = [&](std::size_t at, std::size_t bytes)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= static_cast<std::uint32_t>(results[at + i]) << (8 * i);
        return value;
    };
    EXPECT_EQ(field(0, 4), kLoopback);
    EXPECT_EQ(field(4, 2), m_gamePort);
    for (std::size_t i = 6; i < 20; ++i)
        EXPECT_EQ(results[i], 0) << i;
    const std::vector<std::uint8_t> first = Announcement(11);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), results.begin() + 20));
    EXPECT_EQ(results[112], 0xEE) << "only the found game is written";

    const std::vector<std::uint8_t> changed = Announcement(50);
    ASSERT_EQ(Network_UpdateInfoBlock(host, changed.data(), 92), 1u);
    EXPECT_TRUE(Eventually(
        [&]
        {
            search();
            return std::equal(changed.begin(), changed.end(), results.begin() + 20);
        }));
    EXPECT_EQ(count, 1) << "the same game is listed once";
}

// Nobody answers: the search goes on and finds nothing.
TEST_F(NetPeers, ASearchWithoutGamesFindsNone)
{
    NetworkSession searcher = Open();
    std::array<std::uint8_t, 5600> results{};
    std::int32_t count = -1;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Network_SearchForLanGames(searcher, results.data(), 5600, &count, 18595), 1u);
        EXPECT_EQ(count, 0);
    }
}

// The address is one of this machine's: a socket can be bound to it.
TEST_F(NetPeers, TheOwnAddressBelongsToThisMachine)
{
    NetworkSession session = Open();
    const std::uint32_t own = Network_GetIPAddress(session);
    ASSERT_NE(own, 0u);
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(own);
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(socket);
}

// Sessions of one process, each on its own thread, as host and client threads of a test run.
TEST_F(NetPeers, SessionsRunOnTheirOwnThreadsAtOnce)
{
    NetworkSession host = Host();
    constexpr std::size_t kClients = 3;
    constexpr int kMessages = 30;
    std::array<NetworkSession, kClients> clients{};
    std::array<NetworkConnect, kClients> hostSide{};
    std::array<NetworkConnect, kClients> clientSide{};
    for (std::size_t i = 0; i < kClients; ++i)
    {
        clients[i] = Open();
        Connect(host, hostSide[i], clients[i], clientSide[i]);
    }
    std::array<int, kClients> echoed{};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kClients; ++i)
        threads.emplace_back(
            [&, i]
            {
                for (int m = 0; m < kMessages; ++m)
                {
                    const std::vector<std::uint8_t> message = Pattern(16 + 20 * (m % 52), static_cast<std::uint8_t>(i));
                    if (!Eventually([&] { return Send(clients[i], clientSide[i], message) == 1; }))
                        return;
                    std::vector<std::uint8_t> got;
                    if (Next(clients[i], clientSide[i], got) != 1 || got != message)
                        return;
                    ++echoed[i];
                }
            });
    // The host echoes every message to its sender.
    int total = 0;
    Eventually(
        [&]
        {
            for (std::size_t i = 0; i < kClients; ++i)
            {
                std::array<std::uint8_t, kBufferSize> buffer{};
                std::int32_t length = 0;
                if (Network_ReceiveMessage(host, buffer.data(), kBufferSize, &hostSide[i], &length) == 1)
                {
                    std::int32_t sent = 0;
                    EXPECT_EQ(Network_SendMessage(host, buffer.data(), static_cast<std::uint32_t>(length), &hostSide[i],
                                                  &sent),
                              1u);
                    ++total;
                }
            }
            return total == static_cast<int>(kClients) * kMessages;
        },
        std::chrono::seconds(20));
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < kClients; ++i)
        EXPECT_EQ(echoed[i], kMessages) << i;
}
