#pragma once

#include "Float.h"
#include "ObjectLink.h"

#include <vector>

// One client of one level: the state it is switched to and, for a resource-based client, its detail factor. A
// client that ends reads as null and is passed over.
struct SLODClient
{
    CObjectLink<IBaseObject> object;
    unsigned char active = 0;
    CFloat detail = 0.0f;
};

// One level of a level-of-detail selector: the distance from which automatic selection reaches it and the
// clients it switches. The client objects are shared by copies, not owned.
class CLODDesc
{
public:
    virtual ~CLODDesc() = default;

    virtual void AddClient(const SLODClient& client) { m_clients.push_back(client); }
    // No range check.
    virtual SLODClient& Client(unsigned index) { return m_clients[index]; }
    virtual const SLODClient& Client(unsigned index) const { return m_clients[index]; }
    virtual unsigned ClientNumber() const { return static_cast<unsigned>(m_clients.size()); }
    virtual void Distance(CFloat distance) { m_distance = distance; }
    virtual CFloat Distance() const { return m_distance; }
    // The first record of the object; the others keep their order.
    virtual void RemoveClient(IBaseObject* const& object);

private:
    std::vector<SLODClient> m_clients;
    CFloat m_distance = 0.0f;
};
