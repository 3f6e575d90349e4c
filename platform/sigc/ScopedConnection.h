#pragma once

#include <sigc++/connection.h>

#include <type_traits>

namespace SigC
{
// A connection owned by its holder: it is disconnected when the holder drops it, replaces it or dies,
// whatever the slot is bound to.
class ScopedConnection
{
public:
    ScopedConnection() = default;
    ScopedConnection(const sigc::connection& connection) : m_connection(connection) {}
    // What connect() returns converts to a connection; take it directly, as 1.x code assigns it.
    template <class T>
    requires std::is_constructible_v<sigc::connection, const T&> &&
        (!std::is_same_v<std::remove_cvref_t<T>, ScopedConnection>)ScopedConnection(const T& connected)
        : m_connection(connected)
    {
    }
    ScopedConnection(ScopedConnection&& other) noexcept;
    ScopedConnection& operator=(ScopedConnection&& other) noexcept;
    ScopedConnection& operator=(const sigc::connection& connection);
    template <class T>
    requires std::is_constructible_v<sigc::connection, const T&> &&
        (!std::is_same_v<std::remove_cvref_t<T>, ScopedConnection>)ScopedConnection&
        operator=(const T& connected)
    {
        return *this = sigc::connection(connected);
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection();

    void disconnect();
    bool connected() const { return m_connection.connected(); }

private:
    sigc::connection m_connection;
};
} // namespace SigC
