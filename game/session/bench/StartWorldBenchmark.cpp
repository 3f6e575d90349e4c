// The generation of a new game's world from the sample world's first start year. Run by hand.
#include "Application.h"
#include "EreignisListe.h"
#include "LibraryGlobals.h"
#include "LzBlockPacker.h"
#include "NachrichtenListe.h"
#include "NamedObjectRegistry.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "StartWorld.h"
#include "Verstecke.h"
#include "World.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// The sample world's start world, town entries and hideouts (through the 2D library's registry), read in its data
// folder, the current one.
bool LoadSample(StartWorld& start, std::string& error)
{
    GetNetGame().LoadTownEntries();
    NK2dLib::CApplication application;
    NK2dLib::NamedObjectRegistry registry;
    NK2dLib::g_pApplication = &application;
    NK2dLib::g_pNamedObjectRegistry = &registry;
    const bool hideouts = g_Verstecke.Load();
    NK2dLib::g_pNamedObjectRegistry = nullptr;
    NK2dLib::g_pApplication = nullptr;
    std::ifstream file("maps/1570.gmf", std::ios::binary);
    const std::vector<std::uint8_t> block{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> data;
    if (!hideouts)
        error = "the hideouts of the sample world did not load";
    else if (GetNetGame().GetTownEntryCount() == 0)
        error = "the sample world has no town entries";
    else if (!LzBlockPacker().UnpackAll(block.data(), block.size(), data))
        error = "maps/1570.gmf of the sample world did not unpack";
    else if (!start.Assign(data.data(), data.size()))
        error = "maps/1570.gmf of the sample world was refused";
    return error.empty();
}

void Clean()
{
    World::Reset();
    CEreignisListe::Get().Clear();
    CNachrichtenListe::Get().Reset();
    CNamensregister::Get().Clear();
    g_Verstecke.ResetUsed();
}

// In the data folder, as the program runs: what the towns look for there is found or missed as in the game.
void BM_GenerateSample1570(benchmark::State& state)
{
    const std::filesystem::path caller = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "smain");
    StartWorld start;
    std::string error;
    if (!LoadSample(start, error))
    {
        std::filesystem::current_path(caller);
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        Clean();
        state.ResumeTiming();
        start.Generate(0x1234567u);
        benchmark::DoNotOptimize(World::GetTownCount());
    }
    Clean();
    std::filesystem::current_path(caller);
    state.counters["towns"] = start.GetTownCount();
}
BENCHMARK(BM_GenerateSample1570)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
