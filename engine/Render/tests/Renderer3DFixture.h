/*
 * Gives the render tests a running engine for each test and the means to fill it, draw it and read
 * the result. Quads made here write a record of each draw into m_draws, and DrawOrder and DrawOf
 * answer questions from those records, while Frame32 and WriteFrame deal in pixels. RendererStates
 * takes a snapshot of device states that a test compares before and after a call. A test places
 * its objects, updates the world, draws a frame and then looks at the records; neither the update
 * nor the clearing of old records happens by itself.
 */
#pragma once

// The 3D renderer over the real Direct3D layer: a device, the scratch pad, a resource manager, the effect
// interpreter, the renderer and a world with a camera at the origin looking along z.

#include "AABBTree.h"
#include "Camera.h"
#include "EngineState.h"
#include "LODSelector.h"
#include "PngWriter.h"
#include "REAInterpreter.h"
#include "RenderFixture.h"
#include "Renderer3D.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcManager.h"
#include "ResrcUserMesh.h"
#include "SceneFixture.h"
#include "ScratchPad.h"
#include "WorldManager.h"
#include "WorldRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

constexpr float kRendererQuarterTurn = 1.57079632679f;

// Holds only the states the device answered for, keyed by number or by stage and type. Equality
// compares keys as well as values, so a state that could be read in one snapshot but not in the
// other makes them differ.
struct SRendererStates
{
    std::map<DWORD, DWORD> states;
    std::map<std::pair<DWORD, DWORD>, DWORD> stages;
    bool operator==(const SRendererStates&) const = default;
};

inline SRendererStates RendererStates()
{
    IDirect3DDevice8* device = RenderDevice();
    SRendererStates s;
    // A fixed choice of render states: a state outside this list can change without a
    // before-and-after comparison noticing it.
    for (DWORD state : {7, 8, 9, 14, 15, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 47, 60, 137, 139, 141, 143})
    {
        DWORD value = 0;
        if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value) == D3D_OK)
            s.states[state] = value;
    }
    for (DWORD stage = 0; stage < 8; ++stage)
        for (DWORD type = 1; type <= 28; ++type)
        {
            DWORD value = 0;
            // Direct3D 8 defines no texture stage state 12, so that number is skipped between its
            // neighbours.
            if (type != 12 &&
                device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value) == D3D_OK)
                s.stages[{stage, type}] = value;
        }
    return s;
}

class Renderer3DTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        // The pad and the interpreter found here are kept and put back in TearDown, so that
        // nothing in the global engine state points at this fixture's objects after the test.
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        m_manager = new CResrcManager(2, 0x0A000000);
        // Constructing the manager makes it the engine's current one; the renderer and the world
        // below register themselves in the same way, and these checks stop the test if another
        // instance is still in place.
        ASSERT_EQ(m_manager, CResrcManager::EngineManager());
        m_savedInterpreter = EngineState().effectInterpreter;
        EngineState().effectInterpreter = m_interpreter = new CREAInterpreter();
        m_renderer = new CRenderer3D();
        ASSERT_EQ(m_renderer, CRenderer3D::Current());
        m_world = new CWorldManager();
        ASSERT_EQ(m_world, CWorldManager::Current());
        m_eye = SceneNode("Eye", m_world->WorldRoot(), 0, 0, 0);
        m_camera = new CCamera("Camera", m_eye, 100.0f, 0.75f, kRendererQuarterTurn);
        CMatrix4x4 projection;
        m_camera->Frustum()->ProjectionMatrix(projection, 1.0f);
        m_renderer->SetProjectionMatrix(projection);
    }
    void TearDown() override
    {
        // The objects go in the reverse of the order SetUp made them. A test that deletes the
        // world or the renderer itself has to set the member to null, which makes the delete here
        // do nothing.
        delete m_world;
        delete m_renderer;
        delete m_interpreter;
        EngineState().effectInterpreter = m_savedInterpreter;
        delete m_manager;
        EngineState().scratchPad = m_savedPad;
        RenderTest::TearDown();
    }

    // The quad gets a node of its own, with the same name, directly under the world root, so x, y
    // and z are world coordinates. The extent holds half sizes: the default reaches 1 to each side
    // and 0.1 in depth.
    CSceneQuad* Quad(const char* name, float x, float y, float z, D3DCOLOR colour, bool solid, int priority = 0,
                     const CVector& extent = CVector(1, 1, 0.1f, 0), const char* collision = nullptr)
    {
        return new CSceneQuad(name, SceneNode(name, m_world->WorldRoot(), x, y, z), colour, &m_draws, solid, priority,
                              extent, collision);
    }
    // Clears neither the back buffer nor m_draws and does not update the world. A test that draws
    // twice must clear the records itself, and one that reads pixels opens its own scene to clear
    // the target first.
    void Frame()
    {
        m_graphics->BeginScene();
        m_renderer->Render(m_camera);
        m_graphics->EndScene();
    }
    std::vector<const CVisible3DObject*> DrawOrder() const
    {
        std::vector<const CVisible3DObject*> order;
        for (const SSceneDraw& draw : m_draws)
            if (!draw.modifierPass)
                order.push_back(draw.object);
        return order;
    }
    // Returns the first record of the object, whichever pass it came from, or null if it was not
    // drawn. The pointer leads into m_draws and is lost when that vector is cleared or grows.
    const SSceneDraw* DrawOf(const CVisible3DObject* object) const
    {
        for (const SSceneDraw& draw : m_draws)
            if (draw.object == object)
                return &draw;
        return nullptr;
    }
    // The whole back buffer, top row first, as B, G, R, A bytes.
    static std::vector<std::uint8_t> Frame32()
    {
        IDirect3DDevice8* device = RenderDevice();
        std::vector<std::uint8_t> pixels(320 * 240 * 4);
        CDXAutoPtrDirect3DSurface8 back;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out());
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        CDXAutoPtrDirect3DSurface8 copy;
        // The pixels are read from a copy in system memory, because a back buffer can only be
        // locked if the device was created for that.
        device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out());
        device->CopyRects(back, nullptr, 0, copy, nullptr);
        D3DLOCKED_RECT locked{};
        // If the lock fails the caller gets a picture of zeros in the usual size.
        if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return pixels;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                // Rows are addressed through the pitch, which may be more than 320 · 4 bytes. Four
                // bytes a pixel and at least 320 × 240 pixels are taken for granted.
                std::memcpy(&pixels[(y * 320 + x) * 4],
                            static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                // The alpha the renderer left behind is replaced by full alpha, so that the
                // written picture is opaque.
                pixels[(y * 320 + x) * 4 + 3] = 0xFF;
            }
        copy->UnlockRect();
        return pixels;
    }
    static void WriteFrame(const std::string& name)
    {
        NPngWriter::Write(::testing::TempDir() + name + ".png", 320, 240, Frame32());
    }
    // The centre of the screen and what the camera maps (x, y) at that depth to.
    static void Project(const CMatrix4x4& projection, float x, float y, float z, int& sx, int& sy)
    {
        // Holds for a camera at the origin looking along z, with z other than 0. With an x scale
        // of 0.75, x = -4 at depth 20 gives -0.15 and so about pixel 136. The cast drops the
        // fraction, so a result may be one pixel off.
        const float px = x * projection.m[0][0] / z, py = y * projection.m[1][1] / z;
        sx = static_cast<int>((px + 1.0f) * 160.0f);
        sy = static_cast<int>((1.0f - py) * 120.0f);
    }

    CScratchPad m_pad{CScratchPad::kEngineKilobytes};
    CScratchPad* m_savedPad = nullptr;
    CResrcManager* m_manager = nullptr;
    CREAInterpreter* m_interpreter = nullptr;
    CREAInterpreter* m_savedInterpreter = nullptr;
    CRenderer3D* m_renderer = nullptr;
    CWorldManager* m_world = nullptr;
    // The eye and the camera belong to the current content of the world: after m_world->Reset() a
    // test has to make both again before it draws.
    CTransformationNode* m_eye = nullptr;
    CCamera* m_camera = nullptr;
    std::vector<SSceneDraw> m_draws;
};
