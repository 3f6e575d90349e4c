#pragma once

// A started engine for the particle classes: a resource manager over the test's own archive (zipped by the test
// into a fresh folder), the pool types registered, a world manager with fixed timing, the engine's scratch pad
// and the plug-in's links to them. Each test gets them new and leaves the plug-in's and the engine's state as
// it found them.

#include "Archiver.h"
#include "BaseException.h"
#include "DebugLines.h"
#include "EngineCaught.h"
#include "GenericException.h"
#include "ParticlePlugIn.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TempFolder.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

using SParticleCaught = SEngineCaught;
inline SParticleCaught CatchParticleError(const std::function<void()>& action)
{
    return CatchEngineException(action);
}

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Zips the entries into an archive of the test's folder and mounts it in the manager's container.
    void MountArchive(const std::map<std::string, std::string>& entries);

    CBaseResrc* Get(const char* name, unsigned type, void* parameters = nullptr)
    {
        return m_manager->GetResource(name, type, parameters, false);
    }

    std::unique_ptr<CCurrentTempFolder> m_folder;
    CDebugLines m_debug;
    CScratchPad m_pad{512};
    CScratchPad* m_savedPad = nullptr;
    ArcContainer* m_archive = nullptr;
    CResrcManager* m_manager = nullptr;
    CWorldManager* m_world = nullptr;
    NParticleSystem::SEngineLinks m_savedLinks;
    unsigned m_savedPoolCounter = 0;
};
