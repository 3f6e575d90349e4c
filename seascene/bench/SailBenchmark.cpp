// A ship's cloth: 13 square and 13 triangle sails shaped at detail 5, and five flags, against a baseline in the
// same run that writes the same number of vertices and indices into the same buffers without shaping. Sails are
// rebuilt for every ship when the detail changes, flags every frame. Run by hand.
#include "Flag.h"
#include "Sail.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
struct SShipBuffers
{
    std::vector<WORD> indices = std::vector<WORD>(3712);
    std::vector<float> sailVertices = std::vector<float>(1152 * 8);
    std::vector<float> flagVertices = std::vector<float>(2048 * 8);
};

void SetCorners(CSail& sail, int i, bool triangle)
{
    const float x = static_cast<float>(i) * 3.0f;
    sail.corners[1] = {x, 20.0f, 0.5f};
    sail.corners[3] = {x + 10.0f, 20.5f, 0.0f};
    sail.corners[0] = {x + (triangle ? 5.0f : 0.5f), 5.0f, 1.0f};
    sail.corners[2] = triangle ? sail.corners[0] : CSail::SPoint{x + 9.5f, 5.5f, 1.5f};
}

void BM_BuildSails(benchmark::State& state)
{
    SShipBuffers buffers;
    CSail sail;
    for (auto _ : state)
    {
        int indexCount = 0;
        int floatCount = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 1; i <= 13; ++i)
            {
                SetCorners(sail, i, pass == 1);
                sail.BuildSail(1.0f, i, buffers.indices.data(), &indexCount, buffers.sailVertices.data(), &floatCount);
            }
        benchmark::DoNotOptimize(buffers.sailVertices.data());
        benchmark::DoNotOptimize(buffers.indices.data());
    }
}
BENCHMARK(BM_BuildSails);

// The same 26 x 36 vertices and 26 x 140 indices written flat.
void BM_WriteSailsBaseline(benchmark::State& state)
{
    SShipBuffers buffers;
    for (auto _ : state)
    {
        float* vertex = buffers.sailVertices.data();
        WORD* index = buffers.indices.data();
        for (int sail = 0; sail < 26; ++sail)
        {
            for (int v = 0; v < 36; ++v)
                for (int f = 0; f < 8; ++f)
                    *vertex++ = static_cast<float>(v + f);
            for (int i = 0; i < 140; ++i)
                *index++ = static_cast<WORD>(sail * 36 + i % 36);
        }
        benchmark::DoNotOptimize(buffers.sailVertices.data());
        benchmark::DoNotOptimize(buffers.indices.data());
    }
}
BENCHMARK(BM_WriteSailsBaseline);

void BM_BuildFlags(benchmark::State& state)
{
    SShipBuffers buffers;
    CFlag flag;
    for (auto _ : state)
    {
        int floatCount = 0;
        for (int i = 0; i < 5; ++i)
        {
            flag.pole = {static_cast<float>(i) * 4.0f, 30.0f, 0.0f};
            flag.tip = {static_cast<float>(i) * 4.0f, 27.0f, 5.0f};
            flag.Build(buffers.flagVertices.data(), &floatCount, 0.7f, 8);
        }
        benchmark::DoNotOptimize(buffers.flagVertices.data());
    }
}
BENCHMARK(BM_BuildFlags);

// Five flags of 26 vertices written flat.
void BM_WriteFlagsBaseline(benchmark::State& state)
{
    SShipBuffers buffers;
    for (auto _ : state)
    {
        float* vertex = buffers.flagVertices.data();
        for (int v = 0; v < 5 * 26; ++v)
            for (int f = 0; f < 8; ++f)
                *vertex++ = static_cast<float>(v + f);
        benchmark::DoNotOptimize(buffers.flagVertices.data());
    }
}
BENCHMARK(BM_WriteFlagsBaseline);
} // namespace

BENCHMARK_MAIN();
