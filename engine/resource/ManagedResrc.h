#pragma once

#include "BaseResrc.h"

// A resource holding device memory of one memory type; the manager suspends the least recently used
// ones when a budget is exceeded, and their next Ping brings them back.
class CManagedResrc : public CBaseResrc
{
public:
    CManagedResrc(const char* name, unsigned memoryType, unsigned flags);
    ~CManagedResrc() override;

    virtual int HasFlag2() const;
    virtual unsigned MemorySize() const;
    virtual void Suspend() = 0;

    unsigned LastUse() const { return m_lastUse; }
    unsigned MemoryType() const { return m_memoryType; }

protected:
    void SetMemorySize(unsigned bytes);
    void SetLastUse(unsigned ms) { m_lastUse = ms; }

private:
    unsigned m_memorySize = 0;
    unsigned m_lastUse = 0;
    unsigned m_memoryType;
};
