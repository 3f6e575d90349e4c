#include "StartWorld.h"

#include "NotBuiltYet.h"

StartWorld::StartWorld()
{
    for (TownRecord& town : m_towns)
    {
        town.fill(0);
        town[0] = town[1] = town[2] = town[3] = 0xFF;
    }
}

const char* StartWorld::FileName(std::uint8_t choice)
{
    switch (choice)
    {
    case 1:
        return "maps\\1600.gmf";
    case 2:
        return "maps\\1630.gmf";
    case 3:
        return "maps\\1660.gmf";
    default:
        return "maps\\1570.gmf";
    }
}

bool StartWorld::Load()
{
    throw CNotBuiltYet("StartWorld::Load");
}

void SetupNewGame()
{
    throw CNotBuiltYet("SetupNewGame");
}
