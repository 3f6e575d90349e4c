/*
 * Switches resources between suspended and resident, keeping the engine manager's list in step
 * with their memory size. Ping and Suspend both go through SetMemorySize, and each step copes with
 * there being no manager.
 */
#include "ManagedResrc.h"

#include "ResrcManager.h"

// Every managed resource starts suspended: it has made no device objects yet.
CManagedResrc::CManagedResrc(const char* name, unsigned memoryType, unsigned flags)
    : CBaseResrc(name, flags | FLAG_SUSPENDED), m_memoryType(memoryType)
{
}

// A resident resource must never stay listed after it is gone.
CManagedResrc::~CManagedResrc()
{
    if (m_memorySize != 0)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->UnregisterResident(this);
}

void CManagedResrc::Ping()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    // Stored before the early return, so resident resources also count as recently used.
    m_lastUse = manager ? manager->TimeMs() : 0;
    if (!_IsSuspended())
        return;
    // If this throws, the flag is still set and the next Ping tries again.
    const unsigned bytes = MakeDeviceObjects();
    ClearFlag(FLAG_SUSPENDED);
    SetMemorySize(bytes);
}

void CManagedResrc::Suspend()
{
    FreeDeviceObjects();
    SetMemorySize(0);
    SetFlag(FLAG_SUSPENDED);
}

int CManagedResrc::HasFlag2() const
{
    return (Flags() & FLAG_2) != 0;
}

unsigned CManagedResrc::MemorySize() const
{
    return m_memorySize;
}

void CManagedResrc::SetMemorySize(unsigned bytes)
{
    CResrcManager* manager = CResrcManager::EngineManager();
    // Unregisters while the old size is still stored, so the manager never sees the new size on
    // the old entry.
    if (m_memorySize != 0 && manager)
        manager->UnregisterResident(this);
    m_memorySize = bytes;
    if (bytes != 0 && manager)
        manager->RegisterResident(this);
}
