#pragma once

// What the whole-frame benchmarks share: the program's own loop (WinMain on "/nointro" with a frame observer) in a
// working folder of its own that holds the sample world's archives, at 1024 x 768 through the offscreen window,
// and each measured frame's mean and 95th percentile in milliseconds.
#include "Modules.h"
#include "ProgramEntry.h"
#include "ProgramFolder.h"
#include "Win32Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace NProgramBenchmark
{
inline void Percentiles(benchmark::State& state, std::vector<double>& times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    state.counters["mean_ms"] = sum / static_cast<double>(times.size());
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

// Each iteration's frame timed; what comes before it in the iteration is not.
template <class Before, class Frame> void TimeFrames(benchmark::State& state, Before before, Frame frame)
{
    std::vector<double> times;
    for (auto _ : state)
    {
        before();
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Percentiles(state, times);
}

} // namespace NProgramBenchmark
