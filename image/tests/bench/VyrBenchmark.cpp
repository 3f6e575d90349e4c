/*
 * Measures the pool allocator, 32-bit to 565 conversion and the SLD coder in both directions.
 * Input is built before the timed loops, and results go through DoNotOptimize so that the compiler
 * cannot drop the work. Except for the pool, rates are reported in uncompressed or source bytes,
 * which keeps coding and decoding comparable.
 */
#include "Bgra32Image.h"
#include "ObjectPool.h"
#include "PixelConversion.h"
#include "SldCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// A pool's allocate and free, which the image classes do for every object they make.
static void BM_PoolAllocateFree(benchmark::State& state)
{
    CObjectPool pool("bench", 16, 96);
    // Each pass frees what it took, so no more than one object is out at a time and the loop times
    // reuse.
    for (auto _ : state)
    {
        void* object = pool.Allocate();
        benchmark::DoNotOptimize(object);
        pool.Free(object);
    }
}
BENCHMARK(BM_PoolAllocateFree);

// 32-bit to 565 rows of a 256 × 256 picture in each dither mode.
static void BM_Convert32To565(benchmark::State& state)
{
    const std::uint32_t side = 256;
    std::vector<std::uint8_t> source(side * side * 4), target(side * side * 2);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 7);
    for (auto _ : state)
    {
        NPixel::ConvertRows(NPixel::EFormat::Bgra32, NPixel::EFormat::Bgr565, side, side, false, target.data(),
                            side * 2, source.data(), side * 4, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(target.data());
    }
    // Counts the 256 × 256 × 4 = 262144 source bytes of a pass, not the 131072 written.
    state.SetBytesProcessed(state.iterations() * std::int64_t(source.size()));
}
BENCHMARK(BM_Convert32To565)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// One SLD slice of 65536 bytes of a picture's rows, coded and decoded.
static std::vector<std::uint8_t> SldSlice()
{
    // Runs of 16 equal bytes rise from 0 to 63 in each 1024, and every 4096 bytes add 3. Byte 5000
    // is 904 / 16 + 3 = 59; the largest value is 63 + 45 = 108, so nothing wraps.
    std::vector<std::uint8_t> slice(65536);
    for (std::size_t i = 0; i < slice.size(); ++i)
        slice[i] = static_cast<std::uint8_t>((i % 1024) / 16 + (i / 4096) * 3);
    return slice;
}

static void BM_SldCompress(benchmark::State& state)
{
    const auto slice = SldSlice();
    std::vector<std::uint8_t> out(slice.size() + NSld::kOutputSlack);
    for (auto _ : state)
    {
        // Clearing the output is inside the timed loop, so its cost is part of the result.
        std::fill(out.begin(), out.end(), 0);
        benchmark::DoNotOptimize(NSld::Compress(NSld::LevelFor(65536), slice.data(), 65536, out.data()));
    }
    state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_SldCompress);

static void BM_SldDecompress(benchmark::State& state)
{
    const auto slice = SldSlice();
    std::vector<std::uint8_t> stream(slice.size() + NSld::kOutputSlack), out(slice.size());
    // Coded once outside the loop. The length is that of the coded stream, while 65536 below is
    // the size to decode to.
    const std::uint32_t length = NSld::Compress(NSld::LevelFor(65536), slice.data(), 65536, stream.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(NSld::Decompress(stream.data(), length, out.data(), 65536));
    state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_SldDecompress);

BENCHMARK_MAIN();
