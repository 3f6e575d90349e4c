/*
 * Forwards each CNetworkLibrary method to the Network_ function of the same name, with the
 * arguments in the same order and the result handed back unchanged. No method checks, converts or
 * stores anything, so the class holds no session itself: the caller keeps the handle and passes it
 * to each call that takes one. Error handling and call order are therefore also the caller's
 * business.
 */
#include "NetworkLibrary.h"

#include "Network.h"

std::uint32_t CNetworkLibrary::Initialize()
{
    return Network_Initialize();
}

// Here the session goes through as a pointer, so the library can write the handle into the
// caller's variable; the later calls take it by value.
std::uint32_t CNetworkLibrary::InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, Session* session)
{
    return Network_InitializeCom(a, b, c, session);
}

// Both ports pass as 32-bit values in the byte order the caller gave; nothing is swapped here.
std::uint32_t CNetworkLibrary::StartGame(Session session, const void* announcement, std::uint32_t size,
                                         std::uint32_t gamePort, std::uint32_t searchPort)
{
    return Network_StartGame(session, announcement, size, gamePort, searchPort);
}

std::uint32_t CNetworkLibrary::StartRequestListening(Session session)
{
    return Network_StartRequestListening(session);
}

std::uint32_t CNetworkLibrary::StopRequestListening(Session session)
{
    return Network_StopRequestListening(session);
}

std::uint32_t CNetworkLibrary::GetIPAddress(Session session)
{
    return Network_GetIPAddress(session);
}

std::uint32_t CNetworkLibrary::ShutdownCom(Session session)
{
    return Network_ShutdownCom(session);
}

std::uint32_t CNetworkLibrary::Shutdown()
{
    return Network_Shutdown();
}

std::uint32_t CNetworkLibrary::InitConnect(Session session, NetworkConnect* record)
{
    return Network_InitConnect(session, record);
}

std::uint32_t CNetworkLibrary::CheckForNewClients(Session session, NetworkConnect* record, std::uint32_t* address)
{
    return Network_CheckForNewClients(session, record, address);
}

std::uint32_t CNetworkLibrary::ConnectSettings(Session session, NetworkConnect* record, std::uint32_t a,
                                               std::uint32_t b, std::uint32_t c)
{
    return Network_ConnectSettings(session, record, a, b, c);
}

// The signed count goes through the pointer and is separate from the unsigned result code, so a
// caller has two values to look at.
std::uint32_t CNetworkLibrary::SendMessage(Session session, const void* data, std::uint32_t length,
                                           NetworkConnect* record, std::int32_t* sent)
{
    return Network_SendMessage(session, data, length, record, sent);
}

std::uint32_t CNetworkLibrary::ReceiveMessage(Session session, void* buffer, std::uint32_t size,
                                              NetworkConnect* record, std::int32_t* received)
{
    return Network_ReceiveMessage(session, buffer, size, record, received);
}

std::uint32_t CNetworkLibrary::CloseConnect(Session session, NetworkConnect* record)
{
    return Network_CloseConnect(session, record);
}

std::uint32_t CNetworkLibrary::UpdateInfoBlock(Session session, const void* announcement, std::uint32_t size)
{
    return Network_UpdateInfoBlock(session, announcement, size);
}

// The port is 16 bits wide here, unlike the 32-bit ports of StartGame and SearchForLanGames.
std::uint32_t CNetworkLibrary::JoinServer(Session session, NetworkConnect* record, std::uint32_t address,
                                          std::uint16_t port)
{
    return Network_JoinServer(session, record, address, port);
}

std::uint32_t CNetworkLibrary::SearchForLanGames(Session session, void* results, std::uint32_t size,
                                                 std::int32_t* count, std::uint32_t port)
{
    return Network_SearchForLanGames(session, results, size, count, port);
}
