#pragma once

#include <cstdint>

// The network library's calls, over ENet. Results: 1 success unless a call says otherwise.
// Only the calls of a local session are built so far; every other call reports
// NETWORK_ERROR_NOT_BUILT and says so on the error output, never a success.

constexpr std::uint32_t NETWORK_ERROR_INIT_FAILED = 2;
constexpr std::uint32_t NETWORK_ERROR_NOT_BUILT = 901;
constexpr std::uint32_t NETWORK_SESSION_FAILED = 800;
constexpr std::uint32_t NETWORK_CONNECTION_LOST = 999;

using NetworkSession = void*;
struct NetworkConnect; // the 16-byte connection data of a connection record

std::uint32_t Network_Initialize();
// Shuts the library down; also accepted when it was never initialised, and more than once.
std::uint32_t Network_Shutdown();
bool Network_IsInitialized();

std::uint32_t Network_InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, NetworkSession* session);
std::uint32_t Network_ShutdownCom(NetworkSession session);
std::uint32_t Network_StartGame(NetworkSession session, const void* announcement, std::uint32_t size,
                                std::uint32_t gamePort, std::uint32_t searchPort);
std::uint32_t Network_UpdateInfoBlock(NetworkSession session, const void* announcement, std::uint32_t size);
std::uint32_t Network_StartRequestListening(NetworkSession session);
std::uint32_t Network_StopRequestListening(NetworkSession session);
std::uint32_t Network_InitConnect(NetworkSession session, NetworkConnect* record);
std::uint32_t Network_CheckForNewClients(NetworkSession session, NetworkConnect* record, std::uint32_t* address);
std::uint32_t Network_ConnectSettings(NetworkSession session, NetworkConnect* record, std::uint32_t a, std::uint32_t b,
                                      std::uint32_t c);
std::uint32_t Network_SendMessage(NetworkSession session, const void* data, std::uint32_t length,
                                  NetworkConnect* record, std::int32_t* sent);
std::uint32_t Network_ReceiveMessage(NetworkSession session, void* buffer, std::uint32_t size, NetworkConnect* record,
                                     std::int32_t* received);
std::uint32_t Network_CloseConnect(NetworkSession session, NetworkConnect* record);
std::uint32_t Network_GetIPAddress(NetworkSession session);
std::uint32_t Network_JoinServer(NetworkSession session, NetworkConnect* record, std::uint32_t address,
                                 std::uint16_t port);
std::uint32_t Network_SearchForLanGames(NetworkSession session, void* results, std::uint32_t size, std::int32_t* count,
                                        std::uint32_t port);
