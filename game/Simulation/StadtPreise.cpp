// What a town asks and pays for goods and weapons. Prices follow a piecewise-linear curve over the town's stock,
// cut into stages by the ware's four thresholds; the price of an amount is the integral of that curve over the
// stock range the trade crosses. Everything is 32.32 fixed point so that every machine gets the same gold.
#include "StadtPreise.h"
#include "Haendler.h"
#include "Stadt.h"
#include "World.h"

#include <array>

namespace
{
using F32 = FixedPoint32;

constexpr std::int64_t PriceWhole = std::int64_t{1} << 32;

// Adds a fraction given in units of 1/2^32 to a whole number, so Raw(1, 0xCCCCCCCC) is 1.8 less a
// tiny remainder. Curve points written this way are exact bit patterns and do not depend on how a
// machine rounds a decimal literal.
constexpr F32 Raw(std::int64_t whole, std::uint32_t fraction)
{
    return F32::FromRaw(whole * PriceWhole + fraction);
}

// 0.01 cut off at the last bit, not rounded. It turns curve sums over single stock units into
// hundreds, because the base prices are gold per 100 units.
const F32 Hundredth = F32::FromRaw(0x028F5C28);
const F32 Half = F32::FromRaw(0x80000000LL);
// 0.6 cut off at the last bit: the share of the weapon curve that a town pays when it is the
// buyer.
const F32 WeaponSaleScale = F32::FromRaw(0x99999999LL);
const F32 PriceOne = F32::FromInt(1);
const F32 PriceTwo = F32::FromInt(2);

// Rounds a final price to gold.
std::int32_t ToGold(const F32& price)
{
    return (price + Half).ToInt();
}

CStadt* PriceTownAt(std::uint32_t town)
{
    // The bound is tested on the full 32-bit number before the narrowing cast, so an index out of
    // range gives null and does not wrap round to a low town.
    return town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

CHaendler* PriceTraderAt(std::uint32_t trader)
{
    // Null stands for "no trader". GetPriceFactor then leaves out every adjustment that depends on
    // a player.
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

// The 16.16 factor as a 32.32 one.
F32 Factor32(FixedPoint16 factor)
{
    // Multiplying in 64 bits keeps the sign and cannot overflow for a 32-bit raw value.
    return F32::FromRaw(static_cast<std::int64_t>(factor.Raw()) * 65536);
}

F32 BargainFactor(std::uint32_t bargain)
{
    // Only the low byte counts, read as hundredths: a bargain of 5 becomes 0.05. Higher bits of
    // the argument are ignored.
    return F32::FromRaw((static_cast<std::int64_t>(bargain & 0xFF) << 32) / 100);
}

// PriceOne stage line f(x) = c + m x of a five-point curve over the ware's thresholds.
struct StageLine
{
    // Change of the factor per stock unit; negative wherever the price falls as stock grows.
    F32 m;
    // Value of the line extended back to stock 0, not the factor at the start of the stage.
    F32 c;
};

// Each stage's line is anchored at its lower threshold, so neighbouring stages meet at the curve
// point. With t0 = 10000 and t1 = 20000, stage 1 of the buying curve falls from 1.8 to 1.0: m is
// -0.00008 and c is 1.8 + 0.8 = 2.6, which gives 1.8 again at 10000.
StageLine LineOf(const std::array<F32, 5>& curve, const std::array<std::int32_t, 4>& t, int stage)
{
    StageLine line;
    switch (stage)
    {
    case 0:
        line.m = F32::DivInt(curve[1] - curve[0], t[0]);
        line.c = curve[0];
        break;
    case 1:
        line.m = F32::DivInt(curve[2] - curve[1], static_cast<std::int64_t>(t[1]) - t[0]);
        line.c = curve[1] - F32::MulInt(line.m, t[0]);
        break;
    case 2:
        line.m = F32::DivInt(curve[3] - curve[2], static_cast<std::int64_t>(t[2]) - t[1]);
        line.c = curve[2] - F32::MulInt(line.m, t[1]);
        break;
    default:
        // Equal upper thresholds would divide by zero here. The flat line costs nothing in
        // accuracy, since both curves end with two equal points and this stage has no slope
        // anyway.
        line.m = t[3] == t[2] ? F32() : F32::DivInt(curve[4] - curve[3], static_cast<std::int64_t>(t[3]) - t[2]);
        line.c = curve[3] - F32::MulInt(line.m, t[2]);
        break;
    }
    return line;
}

// Amounts and stock levels sum with 32-bit wrap-around, as a program's arithmetic does, never overflowing.
std::int32_t WrapPriceAmount(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The stage that holds stock level x as the trade integrals start it: 0 below t0, else the first stage whose
// upper threshold lies above x; 4 when x is at or beyond t3.
int StageAt(std::int32_t x, const std::array<std::int32_t, 4>& t)
{
    if (x < t[0])
        return 0;
    for (int k = 1; k <= 3; ++k)
    {
        if (x < t[k])
            return k;
    }
    return 4;
}

// Sum of the trapezoids of the stage lines over [lower, upper], starting in stage k.
F32 CurveSum(const std::array<F32, 5>& curve, const std::array<std::int32_t, 4>& t, int k, std::int32_t lower,
             std::int32_t upper)
{
    // Walks upwards from lower, one stage per turn, and adds mean height times width. With t0 =
    // 10000 and t1 = 20000, the buying curve over 5000 to 15000 gives 1.9 * 5000 = 9500 in stage 0
    // and 1.6 * 5000 = 8000 in stage 1, 17500 together. For a base price of 20 that makes 3500
    // gold at factor 1.
    F32 sum;
    std::int32_t r = lower;
    for (;;)
    {
        // Stage 3 always takes the whole remainder, even past t3, so the loop ends after four
        // turns at the latest and t is never read beyond its last entry.
        const bool last = !(k < 3 && upper > t[k]);
        const std::int32_t e = last ? upper : t[k];
        const StageLine line = LineOf(curve, t, k);
        // The mean height of a straight line over [r, e] is its value at the midpoint, c + m * (e
        // + r) / 2. Halving m instead of the sum keeps odd sums exact.
        const F32 height = line.c + F32::MulInt(F32::Mul(Half, line.m), WrapPriceAmount(std::int64_t{e} + r));
        sum = sum + F32::MulInt(height, WrapPriceAmount(std::int64_t{e} - r));
        if (last)
            break;
        r = e;
        ++k;
    }
    return sum;
}

bool IsPriceShot(std::uint32_t kind)
{
    return kind >= 2 && kind <= 4;
}

std::int32_t WeaponStep(std::uint32_t kind)
{
    // Kinds 2 to 4 are priced by tens, so their WeaponBasePrice is for ten pieces: ten of kind 2
    // cost 4 gold at factor 1.
    return IsPriceShot(kind) ? 10 : 1;
}

// 2.0 less the share of the town's need that u steps cover: the weapon factor of a scarce town.
F32 ScarceFactor(std::int64_t u, std::uint16_t population)
{
    if (population == 0)
        return PriceTwo;
    // The need is one step per 60 inhabitants. With 1200 inhabitants it is 20 steps, and 5 steps
    // in store give 2 - 300 / 1200 = 1.75. The factor reaches 1 when the need is met, and callers
    // use this only up to that point.
    return PriceTwo - F32::FromRaw(((u * 60) << 32) / population);
}
} // namespace

// Roughly 2.2, 1.8, 1.0, 0.8 and 0.8. The price never drops below 0.8 of the base, however full
// the store is.
const std::array<FixedPoint32, 5> BuyCurve = {Raw(2, 0x33333333), Raw(1, 0xCCCCCCCC), Raw(1, 0), Raw(0, 0xCCCCCCCC),
                                              Raw(0, 0xCCCCCCCC)};
// Roughly 2.1, 1.7, 1.0, 0.8 and 0.8: a tenth below the buying curve at the first two points and
// equal to it from the second threshold on. Above that level only the trader's factor and the
// bargain separate buying from selling.
const std::array<FixedPoint32, 5> SellCurve = {Raw(2, 0x19999999), Raw(1, 0xB3333333), Raw(1, 0), Raw(0, 0xCCCCCCCC),
                                               Raw(0, 0xCCCCCCCC)};
// Gold per 100 stock units at factor 1, so a cargo unit of 1000 costs ten times the entry. The
// last entry is 0; the price methods turn away ware 19 and above, which also keeps this zero out
// of their divisions.
const std::array<std::uint8_t, 20> WareBasePrice = {8,  20, 26, 20, 37, 30, 24, 14, 4,  40,
                                                    80, 20, 40, 13, 10, 50, 30, 20, 40, 0};
const std::array<std::uint16_t, 6> WeaponBasePrice = {40, 200, 4, 5, 6, 400};

// Gives 0 below the first threshold, 2 above the second and 1 between them, both thresholds
// included. A ware without a price counts as 1.
std::uint8_t CStadt::GetStockClass(std::uint32_t ware) const
{
    if (ware >= 19)
        return 1;
    const std::int32_t s = stock.amount[ware];
    if (s < thresholds[ware][0])
        return 0;
    return s > thresholds[ware][1] ? 2 : 1;
}

// The result is 16.16 with 65536 as 1.0. A trader outside the table and one who is not a player
// get the plain market factor; a player's rank, reputation and style move it further.
FixedPoint16 CStadt::GetPriceFactor(std::uint16_t trader, std::uint32_t ware, bool buying) const
{
    std::int32_t f = 65536;
    const CHaendler* h = PriceTraderAt(trader);
    const bool player = h != nullptr && h->kind == HAENDLER_KIND_PLAYER;
    if ((situation & STADT_SITUATION_COLONIAL) != 0 && ware >= 10 && ware <= 14)
    {
        if (player)
        {
            // The colonial surcharge is a tenth, raised for a player by a share that shrinks with
            // rank: rank 0 pays 0.1 * 2 = 0.2 on top, rank 3 pays 0.1 * 1.25 = 0.125. The
            // surcharge applies to buying and selling alike.
            const std::int32_t inverse = 65536 / (h->GetRank() + 1);
            f += FixedPoint16::Mul(FixedPoint16::FromRaw(6553), FixedPoint16::FromRaw(65536 + inverse)).Raw();
        }
        else
        {
            f += 6553;
        }
    }
    if (player)
    {
        // A player starts with a penalty of a tenth. Each reputation level takes a thirtieth off,
        // and a styleValue of 0 takes another twentieth. At level 1 with styleValue 0 that leaves
        // 6553 - 2184 - 3276 = 1093, so buying costs about 1.7 percent more.
        const std::int32_t r = h->GetReputationLevel(nation) * 65536 / 30;
        const std::int32_t d = h->styleValue == 0 ? 3276 : 0;
        std::int32_t x = 6553 - r - d;
        // The floor means reputation can only remove the penalty, from level 3 on completely; it
        // never becomes a discount.
        if (x < 0)
            x = 0;
        f += buying ? x : -x;
    }
    return FixedPoint16::FromRaw(f);
}

namespace
{
// The price of the amount bought in the town under the given factor (the trader's less the bargain).
std::int32_t BuyPriceIn(const CStadt& stadt, std::uint32_t ware, std::int32_t amount, const F32& factor)
{
    const std::int32_t base = WareBasePrice[ware];
    const std::array<std::int32_t, 4>& t = stadt.thresholds[ware];
    const std::int32_t s = stadt.stock.amount[ware];

    F32 p;
    bool summed = true;
    if (s < 1000)
    {
        // With less than one cargo unit in store the requested amount does not enter: the price is
        // that of 1000 units at the top factor, for a base price of 20 that is 10 * 2.2 * 20 =
        // 440. Only the saturated branch further down replaces it.
        p = F32::MulInt(F32::MulInt(BuyCurve[0], 10), base);
        summed = false;
    }
    // The purchase runs down the stock from s to r, so the integral is taken over [r, s] with r as
    // its lower end.
    std::int32_t r = WrapPriceAmount(std::int64_t{s} - amount);
    F32 beyond;
    if (r < 0)
    {
        // What the town does not have is charged flat at the top factor. With 3000 in store and
        // 5000 asked, 2000 units add 2000 * 2.2 = 4400 to the curve sum, and the curve itself
        // covers only 0 to 3000.
        beyond = F32::MulInt(BuyCurve[0], WrapPriceAmount(std::int64_t{amount} - s));
        r = 0;
    }
    const int k = StageAt(r, t);
    if (k == 4)
    {
        // The town stays saturated through the whole purchase: flat at the last factor.
        p = F32::MulInt(F32::MulInt(F32::Mul(BuyCurve[4], Hundredth), base), WrapPriceAmount(std::int64_t{s} - r));
        summed = false;
    }
    if (summed)
        p = F32::MulInt(F32::Mul(CurveSum(BuyCurve, t, k, r, s) + beyond, Hundredth), base);
    return ToGold(F32::Mul(p, factor));
}

F32 BuyFactor(const CStadt& stadt, std::uint16_t trader, std::uint32_t ware, std::uint32_t bargain)
{
    // The bargain is subtracted from the factor, not taken as a percentage of the price: 1.10 with
    // a bargain of 5 becomes 1.05. The sale price adds it instead, so a bargain favours the trader
    // both ways.
    return Factor32(stadt.GetPriceFactor(trader, ware, true)) - BargainFactor(bargain);
}

// The factor of the market itself, no trader's and no bargain: what GetPriceFactor gives for a trader beyond the
// table, without asking the table.
F32 MarketBuyFactor(const CStadt& stadt, std::uint32_t ware)
{
    const bool colonial = (stadt.situation & STADT_SITUATION_COLONIAL) != 0 && ware >= 10 && ware <= 14;
    return Factor32(FixedPoint16::FromRaw(colonial ? 65536 + 6553 : 65536));
}

// The price of one unit at the stock level under the given factor.
F32 UnitPriceIn(const CStadt& stadt, std::uint32_t ware, bool buying, std::int32_t stockLevel, const F32& factor)
{
    const std::array<F32, 5>& c = buying ? BuyCurve : SellCurve;
    const std::array<std::int32_t, 4>& t = stadt.thresholds[ware];
    // A negative level asks for the town's present stock. Level 0 is a real level and gives the
    // top factor.
    const std::int32_t x = stockLevel < 0 ? stadt.stock.amount[ware] : stockLevel;

    F32 f;
    int k = -1;
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (x <= 0)
        f = c[0];
    else if (x <= t[0])
        k = 0, lo = 0, hi = t[0];
    else if (x < t[1])
        k = 1, lo = t[0], hi = t[1];
    else if (x < t[2])
        k = 2, lo = t[1], hi = t[2];
    else if (x < t[3])
        k = 3, lo = t[2], hi = t[3];
    else
        f = c[4];
    if (k >= 0)
    {
        const std::int64_t width = static_cast<std::int64_t>(hi) - lo;
        const F32 ratio = F32::FromRaw(width == 0 ? 0 : (static_cast<std::int64_t>(x - lo) << 32) / width);
        // Linear between the two curve points. Halfway through stage 0 the buying factor is 2.2 -
        // 0.4 * 0.5 = 2.0, which for a base price of 20 comes to 0.4 gold a unit.
        f = c[k] - F32::Mul(c[k] - c[k + 1], ratio);
    }
    return F32::Mul(F32::Mul(F32::MulInt(f, WareBasePrice[ware]), Hundredth), factor);
}
} // namespace

std::int32_t CStadt::GetGoodsBuyPrice(std::uint32_t ware, std::uint32_t town, std::int32_t amount, std::uint16_t trader,
                                      std::uint32_t bargain)
{
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || ware >= 19)
        return 0;
    return BuyPriceIn(*stadt, ware, amount, BuyFactor(*stadt, trader, ware, bargain));
}

std::int32_t CStadt::GetGoodsSellPrice(std::uint32_t ware, std::uint32_t town, std::int32_t amount,
                                       std::uint16_t trader, std::uint32_t bargain)
{
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || ware >= 19)
        return 0;
    const std::int32_t base = WareBasePrice[ware];
    const std::array<std::int32_t, 4>& t = stadt->thresholds[ware];
    std::int32_t s = stadt->stock.amount[ware];
    // Taken from the stock before it is raised to 0. With -2000 in store and 5000 sold the curve
    // runs from 0 to 3000, so the units that fill the gap add nothing to the price.
    const std::int32_t n = WrapPriceAmount(std::int64_t{s} + amount);
    if (s < 0)
        s = 0;

    F32 p;
    const int k = StageAt(s, t);
    if (k == 4)
        p = F32::MulInt(F32::MulInt(F32::Mul(SellCurve[4], Hundredth), base), WrapPriceAmount(std::int64_t{n} - s));
    else
        p = F32::MulInt(F32::Mul(CurveSum(SellCurve, t, k, s, n), Hundredth), base);

    const F32 factor = Factor32(stadt->GetPriceFactor(trader, ware, false)) + BargainFactor(bargain);
    return ToGold(F32::Mul(p, factor));
}

void CStadt::GetUnitPrice(FixedPoint32& out, std::uint32_t town, std::uint32_t ware, bool buying, std::uint16_t trader,
                          std::int32_t stockLevel)
{
    // Cleared first, so that an unknown town or ware leaves 0 in the caller's variable and not an
    // old price.
    out = F32();
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || ware >= 19)
        return;
    out = UnitPriceIn(*stadt, ware, buying, stockLevel, Factor32(stadt->GetPriceFactor(trader, ware, buying)));
}

namespace
{
// The curve factor at which one cargo unit fetches the target price (raised by 0.9 gold) under factor g.
F32 TargetFactor(std::int16_t target, FixedPoint16 g, std::uint32_t ware)
{
    // The largest 16-bit target still fits: 32767 * 65536 + 58982 stays below 2^31. With a target
    // of 300, g at 1.0 and a base price of 20, the factor is 300.9 / 200, about 1.5.
    const FixedPoint16 q = FixedPoint16::Div(FixedPoint16::FromRaw(target * 65536 + 58982), g);
    return F32::DivInt(F32::FromRaw(static_cast<std::int64_t>(q.Raw()) * 65536), 10 * WareBasePrice[ware]);
}

std::int64_t Ratio(const F32& a, const F32& b)
{
    // Both values carry the same scale, so dividing the raw numbers gives a whole number with the
    // fraction cut off.
    return b.Raw() == 0 ? 0 : a.Raw() / b.Raw();
}
} // namespace

// Reads the selling curve backwards: it finds the stock level at which the factor has fallen to
// the target's and returns the distance from the present stock. With t0 = 10000, t1 = 20000 and a
// target factor of 1.35, halfway between 1.7 and 1.0, the level is about 15000; a town holding
// 8000 takes about 7000.
std::int32_t CStadt::GetSellableAmount(std::int16_t target, std::uint32_t ware, std::uint32_t town, std::uint8_t trader,
                                       std::uint32_t bargain)
{
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || ware >= 19)
        return 0;
    const std::int32_t p16 = static_cast<std::int32_t>((bargain & 0xFF) * 65536 / 100);
    const FixedPoint16 g = FixedPoint16::FromRaw(stadt->GetPriceFactor(trader, ware, false).Raw() + p16);
    const F32 ft = TargetFactor(target, g, ware);
    const std::array<F32, 5>& s = SellCurve;
    const std::array<std::int32_t, 4>& t = stadt->thresholds[ware];
    const std::int64_t stock = stadt->stock.amount[ware];

    std::int64_t amount;
    // The curve never falls below its last point, so a target this low is met at any stock and the
    // amount has no limit.
    if (ft <= s[4])
        return 0x7FFFFFFF;
    if (s[3] < ft && ft < s[2])
        amount = t[1] + Ratio(F32::MulInt(s[2] - ft, t[2] - t[1]), s[2] - s[3]) - stock;
    else if (ft < s[1])
        amount = t[0] + Ratio(F32::MulInt(s[1] - ft, t[1] - t[0]), s[1] - s[2]) - stock;
    else if (ft < s[0])
        amount = Ratio(F32::MulInt(s[0] - ft, t[0]), s[0] - s[1]) - stock;
    else
        amount = 0;
    // A stock already past the level gives a negative distance, which means nothing can be sold at
    // the target.
    return amount < 1 ? 0 : static_cast<std::int32_t>(amount);
}

// The counterpart of GetSellableAmount on the buying curve: how far the stock can be drawn down
// before the factor climbs to the target's. Here the bargain lowers the trader's factor. With t0 =
// 10000, t1 = 20000, 18000 in store and a target factor of 1.4, the level is about 15000 and about
// 3000 can be bought.
std::int32_t CStadt::GetBuyableAmount(std::int16_t target, std::uint32_t ware, std::uint32_t town, std::uint8_t trader,
                                      std::uint32_t bargain)
{
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || ware >= 19)
        return 0;
    const std::int32_t p16 = static_cast<std::int32_t>((bargain & 0xFF) * 65536 / 100);
    const FixedPoint16 g = FixedPoint16::FromRaw(stadt->GetPriceFactor(trader, ware, true).Raw() - p16);
    const F32 ft = TargetFactor(target, g, ware);
    const std::array<F32, 5>& b = BuyCurve;
    const std::array<std::int32_t, 4>& t = stadt->thresholds[ware];
    const std::int64_t stock = stadt->stock.amount[ware];

    std::int64_t amount;
    // The town never asks less than the last curve point, so a target at or below it buys nothing.
    // At the other end, a target at or above the top point takes the whole stock.
    if (ft <= b[4])
        return 0;
    if (b[3] < ft && ft < b[2])
    {
        const std::int64_t d = stock - t[1] < 1 ? 0 : stock - t[1];
        amount = d - Ratio(F32::MulInt(b[2] - ft, t[2] - t[1]), b[2] - b[3]);
    }
    else if (ft < b[1])
    {
        const std::int64_t d = stock - t[0] < 1 ? 0 : stock - t[0];
        amount = d - Ratio(F32::MulInt(b[1] - ft, t[1] - t[0]), b[1] - b[2]);
    }
    else if (ft < b[0])
        amount = stock - Ratio(F32::MulInt(b[0] - ft, t[0]), b[0] - b[1]);
    else
        amount = stock;
    return amount <= 0 ? 0 : static_cast<std::int32_t>(amount);
}

namespace
{
// Shrinks the requested amount in whole steps until its price fits the money, then grows it back a step at a time
// while the price stays below the money. Nothing is bought without money or when not even one step can be paid.
template <class PriceOf>
void FitToMoney(std::int32_t requested, std::int32_t step, std::int32_t money, PriceOf priceOf, std::int32_t& price,
                std::int32_t& amount)
{
    if (money <= 0)
    {
        price = 0;
        amount = 0;
        return;
    }
    const std::int32_t firstPrice = priceOf(requested);
    price = firstPrice;
    // The whole amount is affordable (a free ware among them): nothing to shrink, and no division by a zero price.
    if (firstPrice <= money)
        return;

    std::int64_t a = requested;
    std::int32_t p;
    do
    {
        // The divisor stays the first price, which is above the money, so every pass shrinks the
        // amount and the loop must end. With 10000 wanted at 400 gold and 300 in hand, the first
        // try is 7500, cut to 7000, and the next would be 5250, cut to 5000.
        a = a * money / firstPrice;
        a -= a % step;
        if (a <= 0)
        {
            price = 0;
            amount = 0;
            return;
        }
        p = priceOf(static_cast<std::int32_t>(a));
    } while (p > money);

    for (;;)
    {
        price = p;
        amount = static_cast<std::int32_t>(a);
        const std::int64_t next = a + step;
        // Regrowth stops at the request, which is held by value because the caller's amount is
        // being overwritten here.
        if (next > requested)
            break;
        p = priceOf(static_cast<std::int32_t>(next));
        if (p >= money)
            break;
        a = next;
    }
}
} // namespace

void CStadt::GetAffordableGoods(std::uint32_t ware, std::uint32_t town, std::int32_t money, std::int32_t& price,
                                std::int32_t& amount, std::uint16_t trader, std::uint32_t bargain)
{
    // The amount goes in by value as the request and comes back by reference as the result, so the
    // caller must set it beforehand. It keeps its value when the money is enough.
    FitToMoney(
        amount, 1000, money, [&](std::int32_t a) { return GetGoodsBuyPrice(ware, town, a, trader, bargain); }, price,
        amount);
}

void CStadt::GetAffordableWeapons(std::uint8_t town, std::uint8_t kind, std::int32_t money, std::int32_t& pieces,
                                  std::int32_t& price)
{
    price = 0;
    // GetWeaponBuyPrice answers -1 for such input, which FitToMoney would take for a price that
    // fits the money. The pieces are left as they came.
    if (PriceTownAt(town) == nullptr || kind > 5)
        return;
    FitToMoney(
        pieces, WeaponStep(kind), money, [&](std::int32_t a) { return GetWeaponBuyPrice(town, kind, a); }, price,
        pieces);
}

namespace
{
// Whether the source holds more than a reserve of the ware, and by enough to make a cargo.
bool OffersWare(const CStadt& from, std::uint32_t ware)
{
    // The reserve is 80 percent of the second threshold, and 5000 units must lie above it. With t1
    // = 20000 the reserve is 16000, so the stock has to exceed 21000.
    const std::int64_t q = static_cast<std::int64_t>(from.thresholds[ware][1]) * 8 / 10;
    return q < std::int64_t{from.stock.amount[ware]} - 5000;
}
} // namespace

std::uint32_t CStadt::WaresToOffer(std::uint32_t town)
{
    const CStadt* from = PriceTownAt(town);
    if (from == nullptr)
        return 0;
    std::uint32_t wares = 0;
    // Bit w stands for ware w. It is the same test EvaluateTrade makes first, so a clear bit means
    // that no destination can give an amount for that ware.
    for (std::uint32_t w = 0; w < 19; ++w)
        wares |= OffersWare(*from, w) ? 1u << w : 0u;
    return wares;
}

CStadt* CStadt::PriceTown(std::uint32_t town)
{
    return PriceTownAt(town);
}

std::int32_t CStadt::EvaluateTrade(std::uint32_t source, std::uint32_t destination, std::uint32_t ware,
                                   FixedPoint32& margin, std::int32_t days, std::int32_t largest, std::uint16_t trader)
{
    margin = F32();
    const CStadt* from = PriceTownAt(source);
    const CStadt* to = PriceTownAt(destination);
    const CHaendler* h = PriceTraderAt(trader);
    if (from == nullptr || to == nullptr || ware >= 19 || largest < 1 || h == nullptr || h->money <= 0)
        return 0;
    // The trader contributes only his money; the reckoning itself uses market prices, so two
    // traders with equal money get the same answer.
    return EvaluateTrade(*from, *to, ware, margin, days, largest, h->money);
}

// Builds the amount in up to three steps, then cuts it to the largest load, the money and whole
// thousands. The result is 0 or at least 5000, and the margin is meaningful only with a non-zero
// amount.
std::int32_t CStadt::EvaluateTrade(const CStadt& source, const CStadt& destination, std::uint32_t ware,
                                   FixedPoint32& margin, std::int32_t days, std::int32_t largest, std::int32_t money)
{
    margin = F32();
    if (ware >= 19 || largest < 1 || money <= 0)
        return 0;
    const CStadt* from = &source;
    const CStadt* to = &destination;
    const std::array<std::int32_t, 4>& ts = from->thresholds[ware];
    const std::array<std::int32_t, 4>& td = to->thresholds[ware];

    if (!OffersWare(*from, ware))
        return 0;
    std::int64_t sS = from->stock.amount[ware];
    const std::int64_t q = static_cast<std::int64_t>(ts[1]) * 8 / 10;

    const std::int64_t drain =
        static_cast<std::int64_t>(to->stock.dailyUse[ware]) - to->stock.dailyOutput[ware] + to->popConsumption[ware];
    // Expected stock on arrival. With 4000 in store, 2000 incoming and a net drain of 500 a day,
    // six days leave 4000 + 2000 - 3000 = 3000.
    std::int64_t pD = to->incoming[ware] - drain * days + to->stock.amount[ware];
    if (pD < 0)
        pD = 0;
    if (td[1] < pD + 5000)
        return 0;
    // Kept apart because pD moves along with the planned amount, while the margin at the end needs
    // the level before the delivery.
    const std::int64_t projected = pD;

    std::int64_t x = 0;
    bool done = false;
    // First step: what the source holds above its second threshold goes over, but only until the
    // destination reaches its own second threshold.
    const std::int64_t surplus = sS - ts[1];
    if (surplus >= 1)
    {
        if (td[1] - pD < surplus)
        {
            x = td[1] - pD;
            done = true;
        }
        else
        {
            x = surplus;
            pD += surplus;
            sS -= surplus;
        }
    }
    if (!done)
    {
        // Second step: a destination still below its first threshold is filled up to it, while the
        // source may go down to its reserve q.
        const std::int64_t gap = td[0] - pD;
        if (gap >= 0)
        {
            if (gap >= sS - q)
            {
                x += sS - q;
                done = true;
            }
            else
            {
                x += gap;
                sS -= gap;
                pD += gap;
            }
        }
    }
    if (!done)
    {
        // Where the falling source price meets the rising destination price.
        const std::int64_t dA = ts[1] - q;
        const std::int64_t dB = static_cast<std::int64_t>(td[1]) - td[0];
        const std::int64_t den = dA + dB;
        // Solves for the y at which the source's remaining share of the range q to ts[1] equals
        // the destination's share of td[0] to td[1]. With ranges of 4000 and 12000, the source at
        // the top and the destination at the bottom, y is 4000 * 12000 / 16000 = 3000, and both
        // then stand at a quarter.
        const std::int64_t y = den == 0 ? 0 : ((sS - q) * dB - (pD - td[0]) * dA) / den;
        if (y < 0)
            return 0;
        x += y;
    }

    if (x > largest)
        x = largest;
    std::int32_t amount = static_cast<std::int32_t>(x);
    // The market's own prices, no trader's: each town's factor is asked once for the whole reckoning.
    const F32 sourceFactor = MarketBuyFactor(*from, ware);
    const auto priceOf = [&](std::int32_t a) { return BuyPriceIn(*from, ware, a, sourceFactor); };
    if (priceOf(amount) > money)
    {
        std::int32_t price = 0;
        FitToMoney(amount, 1000, money, priceOf, price, amount);
    }
    amount -= amount % 1000;
    if (amount < 5000)
        return 0;

    const F32 destinationFactor = MarketBuyFactor(*to, ware);
    const F32 u1 = UnitPriceIn(*to, ware, true, static_cast<std::int32_t>(projected), destinationFactor);
    const F32 u2 = UnitPriceIn(*to, ware, true, static_cast<std::int32_t>(projected + amount), destinationFactor);
    const std::int32_t base = WareBasePrice[ware];
    // Multiplying by 100 and dividing by the base price takes the ware's price out again and
    // leaves the bare factor. The margin is the mean factor before and after delivery less 1: 1.8
    // and 1.4 give 0.6.
    const F32 f1 = F32::DivInt(F32::MulInt(u1, 100), base);
    const F32 f2 = F32::DivInt(F32::MulInt(u2, 100), base);
    F32 m = F32::DivInt(f1 + f2, 2) - PriceOne;
    if (m < F32())
        m = F32();
    margin = m;
    return amount;
}

std::int32_t CStadt::GetWeaponBuyPrice(std::uint8_t town, std::uint8_t kind, std::int32_t pieces)
{
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || kind > 5)
        return -1;
    const std::int64_t step = WeaponStep(kind);
    const std::int64_t base = WeaponBasePrice[kind];
    const std::int64_t stock = stadt->weapons[kind];
    // Only whole steps are priced: 25 pieces of kind 2 count as two steps.
    std::int64_t n = pieces / step;
    const std::int64_t p60 = stadt->population / 60;
    const std::int64_t u = stock / step;

    F32 f;
    std::int64_t surplusPart = 0;
    if (p60 >= u)
    {
        f = ScarceFactor(u, stadt->population);
    }
    else
    {
        const std::int64_t surplus = u - p60;
        // Stock beyond the town's need goes at the plain base price. With a need of 20 and 30 in
        // store, five of kind 0 cost 5 * 40 = 200.
        if (n <= surplus)
            return static_cast<std::int32_t>(base * n);
        f = PriceOne;
        surplusPart = base * surplus;
        n -= surplus;
    }
    // Slope of the line from factor 2 at an empty store to f at the present one; an empty store
    // has no slope to divide out. With 1200 inhabitants and 10 of kind 0, f is 1.5 and m is -0.05,
    // so four pieces have a mean factor of 1.6 and cost 256.
    const F32 m =
        u != 0 && stock != 0 ? F32::DivInt(F32::MulInt(f - PriceTwo, static_cast<std::int32_t>(step)), stock) : F32();
    std::int64_t r = u - n;
    F32 extra;
    if (r < 0)
    {
        // Steps the town does not hold are charged at the top factor of 2.
        extra = F32::MulInt(PriceTwo, static_cast<std::int32_t>(base * (n - u)));
        r = 0;
    }
    const F32 height = PriceTwo + F32::MulInt(F32::Mul(m, Half), static_cast<std::int32_t>(u + r));
    const F32 curve =
        F32::MulInt(F32::MulInt(height, static_cast<std::int32_t>(u - r)), static_cast<std::int32_t>(base));
    return (curve + Half + extra + F32::FromInt(static_cast<std::int32_t>(surplusPart))).ToInt();
}

std::int32_t CStadt::GetWeaponSellPrice(std::uint8_t town, std::uint8_t kind, std::int32_t pieces)
{
    const CStadt* stadt = PriceTownAt(town);
    if (stadt == nullptr || kind > 5)
        return -1;
    const std::int64_t step = WeaponStep(kind);
    const std::int32_t base = WeaponBasePrice[kind];
    const std::int64_t n = pieces / step;
    const std::int64_t p60 = stadt->population / 60;
    const std::int64_t u = stadt->weapons[kind] / step;
    std::int64_t v = u + n;

    if (p60 <= u)
        return F32::MulInt(F32::MulInt(WeaponSaleScale, base) + Half, static_cast<std::int32_t>(n)).ToInt();
    // Must come before the slope: with an empty store and nothing sold, v would be 0 and the
    // division below would fail.
    if (n == 0)
        return 0;
    F32 fe;
    std::int64_t above = 0;
    if (v > p60)
    {
        fe = PriceOne;
        // Only the part up to the need follows the curve; the rest counts at factor 1. With a need
        // of 20, 10 in store and 15 of kind 0 sold, five bring 200 and ten bring 1.25 * 400 = 500,
        // and 0.6 of the 700 is 420.
        above = base * (v - p60);
        v = p60;
    }
    else
    {
        fe = ScarceFactor(v, stadt->population);
    }
    const F32 m = F32::DivInt(fe - PriceTwo, v);
    const F32 height = PriceTwo + F32::MulInt(F32::Mul(Half, m), static_cast<std::int32_t>(u + v));
    const F32 curve = F32::MulInt(F32::MulInt(height, static_cast<std::int32_t>(v - u)), base);
    return F32::Mul(WeaponSaleScale, curve + Half + F32::FromInt(static_cast<std::int32_t>(above))).ToInt();
}
