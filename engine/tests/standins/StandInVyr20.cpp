// An image library that only hands out its one client object for the tags it accepts.
#include "StandInLog.h"

#include <cstdint>

namespace
{
class CStandInClient
{
public:
    virtual ~CStandInClient() = default;
};

CStandInClient s_client;

__attribute__((destructor)) void Unloaded()
{
    StandInLog("unload", "Vyr20");
}
} // namespace

extern "C" __attribute__((visibility("default"))) int VyrInitialize(void** client, std::uint32_t tag)
{
    StandInLog("init", "Vyr20");
    if (!client || (tag != 0x30323032 && tag != 0x30323031 && tag != 0x30323030))
        return 0;
    *client = &s_client;
    return 1;
}
