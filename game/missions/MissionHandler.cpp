#include "MissionHandler.h"

namespace
{
MissionHandler* s_current = nullptr;
} // namespace

MissionHandler& MissionHandler::Get()
{
    static MissionHandler s_handler;
    return s_current != nullptr ? *s_current : s_handler;
}

void MissionHandler::SetInstance(MissionHandler* handler)
{
    s_current = handler;
}

std::uint32_t MissionHandler::SendEvent(std::uint16_t instance, const MissionEvent& /*event*/)
{
    // No instance table is loaded in this build: every slot lies outside it, and such an event has no effect.
    static_cast<void>(instance);
    return 0;
}
