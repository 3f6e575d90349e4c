/*
 * Drives the multi-texture renderer through whole blocks and checks what reaches the device.
 * Between Begin and End the calls queue commands, and Flush or End executes them, so the tests
 * flush before they read a state or count draws. The test device logs state writes and draws and
 * can be told to refuse a vertex buffer. Other tests read pixels from the back buffer or follow
 * reference counts. A block needs an open scene, and End gives the device back the states it had
 * before.
 */
#include "MTextureRenderer.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "RenderFixture.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"

namespace
{
using CVertex = NGantrova::IMultiTextureRenderer::vertex;
using CPair = NGantrova::IMultiTextureRenderer::pair;

class MTextureRendererTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Catching here turns an engine error during start-up into a test failure that shows its
        // id and info text.
        SCaught caught = Catch(
            [&]
            {
                InitializeDevice();
                m_manager = new CResrcManager(2, 0x0A000000);
            });
        ASSERT_FALSE(caught.thrown) << caught.id << " " << caught.info;
        m_renderer = m_graphics->MultiTextureRenderer();
        ASSERT_NE(nullptr, m_renderer);
    }

    void TearDown() override
    {
        // The renderer's buffers go back to the manager with the graphics object, before the manager.
        delete m_graphics;
        m_graphics = nullptr;
        delete m_manager;
        RenderTest::TearDown();
    }

    // The interface pointer is cast down to the concrete class to reach CommandRoom.
    CMTextureRenderer& Renderer() { return *static_cast<CMTextureRenderer*>(m_renderer); }

    // Asks the device and not the renderer, so a queued change is seen only after a flush.
    static DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD value = 0;
        RenderDevice()->GetTextureStageState(stage, type, &value);
        return value;
    }

    CResrcManager* m_manager = nullptr;
    // Obtained from m_graphics and not deleted by the fixture; it must not be used once TearDown
    // has deleted the graphics object.
    NGantrova::IMultiTextureRenderer* m_renderer = nullptr;
};

TEST_F(MTextureRendererTest, BlocksNeedASceneAndNoOther2DBlock)
{
    EXPECT_EQ(NGantrova::MISSINBG_BEGINSCENE, Catch([&] { m_renderer->Begin(); }).id);
    // Stage calls are refused outside a block, with the same error as a block begun inside a 2D
    // one.
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->ResetStage(0); }).id);
    m_graphics->BeginScene();
    m_graphics->_Begin2D();
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->Begin(); }).id);
    m_graphics->_End2D();
    // Succeeds although the attempt before it failed, so a refused Begin must not leave the
    // renderer marked as open.
    m_renderer->Begin();
    m_renderer->End();
    // After the block the 2D renderer can begin again in the same scene.
    EXPECT_FALSE(Catch([&] { m_graphics->_Begin2D(); }).thrown);
    m_graphics->_End2D();
    m_graphics->EndScene();
    // Asking again returns the renderer that SetUp got, not a new one.
    EXPECT_EQ(m_renderer, m_graphics->MultiTextureRenderer());
}

TEST_F(MTextureRendererTest, StageResetGivesTheDefaultsAndEndRestoresTheStages)
{
    // These values differ from the reset defaults checked below, so both the reset and the later
    // restoration can be seen.
    RenderDevice()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    RenderDevice()->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 5);
    RenderDevice()->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_graphics->BeginScene();
    m_renderer->Begin();
    // Direct3D 8 has stages 0 to 7, so 8 is the first index out of range.
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, Catch([&] { m_renderer->ResetStage(8); }).id);
    m_renderer->ResetStage(0);
    m_renderer->ResetStage(1);
    m_renderer->Flush();
    // Only stage 0 is left active by a reset: it modulates colour, while stage 1 is disabled.
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), Stage(0, D3DTSS_COLOROP));
    EXPECT_EQ(DWORD(D3DTOP_SELECTARG1), Stage(0, D3DTSS_ALPHAOP));
    EXPECT_EQ(DWORD(D3DTADDRESS_WRAP), Stage(0, D3DTSS_ADDRESSU));
    EXPECT_EQ(DWORD(D3DTOP_DISABLE), Stage(1, D3DTSS_COLOROP));
    // The default coordinate set is the stage's own number, which replaces the 5 set above.
    EXPECT_EQ(1u, Stage(1, D3DTSS_TEXCOORDINDEX));
    EXPECT_EQ(DWORD(D3DTA_CURRENT), Stage(1, D3DTSS_COLORARG2));
    // A second reset of the same stage writes nothing.
    Device().writes.clear();
    m_renderer->ResetStage(1);
    m_renderer->Flush();
    EXPECT_TRUE(Device().writes.empty());
    m_renderer->End();
    m_graphics->EndScene();
    // End has brought back the values from before Begin, not the reset defaults.
    EXPECT_EQ(DWORD(D3DTOP_ADD), Stage(1, D3DTSS_COLOROP));
    EXPECT_EQ(5u, Stage(1, D3DTSS_TEXCOORDINDEX));
    EXPECT_EQ(DWORD(D3DTADDRESS_CLAMP), Stage(0, D3DTSS_ADDRESSU));
}

TEST_F(MTextureRendererTest, StageStatesAreOneCommandOfTheirPairs)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    // Room is measured before and after, so the test does not depend on the size of the command
    // buffer.
    const unsigned room = Renderer().CommandRoom();
    const CPair pairs[3] = {
        {D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR}, {D3DTSS_TEXCOORDINDEX, 1}};
    m_renderer->SetStageStates(0, pairs, 3);
    // The three pairs together cost 9 * 4 = 36 of the room.
    EXPECT_EQ(room - 9 * 4, Renderer().CommandRoom());
    m_renderer->SetStageStates(0, pairs, 0);
    // An empty list queues nothing, not even a command without pairs, so the room stays the same.
    EXPECT_EQ(room - 9 * 4, Renderer().CommandRoom());
    m_renderer->Flush();
    EXPECT_EQ(DWORD(D3DTEXF_LINEAR), Stage(0, D3DTSS_MINFILTER));
    EXPECT_EQ(1u, Stage(0, D3DTSS_TEXCOORDINDEX));
    m_renderer->End();
    m_graphics->EndScene();
}

struct SDrawCase
{
    unsigned vertices;
    unsigned triangles;
    // True if the draw should reach the device as plain triangles, without the index buffer.
    bool expanded;
};

// 1024 vertices and 341 triangles (1023 indices) still fit one indexed batch.
const SDrawCase kDrawCases[] = {
    {1024, 341, false},
    {1025, 341, true},
    {1024, 342, true},
    {3, 1, false},
};

// Tries both limits from either side: 1025 vertices are one too many, and 342 triangles need 1026
// indices where 341 need 1023. Either excess alone is enough to cause expansion.
TEST_F(MTextureRendererTest, LargeIndexedDrawsAreExpandedIntoTriangles)
{
    std::vector<CVertex> vertices(1025);
    for (std::size_t k = 0; k < vertices.size(); ++k)
        vertices[k] = CVertex{float(k % 320), float(k % 240), 0.5f, 0xFFFFFFFF, 0, 0, 0, 0, 0};
    std::vector<unsigned short> indices(3 * 342);
    // Indices stay below 1024 and so inside the vertex count of the large cases; the smallest case
    // reads only 0, 1 and 2.
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = static_cast<unsigned short>(k % 1024);
    m_graphics->BeginScene();
    m_renderer->Begin();
    for (const SDrawCase& c : kDrawCases)
    {
        SCOPED_TRACE(c.vertices * 1000 + c.triangles);
        // Flushing before the log is cleared keeps draws of the previous case out of this one's
        // count.
        m_renderer->Flush();
        Device().draws.clear();
        m_renderer->DrawIndexed(vertices.data(), indices.data(), c.vertices, c.triangles);
        m_renderer->Flush();
        ASSERT_FALSE(Device().draws.empty());
        UINT primitives = 0;
        for (const auto& draw : Device().draws)
        {
            EXPECT_EQ(!c.expanded, draw.indexed);
            // An expanded draw may be split over several device draws, so the triangles are
            // summed, while an indexed one must arrive in a single draw.
            primitives += draw.primitives;
        }
        EXPECT_EQ(c.triangles, primitives);
        if (!c.expanded)
        {
            EXPECT_EQ(1u, Device().draws.size());
        }
    }
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, Catch([&] { m_renderer->DrawIndexed(nullptr, indices.data(), 3, 1); }).id);
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, Catch([&] { m_renderer->DrawTriangles(nullptr, 1); }).id);
    m_renderer->End();
    m_graphics->EndScene();
}

TEST_F(MTextureRendererTest, ExpandedTrianglesContinueAfterTheBufferFills)
{
    // 1000 triangles need 3000 vertices: three buffers' worth, so the batch is flushed twice on the way.
    std::vector<CVertex> vertices(3000, CVertex{1, 1, 0.5f, 0xFF00FF00, 0, 0, 0, 0, 0});
    m_graphics->BeginScene();
    m_renderer->Begin();
    Device().draws.clear();
    m_renderer->DrawTriangles(vertices.data(), 1000);
    // There is no explicit flush here, so End itself has to draw the last, partly filled chunk.
    m_renderer->End();
    m_graphics->EndScene();
    UINT primitives = 0;
    for (const auto& draw : Device().draws)
    {
        EXPECT_FALSE(draw.indexed);
        EXPECT_EQ(0u, draw.firstVertex); // each chunk starts a freshly locked buffer
        primitives += draw.primitives;
    }
    EXPECT_EQ(1000u, primitives);
    EXPECT_EQ(3u, Device().draws.size());
}

TEST_F(MTextureRendererTest, EndPutsBackTheSavedRenderStates)
{
    // Values chosen to be recognised again after the block has used its own render states.
    RenderDevice()->SetRenderState(D3DRS_ALPHAREF, 77);
    RenderDevice()->SetRenderState(D3DRS_LIGHTING, 1);
    m_graphics->BeginScene();
    m_renderer->Begin();
    // Once flushed, the device must show source-alpha blending, a not-equal alpha test and linear
    // magnification, the last checked on stage 2 to cover more than the first stage.
    m_renderer->SetMode(3, true);
    m_renderer->Flush();
    DWORD value = 0;
    RenderDevice()->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(DWORD(D3DBLEND_SRCALPHA), value);
    RenderDevice()->GetRenderState(D3DRS_ALPHAFUNC, &value);
    EXPECT_EQ(DWORD(D3DCMP_NOTEQUAL), value);
    EXPECT_EQ(DWORD(D3DTEXF_LINEAR), Stage(2, D3DTSS_MAGFILTER));
    m_renderer->End();
    m_graphics->EndScene();
    RenderDevice()->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(77u, value);
    RenderDevice()->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(1u, value);
    // The test never set this state itself; 0 is the Direct3D default and must be back after the
    // block.
    RenderDevice()->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(0u, value);
}

// A triangle over the pixels around (16, 16), in the colour given.
std::vector<CVertex> Triangle(D3DCOLOR colour)
{
    // The slanted edge runs along x + y = 64, so (16, 16) with a sum of 32 lies inside and (100,
    // 100) with 200 outside.
    return {CVertex{0, 0, 0.5f, colour, 0, 0, 0, 0, 0}, CVertex{64, 0, 0.5f, colour, 0, 0, 0, 0, 0},
            CVertex{0, 64, 0.5f, colour, 0, 0, 0, 0, 0}};
}

// With budgets of one byte, every memory that becomes resident is over budget: a render texture made
// during the block must not take the buffers the block writes into.
TEST_F(MTextureRendererTest, AOneByteBudgetNeverTakesTheBuffersOfAnOpenBlock)
{
    m_manager->SetMemTypeInfo(0, 1);
    m_manager->SetMemTypeInfo(1, 1);
    m_graphics->BeginScene();
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->Begin();
    // The render textures are requested between Begin and the first draw, while the block's
    // buffers are already in use.
    ASSERT_NE(nullptr, m_graphics->_RT32A().Get());
    ASSERT_NE(nullptr, m_graphics->_RT32B().Get());
    const std::vector<CVertex> red = Triangle(0xFFFF0000);
    m_renderer->DrawTriangles(red.data(), 1);
    const unsigned short indices[3] = {0, 1, 2};
    // Green covers the same pixels as red and is drawn later, so a green result shows that the
    // indexed draw worked and that the order was kept.
    const std::vector<CVertex> green = Triangle(0xFF00FF00);
    m_renderer->DrawIndexed(green.data(), indices, 3, 1);
    m_renderer->End();
    m_graphics->EndScene();
    EXPECT_EQ(0x00FF00u, BackBufferPixel(16, 16));
    EXPECT_EQ(0x000000u, BackBufferPixel(100, 100));
    // Let go, the buffers are memory like any other and go when the budget asks.
    m_manager->Evict(1, 0xFFFFFFFF);
    EXPECT_EQ(0u, m_manager->MemTypeInfo(1)->inUse);
}

// The device refuses the vertex buffer after the index buffer was locked: Begin throws the device's failure
// and leaves the index buffer unlocked, so the next Begin draws.
TEST_F(MTextureRendererTest, ARefusedVertexBufferLeavesTheIndexBufferUnlocked)
{
    // Set after SetUp has made the graphics object, so the refusal meets the first Begin; the
    // count of one lets the second Begin succeed.
    Device().failVertexBuffers = 1;
    m_graphics->BeginScene();
    const SCaught refused = Catch([&] { m_renderer->Begin(); });
    EXPECT_TRUE(refused.thrown);
    EXPECT_EQ(-1, refused.id) << "the device's own failure, not a generic error";
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    // No End comes in between, because the refused Begin opened no block.
    ASSERT_FALSE(Catch([&] { m_renderer->Begin(); }).thrown);
    const std::vector<CVertex> red = Triangle(0xFFFF0000);
    m_renderer->DrawTriangles(red.data(), 1);
    m_renderer->End();
    m_graphics->EndScene();
    EXPECT_EQ(0xFF0000u, BackBufferPixel(16, 16));
}

// Each command holds a reference to its textures until it is executed; a texture binds itself to its stage
// and anything that is no texture leaves the stage empty.
TEST_F(MTextureRendererTest, SetTexturesHoldsItsTexturesUntilTheyAreBound)
{
    SRenderTargetParams params{32, 32, D3DFMT_A8R8G8B8, 0};
    CBaseResrc* texture = m_manager->GetResource("Stage", CResrcRenderTarget::kTypeId, &params, false);
    CBaseResrc* plain = m_manager->GetResource("NullResrc", 22, nullptr, false);
    m_graphics->BeginScene();
    m_renderer->Begin();
    // Null is accepted for both stages.
    m_renderer->SetTextures(nullptr, nullptr);
    m_renderer->SetTextures(texture, plain);
    m_renderer->SetTextures(plain, texture);
    // One reference belongs to the test and one to each of the two queued commands that name the
    // resource: 1 + 2 = 3.
    EXPECT_EQ(3u, texture->RefCount());
    EXPECT_EQ(3u, plain->RefCount());
    const std::vector<CVertex> red = Triangle(0xFFFF0000);
    m_renderer->DrawTriangles(red.data(), 1);
    m_renderer->Flush();
    // Executing the commands drops their references, so only the test's own is left.
    EXPECT_EQ(1u, texture->RefCount());
    EXPECT_EQ(1u, plain->RefCount());
    IDirect3DBaseTexture8* bound = nullptr;
    RenderDevice()->GetTexture(1, &bound);
    // The last command decides: it put the plain resource on stage 0 and the texture on stage 1.
    EXPECT_EQ(static_cast<IDirect3DBaseTexture8*>(static_cast<CResrcRenderTarget*>(texture)->Texture().Get()), bound);
    if (bound)
        bound->Release();
    RenderDevice()->GetTexture(0, &bound);
    // GetTexture has overwritten the pointer with null, so there is nothing to release this time.
    EXPECT_EQ(nullptr, bound);
    EXPECT_FALSE(Catch([&] { m_renderer->End(); }).thrown);
    m_graphics->EndScene();
    // The device holds its own reference to a bound texture, so stage 1 is emptied before the
    // resource is released.
    RenderDevice()->SetTexture(1, nullptr);
    m_manager->Release(texture);
    m_manager->Release(plain);
    // Direct3D 8 refuses to reset a device while default-pool resources are alive, so a leaked
    // reference would show here.
    EXPECT_FALSE(Catch([&] { m_graphics->Reset(Windowed()); }).thrown);
}
} // namespace
