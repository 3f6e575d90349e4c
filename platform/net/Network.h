#pragma once

#include <cstdint>

// The network library's calls, over ENet (UDP, one reliable ordered channel for messages).
//
// Results: 1 success unless a call says otherwise; NETWORK_NOTHING when there is nothing now (no message, no
// joiner, not sent now: try again later); NETWORK_SESSION_FAILED for a session that failed or is closed;
// NETWORK_CONNECTION_LOST for a record whose connection is gone; the other codes below say why a call
// was refused, and a refused call changes nothing.
//
// Addresses are IPv4 as a number whose high byte is the first part of the dotted form (127.0.0.1 is
// 0x7F000001). No call waits longer than a bound: receive, send and the searches never wait; a join waits up to
// the join timeout; closing a session waits up to 250 ms for its peers to take the goodbye.
//
// Thread safety: Network_Initialize and Network_Shutdown may be called from any thread. The calls of one
// session come from one thread at a time; different sessions may be used from different threads at once.
//
// Settings (the Win32 layer's settings file, key HKCU "Software\Keltrim\Lanthorn"):
//     GamePort=dword:...      the game port a host listens on, in place of the one Network_StartGame is given
//     SearchPort=dword:...    the search port, in place of the ones Network_StartGame and the search are given
//     SearchAddress=a.b.c.d   where a search sends its query; 255.255.255.255 (the local network) by default
//     JoinTimeout=dword:...   milliseconds a join waits for the host; 5000 by default
// A setting that cannot be read makes the call that needs it fail with NETWORK_ERROR_SETTING.

constexpr std::uint32_t NETWORK_NOTHING = 0;
constexpr std::uint32_t NETWORK_ERROR_INIT_FAILED = 2;
constexpr std::uint32_t NETWORK_ERROR_NOT_INITIALIZED = 3;
constexpr std::uint32_t NETWORK_ERROR_INVALID_ARGUMENT = 4;
constexpr std::uint32_t NETWORK_ERROR_WRONG_STATE = 5;
constexpr std::uint32_t NETWORK_ERROR_ADDRESS_IN_USE = 6;
constexpr std::uint32_t NETWORK_ERROR_SETTING = 7;
constexpr std::uint32_t NETWORK_ERROR_JOIN_TIMEOUT = 8;
constexpr std::uint32_t NETWORK_ERROR_JOIN_REFUSED = 9;
constexpr std::uint32_t NETWORK_ERROR_MESSAGE_TOO_LONG = 10;
constexpr std::uint32_t NETWORK_ERROR_SOCKET = 11;
constexpr std::uint32_t NETWORK_SESSION_FAILED = 800;
constexpr std::uint32_t NETWORK_CONNECTION_LOST = 999;

// The announcement a host offers to searches.
constexpr std::uint32_t NETWORK_ANNOUNCEMENT_SIZE = 92;
// One found game in a search's result buffer: the host's address (u32), its game port (u16), 14 zero bytes,
// then the 92 bytes it announces; all little-endian. A 5,600-byte buffer holds 50.
constexpr std::uint32_t NETWORK_FOUND_GAME_SIZE = 112;

// A session handle: a number the library hands out, not a pointer.
using NetworkSession = void*;

// The 16 bytes of a connection record that belong to the library. The caller keeps them in its record and
// never looks inside; they name a connection of the session by number, so a stale or forged record is refused
// rather than followed. All zero is a record that names nothing.
struct NetworkConnect
{
    std::uint32_t session = 0;
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    std::uint32_t check = 0;
};
static_assert(sizeof(NetworkConnect) == 16);

// Counted: each Network_Initialize is undone by one Network_Shutdown. Shutdown also accepts a library that was
// never initialised, and more calls than initialisations. Open sessions are not affected by either.
std::uint32_t Network_Initialize();
std::uint32_t Network_Shutdown();
bool Network_IsInitialized();

// A new session; the game passes 1, 1, 1, which choose nothing here. It opens no port yet: that waits for
// Network_StartGame (a host), Network_JoinServer (a client) or Network_SearchForLanGames (a searcher), and a
// session takes one of these roles only.
std::uint32_t Network_InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, NetworkSession* session);
// Says goodbye to every peer (bounded wait), closes the ports and forgets the session.
std::uint32_t Network_ShutdownCom(NetworkSession session);
// Hosts on the game port and answers searches on the search port with the announcement (size 92).
std::uint32_t Network_StartGame(NetworkSession session, const void* announcement, std::uint32_t size,
                                std::uint32_t gamePort, std::uint32_t searchPort);
std::uint32_t Network_UpdateInfoBlock(NetworkSession session, const void* announcement, std::uint32_t size);
// A host accepts joiners only between these two; a joiner at another time is turned away.
std::uint32_t Network_StartRequestListening(NetworkSession session);
std::uint32_t Network_StopRequestListening(NetworkSession session);
// Makes the record ready for a connection; a connection it still names is closed.
std::uint32_t Network_InitConnect(NetworkSession session, NetworkConnect* record);
// Never waits. 1 when a joiner is now connected on the (ready) record, with its address; NETWORK_NOTHING when
// no joiner waits.
std::uint32_t Network_CheckForNewClients(NetworkSession session, NetworkConnect* record, std::uint32_t* address);
// For a connected record: a is the most bytes that may wait unacknowledged before a send answers
// NETWORK_NOTHING; b the milliseconds of silence after which the connection counts as lost; c the longest
// message sent or taken on it (longer received ones are dropped).
std::uint32_t Network_ConnectSettings(NetworkSession session, NetworkConnect* record, std::uint32_t a, std::uint32_t b,
                                      std::uint32_t c);
// One message, reliable and in order, never waiting. sent: the length on 1 and on NETWORK_NOTHING (the
// length to send again), else 0.
std::uint32_t Network_SendMessage(NetworkSession session, const void* data, std::uint32_t length,
                                  NetworkConnect* record, std::int32_t* sent);
// One message, never waiting: 1 and its length in received. A message longer than size is dropped
// (NETWORK_ERROR_MESSAGE_TOO_LONG). Messages that arrived before a connection was lost are still handed out;
// after them NETWORK_CONNECTION_LOST.
std::uint32_t Network_ReceiveMessage(NetworkSession session, void* buffer, std::uint32_t size, NetworkConnect* record,
                                     std::int32_t* received);
// Closes the record's connection after what was sent on it is delivered; the record names nothing afterwards.
std::uint32_t Network_CloseConnect(NetworkSession session, NetworkConnect* record);
// This machine's address on the local network (127.0.0.1 when it has none); 0 for an unknown session.
std::uint32_t Network_GetIPAddress(NetworkSession session);
// Connects the (ready) record to a host and waits, up to the join timeout, until the host takes the joiner.
std::uint32_t Network_JoinServer(NetworkSession session, NetworkConnect* record, std::uint32_t address,
                                 std::uint16_t port);
// One step of a search, never waiting: asks the network now and then (about once a second) and writes the
// games found so far into results (NETWORK_FOUND_GAME_SIZE bytes each, as many as fit) and their number.
std::uint32_t Network_SearchForLanGames(NetworkSession session, void* results, std::uint32_t size, std::int32_t* count,
                                        std::uint32_t port);
