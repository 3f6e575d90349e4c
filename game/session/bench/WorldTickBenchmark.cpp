#include "Archiver.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HeadlessApplication.h"
#include "HeadlessGame.h"
#include "HeadlessTexts.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NavData.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SeaWorld.h"
#include "Stadt.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

namespace
{
// The sample world's archives and texts, held for the days measured after the headless game has handed the
// world back.
class CSampleWorldServices
{
public:
    CSampleWorldServices()
    {
        const std::string folder = VENDRAL_SAMPLE_WORLD;
        m_archive = arc_CreateContainerEx("Sarnoth", 4);
        arc_AppendArchive(m_archive, (folder + "/smain.cpr").c_str());
        arc_AppendArchive(m_archive, (folder + "/sloca.cpr").c_str());
        m_application.SetArchive(m_archive);
        NK2dLib::g_pApplication = &m_application;
        m_application.Startup();
        GetNetGame().SetMessageTexts(&m_texts);
    }
    ~CSampleWorldServices()
    {
        GetNetGame().SetMessageTexts(nullptr);
        m_application.Shutdown();
        NK2dLib::g_pApplication = nullptr;
        m_application.SetArchive(nullptr);
        arc_ReleaseContainer(m_archive);
    }
    CSampleWorldServices(const CSampleWorldServices&) = delete;
    CSampleWorldServices& operator=(const CSampleWorldServices&) = delete;

private:
    ArcContainer* m_archive = nullptr;
    CHeadlessApplication m_application;
    CHeadlessTexts m_texts{m_application};
};

std::uint32_t LiveConvoys()
{
    std::uint32_t live = 0;
    for (std::uint16_t k = 0; k < World::GetKonvoiTableSize(); ++k)
        live += World::GetLiveKonvoi(k) != nullptr;
    return live;
}

// More convoys for the computer houses, each as a house founds one: a ship of the kind the house's first convoy
// leads, in the house's start town, woken by the house soon after. Handed out to the houses in turn.
void FoundHouseConvoys(std::uint32_t count)
{
    std::vector<std::uint8_t> houses;
    for (std::uint16_t h = 0; h < World::GetHaendlerCount(); ++h)
    {
        const CHaendler* house = World::GetHaendler(static_cast<std::uint8_t>(h));
        if (house != nullptr && !house->IsPlayerHouse() && World::GetStadt(house->startTown) != nullptr &&
            World::GetLiveKonvoi(house->firstKonvoi) != nullptr)
            houses.push_back(static_cast<std::uint8_t>(h));
    }
    for (std::uint32_t n = 0; n < count && !houses.empty(); ++n)
    {
        const std::uint8_t owner = houses[n % houses.size()];
        const CHaendler& house = *World::GetHaendler(owner);
        const CStadt& town = *World::GetStadt(house.startTown);
        const CSchiff* lead = World::GetLiveSchiff(World::GetLiveKonvoi(house.firstKonvoi)->firstShip);
        const std::uint8_t type = lead != nullptr ? lead->type : std::uint8_t{1};
        const std::uint16_t ship = World::AddSchiff(house.startTown, owner, type);
        World::GetSchiff(ship)->RollRandomAttribute();
        const std::uint16_t index =
            World::AddKonvoi(town.WholeX(), town.WholeY(), house.startTown, owner, ship, CONVOY_AI_TRADER);
        CKonvoi& convoy = *World::GetKonvoi(index);
        convoy.AddWeapons(0, World::GetSchiff(ship)->crew);
        convoy.RecalcCapacity();
        convoy.EquipShot();
        if (CEreignis* wake = CEreignisListe::Get().Add(World::GetGameTime() + 10 + n % 512))
        {
            wake->type = EREIGNIS_AKTIVIERE_KONVOI;
            wake->SetU16(0, index);
            wake->SetU8(2, 0);
        }
    }
}

// One game day (512 ticks) of World::Tick on the sample world of a new game from set-up 0, after its pre-run
// and the given days of play; with a convoy factor above 1, the computer houses are first given that many times
// the live convoys in all, and the world plays ten days with them before the measured days. The commands the day
// issues run between the measured days, as the next frame's pump would run them.
void MeasureDays(benchmark::State& state, std::uint32_t daysPlayed, std::uint32_t convoyFactor = 1)
{
    SHeadlessOptions options;
    options.dataFolder = VENDRAL_SAMPLE_WORLD;
    options.days = daysPlayed;
    CHeadlessGame game(options);
    if (game.Run() != CHeadlessGame::Played)
    {
        state.SkipWithError(game.GetError().c_str());
        return;
    }
    CSampleWorldServices services;
    NetGame& session = GetNetGame();
    session.HostGame(1, u"SinglePlayerGame");
    session.Pause();
    auto playDay = [&session]
    {
        World::Tick(World::GetGameTime() + 512, 0, 0);
        session.PumpCommands();
    };
    try
    {
        if (convoyFactor > 1)
        {
            FoundHouseConvoys((convoyFactor - 1) * LiveConvoys());
            for (int day = 0; day < 10; ++day)
                playDay();
        }
        const std::uint32_t convoysBefore = LiveConvoys();
        const CNavData& nav = NSeaWorld::Nav();
        const std::uint64_t searchesBefore = nav.NodePairSearches();
        const std::uint64_t keptBefore = nav.NodePairSearchesKept();
        for (auto _ : state)
        {
            World::Tick(World::GetGameTime() + 512, 0, 0);
            state.PauseTiming();
            session.PumpCommands();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * 512);
        state.counters["convoys"] = convoysBefore;
        state.counters["convoysAfter"] = LiveConvoys();
        // The node-pair searches of the measured days a day, and the share answered from the search's store.
        const std::uint64_t searches = nav.NodePairSearches() - searchesBefore;
        state.counters["nodePairSearches"] =
            benchmark::Counter(static_cast<double>(searches), benchmark::Counter::kAvgIterations);
        state.counters["nodePairKept"] = searches == 0 ? 0.0
                                                       : static_cast<double>(nav.NodePairSearchesKept() - keptBefore) /
                                                             static_cast<double>(searches);
        // Both in seconds: a tick, and a tick shared out over the convoys the measured days began with.
        state.counters["perTick"] =
            benchmark::Counter(512, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["perTickPerConvoy"] = benchmark::Counter(
            512.0 * convoysBefore, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
    }
    session.CloseSession();
}

void BM_WorldDayAfterThePrerun(benchmark::State& state)
{
    MeasureDays(state, 0);
}
BENCHMARK(BM_WorldDayAfterThePrerun)->Unit(benchmark::kMillisecond);

void BM_WorldDayAfterAYear(benchmark::State& state)
{
    MeasureDays(state, 365);
}
BENCHMARK(BM_WorldDayAfterAYear)->Unit(benchmark::kMillisecond);

// The cost's growth with the number of convoys: the year's world with 1, 2 and 4 times its convoys.
void BM_WorldDayGrowth(benchmark::State& state)
{
    MeasureDays(state, 365, static_cast<std::uint32_t>(state.range(0)));
}
BENCHMARK(BM_WorldDayGrowth)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
