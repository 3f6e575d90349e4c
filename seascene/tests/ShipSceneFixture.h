#pragma once

// A world on the real Direct3D layer with the fixture writer's sea-scene files in the test's folder (the
// resource manager finds them on the disk), the extension's engine links and typed pointers aimed at it, a 3D
// renderer for the device, the ships interface with its flagger, and a ship record over a loaded ship file.

#include "DrawRecorder.h"
#include "EngineLinks.h"
#include "Flagger.h"
#include "GanAutoPtr.h"
#include "RecordingErrors.h"
#include "Renderer3D.h"
#include "ResrcObjectFixture.h"
#include "SeaSceneWriter.h"
#include "ShipRecord.h"
#include "Ships.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What an engine exception thrown through the extension's typed pointers carries; it is deleted.
struct SShipCaught
{
    bool thrown = false;
    unsigned id = 0;
    std::string info;
};

inline SShipCaught CatchShipException(const std::function<void()>& action)
{
    SShipCaught caught;
    try
    {
        action();
    }
    catch (NGantrova::IGenericException* e)
    {
        caught.thrown = true;
        caught.id = e->ErrorCode();
        if (const auto* recorded = dynamic_cast<const CRecordedException*>(e))
            caught.info = recorded->Info();
        e->Delete();
    }
    return caught;
}

class ShipSceneTest : public ResrcObjectTest
{
protected:
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        ASSERT_EQ(1, VyrInitialize(&m_vyrClient, '2' | '0' << 8 | '2' << 16 | '0' << 24));
        m_savedVyrClient = EngineState().vyrClient;
        EngineState().vyrClient = m_vyrClient;
        m_renderer = std::make_unique<CRenderer3D>();
        m_savedLinks = NGantrovaExtension::EngineLinks();
        SEngineLinks& links = NGantrovaExtension::EngineLinks();
        links.errorTable = &m_errors;
        links.graphics = m_graphics;
        links.renderer3D = m_renderer.get();
        links.resrcManager = &Manager();
        links.worldManager = &World();
        m_savedPointers = NGantrova::GanAutoPtrLinks();
        NGantrova::SetGanAutoPtrLinks(&World(), &m_errors);
        m_ships.SetFlagger(&m_flagger);
        IDirect3DDevice8* real = &Device();
        real->AddRef();
        m_recorder = new CDrawRecorder(real);
        m_recorder->recordTransforms = true;
        NSeaSceneWriter::WriteSeaScene(Folder());
    }
    void TearDown() override
    {
        m_ship.reset();
        m_flagger.RebuildTextures();
        for (DWORD stage = 0; stage < 2; ++stage)
            RenderDevice()->SetTexture(stage, nullptr);
        RenderDevice()->SetStreamSource(0, nullptr, 0);
        RenderDevice()->SetIndices(nullptr, 0);
        m_recorder->Release();
        NGantrova::SetGanAutoPtrLinks(m_savedPointers.worldManager, m_savedPointers.errorTable);
        NGantrovaExtension::EngineLinks() = m_savedLinks;
        m_renderer.reset();
        EngineState().vyrClient = m_savedVyrClient;
        ResrcObjectTest::TearDown();
    }

    // The test's folder, which is the current one.
    static std::filesystem::path Folder() { return std::filesystem::current_path(); }

    // The ship file of these objects loaded under a new node "Ship0" with that local matrix, transformed, and a
    // record whose sail and cannon functions draw it: the sails on the recording device.
    SShipRecord& LoadShip(const std::vector<NSeaSceneWriter::SSceneObject>& objects = NSeaSceneWriter::FixtureShip(),
                          const CMatrix4x3& local = CMatrix4x3())
    {
        const std::string file = "ships\\Ship" + std::to_string(m_files++) + ".xml";
        NSeaSceneWriter::WriteShip(Folder(), file, objects);
        m_shipNode = new CTransformationNode("Ship0", Root(), local, CMatrix4x3());
        World().LoadScene(file.c_str(), m_shipNode);
        m_shipNode->Transform();
        m_ship = std::make_unique<SShipRecord>();
        m_ship->owner = &m_ships;
        m_ship->player = 9;
        m_ship->cannons.record = m_ship.get();
        m_ship->cannons.shipNode = m_shipNode;
        m_ship->sails.shipNode = m_shipNode;
        m_ship->sails.SetDevice(m_recorder, m_ship.get());
        return *m_ship;
    }

    ITransformationNode* Node(const char* name) const
    {
        return GanAutoPtr<CTransformationNode>::Find(name, m_shipNode);
    }

    // A node's world position in the frame of "transform1".
    CSail::SPoint InTransform1(const char* name) const
    {
        const D3DMATRIX& frame = Node("transform1")->FinalTrfm();
        const D3DMATRIX& world = Node(name)->FinalTrfm();
        // The fixture's frames only turn and move, so the inverse of the turn is its transpose.
        float local[3] = {};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                local[j] += (world.m[3][i] - frame.m[3][i]) * frame.m[j][i];
        return {local[0], local[1], local[2]};
    }

    CRecordingTable m_errors;
    IVyrClient* m_vyrClient = nullptr;
    IVyrClient* m_savedVyrClient = nullptr;
    std::unique_ptr<CRenderer3D> m_renderer;
    SEngineLinks m_savedLinks;
    NGantrova::SGanAutoPtrLinks m_savedPointers;
    CFlagger m_flagger;
    CShips m_ships;
    CDrawRecorder* m_recorder = nullptr;
    CTransformationNode* m_shipNode = nullptr;
    std::unique_ptr<SShipRecord> m_ship;
    int m_files = 0;
};
