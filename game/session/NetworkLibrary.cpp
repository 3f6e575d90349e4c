#include "NetworkLibrary.h"

#include "Network.h"

std::uint32_t CNetworkLibrary::Initialize()
{
    return Network_Initialize();
}

std::uint32_t CNetworkLibrary::InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, Session* session)
{
    return Network_InitializeCom(a, b, c, session);
}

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
