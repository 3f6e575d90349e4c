/*
 * Keeps a resource's flags, count, type id and name, the name being borrowed or, under
 * FLAG_OWNS_NAME, a heap string freed with the object. The virtual getters answer through
 * non-virtual underscore twins, which bypass overrides.
 */
#include "BaseResrc.h"

#include <cstdlib>
#include <cstring>

CBaseResrc::CBaseResrc(const char* name, unsigned flags) : m_flags(flags), m_name(name) {}

// A copy of a resource that owns its name gets a name of its own; sharing the buffer would free it twice.
CBaseResrc::CBaseResrc(const CBaseResrc& other)
    : m_flags(other.m_flags), m_refCount(other.m_refCount), m_name(nullptr), m_typeId(other.m_typeId)
{
    AdoptName(other);
}

CBaseResrc& CBaseResrc::operator=(const CBaseResrc& other)
{
    // Self-assignment would free the name and then duplicate the freed text.
    if (this == &other)
        return *this;
    // Must test the old flags, before they are overwritten, because they tell whether the old name
    // is ours to free.
    if (m_flags & FLAG_OWNS_NAME)
        std::free(const_cast<char*>(m_name));
    m_flags = other.m_flags;
    m_refCount = other.m_refCount;
    m_typeId = other.m_typeId;
    AdoptName(other);
    return *this;
}

void CBaseResrc::AdoptName(const CBaseResrc& other)
{
    if ((other.m_flags & FLAG_OWNS_NAME) && other.m_name)
        m_name = strdup(other.m_name);
    else
        m_name = other.m_name;
}

CBaseResrc::~CBaseResrc()
{
    if (m_flags & FLAG_OWNS_NAME)
        std::free(const_cast<char*>(m_name));
}

unsigned CBaseResrc::Flags() const
{
    return _Flags();
}

int CBaseResrc::IsSuspended() const
{
    return _IsSuspended();
}

const char* CBaseResrc::ResrcName() const
{
    return _ResrcName();
}

void CBaseResrc::Ping() {}

unsigned CBaseResrc::RefCount() const
{
    return _RefCount();
}
