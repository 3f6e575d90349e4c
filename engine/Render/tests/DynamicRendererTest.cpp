/*
 * Runs the dynamic renderer's block, from Begin through queued commands to End, on a Direct3D
 * device and checks what it leaves behind. The helpers Command, RenderState and Quad write
 * straight into the renderer's command, vertex and index areas and move its cursors.
 * ExecuteIfNotEmpty carries out what is queued while the block stays open; End carries out the
 * rest and restores the device. Snapshot reads the device state before and after, so a comparison
 * shows when a recorded state was not put back.
 */
#include "DynamicRenderer.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "RenderFixture.h"
#include "ResrcManager.h"
#include "ScratchPad.h"

#include <cstring>
#include <map>

namespace
{
// The part of the device state that a block has to put back. The texture is kept only as an
// address to compare and holds no reference.
struct SSnapshot
{
    std::map<DWORD, DWORD> states;
    std::map<std::pair<DWORD, DWORD>, DWORD> stages;
    std::vector<float> transforms;
    D3DVIEWPORT8 viewport{};
    IDirect3DBaseTexture8* texture = nullptr;

    bool operator==(const SSnapshot& o) const
    {
        return states == o.states && stages == o.stages && transforms == o.transforms &&
               std::memcmp(&viewport, &o.viewport, sizeof viewport) == 0 && texture == o.texture;
    }
};

SSnapshot Snapshot()
{
    IDirect3DDevice8* device = RenderDevice();
    SSnapshot s;
    for (DWORD state : {7, 8, 9, 10, 14, 15, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29, 40, 60, 136, 137, 139, 141, 143})
    {
        DWORD value = 0;
        if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value) == D3D_OK)
            s.states[state] = value;
    }
    for (DWORD stage = 0; stage < 2; ++stage)
        for (DWORD type = 1; type <= 28; ++type)
        {
            DWORD value = 0;
            // Type 12 is a gap in the Direct3D 8 enumeration, between the texture coordinate index
            // at 11 and the U address mode at 13.
            if (type != 12 &&
                device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value) == D3D_OK)
                s.stages[{stage, type}] = value;
        }
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE0})
    {
        D3DMATRIX m{};
        device->GetTransform(t, &m);
        s.transforms.insert(s.transforms.end(), &m.m[0][0], &m.m[0][0] + 16);
    }
    device->GetViewport(&s.viewport);
    device->GetTexture(0, &s.texture);
    // GetTexture adds a reference; giving it back at once keeps the snapshot from disturbing the
    // reference counts that a test checks later.
    if (s.texture)
        s.texture->Release();
    return s;
}

class DynamicRendererTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        D3DPRESENT_PARAMETERS params = Windowed();
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
        m_pad = new CScratchPad(64);
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = m_pad;
        m_manager = new CResrcManager(2, 0x0A000000);
        ASSERT_EQ(m_manager, CResrcManager::EngineManager());
        // Room for 1024 vertices, 1536 indices and 4096 bytes of commands. The command area comes
        // from the scratch pad, so a pad has to be installed before a Begin.
        m_renderer = new CDynamicRenderer(1024, 1536, 4096);
    }

    void TearDown() override
    {
        // The renderer still holds a reference to each shared buffer, so it goes before the
        // manager. The pad is deleted only once the engine state no longer points to it.
        delete m_renderer;
        delete m_manager;
        EngineState().scratchPad = m_savedPad;
        delete m_pad;
        RenderTest::TearDown();
    }

    // Appends raw bytes, an operation code and its operands. The remaining room shrinks by as much
    // as the cursor moves; nothing is flushed here, so the caller has to stay within the command
    // area.
    void Command(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes)
            *m_renderer->m_commandWrite++ = b;
        m_renderer->m_commandRoom -= static_cast<unsigned>(bytes.size());
    }

    // A render-state command; a resource gains the reference the command holds until it is executed.
    void RenderState(std::uint32_t mode, std::uint32_t kind = 1, CBaseResrc* resource = nullptr)
    {
        SRenderStateRecord record{kind, resource, 0, mode, 0, 255};
        m_manager->AddRef(resource);
        *m_renderer->m_commandWrite++ = CDynamicRenderer::OP_RENDER_STATE;
        // The record follows a single opcode byte and so may be misaligned, which is why it is
        // copied as bytes.
        std::memcpy(m_renderer->m_commandWrite, &record, sizeof record);
        m_renderer->m_commandWrite += sizeof record;
        // Counts the records whose references are still held by queued commands; it is back at 0
        // once they have been executed.
        ++m_renderer->m_recordsInFlight;
    }

    // An untextured quad over pixels [x0, x1) x [y0, y1) in the colour given.
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR colour)
    {
        // Corners go top left, top right, bottom left, bottom right. The indices 0, 1, 2 and 2, 1,
        // 3 below make two triangles sharing the diagonal.
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
        for (const auto& corner : corners)
        {
            // A vertex is 24 bytes: 12 of position, 4 of colour and 8 of texture coordinates,
            // zeroed because no texture is used.
            const float vertex[3] = {corner[0], corner[1], 0.5f};
            std::memcpy(m_renderer->m_vertexWrite, vertex, 12);
            std::memcpy(m_renderer->m_vertexWrite + 12, &colour, 4);
            std::memset(m_renderer->m_vertexWrite + 16, 0, 8);
            m_renderer->m_vertexWrite += CDynamicRenderer::kStride;
        }
        for (unsigned index : {0u, 1u, 2u, 2u, 1u, 3u})
            *m_renderer->m_indexWrite++ = static_cast<std::uint16_t>(m_renderer->m_baseVertex + index);
        // Later indices are offset by the vertices already written, so a second quad uses 4, 5, 6,
        // 6, 5, 7.
        m_renderer->m_baseVertex += 4;
        // The rooms are in bytes: four vertices take 96 and six 16-bit indices take 12.
        m_renderer->m_vertexRoom -= 4 * CDynamicRenderer::kStride;
        m_renderer->m_indexRoom -= 12;
        Command({CDynamicRenderer::OP_QUADS, 1, 0});
    }

    static DWORD State(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        RenderDevice()->GetRenderState(state, &value);
        return value;
    }

    static DWORD Stage0(D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD value = 0;
        RenderDevice()->GetTextureStageState(0, type, &value);
        return value;
    }

    CScratchPad* m_pad = nullptr;
    CScratchPad* m_savedPad = nullptr;
    CResrcManager* m_manager = nullptr;
    CDynamicRenderer* m_renderer = nullptr;
};

TEST_F(DynamicRendererTest, AnEmptyBlockLeavesEveryStateAsItWas)
{
    IDirect3DDevice8* device = RenderDevice();
    // Values away from the base set-up, so that a missing restore shows.
    device->SetRenderState(D3DRS_ZENABLE, 0);
    device->SetRenderState(D3DRS_ALPHAREF, 10);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    CMatrix4x4 world;
    world._41 = 3.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    const D3DVIEWPORT8 vp = {10, 20, 300, 200, 0.0f, 1.0f};
    device->SetViewport(&vp);
    const SSnapshot before = Snapshot();
    m_graphics->BeginScene();
    m_renderer->Begin();
    // These two differ from the values set above, which shows that Begin really changed states
    // that End then has to restore.
    EXPECT_EQ(DWORD(D3DCULL_NONE), State(D3DRS_CULLMODE));
    EXPECT_EQ(255u, State(D3DRS_ALPHAREF));
    m_renderer->End();
    m_graphics->EndScene();
    EXPECT_TRUE(before == Snapshot());
    EXPECT_EQ(0u, m_pad->Used());
}

TEST_F(DynamicRendererTest, RepeatingARenderModeChangesNoState)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    RenderState(6);
    m_renderer->ExecuteIfNotEmpty();
    EXPECT_EQ(DWORD(D3DBLEND_SRCALPHA), State(D3DRS_SRCBLEND));
    EXPECT_EQ(DWORD(D3DBLEND_INVSRCALPHA), State(D3DRS_DESTBLEND));
    EXPECT_EQ(1u, State(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(DWORD(D3DTOP_SELECTARG1), Stage0(D3DTSS_COLOROP));
    EXPECT_EQ(DWORD(D3DTOP_SELECTARG1), Stage0(D3DTSS_ALPHAOP));
    EXPECT_EQ(0, m_renderer->m_recordsInFlight);
    Device().writes.clear();
    RenderState(6);
    m_renderer->ExecuteIfNotEmpty();
    EXPECT_TRUE(Device().writes.empty());
    // Back to the base mode: exactly the states mode 6 changed are put back.
    RenderState(1);
    m_renderer->ExecuteIfNotEmpty();
    // The five are the two blend factors, the blend switch and the colour and alpha operations of
    // stage 0.
    EXPECT_EQ(5u, Device().writes.size());
    EXPECT_EQ(DWORD(D3DBLEND_ONE), State(D3DRS_SRCBLEND));
    EXPECT_EQ(0u, State(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), Stage0(D3DTSS_COLOROP));
    m_renderer->End();
    m_graphics->EndScene();
}

TEST_F(DynamicRendererTest, DepthCommandSetsWritesAndFunction)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    // Operand 15 gives no depth writes and a test that passes everything; operand 3 then changes
    // both, so neither half can be ignored unnoticed.
    Command({CDynamicRenderer::OP_DEPTH, 15});
    m_renderer->ExecuteIfNotEmpty();
    EXPECT_EQ(0u, State(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(DWORD(D3DCMP_ALWAYS), State(D3DRS_ZFUNC));
    Command({CDynamicRenderer::OP_DEPTH, 3});
    m_renderer->ExecuteIfNotEmpty();
    EXPECT_EQ(1u, State(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(DWORD(D3DCMP_LESSEQUAL), State(D3DRS_ZFUNC));
    m_renderer->End();
    m_graphics->EndScene();
}

TEST_F(DynamicRendererTest, ViewportCommandPutsPixelsOnTheirCentres)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    // Four 32-bit numbers, low byte first, follow the opcode: 0, 0, 0x280 = 640 and 0x1E0 = 480.
    Command({CDynamicRenderer::OP_VIEWPORT, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0, 0, 0xE0, 1, 0, 0});
    m_renderer->ExecuteIfNotEmpty();
    D3DMATRIX m{};
    RenderDevice()->GetTransform(D3DTS_PROJECTION, &m);
    EXPECT_FLOAT_EQ(1.0f / 320, m._11);
    EXPECT_FLOAT_EQ(-1.0f / 240, m._22);
    // A pixel is 2/640 wide in clip space. The extra 1/640 to the left is half of that, and 1/480
    // upwards is half a pixel in height, since Direct3D 8 samples at whole-number screen
    // positions.
    EXPECT_FLOAT_EQ(-1.0f - 1.0f / 640, m._41);
    EXPECT_FLOAT_EQ(1.0f + 1.0f / 480, m._42);
    EXPECT_FLOAT_EQ(1.0f, m._33);
    EXPECT_FLOAT_EQ(1.0f, m._44);
    EXPECT_FLOAT_EQ(0.0f, m._12);
    D3DVIEWPORT8 vp{};
    RenderDevice()->GetViewport(&vp);
    EXPECT_EQ(640u, vp.Width);
    EXPECT_EQ(480u, vp.Height);
    m_renderer->End();
    m_graphics->EndScene();
}

TEST_F(DynamicRendererTest, TheBuffersAreSharedByTheirNames)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    m_renderer->End();
    m_graphics->EndScene();
    // Without a creation record only an existing buffer can be handed out.
    for (auto [name, type] : {std::pair<const char*, unsigned>{"DynVbDat_N1024_S24_FVF142_U208_P0", 15},
                              std::pair<const char*, unsigned>{"DynVbDat_N1536_U208_F65_P0", 16}})
    {
        // The names carry the sizes given to the constructor, the stride and, in hexadecimal, the
        // formats: 0x142 is position, diffuse and one texture coordinate set, 0x65 is
        // D3DFMT_INDEX16.
        CBaseResrc* shared = m_manager->GetResource(name, type, nullptr, false);
        ASSERT_NE(nullptr, shared) << name;
        // One reference is this lookup's and the other the renderer's, which it keeps after End.
        EXPECT_EQ(2u, shared->RefCount()) << name;
        m_manager->Release(shared);
    }
}

TEST_F(DynamicRendererTest, AResetAfterAFrameSucceedsAndTheBuffersComeBack)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    m_renderer->End();
    m_graphics->EndScene();
    D3DPRESENT_PARAMETERS params = Windowed();
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    // Direct3D 8 refuses a reset while default-pool resources exist, so this only succeeds if the
    // buffers were released first.
    m_graphics->Reset(params);
    m_graphics->BeginScene();
    m_renderer->Begin();
    ASSERT_NE(nullptr, m_renderer->m_vertexBase);
    m_renderer->End();
    m_graphics->EndScene();
}

TEST_F(DynamicRendererTest, TheBuffersCountAgainstTheBufferBudget)
{
    m_graphics->BeginScene();
    m_renderer->Begin();
    m_renderer->End();
    m_graphics->EndScene();
    // 24576 bytes of vertices and 3072 of indices, 27648 in all, are charged to memory type 1.
    EXPECT_EQ(1024u * 24 + 1536u * 2, m_manager->MemTypeInfo(1)->inUse);
    EXPECT_EQ(0u, m_manager->MemTypeInfo(0)->inUse);
}

// With budgets of one byte, every memory that becomes resident is over budget: a render texture made
// while the block is open must not take the buffers it writes into.
TEST_F(DynamicRendererTest, AOneByteBudgetNeverTakesTheBuffersOfAnOpenBlock)
{
    m_manager->SetMemTypeInfo(0, 1);
    m_manager->SetMemTypeInfo(1, 1);
    m_graphics->BeginScene();
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->Begin();
    Quad(0, 0, 32, 32, 0xFFFF0000);
    // The render texture is asked for in the middle of the open block. The second quad is then
    // written through the same cursors, which must still point into locked buffers.
    ASSERT_NE(nullptr, m_graphics->_RT32A().Get());
    Quad(40, 0, 72, 32, 0xFF0000FF);
    ASSERT_NE(nullptr, m_graphics->_RT32B().Get());
    m_renderer->End();
    m_graphics->EndScene();
    EXPECT_EQ(0xFF0000u, BackBufferPixel(16, 16));
    EXPECT_EQ(0x0000FFu, BackBufferPixel(56, 16));
    EXPECT_EQ(0x000000u, BackBufferPixel(100, 100));
}

// The device refuses the vertex buffer after the index buffer was locked: Begin throws the device's failure
// and leaves the index buffer unlocked, so the next Begin draws.
TEST_F(DynamicRendererTest, ARefusedVertexBufferLeavesTheIndexBufferUnlocked)
{
    Device().failVertexBuffers = 1;
    m_graphics->BeginScene();
    const SCaught refused = Catch([&] { m_renderer->Begin(); });
    EXPECT_TRUE(refused.thrown);
    EXPECT_EQ(-1, refused.id) << "the device's own failure, not a generic error";
    EXPECT_EQ(0u, m_pad->Used());
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    ASSERT_FALSE(Catch([&] { m_renderer->Begin(); }).thrown);
    Quad(0, 0, 32, 32, 0xFFFF0000);
    m_renderer->End();
    m_graphics->EndScene();
    EXPECT_EQ(0xFF0000u, BackBufferPixel(16, 16));
}

// A command that fails while the area is executed ends the block all the same: every state, transform,
// texture and the viewport are put back, the scratch pad is given back and no reference is left behind.
TEST_F(DynamicRendererTest, AFailedExecutionStillClosesTheBlock)
{
    IDirect3DDevice8* device = RenderDevice();
    IDirect3DTexture8* stageTexture = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &stageTexture));
    device->SetTexture(0, stageTexture);
    const SSnapshot before = Snapshot();
    // This resource is of a type that record kinds 2 and 3 reject. GetResource leaves one
    // reference with the test, so a count of 1 later means that the queued commands dropped
    // theirs.
    CBaseResrc* first = m_manager->GetResource("NullResrc", 22, nullptr, false);
    CBaseResrc* second = m_manager->GetResource("Other", 22, nullptr, false);
    for (std::uint32_t kind : {2u, 3u})
    {
        SCOPED_TRACE(kind);
        m_graphics->BeginScene();
        m_renderer->Begin();
        RenderState(7, kind, first);
        Command({CDynamicRenderer::OP_TEXTURED_QUADS, 1, 0});
        // Queued behind the failing commands, so its reference has to be dropped without the usual
        // execution.
        RenderState(6, 1, second);
        Command({CDynamicRenderer::OP_DEPTH, 3});
        EXPECT_EQ(NGantrova::WRONG_TYPE, Catch([&] { m_renderer->End(); }).id);
        m_graphics->EndScene();
        EXPECT_TRUE(before == Snapshot());
        EXPECT_EQ(DWORD(D3DCMP_LESSEQUAL), State(D3DRS_ZFUNC));
        EXPECT_EQ(0u, m_pad->Used());
        EXPECT_EQ(1u, first->RefCount());
        EXPECT_EQ(1u, second->RefCount());
        EXPECT_EQ(0, m_renderer->m_recordsInFlight);
    }
    // The failure inside a flush leaves the block open and writable; its End closes it.
    m_graphics->BeginScene();
    m_renderer->Begin();
    RenderState(7, 3, first);
    Command({CDynamicRenderer::OP_TRIANGLES, 1, 0, 0, 0});
    EXPECT_EQ(NGantrova::WRONG_TYPE, Catch([&] { m_renderer->ExecuteIfNotEmpty(); }).id);
    ASSERT_NE(nullptr, m_renderer->m_vertexWrite);
    // End does not meet the failed command again: the flush has dropped it from the queue.
    EXPECT_FALSE(Catch([&] { m_renderer->End(); }).thrown);
    m_graphics->EndScene();
    EXPECT_TRUE(before == Snapshot());
    EXPECT_EQ(1u, first->RefCount());
    m_manager->Release(first);
    m_manager->Release(second);
    // Unbinding removes the device's hold, leaving only the reference from CreateTexture; the
    // AddRef and Release pair then reads the count.
    device->SetTexture(0, nullptr);
    stageTexture->AddRef();
    EXPECT_EQ(1u, stageTexture->Release()) << "the block gave back the stage texture it saved";
    stageTexture->Release();
}

// A Begin that fails half-way puts back what it changed; the next Begin starts from a clean renderer.
TEST_F(DynamicRendererTest, AFailedBeginLeavesNothingBehind)
{
    const SSnapshot before = Snapshot();
    CScratchPad small(1);
    EngineState().scratchPad = &small;
    m_graphics->BeginScene();
    // The command area of 4096 bytes does not fit into the small pad, which is what makes this
    // Begin fail.
    EXPECT_EQ(NGantrova::SCRATCHPAD_OVERFLOW, Catch([&] { m_renderer->Begin(); }).id);
    EXPECT_TRUE(before == Snapshot());
    EXPECT_EQ(0u, small.Used());
    EngineState().scratchPad = m_pad;
    m_renderer->Begin();
    EXPECT_EQ(4096u, m_pad->Used());
    // A nested Begin is refused without harming the open block, which the End below still closes
    // normally.
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->Begin(); }).id);
    m_renderer->End();
    EXPECT_EQ(0u, m_pad->Used());
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->End(); }).id);
    m_graphics->EndScene();
    EXPECT_TRUE(before == Snapshot());
}
} // namespace
