/*
 * Turns a mission command record into a world event for the mission in the slot it names, and
 * drops it when that slot has no live instance.
 */
#include "MissionCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "MissionHandler.h"

namespace
{
// Widens through int8_t so that the event word keeps the sign: 0xFE becomes 0xFFFFFFFE, not 0xFE.
std::uint32_t SignExtend8(std::uint8_t value)
{
    return static_cast<std::uint32_t>(std::int32_t{static_cast<std::int8_t>(value)});
}

// ---- Type 52
void MissionEventCommand(CommandRecord& r)
{
    MissionHandler& handler = MissionHandler::Get();
    const std::uint16_t slot = r.GetU16(4);
    if (handler.GetInstance(slot) == nullptr)
        return;
    MissionEvent event;
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = EVENT_NPC_TOPIC_PCR;
    event.words[2] = static_cast<std::uint32_t>(std::int32_t{r.GetI16(6)});
    event.words[3] = SignExtend8(r.GetU8(8));
    event.words[4] = SignExtend8(r.GetU8(9));
    event.words[5] = r.a3;
    handler.SendEvent(slot, event);
}
} // namespace

void RegisterMissionCommands(CCommandTable& table)
{
    table.Set(CmdMissionEvent, &MissionEventCommand);
}
