/*
 * Places towns and traders in the game's World, reads them back through the sea world and the
 * navigation data, and checks that a command issued there reaches the installed NetGame. The
 * navigation data builds its town routes from the towns present at that moment, so a test adds its
 * towns before it resets the routes.
 */
#include "CommandRecord.h"
#include "Haendler.h"
#include "NavTestWorld.h"
#include "NetGame.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

using namespace NavTest;

namespace
{
class SeaWorldTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override
    {
        // Nav() is shared between tests, so loaded island data would otherwise still be there for
        // the next one.
        NSeaWorld::Nav().Clear();
        World::Reset();
    }

    static void AddTown(std::int16_t x, std::int16_t y, std::uint8_t nation)
    {
        CStadt* town = new CStadt;
        town->PlaceAt(x, y);
        town->nation = nation;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(World::AddStadt(town), 255);
    }
};
} // namespace

// Without a test world installed, the sea objects and the navigation data read the game's World.
TEST_F(SeaWorldTest, TownRoutesComeFromTheWorldsTowns)
{
    AddTown(16, 48, 1);
    AddTown(136, 48, 2);
    AddTown(80, 40, 0); // a town on the island's land
    CNavData& nav = NSeaWorld::Nav();
    ASSERT_TRUE(nav.LoadFrom(SourceOf(IslandFiles())));
    nav.ResetTownRoutes();
    EXPECT_EQ(nav.townRouteSide, 3);
    EXPECT_EQ(nav.TownAt(SeaPoint{136, 48}), 1u);
    // One row off is already a miss: the lookup wants the town's exact point and answers 0xFFFFFF
    // for none.
    EXPECT_EQ(nav.TownAt(SeaPoint{136, 49}), 16777215u);
    CRoutePoints legs;
    legs.Append(16, 48);
    legs.Append(136, 48);
    CRoutePoints* route = nullptr;
    // False does not mean that no route was found: the legs join towns 0 and 1, and the pointer
    // returned is the cached route itself.
    EXPECT_FALSE(nav.FindRoute(legs, route));
    EXPECT_EQ(route, nav.CachedTownRoute(0, 1));
    EXPECT_EQ(route->Count(), 6);
    EXPECT_EQ(NSeaWorld::Get().TownNation(1), 2);
    EXPECT_TRUE(IsPassable(80, 40));
    EXPECT_FALSE(IsPassable(70, 40));
    EXPECT_TRUE(IsPassable(16, 8));
}

TEST_F(SeaWorldTest, TradersAnswerFromTheWorld)
{
    AddTown(16, 48, 1);
    AddTown(136, 48, 2);
    const std::uint16_t t = World::AddHaendler();
    CHaendler* trader = World::GetHaendler(t);
    ASSERT_NE(trader, nullptr);
    trader->knownTowns = 1; // town 0 only
    trader->money = 1234;
    trader->homeNation = 3;
    ISeaWorld& world = NSeaWorld::Get();
    EXPECT_TRUE(world.TraderKnowsTown(t, 0));
    EXPECT_FALSE(world.TraderKnowsTown(t, 1));
    EXPECT_EQ(world.TraderMoney(t), 1234);
    EXPECT_EQ(world.TraderNation(t), 3);
    EXPECT_EQ(world.TraderCount(), t + 1);
    CSchiff ship;
    ship.owner = static_cast<std::uint8_t>(t);
    // Only the owner was set on the ship, so the 3 must come from the trader's homeNation.
    EXPECT_EQ(ship.GetNation(), 3);
}

namespace
{
class CSeaWorldNetGame : public NetGame
{
public:
    void EnqueueCommand(const CommandRecord& record) override { records.push_back(record); }
    std::vector<CommandRecord> records;
};
} // namespace

TEST_F(SeaWorldTest, CommandsGoToTheNetworkGame)
{
    CSeaWorldNetGame net;
    SetNetGame(&net);
    NSeaWorld::Get().IssueCommand(33, 600, 1536, 0x01020304, 0);
    // Taken out before the first ASSERT, which may leave the test while net, a local, is still
    // installed.
    SetNetGame(nullptr);
    ASSERT_EQ(net.records.size(), 1u);
    EXPECT_EQ(net.records[0].type, 33u);
    EXPECT_EQ(net.records[0].a1, 600u);
    EXPECT_EQ(net.records[0].a2, 1536u);
    EXPECT_EQ(net.records[0].a3, 0x01020304u);
    EXPECT_EQ(net.records[0].a4, 0u);
}
