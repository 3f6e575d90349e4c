#pragma once

// A started engine for the particle classes: a resource manager over the test's own archive (zipped by the test
// into a fresh folder), the pool types registered, a world manager with fixed timing, the engine's scratch pad
// and the plug-in's links to them. Each test gets them new and leaves the plug-in's and the engine's state as
// it found them.

#include "Archiver.h"
#include "BaseException.h"
#include "DebugLines.h"
#include "EngineCaught.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "Matrix4x3.h"
#include "ParticlePlugIn.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "TempFolder.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using SParticleCaught = SEngineCaught;
inline SParticleCaught CatchParticleError(const std::function<void()>& action)
{
    return CatchEngineException(action);
}

// A 3D renderer without a device whose view matrix the test sets.
class CViewOnlyRenderer : public CRenderer3D
{
public:
    const CMatrix4x4* ViewMatrix() const override { return &view; }
    CMatrix4x4 view;
};

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Zips the entries into an archive of the test's folder and mounts it in the manager's container.
    void MountArchive(const std::map<std::string, std::string>& entries);

    // A dynamic node below the root placed by its pivot, with its world matrix computed.
    CTransformationNode* DynamicNode(const char* name, const CMatrix4x3& pivot = CMatrix4x3());
    // One frame of the fixed timing, then every step it made due.
    void Frame();
    // The element read from the object's saved scene text, kept by the fixture.
    CXMLINode& SavedAndRead(const IBaseObject& object);
    CXMLINode& Parsed(const std::string& elementText);

    CBaseResrc* Get(const char* name, unsigned type, void* parameters = nullptr)
    {
        return m_manager->GetResource(name, type, parameters, false);
    }

    std::unique_ptr<CCurrentTempFolder> m_folder;
    CDebugLines m_debug;
    CScratchPad m_pad{CScratchPad::kEngineKilobytes};
    CScratchPad* m_savedPad = nullptr;
    ArcContainer* m_archive = nullptr;
    CResrcManager* m_manager = nullptr;
    CWorldManager* m_world = nullptr;
    CViewOnlyRenderer* m_renderer = nullptr;
    NParticleSystem::SEngineLinks m_savedLinks;
    unsigned m_savedPoolCounter = 0;
    CParticleRandom m_savedRandom;
    std::vector<std::unique_ptr<std::string>> m_texts;
    std::vector<std::unique_ptr<CXMLINode>> m_elements;
};
