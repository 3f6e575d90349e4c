#include "MissionInstance.h"

#include "GameTime.h"
#include "World.h"

bool MissionInstance::IsExpired() const
{
    const std::uint64_t end = std::uint64_t{startTime} + std::uint64_t{durationDays} * TicksPerDay;
    return state == MSTATE_OFFERING && World::GetGameTime() > end;
}
