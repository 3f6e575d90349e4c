// A font library that only hands out a factory with the free second word the engine writes to.
#include "StandInLog.h"

#include <cstdint>

namespace
{
class CStandInFactory
{
public:
    virtual ~CStandInFactory() = default;
    void* loaderWord = nullptr;
};

CStandInFactory s_factory;

__attribute__((destructor)) void Unloaded()
{
    StandInLog("unload", "GanType");
}
} // namespace

extern "C" __attribute__((visibility("default"))) int Initialize(void** factory, std::uint32_t tag)
{
    StandInLog("init", "GanType");
    if (tag != 0x30313033 || !factory)
        return 0;
    *factory = &s_factory;
    return 1;
}
