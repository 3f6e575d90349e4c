#pragma once

#include <cstdint>

namespace NK2dLib
{
class NamedObjectRegistry;

// Base of the library's file-backed resources, shared by name through NamedObjectRegistry.
// Only the registry changes the count; the caller that gets 0 back from a release destroys the object.
class CResource
{
public:
    static constexpr unsigned kNameSize = 512;

    CResource() = default;
    virtual ~CResource() = default;

    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;

    // Builds the resource from the named file; false when that fails.
    virtual bool Load(const char* name, std::uint32_t parameter) = 0;
    virtual bool Reserved(std::uint32_t value);
    // Frees what Load built.
    virtual void Unload() = 0;

    // The name it was registered under, cut to 511 characters.
    const char* GetName() const { return m_name; }
    std::uint32_t GetRefCount() const { return m_refCount; }

private:
    friend class NamedObjectRegistry;

    std::uint32_t m_refCount = 0;
    char m_name[kNameSize] = {};
};
} // namespace NK2dLib
