// Convoy cargo, trade, weapons, ships and crews. Prices are worked by hand from the town's curves (GETREIDE, base
// 8: one thousandth at factor f costs 0.08 f gold; flat 0.064 at and above t3 = 4000) with a player whose
// reputation adds nothing.
#include "Captain.h"
#include "Konvoi.h"
#include "NetGame.h"
#include "NotBuiltYet.h"
#include "Stadt.h"
#include "TradeWorld.h"
#include "Ware.h"
#include "World.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace TradeWorld;

using NWare::GETREIDE;
using NWare::SIEDLER;

// Stands in for the game's network layer and keeps each posted notification in order, so a test
// can check that a message was sent, what it carried, and that no other came with it.
class RecordingNetGame : public NetGame
{
public:
    // The fields follow the argument order of PostNotification, which fills them by brace
    // initialisation, so reordering them here would silently swap the values. In the readiness
    // test below, a is the convoy's index and b the reason bits.
    struct Notice
    {
        std::uint8_t kind;
        std::uint32_t a, b, c;
    };
    std::vector<Notice> notices;
    void PostNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        notices.push_back({kind, a, b, c});
    }
};

// Towns, traders, ships, convoys and captains live in World's global tables, so each test starts
// and ends with them empty. The tests rely on this for fixed indices: the first town added is town
// 0, the second is town 1.
class KonvoiTradeTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

TEST_F(KonvoiTradeTest, BuyGoodsInWholeUnitsAtTheStagedPrice)
{
    // All amounts are in thousandths of a unit, so 2000 is two units, while money and paid are
    // whole gold.
    struct Case
    {
        const char* what;
        std::int32_t stock;
        std::int32_t money;
        std::int32_t asked;
        std::int32_t bought;
        std::int32_t paid;
    };
    const Case cases[] = {
        // 2000 of 2500 asked; the stock stays above t3: 0.064 x 2000.
        {"whole units", 10000, 1000, 2500, 2000, 128},
        // 5000 would cost 320; 100 gold cover 1000 (64), 2000 would cost 128.
        {"partial buy for want of money", 10000, 100, 5000, 1000, 64},
        // Cut to the 1500 in stock, then to whole units: stage 1 over [500, 1000] and [1000, 1500] is 140.
        {"cut to the stock", 1500, 1000, 3000, 1000, 140},
        {"less than one unit", 10000, 1000, 999, 0, 0},
        {"nothing asked", 10000, 1000, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Each row needs its own world. Without the reset the next AddTown would create town 1,
        // while the convoy would still be placed in town 0 with the stock the previous row left.
        World::Reset();
        CStadt& town = AddTown();
        CHaendler& h = AddPlayer(c.money);
        town.stock.amount[GETREIDE] = c.stock;
        // The first argument is the town's index, with 255 for a convoy at sea. The owner is held
        // in a byte, hence the cast, and there 255 means no owner.
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});
        // BuyGoods returns the amount bought, in thousandths. The request is cut by stock, money
        // and hold and then rounded down to whole units, so 2500 gives 2000 and 999 gives nothing.
        EXPECT_EQ(k.BuyGoods(GETREIDE, c.asked), c.bought) << c.what;
        EXPECT_EQ(k.cargo[GETREIDE], c.bought) << c.what;
        EXPECT_EQ(k.load, c.bought) << c.what;
        EXPECT_EQ(h.money, c.money - c.paid) << c.what;
        EXPECT_EQ(town.stock.amount[GETREIDE], c.stock - c.bought) << c.what;
    }
}

TEST_F(KonvoiTradeTest, BuyStopsAtTheFreeCapacity)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(100000);
    // Stock and money are far larger than needed, so the hold is the only limit that can act here.
    town.stock.amount[GETREIDE] = 100000;
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE}); // 25 x 2000
    // Cargo and load are written directly and must be kept equal by hand, since no cargo method
    // runs to update the load.
    k.cargo[4] = 47500;
    k.load = 47500;
    EXPECT_EQ(k.GetFreeCapacity(), 2500);
    // The 10000 asked are cut to the 2500 that fit and then to two whole units. The last 500 of
    // space stay empty, because a purchase does not split a unit.
    EXPECT_EQ(k.BuyGoods(GETREIDE, 10000), 2000);
    EXPECT_EQ(k.GetFreeCapacity(), 500);
}

TEST_F(KonvoiTradeTest, AveragePriceOfTheHold)
{
    AddTown();
    CKonvoi& k = AddConvoy(0, 255, {SCHIFF_FLEUTE});
    // 500 gold for 10 units: 500 / 10000 per thousandth is 3276 in 16.16.
    k.AddCargoWithValue(GETREIDE, 10000, 500);
    // 500 / 10000 is 0.05, and 0.05 x 65536 is 3276.8, so the stored average is truncated.
    EXPECT_EQ(k.cargoPrice[GETREIDE], 3276u);
    // The unit price is rounded: 3276 x 1000 / 65536 is 49.99 and comes out as 50. This hides the
    // truncation of the stored average.
    EXPECT_EQ(k.GetUnitPrice(GETREIDE), 50);
    // 10 more units for nothing halve the average.
    k.AddCargo(GETREIDE, 10000);
    // The average is weighted in 16.16: 3276 x 10000 / 20000 = 1638. Going through whole gold
    // would lose precision, as the first lot would count as 499 gold and give 1635.
    EXPECT_EQ(k.cargoPrice[GETREIDE], 1638u);
    // Taking more than is on board yields just what is there. Emptying the hold also clears the
    // average, so later cargo does not inherit an old price.
    EXPECT_EQ(k.TakeCargo(GETREIDE, 25000), 20000);
    EXPECT_EQ(k.cargoPrice[GETREIDE], 0u);
    EXPECT_EQ(k.load, 0);
    // Nothing was loaded under index 20, and the price of an empty entry is 0 rather than a
    // division by zero.
    EXPECT_EQ(k.GetUnitPrice(20), 0);
}

// SellGoods returns what is left on board, not what was sold, which is the reverse of BuyGoods.
// Selling 2500 moves two whole units and returns 500, and a request below one unit returns the
// full 2500.
TEST_F(KonvoiTradeTest, SellGoodsLeavesTheUnsoldRemainder)
{
    struct Case
    {
        const char* what;
        std::int32_t onBoard;
        std::int32_t asked;
        std::int32_t left;
        std::int32_t earned;
    };
    // Town stock 1500.
    const Case cases[] = {
        // [1500, 2500] on the selling curve: 1062.5 x 0.08.
        {"one unit", 1000, 1000, 0, 85},
        // [1500, 3500]: 587.5 + 900 + 400 = 1887.5 x 0.08; half a unit stays on board.
        {"unsold remainder", 2500, 2500, 500, 151},
        {"less than a unit", 2500, 999, 2500, 0},
        {"nothing asked", 2500, 0, 2500, 0},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        CHaendler& h = AddPlayer(0);
        town.stock.amount[GETREIDE] = 1500;
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});
        k.AddCargo(GETREIDE, c.onBoard);
        EXPECT_EQ(k.SellGoods(GETREIDE, c.asked, false), c.left) << c.what;
        EXPECT_EQ(k.cargo[GETREIDE], c.left) << c.what;
        EXPECT_EQ(h.money, c.earned) << c.what;
        // The town gains exactly what left the ship: 1500 + 2500 - 500 = 3500 in the second row.
        EXPECT_EQ(town.stock.amount[GETREIDE], 1500 + c.onBoard - c.left) << c.what;
    }
}

TEST_F(KonvoiTradeTest, SaleReleasesAnnouncedGoods)
{
    CStadt& town = AddTown();
    town.incoming[GETREIDE] = 1500;
    CKonvoi& k = AddConvoy(0, 255, {SCHIFF_FLEUTE});
    k.AddCargo(GETREIDE, 2000);
    // With the last argument true the sale also reduces the town's announced incoming goods. 1500
    // - 2000 would be -500, so the amount has to stop at 0.
    k.SellGoods(GETREIDE, 2000, true);
    EXPECT_EQ(town.incoming[GETREIDE], 0) << "never below 0";
}

// Owner 255 has no account to charge or credit, yet the goods still move. The bystander is there
// to show that no other trader's money is touched in its place.
TEST_F(KonvoiTradeTest, OwnerlessConvoyPaysNothingAndIsPaidNothing)
{
    CStadt& town = AddTown();
    CHaendler& bystander = AddPlayer(500);
    town.stock.amount[GETREIDE] = 5000;
    town.stock.amount[SIEDLER] = 3000;
    town.population = 100;
    CKonvoi& k = AddConvoy(0, 255, {SCHIFF_FLEUTE}, CONVOY_TRANSPORT);
    EXPECT_EQ(k.BuyGoods(GETREIDE, 2000), 2000);
    // Nothing was paid, so the goods enter the hold with an average price of 0.
    EXPECT_EQ(k.cargoPrice[GETREIDE], 0u);
    EXPECT_EQ(k.BuyGoods(SIEDLER, 2000), 2000);
    EXPECT_EQ(town.stock.amount[SIEDLER], 1000);
    // This raises the settlers on board to 3000 without taking any from the town, so the sale ends
    // at 1000 + 3000 = 4000 in stock, more than the town began with.
    k.AddCargo(SIEDLER, 1000);
    EXPECT_EQ(k.SellGoods(SIEDLER, 3000, false), 0);
    EXPECT_EQ(town.stock.amount[SIEDLER], 4000) << "settlers go into the stock";
    EXPECT_EQ(town.population, 100) << "not into the population";
    EXPECT_EQ(k.SellGoods(GETREIDE, 2000, false), 0);
    EXPECT_EQ(town.stock.amount[GETREIDE], 5000);
    EXPECT_EQ(bystander.money, 500);
}

// A player takes the settlers beyond those the town's posts want, at no price; a computer house's purchase of
// settlers is refused before anything changes.
TEST_F(KonvoiTradeTest, SettlersForAPlayer)
{
    CStadt& town = AddTown();
    town.stock.amount[SIEDLER] = 9500;
    town.workersWanted = 4;
    CHaendler& player = AddPlayer(500);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(player.ownIndex), {SCHIFF_FLEUTE});
    // The 9500 in stock count as 9 whole settlers. Less the 4 wanted this leaves 5, so the 8000
    // asked are cut to 5000, and the odd 500 stays in the town.
    EXPECT_EQ(k.BuyGoods(SIEDLER, 8000), 5000) << "9 settlers, 4 of them wanted";
    EXPECT_EQ(town.stock.amount[SIEDLER], 4500);
    EXPECT_EQ(k.cargo[SIEDLER], 5000);
    EXPECT_EQ(player.money, 500);
    // Of the 4500 left, 4 whole settlers face 10 wanted. The difference is negative and has to
    // count as none to spare.
    town.workersWanted = 10;
    EXPECT_EQ(k.BuyGoods(SIEDLER, 1000), 0) << "none to spare";

    // A computer house takes what the town offers beyond its mood's wish and its posts' want.
    CHaendler& house = AddComputerHouse(500);
    CKonvoi& c = AddConvoy(0, static_cast<std::uint8_t>(house.ownIndex), {SCHIFF_FLEUTE}, CONVOY_AI_TRADER);
    // The stock is set afresh so that the earlier purchase does not affect the sum. The 50000
    // asked below lie far above the 10 settlers on offer, so the town's own needs set the limit.
    town.stock.amount[SIEDLER] = 20000;
    town.moodLevel = 4;
    town.workersWanted = 6;
    EXPECT_EQ(c.BuyGoods(SIEDLER, 50000), 10000) << "20 - 4 x 4 / 4 - 6";
    EXPECT_EQ(town.stock.amount[SIEDLER], 10000);
    EXPECT_EQ(house.money, 500) << "settlers cost nothing";
}

// Settlers a trader brings join the town's people as far as it has room; unowned convoys stock the town.
TEST_F(KonvoiTradeTest, SellingSettlersByTheTownsRoom)
{
    // The town's room depends on its people and on the settlers already in stock, and the test
    // drives it from positive to negative by changing the stock alone.
    CStadt& town = AddTown();
    town.population = 500;
    CHaendler& player = AddPlayer(0);
    town.ownerTrader = static_cast<std::uint8_t>(player.ownIndex);
    town.stock.amount[SIEDLER] = 150000;
    town.moodLevel = 3;
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(player.ownIndex), {SCHIFF_FLEUTE});
    k.cargo[SIEDLER] = 80000;
    // Room: max(200, (0 + 500) / 10) - 150 = 50 settlers.
    EXPECT_EQ(k.SellGoods(SIEDLER, 80000, false), 30000);
    // The 50 settlers with room become 50 people, one for each 1000 of cargo. The other 30000 stay
    // on board and are the return value.
    EXPECT_EQ(town.population, 550);
    EXPECT_EQ(town.stock.amount[SIEDLER], 150000) << "they join the people, not the stock";
    EXPECT_EQ(player.money, 0) << "no bonus below mood level 4";

    // With 250 settlers in stock the room is 200 - 250 = -50. It must count as zero, or the sale
    // would take people out of the town.
    town.stock.amount[SIEDLER] = 250000;
    EXPECT_EQ(k.SellGoods(SIEDLER, 30000, false), 30000) << "no room: nothing moves";

    // A convoy without an owner is not held to the town's room: its 4000 go into the stock
    // although the town is already over its limit.
    CKonvoi& free = AddConvoy(0, 255, {SCHIFF_FLEUTE}, CONVOY_TRANSPORT);
    free.cargo[SIEDLER] = 4000;
    EXPECT_EQ(free.SellGoods(SIEDLER, 4000, false), 0);
    EXPECT_EQ(town.stock.amount[SIEDLER], 254000);
    EXPECT_EQ(town.population, 550);
}

// With town 255 there is no market to look up, so each trade call must return before it touches a
// town's data.
TEST_F(KonvoiTradeTest, AConvoyAtSeaDoesNotTrade)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(1000);
    town.stock.amount[GETREIDE] = 5000;
    CKonvoi& k = AddConvoy(255, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});
    k.cargo[GETREIDE] = 3000;
    EXPECT_EQ(k.BuyGoods(GETREIDE, 1000), 0);
    // Here 0 does not mean that all was sold, as it would in a town: the convoy still has its
    // cargo. A caller must know that the convoy is in a town before it reads the result as a
    // remainder.
    EXPECT_EQ(k.SellGoods(GETREIDE, 1000, false), 0);
    EXPECT_EQ(k.BuyWeapons(0, 1), 0);
    // SellWeapons answers -1 when no sale is possible, since 0 would read as no weapons left.
    EXPECT_EQ(k.SellWeapons(0, 1), -1);
    EXPECT_EQ(h.money, 1000);
    EXPECT_EQ(town.stock.amount[GETREIDE], 5000);
}

TEST_F(KonvoiTradeTest, CaptainLearnsFromTheFirstTradeAfterEnteringTown)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(1000);
    town.stock.amount[GETREIDE] = 10000;
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_FLEUTE});
    const std::uint16_t c = World::AddCaptain();
    // Captain and convoy point at each other, and a test that writes the fields directly has to
    // set both sides.
    World::GetCaptain(c)->place = k.index;
    k.captain = c;
    // The flag works once per visit: the first trade gives the captain his point and clears it, so
    // the second purchase adds nothing. Splitting a deal into many small ones therefore earns no
    // extra experience.
    k.enteredTown = true;
    k.BuyGoods(GETREIDE, 1000);
    k.BuyGoods(GETREIDE, 1000);
    EXPECT_EQ(World::GetCaptain(c)->tradeExperience, 1);
    EXPECT_FALSE(k.enteredTown);
}

// Each row lets one limit decide: the step of ten for shot, the gun ports, the town's stock, or
// the range of weapon kinds, which ends at 5.
TEST_F(KonvoiTradeTest, WeaponTrade)
{
    struct Case
    {
        const char* what;
        std::uint32_t kind;
        std::int32_t townStock;
        std::int32_t asked;
        std::int32_t bought;
    };
    // A Pinasse has 8 gun ports; population 600 wants 10 steps of each kind.
    const Case cases[] = {
        {"shot in tens", 2, 100, 25, 20},
        {"fewer than ten shot", 2, 100, 5, 0},
        {"cannons capped by the gun ports", 5, 50, 20, 8},
        {"cut to the town's stock", 0, 3, 10, 3},
        {"kind 6", 6, 0, 10, 0},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        town.population = 600;
        CHaendler& h = AddPlayer(100000);
        // Kind 6 tests the refusal of an unknown kind, so the setup must not write to the town's
        // weapon array with it.
        if (c.kind < 6)
            town.weapons[c.kind] = c.townStock;
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
        // The price has to be taken before the purchase, because it depends on the town's stock,
        // which the purchase lowers. It comes from the game's own function, so this test checks
        // that the right sum is charged, while the next one works a price by hand.
        const std::int32_t price =
            c.bought > 0 ? CStadt::GetWeaponBuyPrice(0, static_cast<std::uint8_t>(c.kind), c.bought) : 0;
        EXPECT_EQ(k.BuyWeapons(c.kind, c.asked), c.bought) << c.what;
        EXPECT_EQ(k.GetWeaponCount(c.kind), c.bought) << c.what;
        EXPECT_EQ(h.money, 100000 - price) << c.what;
    }
}

TEST_F(KonvoiTradeTest, ShotPriceInSteps)
{
    CStadt& town = AddTown();
    town.population = 600;
    town.weapons[2] = 100;
    CHaendler& h = AddPlayer(1000);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    // 10 steps against a need of 10: factor 1.0 at the stock, slope -0.1 a step; steps 8 to 10 at 1.1 x 4 each.
    EXPECT_EQ(k.BuyWeapons(2, 20), 20);
    // Two steps of ten at 4.4 gold each make 8.8, which is charged as 9.
    EXPECT_EQ(h.money, 1000 - 9);
    EXPECT_EQ(town.weapons[2], 80);
}

TEST_F(KonvoiTradeTest, CannonsAreMountedAndSoldFromTheShips)
{
    CStadt& town = AddTown();
    town.population = 600;
    town.weapons[5] = 50;
    CHaendler& h = AddPlayer(100000);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    // Eight is the Pinasse's number of gun ports. The checks below build on it, so the test stops
    // here if the purchase goes wrong.
    ASSERT_EQ(k.BuyWeapons(5, 20), 8);
    CSchiff& ship = *World::GetSchiff(k.firstShip);
    EXPECT_EQ(ship.cannons, 8);
    // Bought cannons go straight to free ports, so none stay spare. Each adds 1000 to the load,
    // whether it is mounted or not.
    EXPECT_EQ(k.spareCannons, 0);
    EXPECT_EQ(k.load, 8000);
    EXPECT_EQ(k.BuyWeapons(5, 1), 0) << "no free gun port";
    // Like SellGoods, this returns what is left: 8 - 3 = 5. With no spare cannons the three are
    // taken off the ship, and the town ends at 50 - 8 + 3 = 45.
    EXPECT_EQ(k.SellWeapons(5, 3), 5);
    EXPECT_EQ(ship.cannons, 5);
    EXPECT_EQ(k.load, 5000);
    EXPECT_EQ(town.weapons[5], 45);
    EXPECT_EQ(k.SellWeapons(6, 3), -1);
}

TEST_F(KonvoiTradeTest, TransferBetweenConvoysOfOneOwner)
{
    AddTown();
    // The second town gives the convoy inTown a valid place that differs from the others.
    AddTown();
    CHaendler& h = AddPlayer(0);
    CHaendler& other = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& a = AddConvoy(255, owner, {SCHIFF_FLEUTE});
    CKonvoi& b = AddConvoy(255, owner, {SCHIFF_FLEUTE});
    CKonvoi& inTown = AddConvoy(1, owner, {SCHIFF_FLEUTE});
    CKonvoi& foreign = AddConvoy(255, static_cast<std::uint8_t>(other.ownIndex), {SCHIFF_FLEUTE});
    a.AddCargoWithValue(GETREIDE, 4000, 400);
    // Both at sea: both towns are 255.
    EXPECT_EQ(a.TransferGoods(b.index, GETREIDE, 1500), 1500);
    EXPECT_EQ(b.cargo[GETREIDE], 1500);
    // The value travels with the goods: 1500 at 6553 / 65536 gold a thousandth is 149 (integer part), 99 a unit
    // against the giver's 100.
    EXPECT_EQ(a.GetUnitPrice(GETREIDE), 100);
    // The receiver's average is worked anew from whole gold: 149 / 1500 x 65536 truncates to 6509,
    // and 6509 x 1000 / 65536 is 99.3, shown as 99.
    EXPECT_EQ(b.GetUnitPrice(GETREIDE), 99);
    EXPECT_EQ(a.TransferGoods(inTown.index, GETREIDE, 1000), 0) << "another town";
    EXPECT_EQ(a.TransferGoods(foreign.index, GETREIDE, 1000), 0) << "another owner";
    EXPECT_EQ(a.TransferGoods(b.index, GETREIDE, -5), 0);
    // The table size is the first index past the end, so it must be refused before the convoy is
    // looked up.
    EXPECT_EQ(a.TransferGoods(World::GetKonvoiTableSize(), GETREIDE, 1000), 0);
    // Only the first transfer counted: 4000 - 1500. Transfers are not bound to whole units, unlike
    // trade with a town.
    EXPECT_EQ(a.cargo[GETREIDE], 2500);
}

// ---- Ships and crew

TEST_F(KonvoiTradeTest, TheEleventhShipIsRefused)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    CKonvoi& k = AddConvoy(0, owner,
                           {SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE,
                            SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE});
    ASSERT_EQ(k.shipCount, 10);
    const std::uint16_t eleventh = AddShip(0, owner, SCHIFF_BRIGG);
    // AddSchiff reports nothing back here, so the refusal has to be read from the convoy and the
    // ship. The ship's owner and town both match, which leaves the limit of ten as the reason.
    k.AddSchiff(eleventh);
    EXPECT_EQ(k.shipCount, 10);
    EXPECT_FALSE(k.HasShip(eleventh));
    EXPECT_EQ(World::GetStadt(0)->firstShip, eleventh) << "the ship stays idle in the town";
    EXPECT_EQ(k.capacity, 10u * 25 * 2000);
    EXPECT_EQ(k.cannonSlots, 80);
}

// In a town a ship of another owner is turned away, while at sea the same mismatch is accepted and
// the ship joins the chain.
TEST_F(KonvoiTradeTest, AddSchiffComparesOwnersOnlyInTown)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CHaendler& other = AddPlayer(0);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    const auto stranger = static_cast<std::uint8_t>(other.ownIndex);
    CKonvoi& inTown = AddConvoy(0, owner, {SCHIFF_PINASSE});
    const std::uint16_t foreignShip = AddShip(0, stranger, SCHIFF_BRIGG);
    inTown.AddSchiff(foreignShip);
    EXPECT_FALSE(inTown.HasShip(foreignShip));

    CKonvoi& atSea = AddConvoy(255, owner, {SCHIFF_PINASSE});
    const std::uint16_t seaShip = AddShip(255, stranger, SCHIFF_BRIGG);
    atSea.AddSchiff(seaShip);
    EXPECT_TRUE(atSea.HasShip(seaShip));
    EXPECT_EQ(atSea.shipCount, 2);
    EXPECT_EQ(World::GetSchiff(seaShip)->convoy, atSea.index);

    const std::uint16_t inRepair = AddShip(0, owner, SCHIFF_BRIGG);
    // Owner and town match this time, so the state alone keeps the ship out.
    World::GetSchiff(inRepair)->state = 3;
    inTown.AddSchiff(inRepair);
    EXPECT_FALSE(inTown.HasShip(inRepair));
}

TEST_F(KonvoiTradeTest, RecalcCapacitySumsTheShips)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG, SCHIFF_FREGATTE});
    // Hull points are 16.16 fixed point, so 50 is written as 50 << 16.
    World::GetSchiff(k.firstShip)->hull = 50 << 16; // the Brigg at half its hull
    k.spareCannons = 3;
    k.spareCrew = 7;
    k.cargo[1] = 1234;
    // The totals are rebuilt from the ships plus the spare crew and cannons. Direct writes to
    // those fields, as above, leave the totals stale until this call.
    k.RecalcCapacity();
    EXPECT_EQ(k.shipCount, 2);
    EXPECT_EQ(k.capacity, (40u + 90u) * 2000);
    EXPECT_EQ(k.cannonSlots, 16 + 28);
    EXPECT_EQ(k.crew, 7);
    EXPECT_EQ(k.weapons[5], 3);
    EXPECT_EQ(k.flagshipType, SCHIFF_FREGATTE);
    // The condition is the share of all hull points together: (50 + 100) / 200 is 75 percent.
    EXPECT_EQ(k.condition, 75) << "150 of 200 hull points";
    // Spare cannons weigh as much as mounted ones, 1000 each.
    EXPECT_EQ(k.load, 1234 + 3000);
}

TEST_F(KonvoiTradeTest, CannonDistributionServesFullCannonShipsFirst)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_PINASSE});
    CSchiff& first = *World::GetSchiff(k.firstShip);
    CSchiff& second = *World::GetSchiff(first.next);
    // The flag is set on the later ship in the chain, so the result shows that it outranks chain
    // order.
    second.fullCannons = true;
    k.spareCannons = 10;
    // UpdateShipStats pools mounted and spare cannons and shares them out again. The flagged ship
    // fills its 8 ports first, and the first ship gets the other 2.
    k.UpdateShipStats();
    EXPECT_EQ(second.cannons, 8);
    EXPECT_EQ(first.cannons, 2);
    EXPECT_EQ(k.spareCannons, 0);
    EXPECT_EQ(k.weapons[5], 10);

    // Fewer than the full ship's ports: it takes them all, the other none.
    k.spareCannons = static_cast<std::int16_t>(-4);
    // A negative spare count is a debt against the mounted cannons: 8 + 2 - 4 leaves 6 to share,
    // and the unflagged ship loses its own first.
    k.UpdateShipStats();
    EXPECT_EQ(second.cannons, 6);
    EXPECT_EQ(first.cannons, 0);
    EXPECT_EQ(k.weapons[5], 6);

    // More than all ports: the rest stays spare.
    k.spareCannons = 14;
    // The pool is now 6 + 14 = 20. Both ships fill their 8 ports and 4 cannons remain.
    k.UpdateShipStats();
    EXPECT_EQ(second.cannons, 8);
    EXPECT_EQ(first.cannons, 8);
    EXPECT_EQ(k.spareCannons, 4);
}

TEST_F(KonvoiTradeTest, CrewDistribution)
{
    AddTown();
    CHaendler& human = AddPlayer(0);
    CHaendler& ai = AddComputerHouse(0);
    struct Case
    {
        const char* what;
        bool humanOwner;
        std::int16_t sailors;
        bool fullCrewOnLast;
        std::uint8_t crews[3];
        std::int16_t spare;
        std::uint16_t total;
        // Rows that leave this out get these three ships, and the last row overrides them. It has
        // to stay the last member for the shorter rows to work.
        std::vector<std::uint8_t> types = {SCHIFF_PINASSE, SCHIFF_SCHALUPPE, SCHIFF_LINIENSCHIFF};
    };
    // Unless a row says otherwise: Pinasse (4-30), Schaluppe (6-40), Linienschiff (14-200) in chain order;
    // minimum 24, maximum 270.
    const Case cases[] = {
        // 15 / 3 = 5 capped at 4, 11 / 2 = 5, the last the remaining 6.
        {"below the minimum, human", true, 15, false, {4, 5, 6}, 0, 15},
        {"below the minimum, AI", false, 15, false, {4, 6, 14}, 0, 24},
        {"exactly the minimum", true, 24, false, {4, 6, 14}, 0, 24},
        // 124 over T = 24: each ship min + ceil(spread x 100 / 246): 4 + 11, 6 + 14, 14 + 76 (capped by what is left).
        {"between minimum and maximum", true, 124, false, {15, 20, 89}, 0, 124},
        {"everything full", true, 300, false, {30, 40, 200}, 30, 300},
        // T = 4 + 6 + 200: the full-crew ship gets min + ceil(186 x 76 / 186) on top of the others' minimums.
        {"full-crew ship first", true, 100, true, {4, 6, 90}, 0, 100},
        // One over the minimum: each takes min + ceil(spread / 246) = 5, 7, 15 in turn, at most what is left.
        {"shares in chain order, the last what is left", true, 25, false, {5, 7, 13}, 0, 25},
        // Three Pinassen (4-30), 13 sailors: each 4 + ceil(26 x 1 / 78) = 5 while they last.
        {"three Pinassen", true, 13, false, {5, 5, 3}, 0, 13, {SCHIFF_PINASSE, SCHIFF_PINASSE, SCHIFF_PINASSE}},
    };
    for (const Case& c : cases)
    {
        // The world is not reset between rows, since that would remove the two traders made above.
        // Each row gets a new convoy in the same town instead.
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(c.humanOwner ? human.ownIndex : ai.ownIndex), {});
        // AddSchiff puts a ship at the head of the chain, so the types are added from last to
        // first to make ships[i] match crews[i]. The ships take the convoy's owner, or AddSchiff
        // would refuse them in a town.
        for (auto it = c.types.rbegin(); it != c.types.rend(); ++it)
            k.AddSchiff(AddShip(0, k.owner, *it));
        std::vector<CSchiff*> ships;
        for (std::uint16_t s = k.firstShip; s != 0xFFFF; s = World::GetSchiff(s)->next)
            ships.push_back(World::GetSchiff(s));
        // The code below indexes three ships, so a shorter chain must end the test first.
        ASSERT_EQ(ships.size(), 3u);
        ships[2]->fullCrew = c.fullCrewOnLast;
        k.spareCrew = c.sailors;
        // The sharing happens here. In the row with 124 sailors the first two ships take 15 and
        // 20, and the third is due 14 + 76 = 90 but gets the 89 left. A computer house short of
        // sailors is raised to the minimum, from 15 to 24.
        k.UpdateShipStats();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ships[i]->crew, c.crews[i]) << c.what << " ship " << i;
        EXPECT_EQ(k.spareCrew, c.spare) << c.what;
        EXPECT_EQ(k.crew, c.total) << c.what;
    }
}

TEST_F(KonvoiTradeTest, HandWeaponsGoOnePerSailor)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_SCHALUPPE});
    CSchiff& first = *World::GetSchiff(k.firstShip);
    CSchiff& second = *World::GetSchiff(first.next);
    k.spareCrew = 20; // 10 and 10
    // 15 weapons for 150 gold give an average of 10 each, which the sharing must not change.
    k.AddWeaponsWithValue(0, 15, 150);
    k.UpdateShipStats();
    EXPECT_EQ(first.crew + second.crew, 20);
    EXPECT_EQ(first.weaponUnits + second.weaponUnits, 15);
    EXPECT_EQ(k.weapons[0], 15);
    // The value is 16.16 with a half, 32768, added, so that dropping the fraction later rounds to
    // the nearest gold.
    EXPECT_EQ(k.GetWeaponUnitValue(0), (10u << 16) + 32768u) << "the average survives the sharing";
    k.AddWeapons(0, 100);
    k.UpdateShipStats();
    EXPECT_EQ(first.weaponUnits, first.crew);
    EXPECT_EQ(second.weaponUnits, second.crew);
    // The convoy's count includes what the ships hold: 15 + 100 = 115, of which 20 are with the 20
    // sailors and 95 are left over.
    EXPECT_EQ(k.weapons[0], 115);
}

TEST_F(KonvoiTradeTest, BalanceAndHireCrew)
{
    CStadt& town = AddTown();
    town.sailors = 50;
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_SCHALUPPE});
    CSchiff& first = *World::GetSchiff(k.firstShip);
    CSchiff& second = *World::GetSchiff(first.next);
    first.crew = 0;
    second.crew = 12;
    // The Pinasse needs 4 sailors and has none. The Schaluppe gives up exactly those 4 and keeps
    // 8, still above its own minimum of 6.
    EXPECT_TRUE(k.BalanceCrew());
    EXPECT_EQ(first.crew, 4);
    EXPECT_EQ(second.crew, 8);
    // Crews were written straight to the ships, so the convoy's total has to be rebuilt before
    // HireCrew can work out the free places from it.
    k.RecalcCapacity();
    // Room for 70 - 12; the town offers 50.
    k.HireCrew(100);
    // Hiring takes the smallest of 100 asked, 58 places and 50 in town. The new men wait as spare
    // crew until UpdateShipStats sends them to the ships.
    EXPECT_EQ(k.spareCrew, 50);
    EXPECT_EQ(town.sailors, 0);
    k.UpdateShipStats();
    EXPECT_EQ(k.crew, 62);
    k.HireCrew(100);
    EXPECT_EQ(k.spareCrew, 0) << "nobody left to hire";
}

TEST_F(KonvoiTradeTest, CanBoardNeedsWeaponsAndSpareSailors)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    // Four is the Pinasse's minimum, so the ship can spare nobody to board.
    World::GetSchiff(k.firstShip)->crew = 4;
    EXPECT_FALSE(k.CanBoard());
    k.weapons[1] = 1;
    EXPECT_FALSE(k.CanBoard()) << "no sailor above the minimum";
    k.spareCrew = 1;
    EXPECT_TRUE(k.CanBoard());
}

TEST_F(KonvoiTradeTest, EquipShotFromTimeIndexAndDay)
{
    AddTown();
    // Five convoys come first so that the tested one has index 5 and its index visibly affects the
    // result.
    for (int i = 0; i < 5; ++i)
        AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    CKonvoi& k = AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    ASSERT_EQ(k.index, 5);
    World::SetGameTime(0x23);
    k.weapons[5] = 10;
    k.EquipShot();
    // The low four bits of the time give 3, so (3 + 6) x 10 / 4 = 22 in whole numbers. The next
    // kind adds the index, 0x23 + 5 = 0x28, whose low bits are 8, which gives 35.
    EXPECT_EQ(k.weapons[2], (3 + 6) * 10 / 4);
    EXPECT_EQ(k.weapons[3], ((0x28 & 15) + 6) * 10 / 4);
    EXPECT_EQ(k.weapons[4], ((World::GetDay() & 15) + 6) * 10 / 4);
}

TEST_F(KonvoiTradeTest, RemovingTheLastShipSendsTheCaptainToTheTavern)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_BRIGG});
    // The index is copied because removing the last ship frees the convoy, and k must not be read
    // after that.
    const std::uint16_t index = k.index;
    const std::uint16_t c = World::AddCaptain();
    World::GetCaptain(c)->place = index;
    k.captain = c;
    const std::uint16_t first = k.firstShip;
    // The second ship's index is read now, since removing the first puts it into the town's chain
    // and changes its next link.
    const std::uint16_t second = World::GetSchiff(first)->next;
    World::GetSchiff(first)->crew = 9;

    k.RemoveSchiff(first);
    EXPECT_FALSE(World::IsKonvoiFree(index));
    // The crew does not leave with the ship but stays with the convoy as spare sailors.
    EXPECT_EQ(k.spareCrew, 9);
    EXPECT_EQ(World::GetSchiff(first)->convoy, 0xFFFF);
    EXPECT_EQ(town.firstShip, first);
    EXPECT_EQ(k.shipCount, 1);

    k.RemoveSchiff(second);
    EXPECT_TRUE(World::IsKonvoiFree(index));
    EXPECT_EQ(town.firstCaptain, c);
    // On board, the place is the bare convoy index. In the tavern of town 0 it is 0x8000, so the
    // two cannot be confused.
    EXPECT_EQ(World::GetCaptain(c)->place, 0x8000);
    EXPECT_EQ(town.firstShip, second);
}

TEST_F(KonvoiTradeTest, AddCaptainFromTheTavernSwapsWithTheOldOne)
{
    CStadt& town = AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE});
    const std::uint16_t old = World::AddCaptain();
    World::GetCaptain(old)->SetConvoy(k.index);
    k.captain = old;
    const std::uint16_t hired = World::AddCaptain();
    World::GetCaptain(hired)->SetTown(0);
    // The hired man must be linked into the town's chain by hand, as the swap takes him out of it
    // and puts the old captain in.
    town.firstCaptain = hired;

    k.AddCaptain(hired);
    EXPECT_EQ(k.captain, hired);
    EXPECT_EQ(World::GetCaptain(hired)->GetConvoy(), k.index);
    EXPECT_EQ(town.firstCaptain, old);
    EXPECT_EQ(World::GetCaptain(old)->GetTown(), 0);
    // The old captain is now alone in the tavern, so his link must not lead on to the man who has
    // just left.
    EXPECT_EQ(World::GetCaptain(old)->next, 0xFFFF);

    k.AddCaptain(World::GetCaptainTableSize());
    EXPECT_EQ(k.captain, hired) << "no such captain";
}

TEST_F(KonvoiTradeTest, NationAndFlags)
{
    AddTown();
    CHaendler& h = AddComputerHouse(0);
    h.homeNation = 2;
    h.settingC = 7;
    CKonvoi& k = AddConvoy(255, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE}, CONVOY_AI_TRADER);
    // The flag differs from the owner's home nation to show that an owned convoy's nation comes
    // from the trader.
    k.flagNation = 9;
    EXPECT_EQ(k.GetNation(), 2);
    EXPECT_EQ(k.GetOwnerFlag(), 7);
    CKonvoi& pirate = AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_PIRATE);
    EXPECT_EQ(pirate.GetNation(), 4);
    EXPECT_EQ(pirate.GetOwnerFlag(), 8);
    CKonvoi& transport = AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    transport.SetFlagNation(9);
    // The setter does not store 9 as given: it reads back as 4. Above, the field was written
    // directly and so bypassed this.
    EXPECT_EQ(transport.flagNation, 4);
    pirate.SetFlagNation(1);
    EXPECT_EQ(pirate.flagNation, 4) << "pirates keep their flag";
    EXPECT_EQ(transport.GetKindArgument(), transport.kindArgument);
    EXPECT_EQ(pirate.GetKindArgument(), 255);
}
// Notice 25 refuses departure and carries the reasons as bits: 1 repair, 4 sailors, 64 wares, 128
// cannons. Notice 52 only warns, and the convoy may still sail.
TEST_F(KonvoiTradeTest, CheckReadyToSail)
{
    struct Case
    {
        const char* what;
        std::uint8_t state;
        std::int16_t sailors;
        std::int32_t hullOfFirst; // hull points of 100
        std::int16_t spareCannons;
        std::int32_t cargo;
        bool ready;
        std::uint8_t notice; // 0: none
        std::uint32_t bits;
    };
    // Pinasse (4-30, 8 ports, 50000) and Brigg (6-50, 16 ports, 80000).
    const Case cases[] = {
        {"all well", WARTEND, 20, 100, 0, 0, true, 0, 0},
        {"one damaged hull only warns", WARTEND, 20, 19, 0, 0, true, 52, 0},
        {"too few sailors", WARTEND, 5, 100, 0, 0, false, 25, 4},
        {"in repair", REPAIRS, 20, 100, 0, 0, false, 25, 1},
        {"cannons without ports", WARTEND, 20, 100, 30, 0, false, 25, 128},
        {"wares do not fit", WARTEND, 20, 100, 0, 130001, false, 25, 64},
        {"at sea nothing is checked", AUF_SEE, 0, 10, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        RecordingNetGame net;
        SetNetGame(&net);
        AddTown();
        CHaendler& h = AddPlayer(0);
        net.SetLocalTraderIndex(h.ownIndex);
        CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_PINASSE, SCHIFF_BRIGG});
        k.spareCrew = c.sailors;
        k.UpdateShipStats();
        World::GetSchiff(k.firstShip)->hull = c.hullOfFirst << 16;
        // Spare cannons are set after UpdateShipStats, which would otherwise have mounted 24 of
        // the 30 on the ships.
        k.spareCannons = c.spareCannons;
        k.cargo[GETREIDE] = c.cargo;
        k.state = c.state;
        EXPECT_EQ(k.CheckReadyToSail(), c.ready) << c.what;
        if (c.notice == 0)
        {
            EXPECT_TRUE(net.notices.empty()) << c.what;
        }
        else
        {
            // The notice is read by index below, so an empty list must stop the test here.
            ASSERT_EQ(net.notices.size(), 1u) << c.what;
            EXPECT_EQ(net.notices[0].kind, c.notice) << c.what;
            EXPECT_EQ(net.notices[0].a, k.index) << c.what;
            EXPECT_EQ(net.notices[0].b, c.bits) << c.what;
        }
        // The recorder is a local object, so the global pointer to it has to be cleared before the
        // pass ends.
        SetNetGame(nullptr);
    }
}

TEST_F(KonvoiTradeTest, LifeboatForAShipwreckedTrader)
{
    RecordingNetGame net;
    SetNetGame(&net);
    AddTown();
    CHaendler& h = AddPlayer(900);
    net.SetLocalTraderIndex(h.ownIndex);
    // A convoy without ships at sea is the condition for the lifeboat. Cargo, weapons and crew are
    // filled in to show that they are lost along with the trader's 900 gold.
    CKonvoi& k = AddConvoy(255, static_cast<std::uint8_t>(h.ownIndex), {});
    k.cargo[3] = 4000;
    k.weapons[2] = 30;
    k.spareCrew = 12;
    EXPECT_TRUE(k.AddNewShip());
    EXPECT_EQ(World::GetSchiff(k.firstShip)->type, SCHIFF_RETTUNGSBOOT);
    EXPECT_NE(k.flags & KONVOI_FLAG_SHIPWRECKED, 0u);
    EXPECT_EQ(k.cargo[3], 0);
    EXPECT_EQ(k.weapons[2], 0);
    EXPECT_EQ(k.spareCrew, 0);
    EXPECT_EQ(h.money, 0);
    ASSERT_EQ(net.notices.size(), 1u);
    EXPECT_EQ(net.notices[0].kind, 31);
    EXPECT_FALSE(k.AddNewShip()) << "it has a ship now";
    SetNetGame(nullptr);
}

TEST_F(KonvoiTradeTest, BattleSides)
{
    RecordingNetGame net;
    SetNetGame(&net);
    AddTown();
    CHaendler& me = AddPlayer(0);
    CHaendler& other = AddPlayer(0);
    CHaendler& ai = AddComputerHouse(0);
    net.SetLocalTraderIndex(me.ownIndex);
    CKonvoi& mine = AddConvoy(255, static_cast<std::uint8_t>(me.ownIndex), {SCHIFF_PINASSE});
    CKonvoi& theirs = AddConvoy(255, static_cast<std::uint8_t>(other.ownIndex), {SCHIFF_PINASSE});
    CKonvoi& computer = AddConvoy(255, static_cast<std::uint8_t>(ai.ownIndex), {SCHIFF_PINASSE}, CONVOY_AI_TRADER);
    computer.flagNation = 6;
    CKonvoi& pirate = AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_PIRATE);
    CKonvoi& transport = AddConvoy(255, 255, {SCHIFF_PINASSE}, CONVOY_TRANSPORT);
    transport.flagNation = 3;
    // Both convoys belong to human players, so the local trader index alone decides which side is
    // 5 and which is 6.
    EXPECT_EQ(mine.GetBattleSide(), 5);
    EXPECT_EQ(theirs.GetBattleSide(), 6);
    // The flag nation 6 set above is not taken as the side of an owned convoy, while the ownerless
    // transport below does fight under its flag nation, 3.
    EXPECT_EQ(computer.GetBattleSide(), 2);
    EXPECT_EQ(pirate.GetBattleSide(), 4);
    EXPECT_EQ(transport.GetBattleSide(), 3);
    SetNetGame(nullptr);
}

TEST_F(KonvoiTradeTest, ReequipASingleShip)
{
    AddTown();
    CHaendler& h = AddPlayer(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(h.ownIndex), {SCHIFF_BRIGG});
    k.cargo[7] = 3000;
    // Old cargo is replaced, crew and cannons go to the Brigg's maximum, and shot comes to ten for
    // each of the 16 cannons.
    k.ReequipSingleShip(true);
    const CSchiff& ship = *World::GetSchiff(k.firstShip);
    EXPECT_EQ(ship.crew, 50);
    EXPECT_EQ(ship.cannons, 16);
    EXPECT_EQ(k.weapons[2], 160);
    EXPECT_EQ(k.weapons[5], 16);
    EXPECT_EQ(k.crew, 50);
    EXPECT_EQ(k.cargo[7], 0);
    EXPECT_EQ(k.cargo[0], 5000);
    EXPECT_EQ(k.cargo[4], 5000);
    // Two lots of 5000 in goods plus 16 cannons at 1000 each. The 160 shot add nothing to the
    // load.
    EXPECT_EQ(k.load, 10000 + 16000);
    // The value is 100 in 16.16 fixed point.
    EXPECT_EQ(k.morale, 0x640000);
}

TEST_F(KonvoiTradeTest, AnAIConvoyHiresUpToItsGuns)
{
    CStadt& town = AddTown();
    town.sailors = 40;
    CHaendler& ai = AddComputerHouse(0);
    CKonvoi& k = AddConvoy(0, static_cast<std::uint8_t>(ai.ownIndex), {SCHIFF_PINASSE, SCHIFF_BRIGG});
    CSchiff& pinasse = *World::GetSchiff(k.firstShip);
    CSchiff& brigg = *World::GetSchiff(pinasse.next);
    // Only the Brigg has cannons, so only it hires beyond its minimum, by two sailors a cannon: 20
    // for 10, within its 44 free places.
    brigg.cannons = 10;
    // 4 and 6 to the minimums, then the Brigg up to 6 + min(44, 20).
    EXPECT_TRUE(k.HireCrewForAI());
    EXPECT_EQ(pinasse.crew, 4);
    EXPECT_EQ(brigg.crew, 26);
    // The town gives 4 + 6 + 20 = 30 of its 40 sailors.
    EXPECT_EQ(town.sailors, 10);
    town.sailors = 2;
    // The Pinasse is 4 short and the town has 2, so the minimum cannot be reached and the call
    // reports failure.
    pinasse.crew = 0;
    EXPECT_FALSE(k.HireCrewForAI()) << "the town runs out before the minimum";
}
} // namespace
