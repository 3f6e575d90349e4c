/*
 * Carries a town through one day and sets up its stock, people and trader when a game starts or
 * the town changes hands. DailyUpdate fixes the order: goods are eaten, thresholds and mood follow
 * from what is left, the sums over the trading posts are rebuilt, and growth, labour, sailors,
 * weapons and houses build on those sums. The steps talk to each other only through the town's
 * members, so moving one changes what the next reads. Amounts are kept in thousandths of a unit,
 * settlers included, and mood in 1/256 of a point. The mood level decides whether workers leave,
 * stay or are hired.
 */
#include "Stadt.h"

#include "Haendler.h"
#include "Kontor.h"
#include "NPC.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "SimRandom.h"
#include "Ware.h"
#include "World.h"

#include <algorithm>

namespace
{
using NWare::SIEDLER;

// Hundredths of a thousandth per inhabitant and day.
constexpr std::array<std::int32_t, NWare::Count> PopConsumptionRate = {200, 160, 80, 80, 80, 160, 20, 120, 100, 15,
                                                                       20,  0,   40, 40, 0,  40,  40, 40,  40,  0};
// Multiplied by 1000 and by a scale that grows with the root of the population, this gives the
// part of the thresholds that does not depend on need.
constexpr std::array<std::int32_t, NWare::Count> ThresholdWeight = {4, 3, 2, 3, 2, 3, 2, 3, 8, 1,
                                                                    1, 3, 2, 2, 6, 1, 1, 1, 1, 0};
constexpr std::uint16_t MessageWant = 308;
// In 1/256 of a mood point: a day lifts the mood by about 0.3 or lowers it by about 0.1.
constexpr std::int16_t MoodRise = 77;
constexpr std::int16_t MoodFall = 26;
// The cap limits how long want outlasts its cause: with two taken off each day, a count of 25 is
// cleared on the 13th day without a missing food.
constexpr std::uint8_t MaxShortageDays = 25;

FixedPoint32 AtMost(FixedPoint32 v, std::int32_t limit)
{
    return std::min(v, FixedPoint32::FromInt(limit));
}

// The towns any player knows.
std::uint64_t PlayersKnownTowns()
{
    // One bit for each town index, joined over the player houses.
    std::uint64_t known = 0;
    for (std::uint16_t t = 0; t < World::GetHaendlerCount(); ++t)
    {
        const CHaendler* h = World::GetHaendler(t);
        if (h->IsPlayerHouse())
            known |= h->knownTowns;
    }
    return known;
}
} // namespace

// The number in ownerTrader must lead to an existing trader; a number alone does not make the town
// owned.
bool CStadt::IsOwned() const
{
    return World::GetHaendler(ownerTrader) != nullptr;
}

// One day's need without the raise for want or demand, because ConsumeGoods stores popConsumption
// before it applies that raise.
std::int32_t CStadt::GetNeed(std::uint32_t ware) const
{
    return stock.dailyUse[ware] + popConsumption[ware];
}

std::uint16_t CStadt::GetPopulationRoom() const
{
    if (moodLevel < 4)
        return 0;
    // One settler is 1000 in stock. The signed cast lets a town with more settlers than wanted
    // workers come out negative, which the next line turns into zero.
    const auto room = static_cast<std::int16_t>(workersWanted - stock.amount[SIEDLER] / 1000);
    return static_cast<std::uint16_t>(std::max<std::int16_t>(room, 0));
}

std::uint16_t CStadt::GetPopulationSurplus() const
{
    // The mirror of GetPopulationRoom, but without the mood test: 12 settlers and 5 wanted workers
    // give 7 at any mood level.
    const auto surplus = static_cast<std::int16_t>(stock.amount[SIEDLER] / 1000 - workersWanted);
    return static_cast<std::uint16_t>(std::max<std::int16_t>(surplus, 0));
}

// ---- The day

void CStadt::DailyUpdate()
{
    // These three still work on the previous day's population, amenities and dailyUse, so they
    // have to run before the sums below are cleared.
    ConsumeGoods();
    UpdateThresholds();
    UpdateMood();

    amenities = 0;
    workersWanted = 0;
    playerWorkersWanted = 0;
    housingPlaces = 0;
    housingCapacity = 0;
    freeHousing = 0;
    population = 0;
    stock.dailyUse.fill(0);
    stock.dailyOutput.fill(0);
    for (CKontor* post : GetKontore())
    {
        post->DailyUpdate();
        // Each worker stands for four inhabitants, so 250 workers count as 1000. The extra
        // inhabitants are not in this sum yet; Grow adds them.
        population = static_cast<std::uint16_t>(population + 4 * post->workers);
        housingPlaces = static_cast<std::uint16_t>(housingPlaces + post->housingPlaces);
        housingCapacity = static_cast<std::uint16_t>(housingCapacity + post->housingCapacity);
        freeHousing = static_cast<std::uint16_t>(freeHousing + post->freeHousing);
    }

    if (!IsOwned())
        Grow();
    else
    {
        // An owned town has no extra inhabitants. ReleaseWorkers and HireWorkers restart the
        // population from extraPopulation, so a value left here would come back through them.
        growthStore = 0;
        extraPopulation = 0;
        strengthStore = 0;
    }

    if (moodLevel < 2)
    {
        // With no workers wanted, GetPopulationSurplus later counts all settlers as surplus. At
        // levels 2 and 3 workers are neither released nor hired.
        workersWanted = 0;
        ReleaseWorkers();
    }
    else if (moodLevel >= 4)
    {
        HireWorkers();
        if (moodLevel != 4)
            RefillSettlers();
    }
    BalanceHousing();

    UpdateSailors();
    UpdateWeapons();
    ProgressConstruction();
    UpdateHouses();
    CheckNPCs();
    if (CNPC* person = World::GetNPC(governor))
        person->DetachExpiredMissions();

    if (moodLevel >= 4 && !IsOwned())
        CheckHousingShortage();
    UpdatePopulationFlags();

    // Upper limit of the town's cash, lowered by what is left of the reserve. Town 4 with 2000
    // inhabitants has 100200; a reserve of 5100 drops to 5000 and leaves 95200.
    std::uint32_t limit = (ownIndex + population) * 50u;
    if (cashReserve >= 100)
    {
        cashReserve -= 100;
        limit = limit > cashReserve ? limit - cashReserve : 0;
    }
    else
        cashReserve = 0;
    // At level 3 the cash stands still. Otherwise it is cut to the limit or gains half the
    // population, which may pass the limit until the next day's cut.
    if (moodLevel != 3)
    {
        if (limit <= cash)
            cash = limit;
        else
            cash += population / 2u;
    }
}

// Takes the inhabitants' daily use out of the stock and records it for GetNeed, which
// UpdateThresholds and UpdateMood read right afterwards.
void CStadt::ConsumeGoods()
{
    for (std::uint32_t w = 0; w < NWare::Count; ++w)
    {
        const std::int32_t rate = PopConsumptionRate[w];
        if (rate <= 0)
        {
            popConsumption[w] = 0;
            continue;
        }
        // Rounded up, so a small town still uses something: 1001 inhabitants at rate 15 give 15114
        // / 100 = 151 thousandths.
        std::int32_t d = (population * rate + 99) / 100;
        popConsumption[w] = d;
        // Want raises the use of the first ten wares by half, a demand that of the goods of the middle and the
        // last groups; each raise counts once.
        const bool want = (situation & STADT_SITUATION_WANT) != 0 && w <= NWare::HANF;
        const bool demand = (situation & STADT_SITUATION_DEMAND) != 0 &&
                            ((w >= NWare::TUCH && w <= NWare::HANF) || (w >= NWare::WEIN && w <= NWare::KLEIDUNG));
        if (want || demand)
            d += d / 2;
        // Stock stops at zero, and what could not be served is not owed the next day.
        stock.amount[w] = std::max(stock.amount[w] - d, 0);
    }
}

// Sets four stock steps for each ware from a base amount and ten days' need, and finds the ware
// that runs out first.
void CStadt::UpdateThresholds()
{
    const FixedPoint32 root = FixedPoint32::Sqrt(FixedPoint32::FromInt(population));
    // The raw value is one half, as the fraction has 32 bits. With 3600 inhabitants the scale is
    // 60 / 60 + 0.5 = 1.5, so a weight of 4 gives a base of 6000.
    const FixedPoint32 scale = FixedPoint32::DivInt(root, 60) + FixedPoint32::FromRaw(std::int64_t{1} << 31);
    const CNation* owner = World::GetNation(nation);
    const bool colonial = (situation & STADT_SITUATION_COLONIAL) != 0;
    std::uint8_t shortest = 255;
    // Only wares with less than four days of stock compete; if there is none, shortest stays 255.
    FixedPoint32 shortestDays = FixedPoint32::FromInt(4);
    for (std::uint32_t w = 0; w < NWare::Count; ++w)
    {
        const std::int32_t need1 = GetNeed(w);
        std::int32_t need = need1 * 10;
        std::int32_t b = FixedPoint32::MulInt(scale, ThresholdWeight[w] * 1000).High();
        std::int32_t quota = 0;
        std::int32_t extra = 0;
        if (colonial && w >= NWare::TABAK && w <= NWare::BAUMWOLLE)
            quota = static_cast<std::int32_t>(GetExportQuota(w));
        else if (colonial && w >= NWare::WEIN && w <= NWare::KLEIDUNG && owner != nullptr)
            extra = static_cast<std::int32_t>(2 * owner->consumption[w]);

        const std::uint32_t s = situation;
        // Both the need and the base double, once at most even if several conditions hold. The
        // days of stock below still use the plain daily need.
        const bool doubled =
            (w <= NWare::RUM && (s & (STADT_SITUATION_EVENT_2 | STADT_SITUATION_WANT)) != 0) ||
            (w >= NWare::TUCH && w <= NWare::HANF && (s & (STADT_SITUATION_EVENT_2 | STADT_SITUATION_DEMAND)) != 0) ||
            (w >= NWare::WEIN && (s & STADT_SITUATION_DEMAND) != 0);
        if (doubled)
        {
            need *= 2;
            b *= 2;
        }
        if (need > 0)
        {
            // An empty ware ranks by its negative need, ahead of those with stock left. Of two
            // empty wares needing 500 and 3000 a day, the second wins with -3000.
            const FixedPoint32 days =
                stock.amount[w] > 0 ? FixedPoint32::Quotient(stock.amount[w], need1) : FixedPoint32::FromInt(-need1);
            if (days < shortestDays)
            {
                shortestDays = days;
                shortest = static_cast<std::uint8_t>(w);
            }
        }
        // These three wares get a fifth more need in their thresholds; the search for the shortest
        // ware above is not affected.
        if (w == NWare::ZIEGEL || w == NWare::HANF || w == NWare::EISEN)
            need = need * 12 / 10;

        auto& t = thresholds[w];
        // With a base of 6000, a ten-day need of 10000 and no quota or extra, the steps are 16000,
        // 39000, 62000 and 65000. The quota lifts the last three, the extra only the last two.
        t[0] = b + need;
        t[1] = (b >> 1) + 3 * need + quota + b;
        t[2] = 5 * need + 2 * b + quota + extra;
        t[3] = 5 * need + (b >> 1) + 2 * b + quota + extra;
        // Keeps at least 100 between the first three steps, even for a ware with neither weight
        // nor need.
        t[1] = std::max(t[1], t[0] + 100);
        t[2] = std::max(t[2], t[1] + 100);
    }
    if (shortest != shortageWare)
    {
        shortageWare = shortest;
        EmitChangedIfKnown();
    }
}

// Adds up points for food, goods, inhabitants and amenities to a target, moves the mood one step
// towards it, and then keeps the count of missing foods that leads to want.
void CStadt::UpdateMood()
{
    FixedPoint32 food;
    for (std::uint32_t w = NWare::GETREIDE; w <= NWare::RUM; ++w)
    {
        // Dividing by two days' need gives half a point for each day of stock, up to 4 points at
        // eight days. A stock of 6000 with a need of 1000 gives 3.
        const std::int64_t n = 2 * static_cast<std::int64_t>(GetNeed(w));
        if (n <= 0)
            continue;
        const FixedPoint32 r = FixedPoint32::Quotient(stock.amount[w], n);
        if (r >= FixedPoint32::FromInt(4))
            food = FixedPoint32::AddInt(food, 4);
        else if (r > FixedPoint32())
            food = food + r;
        else
            ++shortageDays;
    }
    if (food.High() >= 15)
        food = FixedPoint32::FromInt(15);
    // From 0 to 1: how well the town is fed. It scales the points for goods, extra inhabitants and
    // strength below, so a starving town gains nothing from them.
    const FixedPoint32 fed = FixedPoint32::DivInt(food, 15);

    FixedPoint32 m = food;
    for (std::uint32_t w = NWare::TUCH; w <= NWare::KLEIDUNG; ++w)
    {
        const std::int64_t need1 = GetNeed(w);
        if (need1 <= 0)
            continue;
        const bool goods = w <= NWare::BAUMWOLLE;
        // Goods up to BAUMWOLLE give 0.4 points for each day of stock and the others 0.3; in a
        // fully fed town the caps of 2 and 1 are reached after 5 and about 3.3 days.
        const FixedPoint32 r =
            FixedPoint32::Quotient((goods ? 4 : 3) * static_cast<std::int64_t>(stock.amount[w]), 10 * need1);
        m = m + AtMost(FixedPoint32::Mul(r, fed), goods ? 2 : 1);
    }
    if (population > 0)
    {
        // A quarter of extra inhabitants is enough for the full 5 points in a fed town.
        m = m + AtMost(FixedPoint32::Mul(FixedPoint32::Quotient(20 * extraPopulation, population), fed), 5);
        m = m + AtMost(FixedPoint32::Mul(FixedPoint32::Quotient(1000 * strengthLevel, population), fed), 5);
        m = m + (amenities > 100 ? FixedPoint32::FromInt(10) : FixedPoint32::Quotient(amenities, 10));
        // A bonus for small towns: 15 points up to 500 inhabitants, then fading, with 10 at 600
        // and 1 at 780, and nothing above.
        if (population <= 500)
            m = FixedPoint32::AddInt(m, 15);
        else if (population <= 780)
            m = m + FixedPoint32::Quotient(800 - population, 20);
        if (IsOwned())
            m = FixedPoint32::AddInt(m, 20);
    }
    else
        m = FixedPoint32::AddInt(m, 32);
    if ((situation & STADT_SITUATION_DISCONTENT) != 0)
        m = FixedPoint32::AddInt(m, -40);

    // The shift keeps 8 of the 32 fraction bits, so 35 points become 0x2300.
    moodTarget = static_cast<std::int16_t>(m.Raw() >> 24);
    // A mood equal to its target also takes the falling step, so it hovers around the target
    // instead of resting on it.
    mood = static_cast<std::int16_t>(moodTarget > mood ? mood + MoodRise : mood - MoodFall);
    UpdateMoodLevel();

    // Each missing food added one above and two are taken off a day, so one or two missing foods
    // do not build up. Three add one a day and bring want on the 26th day.
    if (shortageDays <= 2 || (situation & STADT_SITUATION_FOUNDED) != 0)
    {
        shortageDays = 0;
        ClearSituationFlags(STADT_SITUATION_WANT);
        return;
    }
    shortageDays = static_cast<std::uint8_t>(shortageDays - 2);
    if (shortageDays <= MaxShortageDays)
        return;
    shortageDays = MaxShortageDays;
    // The message goes out only when want begins, not on each day it lasts.
    if ((situation & STADT_SITUATION_WANT) != 0)
        return;
    SetSituationFlags(STADT_SITUATION_WANT);
    if ((PlayersKnownTowns() >> ownIndex & 1) != 0)
    {
        CNachricht message;
        message.type = MessageWant;
        message.senderKind = 0;
        message.senderA = ownIndex;
        message.parameters[0] = ownIndex;
        message.parameters[1] = nation;
        CNachrichtenListe::Get().Add(CNachrichtenListe::AllTraders, message);
    }
}

void CStadt::UpdateMoodLevel()
{
    // A mood below nothing is no mood at all.
    const std::int32_t m = std::max((mood >> 8) / 10, 0);
    // A first value in tens of points, which the cases below correct. The upper levels depend on
    // size too: a mood of 50 or more gives level 4 below 2000 inhabitants and level 7 from 4000.
    moodLevel = static_cast<std::uint8_t>(std::min(m, 7));
    switch (m)
    {
    case 0:
    case 1:
        levelHold = 0;
        break;
    case 2:
        // The hold set by SetCaptured turns level 2 into 3. It ends as soon as the mood leaves the
        // range from 20 to 29.
        if (levelHold != 0)
            moodLevel = 3;
        break;
    case 3:
        moodLevel = 4;
        levelHold = 0;
        break;
    case 4:
        if (population > 2000)
            moodLevel = 5;
        levelHold = 0;
        break;
    default:
        moodLevel = population < 2000 ? 4 : population < 3000 ? 5 : population < 4000 ? 6 : 7;
        levelHold = 0;
        break;
    }
}

// Works on the workers' inhabitants summed by DailyUpdate and puts the extra ones on top, so it
// may run only once for each such sum.
void CStadt::Grow()
{
    const std::uint32_t p = population;
    std::uint32_t e = extraPopulation;
    const std::uint32_t day = World::GetDayOfYear();
    // The store fills only while the extra inhabitants are below a fifth of the rest, and faster
    // the fewer they are. With 2000 and 200 the rate is 900 - 300 = 600, which adds 7000 * 600 /
    // 5000 = 840.
    if (e < p / 5)
    {
        const std::uint32_t d = std::max<std::uint32_t>(e, 10);
        // Below zero the difference wraps, which the cut turns into the full rate.
        const std::uint32_t g = std::min<std::uint32_t>(p * 90 / d - 300, 65536);
        // (p + 5000) * g passes 32 bits from about 60,000 inhabitants at the full rate.
        growthStore += static_cast<std::uint32_t>((std::uint64_t{p} + 5000) * g / 5000);
    }
    const bool odd = (day & 1) != 0;
    if (growthStore < 1000)
    {
        if (odd && e > p / 5)
        {
            const std::uint8_t k =
                std::max(static_cast<std::uint8_t>(e / 200 + 1), static_cast<std::uint8_t>(day / 2 % 3 + 1));
            // Shrinking leaves at least one extra inhabitant.
            e = k >= e ? 1 : e - k;
        }
    }
    else if (odd)
    {
        std::uint32_t k =
            std::max(static_cast<std::uint8_t>(e / 100), static_cast<std::uint8_t>((ownIndex + day) % 6 + 1));
        // Each newcomer costs 1000 from the store, and a group comes whole or not at all: five
        // wait until the store holds 5000.
        if (growthStore < 1000 * k)
            k = 0;
        // Newcomers need free places beyond all present inhabitants; without room the store is
        // kept for a later day.
        const std::int32_t room = static_cast<std::int32_t>(housingPlaces) - static_cast<std::int32_t>(e + p);
        if (room > 0)
        {
            k = std::min<std::uint32_t>(k, static_cast<std::uint32_t>(room));
            e += k;
            growthStore -= 1000 * k;
        }
    }
    extraPopulation = static_cast<std::uint16_t>(e);
    population = static_cast<std::uint16_t>(population + e);

    // Strength builds up while the town has more than 250 inhabitants for each level, so level 4
    // needs over 1000. At 100 a day, a level takes 100 such days.
    if (strengthLevel * 250 < population && strengthLevel < MaxStrengthLevel)
        strengthStore += 100;
    // The index shifts the one day in seven on which a level can rise, so neighbouring indices do
    // not rise on the same day.
    if (strengthStore >= 10000 && strengthLevel < MaxStrengthLevel &&
        (ownIndex + World::GetGameTime() / TicksPerDay) % 7 == 0)
    {
        ++strengthLevel;
        strengthStore -= 10000;
    }
}

// ---- Labour and housing

void CStadt::ReleaseWorkers()
{
    // Number of workers to go. If housing is short, all without a place leave, four to a worker
    // and rounded up: 6 people make 2. Otherwise one worker in 200 goes, or one in 100 at level 0.
    std::int32_t v = 0;
    if (housingPlaces < population)
        v = (population - housingPlaces + 3) / 4;
    else
        v = (population - extraPopulation) / 4 / (moodLevel == 0 ? 100 : 200);
    if (v < 1)
        return;
    // Nothing may return between here and the loop below, which adds the remaining workers'
    // inhabitants back.
    population = extraPopulation;
    const std::vector<CKontor*> posts = GetKontore();
    std::int32_t players = 0;
    std::int32_t computers = 0;
    for (const CKontor* post : posts)
        (CHaendler::IsComputerHouse(post->owner) ? computers : players) += post->workers;
    // The players' posts give up three tenths, or what the computer's cannot.
    std::int32_t x = players;
    if (v < players + computers)
    {
        // With 10 to go, 5 computer workers and 20 player workers, the players' part is first 3;
        // the computers lack 2 of their 7, so it becomes 5.
        x = v * 3 / 10;
        if (computers < v - x)
            x += v - x - computers;
        if (players < x)
            x = players;
    }
    FixedPoint32 playersGone;
    FixedPoint32 computersGone;
    std::int32_t before = 0;
    std::int32_t after = 0;
    for (CKontor* post : posts)
    {
        before += post->workers;
        if (post->workers > 0)
        {
            if (CHaendler::IsComputerHouse(post->owner))
                post->ReduceWorkers(computersGone, static_cast<std::uint32_t>(v - x),
                                    static_cast<std::uint32_t>(computers));
            else
                post->ReduceWorkers(playersGone, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(players));
        }
        after += post->workers;
        population = static_cast<std::uint16_t>(population + 4 * post->workers);
    }
    // Dismissed workers are not lost: they return to the stock as settlers.
    stock.amount[SIEDLER] += 1000 * (before - after);
}

void CStadt::HireWorkers()
{
    const std::int32_t settlers = stock.amount[SIEDLER] / 1000;
    const std::int32_t free = std::max((housingPlaces - population) / 4, 0);
    // A worker moves in with four inhabitants, so 10 free places allow only 2, however many
    // settlers wait.
    std::uint32_t offered = static_cast<std::uint32_t>(std::max(std::min(settlers, free), 0));
    const std::int32_t a = std::min<std::int32_t>(static_cast<std::int32_t>(offered), workersWanted);
    if (a <= 0)
        return;
    const std::int32_t w = workersWanted;
    const std::int32_t p = playerWorkersWanted;
    const std::int32_t c = w - p;
    const std::int32_t third = a * 3 / 10;
    // The computer's posts are served first, up to seven tenths of what is hired.
    auto coarse = [](std::int64_t num, std::int64_t den)
    { return FixedPoint32::FromRaw(den != 0 ? (num * 65536 / den) * 65536 : 0); };
    FixedPoint32 computerShare = FixedPoint32::FromInt(1);
    FixedPoint32 playerShare = FixedPoint32::FromInt(1);
    if (a == w)
    {
    }
    else if (c <= third)
        playerShare = FixedPoint32::Quotient(a - c, p);
    else if (a - third >= p)
        computerShare = coarse(a - p, c);
    else
    {
        // With 10 to hire and 20 wanted on each side, third is 3 and the shares are 7/20 for the
        // players and 3/20 for the computers. The branches above give one side's unused part to
        // the other.
        playerShare = coarse(a - third, p);
        computerShare = coarse(third, c);
    }

    population = extraPopulation;
    // workersWanted starts again at zero and is handed to each post, so the shares had to be
    // worked out from its old value first.
    workersWanted = 0;
    // All offered settlers leave the stock here; what offered still holds after the loop is put
    // back.
    stock.amount[SIEDLER] -= static_cast<std::int32_t>(1000 * offered);
    for (CKontor* post : GetKontore())
    {
        post->AddWorkers(computerShare, playerShare, offered, workersWanted);
        population = static_cast<std::uint16_t>(population + 4 * post->workers);
    }
    stock.amount[SIEDLER] += static_cast<std::int32_t>(1000 * offered);
}

void CStadt::RefillSettlers()
{
    // Below one settler for each 100 inhabitants the stock is topped up: 2000 inhabitants with
    // fewer than 20 settlers gain 4 a day.
    if (stock.amount[SIEDLER] < population * 10)
        stock.amount[SIEDLER] += population * 2;
}

void CStadt::UpdateSailors()
{
    // The number aimed at: 3000 inhabitants at level 5 give 60 + 30 = 90, approached by 4 to 14 a
    // day. The step may overshoot, so the count swings around it.
    std::uint32_t w = population / 50u;
    w += w * moodLevel / 10u;
    const std::uint32_t k = w / 20 + SimRandom::GetWorld().Next() % (2u * moodLevel + 1u);
    if (sailors < w)
        sailors = static_cast<std::uint16_t>(sailors + k);
    else if (sailors < k)
        sailors = 0;
    else
        sailors = static_cast<std::uint16_t>(sailors - k);
}

void CStadt::UpdateWeapons()
{
    const std::int32_t p = population;
    const std::int32_t i = ownIndex;
    auto drift = [](std::int32_t range, std::int32_t offset)
    { return static_cast<std::int32_t>(SimRandom::GetWorld().Next() % static_cast<std::uint32_t>(range)) - offset; };
    // The range grows with the town while the offset stays: at 2000 inhabitants the change runs
    // from -10 to 49, so the stock tends to climb to its cap.
    for (int kind = 2; kind <= 4; ++kind)
        weapons[kind] += drift(p / 50 + 20, 10);
    if ((situation & STADT_SITUATION_COLONIAL) != 0)
    {
        weapons[5] += drift(p / 400 + 6, 3);
        // The remainders of the town index spread the caps by 0 to 8 between towns and kinds.
        // Colonial towns hold up to a tenth of the population, the others a twentieth.
        weapons[2] = std::min(weapons[2], p / 10 + i % 9);
        weapons[3] = std::min(weapons[3], p / 10 + (i + 5) % 9);
        weapons[4] = std::min(weapons[4], p / 10 + (i + 2) % 9);
        weapons[5] = std::min(weapons[5], p / 110 + i % 9);
    }
    else
    {
        weapons[2] = std::min(weapons[2], p / 20 + i % 9);
        weapons[3] = std::min(weapons[3], p / 20 + (i + 7) % 9);
        weapons[4] = std::min(weapons[4], p / 20 + (i + 4) % 9);
    }
    for (std::int32_t& held : weapons)
        held = std::max(held, 0);
}

// Walks the town's chain of people, removes those due to leave and returns how many mission people
// stay.
std::uint32_t CStadt::CheckNPCs()
{
    std::uint32_t missionPeople = 0;
    const std::uint16_t size = World::GetNPCTableSize();
    std::uint32_t steps = 0;
    for (std::uint16_t n = firstNPC; CNPC* person = World::GetNPC(n);)
    {
        // A chain that loops ends the walk rather than the program.
        if (++steps > size)
            break;
        // Read before the person may be removed, since the walk goes on from this number.
        const std::uint16_t following = person->next;
        if (person->ShouldLeave())
            World::RemoveNPC(n);
        else if (person->type == NPC_TYPE_MISSION)
            ++missionPeople;
        n = following;
    }
    return missionPeople;
}

void CStadt::CheckHousingShortage()
{
    // The town counts as crowded before it is full: with 6400 places the limit is 6300
    // inhabitants.
    if (population <= housingPlaces - housingPlaces / 64)
    {
        crowdedDays = 0;
        return;
    }
    ++crowdedDays;
    if (crowdedDays > 10)
        return;
    // The computer house with the most money for each house it has builds the next one.
    const CKontor* richest = nullptr;
    std::int32_t best = 0;
    for (const CKontor* post : GetKontore())
    {
        const CHaendler* h = World::GetHaendler(post->owner);
        if (h == nullptr || h->IsPlayerHouse())
            continue;
        // The added one avoids dividing by zero and counts the house to come: 60000 with two
        // houses gives 20000 and beats 30000 with one, which gives 15000.
        const std::int32_t worth = h->money / (post->houseCount + 1);
        if (richest == nullptr || worth > best)
        {
            richest = post;
            best = worth;
        }
    }
    if (richest == nullptr)
        return;
    AddBusiness(richest->owner, CKontor::FirstHouseType);
    crowdedDays = 0;
}

void CStadt::UpdatePopulationFlags()
{
    // The two flags exclude each other, and a difference of up to four settlers either way clears
    // both.
    if (GetPopulationRoom() > 4)
    {
        SetSituationFlags(STADT_SITUATION_ROOM);
        ClearSituationFlags(STADT_SITUATION_SURPLUS);
    }
    else if (GetPopulationSurplus() > 4)
    {
        SetSituationFlags(STADT_SITUATION_SURPLUS);
        ClearSituationFlags(STADT_SITUATION_ROOM);
    }
    else
        ClearSituationFlags(STADT_SITUATION_ROOM | STADT_SITUATION_SURPLUS);
}

// ---- New games and new owners

void CStadt::InitStock()
{
    // popConsumption has to be filled first, as GetNeed below builds on it.
    ConsumeGoods();
    UpdateThresholds();
    const bool colonial = (situation & STADT_SITUATION_COLONIAL) != 0;
    for (std::uint32_t w = 0; w < SIEDLER; ++w)
    {
        // At least 1, so each ware starts with some stock. A need of 3500 gives 4, and with it 40
        // to 80 units, or 81 to 160 for a colony's wares from index 10 on.
        const std::uint32_t n = static_cast<std::uint32_t>(GetNeed(w) / 1000 + 1);
        const std::uint32_t r = SimRandom::GetWorld().Next();
        // Colonies stock plenty of the goods they ship home.
        std::uint32_t units = colonial && w >= 10 ? 20 * n + 1 + r % (20 * n) : (r % 11 + 10) * n;
        // Wares the town can produce start with 31 times the daily figure on top.
        if (w < CGewerbe::KindCount && (productionMask & (1u << w)) != 0)
            units += 31 * n;
        stock.amount[w] = static_cast<std::int32_t>(units * 1000);
    }
    if (colonial)
    {
        const std::uint16_t person = World::AddNPC();
        World::GetNPC(person)->Create(NPC_TYPE_GOVERNOR, 255, 255, 0, ownIndex, nation, CNPC::Never, 0,
                                      NPC_LOCAT_PALACE);
        // DailyUpdate looks the governor up by this number.
        governor = person;
    }
}

// Builds the given number of businesses of each kind for the first trader whose kind has bit 2
// set, with houses and offices to match, and then counts the people anew. Without such a trader
// nothing changes.
void CStadt::HandOver(const std::array<std::uint8_t, 15>& counts)
{
    const CKontor* ownerPost = nullptr;
    for (const CKontor* post : GetKontore())
    {
        const CHaendler* h = World::GetHaendler(post->owner);
        if (h != nullptr && (h->kind & 2) != 0)
        {
            ownerPost = post;
            break;
        }
    }
    if (ownerPost == nullptr)
        return;
    const std::uint8_t owner = ownerPost->owner;
    // Each business uses up 180 and each house gives 100 back. Starting from 200, the first
    // business leaves 20, and the second falls to -160 and brings two houses.
    std::int32_t budget = population;
    std::uint32_t made = 0;
    for (std::uint8_t kind = 0; kind < counts.size(); ++kind)
    {
        for (std::uint8_t i = 0; i < counts[kind]; ++i)
        {
            AddBusiness(owner, kind);
            ++made;
            // The workers of each business need their houses.
            for (budget -= 180; budget < 1; budget += 100)
                AddBusiness(owner, CKontor::FirstHouseType);
        }
    }
    if (made >= 6)
    {
        // One office from 6 businesses on, and another for each further 6: 11 give one, 12 give
        // two.
        for (std::uint32_t k = 0; k < (made - 6) / 6 + 1; ++k)
            AddBusiness(owner, CKontor::OfficeType);
    }
    FinishBusinesses();

    population = 0;
    housingPlaces = 0;
    freeHousing = 0;
    CKontor* post = World::GetKontor(owner, ownIndex, false);
    if (post != nullptr)
        post->CountWorkers(population, housingPlaces, freeHousing);
    // population still holds workers here and becomes inhabitants on the next statement. 300
    // workers in town 7, not a colony, give 120 + 7 + 50 = 177 extra and 1377 in all.
    extraPopulation = static_cast<std::uint16_t>(4 * population / 10 + ownIndex % 51 +
                                                 ((situation & STADT_SITUATION_COLONIAL) != 0 ? 250 : 50));
    population = static_cast<std::uint16_t>(4 * population + extraPopulation);
    BalanceHousing();
    for (CKontor* each : GetKontore())
        each->SpreadResidents();
    sailors = static_cast<std::uint16_t>(population / 150 + 20);
    if (post != nullptr)
        post->DailyUpdate();
    UpdateHouses();
}

void CStadt::ResetForNewOwner(std::uint16_t mask, std::uint16_t founding, std::uint32_t seed)
{
    levelHold = 0;
    moodLevel = 4;
    shortageDays = 0;
    // 35 points, which UpdateMoodLevel also turns into level 4, so the level set above agrees with
    // the mood.
    mood = moodTarget = 0x2300;
    ClearSituationFlags(~STADT_SITUATION_COLONIAL);
    // Only the colonial flag can be left after the line above, so a colony starts with enough for
    // four strength levels and other towns with enough for two.
    strengthStore = situation != 0 ? 40000 : 20000;
    productionMask = mask;
    foundingValue = founding;
    const std::uint16_t trader = World::AddHaendler();
    if (CHaendler* house = World::GetHaendler(trader))
    {
        house->SetupTownHouse(ownIndex, seed);
        World::SetHaendlerNation(trader, nation, true);
        house->BuyKontorRight(ownIndex, 0);
    }
    SetStrengthLevel(1);
}

void CStadt::SetCaptured()
{
    ClearSituationFlags(STADT_SITUATION_LANDING);
    // 5120 is 20 points. A better mood is cut to that, and the hold below lets UpdateMoodLevel
    // keep level 3 while the mood stays in the twenties; a worse mood is left as it is.
    if (mood > 5120)
    {
        moodLevel = 3;
        mood = 20 << 8;
    }
    levelHold = 1;
}
