// Town prices against values worked by hand from the staged curves: the factor at stock x falls from 2.2 to 1.8
// at t0, 1.0 at t1 and 0.8 at t2 when buying (2.1, 1.7, 1.0, 0.8 when selling), and one cargo unit at factor f
// costs about 10 f base. The curve constants are a few 1e-10 below their decimal values, far from any rounding
// edge in the cases below.
#include "StadtPreise.h"
#include "Haendler.h"
#include "Stadt.h"
#include "Ware.h"
#include "World.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using NWare::FISCH;
using NWare::GETREIDE;
using NWare::SIEDLER;
using NWare::TABAK;
using NWare::TUCH;
constexpr std::uint16_t NoTrader = 0xFFFF;

class StadtPreiseTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }

    static CStadt& AddTown()
    {
        auto* town = new CStadt;
        town->nation = 0;
        World::AddStadt(town);
        return *town;
    }
    static CHaendler& AddPlayer(std::int32_t reputation, std::uint8_t style)
    {
        CHaendler& h = *World::GetHaendler(World::AddHaendler());
        h.kind = HAENDLER_KIND_PLAYER;
        h.reputation[0] = FixedPoint16::FromInt(reputation);
        h.styleValue = style;
        return h;
    }
    static double ToDouble(const FixedPoint32& v) { return static_cast<double>(v.Raw()) / 4294967296.0; }
};

TEST_F(StadtPreiseTest, GoodsPricesOverTheStages)
{
    struct Case
    {
        const char* what;
        std::uint32_t ware;
        std::int32_t stock;
        std::int32_t amount;
        bool buying;
        std::int32_t expected;
    };
    const Case cases[] = {
        // Stage 0 over [500, 1000] averages 1.9, stage 1 over [1000, 1500] 1.6: 1750 x 0.01 x 8.
        {"buy 1000 at 1500", GETREIDE, 1500, 1000, true, 140},
        // Stage 1 over [1500, 2000] averages 1.175, stage 2 over [2000, 2500] 0.95: 1062.5 x 0.08.
        {"sell 1000 at 1500", GETREIDE, 1500, 1000, false, 85},
        // Below one unit in stock the town asks the top of the curve, 22 x base, whatever the amount.
        {"stock below 1000, 1 unit", TUCH, 500, 1000, true, 660},
        {"stock below 1000, 5 units", TUCH, 500, 5000, true, 660},
        // 800 beyond the stock at 2.2 (1760), stage 0 whole (2000), stage 1 over [1000, 1200] (344).
        {"buy beyond the stock", GETREIDE, 1200, 2000, true, 328},
        // Stock stays at or above t3 through the trade: flat 0.8 x 0.01 x base per stock unit.
        {"saturated sale", GETREIDE, 5000, 2000, false, 128},
        {"saturated sale of fish", FISCH, 4000, 1000, false, 160},
        {"saturated purchase", GETREIDE, 10000, 3000, true, 192},
        // [0, 3000]: 2000 + 1400 + 900.
        {"buy the whole curve", GETREIDE, 3000, 3000, true, 344},
        {"settlers are free", SIEDLER, 5000, 1000, true, 0},
        {"settlers fetch nothing", SIEDLER, 5000, 1000, false, 0},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        town.stock.amount[c.ware] = c.stock;
        const std::int32_t price = c.buying ? CStadt::GetGoodsBuyPrice(c.ware, 0, c.amount, NoTrader, 0)
                                            : CStadt::GetGoodsSellPrice(c.ware, 0, c.amount, NoTrader, 0);
        EXPECT_EQ(price, c.expected) << c.what;
    }
}

TEST_F(StadtPreiseTest, ReputationAndColonialSurcharges)
{
    struct Case
    {
        const char* what;
        bool player;
        std::int32_t reputation; // 41 and above is level 3, 31 level 2, 21 level 1
        std::uint8_t style;
        std::uint32_t rankPoints;
        bool colonial;
        std::uint32_t ware;
        std::int32_t buy;
        std::int32_t sell;
    };
    // GETREIDE at 1500 costs 140 and fetches 85 before the factor, TABAK 1400 and 850.
    const Case cases[] = {
        {"level 3 pays no surcharge", true, 45, 0, 0, false, GETREIDE, 140, 85},
        // 0.1 less 0.05 for style 0: 3277 in 16.16, 140 x 1.05 and 85 x 0.95.
        {"level 0, style 0", true, 0, 0, 0, false, GETREIDE, 147, 81},
        // The full 10 percent (6553): 153.998 and 76.5008.
        {"level 0, style 1", true, 0, 1, 0, false, GETREIDE, 154, 77},
        // 6553 - 4369 - 3276 is negative and counts as 0.
        {"level 2, style 0", true, 35, 0, 0, false, GETREIDE, 140, 85},
        // 6553 - 2184 = 4369: 140 x 1.0667 and 85 x 0.9333.
        {"level 1, style 2", true, 25, 2, 0, false, GETREIDE, 149, 79},
        // Colonial tobacco for nobody: 1 + 6553/65536.
        {"colonial, no trader", false, 0, 0, 0, true, TABAK, 1540, 935},
        // Rank 0: 0.1 x (1 + 1/1) = 13106; 1400 x 1.19998.
        {"colonial, rank 0", true, 45, 0, 0, true, TABAK, 1680, 1020},
        // Rank 9: 0.1 x (1 + 6553/65536) = 7208; 1400 x 1.10999.
        {"colonial, rank 9", true, 45, 0, 3500, true, TABAK, 1554, 943},
        {"colonial bit, ordinary ware", false, 0, 0, 0, true, GETREIDE, 140, 85},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        town.stock.amount[c.ware] = 1500;
        if (c.colonial)
            town.situation |= STADT_SITUATION_COLONIAL;
        std::uint16_t trader = NoTrader;
        if (c.player)
        {
            CHaendler& h = AddPlayer(c.reputation, c.style);
            h.rankPoints = FixedPoint16::FromInt(static_cast<std::int32_t>(c.rankPoints));
            trader = h.ownIndex;
        }
        EXPECT_EQ(CStadt::GetGoodsBuyPrice(c.ware, 0, 1000, trader, 0), c.buy) << c.what;
        EXPECT_EQ(CStadt::GetGoodsSellPrice(c.ware, 0, 1000, trader, 0), c.sell) << c.what;
    }
}

TEST_F(StadtPreiseTest, BargainingMovesBothWays)
{
    CStadt& town = AddTown();
    town.stock.amount[GETREIDE] = 1500;
    // 20 percent off the buying factor and on top of the selling one: 140 x 0.8 and 85 x 1.2.
    EXPECT_EQ(CStadt::GetGoodsBuyPrice(GETREIDE, 0, 1000, NoTrader, 20), 112);
    EXPECT_EQ(CStadt::GetGoodsSellPrice(GETREIDE, 0, 1000, NoTrader, 20), 102);
    // Only the low byte counts.
    EXPECT_EQ(CStadt::GetGoodsBuyPrice(GETREIDE, 0, 1000, NoTrader, 0x100 + 20), 112);
}

TEST_F(StadtPreiseTest, UnitPriceFollowsTheCurve)
{
    struct Case
    {
        std::int32_t level;
        bool buying;
        double factor;
    };
    const Case cases[] = {
        {0, true, 2.2},    {-1, true, 1.4}, // -1: the current stock of 1500
        {500, true, 2.0},  {1000, true, 1.8}, {1500, true, 1.4},   {2500, true, 0.9},
        {3500, true, 0.8}, {9000, true, 0.8}, {1500, false, 1.35}, {0, false, 2.1},
    };
    CStadt& town = AddTown();
    town.stock.amount[FISCH] = 1500;
    for (const Case& c : cases)
    {
        FixedPoint32 out;
        CStadt::GetUnitPrice(out, 0, FISCH, c.buying, NoTrader, c.level);
        // f x base x 0.01 with base 20.
        EXPECT_NEAR(ToDouble(out), c.factor * 0.2, 1e-6) << c.level << " " << c.buying;
    }
    FixedPoint32 settlers = FixedPoint32::FromInt(7);
    CStadt::GetUnitPrice(settlers, 0, SIEDLER, true, NoTrader, 100);
    EXPECT_EQ(settlers.Raw(), 0);
}

TEST_F(StadtPreiseTest, SellableAndBuyableAmounts)
{
    struct Case
    {
        const char* what;
        bool selling;
        std::int32_t stock;
        std::int16_t target;
        std::int32_t expected;
    };
    // GETREIDE: one unit at factor f is 80 f gold; the target is raised by 0.9 before the search.
    const Case cases[] = {
        // 5.9 / 80 is below the floor of 0.8: the town never pays less than that.
        {"target at the floor", true, 0, 5, 0x7FFFFFFF},
        // 200.9 / 80 is above 2.1, what the town pays at stock 0.
        {"target above the top", true, 0, 200, 0},
        // ft = 1.26125 lies in stage 1: 1000 + (1.7 - ft) / 0.7 x 1000 = 1626.79.
        {"stage 1 from an empty market", true, 0, 100, 1626},
        {"stage 1 less the stock", true, 500, 100, 1126},
        {"stock already past the point", true, 1700, 100, 0},
        // ft = 1.51125: the factor reaches it at stock 1360.94, so 3000 - 1000 - 360 can be bought.
        {"buy down to the target", false, 3000, 120, 1640},
        {"buy target below the floor", false, 3000, 5, 0},
        {"buy target above the top", false, 3000, 200, 3000},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        town.stock.amount[GETREIDE] = c.stock;
        const std::int32_t amount = c.selling ? CStadt::GetSellableAmount(c.target, GETREIDE, 0, 0xFF, 0)
                                              : CStadt::GetBuyableAmount(c.target, GETREIDE, 0, 0xFF, 0);
        EXPECT_EQ(amount, c.expected) << c.what;
    }
}

TEST_F(StadtPreiseTest, AffordableGoods)
{
    struct Case
    {
        const char* what;
        std::int32_t stock;
        std::int32_t requested;
        std::int32_t money;
        std::int32_t amount;
        std::int32_t price;
    };
    const Case cases[] = {
        // Flat 0.8 x 0.01 x 8 = 0.064 gold per thousandth: 5000 cost 320, 3906 are affordable, 3000 cost 192,
        // 4000 would cost 256.
        {"flat market", 10000, 5000, 250, 3000, 192},
        // 3000 cost 344; the shrink gives 1000 (72), the step up 2000 (184), 3000 is too dear.
        {"curved market", 3000, 3000, 200, 2000, 184},
        // 1000 cost 140; 100 gold cover 714, which is no whole unit.
        {"not one unit", 1500, 1000, 100, 0, 0},
        {"no money", 3000, 3000, 0, 0, 0},
        {"enough money", 3000, 3000, 1000, 3000, 344},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        town.stock.amount[GETREIDE] = c.stock;
        std::int32_t amount = c.requested;
        std::int32_t price = -1;
        CStadt::GetAffordableGoods(GETREIDE, 0, c.money, price, amount, NoTrader, 0);
        EXPECT_EQ(amount, c.amount) << c.what;
        EXPECT_EQ(price, c.price) << c.what;
        if (amount > 0)
        {
            EXPECT_EQ(CStadt::GetGoodsBuyPrice(GETREIDE, 0, amount, NoTrader, 0), price) << c.what;
        }
    }
}

TEST_F(StadtPreiseTest, WeaponPrices)
{
    struct Case
    {
        const char* what;
        std::uint8_t kind;
        std::uint16_t population;
        std::int32_t stock;
        std::int32_t pieces;
        bool buying;
        std::int32_t expected;
    };
    // Population 600 wants 10 steps of each kind.
    const Case cases[] = {
        // Nothing in stock: every piece at 2.0 x base.
        {"scarce, empty", 0, 600, 0, 3, true, 240},
        // 10 steps above the need are sold at the base price.
        {"plentiful, within the surplus", 0, 600, 20, 5, true, 200},
        // Surplus 400 plus 5 pieces on the line from 1.0 at 20 with slope -0.05: 1.125 x 5 x 40.
        {"plentiful, beyond the surplus", 0, 600, 20, 15, true, 625},
        // 25 shot are two steps of ten at 2.0 x 4.
        {"shot in tens", 2, 600, 0, 25, true, 16},
        {"town with plenty pays 0.6 base", 0, 600, 20, 3, false, 73},
        // v = 6, fe = 1.4, slope -0.1: (2 - 0.05 x 10) x 2 x 40 + 0.5, times 0.6.
        {"scarce town pays more", 0, 600, 4, 2, false, 72},
        // v = 13 goes past the need: 3 steps at base (120), 2 on the line up to 10 at 1.0 (88).
        {"sale beyond the need", 0, 600, 8, 5, false, 125},
        {"kind 6 buy", 6, 600, 0, 1, true, -1},
        {"kind 6 sell", 6, 600, 0, 1, false, -1},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& town = AddTown();
        town.population = c.population;
        if (c.kind < 6)
            town.weapons[c.kind] = c.stock;
        const std::int32_t price =
            c.buying ? CStadt::GetWeaponBuyPrice(0, c.kind, c.pieces) : CStadt::GetWeaponSellPrice(0, c.kind, c.pieces);
        EXPECT_EQ(price, c.expected) << c.what;
    }
    EXPECT_EQ(CStadt::GetWeaponBuyPrice(1, 0, 1), -1) << "town beyond the town count";
}

TEST_F(StadtPreiseTest, ShotBelowTenIsFree)
{
    for (std::uint8_t kind = 2; kind <= 4; ++kind)
    {
        for (std::uint16_t population : {0, 600, 6000})
        {
            for (std::int32_t stock : {0, 15, 500})
            {
                World::Reset();
                CStadt& town = AddTown();
                town.population = population;
                town.weapons[kind] = stock;
                for (std::int32_t pieces = 1; pieces <= 9; ++pieces)
                {
                    EXPECT_EQ(CStadt::GetWeaponBuyPrice(0, kind, pieces), 0);
                    EXPECT_EQ(CStadt::GetWeaponSellPrice(0, kind, pieces), 0);
                }
            }
        }
    }
}

TEST_F(StadtPreiseTest, AffordableWeaponsPriceMatchesAmount)
{
    CStadt& town = AddTown();
    town.population = 600;
    town.weapons[0] = 20;
    std::int32_t pieces = 15; // costs 625
    std::int32_t price = 0;
    // The shrink gives 12 (484); 13 would cost 529.
    CStadt::GetAffordableWeapons(0, 0, 500, pieces, price);
    EXPECT_EQ(pieces, 12);
    EXPECT_EQ(price, 484);
    EXPECT_EQ(CStadt::GetWeaponBuyPrice(0, 0, pieces), price);

    std::int32_t unchanged = 7;
    CStadt::GetAffordableWeapons(0, 6, 500, unchanged, price);
    EXPECT_EQ(unchanged, 7);
    EXPECT_EQ(price, 0);
    CStadt::GetAffordableWeapons(0, 0, 0, unchanged, price);
    EXPECT_EQ(unchanged, 0);
}

TEST_F(StadtPreiseTest, EvaluateTrade)
{
    struct Case
    {
        const char* what;
        std::int32_t sourceStock;
        std::int32_t largest;
        std::int32_t money;
        std::int32_t expected;
    };
    // Destination thresholds 10000..40000 and an empty market. From 20000 in the source, 18000 above its t1 fit
    // below the destination's t1; the meeting point adds (400 x 10000 - 8000 x 400) / 10400 = 76.
    const Case cases[] = {
        {"surplus and meeting point", 20000, 1000000, 100000, 18000},
        {"capped by the largest amount", 20000, 7500, 100000, 7000},
        {"never fewer than five units", 20000, 4999, 100000, 0},
        // 80 percent of t1 (1600) is not below 6000 - 5000.
        {"source too poor", 6000, 1000000, 100000, 0},
        {"no money", 20000, 1000000, 0, 0},
        // 18000 would cost 1160; the shrink gives 10000, flat at 0.064 below stock 16000 (640); 11000 cost 704.
        {"limited by money", 20000, 1000000, 700, 10000},
    };
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& source = AddTown();
        CStadt& destination = AddTown();
        source.stock.amount[GETREIDE] = c.sourceStock;
        destination.thresholds[GETREIDE] = {10000, 20000, 30000, 40000};
        CHaendler& h = *World::GetHaendler(World::AddHaendler());
        h.kind = HAENDLER_KIND_NATION_HOUSE;
        h.money = c.money;
        FixedPoint32 margin = FixedPoint32::FromInt(9);
        EXPECT_EQ(CStadt::EvaluateTrade(0, 1, GETREIDE, margin, 0, c.largest, h.ownIndex), c.expected) << c.what;
        if (c.expected == 18000)
        {
            // Destination factor 2.2 at its projected 0 and 1.16 at 18000: (2.2 + 1.16) / 2 - 1.
            EXPECT_NEAR(ToDouble(margin), 0.68, 1e-6);
        }
        if (c.expected == 0)
        {
            EXPECT_EQ(margin.Raw(), 0) << c.what;
        }
    }
}

TEST_F(StadtPreiseTest, EvaluateTradeReckonsEachTownsColonialFactorAsItsPricesDo)
{
    struct Case
    {
        std::uint32_t ware;
        bool colonialSource;
        bool colonialDestination;
    };
    // Colonial wares (10 to 14) cost a tenth more in a colonial town; other wares do not.
    const Case cases[] = {{GETREIDE, false, false}, {GETREIDE, true, true}, {10, false, false},
                          {10, true, false},        {10, false, true},      {10, true, true}};
    for (const Case& c : cases)
    {
        World::Reset();
        CStadt& source = AddTown();
        CStadt& destination = AddTown();
        source.stock.amount[c.ware] = 20000;
        destination.thresholds[c.ware] = {10000, 20000, 30000, 40000};
        // The reckoning finds 18076 before the money (the surplus and the meeting point, as above); just the money
        // for them at the plain factor, which a colonial source makes too little.
        constexpr std::int32_t reckoned = 18076;
        const std::int32_t money = CStadt::GetGoodsBuyPrice(c.ware, 0, reckoned, 0xFFFF, 0);
        if (c.colonialSource)
            source.situation |= STADT_SITUATION_COLONIAL;
        if (c.colonialDestination)
            destination.situation |= STADT_SITUATION_COLONIAL;
        CHaendler& h = *World::GetHaendler(World::AddHaendler());
        h.kind = HAENDLER_KIND_NATION_HOUSE;
        h.money = money;

        std::int32_t amount = reckoned;
        if (CStadt::GetGoodsBuyPrice(c.ware, 0, amount, 0xFFFF, 0) > money)
        {
            std::int32_t price = 0;
            CStadt::GetAffordableGoods(c.ware, 0, money, price, amount, 0xFFFF, 0);
        }
        amount -= amount % 1000;
        FixedPoint32 u1;
        FixedPoint32 u2;
        CStadt::GetUnitPrice(u1, 1, c.ware, true, 0xFFFF, 0);
        CStadt::GetUnitPrice(u2, 1, c.ware, true, 0xFFFF, amount);
        const std::int32_t base = WareBasePrice[c.ware];
        const FixedPoint32 f1 = FixedPoint32::DivInt(FixedPoint32::MulInt(u1, 100), base);
        const FixedPoint32 f2 = FixedPoint32::DivInt(FixedPoint32::MulInt(u2, 100), base);
        const FixedPoint32 expected = FixedPoint32::DivInt(f1 + f2, 2) - FixedPoint32::FromInt(1);

        const std::string what = "ware " + std::to_string(c.ware) + (c.colonialSource ? ", colonial source" : "") +
                                 (c.colonialDestination ? ", colonial destination" : "");
        EXPECT_EQ(amount < 18000, c.colonialSource && c.ware == 10) << what;
        FixedPoint32 margin;
        EXPECT_EQ(CStadt::EvaluateTrade(0, 1, c.ware, margin, 0, 1000000, h.ownIndex), amount) << what;
        EXPECT_EQ(margin.Raw(), expected.Raw()) << what;
    }
}

TEST_F(StadtPreiseTest, EvaluateTradeCountsTheDestinationsDays)
{
    CStadt& source = AddTown();
    CStadt& destination = AddTown();
    source.stock.amount[GETREIDE] = 20000;
    destination.thresholds[GETREIDE] = {10000, 20000, 30000, 40000};
    // Projected: 4000 under way + 2000 in stock - (500 use - 200 output + 300 people) x 5 days = 3000.
    destination.incoming[GETREIDE] = 4000;
    destination.stock.amount[GETREIDE] = 2000;
    destination.stock.dailyUse[GETREIDE] = 500;
    destination.stock.dailyOutput[GETREIDE] = 200;
    destination.popConsumption[GETREIDE] = 300;
    CHaendler& h = *World::GetHaendler(World::AddHaendler());
    h.kind = HAENDLER_KIND_NATION_HOUSE;
    h.money = 100000;
    FixedPoint32 margin;
    // 20000 - 3000 = 17000 < 18000: the surplus fills the destination up to its t1.
    EXPECT_EQ(CStadt::EvaluateTrade(0, 1, GETREIDE, margin, 5, 1000000, h.ownIndex), 17000);
    // Factor 2.2 - 0.4 x 0.3 = 2.08 at 3000 and 1.8 - 0.8 x 1.0 = 1.0 at 20000.
    EXPECT_NEAR(ToDouble(margin), (2.08 + 1.0) / 2 - 1, 1e-6);
}
TEST_F(StadtPreiseTest, StockClass)
{
    struct Case
    {
        std::uint32_t ware;
        std::int32_t stock;
        std::uint8_t expected;
    };
    // Default thresholds 1000 and 2000: scarce below t0, plentiful above t1.
    const Case cases[] = {{GETREIDE, 0, 0},    {GETREIDE, 999, 0}, {GETREIDE, 1000, 1}, {GETREIDE, 2000, 1},
                          {GETREIDE, 2001, 2}, {SIEDLER, 0, 1},    {25, 0, 1}};
    CStadt& town = AddTown();
    for (const Case& c : cases)
    {
        if (c.ware < 20)
            town.stock.amount[c.ware] = c.stock;
        EXPECT_EQ(town.GetStockClass(c.ware), c.expected) << c.ware << " " << c.stock;
    }
}
} // namespace
