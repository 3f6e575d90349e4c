#include "NetGame.h"

#include "GameSetup.h"
#include "MissionHandler.h"
#include "Nation.h"
#include "NationStatistics.h"
#include "NavData.h"
#include "SeaWorld.h"
#include "SimRandom.h"
#include "StartWorld.h"
#include "Verstecke.h"
#include "World.h"

bool NetGame::StartNewGame(std::uint32_t seed)
{
    // Every draw of the new game comes from the command's seed, so every machine builds the same world.
    SimRandom random;
    random.Seed(seed);

    // The players' names were sent when this game started, and in a network game a client's may reach the stream
    // before the host's new-game command: the new game's own reset keeps them.
    const auto names = m_playerNames;
    ResetGame();
    m_playerNames = names;
    // The reset emptied the one navigation data of the process; it is loaded again in place.
    const bool navigation = NSeaWorld::Nav().Load();
    g_Verstecke.Load();
    PlayTime();
    m_localTrader = NoLocalTrader;
    // Towns placed and routes computed over empty navigation data would make a world nobody can sail in: without
    // its files the new game stops here, as without a start world.
    if (m_startWorld == nullptr || !navigation)
    {
        m_startFailure = m_startWorld == nullptr
                             ? std::string("the start world ") + StartWorld::FileName(GameSetupTable::Chosen().era) +
                                   " is missing or damaged"
                             : NSeaWorld::Nav().LastError();
        return false;
    }
    m_startFailure.clear();

    SimRandom::GetWorld().Seed(random.Next());
    MissionHandler::Get().Init();
    m_startWorld->Generate(random.Next());

    NSeaWorld::Nav().ResizeTownRoutes();
    NationStatistics::Get().StartNewGame();
    World::LoadTownDistances();
    for (std::uint8_t nation = 0; nation < World::NationCount; ++nation)
        World::GetNation(nation)->SetupNewGame(World::GetYear(), random.Next());
    World::ScheduleColonialShipEvents();
    World::StartPirates();
    return true;
}

void NetGame::SetStartWorld(StartWorld* world)
{
    if (world != m_startWorld)
        delete m_startWorld;
    m_startWorld = world;
}
