// A small world of two towns, each with a computer house's trading post, runs a month through the world's tick:
// the towns' days, the posts' days, the houses' days and the nations' totals together.
#include "ByteWriter.h"
#include "EreignisListe.h"
#include "HarbourListHead.h"
#include "Kontor.h"
#include "NachrichtenListe.h"
#include "SeaListHead.h"
#include "SimRandom.h"
#include "TradeWorld.h"
#include "WorldDayTickWork.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void Clean()
{
    World::Reset();
    World::SetTickWork(nullptr);
    // The clock and the date at 0: the world's reset keeps the date an earlier test left.
    World::StartNewWorld(0);
    CEreignisListe::Get().Clear();
    CNachrichtenListe::Get().Reset();
    g_SeaList.Reset();
    g_HarbourList.Reset();
    SimRandom::ResetWorld();
}

void BuildWorld(std::uint32_t seed)
{
    Clean();
    SimRandom::GetWorld().Seed(seed);
    for (std::uint8_t n = 0; n < 2; ++n)
    {
        CStadt& town = TradeWorld::AddTown(255);
        World::MoveTownToNation(town.ownIndex, n);
        town.population = static_cast<std::uint16_t>(1500 + 1000 * n);
        town.extraPopulation = town.population;
        town.mood = 40 << 8;
        town.moodLevel = 5;
        town.productionMask = 0x9;
        town.stock.amount.fill(60000);
        town.stock.amount[19] = 40000;
        town.weapons = {10, 10, 20, 20, 20, 2};
        town.sailors = 30;

        const std::uint16_t h = World::AddHaendler();
        CHaendler& house = *World::GetHaendler(h);
        house.SetupComputerHouse(town.ownIndex, n, seed);
        World::SetHaendlerNation(h, n, false);
        house.BuyKontorRight(town.ownIndex, 0);
        const auto owner = static_cast<std::uint8_t>(h);
        for (std::uint8_t type : {21, 0, 0, 3, 1, 15, 15})
            town.AddBusiness(owner, type);
        town.FinishBusinesses();
    }
}

// The records of the nations, the towns and the trading posts, as the save writes them.
Bytes SavedWorld()
{
    CByteWriter out;
    for (std::uint8_t n = 0; n < World::NationCount; ++n)
        World::GetNation(n)->Save(out);
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        World::GetStadt(t)->Save(out);
    for (std::uint16_t k = 0; k < World::GetKontorTableSize(); ++k)
        World::GetKontorByIndex(k)->Save(out);
    return out.Data();
}

void ExpectNothingBelowZero(int day)
{
    for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
    {
        const CStadt& town = *World::GetStadt(t);
        for (std::int32_t amount : town.stock.amount)
            ASSERT_GE(amount, 0) << "town " << int(t) << " day " << day;
        for (std::int32_t held : town.weapons)
            ASSERT_GE(held, 0) << "town " << int(t) << " day " << day;
        for (const CKontor* post : town.GetKontore())
        {
            for (std::int32_t amount : post->stock.amount)
                ASSERT_GE(amount, 0) << "post " << post->ownIndex << " day " << day;
        }
    }
}

Bytes RunAMonth(std::uint32_t seed)
{
    BuildWorld(seed);
    CWorldDayTickWork work;
    World::SetTickWork(&work);
    for (int day = 1; day <= 30; ++day)
    {
        World::Tick(static_cast<GameTime>(day) * TicksPerDay, 0, 0);
        ExpectNothingBelowZero(day);
    }
    World::SetTickWork(nullptr);
    return SavedWorld();
}

TEST(TownWorldDayTest, AMonthOfTwoTownsWithTheirPosts)
{
    const Bytes start = (BuildWorld(1234), SavedWorld());
    // Each nation house starts with its own fleet in its town, which wakes in its first days.
    for (std::uint16_t h = 0; h < World::GetHaendlerCount(); ++h)
    {
        const CHaendler& house = *World::GetHaendler(h);
        const CKonvoi* fleet = World::GetLiveKonvoi(house.firstKonvoi);
        ASSERT_NE(fleet, nullptr) << h;
        EXPECT_EQ(fleet->town, house.startTown);
        EXPECT_EQ(fleet->kind, CONVOY_AI_TRADER);
        EXPECT_GE(fleet->shipCount, 1);
        EXPECT_LE(fleet->shipCount, 3);
    }
    const Bytes first = RunAMonth(1234);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(first, start) << "the month changed the world";
    // The nations' totals of the last day are the sums over their towns, which have not run since.
    for (std::uint8_t n = 0; n < 2; ++n)
    {
        const CNation& nation = *World::GetNation(n);
        std::uint32_t population = 0;
        std::array<std::uint32_t, 20> consumption{}, production{}, stock{};
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        {
            const CStadt& town = *World::GetStadt(t);
            if (town.nation != n)
                continue;
            population += town.population;
            for (int w = 0; w < 20; ++w)
            {
                consumption[w] += static_cast<std::uint32_t>(town.popConsumption[w] + town.stock.dailyUse[w]);
                production[w] += static_cast<std::uint32_t>(town.stock.dailyOutput[w]);
                stock[w] += static_cast<std::uint32_t>(town.stock.amount[w]);
            }
        }
        EXPECT_GT(population, 0u);
        EXPECT_EQ(nation.population, population) << int(n);
        EXPECT_EQ(nation.consumption, consumption) << int(n);
        EXPECT_EQ(nation.production, production) << int(n);
        EXPECT_EQ(nation.stock, stock) << int(n);
        EXPECT_GT(nation.production[0], 0u) << "the grain businesses worked";
    }

    // The same world from the same seed runs the same month.
    const Bytes second = RunAMonth(1234);
    EXPECT_EQ(second, first);
    Clean();
}
} // namespace
