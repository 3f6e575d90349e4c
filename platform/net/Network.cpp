#include "Network.h"

#include <enet/enet.h>

#include <cstdio>

namespace
{
bool g_initialized = false;

std::uint32_t NotBuilt(const char* call)
{
    std::fprintf(stderr, "platform/net: %s is not built yet (network sessions arrive with the network thread)\n", call);
    return NETWORK_ERROR_NOT_BUILT;
}
} // namespace

std::uint32_t Network_Initialize()
{
    if (g_initialized)
        return 1;
    if (enet_initialize() != 0)
        return NETWORK_ERROR_INIT_FAILED;
    g_initialized = true;
    return 1;
}

std::uint32_t Network_Shutdown()
{
    if (g_initialized)
    {
        enet_deinitialize();
        g_initialized = false;
    }
    return 1;
}

bool Network_IsInitialized()
{
    return g_initialized;
}

std::uint32_t Network_InitializeCom(std::uint32_t, std::uint32_t, std::uint32_t, NetworkSession* session)
{
    if (session)
        *session = nullptr;
    return NotBuilt("Network_InitializeCom");
}

std::uint32_t Network_ShutdownCom(NetworkSession)
{
    return NotBuilt("Network_ShutdownCom");
}

std::uint32_t Network_StartGame(NetworkSession, const void*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return NotBuilt("Network_StartGame");
}

std::uint32_t Network_UpdateInfoBlock(NetworkSession, const void*, std::uint32_t)
{
    return NotBuilt("Network_UpdateInfoBlock");
}

std::uint32_t Network_StartRequestListening(NetworkSession)
{
    return NotBuilt("Network_StartRequestListening");
}

std::uint32_t Network_StopRequestListening(NetworkSession)
{
    return NotBuilt("Network_StopRequestListening");
}

std::uint32_t Network_InitConnect(NetworkSession, NetworkConnect*)
{
    return NotBuilt("Network_InitConnect");
}

std::uint32_t Network_CheckForNewClients(NetworkSession, NetworkConnect*, std::uint32_t* address)
{
    if (address)
        *address = 0;
    return NotBuilt("Network_CheckForNewClients");
}

std::uint32_t Network_ConnectSettings(NetworkSession, NetworkConnect*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    return NotBuilt("Network_ConnectSettings");
}

std::uint32_t Network_SendMessage(NetworkSession, const void*, std::uint32_t, NetworkConnect*, std::int32_t* sent)
{
    if (sent)
        *sent = 0;
    return NotBuilt("Network_SendMessage");
}

std::uint32_t Network_ReceiveMessage(NetworkSession, void*, std::uint32_t, NetworkConnect*, std::int32_t* received)
{
    if (received)
        *received = 0;
    return NotBuilt("Network_ReceiveMessage");
}

std::uint32_t Network_CloseConnect(NetworkSession, NetworkConnect*)
{
    return NotBuilt("Network_CloseConnect");
}

std::uint32_t Network_GetIPAddress(NetworkSession)
{
    NotBuilt("Network_GetIPAddress");
    return 0;
}

std::uint32_t Network_JoinServer(NetworkSession, NetworkConnect*, std::uint32_t, std::uint16_t)
{
    return NotBuilt("Network_JoinServer");
}

std::uint32_t Network_SearchForLanGames(NetworkSession, void*, std::uint32_t, std::int32_t* count, std::uint32_t)
{
    if (count)
        *count = 0;
    return NotBuilt("Network_SearchForLanGames");
}
