// The generator's own work on the built-in Caribbean, and the route search over the world it writes. Run by hand.
#include "NavData.h"
#include "RoutePoints.h"
#include "SampleWorld.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
// Drawing the chart, linking its nodes with their shortest paths, and every rule of the description.
void BM_CheckCaribbean(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(NSampleWorld::Check(NSampleWorld::Caribbean()));
}
BENCHMARK(BM_CheckCaribbean)->Unit(benchmark::kMillisecond);

// One route between two towns of the generated world, on opposite sides of the great islands.
void BM_RouteAcrossTheCaribbean(benchmark::State& state)
{
    const std::filesystem::path caller = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "smain");
    CNavData nav;
    const bool loaded = nav.Load();
    std::filesystem::current_path(caller);
    if (!loaded)
    {
        state.SkipWithError(nav.LastError().c_str());
        return;
    }
    CRoutePoints legs;
    legs.Append(2900, 1580); // La Habana
    legs.Append(7500, 6170); // Cumaná
    for (auto _ : state)
    {
        CRoutePoints* route = nullptr;
        if (nav.FindRoute(legs, route))
            delete route;
    }
}
BENCHMARK(BM_RouteAcrossTheCaribbean)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
