// Route search over the sample sea (a whole chart of 1216 x 960 coarse cells, 79 nodes). Run by hand.
#include "NavData.h"
#include "NavWriter.h"
#include "RoutePoints.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace
{
// Builds the chart on the first call and hands the same one out afterwards. Both benchmarks call
// it before their timed loop, so reading and building the sample is not measured.
CNavData& SampleSea()
{
    static CNavData nav;
    static bool loaded = false;
    if (!loaded)
    {
        std::ifstream in(NAV_SAMPLE_MASK);
        std::ostringstream text;
        text << in.rdbuf();
        const CNavWriter::Files f = CNavWriter::FromText(text.str(), 16).Build(4, 4);
        // The loader gets its files from memory: five names are answered from the built set, and
        // another name is reported as absent.
        nav.LoadFrom(
            [&f](const std::string& name, std::vector<std::uint8_t>& content)
            {
                if (name == "NavData/nav_matrix.dat")
                    content = f.navMatrix;
                else if (name == "NavData/nav_vec.dat")
                    content = f.navVec;
                else if (name == "NavData/matrix_int.dat")
                    content = f.matrixInt;
                else if (name == "NavData/nac_junction.dat")
                    content = f.junction;
                else if (name == "NavData/player_nav.dat")
                    content = f.playerNav;
                else
                    return false;
                return true;
            });
        loaded = true;
    }
    return nav;
}

// Across the chart, past several islands: two candidate scans, the pair sums and the chain walk.
void BM_FindRouteAcrossTheChart(benchmark::State& state)
{
    CNavData& nav = SampleSea();
    CRoutePoints legs;
    legs.Append(200, 200);
    legs.Append(9500, 7400);
    for (auto _ : state)
    {
        CRoutePoints* route = nullptr;
        // A route handed over to the caller is freed within the loop, so its release is part of
        // the measured time.
        if (nav.FindRoute(legs, route))
        {
            delete route;
        }
        benchmark::DoNotOptimize(route);
    }
}
BENCHMARK(BM_FindRouteAcrossTheChart);

void BM_LineOfSightLong(benchmark::State& state)
{
    CNavData& nav = SampleSea();
    for (auto _ : state)
    {
        // A line almost from corner to corner of the chart. Without DoNotOptimize the compiler
        // could drop the call, as its result is not used.
        benchmark::DoNotOptimize(nav.LineOfSight(SeaPoint{10, 950}, SeaPoint{1200, 5}));
    }
}
BENCHMARK(BM_LineOfSightLong);
} // namespace

BENCHMARK_MAIN();
