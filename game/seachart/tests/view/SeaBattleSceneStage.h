#pragma once

// The real sea scene under the battle view: the ships' test fixture (its engine world with the particle plug-in,
// the battle effects and the fixture writer's ship under the frigate's file name) on an offscreen device of the
// stage's size, with the engine's world manager, the 3D renderer, the scene's facade and a session of the local trader
// 0 in the program's places. The world is empty for the battle of the stage's user; everything goes back as it was.

#include "ShipsFixture.h"

#include "EngineRenderers.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "ShipSelectionOverlays.h"
#include "World.h"

#include <cstdlib>
#include <utility>

class CSeaBattleSceneStage : public ShipsTest
{
protected:
    CSeaBattleSceneStage(UINT width, UINT height)
    {
        m_backBufferWidth = width;
        m_backBufferHeight = height;
    }
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        ShipsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The particle fixture draws into a corner of its own; the battle covers the whole back buffer.
        m_graphics->Viewport({0, 0, m_backBufferWidth, m_backBufferHeight, 0.0f, 1.0f});
        NSeaSceneWriter::WriteShip(Folder(), CShips::kShipFiles[SCHIFF_FREGATTE], NSeaSceneWriter::FixtureShip());
        World::Reset();
        SetNetGame(&m_net);
        m_net.SetLocalTraderIndex(0);
        m_savedWorldManager = std::exchange(NK2dLib::g_pWorldManager, &World());
        m_savedRenderer3D = std::exchange(NK2dLib::g_pRenderer3D, m_renderer);
        m_savedFacade = std::exchange(g_pSceneFacade, &m_facade);
    }
    void TearDown() override
    {
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        g_pSceneFacade = m_savedFacade;
        NK2dLib::g_pRenderer3D = m_savedRenderer3D;
        NK2dLib::g_pWorldManager = m_savedWorldManager;
        SetNetGame(nullptr);
        World::Reset();
        ShipsTest::TearDown();
    }

    NetGame m_net;
    CWorldManager* m_savedWorldManager = nullptr;
    CRenderer3D* m_savedRenderer3D = nullptr;
    CGantrovaExtension* m_savedFacade = nullptr;
};
