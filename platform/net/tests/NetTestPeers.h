#pragma once

#include "Network.h"
#include "Registry.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

constexpr std::uint32_t kLoopback = 0x7F000001u;
constexpr std::uint32_t kBufferSize = 1056;

// A UDP port of the loopback address that nothing holds now, so tests that run side by side never share one.
inline std::uint16_t FreeUdpPort()
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    socklen_t length = sizeof(address);
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no free UDP port";
    if (socket >= 0)
        ::close(socket);
    return ntohs(address.sin_port);
}

// The game's network settings for a test: its own ports, and a search that stays on this machine.
inline std::string LocalNetworkSettings(std::uint16_t gamePort, std::uint16_t searchPort, std::uint32_t joinTimeoutMs)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "[HKCU\\Software\\Keltrim\\Lanthorn]\nSearchAddress=127.0.0.1\nGamePort=dword:%08X\n"
                  "SearchPort=dword:%08X\nJoinTimeout=dword:%08X\n",
                  gamePort, searchPort, joinTimeoutMs);
    return text;
}

// Repeats a step until it says it is done, for at most a few seconds of real time (the peers run on real
// sockets); false when it never was.
inline bool Eventually(const std::function<bool()>& step, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!step())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::vector<std::uint8_t> Announcement(std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(NETWORK_ANNOUNCEMENT_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(first + 3 * i);
    return bytes;
}

inline std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 8));
    return bytes;
}

// Loopback peers: a settings file with free ports and the search sent to 127.0.0.1, the library initialised
// once, and every session it opened closed at the end.
class NetPeers : public ::testing::Test
{
protected:
    NetPeers() : m_folder("net"), m_gamePort(FreeUdpPort()), m_searchPort(FreeUdpPort())
    {
        while (m_searchPort == m_gamePort)
            m_searchPort = FreeUdpPort();
        WriteSettings("JoinTimeout=dword:00000BB8\n"); // 3 s
        EXPECT_EQ(Network_Initialize(), 1u);
    }
    ~NetPeers() override
    {
        for (NetworkSession session : m_sessions)
            Network_ShutdownCom(session);
        Network_Shutdown();
        NWin32::SetRegistryFile({});
    }

    // The settings file with the ports and the loopback search address, and the extra lines.
    void WriteSettings(const std::string& extra, bool ports = true)
    {
        std::string text = "[HKCU\\Software\\Keltrim\\Lanthorn]\nSearchAddress=127.0.0.1\n";
        if (ports)
        {
            char line[96];
            std::snprintf(line, sizeof(line), "GamePort=dword:%08X\nSearchPort=dword:%08X\n", m_gamePort, m_searchPort);
            text += line;
        }
        NWin32::SetRegistryFile(m_folder.Write("registry.ini", text + extra));
    }

    NetworkSession Open()
    {
        NetworkSession session = nullptr;
        EXPECT_EQ(Network_InitializeCom(1, 1, 1, &session), 1u);
        m_sessions.push_back(session);
        return session;
    }

    // Shuts a session down now, rather than at the end.
    void Close(NetworkSession session)
    {
        EXPECT_EQ(Network_ShutdownCom(session), 1u);
        std::erase(m_sessions, session);
    }

    // A host announcing the game, listening; the game's own ports, which the settings replace.
    NetworkSession Host(std::uint8_t announcement = 1)
    {
        NetworkSession host = Open();
        const std::vector<std::uint8_t> block = Announcement(announcement);
        EXPECT_EQ(Network_StartGame(host, block.data(), NETWORK_ANNOUNCEMENT_SIZE, 18592, 18595), 1u);
        EXPECT_EQ(Network_StartRequestListening(host), 1u);
        return host;
    }

    // Joins the client to the host, whose side offers hostRecord as the host's accept pass does; the
    // joiner's address as the host saw it comes back.
    std::uint32_t Connect(NetworkSession host, NetworkConnect& hostRecord, NetworkSession client,
                          NetworkConnect& clientRecord)
    {
        EXPECT_EQ(Network_InitConnect(client, &clientRecord), 1u);
        std::uint32_t joined = 0;
        std::thread joiner([&] { joined = Network_JoinServer(client, &clientRecord, kLoopback, m_gamePort); });
        std::uint32_t address = 0;
        const bool taken = Eventually(
            [&]
            {
                EXPECT_EQ(Network_InitConnect(host, &hostRecord), 1u);
                return Network_CheckForNewClients(host, &hostRecord, &address) == 1;
            });
        joiner.join();
        EXPECT_TRUE(taken) << "the host never saw the joiner";
        EXPECT_EQ(joined, 1u);
        return address;
    }

    // Lets a session do its work (acknowledge, say goodbye, answer searches), as any call of its thread does.
    static void Serve(NetworkSession session)
    {
        NetworkConnect none;
        std::array<std::uint8_t, kBufferSize> buffer{};
        std::int32_t length = 0;
        Network_ReceiveMessage(session, buffer.data(), kBufferSize, &none, &length);
    }

    // The next message on the record, waiting for it (and serving the other session meanwhile, when given);
    // the result of the last receive.
    std::uint32_t Next(NetworkSession session, NetworkConnect& record, std::vector<std::uint8_t>& message,
                       NetworkSession serve = nullptr)
    {
        std::uint32_t result = NETWORK_NOTHING;
        message.assign(kBufferSize, 0);
        std::int32_t length = -1;
        Eventually(
            [&]
            {
                if (serve)
                    Serve(serve);
                result = Network_ReceiveMessage(session, message.data(), kBufferSize, &record, &length);
                return result != NETWORK_NOTHING;
            });
        message.resize(result == 1 ? static_cast<std::size_t>(length) : 0);
        return result;
    }

    std::uint32_t Send(NetworkSession session, NetworkConnect& record, const std::vector<std::uint8_t>& message)
    {
        std::int32_t sent = -1;
        const std::uint32_t result =
            Network_SendMessage(session, message.data(), static_cast<std::uint32_t>(message.size()), &record, &sent);
        if (result == 1)
        {
            EXPECT_EQ(sent, static_cast<std::int32_t>(message.size()));
        }
        return result;
    }

    CTempFolder m_folder;
    std::uint16_t m_gamePort;
    std::uint16_t m_searchPort;
    std::vector<NetworkSession> m_sessions;
};

// A host listening and one client joined to it.
class NetPair : public NetPeers
{
protected:
    NetPair() : host(Host()), client(Open()) { joinedFrom = Connect(host, hostSide, client, clientSide); }

    NetworkSession host;
    NetworkSession client;
    NetworkConnect hostSide;
    NetworkConnect clientSide;
    std::uint32_t joinedFrom = 0;
};
