// The sample world's sea as a player sails it: from every town a course leads by water to every other, as the
// route search finds it from the town's anchorage to the other's.
#include "HeadlessFixture.h"
#include "HeadlessGame.h"

#include "NavData.h"
#include "RoutePoints.h"
#include "SeaWorld.h"
#include "Stadt.h"

#include <sstream>

namespace
{
// Loads the sample world once per test and leaves it in the process-wide state, where the test
// reads it after the game object that built it is gone.
class SampleWorldRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProcessGame();
        SetNetGame(&m_session);
        SHeadlessOptions options;
        options.dataFolder = VENDRAL_SAMPLE_WORLD;
        // Zero days: the world is set up but not played on.
        options.days = 0;
        CHeadlessGame game(options);
        ASSERT_EQ(game.Run(), CHeadlessGame::Played) << game.GetError();
    }
    void TearDown() override
    {
        ResetProcessGame();
        SetNetGame(nullptr);
    }

    // The process keeps a pointer to this session, so it is a member that outlives the test body,
    // and the pointer is cleared in TearDown before it is destroyed.
    NetGame m_session;
};

} // namespace

TEST_F(SampleWorldRoutesTest, EveryTownIsReachedFromEveryOther)
{
    CNavData& nav = NSeaWorld::Nav();
    ASSERT_TRUE(nav.IsLoaded());
    const std::uint8_t towns = World::GetTownCount();
    // With no towns the loops below would pass without checking anything.
    ASSERT_GT(towns, 50);
    std::ostringstream faults;
    int count = 0;
    for (std::uint8_t from = 0; from < towns; ++from)
    {
        for (std::uint8_t to = 0; to < towns; ++to)
        {
            if (from == to)
                continue;
            const SeaPoint a = World::GetStadt(from)->WholePosition();
            const SeaPoint b = World::GetStadt(to)->WholePosition();
            CRoutePoints two(2);
            two.Append(a);
            two.Append(b);
            CRoutePoints* route = nullptr;
            // The result tells whether the caller owns the route, so its ends are compared before
            // it is deleted.
            const bool owned = nav.FindRoute(two, route);
            ASSERT_NE(route, nullptr);
            const bool ends = route->Count() >= 2 && (*route)[0] == a && (*route)[route->Count() - 1] == b;
            if (owned)
                delete route;
            const bool way = nav.HasSeaWay(a, b);
            // The counter rises for faulty pairs alone, and the text stops after 20: 25 faults
            // give a count of 25 and 20 described.
            if ((!way || !ends) && count++ < 20)
                faults << "\n town " << int{from} << " to " << int{to} << (way ? "" : ": no way by water")
                       << (ends ? "" : ": the route does not run between the two towns");
        }
    }
    EXPECT_EQ(count, 0) << faults.str();
}
