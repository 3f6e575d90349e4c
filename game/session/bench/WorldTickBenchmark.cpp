#include "Archiver.h"
#include "HeadlessApplication.h"
#include "HeadlessGame.h"
#include "HeadlessTexts.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <string>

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

// One game day (512 ticks) of World::Tick on the sample world of a new game from set-up 0, after its pre-run
// and the given days of play. The commands the day issues run between the measured days, as the next frame's
// pump would run them.
void MeasureDays(benchmark::State& state, std::uint32_t daysPlayed)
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
    const std::uint32_t convoysBefore = LiveConvoys();
    try
    {
        for (auto _ : state)
        {
            World::Tick(World::GetGameTime() + 512, 0, 0);
            state.PauseTiming();
            session.PumpCommands();
            state.ResumeTiming();
        }
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
    }
    state.SetItemsProcessed(state.iterations() * 512);
    state.counters["convoys"] = convoysBefore;
    state.counters["convoysAfter"] = LiveConvoys();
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
} // namespace

BENCHMARK_MAIN();
