// An engine plug-in that records its entry and exit. PLUGIN_NAME names it; PLUGIN_REFUSES makes its
// entry return false; PLUGIN_THROWS makes it register a type the engine already has.
#include "StandInLog.h"

#include "ExtensionInfo.h"
#include "ResrcManager.h"

#include <cstdio>
#include <cstring>

namespace
{
__attribute__((destructor)) void Unloaded()
{
    StandInLog("unload", PLUGIN_NAME);
}

CBaseResrc* CreateNothing(ArchiveHandle, const char*, void*)
{
    return nullptr;
}
} // namespace

extern "C" __attribute__((visibility("default"))) bool EnterExtension(SExtensionInfo* info)
{
    StandInLog("enter", PLUGIN_NAME);
    if (!info || info->versionTag != NGantrova::kEngineVersionTag || !info->resrcManager || !info->engineFolder ||
        !info->errorDataBase || !info->scratchPad || !info->engineModule)
    {
        StandInLog("bad-info", PLUGIN_NAME);
        return false;
    }
    StandInLog("folder", info->engineFolder);
    StandInLog("vyr", info->vyrClient ? "yes" : "no");
    char managers[64];
    std::snprintf(managers, sizeof managers, "%p %p", static_cast<void*>(info->renderer3D),
                  static_cast<void*>(info->worldManager));
    StandInLog("3d", managers);
#ifdef PLUGIN_THROWS
    info->resrcManager->RegisterType(22, CreateNothing);
#else
    (void)CreateNothing;
#endif
#ifdef PLUGIN_REFUSES
    return false;
#else
    return true;
#endif
}

extern "C" __attribute__((visibility("default"))) void ExitExtension()
{
    StandInLog("exit", PLUGIN_NAME);
}
