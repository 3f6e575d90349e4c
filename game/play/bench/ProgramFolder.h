#pragma once

// The folder a whole-program benchmark runs the game in, apart from what else the user runs.
#include "Modules.h"
#include "ProgramEntry.h"
#include "TempFolder.h"
#include "Win32Window.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace NProgramBenchmark
{
// The program's folder for one run: "<temp>/<name>_<pid>" with the sample world's archives, made current until it
// goes. The run lists its window in a runtime folder of its own inside it, so that a game the same user plays
// beside it is not taken for this program already running, and this run's window for none of the user's.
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
        std::filesystem::create_directories(RuntimeFolder());
        ::chmod(RuntimeFolder().c_str(), 0700);
        m_runtime = std::make_unique<CEnvironmentSetting>("XDG_RUNTIME_DIR", RuntimeFolder().c_str());
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive, m_folder / archive,
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(m_folder);
        NWin32::SetScreenSize(1024, 768);
    }
    ~CProgramFolder()
    {
        m_runtime.reset();
        std::filesystem::current_path(m_caller);
        std::filesystem::remove_all(m_folder);
    }
    CProgramFolder(const CProgramFolder&) = delete;
    CProgramFolder& operator=(const CProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return m_folder; }
    std::filesystem::path RuntimeFolder() const { return m_folder / "runtime"; }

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
    std::unique_ptr<CEnvironmentSetting> m_runtime;
};
} // namespace NProgramBenchmark
