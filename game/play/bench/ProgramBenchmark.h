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
#include <time.h>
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

// The processor time of every thread of the process (the software rasterizer's among them) in milliseconds.
inline double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Each iteration's frame timed; what comes before it in the iteration is not. Besides the wall time, the frame's
// processor time of all threads: on a machine shared with other work it varies less than the wall time.
template <class Before, class Frame> void TimeFrames(benchmark::State& state, Before before, Frame frame)
{
    std::vector<double> times;
    double cpu = 0;
    for (auto _ : state)
    {
        before();
        const double cpuStart = ProcessCpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu += ProcessCpuMilliseconds() - cpuStart;
    }
    if (!times.empty())
        state.counters["cpu_ms"] = cpu / static_cast<double>(times.size());
    Percentiles(state, times);
}

} // namespace NProgramBenchmark
