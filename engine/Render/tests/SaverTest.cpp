#include "RenderFixture.h"
#include "RenderStateSaver.h"
#include "TextureStageStateSaver.h"

namespace
{
class SaverTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice();
        RenderDevice()->SetRenderState(D3DRS_ALPHAREF, 10);
        RenderDevice()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        Device().writes.clear();
    }

    static SStateWrite Rs(D3DRENDERSTATETYPE state, DWORD value) { return {0xFFFFFFFFu, DWORD(state), value}; }
    static DWORD Value(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0;
        RenderDevice()->GetRenderState(state, &value);
        return value;
    }
};

TEST_F(SaverTest, ASaverWithoutSetWritesNothing)
{
    {
        CRenderStateSaver saver(D3DRS_ALPHAREF);
        CTextureStageStateSaver stage(1, D3DTSS_COLOROP);
    }
    EXPECT_TRUE(Device().writes.empty());
}

TEST_F(SaverTest, RepeatedValuesCostNothingAndTheSavedValueComesBackOnce)
{
    {
        CRenderStateSaver saver(D3DRS_ALPHAREF);
        saver.Set(5);
        saver.Set(5);
        EXPECT_EQ(5u, Value(D3DRS_ALPHAREF));
    }
    EXPECT_EQ((std::vector<SStateWrite>{Rs(D3DRS_ALPHAREF, 5), Rs(D3DRS_ALPHAREF, 10)}), Device().writes);
    EXPECT_EQ(10u, Value(D3DRS_ALPHAREF));
}

TEST_F(SaverTest, SettingTheSavedValueBackLeavesNothingToRestore)
{
    {
        CRenderStateSaver saver(D3DRS_ALPHAREF);
        saver.Set(5);
        saver.Set(10);
    }
    EXPECT_EQ((std::vector<SStateWrite>{Rs(D3DRS_ALPHAREF, 5), Rs(D3DRS_ALPHAREF, 10)}), Device().writes);
}

TEST_F(SaverTest, NestedSaversRestoreInReverseOrder)
{
    {
        CRenderStateSaver outer(D3DRS_ALPHAREF);
        outer.Set(20);
        {
            CRenderStateSaver inner(D3DRS_ALPHAREF);
            inner.Set(30);
        }
        EXPECT_EQ(20u, Value(D3DRS_ALPHAREF));
    }
    EXPECT_EQ((std::vector<SStateWrite>{Rs(D3DRS_ALPHAREF, 20), Rs(D3DRS_ALPHAREF, 30), Rs(D3DRS_ALPHAREF, 20),
                                        Rs(D3DRS_ALPHAREF, 10)}),
              Device().writes);
    EXPECT_EQ(10u, Value(D3DRS_ALPHAREF));
}

TEST_F(SaverTest, StageSaversWorkOnTheirStage)
{
    {
        CTextureStageStateSaver saver(1, D3DTSS_COLOROP);
        saver.Set(D3DTOP_MODULATE);
        saver.Set(D3DTOP_MODULATE);
        DWORD value = 0;
        RenderDevice()->GetTextureStageState(1, D3DTSS_COLOROP, &value);
        EXPECT_EQ(DWORD(D3DTOP_MODULATE), value);
    }
    const std::vector<SStateWrite> expected = {{1, D3DTSS_COLOROP, D3DTOP_MODULATE},
                                               {1, D3DTSS_COLOROP, D3DTOP_DISABLE}};
    EXPECT_EQ(expected, Device().writes);
}
} // namespace
