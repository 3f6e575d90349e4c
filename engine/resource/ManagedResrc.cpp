#include "ManagedResrc.h"

#include "ResrcManager.h"

CManagedResrc::CManagedResrc(const char* name, unsigned memoryType, unsigned flags)
    : CBaseResrc(name, flags), m_memoryType(memoryType)
{
}

// A resident resource must never stay listed after it is gone.
CManagedResrc::~CManagedResrc()
{
    if (m_memorySize != 0)
        if (CResrcManager* manager = CResrcManager::EngineManager())
            manager->UnregisterResident(this);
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
    if (m_memorySize != 0 && manager)
        manager->UnregisterResident(this);
    m_memorySize = bytes;
    if (bytes != 0 && manager)
        manager->RegisterResident(this);
}
