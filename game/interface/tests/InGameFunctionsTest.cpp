// The small values the in-game dialogs show of the world's records, and the local player's battle test that the
// save code asks.

#include "InGameFunctions.h"
#include "Captain.h"
#include "Konvoi.h"
#include "LocalPlayerInBattle.h"
#include "NetGame.h"
#include "Schiff.h"
#include "SessionWorld.h"
#include "World.h"
#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(InGameFunctionsTest, RoundUpToTenKeepsMultiplesAndRaisesTheRest)
{
    // Each ten is tested from both sides: 10 stays 10, while 11, one above it, goes up to 20. Zero
    // counts as a multiple and is not raised.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 10}, {10, 10}, {11, 20}, {99, 100}};
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(RoundUpToTen(value), rounded) << value;
}

// Whole-number division sets the steps. For type 1, 7 cannons give 28 / 14 + 1 = 3 and 13 give 52
// / 14 + 1 = 4. Type 9 goes from 1 to 2 between 12 cannons (48 / 50) and 13 (52 / 50). At a full
// 14 the formula would yield 5, so full must be a case of its own that gives 4.
TEST(InGameFunctionsTest, TheFillLevelCountsTheCannonsAgainstTheTypesFullSet)
{
    struct SCase
    {
        std::uint8_t type;
        std::uint8_t cannons;
        std::uint8_t level;
    };
    // Type 1 carries 14 cannons, type 9 50: value * 4 / full + 1 between none and full.
    const SCase cases[] = {
        {1, 0, 0},
        {1, 14, 4},
        {1, 7, 3},
        {1, 1, 1},
        {1, 13, 4},
        {9, 12, 1},
        {9, 13, 2},
        {9, 50, 4},
        // A ship that carries more than its type's set shows as full.
        {0, 9, 4},
    };
    for (const SCase& c : cases)
    {
        CSchiff ship;
        ship.type = c.type;
        ship.cannons = c.cannons;
        EXPECT_EQ(GetShipFillLevel(&ship), c.level) << int{c.type} << " " << int{c.cannons};
    }
    // A null ship or convoy reads as 0, the same answer as a ship without cannons, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(GetShipFillLevel(nullptr), 0);
    EXPECT_EQ(GetConvoyStatusByte(nullptr), 0);
    CKonvoi convoy;
    convoy.condition = 3;
    EXPECT_EQ(GetConvoyStatusByte(&convoy), 3);
}

TEST(InGameFunctionsTest, ThePercentOfTheHullsMaximumIsWholeAndZeroWithoutAShip)
{
    CSchiff ship;
    // 300 << 16 is 300 in 16.16 form. 200 * 100 / 300 is 66.67, which is cut to 66 and not rounded
    // to 67.
    ship.maxHull = 300 << 16;
    ship.hull = 200 << 16;
    EXPECT_EQ(GetPercentOfMaximum(&ship), 66);
    // Large 16.16 values would overflow 32 bits when multiplied by 100.
    ship.maxHull = 30000 << 16;
    ship.hull = 30000 << 16;
    // 30000 << 16 is 1,966,080,000, just inside a signed 32-bit integer, so the stored value fits
    // while a hundred times that does not.
    EXPECT_EQ(GetPercentOfMaximum(&ship), 100);
    // A zero maximum has to be caught before the division. The hull keeps its large value here, so
    // the maximum alone decides the answer.
    ship.maxHull = 0;
    EXPECT_EQ(GetPercentOfMaximum(&ship), 0);
    EXPECT_EQ(GetPercentOfMaximum(nullptr), 0);
}

// The sum wraps at 256 before it is scaled, so higher skills can rate lower: three fives rate 4,
// while 200, 50 and 16 rate 2. A wider sum would give 266 * 4 / 15 = 70 and break the second case.
TEST(InGameFunctionsTest, TheRatingSumsTheThreeSkillsInOneByte)
{
    CCaptain captain;
    captain.skill0 = 5;
    captain.skill1 = 5;
    captain.skill2 = 5;
    EXPECT_EQ(GetThreeByteRating(&captain), 4u) << "15 * 4 / 15";
    captain.skill0 = 200;
    captain.skill1 = 50;
    captain.skill2 = 16;
    // 266 in 8 bits is 10: 10 * 4 / 15 = 2.
    EXPECT_EQ(GetThreeByteRating(&captain), 2u);
    EXPECT_EQ(GetThreeByteRating(nullptr), 0u);
}

TEST(InGameFunctionsTest, WideCharsAreCopiedAsManyAsAsked)
{
    // The x filling shows any write past the count: the copy adds no terminator, so target[3]
    // keeps its x.
    char16_t target[5] = {u'x', u'x', u'x', u'x', u'x'};
    CopyWideChars(target, u"abcd", 3);
    EXPECT_EQ(std::u16string(target, 5), u"abcxx");
}

class InGameWorldTest : public WorldTestBase
{
protected:
    void SetUp() override
    {
        WorldTestBase::SetUp();
        m_session.SetWorld(&m_world);
        SetNetGame(&m_session);
    }
    void TearDown() override
    {
        // The pointer is taken back before the base class cleans up, the reverse of SetUp, and
        // must not outlive m_session, a member of this fixture.
        SetNetGame(nullptr);
        WorldTestBase::TearDown();
    }

    // Makes SetSessionMode callable from the tests, so that they can switch the mode without
    // opening a real session.
    class CModeSession : public NetGame
    {
    public:
        using NetGame::SetSessionMode;
    };
    CSessionWorld m_world;
    CModeSession m_session;
};

// Each ship's share comes from its type and not from the men aboard: no sailor is set here, yet
// the result is 30 + 200 = 230.
TEST_F(InGameWorldTest, TheMostSailorsOfAConvoyAddUpByShipType)
{
    const std::uint8_t owner = static_cast<std::uint8_t>(World::AddHaendler());
    const std::uint16_t first = World::AddSchiff(World::None8, owner, 0);
    World::GetSchiff(first)->type = 0;
    const std::uint16_t convoy = World::AddKonvoi(500, 500, World::None8, owner, first, CONVOY_PLAYER);
    const std::uint16_t second = World::AddSchiff(World::None8, owner, 9);
    World::GetSchiff(second)->type = 9;
    World::GetKonvoi(convoy)->AddSchiff(second);
    EXPECT_EQ(GetConvoyMaxCrewByIndex(convoy), 230u) << "30 for type 0 and 200 for type 9";
    EXPECT_EQ(GetConvoyMaxCrewByIndex(static_cast<std::uint16_t>(convoy + 1)), 0u) << "a free slot";
    EXPECT_EQ(GetConvoyMaxCrewByIndex(0xFFFF), 0u);
}

// The argument matters in the network mode alone: there false answers no even during a battle,
// while in the local mode both values find it.
TEST_F(InGameWorldTest, TheLocalPlayerIsInABattleOfTheWorldUnlessANetworkGameIsNotAsked)
{
    const std::uint8_t player = static_cast<std::uint8_t>(World::AddHaendler());
    const std::uint8_t other = static_cast<std::uint8_t>(World::AddHaendler());
    m_session.SetLocalTraderIndex(player);
    EXPECT_FALSE(LocalPlayerInBattle(false));
    EXPECT_FALSE(LocalPlayerInBattle(true));

    const std::uint16_t mine =
        World::AddKonvoi(500, 500, World::None8, player, World::AddSchiff(World::None8, player, 1), CONVOY_PLAYER);
    const std::uint16_t theirs =
        World::AddKonvoi(510, 500, World::None8, other, World::AddSchiff(World::None8, other, 1), CONVOY_PLAYER);
    const std::uint16_t battle = World::CreateSeaBattle(mine, theirs, World::None16);
    // Without a battle every expected true below would fail for the wrong reason, so the test
    // stops here.
    ASSERT_NE(battle, World::None16);
    struct SCase
    {
        std::uint32_t mode;
        bool asked;
        bool inBattle;
    };
    const SCase cases[] = {
        {NetGame::SessionLocal, false, true},
        {NetGame::SessionLocal, true, true},
        {NetGame::SessionNetwork, false, false},
        {NetGame::SessionNetwork, true, true},
    };
    for (const SCase& c : cases)
    {
        m_session.SetSessionMode(c.mode);
        EXPECT_EQ(LocalPlayerInBattle(c.asked), c.inBattle) << c.mode << " " << c.asked;
    }
    m_session.SetSessionMode(NetGame::SessionNone);
    // Two traders were added above, so index 7 names nobody although the battle still exists.
    m_session.SetLocalTraderIndex(7);
    EXPECT_FALSE(LocalPlayerInBattle(true)) << "no such trader";
}
} // namespace
