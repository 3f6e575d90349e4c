#include "GameStartCommands.h"

#include "CommandRecord.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "NotBuiltYet.h"

namespace
{
void NewGame(CommandRecord&)
{
    throw CNotBuiltYet("the new-game command");
}

void CreatePlayerTrader(CommandRecord&)
{
    throw CNotBuiltYet("the player-house command");
}

void PrerunWorld(CommandRecord&)
{
    throw CNotBuiltYet("the pre-run command");
}

void SeedRandom(CommandRecord&)
{
    throw CNotBuiltYet("the reseeding command");
}

void GameLoaded(CommandRecord&)
{
    throw CNotBuiltYet("the world-ready command");
}
} // namespace

void RegisterGameStartCommands(CCommandTable& table)
{
    table.Set(CmdNewGame, &NewGame);
    table.Set(CmdCreatePlayerTrader, &CreatePlayerTrader);
    table.Set(CmdPrerunWorld, &PrerunWorld);
    table.Set(CmdSeedRandom, &SeedRandom);
    table.Set(CmdGameLoaded, &GameLoaded);
}
