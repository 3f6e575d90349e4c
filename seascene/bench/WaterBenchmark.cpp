// Frame time of the water on the offscreen device: a 64 x 128 grid whose time changes every frame (the refill
// of every vertex and the draw, as in every battle frame) against the same grid at an unchanged time (the draw
// alone), in the same run, without and with the DOT3 pass (the argument). Each frame is presented, so the
// drawing is done inside the frame. Reports frame times and the ratio. Run by hand.
#include "Graphics.h"
#include "RenderDevice.h"
#include "Water.h"
#include "engine/tests/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace
{
struct SWaterBench
{
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    IDirect3DTexture8* base = nullptr;
    CWater water;
};

IDirect3DTexture8* NoiseTexture(IDirect3DDevice8* device)
{
    IDirect3DTexture8* texture = nullptr;
    device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    unsigned state = 12345;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            state = state * 1103515245u + 12345u;
            const D3DCOLOR texel = 0xFF000000u | (0x010101u * (160u + (state >> 27)));
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x, &texel, 4);
        }
    texture->UnlockRect(0);
    return texture;
}

// The drawn square of the grid (ten bands of six cells) seen from above as a camera sees it, filling the window;
// the default culling hides the joins of the strip.
SWaterBench& Bench()
{
    static SWaterBench bench;
    if (bench.graphics)
        return bench;
    bench.window = NBenchDevice::OpenWindow("WaterBench");
    bench.graphics = NBenchDevice::OpenGraphics(bench.window);
    IDirect3DDevice8* device = RenderDevice();
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection{};
    projection._11 = 2.0f / 480.0f;
    projection._32 = 2.0f / 480.0f;
    projection._23 = -0.05f;
    projection._41 = -1.0f;
    projection._42 = -1.0f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    bench.base = NoiseTexture(device);
    bench.water.SetDevice(device);
    bench.water.Build(64, 128, 64 * 8, 128 * 8);
    bench.water.SetTextures(bench.base, bench.base, nullptr);
    bench.water.SetAmplitude(1.0f);
    bench.water.SetArea(0.0f, 0.0f);
    return bench;
}

double g_refillSeconds[2] = {};
double g_drawSeconds[2] = {};

void RunFrames(benchmark::State& state, bool timeChanges, double* seconds)
{
    SWaterBench& bench = Bench();
    IDirect3DDevice8* device = RenderDevice();
    const int dot3 = static_cast<int>(state.range(0));
    bench.water.SetDot3Pass(static_cast<BYTE>(dot3));
    int time = 1000;
    bench.water.SetTime(time);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (timeChanges)
            bench.water.SetTime(++time);
        bench.graphics->BeginScene();
        bench.graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
        bench.water.Render();
        bench.graphics->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    seconds[dot3] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.counters["frame_ms"] = seconds[dot3] * 1000.0;
    state.counters["primitives"] = bench.water.PrimitiveCount();
}

void BM_WaterTimeChangesEveryFrame(benchmark::State& state)
{
    RunFrames(state, true, g_refillSeconds);
}
BENCHMARK(BM_WaterTimeChangesEveryFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WaterTimeUnchanged(benchmark::State& state)
{
    RunFrames(state, false, g_drawSeconds);
    const auto dot3 = static_cast<int>(state.range(0));
    if (g_refillSeconds[dot3] > 0)
        state.counters["changing/unchanged"] = g_refillSeconds[dot3] / g_drawSeconds[dot3];
}
BENCHMARK(BM_WaterTimeUnchanged)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
