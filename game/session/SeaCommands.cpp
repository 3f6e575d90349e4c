#include "SeaCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "World.h"

namespace
{
void AddStorm(CommandRecord& r)
{
    const std::uint32_t arguments[4] = {r.a1, r.a2, r.a3, r.a4};
    World::AddUnwetter(arguments);
}

void AddPirateIsland(CommandRecord& r)
{
    const std::uint32_t arguments[4] = {r.a1, r.a2, r.a3, r.a4};
    World::AddPirateIsland(arguments);
}
} // namespace

void RegisterSeaCommands(CCommandTable& table)
{
    table.Set(CmdAddStorm, &AddStorm);
    table.Set(CmdAddPirateIsland, &AddPirateIsland);
}
