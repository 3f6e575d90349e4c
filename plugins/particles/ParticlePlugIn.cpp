/*
 * Keeps the plug-in's process-wide state in function-local statics and makes its particle pools.
 * CreateUniquePool asks the resource manager for a pool by type id, which relies on
 * CreateDynamicPool having been registered under that id by EnterExtension. Errors raised here go
 * through Throw, as exceptions thrown by pointer.
 */
#include "ParticlePlugIn.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "Particle.h"
#include "ParticleCreationRecords.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcPdaParticlePool.h"

#include <cstdio>

namespace
{
constexpr const char* kPlugInSource = "GanParticleSystem.cpp";
} // namespace

namespace NParticleSystem
{
SEngineLinks& EngineLinks()
{
    static SEngineLinks links;
    return links;
}

CResrcManager& ResrcManager()
{
    if (!EngineLinks().resrcManager)
        Throw(NGantrova::NULL_POINTER_USAGE, kPlugInSource, __LINE__, "No resource manager\n");
    return *EngineLinks().resrcManager;
}

CWorldManager& WorldManager()
{
    if (!EngineLinks().worldManager)
        Throw(NGantrova::NULL_POINTER_USAGE, kPlugInSource, __LINE__, "No world manager\n");
    return *EngineLinks().worldManager;
}

// Ownership of the exception passes to whoever catches it: a handler either throws it on or calls
// Delete on it. A null info is not allowed, as it goes straight into the stream.
void Throw(unsigned id, const char* source, unsigned line, const char* info)
{
    auto* error = new CGenericException(id, source, line);
    error->InfoStream() << info;
    throw error;
}

unsigned& UniquePoolCounter()
{
    static unsigned counter = 0;
    return counter;
}

CParticleRandom& Random()
{
    static CParticleRandom random;
    return random;
}

CResrcDynamicParticlePool* CreateUniquePool(unsigned capacity, unsigned stride, unsigned layout)
{
    char name[32];
    // The first pool is "UniquePool0". The counter moves on even when GetResource throws, so a
    // failed name is not tried again. Ten letters and at most eleven characters of number fit the
    // 32 bytes.
    std::snprintf(name, sizeof name, "UniquePool%d", static_cast<int>(UniquePoolCounter()++));
    NGantrova::SCreateDynamicParticlePool record{capacity, stride, layout};
    return static_cast<CResrcDynamicParticlePool*>(
        ResrcManager().GetResource(name, CResrcDynamicParticlePool::kTypeId, &record, false));
}

CBaseResrc* CreateDynamicPool(ArchiveHandle, const char* name, void* parameters)
{
    if (!parameters)
        Throw(NGantrova::NULL_POINTER_USAGE, kPlugInSource, __LINE__);
    // The layout's upper bound is tested before its size, so Bytes is not asked about a layout
    // above the highest.
    const auto& record = *static_cast<const NGantrova::SCreateDynamicParticlePool*>(parameters);
    // Every reader of a record takes the layout's bytes, so a shorter record would be read past its end.
    if (record.layout > NParticleLayout::kHighest || record.stride < NParticleLayout::Bytes(record.layout))
        Throw(NGantrova::INVALIDPARAM, kPlugInSource, __LINE__, "Particle record too small for its layout\n");
    return new CResrcDynamicParticlePool(name, record.count, record.stride, record.layout);
}

CBaseResrc* CreatePdaPool(ArchiveHandle archive, const char* name, void*)
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(archive, name, &data, &size);
    // Nothing was mapped, so there is nothing to give back, and the caller gets null instead of an
    // exception.
    if (!mapped)
        return nullptr;
    // The resource manager gives this mapping back when the pool goes, as the pool's name is its text.
    auto* pool = new CResrcPdaParticlePool(mapped, archive);
    try
    {
        pool->Ping();
    }
    catch (...)
    {
        // The pool goes before the mapping because its name points into the mapped text. On this
        // path the manager never receives the pool, so both are cleaned up here.
        delete pool;
        arc_ReleaseMemMapped(archive, mapped);
        throw;
    }
    return pool;
}

CBaseResrc* CreateBasePool(ArchiveHandle, const char*, void*)
{
    Throw(NGantrova::INVALID_OPERATION, kPlugInSource, __LINE__,
          "This resource type must not be constructed directly\n");
}
} // namespace NParticleSystem
