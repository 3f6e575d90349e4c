/*
 * Carries messages between host and client sessions in one process through queues in memory, in
 * place of a real network. A join makes a numbered link and puts it in a waiting line;
 * CheckForNewClients takes it from there and writes the number into the host's record, and from
 * then on each send and receive finds the link by that number. A link has one queue for each
 * direction, and m_isHost decides which of them a library reads and which it fills. Tests can play
 * either end themselves or queue up failing sends. One mutex guards the links, the waiting line
 * and the call lists.
 */
#pragma once

#include "NetworkLibrary.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// An in-process network for the session tests: host and client sessions of one process (and raw peers that
// the test plays itself) exchange messages through queues, from any thread. Each link stands for one
// connection; a connection record's library part holds the link's number.
class CFakeWire
{
public:
    using Bytes = std::vector<std::uint8_t>;
    // Loopback in network byte order as a little-endian machine reads it: the lowest byte, 0x7F,
    // is the first octet.
    static constexpr std::uint32_t LoopbackAddress = 0x0100007F;

    // A joiner that the test plays: it connects and exchanges raw bytes.
    std::uint32_t JoinRaw()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Unlike JoinServer this does not ask whether the host listens; the link waits until
        // CheckForNewClients runs with listening on.
        return NewLink();
    }
    void SendToHost(std::uint32_t link, const Bytes& message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Indexing the map makes a link for an unknown number, so pass one that JoinRaw or
        // LastLink gave. The message skips the closed flags, queued failures and sent lengths that
        // SendMessage minds.
        m_links[link].toHost.push_back(message);
    }
    std::optional<Bytes> ReceiveFromHost(std::uint32_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& queue = m_links[link].toClient;
        // No value means nothing is waiting, whether or not the host has closed; a message of zero
        // bytes comes back as an empty vector instead.
        if (queue.empty())
            return std::nullopt;
        Bytes message = queue.front();
        queue.pop_front();
        return message;
    }
    // Bytes that reach a client session as if its host had sent them.
    void SendToClient(std::uint32_t link, const Bytes& message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_links[link].toClient.push_back(message);
    }
    void SetHostListening(bool on)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // JoinServer looks at this flag, so a client session can join with no host session
        // running.
        hostListening = on;
    }
    // What a client session sent, taken off the wire as a host would.
    std::optional<Bytes> TakeSentToHost(std::uint32_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // This is the queue the host's ReceiveMessage reads, so a message goes to whichever of the
        // two takes it first.
        auto& queue = m_links[link].toHost;
        if (queue.empty())
            return std::nullopt;
        Bytes message = queue.front();
        queue.pop_front();
        return message;
    }
    bool ClosedByHost(std::uint32_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_links[link].closedByHost;
    }
    std::size_t PendingToHost(std::uint32_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_links[link].toHost.size();
    }
    // The host's next sends on the link answer these results, one each, before sending works again.
    void FailHostSends(std::uint32_t link, std::vector<std::uint32_t> results)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& failures = m_links[link].hostSendFailures;
        // Results are added behind those still queued: after {0, 999} two sends fail in that order
        // and the third is delivered. The length reported with them is the link's failedLength,
        // which is 0 unless FailClientSends set it.
        failures.insert(failures.end(), results.begin(), results.end());
    }
    // The client's next sends on the link answer these results (with the out length given).
    void FailClientSends(std::uint32_t link, std::vector<std::uint32_t> results, std::int32_t length)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& failures = m_links[link].clientSendFailures;
        failures.insert(failures.end(), results.begin(), results.end());
        // One length serves the whole link, so the last call sets it for failures queued earlier
        // too, the host's included.
        m_links[link].failedLength = length;
    }
    // The links in the order they were made, so that a test can find the one a client session uses.
    std::uint32_t LastLink()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Gives 0 as long as no link has been made.
        return m_nextLink - 1;
    }
    std::vector<std::uint32_t> HostSentLengths(std::uint32_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Holds only sends that were delivered through the library; failed ones and raw messages
        // from the test are not in it.
        return m_links[link].hostSentLengths;
    }
    std::vector<std::uint32_t> ClientSentLengths(std::uint32_t link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_links[link].clientSentLengths;
    }

    bool hostListening = false;

    // The library of one session of the wire: the host's or a client's.
    class CLibrary : public INetworkLibrary
    {
    public:
        // Only a reference is kept, so the wire must outlive its libraries.
        explicit CLibrary(CFakeWire& wire) : m_wire(wire) {}

        std::vector<std::string> Calls()
        {
            // The list is copied under the wire's lock because a session may be adding to it from
            // another thread.
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            return m_calls;
        }
        std::vector<std::uint32_t> lastSettings;
        // Any value but 1 is returned by JoinServer as it stands, and no link is made.
        std::uint32_t joinResult = 1;
        std::uint32_t initConnectResult = 1;

        std::uint32_t Initialize() override { return Note("Initialize"); }
        std::uint32_t InitializeCom(std::uint32_t, std::uint32_t, std::uint32_t, Session* session) override
        {
            *session = this;
            return Note("InitializeCom");
        }
        std::uint32_t StartGame(Session, const void*, std::uint32_t size, std::uint32_t, std::uint32_t) override
        {
            announced = size;
            return Note("StartGame");
        }
        std::uint32_t StartRequestListening(Session) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            m_wire.hostListening = true;
            return NoteLocked("StartRequestListening");
        }
        std::uint32_t StopRequestListening(Session) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            m_wire.hostListening = false;
            return NoteLocked("StopRequestListening");
        }
        std::uint32_t GetIPAddress(Session) override { return LoopbackAddress; }
        std::uint32_t ShutdownCom(Session) override { return Note("ShutdownCom"); }
        std::uint32_t Shutdown() override { return Note("Shutdown"); }
        std::uint32_t InitConnect(Session, NetworkConnect* record) override
        {
            // Clearing the record sets its link number to 0, which NewLink never gives out, so
            // Find fails on it until a join or an accept fills it in.
            std::memset(record, 0, 16);
            return Note("InitConnect") == 1 ? initConnectResult : 0;
        }
        std::uint32_t CheckForNewClients(Session, NetworkConnect* record, std::uint32_t* address) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            NoteLocked("CheckForNewClients");
            // Joiners stay in line while listening is off; with it on, each call hands out one,
            // the oldest first. Record and address are left untouched when 0 is returned.
            if (!m_wire.hostListening || m_wire.m_pending.empty())
                return 0;
            const std::uint32_t link = m_wire.m_pending.front();
            m_wire.m_pending.pop_front();
            std::memcpy(record, &link, sizeof link);
            *address = LoopbackAddress;
            return 1;
        }
        std::uint32_t ConnectSettings(Session, NetworkConnect*, std::uint32_t a, std::uint32_t b,
                                      std::uint32_t c) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            lastSettings = {a, b, c};
            return NoteLocked("ConnectSettings");
        }
        std::uint32_t SendMessage(Session, const void* data, std::uint32_t length, NetworkConnect* record,
                                  std::int32_t* sent) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            NoteLocked("SendMessage");
            CLink* link = m_wire.Find(record);
            // A close by either end stops sending in both directions, and it is checked before the
            // queued failures, so those are not used up on a closed link.
            if (!link || link->closedByHost || link->closedByClient)
                return 999;
            auto& failures = m_isHost ? link->hostSendFailures : link->clientSendFailures;
            if (!failures.empty())
            {
                // A failing send uses up one result and drops the message: nothing is queued and
                // no length is noted.
                const std::uint32_t result = failures.front();
                failures.pop_front();
                *sent = link->failedLength;
                return result;
            }
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            (m_isHost ? link->toClient : link->toHost).emplace_back(bytes, bytes + length);
            (m_isHost ? link->hostSentLengths : link->clientSentLengths).push_back(length);
            *sent = static_cast<std::int32_t>(length);
            return 1;
        }
        std::uint32_t ReceiveMessage(Session, void* buffer, std::uint32_t size, NetworkConnect* record,
                                     std::int32_t* received) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            NoteLocked("ReceiveMessage");
            CLink* link = m_wire.Find(record);
            if (!link)
                return 0;
            auto& queue = m_isHost ? link->toHost : link->toClient;
            // The other end's close shows only once the queue is empty, so messages sent before it
            // still arrive: with two waiting, two calls return 1 and the third 999. On an open
            // link an empty queue gives 0.
            if (queue.empty())
                return (m_isHost ? link->closedByClient : link->closedByHost) ? 999 : 0;
            const Bytes message = queue.front();
            // The message leaves the queue even if the buffer is too small: of 10 bytes read into
            // 4, the other 6 are gone, though 10 is reported.
            queue.pop_front();
            // A message longer than the buffer reports its whole length; only the buffer's bytes are copied.
            std::memcpy(buffer, message.data(), std::min<std::size_t>(message.size(), size));
            *received = static_cast<std::int32_t>(message.size());
            return 1;
        }
        std::uint32_t CloseConnect(Session, NetworkConnect* record) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            NoteLocked("CloseConnect");
            // Only the caller's own side is marked and the link stays in the map, so the other end
            // can still drain its queue and the test can still read the lengths.
            if (CLink* link = m_wire.Find(record))
                (m_isHost ? link->closedByHost : link->closedByClient) = true;
            return 1;
        }
        std::uint32_t UpdateInfoBlock(Session, const void*, std::uint32_t) override { return Note("UpdateInfoBlock"); }
        std::uint32_t JoinServer(Session, NetworkConnect* record, std::uint32_t address, std::uint16_t port) override
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            NoteLocked("JoinServer");
            // Every library starts as the host's; this call turns it into a client's, even if the
            // join then fails, and so swaps the queues it sends to and reads from.
            m_isHost = false;
            joinedAddress = address;
            joinedPort = port;
            // A result set by the test wins over the listening check: joinResult 7 gives 7 either
            // way, while joinResult 1 with nobody listening gives 4.
            if (joinResult != 1 || !m_wire.hostListening)
                return joinResult != 1 ? joinResult : 4;
            const std::uint32_t link = m_wire.NewLink();
            std::memcpy(record, &link, sizeof link);
            return 1;
        }
        std::uint32_t SearchForLanGames(Session, void*, std::uint32_t, std::int32_t* count, std::uint32_t) override
        {
            *count = 0;
            Note("SearchForLanGames");
            return 0; // nothing on this wire answers a search
        }

        std::uint32_t announced = 0;
        std::uint32_t joinedAddress = 0;
        std::uint16_t joinedPort = 0;

    private:
        // For callers that do not hold the lock. The mutex is not recursive, so a method that has
        // locked it must call NoteLocked instead.
        std::uint32_t Note(const char* name)
        {
            std::lock_guard<std::mutex> lock(m_wire.m_mutex);
            return NoteLocked(name);
        }
        std::uint32_t NoteLocked(const char* name)
        {
            m_calls.push_back(name);
            return 1;
        }

        CFakeWire& m_wire;
        bool m_isHost = true;
        std::vector<std::string> m_calls;
    };

private:
    // Both ends of a connection share this state; toHost is filled by the client side and read by
    // the host side, toClient the other way round.
    struct CLink
    {
        std::deque<Bytes> toHost, toClient;
        bool closedByHost = false, closedByClient = false;
        std::deque<std::uint32_t> hostSendFailures, clientSendFailures;
        std::int32_t failedLength = 0;
        std::vector<std::uint32_t> hostSentLengths, clientSentLengths;
    };

    std::uint32_t NewLink()
    {
        const std::uint32_t link = m_nextLink++;
        // Indexing creates the empty link. The caller must hold m_mutex.
        m_links[link];
        m_pending.push_back(link);
        return link;
    }
    // The caller must hold m_mutex. The pointer stays good while other links are added, since map
    // nodes do not move and no link is erased.
    CLink* Find(NetworkConnect* record)
    {
        std::uint32_t link = 0;
        std::memcpy(&link, record, sizeof link);
        const auto it = m_links.find(link);
        return it == m_links.end() ? nullptr : &it->second;
    }

    std::mutex m_mutex;
    std::map<std::uint32_t, CLink> m_links;
    std::deque<std::uint32_t> m_pending;
    // Starts at 1 so that 0, the number in a cleared record, belongs to no link.
    std::uint32_t m_nextLink = 1;
};
