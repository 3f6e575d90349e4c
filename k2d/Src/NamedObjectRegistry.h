#pragma once

#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace NK2dLib
{
class CResource;
class CResourceRef;

// The one registry of shared, reference-counted resources, keyed by the hash of their names and the names
// themselves: two names that share a hash are two entries, each with its own resource.
class NamedObjectRegistry
{
public:
    NamedObjectRegistry() = default;
    // Unloads and destroys every resource still registered, each once.
    virtual ~NamedObjectRegistry();

    NamedObjectRegistry(const NamedObjectRegistry&) = delete;
    NamedObjectRegistry& operator=(const NamedObjectRegistry&) = delete;

    // The resource registered under the name, with one more count; a passed object other than it is
    // destroyed unless it is registered itself. Without an entry: null when no object is passed; otherwise the object
    // is registered with a count of 1 and loaded. A failed load unregisters and destroys it and throws
    // CExceptionResNotAdded. An insertion that the map refuses throws CExceptionHashValCollision, and the passed
    // object stays the caller's. An object already registered under another name gains this one as well. It does
    // not look at kinds: what it hands out may be any resource.
    CResource* Acquire(CResource* object, const char* name, std::uint32_t parameter);
    // The T registered under the name with one more count, or else a new T registered and loaded as Acquire does.
    // The names are file names shared by every kind of resource: a resource under the name that is no T is refused
    // with CExceptionResNotAdded, as a file that does not load is, and keeps its count.
    template <class T> T* AcquireAs(const char* name, std::uint32_t parameter)
    {
        if (CResource* found = Find(name))
        {
            T* typed = dynamic_cast<T*>(found);
            if (!typed)
                throw CExceptionResNotAdded(name);
            AddRef(found);
            return typed;
        }
        T* made = new T;
        try
        {
            return static_cast<T*>(Acquire(made, name, parameter));
        }
        catch (const CExceptionHashValCollision&)
        {
            delete made;
            throw;
        }
    }
    // The new count; 0 for null.
    std::uint32_t AddRef(CResource* object);
    // The count left; at 0 the resource is unloaded and loses all its names, and the caller destroys it.
    std::uint32_t Release(CResource* object);
    // Releases the handle's resource and destroys it at 0; the handle keeps its pointer.
    void ReleaseRef(CResourceRef& handle);

private:
    // The resource under the name, its count untouched; null without one.
    CResource* Find(const char* name) const;

    // The hash first, so that the entries keep the hash order; the name tells equal hashes apart.
    using Key = std::pair<std::uint32_t, std::string>;

    std::map<Key, CResource*> m_entries;
};
} // namespace NK2dLib
