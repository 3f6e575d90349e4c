#include "ErrorId.h"
#include "RenderFixture.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"

namespace
{
class RenderTargetTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        m_manager = new CResrcManager(2, 0x0A000000);
    }

    void TearDown() override
    {
        delete m_graphics;
        m_graphics = nullptr;
        delete m_manager;
        RenderTest::TearDown();
    }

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
    EXPECT_GE(Device().targetChanges, 1);
    EXPECT_LE(Device().targetChanges, 2); // a second try without the depth buffer is allowed
    EXPECT_TRUE(m_graphics->_IsHardwareTarget());
    EXPECT_EQ(texture, m_graphics->RenderTarget());
    CDXAutoPtrDirect3DSurface8 current;
    ASSERT_EQ(D3D_OK, RenderDevice()->GetRenderTarget(current.Out()));
    D3DSURFACE_DESC desc{};
    current->GetDesc(&desc);
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(32u, desc.Height);
    const int before = Device().targetChanges;
    m_graphics->RenderTarget(nullptr);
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
} // namespace
