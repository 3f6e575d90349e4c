// The wait before every sea battle: the ships' set-up of a battle of 20 fixture ships (their 40 records with the
// ship files, animators, render functions, fire models and wakes, then the battle effects built twice) against
// loading the same 40 ship files into plain nodes with the world manager, in the same run and over the same
// world, device and files as the ships' tests. The scene is taken down between loads outside the timing. Run by
// hand.
#include "ShipsFixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kShips = 20;

// The ships' test fixture, started once for the whole program.
class CShipsBench : public ShipsTest
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    using ShipsTest::Manager;
    using ShipsTest::Root;
    using ShipsTest::Ships;
    using ShipsTest::World;
};

CShipsBench& Bench()
{
    static CShipsBench* bench = nullptr;
    if (!bench)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        bench = new CShipsBench();
        bench->Start();
    }
    return *bench;
}

// Both fixture ships by turns.
std::vector<std::int32_t> Types()
{
    std::vector<std::int32_t> types(kShips);
    for (int i = 0; i < kShips; ++i)
        types[std::size_t(i)] = i % 2;
    return types;
}

void BM_ShipsLoadScene(benchmark::State& state)
{
    CShipsBench& bench = Bench();
    const std::vector<std::int32_t> types = Types();
    for (auto _ : state)
    {
        bench.Ships().LoadScene(nullptr, types.data(), kShips, nullptr, nullptr, 0, 0);
        state.PauseTiming();
        bench.Ships().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShipsLoadScene)->Unit(benchmark::kMillisecond);

// The baseline: each record's ship file into a node of its own, the resource folders as the set-up has them.
void BM_PlainShipFiles(benchmark::State& state)
{
    CShipsBench& bench = Bench();
    const std::vector<std::int32_t> types = Types();
    for (unsigned type = 0; type <= CResrcManager::kHighestTypePathId; ++type)
        bench.Manager().SetTypePath(type, "Ships\\");
    for (auto _ : state)
    {
        for (int record = 0; record < 2 * kShips; ++record)
        {
            const std::string name = "Plain" + std::to_string(record);
            auto* node = new CTransformationNode(name.c_str(), bench.Root(), CMatrix4x3(), CMatrix4x3());
            bench.World().LoadScene(CShips::kShipFiles[types[std::size_t(record / 2)]], node);
        }
        state.PauseTiming();
        bench.World().Reset();
        state.ResumeTiming();
    }
    for (unsigned type = 0; type <= CResrcManager::kHighestTypePathId; ++type)
        bench.Manager().SetTypePath(type, "");
}
BENCHMARK(BM_PlainShipFiles)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
