/*
 * Tests the operations of World on a small world built in memory: creating fleets, keeping the
 * records of unique pirates, changing nations, paying money, and managing captains, persons and
 * celebrations. A test calls one operation and reads the result from the world's tables, the event
 * list, the message list or the recorded network messages. These lists and the world's random
 * generator are shared by the whole program, so the fixture resets them around a test. The fixed
 * seed lets a test predict a draw with a second generator. An index of 65535, or 255 where a byte
 * is used, means none.
 */
#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "GameSetup.h"
#include "Haendler.h"
#include "HarbourListHead.h"
#include "Konvoi.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Nation.h"
#include "NullController.h"
#include "RecordingNetGame.h"
#include "SaveGameInfo.h"
#include "Schiff.h"
#include "ScopedConnection.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "UPReport.h"
#include "Unwetter.h"
#include "WorldTestSupport.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
using namespace TradeWorld;

// An interface that counts the no-money sounds it is asked to play.
class CSoundCounter : public CNullController
{
public:
    void PlayNoMoneySound() override { ++noMoneySounds; }
    std::uint32_t noMoneySounds = 0;
};

// Common ground for the tests here: clean lists, a known seed and a recording network game. The
// celebration tests further down derive from it.
class WorldOpsTest : public WorldTestBase
{
protected:
    // The generator is copied before the base class sets up, so the copy is free of whatever that
    // step may draw. The seed is set after the resets for the same reason: a test's first draw is
    // then the first number after seed 12345.
    void SetUp() override
    {
        m_savedRandom = SimRandom::GetWorld();
        WorldTestBase::SetUp();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        SimRandom::GetWorld().Seed(12345);
        g_SaveGameInfo.setupRecord = 1; // difficulty 2
    }
    void TearDown() override
    {
        // Events and messages live in lists that outlast the test, so they are emptied here as
        // well as in SetUp.
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        g_SaveGameInfo.setupRecord = 0;
        WorldTestBase::TearDown();
        // The world generator goes on for the tests after these as it was.
        SimRandom::GetWorld() = m_savedRandom;
    }

    // A player's house of rank 9 whose strongest ship is of the type given.
    CHaendler& StrongPlayer(std::uint8_t shipType)
    {
        CHaendler& h = AddPlayer(1000);
        // The house is also made the local trader, whose index the network game holds.
        net.SetLocalTraderIndex(h.ownIndex);
        // 3500 points are enough for rank 9. FleetsOfTheStrongestRank asserts this before it
        // relies on the rank.
        h.rankPoints = FixedPoint16::FromInt(3500);
        World::AddSchiff(255, static_cast<std::uint8_t>(h.ownIndex), shipType);
        return h;
    }

    // The types come in the order of the ship chain, with the ship added last in front. The index
    // must name an existing convoy.
    static std::vector<std::uint8_t> ShipTypes(std::uint16_t konvoi)
    {
        std::vector<std::uint8_t> types;
        for (const CSchiff* s : World::GetKonvoi(konvoi)->GetShips())
            types.push_back(s->type);
        return types;
    }

    // Follows nextOfOwner until an index lies outside the convoy table. The end mark 65535 does
    // so, and therefore a head of 65535 gives length 0.
    static std::uint32_t ChainLength(std::uint16_t head)
    {
        std::uint32_t n = 0;
        for (std::uint16_t k = head; k < World::GetKonvoiTableSize(); k = World::GetKonvoi(k)->nextOfOwner)
            ++n;
        return n;
    }

    // Keeps the messages sent during a test. The first value of a message is its number, and the
    // tests compare that.
    CRecordingNetGame net;
    SimRandom m_savedRandom;
};

TEST_F(WorldOpsTest, StrongestPlayerShipClassCountsTheWarshipsAsTheirClass)
{
    // 0 is also what a world without player ships yields. The guard patrol test builds on this
    // when it expects nothing but ship types 0 and 1.
    EXPECT_EQ(World::GetStrongestPlayerShipClass(), 0) << "no player ship";
    CHaendler& h = AddPlayer(0);
    World::AddSchiff(255, static_cast<std::uint8_t>(h.ownIndex), SCHIFF_KRIEGSFREGATTE);
    World::AddSchiff(255, static_cast<std::uint8_t>(h.ownIndex), SCHIFF_HANDELSFLEUTE);
    EXPECT_EQ(World::GetStrongestPlayerShipClass(), 7);
    CHaendler& house = AddComputerHouse(0);
    World::AddSchiff(255, static_cast<std::uint8_t>(house.ownIndex), SCHIFF_LINIENSCHIFF);
    EXPECT_EQ(World::GetStrongestPlayerShipClass(), 7) << "computer houses do not count";
}

TEST_F(WorldOpsTest, PirateFleetsStopAtTheirLimitUnlessAskedOtherwise)
{
    g_SaveGameInfo.setupRecord = 0; // difficulty 0 acts as 1
    for (int i = 0; i < 30; ++i)
    {
        // The 1 in the fourth argument lifts the limit on pirate fleets, so the thirty calls
        // succeed whatever the limit is.
        const std::uint16_t k = World::CreateKonvoi(CONVOY_PIRATE, 255, 0xFFFFFFFFu, 1, 0);
        ASSERT_NE(k, 65535);
        EXPECT_EQ(World::GetKonvoi(k)->shipCount, 1) << "h = 0 and d = 1 make one ship";
    }
    EXPECT_EQ(ChainLength(World::GetKind38Chain()), 30u);
    // The same call with 0 in the fourth argument respects the limit. It fails here, so thirty
    // fleets already reach it at this difficulty.
    EXPECT_EQ(World::CreateKonvoi(CONVOY_PIRATE, 255, 0xFFFFFFFFu, 0, 0), 65535);
    EXPECT_NE(World::CreateKonvoi(CONVOY_PIRATE, 255, 0xFFFFFFFFu, 1, 0), 65535);
    // The position is packed into one number, x in the upper sixteen bits and y in the lower.
    const std::uint16_t placed = World::CreateKonvoi(CONVOY_PIRATE, 2, (100u << 16) | 200u, 1, 0);
    EXPECT_EQ(World::GetKonvoi(placed)->WholeX(), 100);
    EXPECT_EQ(World::GetKonvoi(placed)->WholeY(), 200);
    // A scripted fleet's captain and a buccaneer's take their names from the name registry.
    const std::uint16_t scripted = World::CreateKonvoi(CONVOY_PIRATE, 2, 0xFFFFFFFFu, 0, 1);
    // The pirates' limit does not stop a buccaneer either, even with the fourth argument at 0.
    const std::uint16_t buccaneer = World::CreateKonvoi(CONVOY_BUCCANEER, 2, 0xFFFFFFFFu, 0, 0);
    ASSERT_NE(scripted, 65535);
    ASSERT_NE(buccaneer, 65535);
    EXPECT_NE(World::GetLiveCaptain(World::GetKonvoi(scripted)->captain), nullptr);
    EXPECT_NE(World::GetLiveCaptain(World::GetKonvoi(buccaneer)->captain), nullptr);
    EXPECT_EQ(World::CreateKonvoi(2, 0, 0, 0, 0), 65535) << "kinds other than 3, 4 and 5";
    EXPECT_EQ(World::CreateKonvoi(CONVOY_BUCCANEER, 4, 0, 0, 0), 65535) << "no fifth nation";
}

// With a player of rank 9 a pirate fleet has four ships. The types after the first are drawn
// within ranges, so the test runs several rounds and checks the bounds instead of exact types.
TEST_F(WorldOpsTest, FleetsOfTheStrongestRank)
{
    StrongPlayer(SCHIFF_LINIENSCHIFF);
    ASSERT_EQ(World::GetHighestRank(), 9);
    for (int round = 0; round < 8; ++round)
    {
        const std::uint16_t pirates = World::CreateKonvoi(CONVOY_PIRATE, 255, 0xFFFFFFFFu, 1, 0);
        std::vector<std::uint8_t> p = ShipTypes(pirates);
        ASSERT_EQ(p.size(), 4u);
        // The chain holds the last ship added first.
        std::reverse(p.begin(), p.end());
        EXPECT_EQ(p[0], 8);
        EXPECT_TRUE(p[1] >= 5 && p[1] <= 7) << int(p[1]);
        EXPECT_TRUE(p[2] >= 6 && p[2] <= 8) << int(p[2]);
        EXPECT_TRUE(p[3] >= 6 && p[3] <= 8) << int(p[3]);
        // The hand weapons are compared with the full crews of the ship types, added up over the
        // four ships.
        std::int32_t sailors = 0;
        for (std::uint8_t t : p)
            sailors += CSchiff::TypeValues(t).maxCrew;
        EXPECT_EQ(World::GetKonvoi(pirates)->weapons[0], sailors) << "one hand weapon per sailor of each ship";
    }
}

// With nineteen records in use, the next unique pirate takes record 19, the last one. That record
// is prepared beforehand and holds a reward of its own, so it has to be filled without the test
// for an empty record.
TEST_F(WorldOpsTest, TheTwentiethUniquePirateTakesTheLastRecord)
{
    StrongPlayer(SCHIFF_GALEONE);
    World::SetUPReportCount(19);
    // A trader entered in the record marks the pirate as credited. Otherwise these nineteen would
    // exceed the number of uncredited pirates that stops new ones.
    for (std::uint8_t i = 0; i < 19; ++i)
        World::GetUPReportRecord(i)->trader = 0;
    // State and reward are set so that the record does not look empty. The 7 must give way to the
    // reward of 500000.
    World::GetUPReportRecord(19)->state = 19;
    World::GetUPReportRecord(19)->reward = 7;
    auto* town = new CStadt();
    World::AddStadt(town);

    const std::uint16_t k = World::CreateKonvoi(CONVOY_UNIQUE_PIRATE, 255, (50u << 16) | 60u, 0, 0);
    ASSERT_NE(k, 65535);
    const std::vector<std::uint8_t> types = ShipTypes(k);
    ASSERT_EQ(types.size(), 3u);
    for (std::uint8_t t : types)
        EXPECT_TRUE(t == 7 || t == 8) << int(t);
    const CUPReport& record = *World::GetUPReportRecord(19);
    EXPECT_EQ(record.konvoi, k) << "record 19 is refilled though it is not empty";
    EXPECT_EQ(record.reward, 500000u);
    EXPECT_EQ(record.firstLevel, 3);
    EXPECT_EQ(World::GetUPReportCount(), 20);
    EXPECT_EQ(World::GetKind5Chain(), k);
    const CCaptain* captain = World::GetLiveCaptain(World::GetKonvoi(k)->captain);
    ASSERT_NE(captain, nullptr);
    EXPECT_EQ(captain->familyName, 19) << "a unique pirate is known by his number";
    EXPECT_EQ(captain->flags, CAPTAIN_FLAG_FIXED);
    // The captain holds the index of the event that will strengthen him. Byte 0 of that event
    // names the record, not the convoy.
    const CEreignis* upgrade = CEreignisListe::Get().GetEntry(captain->pendingEvent);
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ(upgrade->type, EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE);
    EXPECT_EQ(upgrade->GetU8(0), 19);
    EXPECT_EQ(upgrade->due, World::GetGameTime() + 13824);

    // Rank 9 allows 2 x (9 + 1) = 20 records, and the count has just reached 20.
    EXPECT_EQ(World::CreateKonvoi(CONVOY_UNIQUE_PIRATE, 255, 0xFFFFFFFFu, 0, 0), 65535) << "2 x (h + 1) records";
}

// Four records without a trader stop a new unique pirate. Once a trader stands in one of them,
// three remain and the next pirate is made.
TEST_F(WorldOpsTest, TooManyUncreditedPiratesStopNewOnes)
{
    StrongPlayer(SCHIFF_BRIGG);
    World::SetUPReportCount(4);
    EXPECT_EQ(World::CreateKonvoi(CONVOY_UNIQUE_PIRATE, 255, 0xFFFFFFFFu, 0, 0), 65535);
    World::GetUPReportRecord(2)->trader = 0;
    EXPECT_NE(World::CreateKonvoi(CONVOY_UNIQUE_PIRATE, 255, 0xFFFFFFFFu, 0, 0), 65535);
}

// The upgrade draws a new reward and keeps the stored one where that is higher. A stored 80000
// therefore stays and 0 is raised, while 95000 is replaced although it is higher than anything the
// draw can give.
TEST_F(WorldOpsTest, AnUpgradeNeverLowersTheReward)
{
    auto* town = new CStadt();
    World::AddStadt(town);
    const struct
    {
        std::uint32_t stored;
        bool keeps;
    } cases[] = {{95000, false}, {80000, true}, {0, false}};
    for (const auto& c : cases)
    {
        // Each case gets a fresh convoy of one ship, so the formula below has the same inputs,
        // while record 0 is reused.
        const std::uint16_t k = World::AddKonvoi(10, 10, 255, 255, World::AddSchiff(255, 255, 0), CONVOY_PIRATE);
        CUPReport& record = *World::GetUPReportRecord(0);
        record.state = 0;
        record.konvoi = k;
        record.reward = c.stored;
        World::SetGameTime(777);
        World::UpgradeUniquePirate(0);
        // One ship, no cannons: (r mod 20 + 1 + 10) x 500.
        if (c.keeps)
        {
            EXPECT_EQ(record.reward, c.stored);
        }
        else
        {
            // r mod 20 runs from 0 to 19, so the factor runs from 11 to 30 and the reward from
            // 5500 to 15000.
            EXPECT_GE(record.reward, 5500u) << c.stored;
            EXPECT_LE(record.reward, 15000u) << c.stored;
        }
        EXPECT_EQ(record.firstLevel, 1);
        // The upgrade stamps the record with the game time, 777 here.
        EXPECT_EQ(record.secondValue, 777u);
        EXPECT_EQ(record.town, 0);
    }
    EXPECT_EQ(World::GetUPReport(3), nullptr) << "no convoy";
    // Record 19 can be fetched although nothing in this test gave it a convoy. Other records need
    // one.
    EXPECT_NE(World::GetUPReport(19), nullptr);
}

// Starting the pirates makes ten fleets, prepares record 19 without a convoy and schedules the
// four recurring pirate events.
TEST_F(WorldOpsTest, StartPiratesPreparesTheLastRecordAndTheChecks)
{
    World::SetGameTime(5000);
    World::StartPirates();
    EXPECT_EQ(ChainLength(World::GetKind38Chain()), 10u);
    const CUPReport& last = *World::GetUPReportRecord(19);
    EXPECT_EQ(last.state, 19);
    EXPECT_EQ(last.reward, 500000u);
    EXPECT_EQ(last.konvoi, 65535);
    // A multiset leaves the order in the queue open but still fails on a missing, extra or doubled
    // event.
    std::multiset<std::pair<std::uint16_t, std::uint32_t>> events;
    const CEreignisListe& q = CEreignisListe::Get();
    // GetEntry gives null for the index that ends the chain, and that ends the loop.
    for (std::uint16_t e = q.GetHead(); const CEreignis* entry = q.GetEntry(e); e = entry->next)
        events.insert({entry->type, entry->due});
    // With the clock at 5000 the first check is due at once, the check on unique pirates 512 ticks
    // later and the one on buccaneers 1024 ticks later.
    EXPECT_EQ(events, (std::multiset<std::pair<std::uint16_t, std::uint32_t>>{
                          {EREIGNIS_WORLD_PIRATE_CHECK, 5000},
                          {EREIGNIS_WORLD_PIRATE_DELETE, 5000 + 14336},
                          {EREIGNIS_WORLD_UNIQUE_PIRATE_CHECK, 5512},
                          {EREIGNIS_WORLD_BUCCANEER_CHECK, 6024}}));
}

TEST_F(WorldOpsTest, TravelDaysByDistance)
{
    World::AddStadt(new CStadt());
    World::AddStadt(new CStadt());
    // A day covers a distance of 780 when no convoy is named. 1170 is one and a half days and
    // counts as 2, and 7800 gives 10.
    const struct
    {
        std::uint16_t distance;
        std::uint8_t days;
    } cases[] = {{780, 1}, {1170, 2}, {0, 0}, {7800, 10}};
    for (const auto& c : cases)
    {
        // The matrix is stored row by row, from town times the number of towns plus to town, and
        // here it is the same in both directions.
        const std::uint16_t matrix[4] = {0, c.distance, c.distance, 0};
        World::SetTownDistances(matrix);
        EXPECT_EQ(World::EstimateTravelDays(0, 1, 65535), c.days) << c.distance;
    }
    // With two towns index 2 names none, and 255 is the answer for a journey that cannot be made.
    EXPECT_EQ(World::EstimateTravelDays(0, 2, 65535), 255);
    CKonvoi& still = AddConvoy(0, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    still.baseSpeed = 0;
    EXPECT_EQ(World::EstimateTravelDays(0, 1, still.index), 255) << "a convoy without speed never arrives";
}

// The pick draws from a generator seeded with the game time, not from the world's generator.
// Asking for a town therefore repeats within a tick and does not disturb the other draws of the
// simulation.
TEST_F(WorldOpsTest, PickingATownByTravelDaysUsesItsOwnGenerator)
{
    for (int i = 0; i < 4; ++i)
        World::AddStadt(new CStadt());
    World::GetStadt(0)->nation = 0;
    World::GetStadt(1)->nation = 1;
    World::GetStadt(2)->nation = 0;
    World::GetStadt(3)->nation = 2;
    World::GetNation(0)->relations[1] = 1;
    World::GetNation(1)->relations[0] = 1;
    const std::uint16_t d = 780;
    // In row 0 towns 1 and 2 are one day away and town 3 is five days away.
    const std::uint16_t matrix[16] = {0, d, d, 5 * d, d, 0, 0, 0, d, 0, 0, 0, 5 * d, 0, 0, 0};
    World::SetTownDistances(matrix);

    SimRandom reference;
    reference.Seed(12345);
    // The two middle arguments bound the travel days. The last one asks for war with 1, peace with
    // 0 and either with 2. Town 3 is too far for a range of one to two days.
    EXPECT_EQ(World::PickTownByTravelDays(0, 1, 2, 1), 1) << "the one town at war";
    EXPECT_EQ(World::PickTownByTravelDays(0, 1, 2, 0), 2) << "the one town at peace";
    EXPECT_EQ(World::PickTownByTravelDays(0, 6, 9, 2), 255);
    EXPECT_EQ(World::PickTownByTravelDays(9, 0, 9, 2), 255);
    EXPECT_EQ(SimRandom::GetWorld().Next(), reference.Next()) << "the world generator is not drawn";

    World::SetGameTime(4242);
    const std::uint8_t first = World::PickTownByTravelDays(0, 0, 10, 2);
    EXPECT_EQ(World::PickTownByTravelDays(0, 0, 10, 2), first) << "same tick, same town";
    SimRandom local;
    // The seed is the time with its lowest bit set, so 4242 becomes 4243.
    local.Seed(4242 | 1);
    // The starting town is not among the candidates. The others stand in index order, and the
    // remainder of the first draw selects one.
    const std::uint8_t candidates[] = {1, 2, 3};
    EXPECT_EQ(first, candidates[local.Next() % 3]);
}

// The letters of marque are reviewed just when a war, relation 1, turns into 0. Starting a war or
// setting the same value again leaves them as they are.
TEST_F(WorldOpsTest, NationRelationsReviewTheLettersAfterAWar)
{
    const struct
    {
        std::uint8_t before;
        std::uint8_t value;
        bool reviewed;
    } cases[] = {{1, 0, true}, {0, 1, false}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases)
    {
        // Each case adds its own player, so the world is emptied first.
        World::Reset();
        CHaendler& h = AddPlayer(0);
        h.reputation[0] = FixedPoint16::FromInt(5); // a letter that a review takes away
        h.lettersOfMarque[0] = 1u << 1;
        World::GetNation(0)->relations[1] = c.before;
        World::GetNation(1)->relations[0] = c.before;
        World::SetNationRelation(0, 1, c.value);
        // The relation is written for both nations, so it reads the same from either side.
        EXPECT_EQ(World::GetNation(0)->relations[1], c.value);
        EXPECT_EQ(World::GetNation(1)->relations[0], c.value);
        EXPECT_EQ(h.lettersOfMarque[0] == 0, c.reviewed) << int(c.before) << " -> " << int(c.value);
    }
    // 0x81 also has the lowest bit set, the value used for war above, and the alliance still
    // holds.
    World::SetNationRelation(2, 3, 0x81);
    EXPECT_TRUE(World::IsAllied(2, 3)) << "bit 7 allies whatever they were";
}

// The refused cases come first: the nation the town already has, a colony, and a nation that does
// not exist. After that the same town is handed over, so the refusals cannot come from the way it
// was set up.
TEST_F(WorldOpsTest, ATownChangesHandsOnlyToAnotherNationAndNotAsAColony)
{
    CStadt& town = AddTown(1);
    // AddTown only writes the nation into the town. This call also enters the town in the nation's
    // chain, from which the change must remove it.
    World::MoveTownToNation(0, 1);
    EXPECT_FALSE(World::SetTownNation(0, 1));
    town.situation |= STADT_SITUATION_COLONIAL;
    EXPECT_FALSE(World::SetTownNation(0, 2));
    EXPECT_EQ(CNachrichtenListe::Get().GetChronicleHead(), 65535) << "no message";
    EXPECT_FALSE(World::SetTownNation(0, 4));
    town.situation = 0;
    EXPECT_TRUE(World::SetTownNation(0, 2));
    EXPECT_EQ(town.nation, 2);
    EXPECT_EQ(World::GetNation(2)->firstTown, 0);
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(CNachrichtenListe::Get().GetChronicleHead());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, 309);
    // The message carries the old nation in parameter 0 and the new one in parameter 2.
    EXPECT_EQ(message->parameters[0], 1);
    EXPECT_EQ(message->parameters[2], 2);
}

// The house that goes over with a town is the town's own, set up with the town's index; whatever other house
// holds that index, a player's own among them, keeps its nation and its convoys.
TEST_F(WorldOpsTest, ATownThatChangesHandsTakesOnlyItsOwnHouseAlong)
{
    const struct
    {
        const char* what;
        std::uint16_t kind;
        std::uint8_t startTown;
        bool goesAlong;
    } cases[] = {
        {"the town's own house", HAENDLER_KIND_TOWN_HOUSE, 1, true},
        {"a player's house at the town's index", HAENDLER_KIND_PLAYER, 0, false},
        {"a nation's house at the town's index", HAENDLER_KIND_NATION_HOUSE, 1, false},
        {"another town's house at the index", HAENDLER_KIND_TOWN_HOUSE, 0, false},
    };
    for (const auto& c : cases)
    {
        World::Reset();
        CNachrichtenListe::Get().Reset();
        AddTown(1);
        AddTown(1);
        World::MoveTownToNation(0, 1);
        World::MoveTownToNation(1, 1);
        // This house takes index 0, so the one under test gets index 1, the same as the town.
        World::AddHaendler();
        CHaendler& house = *World::GetHaendler(World::AddHaendler());
        house.kind = c.kind;
        house.startTown = c.startTown;
        World::SetHaendlerNation(house.ownIndex, 1, false);
        CKonvoi& convoy = AddConvoy(1, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_BRIGG}, CONVOY_PLAYER);
        const std::uint8_t kindBefore = convoy.kind;
        // Stored before the change, because a convoy that stays behind must keep the flag it had.
        const std::uint8_t flagBefore = convoy.flagNation;

        ASSERT_TRUE(World::SetTownNation(1, 3)) << c.what;
        EXPECT_EQ(World::GetStadt(1)->nation, 3) << c.what;
        EXPECT_EQ(house.homeNation, c.goesAlong ? 3 : 1) << c.what;
        EXPECT_EQ(convoy.flagNation, c.goesAlong ? 3 : flagBefore) << c.what;
        if (!c.goesAlong)
            EXPECT_EQ(convoy.kind, kindBefore) << c.what << ": the convoy stays its owner's kind";
        // The house must also stand in the new nation's chain of houses. Comparing with goesAlong
        // checks that the others do not appear at its head.
        EXPECT_EQ(World::GetNation(3)->firstHaendler == house.ownIndex, c.goesAlong) << c.what;
    }
}

// Without a radius that reaches a town the nearest one is returned. With towns inside the radius
// one of them is drawn, and only then is the world's generator used.
TEST_F(WorldOpsTest, NearestTowns)
{
    // 0 is returned for an empty world as well, so the result does not prove that town 0 exists.
    EXPECT_EQ(World::FindNearestTown(0, 0, 100), 0) << "no towns";
    AddTownAt(10, 0);
    AddTownAt(0, 10);
    AddTownAt(100, 100);
    SimRandom reference;
    reference.Seed(12345);
    EXPECT_EQ(World::FindNearestTown(0, 0, 0), 0) << "radius 0 collects nothing; a tie goes to the lower index";
    EXPECT_EQ(World::FindNearestTown(90, 90, 0), 2);
    EXPECT_EQ(SimRandom::GetWorld().Next(), reference.Next()) << "no draw without a collected town";
    // Towns 0 and 1 are both 10 away and inside the radius of 11, so the draw may give either.
    const std::uint8_t near = World::FindNearestTown(0, 0, 11);
    EXPECT_TRUE(near == 0 || near == 1);

    CKonvoi& c = AddConvoy(255, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    c.PlaceAt(95, 95);
    EXPECT_EQ(World::NearestTownToConvoy(c.index), 2);
    // A convoy index outside the table also yields 0.
    EXPECT_EQ(World::NearestTownToConvoy(999), 0);
}

TEST_F(WorldOpsTest, AffordingPlaysTheNoMoneySoundForTheLocalPlayer)
{
    // Creating the controller is enough for the world to reach it. It is not handed to any call
    // here.
    CSoundCounter controller;
    CHaendler& h = AddPlayer(100);
    net.SetLocalTraderIndex(h.ownIndex);
    // A sum equal to the money in hand can still be paid. The sound comes with the first coin too
    // many.
    EXPECT_TRUE(World::CanAfford(0, 100));
    EXPECT_EQ(controller.noMoneySounds, 0u);
    EXPECT_FALSE(World::CanAfford(0, 101));
    EXPECT_EQ(controller.noMoneySounds, 1u);
    AddPlayer(0);
    EXPECT_FALSE(World::CanAfford(1, 1));
    EXPECT_EQ(controller.noMoneySounds, 1u) << "another trader's purse makes no sound here";
    // Trader 7 does not exist, so even an amount of 0 is refused.
    EXPECT_FALSE(World::CanAfford(7, 0));
}

// A ruined house is helped once in a game, from the trader's own day, and told of the colony of its best
// nation that knows it best.
TEST_F(WorldOpsTest, BankruptcyAidOnceAGameFromTheTradersDay)
{
    // The three towns differ in one point each: the first is a colony the trader does not know,
    // the second is known but no colony, and the third is both. Only the third may be named in the
    // message.
    CStadt& unknownColony = AddTown(2);
    CStadt& plain = AddTown(2);
    CStadt& colony = AddTown(2);
    for (CStadt* t : {&unknownColony, &plain, &colony})
        World::MoveTownToNation(t->ownIndex, 2);
    unknownColony.situation |= STADT_SITUATION_COLONIAL;
    colony.situation |= STADT_SITUATION_COLONIAL;
    CHaendler& h = AddPlayer(0);
    // Nations 2 and 3 share the highest reputation of 50. The colony lies in nation 2, the lower
    // index.
    h.reputation = {FixedPoint16::FromInt(10), FixedPoint16::FromInt(20), FixedPoint16::FromInt(50),
                    FixedPoint16::FromInt(50)};
    h.MarkTownKnown(plain.ownIndex);
    h.MarkTownKnown(colony.ownIndex);

    h.DailyUpdate(1);
    EXPECT_EQ(h.money, 10000);
    // Bit 0 of eventFlags records that the aid was given, and it keeps the second day from paying
    // again.
    EXPECT_NE(h.eventFlags & 1, 0u);
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(h.logBookHead);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 1);
    EXPECT_EQ(news->senderA, colony.ownIndex);
    EXPECT_EQ(news->parameters[0], colony.ownIndex);
    EXPECT_EQ(news->parameters[1], h.GetReputationInTown(colony.ownIndex) > 0 ? 1 : 0);

    h.money = 0;
    h.DailyUpdate(2);
    EXPECT_EQ(h.money, 0) << "once in a game";
    // The newest entry of the log book is still the same record, so no second message was written.
    EXPECT_EQ(CNachrichtenListe::Get().GetRecord(h.logBookHead), news);

    CHaendler& rich = AddPlayer(0);
    // One more than the 10000 at which aid is still possible. This house is new and has had no
    // aid, so its assets are the reason it gets none.
    rich.assets = 10001;
    World::GiveBankruptcyAid(static_cast<std::uint8_t>(rich.ownIndex));
    EXPECT_EQ(rich.money, 0) << "a house with more than 10000 in assets";
}

// PayOutLoan moves money on one side per call. With a valid debtor it adds the sum to his purse
// and leaves the creditor alone, and without one it takes the sum from the creditor.
TEST_F(WorldOpsTest, ALoanIsPaidToTheDebtorOrTakenFromTheCreditor)
{
    CHaendler& debtor = AddPlayer(100);
    CHaendler& creditor = AddPlayer(5000);
    CEreignis loan;
    // The sum stands at offset 0 of the event, the debtor at byte 11 and the creditor at byte 12.
    loan.SetU32(0, 1500);
    loan.SetU8(11, static_cast<std::uint8_t>(debtor.ownIndex));
    loan.SetU8(12, static_cast<std::uint8_t>(creditor.ownIndex));
    World::PayOutLoan(&loan);
    EXPECT_EQ(debtor.money, 1600);
    EXPECT_EQ(creditor.money, 5000);
    // 200 names no trader, so the creditor pays: 5000 - 1500 = 3500.
    loan.SetU8(11, 200);
    World::PayOutLoan(&loan);
    EXPECT_EQ(creditor.money, 3500);
    // A null event must be accepted without effect.
    World::PayOutLoan(nullptr);
}

TEST_F(WorldOpsTest, KnownTownsOfThePlayers)
{
    AddPlayer(0).knownTowns = 0x5;
    AddComputerHouse(0).knownTowns = 0xF0;
    AddPlayer(0).knownTowns = 0x100;
    std::uint64_t mask = 0;
    // The players' masks are joined, 0x5 and 0x100 giving 0x105, while the computer house's 0xF0
    // is left out. The result comes back both as the return value and through the argument.
    EXPECT_EQ(World::CollectPlayerKnownTowns(mask), 0x105u);
    EXPECT_EQ(mask, 0x105u);
}

// The copy gets ships of its own with the values of the originals and stays out of the list of
// convoys at sea. Cargo and weapons are set to unusual numbers to show that they are carried over.
TEST_F(WorldOpsTest, ACopyOfAConvoyKeepsItsShipsAndLoadOffTheSea)
{
    CKonvoi& source = AddConvoy(255, 255, {SCHIFF_BRIGG, SCHIFF_FLEUTE, SCHIFF_GALEONE}, CONVOY_TRANSPORT);
    source.cargo[3] = 4000;
    source.weapons[2] = 17;
    std::vector<std::uint16_t> sourceShips;
    for (const CSchiff* s : source.GetShips())
        sourceShips.push_back(static_cast<std::uint16_t>(s - World::GetSchiff(0)));
    // One damaged ship shows that the current hull is copied and not the full value of the type.
    World::GetSchiff(sourceShips[1])->hull = 5 << 16;

    const std::uint16_t copy = World::CopyKonvoi(source.index);
    ASSERT_NE(copy, 65535);
    const CKonvoi& c = *World::GetKonvoi(copy);
    EXPECT_EQ(c.kind, CONVOY_CLONE);
    const std::vector<CSchiff*> ships = c.GetShips();
    ASSERT_EQ(ships.size(), 3u);
    // In a copied ship builtAt holds the index of the original. This lets the test pair the ships
    // without relying on their order, and the set comparison shows that each original was copied.
    std::set<std::uint32_t> builtAt;
    for (const CSchiff* s : ships)
    {
        builtAt.insert(s->builtAt);
        EXPECT_EQ(s->type, World::GetSchiff(static_cast<std::uint16_t>(s->builtAt))->type);
        EXPECT_EQ(s->hull, World::GetSchiff(static_cast<std::uint16_t>(s->builtAt))->hull);
        EXPECT_EQ(s->convoy, copy);
    }
    EXPECT_EQ(builtAt, std::set<std::uint32_t>(sourceShips.begin(), sourceShips.end()));
    EXPECT_EQ(c.cargo[3], 4000);
    EXPECT_EQ(c.weapons[2], 17);
    EXPECT_EQ(c.prevInList, nullptr);
    EXPECT_EQ(World::CopyKonvoi(999), 65535);
}

// Entering state 6 sets the state counter back to 0, while entering state 2 leaves it. The rest of
// the test removes a convoy and a ship from their chains, and a second removal must report false.
TEST_F(WorldOpsTest, ConvoyStateAndChains)
{
    AddTown();
    CKonvoi& c = AddConvoy(0, 255, {SCHIFF_BRIGG, SCHIFF_BARKE}, CONVOY_TRANSPORT);
    c.stateCounter = 9;
    World::SetKonvoiState(c.index, 6);
    EXPECT_EQ(c.state, 6);
    EXPECT_EQ(c.stateCounter, 0);
    for (const CSchiff* s : c.GetShips())
        EXPECT_EQ(s->state, 6);
    c.stateCounter = 9;
    World::SetKonvoiState(c.index, 2);
    EXPECT_EQ(c.stateCounter, 9);

    CStadt& town = *World::GetStadt(0);
    CKonvoi& d = AddConvoy(0, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    EXPECT_TRUE(World::RemoveKonvoiFromChain(&town.firstKonvoi, c.index));
    EXPECT_EQ(town.firstKonvoi, d.index);
    // The removed convoy's own link is cleared as well, so it does not lead back into the chain it
    // left.
    EXPECT_EQ(c.nextInTown, 65535);
    EXPECT_FALSE(World::RemoveKonvoiFromChain(&town.firstKonvoi, c.index));

    CHaendler& h = AddPlayer(0);
    const std::uint16_t a = World::AddSchiff(255, static_cast<std::uint8_t>(h.ownIndex), 1);
    const std::uint16_t b = World::AddSchiff(255, static_cast<std::uint8_t>(h.ownIndex), 2);
    EXPECT_TRUE(World::RemoveSchiffFromOwner(a));
    EXPECT_EQ(h.firstShip, b);
    // Removing the ship ends its ownership: owner becomes 255 and the next ship moves up to the
    // head.
    EXPECT_EQ(World::GetSchiff(a)->owner, 255);
    EXPECT_FALSE(World::RemoveSchiffFromOwner(a));
}


// The check looks for convoys in towns that nothing would wake again. Those outside the harbour
// list without an event get an activation, and those with an event or in the list are left alone.
// Two towns are used so that stopping after the first would show.
TEST_F(WorldOpsTest, ActivationCheckCoversEveryTownAndLeavesScheduledConvoysAlone)
{
    AddTownAt(10, 10);
    AddTownAt(20, 20);
    CHaendler& player = AddPlayer(0);
    CHaendler& house = AddComputerHouse(0);
    const auto houseOwner = static_cast<std::uint8_t>(house.ownIndex);
    // Town 0: a computer convoy out of the harbour list, and one with an activation.
    CKonvoi& captainless = AddConvoy(0, houseOwner, {SCHIFF_BRIGG}, CONVOY_AI_TRADER);
    // Unlinking takes the convoy out of the harbour list, and with it out of the list's regular
    // updates.
    captainless.Unlink();
    captainless.captain = World::AddCaptain();
    CKonvoi& scheduled = AddConvoy(0, houseOwner, {SCHIFF_BRIGG}, CONVOY_AI_TRADER);
    scheduled.Unlink();
    CEreignis* wake = CEreignisListe::Get().Add(100);
    wake->type = EREIGNIS_AKTIVIERE_KONVOI;
    // An activation event names its convoy at offset 0.
    wake->SetU16(0, scheduled.index);
    // Town 1: a player's convoy stuck in repairs, one of a computer house in the harbour list, a treasure fleet.
    CKonvoi& repairing = AddConvoy(1, static_cast<std::uint8_t>(player.ownIndex), {SCHIFF_BRIGG});
    repairing.Unlink();
    World::SetKonvoiState(repairing.index, REPAIRS);
    // The hull is nearly gone and no repair event exists. The check has to finish the repair
    // itself and set the convoy back to waiting.
    repairing.GetShips()[0]->hull = 1 << 16;
    AddConvoy(1, houseOwner, {SCHIFF_BRIGG}, CONVOY_AI_TRADER);
    CKonvoi& treasure = AddConvoy(1, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
    treasure.Unlink();
    CKonvoi& repairEvent = AddConvoy(1, 255, {SCHIFF_GALEONE}, CONVOY_TREASURE);
    repairEvent.Unlink();
    CEreignis* repair = CEreignisListe::Get().Add(100);
    repair->type = EREIGNIS_REPARIEREKONVOI;
    // A repair event names its convoy at offset 4, unlike an activation event. The check must read
    // the right place for each type to see that this convoy is provided for.
    repair->SetU16(4, repairEvent.index);

    World::CheckActivationEvents();

    std::multiset<std::uint16_t> activated;
    const CEreignisListe& q = CEreignisListe::Get();
    for (std::uint16_t e = q.GetHead(); const CEreignis* entry = q.GetEntry(e); e = entry->next)
    {
        // Byte 2 is 1 in the events the check adds. This keeps the wake event set up above out of
        // the result.
        if (entry->type == EREIGNIS_AKTIVIERE_KONVOI && entry->GetU8(2) == 1)
            activated.insert(entry->GetU16(0));
    }
    EXPECT_EQ(activated, (std::multiset<std::uint16_t>{captainless.index, treasure.index}));
    EXPECT_EQ(repairing.state, WARTEND);
    EXPECT_EQ(repairing.GetShips()[0]->hull, repairing.GetShips()[0]->maxHull);
}

// The patrol is made beside a convoy and set to follow it. Its ships must be fully manned and
// armed, and its captain must point back to the patrol.
TEST_F(WorldOpsTest, AGuardPatrolFollowsTheConvoyWithANamedCaptain)
{
    CKonvoi& guarded = AddConvoy(255, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    guarded.PlaceAt(3000, 2000);
    // A copy of the world's generator is used, so drawing from it predicts the count without using
    // up the draw.
    SimRandom reference = SimRandom::GetWorld();
    // The remainder is 0 or 1, so two or three ships are expected. The count has to be the first
    // draw the spawn makes.
    const std::uint32_t n = std::min<std::uint32_t>(reference.Next() % 2 + 2, 4); // difficulty 2
    const std::uint16_t patrol = World::SpawnGuardPatrol(2, guarded.index);
    ASSERT_NE(patrol, 65535);
    const CKonvoi& p = *World::GetKonvoi(patrol);
    EXPECT_EQ(p.kind, CONVOY_BUCCANEER);
    EXPECT_EQ(p.GetShips().size(), n);
    EXPECT_EQ(p.followTarget, guarded.index);
    EXPECT_EQ(p.morale, 0x70000);
    EXPECT_NE(p.flags & KONVOI_FLAG_TO_MAP_EDGE, 0u);
    for (const CSchiff* ship : p.GetShips())
    {
        EXPECT_EQ(ship->state, 9);
        EXPECT_EQ(ship->cannons, CSchiff::TypeValues(ship->type).gunPorts);
        EXPECT_EQ(ship->crew, CSchiff::TypeValues(ship->type).maxCrew);
        EXPECT_LE(ship->type, 1) << "no player ships: class 0, so types 0 and 1";
    }
    const CCaptain* captain = World::GetLiveCaptain(p.captain);
    ASSERT_NE(captain, nullptr);
    EXPECT_EQ(captain->GetConvoy(), patrol);
    EXPECT_EQ(captain->nation, 2);
    EXPECT_LT(captain->familyName, CNamensregister::FamilyNameCount) << "a name of the registry";
    // A target that does not exist yields no patrol.
    EXPECT_EQ(World::SpawnGuardPatrol(2, 999), 65535);
}

// A captain is tied to events in two ways, through his pendingEvent and through an event that
// carries his index. Both must go on release, while an event unrelated to him stays. A second
// release must change nothing.
TEST_F(WorldOpsTest, ReleasingACaptainDropsHisEventsAndIsSafeTwice)
{
    CKonvoi& c = AddConvoy(255, 255, {SCHIFF_BRIGG}, CONVOY_TRANSPORT);
    const std::uint16_t captain = World::AddCaptain();
    CCaptain& record = *World::GetCaptain(captain);
    record.SetConvoy(c.index);
    c.captain = captain;
    // Added by index, because the captain stores the index and not a pointer.
    const std::uint16_t pending = CEreignisListe::Get().AddGetIndex(5000);
    CEreignisListe::Get().GetEntry(pending)->type = EREIGNIS_WORLD_UPGRADE_UNIQUE_PIRATE;
    record.pendingEvent = pending;
    CEreignis* levelUp = CEreignisListe::Get().Add(6000);
    levelUp->type = EREIGNIS_WORLD_CAPTAIN_LEVELUP;
    // This event is not linked from the captain. The release has to find it by the index it
    // carries.
    levelUp->SetU16(0, captain);
    CEreignis* other = CEreignisListe::Get().Add(7000);
    other->type = EREIGNIS_WORLD_BUCCANEER_CHECK;

    World::ReleaseCaptain(captain);
    EXPECT_EQ(c.captain, 65535);
    EXPECT_EQ(World::GetLiveCaptain(captain), nullptr);
    std::vector<std::uint16_t> left;
    const CEreignisListe& q = CEreignisListe::Get();
    for (std::uint16_t e = q.GetHead(); const CEreignis* entry = q.GetEntry(e); e = entry->next)
        left.push_back(entry->type);
    EXPECT_EQ(left, (std::vector<std::uint16_t>{EREIGNIS_WORLD_BUCCANEER_CHECK}));

    const std::uint16_t freeHead = captain;
    World::ReleaseCaptain(captain);
    // The freed slot is the next to be handed out. If the second release had put it in the free
    // chain again, the following call would return it once more.
    EXPECT_EQ(World::AddCaptain(), freeHead);
    EXPECT_NE(World::AddCaptain(), freeHead) << "released once, handed out once";
}

// Adding 161 captains ends in a table of 190 and adding 31 persons in one of 60, so space is added
// in steps and not one by one. After growing, the stored index of a slot must still match its
// place.
TEST_F(WorldOpsTest, TablesGrowByTheirStepsAndKeepTheirIndexes)
{
    std::vector<std::uint16_t> captains;
    for (int i = 0; i < 161; ++i)
        captains.push_back(World::AddCaptain());
    EXPECT_EQ(World::GetCaptainTableSize(), 190);
    EXPECT_EQ(captains[160], 160);
    EXPECT_EQ(World::GetCaptain(5)->index, 5);
    for (int i = 0; i < 31; ++i)
        World::AddNPC();
    EXPECT_EQ(World::GetNPCTableSize(), 60);
    EXPECT_EQ(World::GetNPC(30)->index, 30);
}

// Freeing the same slot twice would enter it twice in the free chain, and two persons would later
// share it. The test removes one person twice and then takes thirty slots, which must all differ.
TEST_F(WorldOpsTest, RemovingAPersonTwiceLeavesTheFreeChainWhole)
{
    AddTown();
    const std::uint16_t a = World::AddNPC();
    const std::uint16_t b = World::AddNPC();
    World::GetNPC(a)->town = 0;
    World::MoveNPCToTown(a, 0);
    // The removal must not look for a town's chain here, as town 77 does not exist.
    World::GetNPC(b)->town = 77; // names no town: it stands in no chain
    World::RemoveNPC(a);
    World::RemoveNPC(a);
    World::RemoveNPC(b);
    EXPECT_EQ(World::GetStadt(0)->firstNPC, 65535);
    std::set<std::uint16_t> handedOut;
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(handedOut.insert(World::AddNPC()).second) << "a slot is handed out once";
}

// Person a is moved on while b stays. The first town's chain must close over the gap, and a must
// not carry its old link into the second town.
TEST_F(WorldOpsTest, MovingAPersonLeavesTheChainItStandsIn)
{
    AddTown();
    AddTown();
    const std::uint16_t a = World::AddNPC();
    const std::uint16_t b = World::AddNPC();
    World::MoveNPCToTown(b, 0);
    World::MoveNPCToTown(a, 0);
    World::GetNPC(a)->type = NPC_TYPE_CELEB; // type 0
    World::MoveNPCToTown(a, 1);
    EXPECT_EQ(World::GetStadt(0)->firstNPC, b);
    EXPECT_EQ(World::GetNPC(b)->next, 65535);
    EXPECT_EQ(World::GetStadt(1)->firstNPC, a);
    EXPECT_EQ(World::GetNPC(a)->town, 1);
    EXPECT_EQ(World::GetNPC(a)->next, 65535);
}

TEST_F(WorldOpsTest, StormsAreToldAgainAfterAReset)
{
    const std::uint32_t arguments[8] = {};
    const std::uint16_t s = World::AddUnwetter(arguments);
    // Set by hand first, so the reset has something to clear.
    World::GetUnwetter(s)->shown = true;
    World::ResetStormsShown();
    EXPECT_FALSE(World::GetUnwetter(s)->shown);
}
} // namespace

namespace
{
// Adds a person with a celebration due to the common fixture. FinishCelebration takes the person's
// index and finds the town, the trader, the event and the deals through that record.
class WorldCelebrationTest : public WorldOpsTest
{
protected:
    // A celebrity of the town with a celebration due now, bound to the trader.
    static CNPC& Celebrity(std::uint8_t town, std::uint8_t trader, std::uint8_t type = NPC_TYPE_CELEB)
    {
        const std::uint16_t n = World::AddNPC();
        CNPC& p = *World::GetNPC(n);
        p.type = type;
        p.town = town;
        p.boundTrader = trader;
        // The event is due at the current time, so a test has to set the game time before it calls
        // this.
        p.pendingEvent = CEreignisListe::Get().AddGetIndex(World::GetGameTime());
        CEreignisListe::Get().GetEntry(p.pendingEvent)->type = EREIGNIS_TOWN_CELEBRATION;
        return p;
    }
};

TEST_F(WorldCelebrationTest, TheFestivalGradeByTheDealsAndTheTownsSize)
{
    const struct
    {
        const char* what;
        std::uint16_t population;
        std::vector<std::int32_t> progress;
        std::uint8_t grade;
    } cases[] = {
        {"no deal slots: P = 1, q = 1", 60, {}, 3},
        {"fewer than fifty people count as fifty", 10, {}, 3},
        {"P = 4000 below half of q^4 = 10000", 500, {4000}, 0},
        {"a progress of 0 counts as 1", 500, {10000, 0}, 3},
        {"0.5 <= f < 0.8", 500, {6000}, 1},
        {"0.8 <= f < 1", 500, {9000}, 2},
    };
    for (const auto& c : cases)
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        // The recorded messages belong to the fixture and not to the world, so they are cleared
        // here, or the count of one would fail from the second case on.
        net.messages.clear();
        World::SetGameTime(10000);
        CStadt& town = AddTown();
        town.population = c.population;
        town.moodLevel = 4;
        town.mood = 30 * 256;
        CHaendler& h = AddPlayer(0);
        CNPC& p = Celebrity(0, static_cast<std::uint8_t>(h.ownIndex));
        p.dealCount = static_cast<std::uint8_t>(c.progress.size());
        for (std::size_t i = 0; i < c.progress.size(); ++i)
            p.dealProgress[i] = c.progress[i];
        World::FinishCelebration(p.index);
        const CNachricht* news = CNachrichtenListe::Get().GetRecord(h.logBookHead);
        ASSERT_NE(news, nullptr) << c.what;
        EXPECT_EQ(news->type, 17) << c.what;
        EXPECT_EQ(news->parameters[0], c.grade) << c.what;
        // Grade 3 raises the mood by 10 and grade 2 by 5, while lower grades add nothing. The mood
        // is stored in units of 1/256, hence the factor.
        const int bonus = c.grade == 3 ? 10 : c.grade == 2 ? 5 : 0;
        EXPECT_EQ(town.mood, (30 + bonus) * 256) << c.what;
        ASSERT_EQ(net.messages.size(), 1u) << c.what;
        EXPECT_EQ(net.messages[0][0], 23u) << c.what;
        // Afterwards the person is free again, with no event, trader or deals, and can be used for
        // another celebration.
        EXPECT_EQ(p.pendingEvent, 65535) << c.what;
        EXPECT_EQ(p.boundTrader, 255) << c.what;
        EXPECT_EQ(p.dealCount, 0) << c.what;
    }
}

// With 60 people and no deals the grade is 3, which would add 10 to the mood. The mood level of 5
// is what prevents it, as level 4 gets the bonus in the test above.
TEST_F(WorldCelebrationTest, AContentTownGetsNoBonusAndAnEventNotDueIsLeftAlone)
{
    World::SetGameTime(10000);
    CStadt& town = AddTown();
    town.population = 60;
    town.moodLevel = 5;
    town.mood = 30 * 256;
    CHaendler& h = AddPlayer(0);
    CNPC& p = Celebrity(0, static_cast<std::uint8_t>(h.ownIndex));
    // One tick in the future is enough to leave the celebration alone. At 10000, equal to the
    // clock, it takes place.
    CEreignisListe::Get().GetEntry(p.pendingEvent)->due = 10001;
    World::FinishCelebration(p.index);
    EXPECT_EQ(h.logBookHead, 65535) << "not due";
    CEreignisListe::Get().GetEntry(p.pendingEvent)->due = 10000;
    World::FinishCelebration(p.index);
    EXPECT_EQ(town.mood, 30 * 256);
}

// The marriage creates a new person as the wife, enters her in the town and links her to the
// trader from both sides. The signal and a network message tell the rest of the game.
TEST_F(WorldCelebrationTest, AMarriageGivesTheTraderAWifeInTheTown)
{
    CStadt& town = AddTown(2);
    const std::uint16_t governor = World::AddNPC();
    // The governor must exist before the marriage, and he is given a fixed seed so that the
    // portrait checked below can be foretold.
    World::GetNPC(governor)->seed = 23;
    town.governor = governor;
    CHaendler& h = AddPlayer(0);
    h.familyName = 42;
    std::uint8_t signalled = 255;
    World::SetGameTime(5000);
    {
        // The handler is connected within this block only, so it is gone before the second
        // marriage attempt. signalled starts at 255, which tells no call apart from a call for
        // trader 0.
        SigC::ScopedConnection c = World::Signals().marriage.connect([&](std::uint8_t t) { signalled = t; });
        World::Marry(static_cast<std::uint8_t>(h.ownIndex), 0, 9);
    }
    const CNPC* wife = World::GetNPC(h.spouse);
    ASSERT_NE(wife, nullptr);
    EXPECT_EQ(wife->type, NPC_TYPE_DAUGHTER);
    EXPECT_EQ(wife->familyName, 42);
    EXPECT_GE(wife->firstName, 134);
    EXPECT_LT(wife->firstName, 164);
    EXPECT_EQ(wife->portrait, 39 + 3);
    EXPECT_EQ(wife->boundTrader, h.ownIndex);
    // For the wife endDate holds the time of the wedding.
    EXPECT_EQ(wife->endDate, 5000u);
    EXPECT_EQ(town.firstNPC, h.spouse);
    EXPECT_EQ(signalled, 0);
    ASSERT_EQ(net.messages.size(), 1u);
    EXPECT_EQ(net.messages[0][0], 12u);

    const std::uint16_t before = h.spouse;
    // Town 5 does not exist. The call must return before it replaces the present wife.
    World::Marry(static_cast<std::uint8_t>(h.ownIndex), 5, 0);
    EXPECT_EQ(h.spouse, before) << "no such town";
}

// Type 8 is the proposal. Two are added with other messages between and after them, so the test
// can tell the newest proposal from the newest message and from the first proposal.
TEST_F(WorldCelebrationTest, TheMarriageMarksTheNewestProposalRead)
{
    CStadt& town = AddTown(2);
    town.governor = World::AddNPC();
    CHaendler& h = AddPlayer(0);
    const auto trader = static_cast<std::int32_t>(h.ownIndex);
    CNachrichtenListe& book = CNachrichtenListe::Get();
    std::vector<std::uint16_t> added;
    for (std::uint16_t type : {8, 3, 8, 5})
    {
        CNachricht m;
        m.type = type;
        m.senderKind = 0;
        added.push_back(book.Add(trader, m));
    }
    // Makes sure that none is read beforehand, or the result after the marriage would mean
    // nothing.
    for (std::uint16_t i : added)
        ASSERT_FALSE(book.IsRead(i));
    World::Marry(static_cast<std::uint8_t>(h.ownIndex), 0, 0);
    EXPECT_FALSE(book.IsRead(added[0])) << "an older proposal stays unread";
    EXPECT_FALSE(book.IsRead(added[1]));
    EXPECT_TRUE(book.IsRead(added[2]));
    EXPECT_FALSE(book.IsRead(added[3]));
}

// For a person of type 4 the celebration is a wedding. The grade, the news and the mood are
// handled as for a festival, and then the marriage follows.
TEST_F(WorldCelebrationTest, AWeddingFeastEndsInTheMarriage)
{
    World::SetGameTime(10000);
    CStadt& town = AddTown(1);
    town.population = 60;
    town.moodLevel = 4;
    town.mood = 30 * 256;
    town.governor = World::AddNPC();
    CHaendler& h = AddPlayer(0);
    CNPC& bride = Celebrity(0, static_cast<std::uint8_t>(h.ownIndex));
    // The type decides which way FinishCelebration ends, so it is changed before the call.
    bride.type = 4;
    World::FinishCelebration(bride.index);
    const CNPC* wife = World::GetNPC(h.spouse);
    ASSERT_NE(wife, nullptr);
    EXPECT_EQ(wife->type, NPC_TYPE_DAUGHTER);
    const CNachricht* news = CNachrichtenListe::Get().GetRecord(h.logBookHead);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->type, 17);
    EXPECT_EQ(news->parameters[0], 3);
    // Exactly one network message may go out. A festival sends number 23, and here number 12 takes
    // its place.
    ASSERT_EQ(net.messages.size(), 1u);
    EXPECT_EQ(net.messages[0][0], 12u) << "the marriage's message, not the feast's";
    EXPECT_EQ(town.mood, 40 * 256);
}
} // namespace
