// A frame of the goods-trade screen in mode 0 on the offscreen device (llvmpipe), over the sample world's layout
// and wording: all 19 rows written through SetWareRow before every frame, against the same frame with the rows
// written once before the run.

#include "ScreenFrameKit.h"

#include "WarenHandelScreen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// The screens' frame kit outside a test: set up and torn down by the benchmark.
class CTradeBench : public ScreenFrameKit
{
public:
    bool Start()
    {
        SetUp();
        if (::testing::Test::HasFatalFailure())
            return false;
        if (!LoadSampleTexts())
            return false;
        m_goods = std::make_unique<CWarenHandelScreen>(1);
        m_goods->Init(nullptr);
        if (!m_goods->GetScreen())
            return false;
        m_goods->SetMode(0);
        m_goods->SetAmountStep(10);
        return true;
    }
    void Stop()
    {
        if (m_goods)
            m_goods->Close();
        m_goods.reset();
        TearDown();
    }
    void TestBody() override {}

    // Every row as the controller fills it for a town and a convoy, the amounts moved by `turn`.
    void WriteRows(std::int32_t turn)
    {
        for (std::int32_t row = 0; row < 19; ++row)
            m_goods->SetWareRow(row, 40 + row + turn % 7, 3 * row + turn % 5, 60 + row, 50 + row, 600 + 10 * row,
                                500 + 10 * row, 55 + row, 0xFFFFFFFFu, 0xFFFFFF00u);
    }
    void NextFrame() { Frame(); }

private:
    std::unique_ptr<CWarenHandelScreen> m_goods;
};

void BM_GoodsTradeRowsEveryFrame(benchmark::State& state)
{
    CTradeBench bench;
    if (!bench.Start())
    {
        state.SkipWithError("the frame kit did not start");
        bench.Stop();
        return;
    }
    std::int32_t turn = 0;
    for (auto _ : state)
    {
        bench.WriteRows(++turn);
        bench.NextFrame();
    }
    bench.Stop();
}
BENCHMARK(BM_GoodsTradeRowsEveryFrame)->Unit(benchmark::kMillisecond);

void BM_GoodsTradeRowsOnce(benchmark::State& state)
{
    CTradeBench bench;
    if (!bench.Start())
    {
        state.SkipWithError("the frame kit did not start");
        bench.Stop();
        return;
    }
    bench.WriteRows(1);
    for (auto _ : state)
        bench.NextFrame();
    bench.Stop();
}
BENCHMARK(BM_GoodsTradeRowsOnce)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
