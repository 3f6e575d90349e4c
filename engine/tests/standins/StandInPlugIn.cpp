// An engine plug-in that records its entry and exit. PLUGIN_NAME names it; PLUGIN_REFUSES makes its
// entry return false; PLUGIN_THROWS makes it register a type the engine already has; PLUGIN_COUNTS makes it
// register a creator of objects that write down their end (it then links the engine, as a real plug-in does).
#include "StandInLog.h"

#include "ExtensionInfo.h"
#include "ResrcManager.h"

#ifdef PLUGIN_COUNTS
#include "StandInCounted.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#endif

#include <cstdio>
#include <cstring>

namespace
{
#ifdef PLUGIN_COUNTS
class CStandInCounted : public CBaseObject
{
public:
    CStandInCounted(const char* name, CTransformationNode* parent) : CBaseObject(name, parent, 0) {}
    ~CStandInCounted() override
    {
        char name[21];
        DumpName(name);
        StandInLog("gone", name);
    }
};

CBaseObject* CreateCounted(const char* name, const void* record)
{
    const auto* words = static_cast<const SStandInCounted*>(record);
    return new CStandInCounted(name, static_cast<CTransformationNode*>(words->parent));
}
#endif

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
#ifdef PLUGIN_COUNTS
    if (info->worldManager)
        info->worldManager->_RegisterCreator(kStandInCountedType, CreateCounted);
#endif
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
