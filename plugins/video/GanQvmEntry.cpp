// The plug-in's two exports; everything else stays inside the module.
#include "QvmPlugIn.h"

extern "C" __attribute__((visibility("default"))) bool EnterExtension(SExtensionInfo* info)
{
    return NQvm::EnterExtension(info);
}

extern "C" __attribute__((visibility("default"))) void ExitExtension()
{
    NQvm::ExitExtension();
}
