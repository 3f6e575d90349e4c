/*
 * Checks how the graphics object switches render targets and how the resource manager evicts them
 * when their memory is short. The fixture adds a device, a manual clock and a resource manager to
 * the base fixture. Tests watch the counting device for SetRenderTarget calls and use At to move
 * time forward, which decides what is evicted.
 */
#include "ErrorId.h"
#include "ManualClock.h"
#include "RenderFixture.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"

#include <cstring>

namespace
{
class RenderTargetTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        // The clock is a member of the fixture, so TearDown must detach it again before the
        // fixture is destroyed.
        NWin32::SetClock(&m_clock);
        m_manager = new CResrcManager(2, 0x0A000000);
    }

    void TearDown() override
    {
        // The graphics object goes before the manager whose resources it may have as target. The
        // cleared pointer makes the base class's delete do nothing.
        delete m_graphics;
        m_graphics = nullptr;
        delete m_manager;
        NWin32::SetClock(nullptr);
        RenderTest::TearDown();
    }

    // The manager's time reads `ms`.
    void At(unsigned ms)
    {
        // Setting the clock alone isn't enough: a use is stamped with the manager's time, which
        // UpdateTime refreshes.
        m_clock.Set(ms);
        m_manager->UpdateTime();
    }

    NWin32::CManualClock m_clock;
    CResrcManager* m_manager = nullptr;
};

TEST_F(RenderTargetTest, SwitchingTouchesTheDeviceOnlyForAChange)
{
    SRenderTargetParams params{64, 32, D3DFMT_A8R8G8B8, 0};
    CBaseResrc* texture = m_manager->GetResource("Target64", CResrcRenderTarget::kTypeId, &params, false);
    ASSERT_NE(nullptr, texture);
    m_graphics->RenderTarget(nullptr); // the back buffer is already current
    EXPECT_EQ(0, Device().targetChanges);
    m_graphics->RenderTarget(texture);
    m_graphics->RenderTarget(texture);
    // The range covers both calls above: a switch may take two tries, but the repeated call must
    // add nothing.
    EXPECT_GE(Device().targetChanges, 1);
    EXPECT_LE(Device().targetChanges, 2); // a second try without the depth buffer is allowed
    EXPECT_TRUE(m_graphics->_IsHardwareTarget());
    EXPECT_EQ(texture, m_graphics->RenderTarget());
    // The device itself is asked, since the graphics object could report a target that never
    // reached it.
    CDXAutoPtrDirect3DSurface8 current;
    ASSERT_EQ(D3D_OK, RenderDevice()->GetRenderTarget(current.Out()));
    D3DSURFACE_DESC desc{};
    current->GetDesc(&desc);
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(32u, desc.Height);
    const int before = Device().targetChanges;
    m_graphics->RenderTarget(nullptr);
    // Going back to the back buffer takes exactly one call.
    EXPECT_EQ(before + 1, Device().targetChanges);
    EXPECT_TRUE(m_graphics->_IsHardwareTarget());
    EXPECT_EQ(nullptr, m_graphics->RenderTarget());
    m_manager->Release(texture);
}

TEST_F(RenderTargetTest, OtherResourceKindsAreRecordedAndReported)
{
    CBaseResrc* none = m_manager->GetResource("NullResrc", 22, nullptr, false);
    SCaught caught = Catch([&] { m_graphics->RenderTarget(none); });
    EXPECT_EQ(NGantrova::WRONG_TYPE, caught.id);
    EXPECT_EQ("Target: NullResrc\n", caught.info);
    // The error comes after the resource was recorded as the target, but the device was left
    // alone.
    EXPECT_EQ(none, m_graphics->RenderTarget());
    EXPECT_FALSE(m_graphics->_IsHardwareTarget());
    EXPECT_EQ(0, Device().targetChanges);
    m_graphics->RenderTarget(nullptr);
    m_manager->Release(none);
}

TEST_F(RenderTargetTest, RenderTexturesAreMadeOnceAt128)
{
    IDirect3DTexture8* a = m_graphics->_RT32A();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, m_graphics->_RT32A().Get());
    IDirect3DTexture8* b = m_graphics->_RT32B();
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    D3DSURFACE_DESC desc{};
    a->GetLevelDesc(0, &desc);
    EXPECT_EQ(128u, desc.Width);
    EXPECT_EQ(128u, desc.Height);
    EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
    // A reset drops them with the other managed resources; they come back on the next call.
    m_graphics->Reset(Windowed());
    EXPECT_NE(nullptr, m_graphics->_RT32A().Get());
}

// Eviction takes the least recently used: a target used again later stays, the one left alone goes.
TEST_F(RenderTargetTest, EvictionFollowsTheLastUse)
{
    SRenderTargetParams params{64, 32, D3DFMT_A8R8G8B8, 0};
    // A target takes 64 * 32 * 4 = 8192 bytes. The limit of 16384 holds two, so using a third
    // pushes one out.
    const unsigned bytes = 64 * 32 * 4;
    m_manager->SetMemTypeInfo(0, 2 * bytes);
    auto target = [&](const char* name) {
        return static_cast<CResrcRenderTarget*>(
            m_manager->GetResource(name, CResrcRenderTarget::kTypeId, &params, false));
    };
    CResrcRenderTarget* a = target("A");
    CResrcRenderTarget* b = target("B");
    CResrcRenderTarget* c = target("C");
    for (CResrcRenderTarget* t : {a, b, c})
        EXPECT_TRUE(t->IsSuspended()) << "nothing is made before the first use";
    At(10);
    a->Ping();
    At(20);
    b->Ping();
    At(30);
    a->Ping();
    EXPECT_EQ(30u, a->LastUse());
    EXPECT_EQ(20u, b->LastUse());
    At(40);
    // At 40 the last uses are 30 for a and 20 for b, so b goes although a was made first.
    c->Ping();
    EXPECT_FALSE(a->IsSuspended());
    EXPECT_TRUE(b->IsSuspended());
    EXPECT_TRUE(b->Texture().IsEmpty());
    EXPECT_FALSE(c->IsSuspended());
    EXPECT_EQ(2 * bytes, m_manager->MemTypeInfo(0)->inUse);
    // Its next use brings it back, and the least recently used of the others makes room.
    At(50);
    // Now a was last used at 30 and c at 40, so a makes room.
    b->Ping();
    EXPECT_FALSE(b->Texture().IsEmpty());
    EXPECT_TRUE(a->IsSuspended());
    for (CResrcRenderTarget* t : {a, b, c})
        m_manager->Release(t);
}
} // namespace
