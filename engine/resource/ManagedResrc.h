#pragma once

#include "BaseResrc.h"

// A resource holding device memory of one memory type; the manager suspends the least recently used
// ones when a budget is exceeded, and their next Ping brings them back.
//
// The rules are kept here once for every kind: Ping stores the manager's time as the last use and, while
// flag 1 is set, makes the device objects again, registers their size and clears the flag; Suspend frees
// them, registers a size of 0 and sets the flag. A kind supplies only the making and the freeing.
class CManagedResrc : public CBaseResrc
{
public:
    CManagedResrc(const char* name, unsigned memoryType, unsigned flags);
    ~CManagedResrc() override;

    void Ping() override;
    virtual int HasFlag2() const;
    virtual unsigned MemorySize() const;
    virtual void Suspend();

    unsigned LastUse() const { return m_lastUse; }
    unsigned MemoryType() const { return m_memoryType; }

    // A resource whose memory is locked or in use by an open drawing block is pinned: eviction passes over
    // it, so the budget is exceeded for a while rather than memory freed under its user. Pins nest.
    void Pin() { ++m_pins; }
    void Unpin()
    {
        if (m_pins > 0)
            --m_pins;
    }
    bool IsPinned() const { return m_pins > 0; }

protected:
    // Makes the device objects and gives their size in bytes (0 for memory the budget does not count).
    virtual unsigned MakeDeviceObjects() = 0;
    virtual void FreeDeviceObjects() = 0;
    void SetMemorySize(unsigned bytes);

private:
    unsigned m_memorySize = 0;
    unsigned m_lastUse = 0;
    unsigned m_memoryType;
    unsigned m_pins = 0;
};

// Pins a resource for a scope: a lock, a drawing block.
class CResrcPin
{
public:
    CResrcPin() = default;
    explicit CResrcPin(CManagedResrc* resource) : m_resource(resource)
    {
        if (m_resource)
            m_resource->Pin();
    }
    ~CResrcPin() { Drop(); }
    CResrcPin(const CResrcPin&) = delete;
    CResrcPin& operator=(const CResrcPin&) = delete;

    void Hold(CManagedResrc* resource)
    {
        Drop();
        m_resource = resource;
        if (m_resource)
            m_resource->Pin();
    }
    void Drop()
    {
        if (m_resource)
            m_resource->Unpin();
        m_resource = nullptr;
    }

private:
    CManagedResrc* m_resource = nullptr;
};
