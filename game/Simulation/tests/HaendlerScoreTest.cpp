/*
 * Covers what a trading house derives from its state: the daily snapshot, promotion points,
 * courtship, the preview of loot shares, the final score and the governor's advice. The results
 * land in the house's statistics or in output arguments, so a test creates the house with
 * statistics, sets the inputs directly and calls one method. Difficulty and era come from the
 * global set-up record, which has to be set before the call and is put back after the test. The
 * advice tests also replace the global application and mission handler with small doubles, whose
 * lifetime decides when the globals are valid.
 */
#include "Application.h"
#include "GameSetup.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "LibraryGlobals.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "NPC.h"
#include "NotBuiltYet.h"
#include "RecordingNetGame.h"
#include "SaveGameInfo.h"
#include "ScenarioFile.h"
#include "TempFolder.h"
#include "TradeWorld.h"
#include "WorldTestSupport.h"

namespace
{
class HaendlerScoreTest : public WorldTestBase
{
protected:
    // The set-up record is a global that several tests change; left as it was, it would shift the
    // quotas and score factors of the tests that follow.
    void TearDown() override
    {
        g_SaveGameInfo = SaveGameInfo();
        WorldTestBase::TearDown();
    }

    // The methods tested here read and write the statistics, so these are created and reset before
    // the house is handed out.
    CHaendler& Player(std::int32_t money = 100000)
    {
        CHaendler& h = TradeWorld::AddPlayer(money);
        h.CreateStatistics();
        h.GetStatistics()->Reset(0);
        return h;
    }

    // Puts the points exactly on the rank's threshold, the lowest value that should count as that
    // rank.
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
        // The snapshot adds these up over the fleet: three ships with 2 units and 10 sailors give
        // the 6 and 30 expected below.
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
    g_SaveGameInfo.setupRecord = 12; // difficulty 5: A quotas 1, 2, 2 ...; B quotas 0, 1, 1 ...
    CHaendler& h = Player();
    CHaendlerStatistik& s = *h.GetStatistics();
    h.AddPromotionPointA();
    EXPECT_EQ(s.promotionA[0], 1);
    h.AddPromotionPointA(); // rank 0: every level up to the rank is reached
    EXPECT_EQ(s.promotionA[0], 1);
    EXPECT_EQ(s.promotionA[1], 0);
    // Rank 2 opens further levels. Level 0 already holds its quota of one A point, so the next
    // goes to level 1, which wants two.
    SetRank(h, 2);
    h.AddPromotionPointA();
    // Level 0 asks for no B point and counts as reached without any, so the first one lands on
    // level 1.
    h.AddPromotionPointB();
    EXPECT_EQ(s.promotionA[1], 1);
    EXPECT_EQ(s.promotionB[1], 1);
}

TEST_F(HaendlerScoreTest, ShortfallsWalkTheLevelsTestingAFirst)
{
    g_SaveGameInfo.setupRecord = 12;
    CHaendler& h = Player();
    CHaendlerStatistik& s = *h.GetStatistics();
    SetRank(h, 1);
    // Level 0: A reached; level 1: A short by 2 and B short by 1.
    s.promotionA[0] = 1;
    // Level 1 lacks both kinds, but only A is reported, as it is tested first. The missing B point
    // shows up once A is filled.
    EXPECT_EQ(h.GetPromotionShortfallA(), 2u);
    EXPECT_EQ(h.GetPromotionShortfallB(), 0u);
    s.promotionA[1] = 2;
    EXPECT_EQ(h.GetPromotionShortfallA(), 0u);
    EXPECT_EQ(h.GetPromotionShortfallB(), 1u);
    // Level 1's counter B falls short before level 2's counter A.
    s.promotionB[1] = 0;
    // Level 2 lacks two A points, yet the walk stops at level 1, where one B point is missing.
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
    // A row breaks one condition and leaves the others fulfilled, so a refusal can be traced to
    // that condition.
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
        // 30 and 31 lie on the two sides of the step to the reputation level that courting needs.
        h.reputation[0] = FixedPoint16::FromInt(c.lowReputation ? 30 : 31);
        // (rank points + score) / 150 + town 0 must pass 400.
        h.rankPoints = FixedPoint16::FromInt(1000);
        // (1000 + 59000) / 150 is exactly 400 and fails; (1000 + 59300) / 150 is 402 and passes.
        h.GetStatistics()->score = c.lowStanding ? 59000 : 59300;
        World::SetGameTime(100000);
        // Thirty days are 15360 ticks. A courtship exactly that long ago still blocks, and one
        // tick more lifts the block.
        h.GetStatistics()->courtshipTime[0] = c.recentCourtship ? 100000 - 30 * 512 : 100000 - 30 * 512 - 1;
        const std::uint16_t governor = World::AddNPC();
        if (!c.noGovernor)
            town.governor = governor;
        // The governor's index merely serves as a valid spouse; the NPC exists even in the case
        // where the town has no governor.
        if (c.married)
            h.spouse = governor;
        if (c.daughterInTown)
        {
            // The daughter hangs behind the governor in the town's chain, so she is found only by
            // following the links past the first NPC.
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
    // The ones make sure that the zeros expected below were really written.
    std::int32_t loot = 1, own = 1, per = 1, score = 0;
    h.CalcLootShares(65535, loot, own, per, score);
    EXPECT_EQ(loot, 0);
    EXPECT_EQ(own, 0);
    EXPECT_EQ(per, 0);
    EXPECT_EQ(score, 321);
    CHaendler& computer = TradeWorld::AddComputerHouse(500000);
    // The score variable still holds 321 from the first house, so the 0 shows that a computer
    // house overwrites it.
    computer.CalcLootShares(65535, loot, own, per, score);
    EXPECT_EQ(score, 0);
}

// The preview of the booty keeps the mightiest ship (a later one on ties), as the division itself would.
TEST_F(HaendlerScoreTest, LootSharesOfAMannedConvoy)
{
    g_SaveGameInfo.setupRecord = 0; // difficulty 0
    const struct Case
    {
        const char* what;
        std::int32_t money;
        std::int32_t loot, own, per;
    } cases[] = {
        // 10,000 (the Pinasse) + money - 8,270 (the Schaluppe's new equipment) - 10,000 = 2,353; the crew's
        // 15 % is 352, and 2,001 over 10 sailors is 200 each.
        {"a share of 200", 10623, 2353, 353, 200},
        {"no loot", 8270, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        TradeWorld::AddTown();
        CHaendler& h = Player(c.money);
        h.GetStatistics()->score = 5;
        CKonvoi& k = TradeWorld::AddConvoy(0, 0, {SCHIFF_PINASSE, SCHIFF_SCHALUPPE});
        k.spareCrew = 10;
        k.UpdateShipStats();
        k.RecalcCapacity();
        std::int32_t loot = -1, own = -1, per = -1, score = 0;
        h.CalcLootShares(65535, loot, own, per, score);
        EXPECT_EQ(loot, c.loot) << c.what;
        // Dividing 2,001 by 10 sailors leaves 1, which is added to the 352. So nothing is lost:
        // 353 + 10 x 200 = 2,353.
        EXPECT_EQ(own, c.own) << c.what;
        EXPECT_EQ(per, c.per) << c.what;
        EXPECT_EQ(score, 5) << c.what;
    }
}

TEST_F(HaendlerScoreTest, TheFinalScoreCountsTheWorthAndALocalGameWritesTheScenarioFile)
{
    struct Case
    {
        const char* what;
        bool network;
        std::uint8_t setup;
        std::int32_t money;
        std::int32_t score; // after
        std::uint8_t group, difficulty; // in the scenario file, 0 0 when none was written
    };
    // The score grows by the worth times a factor of the set-up times 5 / 100. In the second row 3
    // x 999 x 5 / 100 is 149.85, counted as 149, which makes 154; the debts in the third take off
    // 800 and leave -795.
    const Case cases[] = {
        {"local, set-up 9: era 3, difficulty 2", false, 9, 1000, 5 + 5 * 1000 * 5 / 100, 3, 3},
        {"local, set-up 0: a difficulty of 1 is stored as 2", false, 0, 999, 5 + 3 * 999 * 5 / 100, 1, 2},
        {"local, debts lower the score", false, 13, -2000, 5 - 8 * 2000 * 5 / 100, 4, 6},
        {"network game", true, 9, 1000, 5 + 5 * 1000 * 5 / 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The scenario file goes to the current folder. A new one for each case keeps a file from
        // an earlier row from passing for this row's result.
        CCurrentTempFolder folder("finalscore");
        struct Session : CRecordingNetGame
        {
            using NetGame::SetSessionMode;
        } session;
        if (c.network)
            session.SetSessionMode(NetGame::SessionNetwork);
        g_SaveGameInfo.setupRecord = c.setup;
        CHaendler& h = Player(c.money);
        h.GetStatistics()->score = 5;
        h.AddFinalScore();
        EXPECT_EQ(h.GetStatistics()->score, c.score);
        EXPECT_EQ(ReadScenarioGroup(), c.group);
        EXPECT_EQ(ReadScenarioDifficulty(), c.difficulty);
        EXPECT_EQ(std::filesystem::exists(folder.Path() / "scenario.dat"), !c.network);
        World::Reset();
    }
}

TEST_F(HaendlerScoreTest, AComputerHouseGetsNoFinalScore)
{
    CCurrentTempFolder folder("finalscore");
    CRecordingNetGame session;
    CHaendler& computer = TradeWorld::AddComputerHouse(500000);
    computer.AddFinalScore();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "scenario.dat"));
}

namespace
{
// Texts are their numbers.
class CNumberedTexts : public NK2dLib::CApplication
{
public:
    // The constructor enters the object in the global pointer and the destructor clears it, so
    // only one may be alive at a time.
    CNumberedTexts() { NK2dLib::g_pApplication = this; }
    ~CNumberedTexts() override { NK2dLib::g_pApplication = nullptr; }
    // With the id itself as the text, an expected string such as 5027 tells exactly which entry
    // was asked for.
    std::u16string GetString(std::uint32_t id) override
    {
        const std::string n = std::to_string(id);
        return std::u16string(n.begin(), n.end());
    }
};

class CAdviceInstance : public MissionInstance
{
public:
    // Mode and trader are turned into one character each, which works for values from 0 to 9.
    std::uint32_t GetDialogText(std::uint32_t mode, std::uint16_t, std::uint8_t trader, std::u16string& out) override
    {
        out = u"mission " + std::u16string(1, static_cast<char16_t>(u'0' + mode)) + u" for " +
              std::u16string(1, static_cast<char16_t>(u'0' + trader));
        return 1;
    }
};

// A global mission list of the given states, in list order.
class CGlobalList : public MissionHandler
{
public:
    // Links the instances by index in the order given, with 65535 as the end, and stores the state
    // in variable 0, where the advice looks for it. The list is global from here until its
    // destructor runs.
    explicit CGlobalList(std::vector<std::uint8_t> states) : m_instances(states.size())
    {
        for (std::size_t i = 0; i < states.size(); ++i)
        {
            m_instances[i].slotId = static_cast<std::uint16_t>(i);
            m_instances[i].offerLink = static_cast<std::uint16_t>(i + 1 < states.size() ? i + 1 : 65535);
            m_instances[i].variables.assign(20, 0);
            m_instances[i].variables[0] = states[i];
        }
        SetInstance(this);
    }
    ~CGlobalList() override { SetInstance(nullptr); }
    std::uint16_t GetGlobalListHead() const override { return m_instances.empty() ? 65535 : 0; }
    // The pointers stay valid for the list's lifetime because the vector never grows after
    // construction.
    MissionInstance* GetInstance(std::uint16_t i) override { return i < m_instances.size() ? &m_instances[i] : nullptr; }
    std::uint16_t GetInstanceCount() const override { return static_cast<std::uint16_t>(m_instances.size()); }

private:
    std::vector<CAdviceInstance> m_instances;
};
} // namespace

TEST_F(HaendlerScoreTest, TheGovernorsAdviceByTheHousesState)
{
    struct Case
    {
        const char* what;
        bool goal;
        std::int32_t sinceStartPhase; // ticks after its end
        std::vector<std::uint8_t> missions;
        std::uint8_t promotionA0; // level 0's quota A is 1 at difficulty 0
        const char16_t* advice;
    };
    // The rows show the precedence. The goal wins over all else, then the 512 ticks after the
    // start phase, then the first mission that is neither offering nor completed, even if a
    // running one follows it. Only after that do the promotion quotas choose between 5025 and
    // 5026.
    const Case cases[] = {
        {"the goal is reached", true, 0, {MSTATE_RUNNING}, 0, u"5027"},
        {"the first day after the start phase", false, 511, {MSTATE_RUNNING}, 0, u"5024"},
        {"a running mission speaks", false, 512, {MSTATE_OFFERING, MSTATE_RUNNING, MSTATE_FAILED}, 0,
         u"mission 6 for 0"},
        {"a mission that is over", false, 512, {MSTATE_OFFERING, MSTATE_ACHIEVED, MSTATE_RUNNING}, 0, u"4988"},
        {"a failed mission", false, 5000, {MSTATE_FAILED}, 0, u"4988"},
        {"before the start phase ends", false, -1, {}, 1, u"5026"},
        {"nothing is short", false, 512, {MSTATE_OFFERING, MSTATE_COMPLETED}, 1, u"5026"},
        {"a promotion is ahead", false, 512, {}, 0, u"5025"},
    };
    CNumberedTexts texts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CHaendler& h = Player();
        ASSERT_EQ(h.ownIndex, 0);
        h.GetStatistics()->goalFlag = c.goal;
        h.GetStatistics()->promotionA[0] = c.promotionA0;
        // The cast of -1 wraps to the largest 32-bit value, and adding it wraps back to one tick
        // before the end of the phase.
        World::SetGameTime(World::GetStartPhaseEnd() + static_cast<std::uint32_t>(c.sinceStartPhase));
        CGlobalList list(c.missions);
        std::u16string advice = u"old";
        h.GetAdviceText(advice);
        EXPECT_EQ(advice, c.advice);
        World::Reset();
    }
}

TEST_F(HaendlerScoreTest, WithoutATextTableTheAdviceIsError)
{
    CHaendler& h = Player();
    // No text object exists in this test, so the global application pointer is null. The goal flag
    // picks a text that needs no mission list either.
    h.GetStatistics()->goalFlag = true;
    std::u16string advice;
    h.GetAdviceText(advice);
    EXPECT_EQ(advice, u"ERROR");
}

TEST_F(HaendlerScoreTest, TheStartPhaseEndsOnTheFirstOfMarchOfTheChosenEra)
{
    // January and February have 31 + 28 = 59 days, so 59 days past New Year is the first tick of 1
    // March.
    const GameTime firstOfMarch[4] = {FirstTickOfYear(1570) + 59 * TicksPerDay, FirstTickOfYear(1590) + 59 * TicksPerDay,
                                      FirstTickOfYear(1610) + 59 * TicksPerDay, FirstTickOfYear(1630) + 59 * TicksPerDay};
    for (std::uint8_t setup = 0; setup < GameSetupTable::Count; ++setup)
    {
        g_SaveGameInfo.setupRecord = setup;
        EXPECT_EQ(World::GetStartPhaseEnd(), firstOfMarch[setup / 4]) << int(setup);
    }
    // Record 5 belongs to the second group of four, 1590: 1590 x 365 x 512 + 59 x 512 = 297169408.
    g_SaveGameInfo.setupRecord = 5;
    EXPECT_EQ(World::GetStartPhaseEnd(), 297169408u);
}
