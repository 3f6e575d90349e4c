// A frame of the battle view in the application's frame on the offscreen device (llvmpipe) over the sample world's
// sea: a town battle with ten guns and their condition bars, against the same frame with the bars' screen closed,
// in the same run.

#include "SeaBattleFrameKit.h"

#include <benchmark/benchmark.h>

namespace
{
// The frame kit outside a test: set up and torn down by the benchmark.
class CCanonBarsBench : public SeaBattleFrameKit
{
public:
    bool Start(bool bars)
    {
        SetUp();
        if (::testing::Test::HasFatalFailure())
            return false;
        SeaBattle& battle = TownBattle(10);
        ShowBattle(battle);
        if (::testing::Test::HasFatalFailure() || !View().GetCanonInfoScreen())
            return false;
        Frame();
        if (View().GetCanonInfoScreen()->GetBars().size() != 10)
            return false;
        if (!bars)
            View().GetCanonInfoScreen()->Close();
        return true;
    }
    void Stop() { TearDown(); }
    void TestBody() override {}
    void NextFrame() { Frame(); }
};

void BM_TownBattleFrame(benchmark::State& state)
{
    CCanonBarsBench bench;
    if (!bench.Start(state.range(0) != 0))
    {
        state.SkipWithError("the frame kit or the battle did not start");
        bench.Stop();
        return;
    }
    for (auto _ : state)
        bench.NextFrame();
    bench.Stop();
}
// 1: the ten guns' bars; 0: the same frame without them.
BENCHMARK(BM_TownBattleFrame)->ArgName("bars")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
