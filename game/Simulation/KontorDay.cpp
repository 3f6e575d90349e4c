/*
 * Runs a trading post's day and moves its workers and residents. The day keeps the stock first,
 * then lets each business in the chain produce and build, and finally counts houses, offices and
 * used storage again and adds the post's figures to the town's totals. Labour and housing calls
 * work on the counts such a pass leaves behind, and hand pools and fractions on through reference
 * parameters, so that several posts can share one total without losing heads to rounding. For a
 * house entry daysLeft holds the number of residents; for a business or an office it holds the
 * construction still to be done.
 */
#include "Kontor.h"

#include "Haendler.h"
#include "Stadt.h"
#include "Ware.h"
#include "World.h"

#include <algorithm>

namespace
{
// Upper bound of the figure a post writes into its trader's townBytes.
constexpr std::uint8_t MaxTownByte = 6;
constexpr std::int32_t WagePerWorker = 9;

bool IsHouse(const BuildingEntry& e)
{
    return e.type >= CKontor::FirstHouseType && e.type <= CKontor::LastHouseType;
}

// The size of a house for its residents: the smallest level whose limit holds them.
std::uint8_t HouseTypeFor(std::uint32_t residents)
{
    // With 45 residents the limits 20 and 40 are too small and 60 holds them, so level 2 gives
    // type 17. An empty house gets the lowest type, and more than 120 residents still get the
    // highest.
    std::size_t level = 0;
    while (level + 1 < CKontor::HouseLevelLimit.size() && CKontor::HouseLevelLimit[level] < residents)
        ++level;
    return static_cast<std::uint8_t>(CKontor::FirstHouseType + level);
}

// Only ever raises the type, over several levels at once if needed. The residents must already be
// updated in daysLeft when this is called.
void GrowHouse(BuildingEntry& house)
{
    while (house.type < CKontor::LastHouseType &&
           CKontor::HouseLevelLimit[house.type - CKontor::FirstHouseType] < house.daysLeft)
        ++house.type;
}

// The counterpart of GrowHouse: the type falls while the residents fit the next lower level. A
// house of type 18 that drops to 60 residents becomes type 17, whose limit is 60, and stays there
// because 60 is above 40.
void ShrinkHouse(BuildingEntry& house)
{
    while (house.type > CKontor::FirstHouseType &&
           house.daysLeft <= CKontor::HouseLevelLimit[house.type - CKontor::FirstHouseType - 1])
        --house.type;
}

} // namespace

void CKontor::CountHouses(std::uint16_t capacity, bool everyEntry)
{
    // The counts are cleared before the town is checked, so a post without a town ends with zeros
    // instead of old values. housingCapacity is touched only when every entry is counted.
    CStadt* stadt = GetStadt();
    houseCount = 0;
    housingPlaces = 0;
    residents = 0;
    freeHousing = 0;
    if (everyEntry)
        housingCapacity = 0;
    if (stadt == nullptr)
        return;
    stadt->ForEachBuilding(firstHouse,
                           [&](const BuildingEntry& e)
                           {
                               if (!everyEntry && !IsHouse(e))
                                   return;
                               const std::uint16_t r = e.daysLeft;
                               ++houseCount;
                               // An overfull house counts with its residents as its places and
                               // offers no free ones. At a capacity of 60, a house of 45 adds 60
                               // places and 15 free, while one of 70 adds 70 places and none free.
                               // MoveOut relies on this when it empties houses down to the
                               // capacity.
                               if (capacity > r)
                               {
                                   housingPlaces = static_cast<std::uint16_t>(housingPlaces + capacity);
                                   freeHousing = static_cast<std::uint16_t>(freeHousing + capacity - r);
                               }
                               else
                                   housingPlaces = static_cast<std::uint16_t>(housingPlaces + r);
                               residents = static_cast<std::uint16_t>(residents + r);
                               if (everyEntry)
                                   housingCapacity = static_cast<std::uint16_t>(housingCapacity + capacity);
                           });
}

// ---- The day

void CKontor::DailyUpdate()
{
    CStadt* stadt = GetStadt();
    if (stadt == nullptr)
        return;
    CHaendler* trader = World::GetHaendler(owner);
    const std::uint16_t capacity = stadt->GetHouseCapacity();
    materialShortage = false;
    workersWanted = 0;
    // This has to come before dailyUse is cleared below: with a use of zero KeepStock would take
    // everything held as surplus and get rid of it.
    if (trader != nullptr && !trader->IsPlayerHouse())
        KeepStock();

    stock.dailyUse.fill(0);
    stock.dailyOutput.fill(0);
    workers = 0;
    // Per business kind: the workers on places under construction and the days they build away.
    std::array<std::uint32_t, CGewerbe::KindCount> builders{};
    std::array<std::uint32_t, CGewerbe::KindCount> stepSize{};
    const bool besieged = (stadt->situation & STADT_SITUATION_LANDING) != 0;
    for (CGewerbe* node = businesses.get(); node != nullptr; node = node->next.get())
    {
        // Workers are wanted for places under construction as well as finished ones, scaled by the
        // output setting and rounded down: 30 finished and 30 in construction at 80 percent make a
        // target of 48.
        const std::uint16_t target =
            static_cast<std::uint16_t>((node->finishedPlaces + node->placesInConstruction) * node->outputPercent / 100);
        // During a landing nothing is produced or built and surplus workers are not sent back to
        // the town, but those present still count towards the wages.
        if (besieged)
        {
            workersWanted = static_cast<std::uint16_t>(workersWanted + target - node->workers);
            workers = static_cast<std::uint16_t>(workers + node->workers);
            node->BookInputUse(*this);
            node->idle = true;
            continue;
        }
        if (target < node->workers)
        {
            // Workers above the target return to the town as settlers. Stock is kept in
            // thousandths, so 15 surplus workers add 15000.
            stadt->stock.amount[NWare::SIEDLER] += 1000 * (node->workers - target);
            node->workers = target;
        }
        else if (target > node->workers)
            workersWanted = static_cast<std::uint16_t>(workersWanted + target - node->workers);
        if (node->workers == 0)
            continue;
        workers = static_cast<std::uint16_t>(workers + node->workers);
        // Workers of an idle business are already added to the post's count at this point, so they
        // are paid although nothing is produced.
        if ((stadt->situation & STADT_SITUATION_IDLE_BUSINESSES) != 0 || node->kind >= CGewerbe::KindCount)
            continue;
        const std::uint32_t building = node->Produce(*this);
        builders[node->kind] = building;
        // Rounded up: the builders' share for one building of 30 places. With 20 builders on 60
        // places it is (600 + 59) / 60 = 10. The division needs Produce to report builders only
        // while places are in construction.
        if (building > 0)
            stepSize[node->kind] = (30 * building + node->placesInConstruction - 1) / node->placesInConstruction;
    }

    if (std::any_of(builders.begin(), builders.end(), [](std::uint32_t w) { return w > 0; }))
    {
        stadt->ForEachBuilding(firstBusiness,
                               [&](BuildingEntry& e)
                               {
                                   if (e.daysLeft == 0 || e.type >= CGewerbe::KindCount || builders[e.type] == 0)
                                       return;
                                   // Half the share, rounded up, is taken off each unfinished
                                   // building, as long as builders of that kind remain. A share of
                                   // 10 gives a step of 5, so 20 builders serve four such
                                   // buildings before the rest of the list goes without.
                                   std::uint32_t step = static_cast<std::uint8_t>(stepSize[e.type] + 1) / 2u;
                                   step = std::min(step, builders[e.type]);
                                   if (e.daysLeft <= step)
                                   {
                                       // Cutting the step to what is left keeps daysLeft from
                                       // wrapping below zero and leaves the unused builders for
                                       // the next building. The places finished here first count
                                       // for production on the following day, as the businesses
                                       // have already run.
                                       step = e.daysLeft;
                                       for (CGewerbe* node = businesses.get(); node != nullptr; node = node->next.get())
                                       {
                                           if (node->kind != e.type)
                                               continue;
                                           const std::uint16_t moved =
                                               std::min<std::uint16_t>(node->placesInConstruction, PlacesPerBuilding);
                                           node->placesInConstruction =
                                               static_cast<std::uint16_t>(node->placesInConstruction - moved);
                                           node->finishedPlaces =
                                               static_cast<std::uint16_t>(node->finishedPlaces + PlacesPerBuilding);
                                           break;
                                       }
                                   }
                                   e.daysLeft = static_cast<std::uint8_t>(e.daysLeft - step);
                                   builders[e.type] -= step;
                               });
    }

    if (trader != nullptr)
        trader->BookKontor(workers * WagePerWorker);
    // These lines add to running totals of the town, so a second call on the same day would count
    // the post twice.
    stadt->amenities = static_cast<std::uint16_t>(stadt->amenities + businessBuildings);
    stadt->workersWanted = static_cast<std::uint16_t>(stadt->workersWanted + workersWanted);
    if (trader != nullptr && trader->IsPlayerHouse())
        stadt->playerWorkersWanted = static_cast<std::uint16_t>(stadt->playerWorkersWanted + workersWanted);

    // Has to follow the clearing and filling of the labour figures only loosely, but must precede
    // the townBytes figure below, which uses the fresh number of residents.
    CountHouses(capacity, true);

    storageCapacity = 0;
    storageInBuilding = 0;
    stadt->ForEachBuilding(firstOffice,
                           [&](BuildingEntry& e)
                           {
                               if (e.type != OfficeType)
                                   return;
                               // The office is sorted by its state before today's work is taken
                               // off, so one that is completed today gives storage from tomorrow.
                               // At a constructionRate of 2 the work falls by 3 a day: 7, 4, 1, 0.
                               std::uint16_t& storage = e.daysLeft > 0 ? storageInBuilding : storageCapacity;
                               storage = static_cast<std::uint16_t>(storage + StoragePerOffice);
                               const std::uint32_t built = constructionRate + 1u;
                               e.daysLeft = static_cast<std::uint8_t>(e.daysLeft > built ? e.daysLeft - built : 0);
                           });

    std::uint32_t used = 0;
    // Each ware is rounded down to whole units by itself, so two wares of 1500 thousandths use 2
    // units, not 3. Settlers and the wares after them take no storage.
    for (int w = 0; w < NWare::SIEDLER; ++w)
        used += static_cast<std::uint32_t>(stock.amount[w] / 1000);
    storageUsed = static_cast<std::uint16_t>(used);

    // Workers in groups of 30, rounded up, plus full houses' worth of residents: 61 workers give
    // 3, and 150 residents at a capacity of 60 give 2, which makes 5.
    if (trader != nullptr && town < trader->townBytes.size())
        trader->townBytes[town] = static_cast<std::uint8_t>(
            std::min<std::uint32_t>(MaxTownByte, (workers + 29u) / 30u + residents / capacity));
}

void CKontor::KeepStock()
{
    CStadt* stadt = GetStadt();
    CHaendler* trader = World::GetHaendler(owner);
    if (stadt == nullptr || trader == nullptr)
        return;
    // Settlers leave the store as they are; goods also lose their average price with the last unit.
    auto take = [&](std::uint32_t w, std::int32_t amount)
    {
        if (w < NWare::SIEDLER)
            RemoveGoods(w, amount);
        else
            stock.amount[w] = std::max(stock.amount[w] - amount, 0);
    };
    for (std::uint32_t w = 0; w < NWare::Count; ++w)
    {
        const std::int64_t held = stock.amount[w];
        const std::int64_t use = stock.dailyUse[w];
        std::int32_t& inTown = stadt->stock.amount[w];
        const auto& t = stadt->thresholds[w];
        // Positive when less than 21 days of use is in store, negative when there is a surplus. A
        // surplus below one whole unit, from 0 to -999, falls between the two branches and stays
        // where it is.
        const std::int64_t a = 21 * use - held;
        if (a >= 1)
        {
            // Three wishes of rising urgency, each allowed to draw the town's stock lower: three
            // weeks down to t[1], ten days down to t[0], and a single day down to nothing. The
            // largest wins. With a use of 1000, 500 held, 12000 in town and thresholds t[0] = 5000
            // and t[1] = 10000 they come to 2000, 7000 and 1023, so 7000 is bought.
            const std::int64_t x = std::min<std::int64_t>(a, inTown - t[1]);
            const std::int64_t y = std::min<std::int64_t>(10 * use - held, inTown - t[0]);
            std::int64_t z = use - held;
            // Sets the low ten bits, which rounds a small need up to roughly a whole unit or more:
            // 500 becomes 1023 and 1500 becomes 2047. A need of zero or less must stay as it is,
            // or a purchase would be made without one.
            if (z > 0)
                z |= 1023;
            z = std::min<std::int64_t>(z, inTown);
            const auto n = static_cast<std::int32_t>(std::max({x, y, z}));
            if (n <= 0)
                continue;
            const std::int32_t price = CStadt::GetGoodsBuyPrice(w, town, n, owner, 0);
            trader->PayForPurchase(town, w, price, n, true);
            // inTown is a reference into the town's stock, so this moves the goods out of the
            // town. The price is fetched before the stock changes.
            inTown -= n;
            AddGoods(w, n, price);
        }
        else if (a < -999)
        {
            const auto u = static_cast<std::int32_t>(-a);
            if (inTown < t[3])
            {
                const std::int32_t price = CStadt::GetGoodsSellPrice(w, town, u, owner, 0);
                trader->EarnFromSale(town, w, price, u, true);
                inTown += u;
                take(w, u);
                continue;
            }
            // The town has all it wants: the surplus goes back into what it was made from.
            take(w, u);
            // Nothing is paid and the town's stock stays unchanged here. A surplus of 10000 fish
            // turns into 1000 HANF and 2500 SALZ. A ware without a case is simply gone, and an
            // ingredient that comes later in the loop is weighed with the returned amount
            // included.
            switch (w)
            {
            case NWare::FISCH:
                AddGoodsAtNoCost(NWare::HANF, u / 10);
                AddGoodsAtNoCost(NWare::SALZ, u / 4);
                break;
            case NWare::FLEISCH:
                AddGoodsAtNoCost(NWare::SALZ, u / 4);
                break;
            case NWare::RUM:
                AddGoodsAtNoCost(NWare::ZUCKER, u);
                AddGoodsAtNoCost(NWare::HOLZ, u);
                break;
            case NWare::TUCH:
                AddGoodsAtNoCost(NWare::BAUMWOLLE, u);
                AddGoodsAtNoCost(NWare::FARBEN, u / 2);
                break;
            case NWare::SALZ:
            case NWare::ZIEGEL:
                AddGoodsAtNoCost(NWare::HOLZ, u);
                break;
            default:
                break;
            }
        }
    }
}

// ---- Labour

void CKontor::CountWorkers(std::uint16_t& population, std::uint16_t& places, std::uint16_t& free)
{
    // Adds to the caller's sums, so the same variables can be passed from post to post.
    // housingPlaces and freeHousing must have been counted beforehand.
    places = static_cast<std::uint16_t>(places + housingPlaces);
    free = static_cast<std::uint16_t>(free + freeHousing);
    std::uint32_t left = freeHousing;
    workers = 0;
    for (CGewerbe* node = businesses.get(); node != nullptr; node = node->next.get())
    {
        // Businesses are filled in chain order until the free housing is used up: 50 free places
        // give 30 and 20 workers to two businesses of 30 places, and a third gets none.
        // freeHousing itself is not reduced.
        node->workers = static_cast<std::uint16_t>(std::min<std::uint32_t>(node->finishedPlaces, left));
        left -= node->workers;
        workers = static_cast<std::uint16_t>(workers + node->workers);
        population = static_cast<std::uint16_t>(population + node->workers);
    }
}

void CKontor::AddWorkers(FixedPoint32 computerShare, FixedPoint32 playerShare, std::uint32_t& available,
                         std::uint16_t& notTaken)
{
    const CHaendler* trader = World::GetHaendler(owner);
    const FixedPoint32 share = trader != nullptr && trader->IsPlayerHouse() ? playerShare : computerShare;
    // Rounded half up.
    const std::int64_t wanted = (FixedPoint32::MulInt(share, workersWanted) + FixedPoint32::FromRaw(1ll << 31)).High();
    if (wanted < 1)
        return;
    const auto s = static_cast<std::uint32_t>(std::min<std::int64_t>(wanted, available));
    available -= s;
    workers = 0;
    FixedPoint32 rest = FixedPoint32::FromInt(static_cast<std::int32_t>(s));
    for (CGewerbe* node = businesses.get(); node != nullptr; node = node->next.get())
    {
        std::int32_t t = node->finishedPlaces + node->placesInConstruction;
        if (node->outputPercent < 100)
            t = t * node->outputPercent / 100;
        const std::int32_t want = std::max(t - node->workers, 0);
        // The fraction is carried in rest from business to business, so the whole numbers add up
        // to s. At a share of one half and two businesses wanting 3 each, rest goes from 3 to 1.5,
        // which gives 2, and the second takes the last whole worker.
        const FixedPoint32 portion = FixedPoint32::MulInt(share, want);
        std::int32_t given = 0;
        if (rest <= portion)
        {
            given = rest.High();
            rest = FixedPoint32();
        }
        else
        {
            const std::int32_t before = rest.High();
            rest = rest - portion;
            given = before - rest.High();
        }
        node->workers = static_cast<std::uint16_t>(node->workers + given);
        notTaken = static_cast<std::uint16_t>(notTaken + want - given);
        workers = static_cast<std::uint16_t>(workers + node->workers);
    }
    // Whole workers that no business took go back to the pool they were withdrawn from above.
    if (rest.High() >= 1)
        available += static_cast<std::uint32_t>(rest.High());
}

void CKontor::ReduceWorkers(FixedPoint32& accumulator, std::uint32_t num, std::uint32_t den)
{
    // Nothing to share out without a whole to share it of.
    if (den == 0)
        return;
    workers = 0;
    for (CGewerbe* node = businesses.get(); node != nullptr; node = node->next.get())
    {
        const std::int32_t before = accumulator.High();
        // The accumulator keeps its fraction between businesses and between calls. Letting go a
        // quarter of 30 and 30 workers from zero gives 7.5 and then 15, so 7 leave the first and 8
        // the second.
        accumulator = accumulator + FixedPoint32::Quotient(static_cast<std::int64_t>(node->workers) * num, den);
        const std::int32_t k = accumulator.High() - before;
        if (k > 0)
        {
            if (node->workers < k)
            {
                // A business cannot give more workers than it has; the shortfall is taken off
                // again so that the accumulator counts only those who really left.
                accumulator = FixedPoint32::AddInt(accumulator, -(k - node->workers));
                node->workers = 0;
            }
            else
                node->workers = static_cast<std::uint16_t>(node->workers - k);
        }
        workers = static_cast<std::uint16_t>(workers + node->workers);
    }
}

// ---- Housing

void CKontor::MoveIn(FixedPoint32& pool, std::int32_t homeless, std::uint16_t freeTotal, std::uint16_t capacity)
{
    CStadt* stadt = GetStadt();
    if (houseCount == 0 || stadt == nullptr)
        return;
    const CHaendler* trader = World::GetHaendler(owner);
    const std::int32_t before = pool.High();
    if (freeTotal != 0)
    {
        // Players' posts take in twice their share.
        const std::int64_t weight = trader != nullptr && trader->IsPlayerHouse() ? 2 : 1;
        // The share follows the post's part of all free housing, and the pool carries the fraction
        // to the next post. With a pool of 20, 20 homeless, 15 of 40 free places and single
        // weight, 7.5 is taken and 20 - 12 = 8 move in; an equal second post then gets 12 - 5 = 7.
        pool = pool - FixedPoint32::Quotient(static_cast<std::int64_t>(freeHousing) * weight * homeless, freeTotal);
    }
    std::int32_t m = before - pool.High();
    if (pool.High() <= 0)
    {
        // The pool is used up, by doubled shares for instance, so this post takes whatever whole
        // number was left and the pool must not stay negative.
        pool = FixedPoint32();
        m = before;
    }
    if (m < 1)
        return;

    std::int32_t left = m;
    // An even portion per house, rounded up. The lower bound of 1 matters because the cast to a
    // byte can yield 0, and doubling 0 would never end the loop.
    std::uint32_t q = std::max<std::uint32_t>(static_cast<std::uint8_t>((m + houseCount - 1) / houseCount), 1);
    for (bool roomier = true; left > 0 && roomier;)
    {
        roomier = false;
        stadt->ForEachBuilding(firstHouse,
                               [&](BuildingEntry& house)
                               {
                                   if (!IsHouse(house) || house.daysLeft >= capacity || left == 0)
                                       return;
                                   const std::int32_t room = capacity - house.daysLeft;
                                   // Asks for another round only if some house has more room than
                                   // this round can fill. Once no house has, the loop ends even
                                   // with people left over.
                                   if (room > static_cast<std::int32_t>(q))
                                       roomier = true;
                                   const std::int32_t taken = std::min({static_cast<std::int32_t>(q), room, left});
                                   house.daysLeft = static_cast<std::uint8_t>(house.daysLeft + taken);
                                   left -= taken;
                                   GrowHouse(house);
                               });
        if (q < 128)
            q *= 2;
    }
    // Only those who found a place count as residents; the others stay in the pool.
    const std::int32_t placed = m - left;
    freeHousing = static_cast<std::uint16_t>(freeHousing - placed);
    residents = static_cast<std::uint16_t>(residents + placed);
    pool = FixedPoint32::AddInt(pool, left);
}

void CKontor::MoveOut(std::int32_t& remaining, std::int32_t deficit, std::uint16_t population, std::uint16_t capacity)
{
    CStadt* stadt = GetStadt();
    if (houseCount == 0 || residents == 0 || stadt == nullptr || deficit + population <= 0)
        return;
    // Works out to residents * deficit / (deficit + population): 100 residents with a population
    // of 900 and a deficit of 100 give 100 - 90 = 10.
    const FixedPoint32 share =
        FixedPoint32::FromInt(residents) -
        FixedPoint32::Quotient(static_cast<std::int64_t>(residents) * population, deficit + population);
    // A quarter or more of a resident counts as one more.
    std::int32_t k = share.High() + (share.Low() >= 0x40000000u ? 1 : 0);
    k = std::min(k, remaining);
    remaining -= k;
    if (k < 1)
        return;

    std::int32_t left = k;
    // Overfull houses give first. Their extra residents were counted as places, so housingPlaces
    // shrinks with them and freeHousing does not rise. At 120, the limit of the highest level,
    // this pass is skipped.
    if (capacity < 120)
    {
        stadt->ForEachBuilding(firstHouse,
                               [&](BuildingEntry& house)
                               {
                                   if (!IsHouse(house) || house.daysLeft <= capacity || left == 0)
                                       return;
                                   const std::int32_t given = std::min<std::int32_t>(house.daysLeft - capacity, left);
                                   house.daysLeft = static_cast<std::uint8_t>(house.daysLeft - given);
                                   residents = static_cast<std::uint16_t>(residents - given);
                                   housingPlaces = static_cast<std::uint16_t>(housingPlaces - given);
                                   left -= given;
                                   ShrinkHouse(house);
                               });
    }
    // A pass that finds nobody to move ends it, should the count and the houses disagree.
    for (std::int32_t before = 0; left > 0 && residents > 0 && left != before;)
    {
        before = left;
        // The part of the residents still to leave, with 16 fractional bits, fixed for the whole
        // pass although residents falls during it.
        const std::int64_t f = (static_cast<std::int64_t>(left) << 16) / residents;
        stadt->ForEachBuilding(firstHouse,
                               [&](BuildingEntry& house)
                               {
                                   if (!IsHouse(house) || left == 0)
                                       return;
                                   const std::int32_t r = house.daysLeft;
                                   // The extra 1 makes every occupied house give someone, so
                                   // rounding down cannot stall the pass. For 10 out of 100
                                   // residents, f is 6553, and a house of 50 gives 4 + 1 = 5. The
                                   // caps stop it at those still to leave and at an empty house.
                                   const std::int32_t given = static_cast<std::int32_t>(
                                       std::min<std::int64_t>({((r * f) >> 16) + 1, left, r}));
                                   house.daysLeft = static_cast<std::uint8_t>(r - given);
                                   residents = static_cast<std::uint16_t>(residents - given);
                                   freeHousing = static_cast<std::uint16_t>(freeHousing + given);
                                   left -= given;
                                   ShrinkHouse(house);
                               });
    }
}

void CKontor::SpreadResidents()
{
    CStadt* stadt = GetStadt();
    if (stadt == nullptr || houseCount < 2 || freeHousing < 11)
        return;
    const std::uint16_t capacity = stadt->GetHouseCapacity();
    const std::int32_t n = houseCount;
    const std::int32_t triangle = n * (n + 1) / 2;
    std::int32_t left = residents;
    std::int32_t step = 0;
    std::int32_t base = 0;
    // More than half full: the free places set the step between neighbouring houses. With 150
    // residents in 4 houses of 60, 90 are free, so step is 90 / 10 = 9 and base is 60 / 4 + 1 =
    // 16. The houses then get 25, 34, 43 and, limited by those left, 48.
    if (left > housingPlaces / 2)
    {
        step = freeHousing / triangle;
        base = (left - step * triangle) / n + 1;
    }
    else
    {
        step = left / (n * (n + 1)) + 1;
        base = 0;
    }
    // The passes below look from one house to those behind it, which needs access by index instead
    // of a walk along the list.
    std::vector<BuildingEntry*> houses;
    stadt->ForEachBuilding(firstHouse,
                           [&](BuildingEntry& house)
                           {
                               if (IsHouse(house))
                                   houses.push_back(&house);
                           });
    for (BuildingEntry* house : houses)
    {
        base = std::min({base + step, static_cast<std::int32_t>(capacity), left});
        house->daysLeft = static_cast<std::uint8_t>(std::max(base, 0));
        house->type = HouseTypeFor(house->daysLeft);
        left -= house->daysLeft;
    }
    // The front houses pass what lies beyond their level on to those behind them.
    for (std::size_t divisor : {5u, 4u})
    {
        // First the front fifth, then the front quarter: of 20 houses 4 and then 5 act as givers.
        // With fewer than 4 houses both are zero and nothing is passed on.
        const std::size_t front = houseCount / divisor;
        for (std::size_t i = 0; i < front && i < houses.size(); ++i)
        {
            BuildingEntry& giver = *houses[i];
            if (giver.type <= FirstHouseType)
                continue;
            const std::uint8_t keep = HouseLevelLimit[giver.type - FirstHouseType - 1];
            std::int32_t excess = giver.daysLeft > keep ? giver.daysLeft - keep : 0;
            for (std::size_t j = i + 1; j < houses.size() && excess > 0; ++j)
            {
                BuildingEntry& taker = *houses[j];
                // A taker is filled only up to the limit of its present level, so its type stays
                // valid. A giver of type 17 with 45 residents has 5 beyond 40; a taker of type 16
                // with 34 has room for 6 and takes them all.
                const std::int32_t room = HouseLevelLimit[taker.type - FirstHouseType] - taker.daysLeft;
                const std::int32_t moved = std::clamp(room, 0, excess);
                taker.daysLeft = static_cast<std::uint8_t>(taker.daysLeft + moved);
                giver.daysLeft = static_cast<std::uint8_t>(giver.daysLeft - moved);
                excess -= moved;
            }
            // The level drops only if the whole excess found a place; otherwise the giver still
            // needs its present size.
            if (excess == 0 && giver.daysLeft == keep)
                --giver.type;
        }
    }
}
