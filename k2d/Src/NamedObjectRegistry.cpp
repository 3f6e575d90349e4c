/*
 * Resources are shared by name: a request either adds a count to the object already registered or
 * registers and loads the one passed in. An object may stand under several names but has a single
 * count for them all, so entries and objects have to be cleaned up separately. When the count
 * falls to 0, Release unloads the object and drops its names, while deletion is left to the
 * caller, as in ReleaseRef.
 */
#include "NamedObjectRegistry.h"

#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "HashName.h"
#include "Resource.h"
#include "ResourceRef.h"

#include <cstring>
#include <set>

namespace NK2dLib
{
NamedObjectRegistry::~NamedObjectRegistry()
{
    std::set<CResource*> gone;
    for (auto& [key, object] : m_entries)
    {
        // An object with two names turns up twice; the second time its pointer is already deleted
        // and may only be compared, not followed.
        if (!gone.insert(object).second)
            continue;
        object->Unload();
        delete object;
    }
    m_entries.clear();
}

CResource* NamedObjectRegistry::Acquire(CResource* object, const char* name, std::uint32_t parameter)
{
    const std::string wanted = name ? name : "";
    const Key key{HashName(name), wanted};
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
    {
        CResource* registered = found->second;
        ++registered->m_refCount;
        // An object that stands under another name is still in use there.
        if (object && object != registered && object->m_refCount == 0)
            delete object;
        return registered;
    }
    if (!object)
        return nullptr;

    if (!m_entries.emplace(key, object).second)
        throw CExceptionHashValCollision();
    if (object->m_refCount > 0)
    {
        // Already loaded under another name: the new name is another way to reach it.
        ++object->m_refCount;
        return object;
    }
    // The object records only its first name, cut to kNameSize - 1 characters; the map key keeps
    // the whole name.
    std::strncpy(object->m_name, wanted.c_str(), CResource::kNameSize - 1);
    object->m_name[CResource::kNameSize - 1] = '\0';
    // Entry and count stand before Load runs, so a request for the same name from within the load
    // finds this object.
    object->m_refCount = 1;

    // A resource that did not load must not be found later as if it had.
    const auto forget = [&]
    {
        m_entries.erase(key);
        object->m_refCount = 0;
        delete object;
    };
    bool loaded = false;
    try
    {
        loaded = object->Load(name, parameter);
    }
    catch (...)
    {
        forget();
        throw;
    }
    if (!loaded)
    {
        forget();
        throw CExceptionResNotAdded(name);
    }
    return object;
}

CResource* NamedObjectRegistry::Find(const char* name) const
{
    const auto found = m_entries.find(Key{HashName(name), name ? name : ""});
    return found == m_entries.end() ? nullptr : found->second;
}

std::uint32_t NamedObjectRegistry::AddRef(CResource* object)
{
    if (!object)
        return 0;
    return ++object->m_refCount;
}

std::uint32_t NamedObjectRegistry::Release(CResource* object)
{
    if (!object || object->m_refCount == 0)
        return 0;
    if (--object->m_refCount != 0)
        return object->m_refCount;
    object->Unload();
    // The whole map is searched because the object does not know its later names. With two names
    // and a count of 2, the first Release leaves both entries, the second removes both.
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (it->second == object)
            it = m_entries.erase(it);
        else
            ++it;
    }
    return 0;
}

void NamedObjectRegistry::ReleaseRef(CResourceRef& handle)
{
    CResource* object = handle.Get();
    if (object && Release(object) == 0)
        delete object;
}
} // namespace NK2dLib
