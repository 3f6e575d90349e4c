#include "EreignisListe.h"
#include "Kontor.h"
#include "SimRandom.h"
#include "TempFolder.h"
#include "TradeWorld.h"
#include "Ware.h"

#include <gtest/gtest.h>

namespace
{
using namespace TradeWorld;

using NWare::EISEN;
using NWare::HANF;
using NWare::HOLZ;
using NWare::ZIEGEL;

class StadtBuildingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        SimRandom::ResetWorld();
        town = &AddTown();
        town->population = 2000;
    }
    void TearDown() override
    {
        CEreignisListe::Get().Clear();
        World::Reset();
    }

    std::vector<std::uint16_t> List(std::uint16_t head) const
    {
        std::vector<std::uint16_t> out;
        town->ForEachBuilding(head, [&](const BuildingEntry& e)
                              { out.push_back(static_cast<std::uint16_t>(&e - town->buildings.data())); });
        return out;
    }

    CStadt* town = nullptr;
};

TEST_F(StadtBuildingsTest, EntryPool)
{
    const std::uint16_t a = town->AllocBuilding();
    const std::uint16_t b = town->AllocBuilding();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(town->entryCapacity, 128);
    EXPECT_EQ(town->firstFreeEntry, 2);
    town->buildings[a] = {10, 10, 255, 22, b, 0, 0};
    town->buildings[b] = {20, 20, 255, 22, CStadt::NoEntry, 0, 0};
    town->firstBuilding = a;

    EXPECT_FALSE(town->FreeBuilding(b)) << "still linked behind a";
    EXPECT_FALSE(town->FreeBuilding(128)) << "outside the pool";
    EXPECT_FALSE(town->FreeBuilding(2)) << "the free list's head";
    town->firstBuilding = b;
    town->buildings[a].next = CStadt::NoEntry;
    EXPECT_TRUE(town->FreeBuilding(a));
    EXPECT_EQ(town->buildings[a], (BuildingEntry{255, 255, 255, 255, 2, 0, 0}));
    EXPECT_EQ(town->firstFreeEntry, a);
    EXPECT_FALSE(town->FreeBuilding(a)) << "freed already";
    EXPECT_EQ(town->AllocBuilding(), a);

    // The 129th entry grows the pool by 128; the entries keep their places.
    for (int i = 2; i < 128; ++i)
        town->AllocBuilding();
    EXPECT_EQ(town->AllocBuilding(), 128);
    EXPECT_EQ(town->entryCapacity, 256);
    EXPECT_EQ(town->buildings[b].col, 20);

    std::uint16_t head = CStadt::NoEntry;
    town->AppendBuilding(5, head);
    town->AppendBuilding(7, head);
    town->AppendBuilding(300, head);
    EXPECT_EQ(List(head), (std::vector<std::uint16_t>{5, 7}));
}

// A town of 5000 wants five houses: it builds one a day on the first free spot, and waits two weeks for the last.
TEST_F(StadtBuildingsTest, TheTownsHouses)
{
    CCurrentTempFolder folder("town_houses");
    town->ResetBuildings();
    ASSERT_EQ(town->square.grid.size(), CStadtplatz::GridSize);
    // The search starts at a spot that turns with the town and the day of the year (which a reset keeps).
    const auto spot = [&](std::uint32_t k) -> CStadtplatz::Spot&
    { return town->square.houseSpots[(town->ownIndex + World::GetDayOfYear() + k) & 7]; };
    for (std::uint8_t k = 0; k < 8; ++k)
        spot(k) = {60, static_cast<std::uint8_t>(20 + k), static_cast<std::uint8_t>(k), 0};
    spot(0)[0] = 128; // not on the square
    town->population = 5000;
    town->houseCount = 3;
    town->houseTimer = 20;
    town->UpdateHouses();
    EXPECT_EQ(town->houseCount, 4);
    EXPECT_EQ(town->houseTimer, 0);
    const BuildingEntry& house = town->buildings[town->firstBuilding];
    EXPECT_EQ(house, (BuildingEntry{60, 21, 255, CStadt::TownHouseType, CStadt::NoEntry, 0, 1}));

    town->houseTimer = 13;
    town->UpdateHouses();
    EXPECT_EQ(town->houseCount, 4) << "the last house waits while the timer is above 13";
    EXPECT_EQ(town->houseTimer, 14);

    // With fewer people the houses go again, one a day.
    town->population = 0; // wants 1
    town->houseCount = 2;
    town->houseTimer = 0;
    const std::uint16_t first = town->firstBuilding;
    town->UpdateHouses();
    EXPECT_EQ(town->houseCount, 1);
    EXPECT_EQ(town->buildings[first].type, 255) << "freed";
    EXPECT_EQ(town->firstBuilding, CStadt::NoEntry);
}

// A trader's business: materials from the post, then from the waiting convoys, the rest bought from the town.
TEST_F(StadtBuildingsTest, ConstructBuildingTakesMaterialsAndPays)
{
    CHaendler& trader = AddPlayer(100000);
    trader.BuyKontorRight(0, 0);
    CKontor* post = World::GetKontor(trader.ownIndex, 0, true);
    for (std::uint32_t w : {ZIEGEL, HOLZ, EISEN, HANF})
        town->stock.amount[w] = 50000;

    // Nothing in the post: 2800 and the town's price of all four.
    std::int32_t expected =
        2800 + CStadt::GetGoodsBuyPrice(ZIEGEL, 0, 10000, 0, 0) + CStadt::GetGoodsBuyPrice(HOLZ, 0, 30000, 0, 0) +
        CStadt::GetGoodsBuyPrice(EISEN, 0, 10000, 0, 0) + CStadt::GetGoodsBuyPrice(HANF, 0, 20000, 0, 0);
    ASSERT_TRUE(town->ConstructBuilding(0, 3, 4, 9, 1));
    EXPECT_EQ(trader.money, 100000 - expected);
    EXPECT_EQ(town->stock.amount[ZIEGEL], 40000);
    EXPECT_EQ(town->stock.amount[HOLZ], 20000);
    EXPECT_EQ(town->stock.amount[EISEN], 40000);
    EXPECT_EQ(town->stock.amount[HANF], 30000);
    ASSERT_EQ(List(post->firstBusiness).size(), 1u);
    const BuildingEntry& built = town->buildings[post->firstBusiness];
    EXPECT_EQ(built, (BuildingEntry{3, 4, 0, 1, CStadt::NoEntry, 140, 9}));
    EXPECT_EQ(post->businessBuildings, 1);
    ASSERT_NE(post->businesses, nullptr);
    EXPECT_EQ(post->businesses->placesInConstruction, 30);
    EXPECT_EQ(trader.buildingPoints, 1);

    // The post holds 10,500 bricks and 15,000 wood, a waiting convoy 4,000 iron.
    post->stock.amount[ZIEGEL] = 10500;
    post->stock.amount[HOLZ] = 15000;
    CKonvoi& convoy = AddConvoy(0, 0, {SCHIFF_FLEUTE});
    convoy.AddCargo(EISEN, 4000);
    const std::int32_t money = trader.money;
    expected = 2800 + CStadt::GetGoodsBuyPrice(HOLZ, 0, 15000, 0, 0) + CStadt::GetGoodsBuyPrice(EISEN, 0, 6000, 0, 0) +
               CStadt::GetGoodsBuyPrice(HANF, 0, 20000, 0, 0);
    ASSERT_TRUE(town->ConstructBuilding(0, 0, 0, 0, 1));
    EXPECT_EQ(trader.money, money - expected);
    EXPECT_EQ(post->stock.amount[ZIEGEL], 500);
    EXPECT_EQ(post->stock.amount[HOLZ], 0);
    EXPECT_EQ(convoy.cargo[EISEN], 0);
    EXPECT_EQ(town->stock.amount[ZIEGEL], 40000);
    EXPECT_EQ(town->stock.amount[HOLZ], 5000);
    EXPECT_EQ(town->stock.amount[EISEN], 34000);

    // Refused: a type beyond the table, a trader without the right, the town short of its own materials.
    EXPECT_FALSE(town->ConstructBuilding(0, 0, 0, 0, 24));
    CHaendler& stranger = AddPlayer(100000);
    EXPECT_FALSE(town->ConstructBuilding(static_cast<std::uint8_t>(stranger.ownIndex), 0, 0, 0, 1));
    town->stock.amount[HOLZ] = 30000;
    town->stock.amount[EISEN] = 30000;
    town->stock.amount[ZIEGEL] = 29999;
    EXPECT_FALSE(town->ConstructBuilding(255, 0, 0, 0, 23));
    town->stock.amount[ZIEGEL] = 30000;
    EXPECT_TRUE(town->ConstructBuilding(255, 0, 0, 0, 23));
    EXPECT_EQ(town->fortCount, 1);
    EXPECT_EQ(town->stock.amount[ZIEGEL], 0);
    EXPECT_EQ(town->stock.amount[HOLZ], 0);
    EXPECT_EQ(town->buildings[town->firstBuilding].owner, 255);
}

// A pool that can grow no further refuses the building and leaves the fort count and the square as they were.
TEST_F(StadtBuildingsTest, AFullPoolRefusesAFortWithoutCountingIt)
{
    CCurrentTempFolder folder("full_pool");
    town->ResetBuildings();
    town->stock.amount.fill(100000);
    town->entryCapacity = CStadt::NoEntry - CStadt::EntryGrowth;
    town->firstFreeEntry = CStadt::NoEntry;
    const auto grid = town->square.grid;
    const std::uint8_t forts = town->fortCount;
    EXPECT_FALSE(town->ConstructBuilding(255, 60, 20, 0, CStadt::FortType));
    EXPECT_EQ(town->fortCount, forts);
    EXPECT_EQ(town->square.grid, grid);
    EXPECT_EQ(town->stock.amount[ZIEGEL], 100000);
}

// The town's own buildings go on in its list; under siege only on cells that allow it.
TEST_F(StadtBuildingsTest, ProgressAndFinish)
{
    CCurrentTempFolder folder("progress");
    town->ResetBuildings();
    town->stock.amount.fill(100000);
    ASSERT_TRUE(town->ConstructBuilding(255, 60, 20, 0, 23));
    BuildingEntry& fort = town->buildings[town->firstBuilding];
    fort.daysLeft = 3;
    town->ProgressConstruction();
    EXPECT_EQ(fort.daysLeft, 2);
    town->situation |= STADT_SITUATION_LANDING;
    town->ProgressConstruction();
    EXPECT_EQ(fort.daysLeft, 2) << "cell 2 has bit 0 clear";
    town->square.grid[60 * 226 + 20] = 3;
    town->ProgressConstruction();
    EXPECT_EQ(fort.daysLeft, 1);

    CHaendler& house = AddComputerHouse(1000000);
    house.BuyKontorRight(0, 0);
    ASSERT_TRUE(town->ConstructBuilding(static_cast<std::uint8_t>(house.ownIndex), 0, 0, 0, 4));
    CKontor* post = World::GetKontor(house.ownIndex, 0, false);
    town->FinishBusinesses();
    EXPECT_EQ(town->buildings[post->firstBusiness].daysLeft, 0);
    EXPECT_EQ(post->businesses->finishedPlaces, 30);
}

// Business types need free ground, which a town under siege has none of; with a post two numbers are drawn.
TEST_F(StadtBuildingsTest, AddBusiness)
{
    CHaendler& house = AddComputerHouse(1000000);
    EXPECT_FALSE(town->AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 3)) << "no right";
    house.BuyKontorRight(0, 0);
    town->stock.amount.fill(100000);
    town->situation |= STADT_SITUATION_LANDING;
    EXPECT_FALSE(town->AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 3));
    EXPECT_EQ(World::GetKontor(house.ownIndex, 0, false), nullptr);
    town->situation = 0;
    EXPECT_TRUE(town->AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 3));
    CKontor* post = World::GetKontor(house.ownIndex, 0, false);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->businessBuildings, 1);

    SimRandom::GetWorld().Seed(9);
    SimRandom reference;
    reference.Seed(9);
    reference.Next();
    reference.Next();
    EXPECT_TRUE(town->AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 3));
    EXPECT_EQ(SimRandom::GetWorld().Next(), reference.Next());
    EXPECT_EQ(post->businessBuildings, 2);
}

// Pulling down a business frees its entry and recounts the post; a house of a post gives its places back.
TEST_F(StadtBuildingsTest, RemoveBusinessAndBuilding)
{
    CHaendler& house = AddComputerHouse(1000000);
    house.BuyKontorRight(0, 0);
    town->stock.amount.fill(100000);
    ASSERT_TRUE(town->AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 7));
    ASSERT_TRUE(town->AddBusiness(static_cast<std::uint8_t>(house.ownIndex), 7));
    CKontor* post = World::GetKontor(house.ownIndex, 0, false);
    const std::uint16_t first = post->firstBusiness;
    EXPECT_TRUE(post->RemoveBusiness(7, 128, 0));
    EXPECT_EQ(town->buildings[first].type, 255);
    EXPECT_EQ(post->businessBuildings, 1);
    EXPECT_EQ(post->businesses->placesInConstruction, 30);
    EXPECT_FALSE(post->RemoveBusiness(5, 128, 0)) << "none of the type";

    // A house with 50 residents at mood level 4 (100 a house) moved into the town's list and removed.
    town->moodLevel = 4;
    const std::uint16_t entry = town->AllocBuilding();
    town->buildings[entry] = {0, 0, static_cast<std::uint8_t>(house.ownIndex), 17, town->firstBuilding, 50, 0};
    town->firstBuilding = entry;
    town->population = 100;
    town->housingPlaces = 500;
    town->freeHousing = 50;
    town->RemoveBuilding(entry);
    EXPECT_EQ(town->housingPlaces, 400);
    EXPECT_EQ(town->freeHousing, 49);
    EXPECT_EQ(town->firstBuilding, CStadt::NoEntry);
    EXPECT_EQ(town->buildings[entry].type, 255);
}

// A stand needs open ground on its four cells and beside them, off the paths; a cell off the grid refuses it.
TEST_F(StadtBuildingsTest, PlaceStand)
{
    CCurrentTempFolder folder("stands");
    town->ResetBuildings();
    // Open ground everywhere but one cell; the corners' paths lie up and left of (64, 113) and (65, 113).
    std::fill(town->square.grid.begin(), town->square.grid.end(), 0);
    town->square.grid[70 * 226 + 40] = 7;
    CHaendler& trader = AddPlayer(50);
    const auto t = static_cast<std::uint8_t>(trader.ownIndex);
    const struct
    {
        std::uint8_t row;
        std::uint8_t col;
        bool placed;
    } cases[] = {{0, 10, false},   {127, 225, false}, {60, 40, true},
                 {64, 112, false}, {70, 40, false},   {128, 40, false}};
    std::size_t stands = 0;
    for (const auto& c : cases)
    {
        town->PlaceStand(t, c.row, c.col, 4);
        stands += c.placed ? 1 : 0;
        EXPECT_EQ(List(town->firstBuilding).size(), stands) << int(c.row) << "," << int(c.col);
    }
    const BuildingEntry& stand = town->buildings[town->firstBuilding];
    EXPECT_EQ(stand, (BuildingEntry{60, 40, 255, CStadt::StandType, CStadt::NoEntry, 0, 4}));
    EXPECT_EQ(town->square.grid[60 * 226 + 40] & 0x10, 0x10);
    EXPECT_EQ(trader.money, 50) << "the stand is not paid here";
    trader.money = 49;
    town->PlaceStand(t, 80, 40, 4);
    EXPECT_EQ(List(town->firstBuilding).size(), stands);
}
} // namespace
