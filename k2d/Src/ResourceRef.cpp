#include "ResourceRef.h"

#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "Resource.h"

namespace NK2dLib
{
CResourceRef::CResourceRef(const CResourceRef& other) : m_resource(other.m_resource)
{
    if (g_pNamedObjectRegistry)
        g_pNamedObjectRegistry->AddRef(m_resource);
}

CResourceRef& CResourceRef::operator=(const CResourceRef& other)
{
    if (other.m_resource == m_resource)
        return *this;
    if (g_pNamedObjectRegistry)
    {
        g_pNamedObjectRegistry->ReleaseRef(*this);
        g_pNamedObjectRegistry->AddRef(other.m_resource);
    }
    m_resource = other.m_resource;
    return *this;
}

CResourceRef::~CResourceRef()
{
    // Without the registry the library is down, and the registry took its resources with it.
    if (g_pNamedObjectRegistry)
        g_pNamedObjectRegistry->ReleaseRef(*this);
}
} // namespace NK2dLib
