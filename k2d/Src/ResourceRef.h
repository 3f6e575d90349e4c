#pragma once

namespace NK2dLib
{
class CResource;

// Holds one count of a registered resource (or nothing); the registry is g_pNamedObjectRegistry.
class CResourceRef
{
public:
    CResourceRef() = default;
    // Takes over a count the caller already holds, as NamedObjectRegistry::Acquire gives one.
    explicit CResourceRef(CResource* acquired) : m_resource(acquired) {}
    CResourceRef(const CResourceRef& other);
    CResourceRef& operator=(const CResourceRef& other);
    ~CResourceRef();

    CResource* Get() const { return m_resource; }

private:
    CResource* m_resource = nullptr;
};
} // namespace NK2dLib
