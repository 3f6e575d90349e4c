// Opening the load menu, from its Init through the first frame after it, over a "save\" folder of 200 saves
// against one of 10 in the same run: the listing reads every save's information block and file time.

#include "FrontEndFixture.h"
#include "SaveFileWriter.h"
#include "SpielstandLadenMenuScreen.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace
{
// The screens' headless kit outside a test: set up once per measured folder.
class CLoadMenuBench : public FrontEndFixture
{
public:
    void TestBody() override {}
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    MenuNavigator* Front() { return OpenFrontEnd(0); }
    void NextFrame() { Frame(0); }
};

void OpenLoadMenu(benchmark::State& state)
{
    CLoadMenuBench kit;
    kit.Start();
    const int saves = static_cast<int>(state.range(0));
    for (int i = 0; i < saves; ++i)
        NSaveFiles::WriteSaveFile("Harbour " + std::to_string(i) + ".brq", NSaveFiles::Block(), 10 + i / 60, i % 60);
    MenuNavigator* navigator = kit.Front();
    std::size_t listed = 0;
    for (auto _ : state)
    {
        navigator->ShowMenu(2);
        kit.NextFrame();
        listed = navigator->GetLoadSave() ? navigator->GetLoadSave()->GetEntries().size() : 0;
        state.PauseTiming();
        navigator->SetNextMenu(0);
        navigator->CloseLoadSave();
        state.ResumeTiming();
    }
    if (listed != static_cast<std::size_t>(saves))
        state.SkipWithError("the menu did not list every save");
    kit.Stop();
}
BENCHMARK(OpenLoadMenu)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
