/*
 * Connects players through ENet and finds games on the local network with datagram queries. The
 * Network_ functions look a handle up under g_mutex, then run one CSession method under that
 * session's own mutex. A session takes one role (host, client or search) and keeps it until it is
 * closed. No thread works in the background: events are handled and searches answered only inside
 * calls, so a caller has to keep polling. Callers hold records, not pointers; a record names a
 * slot and a generation, and must be made ready with InitConnect before it can take a connection.
 */
#include "Network.h"

#include "LanGameList.h"
#include "NetSettings.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr enet_uint8 kMessageChannel = 0;
// The host's word to a joiner that it now has a place; kept apart from the messages.
constexpr enet_uint8 kControlChannel = 1;
// Both ends open the same two channels. ENet keeps order only within a channel, so a message on
// channel 0 can overtake the host's word on channel 1.
constexpr std::size_t kChannels = 2;
// The whole content of the host's word. Deliver takes only a packet of exactly this one byte, so
// host and joiner must agree on it.
constexpr std::uint8_t kAccepted = 1;

// Eight places and room for joiners that are turned away or still saying goodbye.
constexpr std::size_t kHostPeers = 16;
// Compared with the length of m_pending, where the entry of a joiner that has already left still
// counts until CheckForNewClients takes it out or listening stops.
constexpr std::size_t kMostPendingJoiners = 8;
// Stands in a record that names no connection; together with generation 0 it marks the record as
// ready for use.
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

// The limits a new slot starts with, 131072 bytes waiting to go out and 4096 bytes a message,
// until ConnectSettings replaces them.
constexpr std::uint32_t kDefaultSendLimit = 0x20000;
constexpr std::uint32_t kDefaultLongest = 4096;
// The highest value ConnectSettings takes for the longest message, and also ENet's own packet
// limit on each host made here, so both must change together.
constexpr std::uint32_t kLongestMessage = 0x10000;
// Received messages a connection may leave unread before its peer counts as flooding and is cut off.
constexpr std::size_t kUnreadLimit = 16u << 20;

// Bounds the work of one call, so that a steady stream of events cannot keep the caller inside
// Service; the rest waits for the next call.
constexpr int kEventsPerCall = 1024;
constexpr int kDatagramsPerCall = 64;
constexpr Milliseconds kGoodbyeWait{250};
constexpr Milliseconds kSearchInterval{1000};

void Say(const std::string& text)
{
    std::fprintf(stderr, "platform/net: %s\n", text.c_str());
}

// The caller gets only a number, so the reason goes to stderr here, and the code is handed back to
// be returned in the same statement.
std::uint32_t Refused(const std::string& why, std::uint32_t code)
{
    Say(why);
    return code;
}

// Ties the fields of a record together, so that a record with a field changed or never filled in
// does not match. Name writes the value and IsOurs compares it; both must go through this
// function.
std::uint32_t Check(std::uint32_t session, std::uint32_t slot, std::uint32_t generation)
{
    return 0x4C4E5448u ^ session ^ (slot * 0x9E3779B1u) ^ (generation * 0x85EBCA77u);
}

ENetAddress ToENet(std::uint32_t address, std::uint16_t port)
{
    ENetAddress out;
    out.host = htonl(address);
    out.port = port;
    return out;
}

std::uint32_t FromENet(const ENetAddress& address)
{
    return ntohl(address.host);
}

std::uint32_t LocalAddress()
{
    std::uint32_t found = 0x7F000001u;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        found = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        break;
    }
    freeifaddrs(list);
    return found;
}

// On a host a slot goes from Free to Pending to Bound, on a client from Free to Joining to Bound.
// A bound slot becomes Closing when its record lets go, or Lost when the peer goes first. Closing
// ends with ENet's disconnect event, and Lost ends when the record is closed; both lead back to
// Free.
enum class ESlot
{
    Free,
    Pending, // a joiner the host has not taken onto a record yet
    Joining, // our own join, waiting for the host
    Bound,   // connected, named by a record
    Lost,    // named by a record, connection gone; unread messages are still handed out
    Closing, // no longer named by a record, saying goodbye
};

// One connection as the session sees it. The ENet peer points back through its data field (see
// Tag), so peer and tag must be set and cleared together; a Lost slot has no peer any more.
struct SSlot
{
    ESlot state = ESlot::Free;
    ENetPeer* peer = nullptr;
    // Given out on binding. A record matches only while its number equals this one, which keeps an
    // old record from reaching a new connection in the same slot.
    std::uint32_t generation = 0;
    std::uint32_t address = 0;
    bool connected = false;
    // Set only on a joining client, by the host's word; a slot on the host leaves it false even
    // when bound.
    bool accepted = false;
    std::deque<std::vector<std::uint8_t>> inbox;
    // The sum of the sizes in inbox; each push, pop and clear must change both.
    std::size_t unread = 0;
    std::uint32_t sendLimit = kDefaultSendLimit;
    std::uint32_t longest = kDefaultLongest;
};

// Set once by StartGame, JoinServer or Search and not reset, so a session that has searched cannot
// join: the caller opens another session for that.
enum class ERole
{
    None,
    Host,
    Client,
    Search,
};

// One open session: its ENet host, its search socket and its slots. The methods do not lock
// anything themselves; WithSession and Network_ShutdownCom hold Mutex() around them. A call that
// waits, such as JoinServer, therefore holds up other calls on the same session, but not those on
// other sessions.
class CSession
{
public:
    explicit CSession(std::uint32_t id) : m_id(id) {}
    ~CSession() { Close(); }
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    std::mutex& Mutex() { return m_mutex; }
    bool Closed() const { return m_closed; }

    std::uint32_t StartGame(const void* announcement, std::uint32_t size, std::uint32_t gamePort,
                            std::uint32_t searchPort)
    {
        if (announcement == nullptr || size != NETWORK_ANNOUNCEMENT_SIZE)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (m_role != ERole::None)
            return NETWORK_ERROR_WRONG_STATE;
        std::string error;
        const std::optional<NNet::SNetSettings> settings = NNet::ReadNetSettings(error);
        if (!settings)
            return Refused(error, NETWORK_ERROR_SETTING);
        // A port in the settings wins over the caller's: with 7100 set and 7000 passed, 7100 is
        // opened. The range check comes after the choice, so a setting of 0 is refused too.
        const std::uint32_t game = settings->gamePort ? *settings->gamePort : gamePort;
        const std::uint32_t search = settings->searchPort ? *settings->searchPort : searchPort;
        if (game == 0 || game > 0xFFFF || search == 0 || search > 0xFFFF)
            return NETWORK_ERROR_INVALID_ARGUMENT;

        const ENetAddress bind = ToENet(0, static_cast<std::uint16_t>(game));
        ENetHost* host = enet_host_create(&bind, kHostPeers, kChannels, 0, 0);
        if (host == nullptr)
            return Refused("the game port " + std::to_string(game) + " cannot be opened", NETWORK_ERROR_ADDRESS_IN_USE);
        // Without this ENet would accept far larger packets and gather their fragments in memory
        // before Deliver could turn them down.
        host->maximumPacketSize = kLongestMessage;
        const ENetSocket socket = OpenDatagramSocket(static_cast<std::uint16_t>(search), false);
        if (socket == ENET_SOCKET_NULL)
        {
            enet_host_destroy(host);
            return Refused("the search port " + std::to_string(search) + " cannot be opened",
                           NETWORK_ERROR_ADDRESS_IN_USE);
        }
        // Members change only once both sockets are open. A failure before this point leaves the
        // role at None, so the caller can try again with other ports.
        m_host = host;
        m_search = socket;
        m_gamePort = static_cast<std::uint16_t>(game);
        std::memcpy(m_announcement.data(), announcement, m_announcement.size());
        m_role = ERole::Host;
        return 1;
    }

    // Each answer to a search is built from m_announcement when the query arrives, so the new
    // block goes out with the next answer and nothing needs to be restarted.
    std::uint32_t UpdateInfoBlock(const void* announcement, std::uint32_t size)
    {
        if (announcement == nullptr || size != NETWORK_ANNOUNCEMENT_SIZE)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (m_role != ERole::Host)
            return NETWORK_ERROR_WRONG_STATE;
        std::memcpy(m_announcement.data(), announcement, m_announcement.size());
        return 1;
    }

    // A started game turns joiners away until this is called with true. Switching off cuts off
    // those still pending but leaves bound connections alone. The state is checked because an
    // entry in m_pending may belong to a joiner that has left.
    std::uint32_t Listen(bool on)
    {
        if (m_role != ERole::Host)
            return NETWORK_ERROR_WRONG_STATE;
        m_listening = on;
        if (!on)
        {
            for (const std::uint32_t index : m_pending)
                if (m_slots[index].state == ESlot::Pending)
                    Drop(m_slots[index]);
            m_pending.clear();
            enet_host_flush(m_host);
        }
        return 1;
    }

    // Also serves a record that still names a connection: that one is closed first. Any other
    // content is overwritten, so the record may come in uninitialised.
    std::uint32_t InitConnect(NetworkConnect* record)
    {
        if (record == nullptr)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (SSlot* slot = SlotOf(*record))
        {
            CloseSlot(*slot);
            // m_host needs no check here: slots are filled only after a host exists, so a record
            // that names one proves there is a host.
            enet_host_flush(m_host);
        }
        Name(*record, kNoSlot);
        return 1;
    }

    // Hands out one joiner a call, oldest first, and binds it to the ready record. The caller
    // repeats the call, each time with another ready record, until it returns NETWORK_NOTHING.
    std::uint32_t CheckForNewClients(NetworkConnect* record, std::uint32_t* address)
    {
        if (record == nullptr || address == nullptr)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (m_role != ERole::Host || !IsReady(*record))
            return NETWORK_ERROR_WRONG_STATE;
        Service();
        if (m_failed)
            return NETWORK_SESSION_FAILED;
        if (!m_listening)
            return NETWORK_NOTHING;
        while (!m_pending.empty())
        {
            // An entry can be stale, or stand twice when a joiner left and its slot was taken by
            // the next one. The first entry binds the slot, and the second then finds it no longer
            // Pending and is passed over.
            const std::uint32_t index = m_pending.front();
            m_pending.pop_front();
            SSlot& slot = m_slots[index];
            if (slot.state != ESlot::Pending)
                continue;
            // The joiner's JoinServer waits for this word, so it must be on its way before the
            // slot counts as bound. If it cannot be queued, the joiner is dropped and the next one
            // is tried.
            ENetPacket* word = enet_packet_create(&kAccepted, 1, ENET_PACKET_FLAG_RELIABLE);
            if (word == nullptr || enet_peer_send(slot.peer, kControlChannel, word) < 0)
            {
                if (word)
                    enet_packet_destroy(word);
                Drop(slot);
                continue;
            }
            enet_host_flush(m_host);
            slot.state = ESlot::Bound;
            // The generation must be set before Name, which copies it into the record.
            slot.generation = NextGeneration();
            Name(*record, index);
            *address = slot.address;
            return 1;
        }
        return NETWORK_NOTHING;
    }

    std::uint32_t ConnectSettings(NetworkConnect* record, std::uint32_t sendLimit, std::uint32_t silence,
                                  std::uint32_t longest)
    {
        SSlot* slot = nullptr;
        if (const std::uint32_t refused = Resolve(record, slot); refused != 1)
            return refused;
        if (sendLimit == 0 || silence == 0 || longest == 0 || longest > kLongestMessage)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (slot->state == ESlot::Lost)
            return NETWORK_CONNECTION_LOST;
        slot->sendLimit = sendLimit;
        slot->longest = longest;
        // The 0 keeps ENet's own retry limit. The minimum is capped at silence so that it never
        // exceeds the maximum: a silence of 3000 gives 3000 and 3000, one of 20000 gives ENet's
        // minimum of 5000 and 20000.
        enet_peer_timeout(slot->peer, 0, std::min<std::uint32_t>(silence, ENET_PEER_TIMEOUT_MINIMUM), silence);
        return 1;
    }

    // Serves the session first, so a connection that has just gone is noticed before anything is
    // queued. A result of NETWORK_NOTHING means that this message was not taken.
    std::uint32_t Send(const void* data, std::uint32_t length, NetworkConnect* record, std::int32_t* sent)
    {
        if (sent)
            *sent = 0;
        SSlot* slot = nullptr;
        if (const std::uint32_t refused = ServeAndResolve(record, slot); refused != 1)
            return refused;
        if (slot->state == ESlot::Lost)
            return NETWORK_CONNECTION_LOST;
        if (data == nullptr || length == 0)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (length > slot->longest)
            return NETWORK_ERROR_MESSAGE_TOO_LONG;
        // Not sent now (the connection holds enough, or no memory): the caller sends the same again later.
        std::uint32_t result = NETWORK_NOTHING;
        // Counts what is waiting plus this message. With the limit at 131072 and 130000 bytes
        // waiting, a message of 1000 goes out, while one of 2000 would make 132000 and has to
        // wait.
        if (Waiting(*slot->peer) + length <= slot->sendLimit)
        {
            if (ENetPacket* packet = enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE))
            {
                if (enet_peer_send(slot->peer, kMessageChannel, packet) == 0)
                {
                    // Sends the packet now; otherwise it would stay queued until some later call
                    // serves the host.
                    enet_host_flush(m_host);
                    result = 1;
                }
                else
                {
                    // ENet owns a packet only after a successful enet_peer_send; after a failure
                    // it still belongs to the caller. If the peer is no longer connected the slot
                    // becomes Lost, and its unread messages can still be received.
                    enet_packet_destroy(packet);
                    if (slot->peer->state != ENET_PEER_STATE_CONNECTED)
                    {
                        Lose(*slot);
                        return NETWORK_CONNECTION_LOST;
                    }
                }
            }
        }
        if (sent)
            *sent = static_cast<std::int32_t>(length);
        return result;
    }

    std::uint32_t Receive(void* buffer, std::uint32_t size, NetworkConnect* record, std::int32_t* received)
    {
        if (received)
            *received = 0;
        SSlot* slot = nullptr;
        if (const std::uint32_t refused = ServeAndResolve(record, slot); refused != 1)
            return refused;
        if (buffer == nullptr)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (!slot->inbox.empty())
        {
            // The message leaves the inbox before its size is compared, so one that does not fit
            // the buffer is gone after NETWORK_ERROR_MESSAGE_TOO_LONG and the next call gets the
            // one after it.
            std::vector<std::uint8_t> message = std::move(slot->inbox.front());
            slot->inbox.pop_front();
            slot->unread -= message.size();
            if (message.size() > size)
                return NETWORK_ERROR_MESSAGE_TOO_LONG;
            std::memcpy(buffer, message.data(), message.size());
            if (received)
                *received = static_cast<std::int32_t>(message.size());
            return 1;
        }
        // Loss is reported only once the inbox is empty, so what arrived before the connection
        // went is read first.
        return slot->state == ESlot::Lost ? NETWORK_CONNECTION_LOST : NETWORK_NOTHING;
    }

    // A record whose connection is already gone is accepted as well and becomes ready again; only
    // a record that is not this session's is refused. There may be no host yet, hence the check
    // before the flush.
    std::uint32_t CloseConnect(NetworkConnect* record)
    {
        if (record == nullptr)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (SSlot* slot = SlotOf(*record))
            CloseSlot(*slot);
        else if (!IsOurs(*record))
            return NETWORK_ERROR_INVALID_ARGUMENT;
        Name(*record, kNoSlot);
        if (m_host)
            enet_host_flush(m_host);
        return 1;
    }

    // Blocks until the host takes the joiner, refuses it or joinTimeoutMs has passed. Success
    // needs both ENet's connection and the host's word: being connected alone only means that the
    // joiner is pending there.
    std::uint32_t JoinServer(NetworkConnect* record, std::uint32_t address, std::uint16_t port)
    {
        if (record == nullptr || address == 0 || address == 0xFFFFFFFFu || port == 0)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (m_role == ERole::Host || m_role == ERole::Search || !IsReady(*record))
            return NETWORK_ERROR_WRONG_STATE;
        for (const SSlot& slot : m_slots)
            if (slot.state == ESlot::Bound || slot.state == ESlot::Joining)
                return NETWORK_ERROR_WRONG_STATE;
        std::string error;
        const std::optional<NNet::SNetSettings> settings = NNet::ReadNetSettings(error);
        if (!settings)
            return Refused(error, NETWORK_ERROR_SETTING);
        if (m_host == nullptr)
        {
            // No bind address and a single peer: this host only calls out and takes no incoming
            // connections.
            m_host = enet_host_create(nullptr, 1, kChannels, 0, 0);
            if (m_host == nullptr)
                return Refused("no socket for joining a game", NETWORK_ERROR_SOCKET);
            m_host->maximumPacketSize = kLongestMessage;
        }
        m_role = ERole::Client;

        const ENetAddress to = ToENet(address, port);
        ENetPeer* peer = enet_host_connect(m_host, &to, kChannels, 0);
        if (peer == nullptr)
            return Refused("no connection can be started", NETWORK_ERROR_SOCKET);
        const std::uint32_t index = FreeSlot();
        m_slots[index].state = ESlot::Joining;
        m_slots[index].peer = peer;
        m_slots[index].address = address;
        // Must be set before the host is served, because Handle finds this slot through the tag
        // when the connect event arrives.
        peer->data = Tag(index);

        const Clock::time_point deadline = Clock::now() + Milliseconds(settings->joinTimeoutMs);
        while (true)
        {
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
            ENetEvent event;
            const int result =
                left > 0 ? enet_host_service(m_host, &event, static_cast<enet_uint32>(std::min<long long>(left, 10)))
                         : 0;
            if (result < 0)
            {
                m_failed = true;
                Say("the join connection failed");
                return NETWORK_SESSION_FAILED;
            }
            if (result > 0)
                Handle(event);
            SSlot& slot = m_slots[index];
            // A disconnect event during the wait makes the slot Lost, whether the host turned the
            // joiner away or ENet gave up. No record names the slot yet, so it is freed here.
            if (slot.state == ESlot::Lost)
            {
                Free(slot);
                return NETWORK_ERROR_JOIN_REFUSED;
            }
            if (slot.connected && slot.accepted)
            {
                slot.state = ESlot::Bound;
                slot.generation = NextGeneration();
                Name(*record, index);
                return 1;
            }
            if (result == 0 && Clock::now() >= deadline)
            {
                Drop(slot);
                enet_host_flush(m_host);
                return NETWORK_ERROR_JOIN_TIMEOUT;
            }
        }
    }

    // Meant to be called again and again: each call sends a query if one is due, takes the answers
    // that have arrived and writes out the list. It does not wait for answers, so the first call
    // will often find none.
    std::uint32_t Search(void* results, std::uint32_t size, std::int32_t* count, std::uint32_t port)
    {
        if (count)
            *count = 0;
        if (results == nullptr || count == nullptr || size < NETWORK_FOUND_GAME_SIZE)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (m_role == ERole::Host || m_role == ERole::Client)
            return NETWORK_ERROR_WRONG_STATE;
        std::string error;
        const std::optional<NNet::SNetSettings> settings = NNet::ReadNetSettings(error);
        if (!settings)
            return Refused(error, NETWORK_ERROR_SETTING);
        const std::uint32_t searchPort = settings->searchPort ? *settings->searchPort : port;
        if (searchPort == 0 || searchPort > 0xFFFF)
            return NETWORK_ERROR_INVALID_ARGUMENT;
        if (m_search == ENET_SOCKET_NULL)
        {
            m_search = OpenDatagramSocket(0, true);
            if (m_search == ENET_SOCKET_NULL)
                return Refused("no socket for searching games", NETWORK_ERROR_SOCKET);
            m_nextQuery = Clock::now();
        }
        m_role = ERole::Search;

        // At most one query a second, however often the caller asks: calls at 0, 300 and 1100 ms
        // send at 0 and 1100. The time moves on only after a successful send, so a failed one is
        // tried again on the next call.
        if (Clock::now() >= m_nextQuery)
        {
            const std::vector<std::uint8_t> query = CLanGameList::Query();
            const ENetAddress to = ToENet(settings->searchAddress, static_cast<std::uint16_t>(searchPort));
            ENetBuffer buffer;
            buffer.data = const_cast<std::uint8_t*>(query.data());
            buffer.dataLength = query.size();
            if (enet_socket_send(m_search, &to, &buffer, 1) < 0)
                return Refused("the search query cannot be sent", NETWORK_ERROR_SOCKET);
            m_nextQuery = Clock::now() + kSearchInterval;
        }
        ReceiveDatagrams(m_search, [&](const std::uint8_t* datagram, std::size_t length, const ENetAddress& from)
                         { m_found.TakeAnswer(datagram, length, FromENet(from)); });
        m_found.Lay(results, size, count);
        return 1;
    }

    // Can run twice: after Network_ShutdownCom the destructor calls it again and finds m_closed
    // set. Bound connections get up to 250 ms to send what is queued and say goodbye, while
    // pending and joining ones are cut off at once.
    void Close()
    {
        if (m_closed)
            return;
        m_closed = true;
        // Joiners that connect while the goodbyes are under way are then turned away by Handle
        // instead of getting a slot.
        m_listening = false;
        if (m_host)
        {
            bool goodbyes = false;
            for (SSlot& slot : m_slots)
            {
                if (slot.state == ESlot::Bound)
                    CloseSlot(slot);
                else if (slot.state == ESlot::Pending || slot.state == ESlot::Joining)
                    Drop(slot);
                // Also counts slots whose records were closed earlier and that are still saying
                // goodbye.
                goodbyes = goodbyes || slot.state == ESlot::Closing;
            }
            enet_host_flush(m_host);
            const Clock::time_point deadline = Clock::now() + kGoodbyeWait;
            while (goodbyes && Clock::now() < deadline)
            {
                ENetEvent event;
                const int result = enet_host_service(m_host, &event, 5);
                if (result < 0)
                    break;
                if (result > 0)
                    Handle(event);
                goodbyes = std::any_of(m_slots.begin(), m_slots.end(),
                                       [](const SSlot& slot) { return slot.state == ESlot::Closing; });
            }
            // A peer that did not take the goodbye in time is told once more, without waiting; what it had
            // not acknowledged may be lost, as the session ends anyway.
            for (SSlot& slot : m_slots)
                if (slot.state == ESlot::Closing && slot.peer)
                    enet_peer_disconnect_now(slot.peer, 0);
            enet_host_destroy(m_host);
            m_host = nullptr;
        }
        if (m_search != ENET_SOCKET_NULL)
        {
            enet_socket_destroy(m_search);
            m_search = ENET_SOCKET_NULL;
        }
        m_slots.clear();
        m_pending.clear();
    }

private:
    // The slot index plus one, kept in peer->data, so that slot 0 differs from an untagged peer:
    // index 0 is stored as 1, and null means no slot.
    static void* Tag(std::uint32_t index) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index) + 1); }

    // Port 0 lets the system choose one. The socket must not block, since ReceiveDatagrams reads
    // until nothing is left and would otherwise hang with the session's mutex held. Sending to a
    // broadcast address needs the broadcast option.
    static ENetSocket OpenDatagramSocket(std::uint16_t port, bool broadcast)
    {
        const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket == ENET_SOCKET_NULL)
            return socket;
        const ENetAddress bind = ToENet(0, port);
        if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) < 0 ||
            (broadcast && enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) < 0) ||
            enet_socket_bind(socket, &bind) < 0)
        {
            enet_socket_destroy(socket);
            return ENET_SOCKET_NULL;
        }
        return socket;
    }

    // Bytes sent but not yet acknowledged, plus those of the commands in the outgoing queue. A
    // message split into fragments counts with each of its queued fragments.
    static std::size_t Waiting(const ENetPeer& peer)
    {
        std::size_t bytes = peer.reliableDataInTransit;
        ENetList& queue = const_cast<ENetList&>(peer.outgoingCommands);
        for (ENetListIterator it = enet_list_begin(&queue); it != enet_list_end(&queue); it = enet_list_next(it))
            bytes += reinterpret_cast<const ENetOutgoingCommand*>(it)->fragmentLength;
        return bytes;
    }

    // Skips 0 when the counter wraps, because generation 0 marks a record without a connection.
    std::uint32_t NextGeneration()
    {
        if (++m_generation == 0)
            ++m_generation;
        return m_generation;
    }

    // Returns an index, not a reference: growing the vector moves the slots and makes earlier
    // references invalid. Slots are reused but not removed before Close, so an index in a record
    // or tag keeps its meaning.
    std::uint32_t FreeSlot()
    {
        for (std::uint32_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].state == ESlot::Free)
                return i;
        m_slots.emplace_back();
        return static_cast<std::uint32_t>(m_slots.size() - 1);
    }

    // ENet uses its peers again for later connections, so the tag is believed only if the slot it
    // names still points to this same peer.
    SSlot* SlotOfPeer(const ENetPeer* peer)
    {
        const auto tag = reinterpret_cast<std::uintptr_t>(peer->data);
        if (tag == 0 || tag > m_slots.size() || m_slots[tag - 1].peer != peer)
            return nullptr;
        return &m_slots[tag - 1];
    }

    // The only place that writes a record, so the check value always fits the other fields.
    void Name(NetworkConnect& record, std::uint32_t index) const
    {
        record.session = m_id;
        record.slot = index;
        record.generation = index == kNoSlot ? 0 : m_slots[index].generation;
        record.check = Check(record.session, record.slot, record.generation);
    }

    bool IsOurs(const NetworkConnect& record) const
    {
        return record.session == m_id && record.check == Check(record.session, record.slot, record.generation);
    }

    bool IsReady(const NetworkConnect& record) const
    {
        return IsOurs(record) && record.slot == kNoSlot && record.generation == 0;
    }

    // The slot a record names, while the record still names it.
    SSlot* SlotOf(const NetworkConnect& record)
    {
        if (!IsOurs(record) || record.generation == 0 || record.slot >= m_slots.size())
            return nullptr;
        SSlot& slot = m_slots[record.slot];
        // Say slot 2 was bound with generation 5, closed, and bound again with generation 6. The
        // old record still says 5, so it finds no slot, and Resolve reports the connection as
        // lost.
        if (slot.generation != record.generation || (slot.state != ESlot::Bound && slot.state != ESlot::Lost))
            return nullptr;
        return &slot;
    }

    // The session's work first, then the record's slot.
    std::uint32_t ServeAndResolve(NetworkConnect* record, SSlot*& slot)
    {
        Service();
        return m_failed ? NETWORK_SESSION_FAILED : Resolve(record, slot);
    }

    // 1 and the slot, or why not: a record that is not this session's is refused, one that names no
    // connection (never connected, closed, or gone) has none.
    std::uint32_t Resolve(NetworkConnect* record, SSlot*& slot)
    {
        if (record == nullptr || !IsOurs(*record))
            return NETWORK_ERROR_INVALID_ARGUMENT;
        slot = SlotOf(*record);
        return slot ? 1 : NETWORK_CONNECTION_LOST;
    }

    // Clears the peer's tag so that the peer's next connection is not taken for this slot. The
    // generation outlives the reset; a new one is given at the next binding.
    void Free(SSlot& slot)
    {
        if (slot.peer)
            slot.peer->data = nullptr;
        const std::uint32_t generation = slot.generation;
        slot = SSlot{};
        slot.generation = generation;
    }

    // Cuts a connection off at once, without waiting for what is on its way.
    void Drop(SSlot& slot)
    {
        if (slot.peer)
        {
            // A connected peer is told, so it need not wait for its own timeout. A join that got
            // no answer has nobody to tell, and its peer is just reset.
            if (slot.connected || slot.state == ESlot::Pending || slot.state == ESlot::Bound)
                enet_peer_disconnect_now(slot.peer, 0);
            else
                enet_peer_reset(slot.peer);
        }
        Free(slot);
    }

    // The inbox stays, so Receive can still hand out what arrived; only the tie to the ENet peer
    // is cut.
    void Lose(SSlot& slot)
    {
        if (slot.peer)
            slot.peer->data = nullptr;
        slot.peer = nullptr;
        slot.state = ESlot::Lost;
    }

    // A record lets go of its connection: what was sent on it still goes out, then the peer is told goodbye.
    void CloseSlot(SSlot& slot)
    {
        if (slot.state == ESlot::Bound && slot.peer)
        {
            enet_peer_disconnect_later(slot.peer, 0);
            slot.state = ESlot::Closing;
            slot.inbox.clear();
            slot.unread = 0;
        }
        else
            Free(slot);
    }

    // Handles what is waiting without blocking. An error from ENet sets m_failed for the rest of
    // the session, and the host is not served here again.
    void Service()
    {
        if (m_host && !m_failed)
        {
            for (int i = 0; i < kEventsPerCall; ++i)
            {
                ENetEvent event;
                const int result = enet_host_service(m_host, &event, 0);
                if (result < 0)
                {
                    m_failed = true;
                    Say("the session's socket failed");
                    break;
                }
                if (result == 0)
                    break;
                Handle(event);
            }
        }
        if (m_role == ERole::Host)
            AnswerSearches();
    }

    void Handle(const ENetEvent& event)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
        {
            // A peer that already has a slot is our own join; a peer without one is a joiner from
            // outside.
            if (SSlot* slot = SlotOfPeer(event.peer))
            {
                slot->connected = true;
                break;
            }
            if (m_role != ERole::Host || !m_listening || m_pending.size() >= kMostPendingJoiners)
            {
                enet_peer_disconnect_now(event.peer, 0);
                break;
            }
            const std::uint32_t index = FreeSlot();
            SSlot& slot = m_slots[index];
            slot.state = ESlot::Pending;
            slot.peer = event.peer;
            slot.address = FromENet(event.peer->address);
            slot.connected = true;
            event.peer->data = Tag(index);
            m_pending.push_back(index);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            if (SSlot* slot = SlotOfPeer(event.peer))
                Deliver(*slot, event.channelID, *event.packet);
            // A received packet belongs to the receiver. Deliver copies what it keeps, so the
            // packet is destroyed here whether or not a slot was found.
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            // The slot must be looked up before the tag is cleared, as the lookup reads it. A
            // bound or joining slot stays as Lost because a record or JoinServer still has to
            // learn of it; any other is freed at once.
            SSlot* slot = SlotOfPeer(event.peer);
            event.peer->data = nullptr;
            if (slot == nullptr)
                break;
            if (slot->state == ESlot::Bound || slot->state == ESlot::Joining)
                Lose(*slot);
            else
            {
                slot->peer = nullptr;
                Free(*slot);
            }
            break;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }

    void Deliver(SSlot& slot, enet_uint8 channel, const ENetPacket& packet)
    {
        if (channel == kControlChannel)
        {
            if (slot.state == ESlot::Joining && packet.dataLength == 1 && packet.data[0] == kAccepted)
                slot.accepted = true;
            return;
        }
        // Joining is included because the host may send messages right after its word, and they
        // can arrive first. A Closing slot has no reader left, so its messages are dropped.
        if (channel != kMessageChannel ||
            (slot.state != ESlot::Bound && slot.state != ESlot::Joining && slot.state != ESlot::Pending))
            return;
        // Only this message is dropped; the connection stays. The limit is the slot's own, 4096
        // until ConnectSettings changes it.
        if (packet.dataLength > slot.longest)
        {
            Say("a message of " + std::to_string(packet.dataLength) + " bytes is longer than the connection takes");
            return;
        }
        // The limit is 16777216 bytes: with 16776000 unread, a message of 4096 would make
        // 16780096, so the peer is cut off. The inbox is emptied as well, so the next Receive
        // reports the loss at once.
        if (slot.unread + packet.dataLength > kUnreadLimit)
        {
            Say("a peer sends faster than it is read: its connection is closed");
            enet_peer_disconnect_now(slot.peer, 0);
            slot.inbox.clear();
            slot.unread = 0;
            if (slot.state == ESlot::Pending)
                Free(slot);
            else
                Lose(slot);
            return;
        }
        slot.inbox.emplace_back(packet.data, packet.data + packet.dataLength);
        slot.unread += packet.dataLength;
    }

    void AnswerSearches()
    {
        if (m_search == ENET_SOCKET_NULL)
            return;
        ReceiveDatagrams(m_search,
                         [&](const std::uint8_t* datagram, std::size_t length, const ENetAddress& from)
                         {
                             // Anything that is not a query is ignored without a reply. The answer
                             // goes back to the address and port the query came from.
                             if (from.host == 0 || !CLanGameList::IsQuery(datagram, length))
                                 return;
                             const std::vector<std::uint8_t> answer = CLanGameList::Answer(m_gamePort, m_announcement);
                             ENetBuffer reply;
                             reply.data = const_cast<std::uint8_t*>(answer.data());
                             reply.dataLength = answer.size();
                             enet_socket_send(m_search, &from, &reply, 1);
                         });
    }

    // The datagrams waiting on a search socket, a bounded number a call; one too long for a search arrives
    // cut short and is skipped.
    template <class TTake> static void ReceiveDatagrams(ENetSocket socket, TTake&& take)
    {
        // One byte more than the longest proper datagram, so an overlong one shows by its length
        // even after being cut short.
        std::uint8_t datagram[CLanGameList::kDatagramSize + 1];
        for (int i = 0; i < kDatagramsPerCall; ++i)
        {
            ENetAddress from;
            ENetBuffer buffer;
            buffer.data = datagram;
            buffer.dataLength = sizeof(datagram);
            const int got = enet_socket_receive(socket, &from, &buffer, 1);
            if (got == 0)
                break;
            if (got > 0)
                take(datagram, static_cast<std::size_t>(got), from);
        }
    }

    const std::uint32_t m_id;
    std::mutex m_mutex;
    bool m_closed = false;
    // Set when ENet reports an error on the host and not cleared again; Send, Receive and
    // CheckForNewClients then return NETWORK_SESSION_FAILED.
    bool m_failed = false;
    ERole m_role = ERole::None;
    ENetHost* m_host = nullptr;
    bool m_listening = false;
    std::vector<SSlot> m_slots;
    // Slot indices of joiners in order of arrival. A joiner that leaves is not taken out, so each
    // entry's state must be checked on use.
    std::deque<std::uint32_t> m_pending;
    std::uint32_t m_generation = 0;

    // On a host it is bound to the search port and answers queries; on a searching session it has
    // a port chosen by the system, sends the queries and takes the answers.
    ENetSocket m_search = ENET_SOCKET_NULL;
    std::uint16_t m_gamePort = 0;
    CLanGameList::Announcement m_announcement{};
    CLanGameList m_found;
    Clock::time_point m_nextQuery{};
};

// Guards the four variables below. It is released before a session's mutex is taken, so a long
// join or goodbye in one session does not block the others.
std::mutex g_mutex;
int g_initCount = 0;
bool g_enetUp = false;
std::uint32_t g_nextSession = 1;
std::map<std::uint32_t, std::shared_ptr<CSession>> g_sessions;

// A handle is the session's number in a pointer's clothing and is never dereferenced. A value that
// does not fit 32 bits becomes 0, which no session has.
std::uint32_t SessionId(NetworkSession handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

std::shared_ptr<CSession> Find(NetworkSession handle)
{
    const std::lock_guard lock(g_mutex);
    const auto found = g_sessions.find(SessionId(handle));
    return found == g_sessions.end() ? nullptr : found->second;
}

// Runs a call of an open session; an unknown or closed one has failed.
template <class TCall> std::uint32_t WithSession(NetworkSession handle, TCall&& call)
{
    // Declared before the lock on purpose: the mutex lives inside the session, so it must be
    // released before this pointer, perhaps the last one, goes away.
    const std::shared_ptr<CSession> session = Find(handle);
    if (!session)
        return NETWORK_SESSION_FAILED;
    const std::lock_guard lock(session->Mutex());
    // Network_ShutdownCom may have closed the session between Find and the lock.
    if (session->Closed())
        return NETWORK_SESSION_FAILED;
    return call(*session);
}

// The caller holds g_mutex.
void DeinitializeWhenUnused()
{
    // A shutdown with sessions still open leaves ENet running; closing the last of them then ends
    // it.
    if (g_enetUp && g_initCount == 0 && g_sessions.empty())
    {
        enet_deinitialize();
        g_enetUp = false;
    }
}
} // namespace

std::uint32_t Network_Initialize()
{
    const std::lock_guard lock(g_mutex);
    if (!g_enetUp)
    {
        if (enet_initialize() != 0)
            return NETWORK_ERROR_INIT_FAILED;
        g_enetUp = true;
    }
    // Counted: each successful call needs its own Network_Shutdown. Surplus shutdowns do no harm,
    // as the count stops at 0.
    ++g_initCount;
    return 1;
}

std::uint32_t Network_Shutdown()
{
    const std::lock_guard lock(g_mutex);
    if (g_initCount > 0)
        --g_initCount;
    DeinitializeWhenUnused();
    return 1;
}

bool Network_IsInitialized()
{
    const std::lock_guard lock(g_mutex);
    return g_initCount > 0;
}

std::uint32_t Network_InitializeCom(std::uint32_t, std::uint32_t, std::uint32_t, NetworkSession* session)
{
    if (session == nullptr)
        return NETWORK_ERROR_INVALID_ARGUMENT;
    *session = nullptr;
    const std::lock_guard lock(g_mutex);
    if (g_initCount == 0)
        return NETWORK_ERROR_NOT_INITIALIZED;
    std::uint32_t id = g_nextSession;
    // Matters after the counter wraps: from 0xFFFFFFFF it goes to 0, which would be a null handle,
    // and then to numbers that old sessions may still hold.
    while (id == 0 || g_sessions.count(id) != 0)
        ++id;
    g_nextSession = id + 1;
    g_sessions.emplace(id, std::make_shared<CSession>(id));
    *session = reinterpret_cast<NetworkSession>(static_cast<std::uintptr_t>(id));
    return 1;
}

std::uint32_t Network_ShutdownCom(NetworkSession handle)
{
    std::shared_ptr<CSession> session;
    {
        const std::lock_guard lock(g_mutex);
        const auto found = g_sessions.find(SessionId(handle));
        if (found == g_sessions.end())
            return NETWORK_SESSION_FAILED;
        // Taken off the map first, so new calls no longer find it. A call already running finishes
        // before Close gets the session's mutex, and one still waiting for that mutex then sees
        // the session closed.
        session = std::move(found->second);
        g_sessions.erase(found);
    }
    {
        const std::lock_guard lock(session->Mutex());
        session->Close();
    }
    const std::lock_guard lock(g_mutex);
    DeinitializeWhenUnused();
    return 1;
}

std::uint32_t Network_StartGame(NetworkSession session, const void* announcement, std::uint32_t size,
                                std::uint32_t gamePort, std::uint32_t searchPort)
{
    return WithSession(session, [&](CSession& s) { return s.StartGame(announcement, size, gamePort, searchPort); });
}

std::uint32_t Network_UpdateInfoBlock(NetworkSession session, const void* announcement, std::uint32_t size)
{
    return WithSession(session, [&](CSession& s) { return s.UpdateInfoBlock(announcement, size); });
}

std::uint32_t Network_StartRequestListening(NetworkSession session)
{
    return WithSession(session, [](CSession& s) { return s.Listen(true); });
}

std::uint32_t Network_StopRequestListening(NetworkSession session)
{
    return WithSession(session, [](CSession& s) { return s.Listen(false); });
}

std::uint32_t Network_InitConnect(NetworkSession session, NetworkConnect* record)
{
    return WithSession(session, [&](CSession& s) { return s.InitConnect(record); });
}

std::uint32_t Network_CheckForNewClients(NetworkSession session, NetworkConnect* record, std::uint32_t* address)
{
    // Cleared here as well as in the methods, since WithSession may return before any method runs.
    if (address)
        *address = 0;
    return WithSession(session, [&](CSession& s) { return s.CheckForNewClients(record, address); });
}

std::uint32_t Network_ConnectSettings(NetworkSession session, NetworkConnect* record, std::uint32_t a, std::uint32_t b,
                                      std::uint32_t c)
{
    return WithSession(session, [&](CSession& s) { return s.ConnectSettings(record, a, b, c); });
}

std::uint32_t Network_SendMessage(NetworkSession session, const void* data, std::uint32_t length,
                                  NetworkConnect* record, std::int32_t* sent)
{
    if (sent)
        *sent = 0;
    return WithSession(session, [&](CSession& s) { return s.Send(data, length, record, sent); });
}

std::uint32_t Network_ReceiveMessage(NetworkSession session, void* buffer, std::uint32_t size, NetworkConnect* record,
                                     std::int32_t* received)
{
    if (received)
        *received = 0;
    return WithSession(session, [&](CSession& s) { return s.Receive(buffer, size, record, received); });
}

std::uint32_t Network_CloseConnect(NetworkSession session, NetworkConnect* record)
{
    return WithSession(session, [&](CSession& s) { return s.CloseConnect(record); });
}

std::uint32_t Network_GetIPAddress(NetworkSession session)
{
    // Needs no session mutex, so it answers even while a join on the same session is waiting. An
    // unknown handle gives 0.
    return Find(session) ? LocalAddress() : 0;
}

std::uint32_t Network_JoinServer(NetworkSession session, NetworkConnect* record, std::uint32_t address,
                                 std::uint16_t port)
{
    return WithSession(session, [&](CSession& s) { return s.JoinServer(record, address, port); });
}

std::uint32_t Network_SearchForLanGames(NetworkSession session, void* results, std::uint32_t size, std::int32_t* count,
                                        std::uint32_t port)
{
    if (count)
        *count = 0;
    return WithSession(session, [&](CSession& s) { return s.Search(results, size, count, port); });
}
