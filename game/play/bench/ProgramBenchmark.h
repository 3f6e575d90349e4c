#pragma once

// What the whole-frame benchmarks share: the program's own loop (WinMain on "/nointro" with a frame observer) in a
// working folder of its own that holds the sample world's archives, at 1024 x 768 through the offscreen window,
// and each measured frame's mean and 95th percentile in milliseconds.
#include "Modules.h"
#include "ProgramEntry.h"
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

// The program's folder for one run: "<temp>/<name>_<pid>" with the sample world's archives, made current until it
// goes.
class CProgramFolder
{
public:
    explicit CProgramFolder(const std::string& name)
        : m_caller(std::filesystem::current_path()),
          m_folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::filesystem::create_directories(m_folder / "scripts");
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive, m_folder / archive,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(m_folder);
        NWin32::SetScreenSize(1024, 768);
    }
    ~CProgramFolder()
    {
        std::filesystem::current_path(m_caller);
        std::filesystem::remove_all(m_folder);
    }
    CProgramFolder(const CProgramFolder&) = delete;
    CProgramFolder& operator=(const CProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return m_folder; }

    // The program's loop with the observer called every frame; its exit status.
    static int Run(std::function<void()> observer)
    {
        SetFrameObserver(std::move(observer));
        std::string commandLine = "/nointro";
        const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
        SetFrameObserver(nullptr);
        return status;
    }

private:
    std::filesystem::path m_caller;
    std::filesystem::path m_folder;
};
} // namespace NProgramBenchmark
