/*
 * Checks that CEngineResrcRef gives the resource it holds back to the resource manager exactly
 * once, and that an empty holder gives back nothing. The recording manager behind g_pResrcManager
 * lists the releases.
 */
#include "EngineResrcRef.h"
#include "FakeEngine.h"
#include "LibraryGlobals.h"

#include <gtest/gtest.h>

using namespace NK2dLib;

namespace
{
class EngineResrcRefTest : public ::testing::Test
{
protected:
    void SetUp() override { g_pResrcManager = &m_manager; }
    void TearDown() override { g_pResrcManager = nullptr; }

    CRecordingResrcManager m_manager;
};
} // namespace

TEST_F(EngineResrcRefTest, AHeldResourceGoesBackOnceWhenTheHolderDies)
{
    CBaseResrc* resource = m_manager.GetResource("NullResrc", 22, nullptr, false);
    ASSERT_NE(resource, nullptr);
    {
        CEngineResrcRef holder(resource);
        EXPECT_EQ(holder.Get(), resource);
        // Both holders die at the end of this block. The move empties the first, so one release is
        // recorded, not two.
        CEngineResrcRef moved(std::move(holder));
        EXPECT_EQ(holder.Get(), nullptr);
    }
    EXPECT_EQ(m_manager.released, (std::vector<CBaseResrc*>{resource}));
    EXPECT_FALSE(m_manager.IsLoaded("NullResrc"));
}

TEST_F(EngineResrcRefTest, AnEmptyHolderCallsNothing)
{
    {
        CEngineResrcRef empty;
        CEngineResrcRef null(nullptr);
    }
    EXPECT_TRUE(m_manager.released.empty());
}
