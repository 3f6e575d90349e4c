/*
 * Looks for a battle of the local trader; the index is checked against the trader count before it
 * is narrowed to a byte.
 */
#include "LocalPlayerInBattle.h"

#include "NetGame.h"
#include "World.h"

bool LocalPlayerInBattle(bool alsoInNetworkGame)
{
    const NetGame& session = GetNetGame();
    if (!alsoInNetworkGame && session.IsNetworkSession())
        return false;
    const std::uint32_t trader = session.GetLocalTraderIndex();
    if (trader >= World::GetHaendlerCount())
        return false;
    return World::FindBattleFor(static_cast<std::uint8_t>(trader)) != World::None16;
}
