#include "GameSetup.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "NPC.h"
#include "NotBuiltYet.h"
#include "RecordingNetGame.h"
#include "TradeWorld.h"
#include "WorldTestSupport.h"

namespace
{
class HaendlerScoreTest : public WorldTestBase
{
protected:
    void TearDown() override
    {
        GameSetupTable::SetChosenIndex(0);
        WorldTestBase::TearDown();
    }

    CHaendler& Player(std::int32_t money = 100000)
    {
        CHaendler& h = TradeWorld::AddPlayer(money);
        h.CreateStatistics();
        h.GetStatistics()->Reset(0);
        return h;
    }

    static void SetRank(CHaendler& h, std::uint8_t rank)
    {
        h.rankPoints = FixedPoint16::FromInt(static_cast<std::int32_t>(CHaendler::RankThresholds[rank]));
    }
};
} // namespace

TEST_F(HaendlerScoreTest, TheDayTakesTheSnapshot)
{
    TradeWorld::AddTown();
    CHaendler& h = Player();
    // Ships in the house's chain without a convoy: a Fleute (10) orders below a Kraweel (4), a Galeone (9)
    // above everything.
    for (std::uint8_t type : {std::uint8_t{4}, std::uint8_t{10}, std::uint8_t{9}})
    {
        const std::uint16_t index = TradeWorld::AddShip(0, static_cast<std::uint8_t>(h.ownIndex), type);
        CSchiff& ship = *World::GetSchiff(index);
        ship.crew = 10;
        ship.weaponUnits = 2;
    }
    World::SetGameTime(5 * TicksPerDay + 3);
    h.DailyUpdate(5);
    const CHaendlerStatistik& s = *h.GetStatistics();
    EXPECT_EQ(s.CounterAt(CHaendlerStatistik::SnapshotTime), 5 * 512 + 3);
    EXPECT_EQ(s.shipCount, 3);
    EXPECT_EQ(s.fleetSnapshot[1], 6);
    EXPECT_EQ(s.fleetSnapshot[2], 30);
    // (60 + 100 + 140) x 2000 / 1000
    EXPECT_EQ(s.fleetSnapshot[3], 600);
    EXPECT_EQ(s.smallestShipType, 4);
    EXPECT_EQ(s.largestShipType, 9);
    EXPECT_EQ(s.convoyCount, 0);
    EXPECT_EQ(s.kontorCount, 0);
}

TEST_F(HaendlerScoreTest, ASnapshotOfNoShipsMarksBothTypesNone)
{
    CHaendler& h = Player();
    h.TakeSnapshot();
    EXPECT_EQ(h.GetStatistics()->smallestShipType, 255);
    EXPECT_EQ(h.GetStatistics()->largestShipType, 255);
    EXPECT_EQ(h.GetStatistics()->shipCount, 0);
}

TEST_F(HaendlerScoreTest, PromotionPointsGoToTheFirstShortLevel)
{
    GameSetupTable::SetChosenIndex(12); // difficulty 5: A quotas 1, 2, 2 ...; B quotas 0, 1, 1 ...
    CHaendler& h = Player();
    CHaendlerStatistik& s = *h.GetStatistics();
    h.AddPromotionPointA();
    EXPECT_EQ(s.promotionA[0], 1);
    h.AddPromotionPointA(); // rank 0: every level up to the rank is reached
    EXPECT_EQ(s.promotionA[0], 1);
    EXPECT_EQ(s.promotionA[1], 0);
    SetRank(h, 2);
    h.AddPromotionPointA();
    h.AddPromotionPointB();
    EXPECT_EQ(s.promotionA[1], 1);
    EXPECT_EQ(s.promotionB[1], 1);
}

TEST_F(HaendlerScoreTest, ShortfallsWalkTheLevelsTestingAFirst)
{
    GameSetupTable::SetChosenIndex(12);
    CHaendler& h = Player();
    CHaendlerStatistik& s = *h.GetStatistics();
    SetRank(h, 1);
    // Level 0: A reached; level 1: A short by 2 and B short by 1.
    s.promotionA[0] = 1;
    EXPECT_EQ(h.GetPromotionShortfallA(), 2u);
    EXPECT_EQ(h.GetPromotionShortfallB(), 0u);
    s.promotionA[1] = 2;
    EXPECT_EQ(h.GetPromotionShortfallA(), 0u);
    EXPECT_EQ(h.GetPromotionShortfallB(), 1u);
    // Level 1's counter B falls short before level 2's counter A.
    s.promotionB[1] = 0;
    SetRank(h, 2);
    EXPECT_EQ(h.GetPromotionShortfallA(), 0u);
    EXPECT_EQ(h.GetPromotionShortfallB(), 1u);
}

TEST_F(HaendlerScoreTest, CourtingADaughterByItsConditions)
{
    struct Case
    {
        const char* what;
        bool noGovernor, married, daughterInTown, lowStanding, recentCourtship, lowReputation, computerHouse;
        bool expected;
    };
    const Case cases[] = {
        {"all conditions hold", false, false, false, false, false, false, false, true},
        {"no governor", true, false, false, false, false, false, false, false},
        {"married", false, true, false, false, false, false, false, false},
        {"a daughter lives in the town", false, false, true, false, false, false, false, false},
        {"standing of 400 only", false, false, false, true, false, false, false, false},
        {"courted 30 days ago", false, false, false, false, true, false, false, false},
        {"reputation level 1", false, false, false, false, false, true, false, false},
        {"a computer house", false, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::Reset();
        CStadt& town = TradeWorld::AddTown(0);
        CHaendler& h = Player();
        if (c.computerHouse)
            h.kind = HAENDLER_KIND_NATION_HOUSE;
        h.reputation[0] = FixedPoint16::FromInt(c.lowReputation ? 30 : 31);
        // (rank points + score) / 150 + town 0 must pass 400.
        h.rankPoints = FixedPoint16::FromInt(1000);
        h.GetStatistics()->score = c.lowStanding ? 59000 : 59300;
        World::SetGameTime(100000);
        h.GetStatistics()->courtshipTime[0] = c.recentCourtship ? 100000 - 30 * 512 : 100000 - 30 * 512 - 1;
        const std::uint16_t governor = World::AddNPC();
        if (!c.noGovernor)
            town.governor = governor;
        if (c.married)
            h.spouse = governor;
        if (c.daughterInTown)
        {
            const std::uint16_t d = World::AddNPC();
            World::GetNPC(d)->type = NPC_TYPE_DAUGHTER;
            World::GetNPC(governor)->next = d;
            town.firstNPC = governor;
        }
        EXPECT_EQ(h.CanCourtDaughter(0), c.expected);
    }
}

TEST_F(HaendlerScoreTest, LootSharesOfAnUnmannedHouseAreZerosAndTheScore)
{
    TradeWorld::AddTown();
    CHaendler& h = Player(500000);
    h.GetStatistics()->score = 321;
    std::int32_t loot = 1, own = 1, per = 1, score = 0;
    h.CalcLootShares(65535, loot, own, per, score);
    EXPECT_EQ(loot, 0);
    EXPECT_EQ(own, 0);
    EXPECT_EQ(per, 0);
    EXPECT_EQ(score, 321);
    CHaendler& computer = TradeWorld::AddComputerHouse(500000);
    computer.CalcLootShares(65535, loot, own, per, score);
    EXPECT_EQ(score, 0);
}

TEST_F(HaendlerScoreTest, TheFinalScoreOfALocalGameWaitsForTheScenarioFile)
{
    CRecordingNetGame session;
    CHaendler& h = Player(1000);
    h.GetStatistics()->score = 5;
    EXPECT_THROW(h.AddFinalScore(), CNotBuiltYet);
    EXPECT_EQ(h.GetStatistics()->score, 5);
}
