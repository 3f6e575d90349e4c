#pragma once

#include "Clock.h"

namespace NWin32
{
// The monotonic clock of the system (milliseconds since boot, like the Windows tick count).
class CRealClock : public IClock
{
public:
    DWORD Milliseconds() override;
    void Sleep(DWORD milliseconds) override;
};
} // namespace NWin32
