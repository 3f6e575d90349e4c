#include "EreignisListe.h"
#include "Kontor.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

namespace
{
using namespace TradeWorld;

using NWare::BAUMWOLLE;
using NWare::FARBEN;
using NWare::GETREIDE;
using NWare::KARTOFFEL;
using NWare::SIEDLER;
using NWare::TUCH;

class KontorDayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        CEreignisListe::Get().Clear();
        town = &AddTown();
        town->moodLevel = 4;
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        World::Reset();
    }

    CKontor& PostOf(CHaendler& trader)
    {
        trader.BuyKontorRight(town->ownIndex, 0);
        return *World::GetKontor(trader.ownIndex, town->ownIndex, true);
    }

    std::uint16_t Build(std::uint16_t& head, std::uint8_t type, std::uint8_t byte6)
    {
        const std::uint16_t e = town->AllocBuilding();
        town->buildings[e] = {1, 1, 0, type, head, byte6, 0};
        head = e;
        return e;
    }

    static CGewerbe& Node(CKontor& post, std::uint8_t kind, std::uint16_t finished, std::uint16_t workers)
    {
        auto node = std::make_unique<CGewerbe>(post.town);
        node->kind = kind;
        node->finishedPlaces = finished;
        node->workers = workers;
        node->next = std::move(post.businesses);
        post.businesses = std::move(node);
        return *post.businesses;
    }

    CStadt* town = nullptr;
};

// A computer house's post keeps 21 days of yesterday's use: less is bought, more than a unit beyond is sold or,
// where the town has all it wants, turned back into what it was made of.
TEST_F(KontorDayTest, KeepStock)
{
    CHaendler& house = AddComputerHouse(1000000);
    CKontor& post = PostOf(house);
    const struct
    {
        std::int32_t held;
        std::int32_t townHeld;
        std::int32_t heldAfter;
        std::int32_t townAfter;
    } cases[] = {
        {21000, 50000, 21000, 50000}, // exactly three weeks
        {21999, 50000, 21999, 50000}, // less than a unit beyond
        {22000, 3000, 21000, 4000},   // a unit beyond: sold while the town is below its fourth threshold
        {0, 50000, 21000, 29000},     // 21 days bought: max(21000, 10000, 1000 | 1023)
    };
    for (const auto& c : cases)
    {
        post.stock.amount[KARTOFFEL] = c.held;
        post.stock.dailyUse[KARTOFFEL] = 1000;
        town->stock.amount[KARTOFFEL] = c.townHeld;
        const std::int32_t buy = CStadt::GetGoodsBuyPrice(KARTOFFEL, 0, 21000, 0, 0);
        const std::int32_t sell = CStadt::GetGoodsSellPrice(KARTOFFEL, 0, 1000, 0, 0);
        house.money = 1000000;
        post.KeepStock();
        EXPECT_EQ(post.stock.amount[KARTOFFEL], c.heldAfter) << c.held;
        EXPECT_EQ(town->stock.amount[KARTOFFEL], c.townAfter) << c.held;
        const std::int32_t paid = c.held == 0 ? -buy : c.townAfter > c.townHeld ? sell : 0;
        EXPECT_EQ(house.money, 1000000 + paid) << c.held;
    }

    // Cloth beyond three weeks while the town holds its fourth threshold: cotton and dyes come back.
    post.stock.amount.fill(0);
    post.stock.dailyUse.fill(0);
    post.stock.amount[TUCH] = 25000;
    post.stock.dailyUse[TUCH] = 1000;
    // The post's weaving uses what comes back, so none of it is surplus in its turn.
    post.stock.dailyUse[BAUMWOLLE] = 1000;
    post.stock.dailyUse[FARBEN] = 1000;
    town->stock.amount[TUCH] = town->thresholds[TUCH][3];
    house.money = 500;
    post.KeepStock();
    EXPECT_EQ(post.stock.amount[TUCH], 21000);
    EXPECT_EQ(post.stock.amount[BAUMWOLLE], 4000);
    EXPECT_EQ(post.stock.amount[FARBEN], 2000);
    EXPECT_EQ(town->stock.amount[TUCH], town->thresholds[TUCH][3]);
    EXPECT_EQ(house.money, 500);
}

// At mood level 0 or 1 a house holds 40: the residents beyond that leave first.
TEST_F(KontorDayTest, MoveOutEmptiesOverfilledHousesFirst)
{
    CHaendler& house = AddComputerHouse(0);
    CKontor& post = PostOf(house);
    town->moodLevel = 0;
    const std::uint16_t a = Build(post.firstHouse, 17, 60);
    const std::uint16_t b = Build(post.firstHouse, 17, 60);
    post.Recalculate();
    ASSERT_EQ(post.residents, 120);
    ASSERT_EQ(post.housingPlaces, 120);
    // 120 residents of whom 80 keep their place among 80 people: 40 leave.
    std::int32_t remaining = 1000;
    post.MoveOut(remaining, 40, 80, 40);
    EXPECT_EQ(remaining, 960);
    EXPECT_EQ(town->buildings[a].daysLeft, 40);
    EXPECT_EQ(town->buildings[b].daysLeft, 40);
    EXPECT_EQ(town->buildings[a].type, 16) << "40 residents fit the second size";
    EXPECT_EQ(post.residents, 80);
    EXPECT_EQ(post.housingPlaces, 80);
    EXPECT_EQ(post.freeHousing, 0);

    // Within capacity they leave in proportion to each house and one more, as long as any are to go: of 5, the
    // house of 30 (first in the list) gives 30 * 5 / 40 + 1 = 4, the house of 10 the last one.
    town->buildings[a].daysLeft = 10;
    town->buildings[a].type = 15;
    town->buildings[b].daysLeft = 30;
    post.Recalculate();
    remaining = 5;
    post.MoveOut(remaining, 5, 35, 40);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(town->buildings[b].daysLeft, 30 - 4);
    EXPECT_EQ(town->buildings[a].daysLeft, 10 - 1);
    EXPECT_EQ(post.residents, 35);
}

// Homeless people move into the houses in steps; the house grows with them.
TEST_F(KontorDayTest, MoveIn)
{
    CHaendler& player = AddPlayer(0);
    CKontor& post = PostOf(player);
    const std::uint16_t home = Build(post.firstHouse, 15, 10);
    post.Recalculate();
    town->population = 50;
    town->housingPlaces = post.housingPlaces;
    town->housingCapacity = 100;
    town->freeHousing = post.freeHousing;
    // 90 free places, 100 places, 50 people: 40 without a place, all taken by the one player's post.
    town->BalanceHousing();
    EXPECT_EQ(town->buildings[home].daysLeft, 50);
    EXPECT_EQ(town->buildings[home].type, 17);
    EXPECT_EQ(post.residents, 50);
    EXPECT_EQ(post.freeHousing, 50);
    EXPECT_EQ(town->freeHousing, 50);

    // A house with room for 5 of 40: the 35 without a place stay in the pool and are not counted as residents.
    town->buildings[home].daysLeft = 95;
    post.Recalculate();
    FixedPoint32 pool = FixedPoint32::FromInt(40);
    post.MoveIn(pool, 40, post.freeHousing, 100);
    EXPECT_EQ(town->buildings[home].daysLeft, 100);
    EXPECT_EQ(post.residents, 100);
    EXPECT_EQ(post.freeHousing, 0);
    EXPECT_EQ(pool, FixedPoint32::FromInt(35));
}

// A business keeps the workers its places take; the rest go back to the town as settlers.
TEST_F(KontorDayTest, SurplusWorkersBecomeSettlers)
{
    CHaendler& player = AddPlayer(0);
    CKontor& post = PostOf(player);
    Build(post.firstBusiness, 0, 0);
    Build(post.firstBusiness, 0, 0);
    post.Recalculate();
    post.businesses->workers = 75;
    town->stock.amount[SIEDLER] = 1000;
    post.DailyUpdate();
    EXPECT_EQ(post.businesses->workers, 60);
    EXPECT_EQ(post.workers, 60);
    EXPECT_EQ(town->stock.amount[SIEDLER], 16000);
    EXPECT_GT(post.stock.amount[GETREIDE], 0) << "the workers produced";
    EXPECT_EQ(town->amenities, 2);

    // Under siege nobody is let go and nothing is produced.
    post.businesses->workers = 75;
    post.stock.amount[GETREIDE] = 0;
    town->situation |= STADT_SITUATION_LANDING;
    post.DailyUpdate();
    EXPECT_EQ(post.businesses->workers, 75);
    EXPECT_EQ(town->stock.amount[SIEDLER], 16000);
    EXPECT_EQ(post.stock.amount[GETREIDE], 0);
}

// Offices lose constructionRate + 1 days a day; the storage counts them as they stood in the morning.
TEST_F(KontorDayTest, OfficesUnderConstruction)
{
    CHaendler& player = AddPlayer(0);
    CKontor& post = PostOf(player);
    const std::uint16_t five = Build(post.firstOffice, 21, 5);
    const std::uint16_t three = Build(post.firstOffice, 21, 3);
    post.constructionRate = 2;
    post.DailyUpdate();
    EXPECT_EQ(town->buildings[five].daysLeft, 2);
    EXPECT_EQ(town->buildings[three].daysLeft, 0);
    EXPECT_EQ(post.storageInBuilding, 800);
    post.DailyUpdate();
    EXPECT_EQ(post.storageCapacity, 400);
    EXPECT_EQ(post.storageInBuilding, 400);
}

// Places under construction are built by a share of the workers: 30 on 30 finished and 30 unfinished places,
// 15 build; Q = 30 * 15 / 30 = 15, so 8 days a day, and the building is finished when it has no more left.
TEST_F(KontorDayTest, BusinessesUnderConstruction)
{
    CHaendler& player = AddPlayer(0);
    CKontor& post = PostOf(player);
    Build(post.firstBusiness, 0, 0);
    const std::uint16_t building = Build(post.firstBusiness, 0, 10);
    post.Recalculate();
    post.businesses->workers = 30;
    post.DailyUpdate();
    EXPECT_EQ(town->buildings[building].daysLeft, 2);
    post.DailyUpdate();
    EXPECT_EQ(town->buildings[building].daysLeft, 0);
    EXPECT_EQ(post.businesses->finishedPlaces, 60);
    EXPECT_EQ(post.businesses->placesInConstruction, 0);
}

// The town hires settlers into the posts' businesses while its people are content.
TEST_F(KontorDayTest, HireAndReleaseWorkers)
{
    CHaendler& house = AddComputerHouse(0);
    CKontor& post = PostOf(house);
    Node(post, 0, 60, 0);
    post.workersWanted = 60;
    town->workersWanted = 60;
    town->stock.amount[SIEDLER] = 100000;
    town->housingPlaces = 400;
    town->population = 100;
    town->extraPopulation = 100;
    // 100 settlers, room for (400 - 100) / 4 = 75: all 60 wanted are hired.
    town->HireWorkers();
    EXPECT_EQ(post.workers, 60);
    EXPECT_EQ(town->population, 100 + 4 * 60);
    EXPECT_EQ(town->stock.amount[SIEDLER], 40000);
    EXPECT_EQ(town->workersWanted, 0);

    // Unhappy with 500 people in 300 places: v = 50 leave, all of them the computer's.
    town->moodLevel = 0;
    town->population = 500;
    town->housingPlaces = 300;
    town->ReleaseWorkers();
    EXPECT_EQ(post.workers, 10);
    EXPECT_EQ(town->population, 100 + 4 * 10);
    EXPECT_EQ(town->stock.amount[SIEDLER], 90000);
}

// The new game's staffing takes workers from the free places of the houses.
TEST_F(KontorDayTest, CountWorkers)
{
    CHaendler& house = AddComputerHouse(0);
    CKontor& post = PostOf(house);
    Build(post.firstHouse, 15, 0);
    post.Recalculate();
    Node(post, 0, 60, 0);
    Node(post, 4, 60, 0);
    std::uint16_t population = 5;
    std::uint16_t places = 0;
    std::uint16_t free = 0;
    post.CountWorkers(population, places, free);
    // One house of 100 free places: 60 and 40.
    EXPECT_EQ(places, 100);
    EXPECT_EQ(free, 100);
    EXPECT_EQ(population, 105);
    EXPECT_EQ(post.workers, 100);
    EXPECT_EQ(post.businesses->workers, 60);
    EXPECT_EQ(post.businesses->next->workers, 40);
}
} // namespace
