#pragma once

#include "SigC.h"

#include <cstdint>

namespace NK2dLib
{
// The base of the library's keyboard and mouse handlers. The first one initialised creates the library's
// shared DirectInput 8 object; no device is ever opened through it.
class CDirectInput : public virtual SigC::Object
{
public:
    CDirectInput() = default;
    virtual ~CDirectInput() = default;

    // True when the library holds its DirectInput 8 object (made here when it does not exist yet). A failed
    // creation has shown the "DXError" box and gives false.
    virtual bool Initialize(std::uintptr_t target);
    virtual void Shutdown() {}
    virtual bool SetTarget(std::uintptr_t target);

    std::uintptr_t GetTarget() const { return m_target; }

protected:
    std::uintptr_t m_target = 0;
};
} // namespace NK2dLib
