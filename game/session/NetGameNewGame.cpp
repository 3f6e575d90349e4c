#include "NetGame.h"

#include "NotBuiltYet.h"

void NetGame::StartNewGame(std::uint32_t)
{
    throw CNotBuiltYet("NetGame::StartNewGame");
}
