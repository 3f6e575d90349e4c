/*
 * Maps the Win32 module calls onto the dynamic loader, with the loader's own handle serving as
 * HMODULE. Names are first turned into Linux names and then into an existing file by
 * FindModuleFile, so loading a module and asking for it later arrive at the same path. References
 * are counted by the loader: LoadLibraryA takes one, FreeLibrary gives one back, and the lookups
 * by name differ in whether they keep theirs. Failure texts of several calls are kept per thread
 * for LastModuleError.
 */
#include "Modules.h"

#include "BinaryNames.h"
#include "Paths.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
// Written on failure and not cleared by a later success, so it means something only right after a
// call that failed.
thread_local std::string g_lastError;

HMODULE ToModule(void* handle)
{
    return static_cast<HMODULE>(handle);
}

void* ToHandle(HMODULE module)
{
    return static_cast<void*>(module);
}

// The file that a system name refers to, or empty when none exists.
std::filesystem::path FindModuleFile(const std::string& linuxName)
{
    namespace fs = std::filesystem;
    // The order decides which file wins when both folders hold one of that name.
    std::vector<std::string> candidates;
    if (!linuxName.empty() && linuxName.front() == '/')
        candidates.push_back(linuxName);
    else
    {
        candidates.push_back((NWin32::ProgramDirectory() / linuxName).string());
        candidates.push_back(linuxName);
    }
    for (const std::string& candidate : candidates)
    {
        const fs::path path = NWin32::ResolvePath(candidate);
        std::error_code ec;
        // A folder of that name is passed over. The absolute form contains a slash, which makes
        // dlopen open this very file instead of searching its library path.
        if (fs::is_regular_file(path, ec))
            return fs::absolute(path, ec);
    }
    return {};
}

// The result equals size only when the text was cut: "/opt/game" in 10 bytes returns 9, while in 6
// bytes it leaves "/opt/" and returns 6.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    if (text.size() < size)
    {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<DWORD>(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
}
} // namespace

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (fileName == nullptr || *fileName == '\0')
    {
        g_lastError = "LoadLibraryA: no module name";
        return nullptr;
    }
    const std::string linuxName = NWin32::LinuxModuleName(fileName);
    const std::filesystem::path path = FindModuleFile(linuxName);
    if (path.empty())
    {
        g_lastError = std::string("LoadLibraryA: ") + fileName + " not found (as " + linuxName + ")";
        return nullptr;
    }
    // RTLD_NOW binds all functions at once, so a missing symbol fails the load here and not a
    // later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* why = dlerror();
        g_lastError = std::string("LoadLibraryA: ") + fileName + ": " + (why != nullptr ? why : "dlopen failed");
        return nullptr;
    }
    return ToModule(handle);
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr)
        return FALSE;
    return dlclose(ToHandle(module)) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    // The pointer's value is tested before anything reads through it; a null name lies below the
    // limit too.
    if (module == nullptr || reinterpret_cast<std::uintptr_t>(procName) < 0x10000)
    {
        g_lastError = "GetProcAddress: no module or an ordinal";
        return nullptr;
    }
    // Drops an older loader error still pending on this thread. Success is judged by the symbol
    // alone.
    dlerror();
    void* symbol = dlsym(ToHandle(module), NWin32::LinuxExportName(procName).c_str());
    if (symbol == nullptr)
    {
        g_lastError = std::string("GetProcAddress: ") + procName + " not exported";
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName == nullptr)
        return ToModule(dlopen(nullptr, RTLD_NOW));
    const std::filesystem::path path = FindModuleFile(NWin32::LinuxModuleName(moduleName));
    if (path.empty())
        return nullptr;
    // RTLD_NOLOAD gives a handle only for a module already loaded, so asking never loads one.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    // GetModuleHandle takes no reference of its own; the module stays loaded by whoever loaded it.
    dlclose(handle);
    return ToModule(handle);
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    if (module == nullptr)
        return FALSE;
    *module = nullptr;
    // The PIN flag is left out of the mask, which is how pinning comes to be refused.
    constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if ((flags & ~known) != 0)
    {
        g_lastError = "GetModuleHandleExA: only FROM_ADDRESS and UNCHANGED_REFCOUNT are supported";
        return FALSE;
    }
    void* handle = nullptr;
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
    {
        Dl_info info{};
        link_map* map = nullptr;
        // With FROM_ADDRESS moduleName is an address and not a text, so it must not be read as a
        // string. The link map leads from it to the module's file name, which the dlopen below
        // needs to get a handle.
        if (dladdr1(moduleName, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr)
        {
            g_lastError = "GetModuleHandleExA: no module holds the address";
            return FALSE;
        }
        // The program's own entry has no name.
        handle = (map->l_name == nullptr || *map->l_name == '\0') ? dlopen(nullptr, RTLD_NOW)
                                                                  : dlopen(map->l_name, RTLD_NOW | RTLD_NOLOAD);
    }
    else if (moduleName == nullptr)
        handle = dlopen(nullptr, RTLD_NOW);
    else
    {
        const std::filesystem::path path = FindModuleFile(NWin32::LinuxModuleName(moduleName));
        if (!path.empty())
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (handle == nullptr)
    {
        g_lastError = "GetModuleHandleExA: the module is not loaded";
        return FALSE;
    }
    // dlopen has added a reference even with RTLD_NOLOAD. Closing gives it back, and the handle
    // then stays valid only as long as someone else keeps the module loaded.
    if (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)
        dlclose(handle);
    *module = ToModule(handle);
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    std::string path;
    if (module != nullptr)
    {
        link_map* map = nullptr;
        if (dlinfo(ToHandle(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            return 0;
        path = map->l_name != nullptr ? map->l_name : "";
    }
    // Both a null module and the program's own handle arrive here, since the loader records no
    // name for the program.
    if (path.empty())
    {
        std::error_code ec;
        path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        if (ec)
            return 0;
    }
    return CopyOut(path, fileName, size);
}

namespace NWin32
{
// The reference is to this thread's own string, which the next failure overwrites; copy it to keep
// the text.
const std::string& LastModuleError()
{
    return g_lastError;
}
} // namespace NWin32
