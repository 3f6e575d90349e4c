#pragma once

#include "Archiver.h"

#include <cstdint>

// Small helpers of the readers of packed resource data.

inline const unsigned char*& SkipBytes(const unsigned char*& data, unsigned count)
{
    data += count;
    return data;
}

inline unsigned PadTo16(unsigned size)
{
    return (16u - size % 16u) % 16u;
}

// Whether a memory image starts with the image library's container magic.
bool ResourceHeaderIsVyr(const void* data);

// A resource's file mapped from the engine's archive while this lives, given back on every way out.
class CResrcFileMapping
{
public:
    explicit CResrcFileMapping(const char* name);
    ~CResrcFileMapping();
    CResrcFileMapping(const CResrcFileMapping&) = delete;
    CResrcFileMapping& operator=(const CResrcFileMapping&) = delete;

    const void* Data() const { return m_data; }
    std::uint32_t Size() const { return m_size; }

private:
    ArcContainer* m_archive;
    const char* m_name = nullptr;
    const void* m_data = nullptr;
    std::uint32_t m_size = 0;
};

namespace NMappedResrc
{
// A resource creator's common part: make(mapped name, image, size) builds the resource over the archive's memory
// image of the file, which the resource keeps by that name; null when the archive has no such file. When make
// throws, the image goes back to the archive.
template <class TMake>
auto Create(ArcContainer* archive, const char* name, TMake make) -> decltype(make(name, nullptr, std::uint32_t{}))
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    if (!mapped)
        return nullptr;
    try
    {
        return make(mapped, data, size);
    }
    catch (...)
    {
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
}
} // namespace NMappedResrc

// For the creators of resources read from ".vyr" containers: the mapped name that the new resource keeps,
// or null, with nothing left mapped, when the file is missing or holds no container.
const char* MapVyrContainer(ArcContainer* archive, const char* name);
