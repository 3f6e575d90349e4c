/*
 * Carries a session's commands between machines on a thread of its own, where NetworkPass picks
 * the role of each pass from m_ownNumber: host, client, join or LAN search. On the host, client
 * commands gather in m_fromClients, HandOnCommands checks and merges them with the host's own into
 * m_handedOn, and the thread sends that stream to the running clients and appends it to
 * m_incoming. A client sends m_outgoing and fills m_incoming from the host's messages. The packets
 * shared between threads each have a lock, and clearing m_sessionMode ends both the thread's loop
 * and its waits for those locks.
 */
#include "NetGame.h"

#include "ByteWriter.h"
#include "ClientCommandRules.h"
#include "Network.h"
#include "NetworkLibrary.h"
#include "Timer.h"
#include "WireMessage.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <new>
#include <system_error>

namespace
{
// An eleventh message of the same client waits for the next pass.
constexpr std::uint32_t MessagesPerClientAndPass = 10;
constexpr std::uint32_t SendAttempts = 5;
constexpr std::uint32_t SearchPort = 18595;
// The announced part lies behind the first 20 bytes of the info block, so the two counts sit at
// bytes 22 and 24 and the block needs at least 20 + 92 = 112 bytes.
constexpr std::size_t NetworkAnnouncedOffset = 20;
constexpr std::size_t AnnouncedSize = 92;
constexpr std::size_t CapacityOffset = NetworkAnnouncedOffset + 2;
constexpr std::size_t PresentOffset = NetworkAnnouncedOffset + 4;
// Also serves as a mark: LanSearch takes an info block of exactly this size as the sign that the
// session has a result buffer.
constexpr std::size_t LanResultSize = 5600;

// The thread's own session, so that its closing call at the end does not wait for itself.
thread_local const NetGame* t_threadSession = nullptr;
// Incremented before use, so the first thread gets 1 and an id of 0 can stand for no thread.
std::atomic<std::uint32_t> g_threadIds{0};

// Both results mean that another attempt on this connection is pointless, so the send loops stop
// retrying on them.
bool ConnectionLost(std::uint32_t result)
{
    return result == NETWORK_SESSION_FAILED || result == NETWORK_CONNECTION_LOST;
}

// The format must take an unsigned number first and a string second. Longer output is cut to 159
// characters plus the terminator.
void NetworkTrace(const char* format, std::uint32_t a, const char* text)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, text);
    OutputDebugStringA(line);
}

// The thread never waits for a packet lock that the main thread may hold while it closes the session.
bool AcquireWhile(CPacketLock& lock, const NetGame& session)
{
    // On true the caller holds the lock and must release it. On false it holds nothing and the
    // session is over, so the caller has to leave without touching the packet.
    while (!lock.TryAcquire())
    {
        // Tested after a failed attempt, so a free lock is still obtained when the session has
        // just ended.
        if (!session.IsNetworkSession())
            return false;
        Sleep(1);
    }
    return true;
}

// Low byte first: the bytes 0x04 0x01 give 0x0104, or 260. The caller must make sure that offset +
// 1 lies inside the block.
std::uint16_t ReadU16(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    return static_cast<std::uint16_t>(block[offset] | block[offset + 1] << 8);
}

void WriteU16(std::vector<std::uint8_t>& block, std::size_t offset, std::uint16_t value)
{
    block[offset] = static_cast<std::uint8_t>(value);
    block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
} // namespace

// Makes the place available again for HostAccept. It does not close the library's connection, so
// callers that still have one open call CloseConnect first.
void NetGame::ConnectionRecord::Reset()
{
    peerAddress = 0;
    sequence = 0;
    state = Free;
    reserved0 = 0;
    reserved2 = 0;
    floodDropped = 0;
}

// No earlier thread may still be joinable here, since assigning over a joinable std::thread
// terminates the process; JoinGame therefore calls StopNetThread beforehand.
bool NetGame::StartNetThread()
{
    // Id and flag are set before the thread exists because the thread clears both at its end. Set
    // afterwards, they could mark a thread as running that has already finished.
    m_threadId = ++g_threadIds;
    m_threadRunning = true;
    try
    {
        m_thread = std::thread([this] { NetThreadMain(); });
    }
    catch (const std::system_error&)
    {
        // std::thread throws when the system cannot start one; both marks are taken back so that
        // nobody takes the session for a running one.
        m_threadRunning = false;
        m_threadId = 0;
        return false;
    }
    return true;
}

// The caller clears the session mode first, otherwise the join waits for a loop that has no reason
// to end.
void NetGame::StopNetThread()
{
    // The thread tests the session mode once a pass and every library call it makes is bounded, so it ends
    // within a pass once the mode is cleared.
    if (t_threadSession != this && m_thread.joinable())
        m_thread.join();
}

// A pass that did something is followed at once by the next; an idle one gives up the processor
// for a millisecond. Leaving the loop closes the session from this thread, so t_threadSession has
// to stay set until CloseSession has returned.
void NetGame::NetThreadMain()
{
    t_threadSession = this;
    OutputDebugStringA("Stormhelm: NetzCommunication Thread gestartet\n");
    while (IsNetworkSession())
    {
        if (!NetworkPass())
            Sleep(1);
    }
    OutputDebugStringA("Stormhelm: NetzCommunication Thread beendet\n");
    m_threadRunning = false;
    CloseSession();
    m_threadId = 0;
    t_threadSession = nullptr;
}

bool NetGame::NetworkPass()
{
    // Read once, so that the whole choice of role rests on one value even if the number changes
    // during the pass.
    const std::uint32_t own = m_ownNumber;
    if (own == 0)
    {
        bool work = false;
        if (m_listening)
            work = HostAccept();
        if (!m_connections.empty() && IsNetworkSession())
        {
            // The call stands before the || on purpose: with work already true from HostAccept,
            // the other order would skip receiving altogether.
            work = HostReceiveAndMerge() || work;
            if (IsNetworkSession())
                work = HostSend() || work;
        }
        // Counted in locals and stored at the end, so a reader does not meet a half-finished
        // count. With clients 1 and 3 running the count is 2 and the mask is 2 + 8 = 10; bit 0
        // stays clear because record 0 holds no player.
        std::uint32_t running = 0;
        std::uint32_t mask = 0;
        for (std::size_t i = 1; i < m_connections.size(); ++i)
            if (m_connections[i].state == ConnectionRecord::Running)
            {
                ++running;
                mask |= 1u << i;
            }
        m_runningClients = running;
        m_runningMask = mask;
        return work;
    }
    if (own <= OwnNumberJoined)
    {
        bool work = ClientReceive();
        // Read again because ClientReceive may have replaced the number, either with the one the
        // host assigned or with OwnNumberNone after a lost connection.
        const std::uint32_t now = m_ownNumber;
        // What the host sent before the connection went is still taken, one message a pass, before the session
        // ends: the host executed it, so this machine must too.
        if (m_sendLost && !work && now == own)
        {
            EndClientSession();
            return false;
        }
        // Sending depends on the new number, so a pass that has just lost the host does not send
        // as a client any more.
        if (IsNetworkSession() && now != 0 && now <= OwnNumberJoined && !m_sendLost)
            work = ClientSend() || work;
        return work;
    }
    if (own == OwnNumberJoinPending)
        Join();
    else
        LanSearch();
    return false;
}

// Clears the mode and nothing else. The library session is closed later, when NetThreadMain has
// left its loop, so the methods on the call stack can still use it while they return.
void NetGame::EndSessionFromThread(const char* why)
{
    NetworkTrace("Stormhelm: Sitzung beendet (%u): %s\n", m_ownNumber.load(), why);
    m_sessionMode = SessionNone;
}

// Tells the library only about changed counts, which lets HostAccept call it in every pass. A
// block too short for the announced part is left alone.
void NetGame::StoreAnnouncement(std::uint16_t capacity, std::uint16_t present)
{
    if (m_infoBlock.size() < NetworkAnnouncedOffset + AnnouncedSize)
        return;
    if (ReadU16(m_infoBlock, CapacityOffset) == capacity && ReadU16(m_infoBlock, PresentOffset) == present)
        return;
    WriteU16(m_infoBlock, CapacityOffset, capacity);
    WriteU16(m_infoBlock, PresentOffset, present);
    LibraryInUse().UpdateInfoBlock(m_librarySession, m_infoBlock.data() + NetworkAnnouncedOffset, AnnouncedSize);
}

// ---------------------------------------------------------------------------------------------------------
// Host

bool NetGame::HostAccept()
{
    INetworkLibrary& library = LibraryInUse();
    bool work = false;
    // Both counts start at 1 for the host. With one record Connected, one Free and one below Free,
    // capacity becomes 3 and present 2.
    std::uint16_t capacity = 1;
    std::uint16_t present = 1;
    ConnectionRecord* offer = nullptr;
    for (std::size_t i = 1; i < m_connections.size(); ++i)
    {
        ConnectionRecord& record = m_connections[i];
        capacity += record.state >= ConnectionRecord::Free ? 1 : 0;
        present += record.state >= ConnectionRecord::Connected ? 1 : 0;
        if (!offer && record.state == ConnectionRecord::Free)
            offer = &record;
    }

    // Record 0 never carries a player: a joiner that found every place taken is turned away there, once its
    // first message shows that it listens.
    ConnectionRecord& surplus = m_connections[0];
    // Turning a surplus joiner away takes two steps in separate passes: its first message moves
    // the record to Running, and the following pass sends the refusal and closes.
    if (surplus.state == ConnectionRecord::Connected)
    {
        std::uint8_t buffer[NWireMessage::MaxSize];
        std::int32_t length = 0;
        // The content does not matter here; the arrival alone shows that the other side is ready
        // to hear the refusal.
        if (library.ReceiveMessage(m_librarySession, buffer, sizeof buffer, surplus.Connect(), &length) == 1)
        {
            surplus.state = ConnectionRecord::Running;
            work = true;
        }
    }
    else if (surplus.state == ConnectionRecord::Running)
    {
        std::uint8_t full[NWireMessage::GameFullSize];
        NWireMessage::WriteGameFull(full);
        // The result of the send is not looked at, since the connection is closed and the record
        // freed either way.
        std::int32_t sent = 0;
        library.SendMessage(m_librarySession, full, sizeof full, surplus.Connect(), &sent);
        library.CloseConnect(m_librarySession, surplus.Connect());
        surplus.Reset();
        work = true;
    }
    if (!offer && surplus.state <= ConnectionRecord::Free)
        offer = &surplus;

    // The order of the two calls counts: the record must be initialised before the library can put
    // a new connection into it. At most one joiner is taken per pass.
    if (offer && library.InitConnect(m_librarySession, offer->Connect()) == 1 &&
        library.CheckForNewClients(m_librarySession, offer->Connect(), &offer->peerAddress) == 1)
    {
        // HostSend increments before sending, so the first packet to this client carries 1.
        offer->sequence = 0;
        library.ConnectSettings(m_librarySession, offer->Connect(), 0x20000, 0x10000, 4096);
        offer->reserved0 = 0;
        offer->reserved1 = 4;
        offer->state = ConnectionRecord::Connected;
        // Only a place of a player counts as present; the surplus joiner is on its way out.
        if (offer != &surplus)
            ++present;
        work = true;
    }
    // Runs after the offer, so a player who has just connected is already part of the announced
    // count.
    StoreAnnouncement(capacity, present);
    return work;
}

// False means that memory ran out and the stream is incomplete. A session that ended while waiting
// for the lock gives true, because the commands are then no longer needed. dropped is added to,
// not reset.
bool NetGame::KeepReceived(const CommandPacket& received, std::uint32_t client, std::uint32_t& dropped)
{
    // The thread only sorts out types; who owns what is checked on the main thread, against the world.
    if (!AcquireWhile(m_fromClientsLock, *this))
        return true;
    bool kept = true;
    // A dropped command does not stop the loop, a failed Append does. With room for one more
    // command and three permitted ones in the message, the first is kept and the other two count
    // as dropped.
    for (std::size_t i = 0; i < received.Count() && kept; ++i)
    {
        const CommandRecord& command = received.Slot(i);
        if (!ClientMaySendType(command.type))
        {
            // No honest client sends one: they count towards the bound like the excess of a frame.
            NetworkTrace("Stormhelm: Kommando von Client %u verworfen: %s\n", client, "Typ nur vom Host");
            ++dropped;
        }
        else if (m_fromClients[client].ChainCount() >= ClientCommandsPerFrame)
            ++dropped;
        else
            kept = m_fromClients[client].Append(command);
    }
    m_fromClientsLock.Release();
    return kept;
}

// The three locks are taken one after another and not nested, so this method cannot block the
// thread by holding one while it waits for the next.
void NetGame::HandOnCommands()
{
    if (!m_hostStream || !IsNetworkSession() || m_ownNumber != 0)
        return;
    // Collects clients in the order of their numbers, then the host. If client 2 sent A and B and
    // the host has C, the stream reads stamp 2, A, B, stamp 0, C; without client commands it is
    // just C.
    CommandPacket stream;
    bool kept = true;
    {
        CPacketLock::CGuard guard(m_fromClientsLock, true);
        for (std::uint32_t client = 1; client < m_fromClients.size(); ++client)
        {
            kept = kept && MergeClientCommands(m_fromClients[client], client, stream);
            // Cleared even after a failure or when every command was refused, so nothing is merged
            // a second time in the next frame.
            m_fromClients[client].Clear();
        }
    }
    // The host's own commands follow as the host's.
    if (!stream.ChainEmpty())
        kept = kept && stream.Append(SenderStamp(0));
    {
        CPacketLock::CGuard guard(m_outgoingLock, true);
        kept = kept && m_outgoing.MoveTo(stream);
    }
    if (!kept)
        FatalSessionError("NetGame: no memory for the stream of this frame; commands could not be handed on");
    if (stream.ChainEmpty())
        return;
    CPacketLock::CGuard guard(m_handedOnLock, true);
    if (!stream.MoveTo(m_handedOn))
        FatalSessionError("NetGame: no memory for the stream of this frame; commands could not be handed on");
}

bool NetGame::HostReceiveAndMerge()
{
    INetworkLibrary& library = LibraryInUse();
    bool work = false;
    std::uint8_t buffer[NWireMessage::MaxSize];
    CommandPacket received;
    for (std::uint32_t client = 1; client < m_connections.size(); ++client)
    {
        ConnectionRecord& record = m_connections[client];
        if (record.state != ConnectionRecord::Connected && record.state != ConnectionRecord::Running)
            continue;
        // A busy client cannot hold the pass: the others' messages travel in this same pass.
        for (std::uint32_t n = 0; n < MessagesPerClientAndPass; ++n)
        {
            std::int32_t length = 0;
            // Any result but 1 merely ends this client's turn. A broken connection is dealt with
            // in HostSend, where the failed send frees the place.
            if (library.ReceiveMessage(m_librarySession, buffer, sizeof buffer, record.Connect(), &length) != 1)
                break;
            work = true;
            // The sign is tested before the cast, because a negative length would turn into a huge
            // unsigned size.
            if (length < 0 || !NWireMessage::Read(buffer, static_cast<std::size_t>(length),
                                                  NWireMessage::Sender::Client, m_ownNumber, received))
            {
                NetworkTrace("Stormhelm: Nachricht von Client %u verworfen: %s\n", client, "Laenge oder Anzahl falsch");
                continue;
            }
            // The first readable message, even one without commands, makes the client Running, and
            // HostSend serves no record before that. This is why the test for an empty packet
            // comes afterwards.
            if (record.state == ConnectionRecord::Connected)
                record.state = ConnectionRecord::Running;
            if (received.Count() == 0)
                continue;
            // Dropping them would let one player's commands vanish while the client believes them sent.
            std::uint32_t dropped = 0;
            if (!KeepReceived(received, client, dropped))
            {
                EndSessionFromThread("kein Speicher fuer die Kommandos der Clients");
                return work;
            }
            record.floodDropped += dropped;
            // Exactly ClientFloodBound dropped commands are still tolerated; one more costs the
            // client its connection.
            if (record.floodDropped > ClientFloodBound)
            {
                // The place is free again; the others play on.
                NetworkTrace("Stormhelm: Client %u getrennt: %s\n", client, "zu viele Kommandos");
                library.CloseConnect(m_librarySession, record.Connect());
                record.Reset();
                // What it sent this frame goes with it.
                if (AcquireWhile(m_fromClientsLock, *this))
                {
                    // Left in place, these commands would be stamped with this number in
                    // HandOnCommands although another joiner may hold the place by then.
                    m_fromClients[client].Clear();
                    m_fromClientsLock.Release();
                }
                break;
            }
        }
    }

    if (!AcquireWhile(m_handedOnLock, *this))
        return work;
    bool merged = true;
    if (m_handedOn.ChainCount() != 0)
    {
        // HostSend keeps the emptied packet for reuse, so an allocation is needed only when there
        // is none. A failed one leaves the pointer null and merged becomes false below.
        if (!m_merged)
            m_merged.reset(CommandPacket::Allocate());
        merged = m_merged && m_handedOn.MoveTo(*m_merged);
        work = true;
    }
    m_handedOnLock.Release();
    // The stream cannot go on without its merged packet: every machine would wait for it for ever.
    if (!merged)
        EndSessionFromThread("kein Speicher fuer das gesammelte Paket");
    return work;
}

bool NetGame::HostSend()
{
    // Sends the first packet of the merged chain, to the clients first and then to the host's own
    // m_incoming, so all of them run the same commands in the same order.
    if (!m_merged || m_merged->Count() == 0)
        return false;
    INetworkLibrary& library = LibraryInUse();
    CByteWriter message;
    for (std::uint32_t client = 1; client < m_connections.size(); ++client)
    {
        ConnectionRecord& record = m_connections[client];
        if (record.state != ConnectionRecord::Running)
            continue;
        // Each client has its own count and number in the packet, which is why the message is
        // written anew for each. For client 3 at sequence 7 the header says 8 and the marker 3,
        // and the client adopts that marker as its own number.
        record.sequence += 1;
        m_merged->m_header2 = record.sequence;
        m_merged->m_marker = static_cast<std::uint16_t>(client);
        message = CByteWriter();
        m_merged->WriteMessage(message);
        std::uint32_t result = 0;
        // All attempts send the same bytes with the same sequence number. The loop ends early on
        // success or when the connection is gone.
        for (std::uint32_t attempt = 0; attempt < SendAttempts; ++attempt)
        {
            std::int32_t sent = 0;
            result = library.SendMessage(m_librarySession, message.Data().data(),
                                         static_cast<std::uint32_t>(message.Size()), record.Connect(), &sent);
            if (result == 1 || ConnectionLost(result))
                break;
        }
        if (result != 1)
        {
            // The place is free again; the others play on.
            NetworkTrace("Stormhelm: Client %u getrennt: %s\n", client, "Senden fehlgeschlagen");
            library.CloseConnect(m_librarySession, record.Connect());
            record.Reset();
        }
    }

    if (!AcquireWhile(m_incomingLock, *this))
        return false;
    // Count covers this packet alone, not its overflow, and so matches what the clients were just
    // sent. A chain of three packets therefore takes three passes on both sides.
    bool appended = true;
    for (std::size_t i = 0; i < m_merged->Count() && appended; ++i)
        appended = m_incoming.Append(m_merged->Slot(i));
    m_incomingLock.Release();
    if (!appended)
    {
        EndSessionFromThread("kein Speicher fuer das eingehende Paket");
        return true;
    }
    // Without overflow the packet is emptied but kept, ready for the next stream.
    if (!m_merged->Overflow())
    {
        m_merged->Clear();
        return true;
    }
    // The rest of a long chain follows in the next passes without a pause.
    m_merged.reset(m_merged.release()->TakeNext());
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Client

bool NetGame::ClientReceive()
{
    // Takes at most one message a pass. True means that a message arrived, even an unusable one,
    // and NetworkPass relies on that to empty the queue before it ends a session whose sending has
    // failed.
    ConnectionRecord* record = ClientRecord();
    if (!record)
    {
        EndSessionFromThread("keine Verbindung");
        return false;
    }
    INetworkLibrary& library = LibraryInUse();
    std::uint8_t buffer[NWireMessage::MaxSize];
    std::int32_t length = 0;
    const std::uint32_t result =
        library.ReceiveMessage(m_librarySession, buffer, sizeof buffer, record->Connect(), &length);
    if (result == NETWORK_SESSION_FAILED)
    {
        m_hostLost = true;
        m_sessionMode = SessionNone;
        return false;
    }
    // Here the mode stays set. With OwnNumberNone the next pass goes to LanSearch, which ends the
    // session if there is no result buffer.
    if (result == NETWORK_CONNECTION_LOST)
    {
        m_hostLost = true;
        m_ownNumber = OwnNumberNone;
        return false;
    }
    if (result != 1)
        return false;

    CommandPacket received;
    if (length < 0 || !NWireMessage::Read(buffer, static_cast<std::size_t>(length), NWireMessage::Sender::Host,
                                          m_ownNumber, received))
    {
        NetworkTrace("Stormhelm: Nachricht an Client %u verworfen: %s\n", m_ownNumber.load(),
                     "Laenge, Anzahl oder Empfaenger falsch");
        return true;
    }
    // Sequence and own number are taken from every valid message, including one without commands,
    // so a client learns its number before the first command arrives.
    record->sequence = received.m_header2;
    m_ownNumber = received.m_marker;
    if (received.Count() == 0)
        return true;
    if (!AcquireWhile(m_incomingLock, *this))
        return true;
    const bool moved = received.MoveTo(m_incoming);
    m_incomingLock.Release();
    if (!moved)
        EndSessionFromThread("kein Speicher fuer das eingehende Paket");
    return true;
}

// Clearing the mode makes the thread leave its loop after this pass, and m_hostLost records that
// the host was lost.
void NetGame::EndClientSession()
{
    m_hostLost = true;
    m_sessionMode = SessionNone;
    m_lanGameCount = 0;
    m_ownNumber = OwnNumberNone;
}

bool NetGame::ClientSend()
{
    ConnectionRecord* record = ClientRecord();
    if (!record)
        return false;
    INetworkLibrary& library = LibraryInUse();
    // Held until the whole chain has been sent or repacked, so no command can be added while the
    // packets are being walked.
    if (!AcquireWhile(m_outgoingLock, *this))
        return false;
    if (m_outgoing.ChainCount() == 0)
    {
        m_outgoingLock.Release();
        return false;
    }

    // Read once, so all packets of one chain carry the same tick.
    const std::uint32_t tick = m_wireTick;
    // 1 sent; a lost connection; 0 not sent now (after a second attempt).
    auto send = [&](CommandPacket& packet) -> std::uint32_t
    {
        packet.m_header0 = 0;
        packet.m_header2 = tick;
        packet.m_marker = NWireMessage::FromClientMarker;
        CByteWriter message;
        packet.WriteMessage(message);
        const auto length = static_cast<std::uint32_t>(message.Size());
        std::int32_t sent = 0;
        std::uint32_t result =
            library.SendMessage(m_librarySession, message.Data().data(), length, record->Connect(), &sent);
        if (result == 1 || ConnectionLost(result))
            return result;
        // The second attempt sends the whole message again: a message cut to a length the library named
        // would lose commands that this machine then takes as sent.
        result = library.SendMessage(m_librarySession, message.Data().data(), length, record->Connect(), &sent);
        return result == 1 || ConnectionLost(result) ? result : 0;
    };

    // If the head does not go out, m_outgoing stays as it is and the next pass tries again with
    // nothing lost or reordered.
    const std::uint32_t head = send(m_outgoing);
    if (head != 1)
    {
        m_outgoingLock.Release();
        // A lost connection only sets a flag, because messages from the host may still be waiting;
        // NetworkPass ends the session once they are taken. A failed session has nothing left to
        // receive and ends at once.
        if (head == NETWORK_CONNECTION_LOST)
            m_sendLost = true;
        else if (head == NETWORK_SESSION_FAILED)
            EndClientSession();
        return head != 0;
    }

    // The overflow packets follow one message each, in chain order; what cannot go now waits in the head.
    CommandPacket* unsent = nullptr;
    for (CommandPacket* packet = m_outgoing.Overflow(); packet; packet = packet->Overflow())
    {
        // Stops at the first failure of any kind, since a later packet must not overtake an
        // earlier one. A lost connection shows again when the next pass sends the new head.
        if (send(*packet) != 1)
        {
            unsent = packet;
            break;
        }
    }
    bool kept = true;
    if (!unsent)
        m_outgoing.Clear();
    else
    {
        // The copy comes before Clear because unsent points into the chain that Clear empties. If
        // packets A, B and C are waiting and B fails, B and C become the new chain and A is not
        // sent twice.
        CommandPacket rest;
        for (CommandPacket* packet = unsent; packet && kept; packet = packet->Overflow())
            for (std::size_t i = 0; i < packet->Count() && kept; ++i)
                kept = rest.Append(packet->Slot(i));
        m_outgoing.Clear();
        kept = kept && rest.MoveTo(m_outgoing);
    }
    m_outgoingLock.Release();
    if (!kept)
        EndSessionFromThread("kein Speicher fuer die ungesendeten Kommandos");
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Join and LAN search

std::uint32_t NetGame::JoinGame(std::uint32_t address, std::uint16_t port)
{
    // The old thread has to be gone before the fields below are reset, as it reads and writes
    // several of them.
    m_sessionMode = SessionNone;
    StopNetThread();
    m_joinAddress = address;
    m_joinPort = port;
    m_joinError = 0;
    m_hostLost = false;
    m_sendLost = false;
    std::uint32_t result = 0;
    if (!OpenLibrarySession(result))
        return result;
    // Number and mode are set before the thread starts: its loop tests the mode first, and its
    // first pass must find the pending join.
    m_ownNumber = OwnNumberJoinPending;
    m_sessionMode = SessionNetwork;
    if (!StartNetThread())
    {
        m_sessionMode = SessionNone;
        m_ownNumber = OwnNumberNone;
        INetworkLibrary& library = LibraryInUse();
        // Undoes OpenLibrarySession in reverse order, the session before the library.
        library.ShutdownCom(m_librarySession);
        m_librarySession = nullptr;
        library.Shutdown();
        return HostOutOfMemory;
    }
    // Success means that the thread is running, not that the host has answered. The outcome shows
    // later in m_joinError and m_ownNumber.
    return 1;
}

// Opens both the library and its session or leaves neither open, so a caller that gets false has
// nothing to close. result then holds the library's code.
bool NetGame::OpenLibrarySession(std::uint32_t& result)
{
    INetworkLibrary& library = LibraryInUse();
    result = library.Initialize();
    if (result != 1)
        return false;
    result = library.InitializeCom(1, 1, 1, &m_librarySession);
    if (result != 1)
    {
        m_librarySession = nullptr;
        library.Shutdown();
        return false;
    }
    return true;
}

// Every way out replaces OwnNumberJoinPending, so the join is tried once and not again in the next
// pass.
void NetGame::Join()
{
    auto fail = [this](std::uint32_t error)
    {
        m_sessionMode = SessionNone;
        m_joinError = error;
        m_ownNumber = OwnNumberNone;
    };
    try
    {
        // A client needs a single record, which holds its connection to the host.
        m_connections.assign(1, ConnectionRecord{});
    }
    catch (const std::bad_alloc&)
    {
        m_connections.clear();
        fail(JoinErrorNoMemory);
        return;
    }
    INetworkLibrary& library = LibraryInUse();
    ConnectionRecord& record = m_connections[0];
    if (library.InitConnect(m_librarySession, record.Connect()) != 1)
    {
        fail(JoinErrorRecordRefused);
        return;
    }
    if (library.JoinServer(m_librarySession, record.Connect(), m_joinAddress, m_joinPort) != 1)
    {
        // Unlike the other failures this one leaves the mode set, and the next pass lets LanSearch
        // decide whether the session goes on.
        m_joinError = JoinErrorHostRefused;
        m_ownNumber = OwnNumberNone;
        return;
    }
    m_sessionMode = SessionNetwork;
    library.ConnectSettings(m_librarySession, record.Connect(), 0x20000, 0x10000, 4096);
    record.reserved0 = 0;
    record.reserved1 = 4;
    record.sequence = 0;
    // Set last: from the next pass on this number makes the thread receive and send over the
    // record prepared above.
    m_ownNumber = OwnNumberJoined;
}

void NetGame::LanSearch()
{
    // Without a result buffer there is nothing to search into; a session that only joined has none, so a
    // refused join ends here rather than searching the network.
    if (m_infoBlock.size() != LanResultSize)
    {
        m_sessionMode = SessionNone;
        return;
    }
    // Starts at 0, so a search that reports no count leaves no games in the list. The count is
    // stored even when the search fails and the session ends.
    std::int32_t count = 0;
    const std::uint32_t result = LibraryInUse().SearchForLanGames(
        m_librarySession, m_infoBlock.data(), static_cast<std::uint32_t>(LanResultSize), &count, SearchPort);
    m_lanGameCount = count;
    if (result != 1)
        m_sessionMode = SessionNone;
}
