#include "Nation.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "EreignisListe.h"
#include "ExeptInfo.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "NachrichtenListe.h"
#include "RecordBytes.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "WorldDayTickWork.h"

#include <gtest/gtest.h>

namespace
{
using namespace TradeWorld;

class NationTest : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        World::Reset();
        World::SetTickWork(nullptr);
        World::SetGameTime(0);
        World::SetYear(0);
        CEreignisListe::Get().Clear();
        CNachrichtenListe::Get().Reset();
        g_SeaList.Reset();
        g_HarbourList.Reset();
        SimRandom::ResetWorld();
    }

    // A town of the nation's chain.
    static CStadt& NationTown(std::uint8_t nation, std::uint16_t population = 0, bool colonial = false)
    {
        CStadt& town = AddTown(255);
        town.population = population;
        if (colonial)
            town.situation |= STADT_SITUATION_COLONIAL;
        World::MoveTownToNation(town.ownIndex, nation);
        return town;
    }

    static bool DrawsNothing(const std::function<void()>& call)
    {
        SimRandom copy = SimRandom::GetWorld();
        call();
        return SimRandom::GetWorld().Next() == copy.Next();
    }
};

// The relation byte's low seven bits hold peace (2), war (1) or no contact (0); bit 7 marks an alliance.
TEST_F(NationTest, WarAndRelation)
{
    CNation nation;
    nation.relations = {1, 0x81, 2, 0x7F};
    const struct
    {
        std::uint8_t other;
        bool war;
        std::uint8_t relation;
    } cases[] = {{0, true, 1}, {1, true, 1}, {2, false, 2}, {3, false, 127}, {4, true, 255}, {200, true, 255}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(nation.IsAtWarWith(c.other), c.war) << int(c.other);
        EXPECT_EQ(nation.GetRelation(c.other), c.relation) << int(c.other);
    }
}

// 310 bytes by the record's table: production is written before consumption.
RecordBytes NationRecord()
{
    RecordBytes r(310);
    r.U8(0, 3).U8(1, 1).U8(2, 2).U8(3, 0x82).U8(4, 0).U16(5, 0x0102).U16(7, 0x0304).U8(9, 2);
    r.U32(10, 0x18000).U32(14, 5000).U32(18, 1200);
    for (int w = 0; w < 20; ++w)
    {
        r.U32(22 + 4 * w, 100 + w);
        r.U32(102 + 4 * w, 200 + w);
        r.U32(182 + 4 * w, 300 + w);
    }
    for (int k = 0; k < 20; ++k)
        r.U16(262 + 2 * k, 10 + k);
    r.U32(302, 1024).U32(306, 5);
    return r;
}

TEST_F(NationTest, RecordRoundTripIsByteExact)
{
    const RecordBytes record = NationRecord();
    CNation nation;
    CByteReader in(record.Bytes());
    nation.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(nation.firstTown, 3);
    EXPECT_EQ(nation.relations[2], 0x82);
    EXPECT_EQ(nation.firstKonvoi, 0x0304);
    EXPECT_EQ(nation.fleetFactor.Raw(), 0x18000);
    EXPECT_EQ(nation.flaggedPopulation, 1200u);
    EXPECT_EQ(nation.production[0], 100u);
    EXPECT_EQ(nation.consumption[0], 200u);
    EXPECT_EQ(nation.stock[19], 319u);
    EXPECT_EQ(nation.monthCounters[0], 10);
    EXPECT_EQ(nation.previousMonth[0], 15);
    EXPECT_EQ(nation.previousYear[4], 29);
    EXPECT_EQ(nation.transportInterval, 1024u);
    EXPECT_EQ(nation.transportExclusions, 5u);
    EXPECT_EQ(nation.GetSaveSize(), 310u);
    CByteWriter out;
    nation.Save(out);
    EXPECT_EQ(out.Data(), record.Bytes());
}

// Older records lack the interval (before 29) and the exclusions (before 102).
TEST_F(NationTest, OlderRecords)
{
    const RecordBytes fullRecord = NationRecord();
    const std::vector<std::uint8_t>& full = fullRecord.Bytes();
    const struct
    {
        std::uint32_t version;
        std::size_t size;
        std::uint32_t interval;
        std::uint32_t exclusions;
    } cases[] = {{28, 302, 1536, 0}, {101, 306, 1024, 0}, {102, 310, 1024, 5}};
    for (const auto& c : cases)
    {
        const std::vector<std::uint8_t> record(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.size));
        CNation nation;
        nation.transportInterval = 7;
        nation.transportExclusions = 9;
        CByteReader in(record);
        nation.Load(in, c.version);
        EXPECT_TRUE(in.AtEnd()) << c.version;
        EXPECT_EQ(nation.transportInterval, c.interval) << c.version;
        EXPECT_EQ(nation.transportExclusions, c.exclusions) << c.version;
        EXPECT_EQ(nation.consumption[19], 219u) << c.version;
    }
}

TEST_F(NationTest, RecordsOutsideTheGameAreRefused)
{
    for (std::uint32_t interval : {0u, 1537u})
    {
        RecordBytes record = NationRecord();
        record.U32(302, interval);
        CNation nation;
        nation.population = 77;
        CByteReader in(record.Bytes());
        EXPECT_THROW(nation.Load(in, 502), CExeptInfo) << interval;
        EXPECT_EQ(nation.population, 77u);
        EXPECT_EQ(nation.transportInterval, 1536u);
    }
}

// Counting and drawing: nothing is drawn when there is nothing to draw from.
TEST_F(NationTest, TownsAndTradersOfTheChains)
{
    CNation& england = *World::GetNation(0);
    EXPECT_EQ(england.CountTowns(), 0u);
    EXPECT_TRUE(DrawsNothing([&] { EXPECT_EQ(england.PickRandomTown(), 255); }));
    EXPECT_TRUE(DrawsNothing([&] { EXPECT_EQ(england.PickRandomFlaggedTown(), 255); }));
    EXPECT_TRUE(DrawsNothing([&] { EXPECT_EQ(england.FindShipyardShip(SCHIFF_BRIGG), 255); }));

    const std::uint8_t plain = NationTown(0).ownIndex;
    const std::uint8_t colonial = NationTown(0, 0, true).ownIndex;
    NationTown(1);
    EXPECT_EQ(england.CountTowns(), 2u);
    EXPECT_EQ(england.CountFlaggedTowns(), 1u);
    SimRandom::GetWorld().Seed(5);
    SimRandom expected;
    expected.Seed(5);
    // The chain holds the newest town first.
    const std::uint8_t chain[2] = {colonial, plain};
    EXPECT_EQ(england.PickRandomTown(), chain[expected.Next() % 2]);
    EXPECT_EQ(england.PickRandomFlaggedTown(), colonial);
    expected.Next();

    // A shipyard ship in one town: no draw; none of the type, or a type beyond the table: none.
    const std::uint16_t ship = World::AddSchiff(plain, 255, SCHIFF_BRIGG);
    World::GetStadt(plain)->firstShipyardShip = ship;
    EXPECT_TRUE(DrawsNothing([&] { EXPECT_EQ(england.FindShipyardShip(SCHIFF_BRIGG), plain); }));
    EXPECT_EQ(england.FindShipyardShip(SCHIFF_BARKE), 255);
    EXPECT_EQ(england.FindShipyardShip(14), 255);

    CHaendler& house = AddComputerHouse(0);
    World::SetHaendlerNation(house.ownIndex, 0, false);
    AddShip(plain, static_cast<std::uint8_t>(house.ownIndex), SCHIFF_PINASSE);
    AddShip(plain, static_cast<std::uint8_t>(house.ownIndex), SCHIFF_PINASSE);
    EXPECT_EQ(england.CountTraders(), 1u);
    EXPECT_EQ(england.CountTraderShips(), 2u);
}

// The day's totals over the nation's towns; a new month and a new year move their counters on.
TEST_F(NationTest, DailyTotalsAndTheCountersOfAMonthAndAYear)
{
    CStadt& a = NationTown(2, 1000);
    CStadt& b = NationTown(2, 3000, true);
    NationTown(1, 500);
    a.popConsumption[4] = 30;
    a.stock.dailyUse[4] = 12;
    b.popConsumption[4] = 5;
    a.stock.dailyOutput[7] = 300;
    b.stock.amount[7] = 900;
    CNation& holland = *World::GetNation(2);
    holland.AddTradeFigures({1999, 3000, -1000, 0, 500});
    EXPECT_EQ(holland.monthCounters, (CNation::Counters{1, 3, 0xFFFF, 0, 0}));
    EXPECT_EQ(holland.yearCounters, holland.monthCounters);

    CWorldDayTickWork work;
    World::SetTickWork(&work);
    World::SetGameTime(31 * TicksPerDay - 1); // to 1 February
    World::Tick(31 * TicksPerDay, 0, 0);
    EXPECT_EQ(holland.population, 4000u);
    EXPECT_EQ(holland.flaggedPopulation, 3000u);
    EXPECT_EQ(holland.consumption[4], 47u);
    EXPECT_EQ(holland.production[7], 300u);
    EXPECT_EQ(holland.stock[7], 900u);
    EXPECT_EQ(holland.monthCounters, (CNation::Counters{}));
    EXPECT_EQ(holland.previousMonth, (CNation::Counters{1, 3, 0xFFFF, 0, 0}));
    EXPECT_EQ(holland.yearCounters, (CNation::Counters{1, 3, 0xFFFF, 0, 0}));

    holland.AddTradeFigures({4000, 0, 0, 0, 0});
    World::SetGameTime(365 * TicksPerDay - 1); // to 1 January
    World::Tick(365 * TicksPerDay, 0, 0);
    EXPECT_EQ(holland.previousMonth, (CNation::Counters{4, 0, 0, 0, 0}));
    EXPECT_EQ(holland.previousYear, (CNation::Counters{5, 3, 0xFFFF, 0, 0}));
    EXPECT_EQ(holland.yearCounters, (CNation::Counters{}));
}

// 0.02 n^2 + 3 houses, rounded: the 0.02 just under its value keeps 10 towns at 5 (5.4999...).
TEST_F(NationTest, ComputerHousesByTownCount)
{
    const std::pair<int, std::uint32_t> cases[] = {{0, 3}, {10, 5}, {4, 3}, {13, 6}};
    for (auto [towns, houses] : cases)
    {
        Clean();
        for (int t = 0; t < towns; ++t)
            NationTown(1);
        CNation& france = *World::GetNation(1);
        france.SetupNewGame(1600, 99);
        EXPECT_EQ(france.CountTraders(), houses) << towns;
        EXPECT_EQ(World::GetHaendlerCount(), houses) << towns;
        for (std::uint16_t h = 0; h < houses; ++h)
        {
            const CHaendler& house = *World::GetHaendler(h);
            EXPECT_EQ(house.kind, HAENDLER_KIND_NATION_HOUSE);
            EXPECT_EQ(house.homeNation, 1);
        }
    }
}

// Every town gets up to three houses with a post, each with its office built from materials the town is given.
TEST_F(NationTest, NewGamePostsAndControlEvents)
{
    CStadt& first = NationTown(2, 3000);
    CStadt& second = NationTown(2, 3000);
    World::SetGameTime(1000);
    CNation& holland = *World::GetNation(2);
    holland.SetupNewGame(1600, 3);
    // Three houses: the first two towns in chain order give each house its start town.
    EXPECT_EQ(World::GetHaendler(0)->startTown, second.ownIndex);
    EXPECT_EQ(World::GetHaendler(1)->startTown, first.ownIndex);
    EXPECT_EQ(World::GetHaendler(2)->startTown, second.ownIndex);
    for (const CStadt* town : {&first, &second})
    {
        std::uint32_t posts = 0;
        for (const CKontor* post : town->GetKontore())
        {
            ++posts;
            EXPECT_TRUE(World::GetHaendler(post->owner)->HasKontorIn(town->ownIndex));
            EXPECT_EQ(post->storageCapacity, 400) << "a finished office";
        }
        EXPECT_EQ(posts, 3u);
    }
    EXPECT_EQ(holland.relations, (std::array<std::uint8_t, 4>{2, 2, 2, 2}));
    EXPECT_EQ(holland.fleetFactor.Raw(), 65536);

    // Ship control on the nation's day, transport seven ticks later, manufacture after 20 days without people.
    // Each house's first fleet wakes ten ticks plus its town's index after the set-up.
    std::vector<std::pair<std::uint16_t, GameTime>> events;
    std::vector<std::pair<GameTime, std::uint16_t>> wakes;
    const CEreignisListe& queue = CEreignisListe::Get();
    for (std::uint16_t e = queue.GetHead(); e != CEreignisListe::None; e = queue.GetEntry(e)->next)
    {
        const CEreignis& entry = *queue.GetEntry(e);
        if (entry.type == EREIGNIS_AKTIVIERE_KONVOI)
        {
            wakes.emplace_back(entry.due, entry.GetU16(0));
            continue;
        }
        EXPECT_EQ(entry.GetU8(0), 2);
        events.emplace_back(entry.type, entry.due);
    }
    EXPECT_EQ(wakes, (std::vector<std::pair<GameTime, std::uint16_t>>{
                         {1000 + first.ownIndex + 10, World::GetHaendler(1)->firstKonvoi},
                         {1000 + second.ownIndex + 10, World::GetHaendler(0)->firstKonvoi},
                         {1000 + second.ownIndex + 10, World::GetHaendler(2)->firstKonvoi}}));
    EXPECT_EQ(events, (std::vector<std::pair<std::uint16_t, GameTime>>{
                          {EREIGNIS_NATION_AI_SHIP_CONTROL, 1000 + 1024},
                          {EREIGNIS_NATION_AI_TRANSPORT_CONTROL, 1000 + 1031},
                          {EREIGNIS_NATION_AI_MANUFACTURE_CONTROL, 1000 + 20 * 512}}));
}

// 1570: England and Spain at war, Spain announces it once; the historical towns get their marks.
TEST_F(NationTest, TheSetUpOf1570)
{
    for (int t = 0; t < 40; ++t)
        AddTown(255);
    for (std::uint8_t n = 0; n < 4; ++n)
        World::GetNation(n)->SetupNewGame(1570, 11 + n);
    const CNation& england = *World::GetNation(0);
    const CNation& spain = *World::GetNation(3);
    EXPECT_TRUE(england.IsAtWarWith(3));
    EXPECT_TRUE(spain.IsAtWarWith(0));
    EXPECT_FALSE(england.IsAtWarWith(1));
    EXPECT_FALSE(World::GetNation(2)->IsAtWarWith(3));
    const std::int32_t factors[4] = {2 << 16, 3 << 15, 2 << 16, 45875};
    for (std::uint8_t n = 0; n < 4; ++n)
        EXPECT_EQ(World::GetNation(n)->fleetFactor.Raw(), factors[n]) << int(n);

    const CNachrichtenListe& log = CNachrichtenListe::Get();
    const CNachricht* message = log.GetRecord(log.GetChronicleHead());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, 304);
    EXPECT_EQ(message->parameters[2], 1) << "a declaration of war";
    EXPECT_EQ(log.GetRecord(message->next), nullptr) << "one message only";

    std::array<std::uint8_t, 40> marks{};
    marks[28] = 9;
    marks[37] = 10;
    marks[39] = 10;
    marks[13] = 4;
    marks[31] = 12;
    for (std::uint8_t t = 0; t < 40; ++t)
        EXPECT_EQ(World::GetStadt(t)->roleBits, marks[t]) << int(t);
}

// clamp(4000 / sqrt(population), 1, 20) days; nobody at all counts as the longest wait.
TEST_F(NationTest, ManufactureControlWaitsByPopulation)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 20},     {1, 20},       {40000, 20},  {160000, 10},
                                                             {250000, 8}, {16000000, 1}, {64000000, 1}};
    CNation& nation = *World::GetNation(0);
    for (auto [population, days] : cases)
    {
        nation.population = population;
        EXPECT_EQ(nation.ControlManufacture(), days * 512) << population;
    }
}

// A ware the nation's towns use and nobody makes is built in a town whose businesses are staffed: by the house
// without such a business when the town holds the materials above their first threshold, otherwise by the first
// post that holds ten times a building's materials for each business of the ware it has.
TEST_F(NationTest, ManufactureControlBuildsForAShortWare)
{
    constexpr std::uint8_t SALZ = 6, HOLZ = 8;
    CStadt& town = NationTown(0, 3000);
    town.moodLevel = 5;
    town.productionMask = 1u << SALZ;
    town.stock.amount.fill(500000);
    for (int h = 0; h < 2; ++h)
    {
        CHaendler& house = AddComputerHouse(1000000);
        World::SetHaendlerNation(house.ownIndex, 0, false);
        house.BuyKontorRight(town.ownIndex, 0);
        ASSERT_TRUE(town.AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 0));
    }
    town.FinishBusinesses();
    const std::vector<CKontor*> posts = town.GetKontore();
    ASSERT_EQ(posts.size(), 2u);
    auto staff = [&]
    {
        for (CKontor* post : posts)
        {
            for (CGewerbe* node = post->businesses.get(); node != nullptr; node = node->next.get())
                node->workers = node->finishedPlaces;
        }
    };
    auto saltBuildings = [&](const CKontor* post)
    {
        int n = 0;
        town.ForEachBuilding(post->firstBusiness, [&](const BuildingEntry& e) { n += e.type == SALZ ? 1 : 0; });
        return n;
    };
    staff();
    town.popConsumption.fill(0);
    town.popConsumption[SALZ] = 100000;
    CNation& england = *World::GetNation(0);
    england.population = 3000;

    // A salt works takes wood: with the town's wood at its first threshold nobody builds.
    town.thresholds[HOLZ][0] = town.stock.amount[HOLZ];
    england.ControlManufacture();
    EXPECT_EQ(saltBuildings(posts[0]) + saltBuildings(posts[1]), 0);
    // Above it the last post without a salt works builds one.
    town.thresholds[HOLZ][0] = town.stock.amount[HOLZ] - 1;
    england.ControlManufacture();
    EXPECT_EQ(saltBuildings(posts[0]), 0);
    EXPECT_EQ(saltBuildings(posts[1]), 1);
    // While it is being built the ware waits for it.
    england.ControlManufacture();
    EXPECT_EQ(saltBuildings(posts[0]) + saltBuildings(posts[1]), 1);

    // Both posts with a finished salt works: the first whose own wood passes ten days of one works (a works of
    // 30 places at mood level 5 uses 30 * 20 * 75 / 30 * 21 / 20 = 1575 a day) builds the next.
    ASSERT_TRUE(town.AddBusiness(posts[0]->owner, SALZ));
    town.FinishBusinesses();
    staff();
    posts[0]->stock.amount[HOLZ] = 15750;
    posts[1]->stock.amount[HOLZ] = 15751;
    england.ControlManufacture();
    EXPECT_EQ(saltBuildings(posts[0]), 1);
    EXPECT_EQ(saltBuildings(posts[1]), 2);
}

// 1800 / (X / 1000) days in ticks, within 1 and 1536.
TEST_F(NationTest, TransportInterval)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 1536},      {999, 1536},    {1000, 1536},   {100000, 1536}, {600000, 1536},
        {900000, 1024}, {1800000, 512}, {1800999, 512}, {1801000, 1},   {3600000, 1}};
    for (auto [use, interval] : cases)
        EXPECT_EQ(CNation::TransportIntervalFor(use), interval) << use;
}

TEST_F(NationTest, ShipControlWithoutHousesDoesNothing)
{
    NationTown(3, 5000);
    CNation& spain = *World::GetNation(3);
    spain.population = 5000;
    EXPECT_TRUE(DrawsNothing([&] { spain.ControlShips(); }));
    EXPECT_EQ(World::GetLiveSchiff(0), nullptr);
}

// A house without ships gets a new convoy of one ship in a town of its nation, woken ten ticks later.
TEST_F(NationTest, ShipControlServesAHouseWithoutShips)
{
    CStadt& town = NationTown(0, 3000);
    CHaendler& house = AddComputerHouse(1000);
    World::SetHaendlerNation(house.ownIndex, 0, false);
    World::SetGameTime(500);
    World::GetNation(0)->ControlShips();
    const CKonvoi* convoy = World::GetLiveKonvoi(house.firstKonvoi);
    ASSERT_NE(convoy, nullptr);
    EXPECT_EQ(convoy->kind, CONVOY_AI_TRADER);
    EXPECT_EQ(convoy->town, town.ownIndex);
    EXPECT_EQ(convoy->shipCount, 1);
    const CEreignisListe& queue = CEreignisListe::Get();
    const CEreignis* wake = queue.GetEntry(queue.GetHead());
    ASSERT_NE(wake, nullptr);
    EXPECT_EQ(wake->type, EREIGNIS_AKTIVIERE_KONVOI);
    EXPECT_EQ(wake->due, 510u);
    EXPECT_EQ(wake->GetU16(0), convoy->index);
    EXPECT_EQ(wake->GetU8(2), 0);
}

// A house's convoy in a town gets a ship of a type drawn by the players' rank, crewed with half its largest crew
// and a draw up to the other half; a convoy at sea is only marked.
TEST_F(NationTest, GiveTraderShip)
{
    CStadt& town = NationTown(0, 2000);
    CHaendler& house = AddComputerHouse(1000);
    World::SetHaendlerNation(house.ownIndex, 0, false);
    CKonvoi& convoy =
        AddConvoy(town.ownIndex, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_PINASSE}, CONVOY_AI_TRADER);
    const std::uint16_t crewBefore = convoy.crew;
    SimRandom::GetWorld().Seed(21);
    SimRandom expected;
    expected.Seed(21);
    // Rank 0: the type is the whole part of 0.5 + (r mod 288358) / 65536, 0 to 4.
    const std::uint8_t type = static_cast<std::uint8_t>((32768 + expected.Next() % 288358) >> 16);
    const std::uint32_t half = CSchiff::TypeValues(type).maxCrew / 2u;
    const std::uint32_t crew = half + expected.Next() % half;
    World::GetNation(0)->GiveTraderShip(convoy.index, 0);
    ASSERT_EQ(convoy.shipCount, 2);
    EXPECT_EQ(World::GetSchiff(convoy.firstShip)->type, type);
    EXPECT_EQ(convoy.crew, crewBefore + crew);

    // At sea: the convoy is marked, to be served when it reaches a town.
    CKonvoi& atSea = AddConvoy(255, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_PINASSE}, CONVOY_AI_TRADER);
    EXPECT_TRUE(DrawsNothing([&] { World::GetNation(0)->GiveTraderShip(atSea.index, 0); }));
    EXPECT_NE(atSea.flags & KONVOI_FLAG_NATION_NOTICE, 0u);
    EXPECT_EQ(atSea.shipCount, 1);
    // A house of another nation is not served.
    EXPECT_TRUE(DrawsNothing([&] { World::GetNation(1)->GiveTraderShip(convoy.index, 0); }));
}

// A transport fleet at sea: a budget B from the colonial use and the settlers, a first ship, three more and its
// cargo for the target town.
TEST_F(NationTest, TransportFleet)
{
    CStadt& target = NationTown(1, 1000, true);
    target.thresholds[15] = {1000, 2000, 3000, 100000};
    target.thresholds[16] = {1000, 2000, 3000, 1000000};
    target.thresholds[18] = {1000, 2000, 3000, 4000};
    target.stock.amount[18] = 4000;
    CNation& france = *World::GetNation(1);
    france.fleetFactor = FixedPoint16::FromInt(1);
    france.population = 114000; // 115 settlers' worth: E = 115000
    france.consumption[10] = 10000;
    france.consumption[15] = 51200; // >> 9: 100 a tick
    france.consumption[16] = 51200;
    france.consumption[17] = 51200;
    france.transportExclusions = 0x4; // ware 17
    SimRandom::GetWorld().Seed(8);
    SimRandom expected;
    expected.Seed(8);
    expected.Next(); // the target town
    const std::uint8_t firstType = static_cast<std::uint8_t>(4 + expected.Next() % 5);
    const std::uint32_t side = expected.Next();
    const std::uint32_t along = expected.Next();
    const std::uint8_t secondType = static_cast<std::uint8_t>(4 + expected.Next() % 5);

    france.CreateFleet(false, 255);
    const CKonvoi* fleet = World::GetLiveKonvoi(World::GetTransportChain());
    ASSERT_NE(fleet, nullptr);
    EXPECT_EQ(fleet->kind, CONVOY_TRANSPORT);
    EXPECT_EQ(fleet->flagNation, 1);
    // B = (10 * 1536) * 15 / 5120 * 1000 + 115000 = 160000: the third and fourth ships are galleons (a worth of
    // 0 leaves D = B), the second is drawn as the first.
    std::vector<std::uint8_t> types;
    for (const CSchiff* s : fleet->GetShips())
        types.push_back(s->type);
    EXPECT_EQ(types, (std::vector<std::uint8_t>{SCHIFF_GALEONE, secondType, SCHIFF_GALEONE, firstType}));
    if ((side & 1) != 0)
    {
        EXPECT_EQ(fleet->WholeX(), 9720);
        EXPECT_EQ(fleet->WholeY(), static_cast<std::int16_t>(along % 3300));
    }
    else
    {
        EXPECT_EQ(fleet->WholeX(), static_cast<std::int16_t>(5160 + along % 4560));
        EXPECT_EQ(fleet->WholeY(), 0);
    }
    EXPECT_EQ(fleet->cargo[19], 115000);
    EXPECT_EQ(fleet->cargo[15], 100000) << "153,600 cut to what the town lacks";
    EXPECT_EQ(fleet->cargo[16], 184000) << "153,600 * 12 / 10 in whole units";
    EXPECT_EQ(fleet->cargo[17], 0) << "excluded";
    EXPECT_EQ(fleet->cargo[18], 0) << "the town has what it wants";
    EXPECT_EQ(target.incoming[15], 100000);
    EXPECT_EQ(target.incoming[16], 184000);
    EXPECT_EQ(fleet->toTown, target.ownIndex);
    EXPECT_EQ(france.transportInterval, 1536u);

    // Reaching the target town it begins its harbour stages: a short wait, then it sells, loads and leaves.
    CKonvoi& arrived = *World::GetLiveKonvoi(World::GetTransportChain());
    arrived.town = target.ownIndex;
    arrived.HarbourStay();
    EXPECT_EQ(arrived.kindArgument, 1);
    const CEreignis* activation = CEreignisListe::Get().GetEntry(arrived.pendingEvent);
    ASSERT_NE(activation, nullptr);
    EXPECT_EQ(activation->type, EREIGNIS_AKTIVIERE_KONVOI);
    EXPECT_EQ(activation->due, World::GetGameTime() + 102);

    // With 460 settlers in the town none are brought: B = 45000 and the later ships are small.
    Clean();
    CStadt& full = NationTown(1, 1000, true);
    full.stock.amount[19] = 460000;
    CNation& again = *World::GetNation(1);
    again.fleetFactor = FixedPoint16::FromInt(1);
    again.population = 114000;
    again.consumption[10] = 900000;
    SimRandom::GetWorld().Seed(8);
    again.CreateFleet(false, 255);
    const CKonvoi* small = World::GetLiveKonvoi(World::GetTransportChain());
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->cargo[19], 0);
    // B = (900 * 1536) * 15 / 5120 * 1000 = 4,050,000: galleons again.
    EXPECT_EQ(World::GetSchiff(small->firstShip)->type, SCHIFF_GALEONE);
    EXPECT_EQ(again.transportInterval, 1024u);
}

// The hostility of an ownerless buccaneer follows its flag nation's wars.
TEST_F(NationTest, BuccaneerHostilityFollowsTheWars)
{
    World::GetNation(2)->relations = {1, 2, 0x80, 0x81};
    const std::uint16_t k = World::AddKonvoi(10, 10, 255, 255, 65535, CONVOY_BUCCANEER);
    CKonvoi& buccaneer = *World::GetKonvoi(k);
    buccaneer.flagNation = 2;
    buccaneer.RecalcCapacity();
    EXPECT_EQ(buccaneer.hostility, 0xF0 | 0x1 | 0x8);
    World::GetNation(2)->relations = {2, 2, 2, 2};
    buccaneer.RecalcCapacity();
    EXPECT_EQ(buccaneer.hostility, 0xF0);
}

// A colonial town's share of its nation's use of a colonial ware, taken wide enough for a large empire.
TEST_F(NationTest, ExportQuota)
{
    CStadt& town = NationTown(0, 2000, true);
    CNation& england = *World::GetNation(0);
    england.consumption[10] = 3000;
    england.flaggedPopulation = 6000;
    EXPECT_EQ(town.GetExportQuota(10), 3000u * 2000 * 6 / 6000);
    EXPECT_EQ(town.GetExportQuota(9), 0u);
    england.consumption[12] = 100000;
    england.flaggedPopulation = 20000;
    town.population = 10000;
    EXPECT_EQ(town.GetExportQuota(12), 300000u) << "100,000 * 10,000 * 6 passes 32 bits";
    england.flaggedPopulation = 0;
    EXPECT_EQ(town.GetExportQuota(12), 0u);
    town.situation = 0;
    england.flaggedPopulation = 20000;
    EXPECT_EQ(town.GetExportQuota(12), 0u);
}
} // namespace
