/*
 * Gathers the registrations of the separate command families into one table. Each family's
 * function is handed the same table for its own types, and the types listed at the end share one
 * handler with an empty body.
 */
#include "GameCommands.h"

#include "AutoRouteCommands.h"
#include "BattleCommands.h"
#include "CommandTable.h"
#include "ConvoyCommands.h"
#include "GameStartCommands.h"
#include "LogBookCommands.h"
#include "MissionCommands.h"
#include "NpcCommands.h"
#include "SeaCommands.h"
#include "StateCheckCommands.h"
#include "TownCommands.h"

namespace
{
// Types that are carried and run but change nothing.
void NoEffect(CommandRecord& /*record*/) {}
} // namespace

void RegisterGameCommands(CCommandTable& table)
{
    RegisterAutoRouteCommands(table);
    RegisterBattleCommands(table);
    RegisterConvoyCommands(table);
    RegisterGameStartCommands(table);
    RegisterLogBookCommands(table);
    RegisterMissionCommands(table);
    RegisterNpcCommands(table);
    RegisterSeaCommands(table);
    RegisterStateCheckCommands(table);
    RegisterTownCommands(table);
    // A type that gains a real handler has to leave this list, or it would be set twice.
    for (CommandType type : {60u, 61u, 63u, 64u, 65u, 66u, 67u, 68u, 69u, 70u, 83u, 113u, 114u})
        table.Set(type, &NoEffect);
}
