// The plug-in's two exports; everything else stays inside the module.
#include "ParticlePlugIn.h"

extern "C" __attribute__((visibility("default"))) bool EnterExtension(SExtensionInfo* info)
{
    return NParticleSystem::EnterExtension(info);
}

extern "C" __attribute__((visibility("default"))) void ExitExtension()
{
    NParticleSystem::ExitExtension();
}
