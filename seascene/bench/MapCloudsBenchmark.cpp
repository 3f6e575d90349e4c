// The cloud layer's frame, CClouds::Update of a 256 x 256 picture with the clock advancing, against a copy of the
// same picture; and a frame of the flat map view with all its tiles cached, on the offscreen device, against the
// same source changes and blits issued directly to the 2D renderer, in the same run. Reports frame times and the
// ratios. Run by hand.
#include "Clouds.h"
#include "EngineLinks.h"
#include "EngineState.h"
#include "Graphics.h"
#include "IBaseException.h"
#include "IVyrClient.h"
#include "KView.h"
#include "RenderDevice.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "ScratchPad.h"
#include "SeaSceneWriter.h"
#include "engine/tests/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Mean seconds per iteration, handed from one benchmark to a later one. The ratios need the
// registration order below: the update before the copy, the view before the direct blits. If a
// filter leaves out the first of a pair, its value stays 0 and so does the ratio.
double g_cloudSeconds = 0.0;
double g_copySeconds = 0.0;
double g_viewSeconds = 0.0;
double g_directSeconds = 0.0;

void BM_CloudsUpdate(benchmark::State& state)
{
    CClouds clouds;
    clouds.SetCover(40.0f, 0.97f);
    clouds.Create();
    const std::vector<std::uint32_t> picture(CClouds::kPixels, 0x00406080);
    std::vector<std::uint32_t> frame(CClouds::kPixels);
    int clock = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // Every update starts from the same pixels. This copy lies inside the timed span, so the
        // update/copy ratio counts it on both sides.
        std::memcpy(frame.data(), picture.data(), picture.size() * 4);
        clouds.SetClock(++clock);
        benchmark::DoNotOptimize(clouds.Update(frame.data(), 0));
        benchmark::ClobberMemory();
    }
    // The library may run the function several times with different iteration counts; each run
    // overwrites the value, so the last one is what the ratio uses.
    g_cloudSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.counters["frame_us"] = g_cloudSeconds * 1e6;
}
BENCHMARK(BM_CloudsUpdate)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PictureCopy(benchmark::State& state)
{
    const std::vector<std::uint32_t> picture(CClouds::kPixels, 0x00406080);
    std::vector<std::uint32_t> frame(CClouds::kPixels);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        std::memcpy(frame.data(), picture.data(), picture.size() * 4);
        benchmark::ClobberMemory();
    }
    g_copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.counters["frame_us"] = g_copySeconds * 1e6;
    // With 30 us for the update and 10 us for the copy the counter shows 3.
    if (g_copySeconds > 0)
        state.counters["update/copy"] = g_cloudSeconds / g_copySeconds;
}
BENCHMARK(BM_PictureCopy)->UseRealTime()->Unit(benchmark::kMicrosecond);

// What the map view hands the 2D renderer: the sources and blits of one frame, kept to be issued again.
class CKeeping2D : public CRenderer2D
{
public:
    // For a BlitAll only values[0] and values[1] are given and the other six are zero; a BlitRect
    // fills all eight in the order of its parameters.
    struct SCall
    {
        CResrcStaticTexture* source;
        bool all;
        int values[8];
    };

    void SetSourceTexture(CResrcStaticTexture* texture) override
    {
        // Remembered even while not keeping, so a blit recorded later still gets the source that
        // was set before recording began.
        m_source = texture;
        CRenderer2D::SetSourceTexture(texture);
    }
    void BlitAll(int x, int y) override
    {
        // The call is passed on as well, so a recorded frame is also drawn.
        if (keeping)
            calls.push_back({m_source, true, {x, y}});
        CRenderer2D::BlitAll(x, y);
    }
    void BlitRect(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight) override
    {
        if (keeping)
            calls.push_back({m_source, false, {x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight}});
        CRenderer2D::BlitRect(x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    }

    // Must be false during the replay: a replayed blit would otherwise append to calls while the
    // loop walks it, which can invalidate its iterators.
    bool keeping = false;
    std::vector<SCall> calls;

private:
    CResrcStaticTexture* m_source = nullptr;
};

struct SMapBench
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    CResrcManager* manager = nullptr;
    CKeeping2D* renderer2D = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CKView view;
    std::filesystem::path folder;

    // The bench is a function static, so this runs at program exit; an empty folder means that
    // set-up never got as far as naming one.
    ~SMapBench()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
};

// Islands on every second tile of a 320 x 240 view, sea and bush between, loaded and drawn once so that every
// tile is cached.
SMapBench& MapBench()
{
    static SMapBench bench;
    if (bench.graphics)
        return bench;
    // The process id keeps the folders of two simultaneous runs apart.
    bench.folder = std::filesystem::temp_directory_path() / ("vendral_map_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(bench.folder);
    // The view is later given the relative name "maps\\", so the working directory is moved to
    // where the map is written.
    std::filesystem::current_path(bench.folder);
    // The tiles alternate like a chessboard: (0, 0) and (1, 1) give 126, (1, 0) and (0, 1) give 1.
    NSeaSceneWriter::WriteMap(bench.folder, "maps\\",
                              [](int column, int row) -> std::uint8_t { return (column + row) % 2 ? 1 : 126; });
    bench.window = NBenchDevice::OpenWindow("MapCloudsBench");
    // Static because the engine state keeps its address after this function returns.
    static CScratchPad pad(64);
    EngineState().scratchPad = &pad;
    bench.manager = new CResrcManager(2, 0x0A000000);
    bench.graphics = NBenchDevice::OpenGraphics(bench.window);
    IVyrClient* vyr = nullptr;
    // Four characters packed with the first in the lowest byte, which gives 0x30323032.
    VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24);
    EngineState().vyrClient = vyr;
    EngineState().graphics = bench.graphics;
    bench.renderer2D = new CKeeping2D();
    EngineState().renderer2D = bench.renderer2D;
    bench.renderer3D = new CRenderer3D();
    SEngineLinks& links = NGantrovaExtension::EngineLinks();
    links.graphics = bench.graphics;
    links.resrcManager = bench.manager;
    links.renderer2D = bench.renderer2D;
    links.renderer3D = bench.renderer3D;
    bench.view.Load("maps\\", 320, 240, 150);
    // Exactly one frame is recorded, with the same Render arguments as the timed frames, so that
    // the replay issues the blits of the view at that position.
    bench.renderer2D->keeping = true;
    bench.graphics->BeginScene();
    bench.renderer2D->Begin();
    bench.view.Render(1000, 800);
    bench.renderer2D->End();
    bench.graphics->EndScene();
    bench.renderer2D->keeping = false;
    return bench;
}

// Runs draw once per iteration inside a complete presented frame and returns the mean seconds. The
// bench is fetched before the clock starts, so a first call does not count the set-up.
template <typename Draw> double Frames(benchmark::State& state, Draw draw)
{
    SMapBench& bench = MapBench();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        bench.graphics->BeginScene();
        bench.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
        bench.renderer2D->Begin();
        draw(bench);
        bench.renderer2D->End();
        bench.graphics->EndScene();
        // Clearing and presenting are timed for both benchmarks and pull their ratio towards 1:
        // with 2 ms of shared work, drawing times of 1 ms and 0.5 ms give 3 / 2.5 = 1.2, not 2.
        RenderDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}

void BM_FlatMapFrame(benchmark::State& state)
{
    // The set-up is forced here so that an engine exception thrown by it is reported as this
    // benchmark's error instead of ending the program; Frames then finds the bench ready.
    try
    {
        MapBench();
    }
    catch (NGantrova::IBaseException* e)
    {
        // The message is put together before Delete, as its texts are obtained from the exception
        // object.
        state.SkipWithError(
            (std::string(e->StrError()) + " " + e->StrErrorDescription() + " " + e->StrThrower()).c_str());
        e->Delete();
        return;
    }
    g_viewSeconds = Frames(state, [](SMapBench& bench) { bench.view.Render(1000, 800); });
    state.counters["frame_ms"] = g_viewSeconds * 1000.0;
}
BENCHMARK(BM_FlatMapFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SameBlitsDirectly(benchmark::State& state)
{
    g_directSeconds =
        Frames(state,
               [](SMapBench& bench)
               {
                   // The calls are virtual and still reach the recording class, so both benchmarks
                   // pay for its overrides.
                   CRenderer2D* renderer = bench.renderer2D;
                   for (const CKeeping2D::SCall& call : bench.renderer2D->calls)
                   {
                       // Each recorded blit carries its own source, so the source is set before
                       // every blit, even when neighbours share one.
                       renderer->SetSourceTexture(call.source);
                       if (call.all)
                           renderer->BlitAll(call.values[0], call.values[1]);
                       else
                           renderer->BlitRect(call.values[0], call.values[1], call.values[2], call.values[3],
                                              call.values[4], call.values[5], call.values[6], call.values[7]);
                   }
               });
    state.counters["frame_ms"] = g_directSeconds * 1000.0;
    // The number of blits in the recorded frame, which is also what each replayed frame issues.
    state.counters["blits"] = double(MapBench().renderer2D->calls.size());
    if (g_directSeconds > 0)
        state.counters["view/direct"] = g_viewSeconds / g_directSeconds;
}
BENCHMARK(BM_SameBlitsDirectly)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
