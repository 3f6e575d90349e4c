#include "EngineState.h"

#include "Gantrova.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace
{
// A function-local string: the load notification runs before the library's globals are built.
std::string& LoadedFrom()
{
    static std::string path;
    return path;
}

// The library's load notification: where it was loaded from, taken while the loader's folder is current.
__attribute__((constructor)) void RecordModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&EnterGantrova), &info) && info.dli_fname)
    {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(info.dli_fname, error);
        LoadedFrom() = error ? std::string(info.dli_fname) : absolute.lexically_normal().string();
        if (void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD))
        {
            EngineState().module = reinterpret_cast<HMODULE>(handle);
            dlclose(handle);
        }
    }
}
} // namespace

SEngineState& EngineState()
{
    static SEngineState state;
    return state;
}

const std::string& ModulePath()
{
    return LoadedFrom();
}

const std::string& EngineFolder()
{
    static std::string folder;
    SEngineState& state = EngineState();
    if (!state.engineFolder.empty())
        return state.engineFolder;
    folder = FolderOf(LoadedFrom());
    return folder;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
