#include "MissionInstance.h"

#include "GameTime.h"
#include "NotBuiltYet.h"
#include "World.h"

bool MissionInstance::IsExpired() const
{
    const std::uint64_t end = std::uint64_t{startTime} + std::uint64_t{durationDays} * TicksPerDay;
    return state == MSTATE_OFFERING && World::GetGameTime() > end;
}

std::uint32_t MissionInstance::GetDialogText(std::uint32_t, std::uint16_t, std::uint8_t, std::u16string&)
{
    throw CNotBuiltYet("MissionInstance::GetDialogText (the mission programs)");
}
