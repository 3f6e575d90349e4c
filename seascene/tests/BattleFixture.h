#pragma once

// The battle's effects on the real particle plug-in entered into a world with 40 ms steps, with the effect files
// and textures the tests write, the extension's engine links and a scene facade whose ships the balls report to.
// Each test leaves the generator, the links, the facade and the smoke's side matrices as it found them.

#include "BattleEffects.h"
#include "BillBoardParticleRenderer.h"
#include "CannonSmoke.h"
#include "EngineLinks.h"
#include "ErrorDataBase.h"
#include "ExtensionInfo.h"
#include "GanAutoPtr.h"
#include "GantrovaExtension.h"
#include "MersenneTwister.h"
#include "ParticleCreationRecords.h"
#include "RendererFixture.h"
#include "SeaSceneWriter.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

class BattleEffectsTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        ParticleRenderTest::SetUp();
        UseImageLibrary();
        const std::filesystem::path written = Files().Folder() / "battle-effects";
        for (const std::string& name : NSeaSceneWriter::WriteBattleEffects(written))
            AddFileFrom(written, name);
        Mount();
        const NParticleSystem::SEngineLinks fixture = NParticleSystem::EngineLinks();
        SExtensionInfo info{};
        info.versionTag = NGantrova::kEngineVersionTag;
        info.worldManager = &World();
        ASSERT_TRUE(NParticleSystem::EnterExtension(&info));
        NParticleSystem::EngineLinks() = fixture;
        m_savedLinks = NGantrova::GanAutoPtrLinks();
        NGantrova::SetGanAutoPtrLinks(&World(), &m_errors);
        m_savedExtensionLinks = NGantrovaExtension::EngineLinks();
        NGantrovaExtension::EngineLinks().resrcManager = &Manager();
        NGantrovaExtension::EngineLinks().worldManager = &World();
        m_savedFacade = NGantrovaExtension::CurrentFacade();
        NGantrovaExtension::SetCurrentFacade(&m_facade);
        m_savedGenerator = MersenneTwister::Instance();
        for (int side = 0; side < 2; ++side)
            m_savedSides[side] = CCannonSmoke::SideMatrix(side);
        World().SetFixedTiming(40, 40);
    }
    void TearDown() override
    {
        for (int side = 0; side < 2; ++side)
            CCannonSmoke::SideMatrix(side) = m_savedSides[side];
        MersenneTwister::Instance() = m_savedGenerator;
        NGantrovaExtension::SetCurrentFacade(m_savedFacade);
        NGantrovaExtension::EngineLinks() = m_savedExtensionLinks;
        NGantrova::SetGanAutoPtrLinks(m_savedLinks.worldManager, m_savedLinks.errorTable);
        ParticleRenderTest::TearDown();
    }

    CBillBoardParticleRenderer* Renderer(const char* name, ITransformationNode* under = nullptr)
    {
        return GanAutoPtr<CBillBoardParticleRenderer>::Find(name, under ? under : Root());
    }
    // The stored records of the renderer's live particles, oldest first.
    static std::vector<SParticle> Particles(CBillBoardParticleRenderer* renderer)
    {
        std::vector<SParticle> out(renderer->LiveCount());
        for (unsigned i = 0; i < out.size(); ++i)
            renderer->Pool()->Read(&out[i], (renderer->RingHead() + i) % renderer->Pool()->ParticleCount(), 1);
        return out;
    }
    // A node under the parent placed by its pivot, which a dynamic node keeps through every pass.
    CTransformationNode* Node(const char* name, ITransformationNode* parent, float x = 0, float y = 0, float z = 0)
    {
        CMatrix4x3 pivot;
        pivot.m[3][0] = x;
        pivot.m[3][1] = y;
        pivot.m[3][2] = z;
        const CMatrix4x3 local;
        return GanAutoPtr<CTransformationNode>(name, NGantrova::SCreateTransformationNode{&pivot, &local, parent});
    }
    // The world matrices of every node, as a pass computes them.
    void Transform() { Root()->Transform(); }
    // One frame of 40 ms and its step.
    void Frame()
    {
        World().BeginFrame();
        while (World().Step())
        {
        }
    }
    CShips& Ships() { return *m_facade.Ships(); }

    CErrorDataBase m_errors;
    NGantrova::SGanAutoPtrLinks m_savedLinks;
    SEngineLinks m_savedExtensionLinks;
    CGantrovaExtension m_facade;
    CGantrovaExtension* m_savedFacade = nullptr;
    MersenneTwister m_savedGenerator;
    D3DXMATRIX m_savedSides[2] = {};
};
