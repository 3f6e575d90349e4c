/*
 * Loads, starts, counts and unloads the engine for the extension. BindEngine asks the probe
 * library to load the engine, calls its entry function and passes the world and error table to the
 * object lookups; later calls just raise the count. ReleaseEngine lowers it and, at the last
 * binding, stops the engine, unloads it and clears the links. A failed start goes through
 * ReleaseEngine too, so both paths clean up alike.
 */
#include "EngineBinding.h"

#include "EngineLinks.h"
#include "ExtensionInfo.h"
#include "GanAutoPtr.h"
#include "Gantrova.h"
#include "IBaseException.h"
#include "Modules.h"
#include "platform/win32/Messages.h"

#include <filesystem>
#include <string>

namespace
{
HMODULE s_engineModule = nullptr;
int s_bindingCount = 0;

using FLoadCpuLibrary = HMODULE (*)(const char*);

// The probe beside this library, by its full name: a bare name would also be looked for in the current
// directory, and a library placed there would run inside the game.
HMODULE LoadProbeBesideThisLibrary()
{
    HMODULE self = nullptr;
    // The function's own address identifies the library that contains it. The reference count
    // stays unchanged, so no matching FreeLibrary is due.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&LoadProbeBesideThisLibrary), &self))
        return nullptr;
    char path[4096];
    const DWORD length = GetModuleFileNameA(self, path, sizeof path);
    // A cut path names another folder.
    if (length == 0 || length >= sizeof path)
        return nullptr;
    const std::string probe = (std::filesystem::path(path).parent_path() / "processorprobe.dll").string();
    return LoadLibraryA(probe.c_str());
}
} // namespace

namespace NGantrovaExtension
{
int BindEngine(unsigned create3D, unsigned flags, CErrorDataBase** errorTable, CGraphics** graphics,
               CRenderer2D** renderer2D, CRenderer3D** renderer3D, CResrcManager** resrcManager,
               CWorldManager** worldManager, CSoundManager** soundManager, std::uint32_t tag)
{
    // Counted before the start, so that ReleaseEngine can undo this binding when the start fails.
    ++s_bindingCount;
    if (s_engineModule)
        return 1;

    HMODULE engine = nullptr;
    if (HMODULE probe = LoadProbeBesideThisLibrary())
    {
        // The probe stays loaded for the life of the process.
        auto loadCpuLibrary = reinterpret_cast<FLoadCpuLibrary>(GetProcAddress(probe, "LoadCpuLibrary"));
        if (loadCpuLibrary)
            engine = loadCpuLibrary("Gantrova");
    }
    else
        MessageBoxA(nullptr, "processorprobe.dll missing", "Critical error!", MB_OK);

    // Stored before the entry call, because ReleaseEngine needs the handle to stop and unload an
    // engine that failed to start.
    s_engineModule = engine;
    int result = 0;
    auto enter = engine ? reinterpret_cast<EnterGantrovaFunc>(GetProcAddress(engine, "EnterGantrova")) : nullptr;
    if (enter)
    {
        try
        {
            result = enter(create3D, flags, errorTable, graphics, renderer2D, renderer3D, resrcManager, worldManager,
                           soundManager, tag);
        }
        catch (NGantrova::IBaseException* exception)
        {
            // The result is still 0 here, so if this call returns, the binding is undone below.
            exception->ReportError();
        }
    }
    if (result == 0)
    {
        ReleaseEngine();
        return 0;
    }
    // The extension's lookups find and make objects in this engine's world.
    NGantrova::SetGanAutoPtrLinks(worldManager ? *worldManager : nullptr, errorTable ? *errorTable : nullptr);
    return result;
}

int ReleaseEngine()
{
    // From 2 bindings this returns 1 and leaves the engine running. An unmatched call reaches -1
    // and falls through to the reset.
    if (--s_bindingCount > 0)
        return s_bindingCount;
    if (s_engineModule)
    {
        if (auto exit = reinterpret_cast<ExitGantrovaFunc>(GetProcAddress(s_engineModule, "ExitGantrova")))
        {
            try
            {
                exit();
            }
            catch (NGantrova::IBaseException* exception)
            {
                exception->ReportError();
            }
        }
        // Comes after the exit call, whose code lives in this module.
        FreeLibrary(s_engineModule);
    }
    s_bindingCount = 0;
    s_engineModule = nullptr;
    // These pointers lead to objects of the stopped engine, so they are cleared together with the
    // lookups' links.
    EngineLinks() = SEngineLinks{};
    NGantrova::SetGanAutoPtrLinks(nullptr, nullptr);
    return 0;
}
} // namespace NGantrovaExtension
