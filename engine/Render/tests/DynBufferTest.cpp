/*
 * Checks the dynamic vertex and index buffers that clients share through the resource manager, on
 * a Direct3D device that logs creations, locks and selections. A buffer obtained from Shared owns
 * no device memory at first; the first Lock or Select makes it, a suspension takes it away and the
 * next use makes it again. The fixture puts its own scratch pad into the engine state and then
 * builds a manager, whose memory accounts show what a buffer costs. A Shared call adds a
 * reference, so the tests pair it with a Release.
 */
#include "EngineState.h"
#include "HRException.h"
#include "PngWriter.h"
#include "RenderFixture.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcManager.h"
#include "ScratchPad.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// Position with rhw takes 16 bytes and the diffuse colour 4, so the stride is 20. As flags they
// are 0x004 and 0x040, together 0x044, which appears as FVF44 in the shared buffer's name.
constexpr DWORD kDynScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The member order has to match kDynScreenFvf, because the device reads the vertex as raw bytes.
// The coordinates are already in screen pixels, so no transform applies to them.
struct SDynScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// The position and the text of a Direct3D failure that `action` throws; the exception is deleted.
struct SHRCaught
{
    bool thrown = false;
    std::string thrower;
    std::string callers;
};

// Runs the action and turns a thrown Direct3D failure into plain strings. Only exceptions thrown
// as CBaseException pointers are caught; among these, one that is not a CHRException leaves
// `thrown` false.
SHRCaught CatchHR(const std::function<void()>& action)
{
    SHRCaught caught;
    try
    {
        action();
    }
    catch (CBaseException* e)
    {
        if (dynamic_cast<CHRException*>(e))
        {
            caught.thrown = true;
            caught.thrower = e->StrThrower();
            caught.callers = e->CallerStackText();
        }
        e->Delete();
    }
    return caught;
}

class DynBufferTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        m_manager = new CResrcManager(2, 0x0A000000);
        // Shared takes no manager argument, so the tests depend on the one built here having
        // become the engine's own. Were it not, the accounts read through m_manager would say
        // nothing about the buffers.
        ASSERT_EQ(m_manager, CResrcManager::EngineManager());
    }
    void TearDown() override
    {
        // The manager goes while the test's scratch pad is still installed and before the base
        // fixture tears down.
        delete m_manager;
        EngineState().scratchPad = m_savedPad;
        RenderTest::TearDown();
    }

    // Passing 0 as fvf describes a buffer without a vertex format. Direct3D 8 does not allow
    // dynamic usage in the managed pool, hence the default pool, whose contents do not survive a
    // device reset.
    static SDynVertexBufferParams ScreenVertices(unsigned count, DWORD fvf = kDynScreenFvf)
    {
        return {count, sizeof(SDynScreenVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT};
    }
    static SDynIndexBufferParams Indices16(unsigned count)
    {
        return {count, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT};
    }

    // One triangle over the top left of the screen in the colour given, written, selected and drawn.
    void DrawTriangle(CResrcDynVertexBuffer& vertices, CResrcDynIndexBuffer& indices, D3DCOLOR colour)
    {
        // The slanted edge runs along x + y = 110. Pixel (30, 30) sums to 60 and lies inside, (90,
        // 90) sums to 180 and lies outside, which is what the drawing test samples.
        const SDynScreenVertex corners[3] = {
            {10, 10, 0.5f, 1, colour}, {100, 10, 0.5f, 1, colour}, {10, 100, 0.5f, 1, colour}};
        std::memcpy(vertices.Lock(0), corners, sizeof corners);
        vertices.Unlock();
        const std::uint16_t triangle[3] = {0, 1, 2};
        // Locks just the 6 bytes written. The discard flag lets the driver hand out fresh memory
        // if an earlier draw still reads the old contents.
        std::memcpy(indices.Lock(0, 0, sizeof triangle, D3DLOCK_DISCARD), triangle, sizeof triangle);
        indices.Unlock();
        IDirect3DDevice8* device = RenderDevice();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetTexture(0, nullptr);
        m_graphics->BeginScene();
        m_graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
        vertices.Select();
        indices.Select(0);
        EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1));
        m_graphics->EndScene();
    }

    // The back buffer as a PNG, to look at a failed comparison.
    static void WriteFrame(const char* path)
    {
        IDirect3DDevice8* device = RenderDevice();
        CDXAutoPtrDirect3DSurface8 back, copy;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out());
        D3DSURFACE_DESC desc{};
        back->GetDesc(&desc);
        // The back buffer is normally not lockable, so it is copied into a system-memory surface.
        // CopyRects needs both surfaces in the same format, hence the format from the description.
        device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out());
        device->CopyRects(back, nullptr, 0, copy, nullptr);
        D3DLOCKED_RECT locked{};
        if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
            return;
        std::vector<std::uint8_t> bgra(desc.Width * desc.Height * 4);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&bgra[y * desc.Width * 4], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        copy->UnlockRect();
        for (std::size_t i = 3; i < bgra.size(); i += 4)
            bgra[i] = 0xFF;
        NPngWriter::Write(path, static_cast<int>(desc.Width), static_cast<int>(desc.Height), bgra);
    }

    CScratchPad m_pad{64};
    CScratchPad* m_savedPad = nullptr;
    CResrcManager* m_manager = nullptr;
};

TEST_F(DynBufferTest, ByteSizesFollowTheFormatAndStride)
{
    struct SCase
    {
        unsigned count;
        D3DFORMAT format;
        unsigned bytes;
    };
    for (const SCase& c :
         {SCase{3072, D3DFMT_INDEX16, 6144}, SCase{3072, D3DFMT_INDEX32, 12288}, SCase{1, D3DFMT_INDEX16, 2}})
    {
        // Built directly rather than through Shared, so the sizes come from the parameters alone:
        // 3072 indices give 6144 bytes at 2 bytes each and 12288 at 4.
        CResrcDynIndexBuffer buffer("indices", {c.count, 0, c.format, D3DPOOL_DEFAULT});
        EXPECT_EQ(c.bytes, buffer.ByteSize()) << c.count << " " << c.format;
        EXPECT_EQ(c.format, buffer.Format());
        EXPECT_EQ(c.count, buffer.Count());
    }
    CResrcDynVertexBuffer vertices("vertices", ScreenVertices(100));
    EXPECT_EQ(2000u, vertices.ByteSize());
    EXPECT_EQ(20u, vertices.Stride());
    EXPECT_EQ(0u, vertices.UserValue());
    EXPECT_TRUE(vertices.IsSuspended());
}

TEST_F(DynBufferTest, ClientsOfOneNameShareOneBufferThatComesBackAfterASuspension)
{
    CResrcDynVertexBuffer* first = CResrcDynVertexBuffer::Shared(ScreenVertices(64));
    CResrcDynVertexBuffer* second = CResrcDynVertexBuffer::Shared(ScreenVertices(64));
    CResrcDynIndexBuffer* firstIndices = CResrcDynIndexBuffer::Shared(Indices16(96));
    CResrcDynIndexBuffer* secondIndices = CResrcDynIndexBuffer::Shared(Indices16(96));
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstIndices, secondIndices);
    EXPECT_EQ(2u, first->RefCount());
    EXPECT_EQ(2u, firstIndices->RefCount());
    // Without a creation record only the open buffer can be handed out.
    EXPECT_EQ(first, m_manager->GetResource("DynVbDat_N64_S20_FVF44_U208_P0", 15, nullptr, false));
    m_manager->Release(first);

    first->Lock(0);
    first->Unlock();
    firstIndices->Lock(0, 0, 0, 0);
    firstIndices->Unlock();
    EXPECT_EQ(1u, Device().vertexBufferCreations.size());
    EXPECT_EQ(1u, Device().indexBufferCreations.size());

    // Both kinds of buffer are charged to memory type 1. Suspending it frees the device buffers
    // but keeps the objects, so the clients' pointers stay valid.
    m_manager->SuspendMemType(1);
    EXPECT_TRUE(first->IsSuspended());
    EXPECT_TRUE(firstIndices->IsSuspended());
    EXPECT_EQ(0u, m_manager->MemTypeInfo(1)->inUse);
    // Whichever client comes first makes the buffers again.
    ASSERT_NE(nullptr, second->Lock(0));
    second->Unlock();
    ASSERT_NE(nullptr, secondIndices->Lock(0, 0, 0, 0));
    secondIndices->Unlock();
    EXPECT_FALSE(first->IsSuspended());
    EXPECT_FALSE(firstIndices->IsSuspended());
    EXPECT_EQ(2u, Device().vertexBufferCreations.size());
    EXPECT_EQ(2u, Device().indexBufferCreations.size());
    // 1280 bytes of vertices and 192 of indices, 1472 together: the remade buffers are charged
    // once, not once per client.
    EXPECT_EQ(64u * 20 + 96u * 2, m_manager->MemTypeInfo(1)->inUse);

    for (CBaseResrc* held : {static_cast<CBaseResrc*>(first), static_cast<CBaseResrc*>(second),
                             static_cast<CBaseResrc*>(firstIndices), static_cast<CBaseResrc*>(secondIndices)})
        m_manager->Release(held);
    EXPECT_EQ(0u, m_manager->MemTypeInfo(1)->inUse);
}

TEST_F(DynBufferTest, ANewBufferCostsNothingUntilItIsUsed)
{
    CResrcDynVertexBuffer* vertices = CResrcDynVertexBuffer::Shared(ScreenVertices(50));
    CResrcDynIndexBuffer* indices = CResrcDynIndexBuffer::Shared(Indices16(30));
    EXPECT_TRUE(vertices->IsSuspended());
    EXPECT_EQ(0u, vertices->MemorySize());
    EXPECT_EQ(0u, m_manager->MemTypeInfo(1)->inUse);
    EXPECT_TRUE(Device().vertexBufferCreations.empty());
    // Select alone makes the buffer, without a lock before it: 50 vertices of 20 bytes cost 1000,
    // and 30 indices of 2 bytes add 60 further down.
    vertices->Select();
    EXPECT_EQ(1000u, vertices->MemorySize());
    EXPECT_EQ(1000u, m_manager->MemTypeInfo(1)->inUse);
    indices->Select(0);
    EXPECT_EQ(1060u, m_manager->MemTypeInfo(1)->inUse);
    EXPECT_EQ(0u, m_manager->MemTypeInfo(0)->inUse);
    EXPECT_EQ((CCountingDevice::SBufferCreation{1000, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT}),
              Device().vertexBufferCreations.at(0));
    EXPECT_EQ((CCountingDevice::SBufferCreation{60, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT}),
              Device().indexBufferCreations.at(0));
    m_manager->Release(vertices);
    m_manager->Release(indices);
}

TEST_F(DynBufferTest, ALockRecordsTheUserValue)
{
    CResrcDynVertexBuffer* vertices = CResrcDynVertexBuffer::Shared(ScreenVertices(8));
    CResrcDynIndexBuffer* indices = CResrcDynIndexBuffer::Shared(Indices16(12));
    // An address serves as a user value as wide as a pointer, so in a 64-bit build a value cut to
    // 32 bits would be likely to show.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    vertices->Lock(0x12345678u);
    vertices->Unlock();
    EXPECT_EQ(0x12345678u, vertices->UserValue());
    vertices->Lock(self);
    vertices->Unlock();
    EXPECT_EQ(self, vertices->UserValue());
    indices->Lock(self, 4, 8, 0);
    indices->Unlock();
    EXPECT_EQ(self, indices->UserValue());
    // A refused lock records nothing.
    EXPECT_TRUE(CatchHR([&] { indices->Lock(7, 20, 8, 0); }).thrown);
    EXPECT_EQ(self, indices->UserValue());
    m_manager->Release(vertices);
    m_manager->Release(indices);
}

TEST_F(DynBufferTest, ASuspensionForgetsWhoFilledTheBuffer)
{
    CResrcDynVertexBuffer* vertices = CResrcDynVertexBuffer::Shared(ScreenVertices(8));
    CResrcDynIndexBuffer* indices = CResrcDynIndexBuffer::Shared(Indices16(12));
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    vertices->Lock(self);
    vertices->Unlock();
    indices->Lock(self, 0, 0, 0);
    indices->Unlock();
    m_manager->SuspendMemType(1);
    // The contents are gone with the device memory, so a value that still named the last user
    // would wrongly suggest that its data is there.
    EXPECT_EQ(0u, vertices->UserValue());
    EXPECT_EQ(0u, indices->UserValue());
    // The next lock makes the buffer again and records its user.
    indices->Lock(self, 0, 0, 0);
    indices->Unlock();
    EXPECT_EQ(self, indices->UserValue());
    m_manager->Release(vertices);
    m_manager->Release(indices);
}

TEST_F(DynBufferTest, TheVertexLockDiscardsAndSelectSetsAShaderOnlyForAFormat)
{
    Device().recordVertexLocks = true;
    CResrcDynVertexBuffer* plain = CResrcDynVertexBuffer::Shared(ScreenVertices(8, 0));
    CResrcDynVertexBuffer* formatted = CResrcDynVertexBuffer::Shared(ScreenVertices(8));
    plain->Lock(0);
    plain->Unlock();
    // Lock takes only the user value; the discard flag is added by the buffer itself.
    EXPECT_EQ(std::vector<DWORD>{D3DLOCK_DISCARD}, Device().vertexLockFlags);

    Device().vertexShaders.clear();
    Device().streamStrides.clear();
    plain->Select();
    EXPECT_TRUE(Device().vertexShaders.empty());
    EXPECT_EQ(std::vector<UINT>{20}, Device().streamStrides);
    formatted->Select();
    EXPECT_EQ(std::vector<DWORD>{kDynScreenFvf}, Device().vertexShaders);
    EXPECT_EQ((std::vector<UINT>{20, 20}), Device().streamStrides);
    m_manager->Release(plain);
    m_manager->Release(formatted);
}

// Failures of the device throw with the buffer's position rather than handing out a null to write through.
TEST_F(DynBufferTest, ARefusedCreationOrLockThrowsWithTheBuffersPosition)
{
    // Shared succeeds because nothing is created yet. The zero-length buffer is refused only at
    // the first Lock.
    CResrcDynVertexBuffer* empty = CResrcDynVertexBuffer::Shared(ScreenVertices(0));
    const SHRCaught creation = CatchHR([&] { empty->Lock(5); });
    ASSERT_TRUE(creation.thrown);
    // A failed creation is thrown further down, so the buffer's file is looked for among the
    // callers; a refused lock below names it as the thrower, at the very start of the text.
    EXPECT_NE(std::string::npos, creation.callers.find("Render\\ResrcDynVertexBuffer")) << creation.callers;
    EXPECT_TRUE(empty->IsSuspended());
    EXPECT_EQ(0u, empty->UserValue());
    EXPECT_EQ(0u, m_manager->MemTypeInfo(1)->inUse);
    EXPECT_TRUE(CatchHR([&] { empty->Select(); }).thrown);

    CResrcDynIndexBuffer* emptyIndices = CResrcDynIndexBuffer::Shared(Indices16(0));
    const SHRCaught indexCreation = CatchHR([&] { emptyIndices->Lock(1, 0, 0, 0); });
    ASSERT_TRUE(indexCreation.thrown);
    EXPECT_NE(std::string::npos, indexCreation.callers.find("Render\\ResrcDynIndexBuffer")) << indexCreation.callers;

    CResrcDynIndexBuffer* indices = CResrcDynIndexBuffer::Shared(Indices16(10));
    // 10 indices take 20 bytes. Offset 16 plus 8 ends at 24 and is refused, while 12 plus 8 below
    // ends exactly at 20 and is allowed.
    const SHRCaught pastTheEnd = CatchHR([&] { indices->Lock(1, 16, 8, 0); });
    ASSERT_TRUE(pastTheEnd.thrown);
    EXPECT_EQ(0u, pastTheEnd.thrower.find("Render\\ResrcDynIndexBuffer")) << pastTheEnd.thrower;
    // The buffer itself is fine: a range inside it locks.
    EXPECT_NE(nullptr, indices->Lock(1, 12, 8, 0));
    indices->Unlock();
    for (CBaseResrc* held :
         {static_cast<CBaseResrc*>(empty), static_cast<CBaseResrc*>(emptyIndices), static_cast<CBaseResrc*>(indices)})
        m_manager->Release(held);
}

TEST_F(DynBufferTest, ATriangleFromTheBuffersIsDrawnAgainAfterASuspension)
{
    CResrcDynVertexBuffer* vertices = CResrcDynVertexBuffer::Shared(ScreenVertices(16));
    CResrcDynIndexBuffer* indices = CResrcDynIndexBuffer::Shared(Indices16(24));
    DrawTriangle(*vertices, *indices, 0xFFFF0000);
    EXPECT_EQ(0xFF0000u, BackBufferPixel(30, 30));
    EXPECT_EQ(0x000000u, BackBufferPixel(90, 90)) << "beyond the slanted edge";
    EXPECT_EQ(0x000000u, BackBufferPixel(200, 30));
    if (::testing::Test::HasFailure())
        WriteFrame("DynBufferTriangle.png");

    m_manager->SuspendMemType(1);
    ASSERT_TRUE(vertices->IsSuspended());
    // A new colour shows that this draw reached the screen and that the picture is not left over
    // from before the suspension.
    DrawTriangle(*vertices, *indices, 0xFF00FF00);
    EXPECT_EQ(0x00FF00u, BackBufferPixel(30, 30));
    EXPECT_EQ(0x000000u, BackBufferPixel(90, 90));
    m_manager->Release(vertices);
    m_manager->Release(indices);
}
} // namespace
