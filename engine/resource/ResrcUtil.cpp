/*
 * Maps resource files from the archive and checks them for the container magic; a mapping is given
 * back under the name that arc_CreateMemMapped returned, not the one asked for.
 */
#include "ResrcUtil.h"

#include "ResrcManager.h"

#include <cstring>

bool ResourceHeaderIsVyr(const void* data)
{
    return data && std::memcmp(data, "VYRRES2.00", 10) == 0;
}

CResrcFileMapping::CResrcFileMapping(const char* name) : m_archive(CResrcManager::EngineManager()->Archive())
{
    m_name = arc_CreateMemMapped(m_archive, name, &m_data, &m_size);
}

CResrcFileMapping::~CResrcFileMapping()
{
    if (m_name)
        arc_ReleaseMemMapped(m_archive, m_name);
}

const char* MapVyrContainer(ArcContainer* archive, const char* name)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    // The size is tested first because the comparison reads 10 bytes.
    if (mapped && (size < 10 || !ResourceHeaderIsVyr(data)))
    {
        arc_ReleaseMemMapped(archive, mapped);
        return nullptr;
    }
    return mapped;
}
