#pragma once

#include "ExtensionInfo.h"
#include "ParticleRandom.h"
#include "ResrcManager.h"

#include <cstdint>

class CResrcDynamicParticlePool;

// The particle plug-in's copies of the engine's objects (the engine owns them) and its own process-wide state.
namespace NParticleSystem
{
using SEngineLinks = SExtensionLinks;

SEngineLinks& EngineLinks();

// The links' resource and world managers; NULL_POINTER_USAGE while the plug-in has none.
CResrcManager& ResrcManager();
CWorldManager& WorldManager();

// The counter behind the names of the renderers' own pools.
unsigned& UniquePoolCounter();
// The generator all emitters share.
CParticleRandom& Random();
// A new dynamic pool of its own under the next "UniquePool%d" name, with one reference for the caller.
CResrcDynamicParticlePool* CreateUniquePool(unsigned capacity, unsigned stride, unsigned layout);

// Type 201: a pool of the record's count, stride and layout; NULL_POINTER_USAGE without a record, INVALIDPARAM
// for a layout above 3 or a stride below the layout's bytes.
CBaseResrc* CreateDynamicPool(ArchiveHandle archive, const char* name, void* parameters);
// Type 202: the pool of the archive's PDA file; null when the archive does not hold it.
CBaseResrc* CreatePdaPool(ArchiveHandle archive, const char* name, void* parameters);
// Type 18: never; INVALID_OPERATION.
CBaseResrc* CreateBasePool(ArchiveHandle archive, const char* name, void* parameters);

// An engine exception of the id and info text, thrown from the source and line.
[[noreturn]] void Throw(unsigned id, const char* source, unsigned line, const char* info = "");
} // namespace NParticleSystem

struct SExtensionInfo;
namespace NGantrova
{
class IDeviceResetListener;
}

namespace NParticleSystem
{
// The plug-in's entry: the engine's objects kept, the object classes entered into the world manager's tables,
// the pool types into the resource manager and the listener into the graphics object. False for an engine of
// another version (after a message box) or no info block.
bool EnterExtension(SExtensionInfo* info);
void ExitExtension();
// The one listener that rebuilds the renderers' vertex programs with the device.
NGantrova::IDeviceResetListener& DeviceResetListener();
} // namespace NParticleSystem
