/*
 * Declares the boundary between the session code and the network library, as an abstract interface
 * and the one class here that implements it. A caller holds an INetworkLibrary and gets a Session
 * from InitializeCom, which it then passes to the calls that work on that session. Data for a
 * single connection travels in a NetworkConnect that the caller names by pointer. Results come
 * back as 32-bit codes, with further values written through pointer parameters.
 */
#pragma once

#include <cstdint>

// A forward declaration is enough because the interface passes only pointers to it; code that
// reads its fields needs the full definition.
struct NetworkConnect;

// The calls the session makes of the network library. The session goes through this so that tests can
// see which calls a session makes; the program uses CNetworkLibrary, which calls the library itself.
class INetworkLibrary
{
public:
    using Session = void*;

    // Virtual, so that deleting an implementation through an INetworkLibrary pointer runs the
    // destructor of the derived class.
    virtual ~INetworkLibrary() = default;
    virtual std::uint32_t Initialize() = 0;
    // Session is a plain void*, so this Session* is a pointer to the caller's handle variable. The
    // compiler accepts any object pointer where a Session by value is expected, and will not catch
    // swapped arguments such as a NetworkConnect* in its place.
    virtual std::uint32_t InitializeCom(std::uint32_t a, std::uint32_t b, std::uint32_t c, Session* session) = 0;
    // The announcement is an untyped block, so its size must be given with it; UpdateInfoBlock
    // takes the same pair.
    virtual std::uint32_t StartGame(Session session, const void* announcement, std::uint32_t size,
                                    std::uint32_t gamePort, std::uint32_t searchPort) = 0;
    virtual std::uint32_t StartRequestListening(Session session) = 0;
    virtual std::uint32_t StopRequestListening(Session session) = 0;
    virtual std::uint32_t GetIPAddress(Session session) = 0;
    virtual std::uint32_t ShutdownCom(Session session) = 0;
    virtual std::uint32_t Shutdown() = 0;
    virtual std::uint32_t InitConnect(Session session, NetworkConnect* record) = 0;
    virtual std::uint32_t CheckForNewClients(Session session, NetworkConnect* record, std::uint32_t* address) = 0;
    virtual std::uint32_t ConnectSettings(Session session, NetworkConnect* record, std::uint32_t a, std::uint32_t b,
                                          std::uint32_t c) = 0;
    // The length is unsigned but the count reported through the pointer is signed; compare the two
    // only after checking the sign.
    virtual std::uint32_t SendMessage(Session session, const void* data, std::uint32_t length, NetworkConnect* record,
                                      std::int32_t* sent) = 0;
    virtual std::uint32_t ReceiveMessage(Session session, void* buffer, std::uint32_t size, NetworkConnect* record,
                                         std::int32_t* received) = 0;
    virtual std::uint32_t CloseConnect(Session session, NetworkConnect* record) = 0;
    virtual std::uint32_t UpdateInfoBlock(Session session, const void* announcement, std::uint32_t size) = 0;
    virtual std::uint32_t JoinServer(Session session, NetworkConnect* record, std::uint32_t address,
                                     std::uint16_t port) = 0;
    virtual std::uint32_t SearchForLanGames(Session session, void* results, std::uint32_t size, std::int32_t* count,
                                            std::uint32_t port) = 0;
};

// Has no data members, so any two objects of it behave alike. The override on each method makes
// the compiler reject a signature that drifts from the interface, which must therefore be changed
// in both classes and in the definitions together.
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
    std::uint32_t InitConnect(Session session, NetworkConnect* record) override;
    std::uint32_t CheckForNewClients(Session session, NetworkConnect* record, std::uint32_t* address) override;
    std::uint32_t ConnectSettings(Session session, NetworkConnect* record, std::uint32_t a, std::uint32_t b,
                                          std::uint32_t c) override;
    std::uint32_t SendMessage(Session session, const void* data, std::uint32_t length, NetworkConnect* record,
                                      std::int32_t* sent) override;
    std::uint32_t ReceiveMessage(Session session, void* buffer, std::uint32_t size, NetworkConnect* record,
                                         std::int32_t* received) override;
    std::uint32_t CloseConnect(Session session, NetworkConnect* record) override;
    std::uint32_t UpdateInfoBlock(Session session, const void* announcement, std::uint32_t size) override;
    std::uint32_t JoinServer(Session session, NetworkConnect* record, std::uint32_t address,
                                     std::uint16_t port) override;
    std::uint32_t SearchForLanGames(Session session, void* results, std::uint32_t size, std::int32_t* count,
                                            std::uint32_t port) override;
};
