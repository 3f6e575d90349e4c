// What the convoys nobody steers decide in a harbour: how long they stay, what they sell, load and repair, and
// where a computer house's merchant sails next.
#include "Haendler.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "Nation.h"
#include "Schiff.h"
#include "SeaObject.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>

namespace
{
// The trade plan weighs wares 0 to 18 only; ware 19 is bought separately at the end of
// PlanTradeVoyage, when room is left over.
constexpr std::uint8_t HarbourSettlerWare = 19;
constexpr std::int32_t HarbourUnit = 1000;
constexpr std::uint8_t TreasureNation = 3;
// Situation bits that keep the merchants away from a town.
constexpr std::uint32_t TownClosed = 0x4000, TownAvoided = STADT_SITUATION_FOUNDED;

// The 32.32 fractions of the trade score, as the game has always used them.
constexpr FixedPoint32 Fraction(std::int64_t raw)
{
    return FixedPoint32::FromRaw(raw);
}
// The raw values are fractions of 2^32, cut off: 0x66666666 is just under 0.4, while 0x80000000 is
// exactly 0.5.
constexpr FixedPoint32 Point4 = Fraction(0x66666666), Point3 = Fraction(0x4CCCCCCC), Point2 = Fraction(0x33333333),
                       Point1 = Fraction(0x19999999), Point5 = Fraction(0x80000000);

// The starting weight of a ware in the trade score: 1.4, 1.3, 1.2 or 1. The test for 14 and below
// only means wares 10 to 14 because the lower numbers have already returned.
FixedPoint32 WareFactor(std::uint32_t ware)
{
    const FixedPoint32 one = FixedPoint32::FromInt(1);
    if (ware <= 4 || ware == 6 || ware == 8)
        return one + Point4;
    if (ware == 5 || ware == 7 || ware == 9)
        return one + Point3;
    if (ware <= 14)
        return one + Point2;
    return one;
}

std::uint32_t HarbourDraw()
{
    return SimRandom::GetWorld().Next();
}

// Integer division cuts towards zero, so 5999 gives 5000 and anything under 1000 gives 0.
std::int32_t WholeThousands(std::int32_t amount)
{
    return amount / HarbourUnit * HarbourUnit;
}
} // namespace

// Sorts the higher score first and breaks a tie by the lower ware number. It never returns 0: two
// entries equal in both fields give 1 either way round, which a caller testing for less than 0
// reads as equal.
int CompareTradeOptions(const TradeOption& a, const TradeOption& b)
{
    if (a.score > b.score)
        return -1;
    if (b.score > a.score)
        return 1;
    return a.ware < b.ware ? -1 : 1;
}

// Morale is a 16.16 number whose upper half holds the points, so 0x280000 is 40 points and level
// 2. The signed cast lets a morale below zero come out as a negative number of points and thus
// level 0.
std::uint8_t CKonvoi::GetMoraleLevel() const
{
    const auto points = static_cast<std::int8_t>(static_cast<std::uint32_t>(morale) >> 16);
    return points >= 80 ? 4 : points >= 60 ? 3 : points >= 40 ? 2 : points >= 20 ? 1 : 0;
}

// Rebuilds the convoy's crew total from its ships, drops the spare sailors and reports through
// repair whether work is to be done. The stay is not changed here.
void CKonvoi::RefitInHarbour(std::uint32_t& /*stay*/, bool& repair)
{
    crew = 0;
    spareCrew = 0;
    repair = false;
    for (CSchiff* s : GetShips())
    {
        const SchiffTypeValues& values = CSchiff::TypeValues(s->type);
        // A ship with fewer than twice its minimum crew is filled to the middle of its range: with
        // a minimum of 10 and a maximum of 50, a crew of 19 becomes 30 and a crew of 20 stays.
        if (s->crew < 2 * values.minCrew)
            s->crew = static_cast<std::uint8_t>((values.maxCrew + values.minCrew) / 2);
        crew = static_cast<std::uint16_t>(crew + s->crew);
        // One ship below three quarters of its full hull is enough: of 100, a hull of 74 asks for
        // repair (300 > 296) and 75 does not.
        if (3 * std::int64_t{s->maxHull} > 4 * std::int64_t{s->hull})
            repair = true;
    }
    if (!repair)
        return;
    const CStadt* stadt = GetStadt();
    std::int32_t cost = 0, second = 0;
    // The wish for repair only stands if the town agrees; the two cost figures are not used
    // further here.
    repair = stadt != nullptr && stadt->GetRepairCost(cost, second, index, false);
}

// Makes one harbour decision according to the convoy's kind. Most branches end by scheduling the
// next activation or by setting a course; without a town nothing happens.
void CKonvoi::HarbourStay()
{
    CStadt* stadt = GetStadt();
    if (stadt == nullptr)
        return;
    std::uint32_t stay = 0;
    bool repair = false;
    // The refit has to run before the scheduling, because it sets the repair flag that is handed
    // on as the second argument.
    auto refitAndWait = [&](std::uint32_t ticks)
    {
        stay = ticks;
        RefitInHarbour(stay, repair);
        ScheduleActivation(stay, repair ? 1 : 0);
    };
    switch (kind)
    {
    case CONVOY_AI_TRADER:
    {
        // The hold's filling in 256ths, read later as the convoy's grade; a hold all taken by cannons is empty.
        const std::uint32_t guns = 1000u * static_cast<std::uint32_t>(weapons[CannonKind]);
        const std::uint32_t room = capacity - guns;
        // This must be worked out before the sale empties the hold. With a capacity of 20000, 4
        // cannons and a load of 12000, the room is 16000, the goods are 8000 and the result is
        // 128.
        treasure = room != 0 ? static_cast<std::int32_t>((static_cast<std::uint32_t>(load) - guns) * 256u / room) : 0;
        SellAllCargo(true);
        refitAndWait(256);
        break;
    }
    case CONVOY_BUCCANEER:
        // Only a town under the buccaneer's own flag gives him a refit and a rest; from any other
        // he sails on at once.
        if (stadt->nation == flagNation)
        {
            refitAndWait(1024);
        }
        else
        {
            SeaPoint target = WholePosition();
            PickRandomTownTarget(target, static_cast<std::uint8_t>(index), flagNation, true);
            SetCourse(target.x, target.y);
        }
        break;
    case CONVOY_TRANSPORT:
        // A transport passes through four stages, one a call, with kindArgument holding the next:
        // a short wait, selling and refitting, loading, and leaving for the edge of the map.
        switch (kindArgument)
        {
        case 0:
            ScheduleActivation(102, 0);
            kindArgument = 1;
            break;
        case 1:
            SellAllCargo(true);
            refitAndWait(512);
            kindArgument = 2;
            break;
        case 2:
        {
            const CNation* nation = World::GetNation(flagNation);
            if (nation != nullptr)
            {
                // The number of days' use to load for the nation: an interval of 512 gives 7680 /
                // 5120 = 1.5.
                FixedPoint32 f = FixedPoint32::Quotient(std::int64_t{nation->transportInterval} * 15, 5120);
                std::int64_t use = 0;
                for (std::uint32_t w = 10; w <= 14; ++w)
                    use += nation->consumption[w];
                // The whole part of the product, not of f alone: a fraction of a day's use counts.
                const std::int64_t total =
                    std::int64_t{f.High()} * use +
                    static_cast<std::int64_t>((std::uint64_t{f.Low()} * static_cast<std::uint64_t>(use)) >> 32);
                const std::int32_t free = GetFreeCapacity();
                // If the hold is too small, the factor itself shrinks, so wares 10 to 14 are cut
                // in the same proportion. With 10000 free for a total of 40000 it falls to a
                // quarter.
                if (free < total)
                    f = FixedPoint32::DivInt(FixedPoint32::MulInt(f, free), total);
                for (std::uint32_t w = 10; w <= 14; ++w)
                {
                    const std::int32_t stock = stadt->stock.amount[w];
                    std::int32_t want =
                        FixedPoint32::MulInt(f, static_cast<std::int32_t>(nation->consumption[w])).ToInt();
                    // Buying must not push the town's stock below its lowest threshold: with 5000
                    // in stock, a threshold of 3000 and a want of 4000, only 2000 are bought. A
                    // stock already below it makes the want negative, and the next test drops it.
                    if (stock - want < stadt->thresholds[w][0])
                        want = stock - stadt->thresholds[w][0];
                    if (want > 0)
                        BuyGoods(w, want);
                }
                // Room still left goes to wares 0 to 9 that this town does not produce and of
                // which the nation holds at least 15 times its consumption. Again only the surplus
                // above the threshold is taken, in whole thousands.
                for (std::uint32_t w = 0; w <= 9 && GetFreeCapacity() > 0; ++w)
                {
                    if ((stadt->productionMask >> w & 1u) != 0)
                        continue;
                    const std::int32_t stock = stadt->stock.amount[w];
                    if (stock > stadt->thresholds[w][0] &&
                        15 * std::uint64_t{nation->consumption[w]} <= nation->stock[w])
                        BuyGoods(w, WholeThousands(stock - stadt->thresholds[w][0]));
                }
            }
            ScheduleActivation(HarbourDraw() & 1023, 0);
            kindArgument = 3;
            break;
        }
        case 3:
        {
            const bool east = (HarbourDraw() & 1) != 0;
            // Drawn before the side is looked at, so both directions use up the same count of
            // world random numbers. The course ends at x 9720 with y from 0 to 3299, or at y 0
            // with x from 5160 to 9719.
            const std::uint32_t r = HarbourDraw();
            if (east)
                SetCourse(9720, static_cast<std::int16_t>(r % 3300));
            else
                SetCourse(static_cast<std::int16_t>(5160 + r % 4560), 0);
            break;
        }
        default:
            break;
        }
        break;
    case CONVOY_TREASURE:
    {
        // Between 4000 and 5000 gold for each step of the highest rank plus one: at rank 2 a draw
        // of 4500 adds 13500. The sum is added to what the convoy already carries.
        const std::uint32_t gold = HarbourDraw() % 1001 + 4000;
        treasure += static_cast<std::int32_t>((std::uint32_t{World::GetHighestRank()} + 1) * gold);
        const auto at = std::find(TreasureRoute.begin(), TreasureRoute.end(), town);
        if (at == TreasureRoute.end())
            return;
        const std::uint32_t r = HarbourDraw();
        // kindArgument gives the direction along the route: 0 runs towards its start, any other
        // value towards its end.
        const int step = kindArgument == 0 ? -1 : 1;
        auto isStop = [](int p)
        {
            const CStadt* t = World::GetStadt(TreasureRoute[static_cast<std::size_t>(p)]);
            return t != nullptr && t->nation == TreasureNation;
        };
        const int size = static_cast<int>(TreasureRoute.size());
        // The convoy skips ahead one to four places, then goes on in the same direction until a
        // town still belongs to the treasure nation. Running off either end leaves 255, meaning no
        // destination.
        int p = static_cast<int>(at - TreasureRoute.begin()) + step * static_cast<int>((r & 3) + 1);
        while (p >= 0 && p < size && !isStop(p))
            p += step;
        destinationTown = p >= 0 && p < size ? TreasureRoute[static_cast<std::size_t>(p)] : 255;
        std::uint32_t ticks = 512;
        // The long stay counts once: the flag is cleared as it is used, and the next stop is back
        // to 512 ticks.
        if ((flags & KONVOI_FLAG_LONG_STAY) != 0)
        {
            flags &= ~KONVOI_FLAG_LONG_STAY;
            ticks = 2560;
        }
        refitAndWait(ticks);
        break;
    }
    default:
        break;
    }
}

std::uint32_t CKonvoi::EvaluateTradeTown(std::uint8_t self, std::uint8_t other, TradePlan& plan)
{
    return EvaluateTradeTown(self, other, plan, CStadt::WaresToOffer(self));
}

std::uint32_t CKonvoi::EvaluateTradeTown(std::uint8_t self, std::uint8_t other, TradePlan& plan,
                                         std::uint32_t offeredHere)
{
    return WeighTradeTown(TradeVoyageFacts(self, offeredHere), other, plan);
}

// Gathers what does not depend on the destination, so that many towns can be weighed against one
// set. Free room and speed are copies, so the facts go stale as soon as the convoy loads or
// changes.
CKonvoi::STradeVoyageFacts CKonvoi::TradeVoyageFacts(std::uint8_t self, std::uint32_t offeredHere) const
{
    STradeVoyageFacts facts;
    facts.self = self;
    facts.here = CStadt::PriceTown(self);
    facts.offeredHere = offeredHere;
    facts.free = WholeThousands(GetFreeCapacity());
    facts.speed = GetTravelSpeed();
    facts.trader = GetHaendler();
    facts.payer = owner < World::GetHaendlerCount() ? World::GetHaendler(owner) : nullptr;
    return facts;
}

// Weighs wares 0 to 18 for a voyage to the other town, fills their plan entries and returns the
// best one's number. NoTrade is also an index into the plan, and its entry holds the score that
// the first ware must beat. The early return leaves the plan untouched.
std::uint32_t CKonvoi::WeighTradeTown(const STradeVoyageFacts& facts, std::uint8_t other, TradePlan& plan) const
{
    const std::uint8_t self = facts.self;
    const std::int32_t free = facts.free;
    const std::uint32_t speed = facts.speed;
    // A convoy that cannot move has no voyage to weigh.
    if (free < HarbourUnit || other == self || speed == 0)
        return NoTrade;
    const CStadt* destination = World::GetStadt(other);
    const CHaendler* trader = facts.trader;
    const auto quotient =
        static_cast<std::uint32_t>((std::uint64_t{World::GetTownDistance(self, other)} << 32) / speed);
    // Adding 32768 before the shift rounds to the nearest day. One day is a quotient of 2^25, so
    // 1.5 times that gives 98304 + 32768 = 131072, which is 2 days.
    const std::int32_t sum = static_cast<std::int32_t>(quotient) / 512 + 32768;
    const auto days = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) >> 16);

    // A trade weighs 0 without both towns, or without money to pay for it.
    const CStadt* here = facts.here;
    const CStadt* there = CStadt::PriceTown(other);
    const CHaendler* payer = facts.payer;
    const bool priced = here != nullptr && there != nullptr && payer != nullptr;
    const std::int32_t money = priced ? payer->money : 0;
    // Most wares are offered by neither town: those weigh 0 without the whole reckoning.
    const std::uint32_t offeredHere = priced ? facts.offeredHere : 0;
    const std::uint32_t offeredThere = priced ? CStadt::WaresToOffer(other) : 0;
    // The house's post in either town, looked up when a ware first asks for it.
    const CKontor* posts[2] = {nullptr, nullptr};
    bool postsKnown[2] = {false, false};
    // The post is the one where the goods arrive: in the other town for an outward trade, in this
    // one for a return trade. A separate flag remembers the lookup, so a missing post is not
    // searched for again. The caller must have checked that there is a trader.
    auto postUses = [&](std::uint8_t reverse, std::uint32_t ware)
    {
        if (!postsKnown[reverse])
        {
            posts[reverse] = World::GetKontorByIndex(trader->FindKontor(reverse != 0 ? self : other));
            postsKnown[reverse] = true;
        }
        return posts[reverse] != nullptr && posts[reverse]->stock.dailyUse[ware] > 0;
    };
    std::uint32_t best = NoTrade;
    for (std::uint32_t w = 0; w < 19; ++w)
    {
        TradeOption& entry = plan[w];
        FixedPoint32 margin;
        std::uint8_t reverse = 0;
        // The outward trade has precedence; the way back is only tried when nothing can be gained
        // by carrying the ware there.
        std::int32_t amount =
            (offeredHere >> w & 1) != 0 ? CStadt::EvaluateTrade(*here, *there, w, margin, days, free, money) : 0;
        if (amount < 1)
        {
            amount =
                (offeredThere >> w & 1) != 0 ? CStadt::EvaluateTrade(*there, *here, w, margin, days, free, money) : 0;
            reverse = 1;
        }
        // Amounts under 5000 are not worth a place. The entry is cleared because the plan may
        // still hold figures from a town weighed earlier.
        if (amount < 5000)
        {
            entry = TradeOption{};
            continue;
        }
        FixedPoint32 m = WareFactor(w);
        if (trader != nullptr && postUses(reverse, w))
            m = m + Point4;
        if (destination != nullptr && (destination->situation & TownClosed) != 0)
            m = m - Point4;
        // Each day of travel costs 0.1. Ware 3 over 4 days to a town of the same nation, without a
        // post, comes to 1.4 - 0.4 = 1.0.
        m = m - FixedPoint32::MulInt(Point1, days);
        if (destination == nullptr || destination->nation != flagNation)
            m = m - Point5;
        // Without this floor a long voyage would turn a gain into a negative score.
        if (m < FixedPoint32())
            m = FixedPoint32();
        // The upper 24 bits are filled with ones, so readers have to mask the ware number out with
        // 0xFF.
        entry.ware = 0xFFFFFF00u | w;
        entry.score = FixedPoint32::Mul(FixedPoint32::MulInt(margin, amount), m);
        entry.amount = amount;
        entry.reverse = reverse;
        if (entry.score > plan[best].score)
            best = w;
    }
    return best;
}

// Chooses the next town for a computer house's convoy, buys the cargo for it and sets the course.
// Player houses and convoys outside a town are left alone.
void CKonvoi::PlanTradeVoyage()
{
    CHaendler* trader = GetHaendler();
    CStadt* here = GetStadt();
    if (trader == nullptr || trader->IsPlayerHouse() || here == nullptr)
        return;
    TradePlan a, b;
    // Two plans take turns: a town that wins keeps its plan, and the swap gives the next town the
    // other one to overwrite.
    TradePlan* current = &a;
    TradePlan* other = &b;
    const TradePlan* chosen = nullptr;
    std::int32_t free = WholeThousands(GetFreeCapacity());
    // Starting below zero lets a town with a score of 0 win as well, so the convoy still sails
    // when no trade pays.
    FixedPoint32 bestScore = FixedPoint32::FromInt(-1);
    std::uint8_t destination = 255;

    // Merchants with this bit return to their start town whatever the trade is worth. If that town
    // is closed, no target is set and the convoy waits another 512 ticks.
    if ((trader->kind & 2) != 0 && trader->startTown != town)
    {
        const CStadt* start = World::GetStadt(trader->startTown);
        if (start != nullptr && (start->situation & TownClosed) == 0)
        {
            EvaluateTradeTown(town, trader->startTown, a);
            destination = trader->startTown;
            chosen = &a;
        }
    }
    else
    {
        const CNation* home = World::GetNation(trader->homeNation);
        // Nothing changes while the towns are weighed: what the convoy and its house bring is asked once.
        const STradeVoyageFacts facts = TradeVoyageFacts(town, CStadt::WaresToOffer(town));
        for (std::uint8_t t = 0; t < World::GetTownCount(); ++t)
        {
            const CStadt* there = World::GetStadt(t);
            if (t == town || there == nullptr || (there->situation & (TownClosed | TownAvoided)) != 0)
                continue;
            // A town of an enemy nation stays in the choice only if the owner has a post there.
            if (home != nullptr && home->IsAtWarWith(there->nation) && World::GetKontor(owner, t, false) == nullptr)
                continue;
            const std::uint32_t best = WeighTradeTown(facts, t, *current);
            if ((*current)[best].score > bestScore)
            {
                destination = t;
                bestScore = (*current)[best].score;
                chosen = current;
                std::swap(current, other);
            }
        }
    }
    CStadt* target = World::GetStadt(destination);
    if (target == nullptr || chosen == nullptr)
    {
        ScheduleActivation(512, 0);
        return;
    }

    std::array<TradeOption, 19> cargoes;
    std::copy_n(chosen->begin(), cargoes.size(), cargoes.begin());
    std::sort(cargoes.begin(), cargoes.end(),
              [](const TradeOption& x, const TradeOption& y) { return CompareTradeOptions(x, y) < 0; });
    for (const TradeOption& entry : cargoes)
    {
        if (free <= 0)
            break;
        // Return trades helped to choose the town, but their goods are bought at the other end and
        // not here.
        if (entry.reverse != 0 || entry.amount == 0)
            continue;
        const std::uint32_t ware = entry.ware & 0xFF;
        const std::int32_t bought = BuyGoods(ware, entry.amount);
        // What was really bought counts, not what was planned, both for the room left and for the
        // goods announced to the target town.
        free -= bought;
        target->incoming[ware] += bought;
    }

    if (free >= HarbourUnit)
    {
        const std::int32_t held = here->stock.amount[HarbourSettlerWare];
        if (target->GetSettlerDemand() != 0 && target->stock.amount[HarbourSettlerWare] == 0 &&
            held > std::int32_t{here->GetSettlerDemand()} * HarbourUnit)
        {
            // Takes between about 0.3 and 0.7 of the stock, plus 1000: from 10000 held, 3999 to
            // 7999. The following lines cap this by the settlers for sale, by the target's demand
            // and by the stock.
            std::int64_t n = (std::int64_t{HarbourDraw() % 26214 + 19660} * held) / 65536 + HarbourUnit;
            n = std::min<std::int64_t>(n, std::int64_t{here->GetSettlersForSale()} * HarbourUnit);
            n = std::min<std::int64_t>(n, std::int64_t{target->GetSettlerDemand()} * HarbourUnit);
            n = std::min<std::int64_t>(n, held);
            if (n > HarbourUnit)
                BuyGoods(HarbourSettlerWare, WholeThousands(static_cast<std::int32_t>(n)));
        }
    }
    SetCourseToTown(destination);
}
