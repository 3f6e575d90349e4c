#pragma once

#include <cstdint>

// The calls the session makes of the network library. The session goes through this so that tests can
// see which calls a session makes; the program uses CNetworkLibrary, which calls the library itself.
class INetworkLibrary
{
public:
    using Session = void*;

    virtual ~INetworkLibrary() = default;
    virtual std::uint32_t Initialize() = 0;
    virtual std::uint32_t InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, Session* session) = 0;
    virtual std::uint32_t StartGame(Session session, const void* announcement, std::uint32_t size,
                                    std::uint32_t gamePort, std::uint32_t searchPort) = 0;
    virtual std::uint32_t StartRequestListening(Session session) = 0;
    virtual std::uint32_t StopRequestListening(Session session) = 0;
    virtual std::uint32_t GetIPAddress(Session session) = 0;
    virtual std::uint32_t ShutdownCom(Session session) = 0;
    virtual std::uint32_t Shutdown() = 0;
};

class CNetworkLibrary : public INetworkLibrary
{
public:
    std::uint32_t Initialize() override;
    std::uint32_t InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, Session* session) override;
    std::uint32_t StartGame(Session session, const void* announcement, std::uint32_t size, std::uint32_t gamePort,
                            std::uint32_t searchPort) override;
    std::uint32_t StartRequestListening(Session session) override;
    std::uint32_t StopRequestListening(Session session) override;
    std::uint32_t GetIPAddress(Session session) override;
    std::uint32_t ShutdownCom(Session session) override;
    std::uint32_t Shutdown() override;
};
