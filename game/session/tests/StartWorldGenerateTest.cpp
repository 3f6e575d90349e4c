// The new game's world generated from small start worlds made here.
#include "StartWorld.h"

#include "ByteWriter.h"
#include "CommandType.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Kontor.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "SaveGameInfo.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include "../../Simulation/tests/RecordingNetGame.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <vector>

namespace
{
struct TownSpec
{
    std::uint8_t situation = 0;
    std::vector<std::uint8_t> native = {};
    std::vector<std::uint8_t> side = {};
    std::uint8_t nation = 0;
    std::uint8_t site = 0;
};

// The unpacked bytes of a start-world file holding these towns, taken into a start world.
StartWorld MakeStartWorld(const std::vector<TownSpec>& towns)
{
    std::vector<std::uint8_t> data(205 + 62 * towns.size(), 0);
    data[204] = static_cast<std::uint8_t>(towns.size());
    for (std::size_t i = 0; i < towns.size(); ++i)
    {
        std::uint8_t* record = data.data() + 205 + 62 * i;
        record[0] = towns[i].site;
        record[1] = towns[i].situation;
        record[2] = towns[i].nation;
        for (std::uint8_t kind : towns[i].native)
            record[24 + kind] = 1;
        for (std::uint8_t kind : towns[i].side)
            record[43 + kind] = 1;
    }
    StartWorld world;
    EXPECT_TRUE(world.Assign(data.data(), data.size()));
    return world;
}

// n towns of the four nations in turn, each with a site of its own, built by the maker from its index.
template <typename Maker> std::vector<TownSpec> Towns(std::size_t n, Maker make)
{
    std::vector<TownSpec> towns;
    for (std::size_t i = 0; i < n; ++i)
    {
        TownSpec spec = make(i);
        spec.nation = static_cast<std::uint8_t>(i % 4);
        spec.site = static_cast<std::uint8_t>(i);
        towns.push_back(spec);
    }
    return towns;
}

// The business buildings of a kind in the post of the town's own house: what the town was handed.
std::uint32_t Businesses(std::uint8_t town, std::uint8_t kind)
{
    const CKontor* post = World::GetKontor(town, town, false);
    std::uint32_t buildings = 0;
    if (post != nullptr)
        World::GetStadt(town)->ForEachBuilding(post->firstBusiness,
                                               [&](const BuildingEntry& e) { buildings += e.type == kind; });
    return buildings;
}

class StartWorldGenerateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedRandom = SimRandom::GetWorld();
        m_savedSetup = g_SaveGameInfo.setupRecord;
        g_SaveGameInfo.setupRecord = 0;
        Clean();
    }
    void TearDown() override
    {
        Clean();
        World::StartNewWorld(0);
        SimRandom::GetWorld() = m_savedRandom;
        g_SaveGameInfo.setupRecord = m_savedSetup;
    }
    static void Clean()
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        CNamensregister::Get().Clear();
    }

    // One new world from a fresh state: the world's save, the world generator's next number and the tables.
    static std::vector<std::uint8_t> Generate(StartWorld& start, std::uint32_t seed, StartWorld::Allocation& tables)
    {
        Clean();
        SimRandom::GetWorld().Seed(99);
        start.Generate(seed, &tables);
        CByteWriter out;
        World::Save(out);
        CEreignisListe::Get().Save(out);
        out.U32(SimRandom::GetWorld().Next());
        return out.Data();
    }

    SimRandom m_savedRandom;
    std::uint8_t m_savedSetup = 0;
};

std::vector<TownSpec> Mixed(std::size_t n)
{
    return Towns(n,
                 [](std::size_t i)
                 {
                     TownSpec t;
                     t.situation = i % 3 == 0 ? 1 : 0;
                     switch (i % 5)
                     {
                     case 0:
                         t.native = {0, 10};
                         t.side = {3};
                         break;
                     case 1:
                         t.native = {1, 2};
                         break;
                     case 2:
                         t.native = {11};
                         t.side = {4, 5};
                         break;
                     case 3:
                         t.native = {3, 12, 13};
                         break;
                     default:
                         t.native = {6, 7, 8, 9, 14};
                         t.side = {0};
                         break;
                     }
                     return t;
                 });
}

TEST_F(StartWorldGenerateTest, OneSeedGivesOneWorld)
{
    StartWorld start = MakeStartWorld(Mixed(20));
    StartWorld::Allocation first, second, other;
    const std::vector<std::uint8_t> a = Generate(start, 4711, first);
    ASSERT_EQ(World::GetTownCount(), 20);
    const std::vector<std::uint8_t> b = Generate(start, 4711, second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first.units, second.units);
    EXPECT_EQ(first.weight, second.weight);
    // The generator's seed is made odd: 4710 is 4711.
    EXPECT_EQ(Generate(start, 4710, other), a);
    // The seed reaches the towns' own values; the shares do not depend on it.
    EXPECT_NE(Generate(start, 4712, other), a);
    EXPECT_EQ(other.units, first.units);
}

// The towns are made from their records in order: masks, situation, site, name and nation.
TEST_F(StartWorldGenerateTest, TownsTakeTheirRecords)
{
    StartWorld start = MakeStartWorld(Towns(47,
                                            [](std::size_t i)
                                            {
                                                TownSpec t;
                                                t.situation = i == 5 ? 1 : 0;
                                                t.native = {static_cast<std::uint8_t>(i % 15)};
                                                if (i % 15 != 4)
                                                    t.side = {4};
                                                return t;
                                            }));
    StartWorld::Allocation tables;
    Generate(start, 1, tables);
    ASSERT_EQ(World::GetTownCount(), 47);
    for (std::uint8_t i = 0; i < 47; ++i)
    {
        const CStadt& town = *World::GetStadt(i);
        const std::uint8_t name = i == 16 ? 60 : i == 30 ? 61 : i == 43 ? 62 : i == 46 ? 63 : i;
        EXPECT_EQ(town.squareLayout, name) << int(i);
        EXPECT_EQ(town.nation, i % 4) << int(i);
        EXPECT_EQ(town.productionMask, 1u << (i % 15)) << int(i);
        EXPECT_EQ(town.foundingValue, i % 15 == 4 ? 0u : 1u << 4) << int(i);
        EXPECT_EQ((town.situation & 1) != 0, i == 5) << int(i);
        // Every town holds the businesses its units call for.
        for (std::uint8_t kind = 0; kind < 15; ++kind)
            EXPECT_EQ(Businesses(i, kind), tables.units[i][kind]) << int(i) << " kind " << int(kind);
    }
}

// Ten towns of single shares: q2 = (10 + 454) / 10 = 46; each starts at -46, plus one for a native kind below 10,
// two for a plantation and one for a side line of a kind it does not grow.
TEST_F(StartWorldGenerateTest, TenTownsStartAtTheirShare)
{
    const std::vector<TownSpec> towns = {
        {0, {}, {}},   {0, {0}, {}},       {0, {10}, {}},     {0, {}, {3}},      {0, {0, 10}, {3, 4}},
        {0, {5}, {5}}, {0, {1, 2, 3}, {}}, {0, {11, 12}, {}}, {0, {}, {13, 14}}, {0, {9}, {14}},
    };
    const std::int32_t expected[10] = {-46, -45, -44, -45, -41, -45, -43, -42, -44, -44};
    StartWorld start = MakeStartWorld(towns);
    StartWorld::Allocation tables;
    Generate(start, 3, tables);
    EXPECT_EQ(tables.q2, 46);
    for (std::size_t i = 0; i < towns.size(); ++i)
        EXPECT_EQ(tables.enteringWeight[i], expected[i]) << i;
}

// Forty towns, ten of them with a double share: N = 50, q1 = 959 / 50 = 19, q2 = 504 / 50 = 10. Town 16 enters
// with q1 / 2 = 9 less, town 28 with 1 - 9 = -8 more; their neighbours are as their records say.
TEST_F(StartWorldGenerateTest, TownsSixteenAndTwentyEightEnterChanged)
{
    StartWorld start = MakeStartWorld(Towns(40,
                                            [](std::size_t i)
                                            {
                                                TownSpec t;
                                                t.situation = i % 4 == 0 ? 1 : 0;
                                                t.native = {static_cast<std::uint8_t>(i % 15)};
                                                return t;
                                            }));
    StartWorld::Allocation tables;
    Generate(start, 3, tables);
    EXPECT_EQ(tables.q1, 19);
    EXPECT_EQ(tables.q2, 10);
    const struct
    {
        std::size_t town;
        std::int32_t weight;
    } cases[] = {
        {15, -10 + 1},     // kind 0
        {16, -19 + 1 - 9}, // double share, kind 1
        {17, -10 + 1},     // kind 2
        {27, -10 + 2},     // kind 12
        {28, -19 + 2 - 8}, // double share, kind 13
        {29, -10 + 2},     // kind 14
    };
    for (const auto& c : cases)
        EXPECT_EQ(tables.enteringWeight[c.town], c.weight) << c.town;
}

// Four towns worked through by hand. Shares of 114; kind 0 goes 10 to town 0 and 11 to town 1, kind 1 11 and 10
// to towns 2 and 3, kind 10 all 43 to town 0: weights -58, -102, -102, -103, less their average -92 give 34, -10,
// -10, -11. Town 0's surplus sends town 1 a unit of kind 0 directly and one through itself; town 1's shortage
// takes two more the same way. Kind 1 cannot move: town 0 has none of it.
TEST_F(StartWorldGenerateTest, TheBalancingMovesUnitsToTheTownsBehind)
{
    StartWorld start = MakeStartWorld({{0, {0, 10}, {}}, {0, {0}, {}}, {0, {1}, {}}, {0, {1}, {}}});
    StartWorld::Allocation tables;
    Generate(start, 2, tables);
    EXPECT_EQ(tables.q2, 114);
    const std::array<std::int32_t, 4> entering = {-111, -113, -113, -113};
    const std::array<std::int32_t, 4> weights = {30, -6, -10, -11};
    StartWorld::TownUnits units{};
    units[0][0] = 7;
    units[0][10] = 45;
    units[1][0] = 16;
    units[2][1] = 12;
    units[3][1] = 11;
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tables.enteringWeight[i], entering[i]) << i;
        EXPECT_EQ(tables.weight[i], weights[i]) << i;
    }
    EXPECT_EQ(tables.units, units);
}

// A single town takes every budget of the kinds it grows: 23 for kinds below 10, 45 for plantations.
TEST_F(StartWorldGenerateTest, ASingleTownTakesWholeBudgets)
{
    StartWorld start = MakeStartWorld({{0, {0, 5, 12}, {3}}});
    StartWorld::Allocation tables;
    Generate(start, 8, tables);
    StartWorld::Units expected{};
    expected[0] = 23;
    expected[5] = 23;
    expected[12] = 45;
    expected[3] = 1;
    EXPECT_EQ(tables.units[0], expected);
    EXPECT_EQ(tables.weight[0], 0) << "alone, the town is its own average";
    for (std::uint8_t kind = 0; kind < 15; ++kind)
        EXPECT_EQ(Businesses(0, kind), expected[kind]) << int(kind);
}

// Kind 7 grows nowhere: its budget is dropped, and only a side line makes one business of it.
TEST_F(StartWorldGenerateTest, AKindNobodyGrowsHandsOutNothing)
{
    StartWorld start = MakeStartWorld({{0, {0, 1}, {}}, {1, {2}, {7}}, {0, {1, 10}, {}}, {0, {3}, {}}});
    StartWorld::Allocation tables;
    Generate(start, 8, tables);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tables.extra[i][7], 0) << i;
        EXPECT_EQ(tables.units[i][7], i == 1 ? 1 : 0) << i;
    }
    std::uint32_t kind1 = 0;
    for (std::size_t i = 0; i < 4; ++i)
        kind1 += tables.units[i][1];
    EXPECT_EQ(kind1, 23u) << "a grown kind hands out its whole budget";
}

// A side-line mark gives exactly one unit, even where the town grows that kind and took more.
TEST_F(StartWorldGenerateTest, ASideLineEndsWithOneUnit)
{
    StartWorld start = MakeStartWorld({{0, {12}, {12}}, {0, {12}, {}}, {0, {}, {4}}, {0, {4}, {}}});
    StartWorld::Allocation tables;
    Generate(start, 8, tables);
    EXPECT_GT(tables.native[0][12] + tables.extra[0][12], 1) << "the distribution gave it more";
    EXPECT_EQ(tables.units[0][12], 1);
    EXPECT_EQ(tables.units[2][4], 1);
    EXPECT_EQ(tables.units[1][12], tables.native[1][12] + tables.extra[1][12]);
    EXPECT_EQ(Businesses(0, 12), 1u);
    EXPECT_EQ(Businesses(2, 4), 1u);
}

// A kind grown natively in more towns than its budget holds: the counter stops at 0 rather than wrapping round
// to about 255 more units; every town keeps its native units.
TEST_F(StartWorldGenerateTest, AnOverspentBudgetStopsAtZero)
{
    const struct
    {
        std::size_t towns;
        std::uint8_t kind;
        std::uint32_t total;
    } cases[] = {
        {10, 0, 23},  // budget left over for the distribution
        {23, 0, 23},  // spent exactly
        {24, 0, 24},  // one more than the budget
        {40, 9, 40},  // far beyond it
        {22, 11, 45}, // plantations: two each, one left over
        {23, 11, 46}, // one unit beyond
        {30, 14, 60}, // far beyond
    };
    for (const auto& c : cases)
    {
        StartWorld start = MakeStartWorld(Towns(c.towns,
                                                [&](std::size_t)
                                                {
                                                    TownSpec t;
                                                    t.native = {c.kind};
                                                    return t;
                                                }));
        StartWorld::Allocation tables;
        Generate(start, 5, tables);
        std::uint32_t total = 0;
        for (std::size_t i = 0; i < c.towns; ++i)
        {
            EXPECT_GE(tables.units[i][c.kind], c.kind < 10 ? 1 : 2) << c.towns << " " << i;
            total += tables.units[i][c.kind];
        }
        EXPECT_EQ(total, c.total) << c.towns << " towns of kind " << int(c.kind);
        EXPECT_EQ(tables.budget[c.kind], 0) << c.towns;
    }
}

// The clock stands at the set-up's start tick, and the end of the game lies its years of 365 days later.
TEST_F(StartWorldGenerateTest, TheGameEndsAfterTheSetupsYears)
{
    const struct
    {
        std::uint8_t setup;
        GameTime start;
        GameTime end;
    } cases[] = {
        {0, 293401600, 293401600 + 10 * 186880}, // 1570, ten years
        {5, 297139200, 297139200 + 10 * 186880}, // 1590
        {10, 300876800, 300876800 + 8 * 186880}, // 1610, eight years
        {12, 304614400, 304614400 + 6 * 186880}, // 1630, six years
    };
    StartWorld start = MakeStartWorld(Mixed(5));
    for (const auto& c : cases)
    {
        g_SaveGameInfo.setupRecord = c.setup;
        StartWorld::Allocation tables;
        Generate(start, 1, tables);
        EXPECT_EQ(start.GetStartTick(), c.start) << int(c.setup);
        EXPECT_EQ(World::GetGameTime(), c.start) << int(c.setup);
        EXPECT_EQ(HasQueuedEventType31(), c.end) << int(c.setup);
    }
}

// The machine tells its game-start screen that its world is ready; without a session number nothing is issued.
TEST_F(StartWorldGenerateTest, TheWorldReadyCommandCarriesTheClientNumber)
{
    StartWorld start = MakeStartWorld(Mixed(3));
    StartWorld::Allocation tables;
    const std::size_t queued = GetNetGame().GetOutgoing().ChainCount();
    Generate(start, 1, tables);
    EXPECT_EQ(GetNetGame().GetOutgoing().ChainCount(), queued) << "no session, no number";
    CRecordingNetGame session;
    Generate(start, 1, tables);
    ASSERT_EQ(session.sent.size(), 1u);
    EXPECT_EQ(session.sent[0].type, std::uint32_t(CmdGameLoaded));
    EXPECT_EQ(session.sent[0].a1, 0u);
    EXPECT_EQ(session.sent[0].a2, 255u);
}

// Without towns the clock and the start events are set and nothing else happens.
TEST_F(StartWorldGenerateTest, AnEmptyStartWorldStopsAfterTheStartEvents)
{
    CRecordingNetGame session;
    StartWorld start;
    StartWorld::Allocation tables;
    Generate(start, 1, tables);
    EXPECT_EQ(World::GetGameTime(), 293401600u);
    EXPECT_EQ(World::GetTownCount(), 0);
    EXPECT_NE(CEreignisListe::Get().GetHead(), CEreignisListe::None);
    EXPECT_EQ(HasQueuedEventType31(), 0u);
    EXPECT_TRUE(session.sent.empty());
}

StartWorld::Units U(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> kinds)
{
    StartWorld::Units u{};
    for (const auto& [kind, count] : kinds)
        u[kind] = count;
    return u;
}

TEST(StartWorldPickKindTest, TheBiggestLeadAmongTheReceiversKinds)
{
    const struct
    {
        StartWorld::Units giver, receiver, native;
        std::uint8_t kind;
    } cases[] = {
        {U({}), U({}), U({{3, 1}}), 255},                               // the giver has nothing
        {U({{3, 2}}), U({}), U({{4, 1}}), 255},                         // the receiver grows none of it
        {U({{3, 2}}), U({}), U({{3, 1}}), 3},                           //
        {U({{3, 2}, {5, 4}}), U({{5, 3}}), U({{3, 1}, {5, 1}}), 3},     // 2 - 0 beats 4 - 3
        {U({{3, 2}, {5, 4}}), U({}), U({{3, 1}, {5, 2}}), 5},           // 4 beats 2
        {U({{2, 1}, {6, 3}}), U({{6, 2}}), U({{2, 1}, {6, 1}}), 2},     // a tie: the first
        {U({{9, 1}}), U({{9, 40}}), U({{9, 2}}), 9},                    // a lead below zero still counts
        {U({{0, 1}, {14, 7}}), U({{14, 1}}), U({{0, 1}, {14, 2}}), 14}, //
    };
    StartWorld start;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(start.PickKindToMove(cases[i].giver, cases[i].receiver, cases[i].native), cases[i].kind) << i;
}

TEST(StartWorldExchangeTest, AUnitMovesThroughAThirdTown)
{
    // Three towns: 0 grows kind 1, 1 grows kind 5, 2 grows kinds 2 and 3.
    auto natives = []
    {
        StartWorld::TownUnits native{};
        native[0] = U({{1, 1}});
        native[1] = U({{5, 1}});
        native[2] = U({{2, 1}, {3, 1}});
        return native;
    };
    const StartWorld start = MakeStartWorld({{0, {1}, {}}, {0, {5}, {}}, {0, {2, 3}, {}}});
    const struct
    {
        const char* what;
        StartWorld::TownUnits before;
        bool done;
        StartWorld::TownUnits after;
    } cases[] = {
        {"town 2 takes a unit of 2 and gives one of 5",
         {U({{2, 1}}), U({}), U({{5, 1}})},
         true,
         {U({}), U({{5, 1}}), U({{2, 1}})}},
        {"the first kinds in order", // town 2 takes kind 2 (not 3) and gives kind 5
         {U({{2, 2}, {3, 1}}), U({}), U({{5, 2}})},
         true,
         {U({{2, 1}, {3, 1}}), U({{5, 1}}), U({{2, 1}, {5, 1}})}},
        {"no town grows what the giver has",
         {U({{7, 1}}), U({}), U({{5, 1}})},
         false,
         {U({{7, 1}}), U({}), U({{5, 1}})}},
        {"no town has what the receiver grows",
         {U({{2, 1}}), U({}), U({{4, 1}})},
         false,
         {U({{2, 1}}), U({}), U({{4, 1}})}},
        // The giver is its own third town: a unit of a kind it grows stays, the receiver's kind moves over.
        {"the giver itself", {U({{1, 1}, {5, 1}}), U({}), U({})}, true, {U({{1, 1}}), U({{5, 1}}), U({})}},
    };
    for (const auto& c : cases)
    {
        StartWorld::TownUnits extra = c.before;
        EXPECT_EQ(start.ExchangeUnits(extra, natives(), 0, 1), c.done) << c.what;
        EXPECT_EQ(extra, c.after) << c.what;
    }
}
} // namespace
