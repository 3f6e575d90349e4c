/*
 * Owns a signal connection and cuts it when the holder is destroyed or given another one; a move
 * hands it over still connected.
 */
#include "ScopedConnection.h"

#include <utility>

namespace SigC
{
ScopedConnection::ScopedConnection(ScopedConnection&& other) noexcept : m_connection(other.m_connection)
{
    // The moved-from holder must not cut the connection it handed over.
    other.m_connection = sigc::connection();
}

ScopedConnection& ScopedConnection::operator=(ScopedConnection&& other) noexcept
{
    // Without this check a self-move would disconnect and drop the connection it holds.
    if (this != &other)
    {
        *this = other.m_connection;
        other.m_connection = sigc::connection();
    }
    return *this;
}

ScopedConnection& ScopedConnection::operator=(const sigc::connection& connection)
{
    m_connection.disconnect();
    m_connection = connection;
    return *this;
}

ScopedConnection::~ScopedConnection()
{
    m_connection.disconnect();
}

void ScopedConnection::disconnect()
{
    m_connection.disconnect();
}
} // namespace SigC
