/*
 * Keeps the buildings of a town: what each type takes, how entries come from and return to a
 * shared pool, and how buildings are put up, advanced and removed. Entries are chained by index,
 * and the one pool carries the free list, the town's own list at firstBuilding and the lists
 * headed in its trading posts. AddBusiness ends in ConstructBuilding, which pays and links the
 * entry, while PlaceStand and UpdateHouses link theirs directly. An entry must leave its list
 * before FreeBuilding takes it. AllocBuilding may resize the pool, which voids references and link
 * pointers into it, so only indexes may be kept across that call.
 */
#include "Stadt.h"

#include "Haendler.h"
#include "Kontor.h"
#include "SimRandom.h"
#include "WatchEvents.h"
#include "World.h"

#include <algorithm>

namespace
{
using Type = CStadtBebauung::BuildingType;

const std::array<Type, 28>& BuildingTable()
{
    // Built once, on the first call. Rows that are not assigned below (22, 24 and 25) stay all
    // zero.
    static const std::array<Type, 28> table = []
    {
        std::array<Type, 28> t{};
        const Type plain{100, {10000, 30000, 10000, 0}, 2000};
        // Types 0 to 14 start from the plain row and some are then replaced, so this loop has to
        // come first. In all of them the base cost is 20 gold per day of building: 100 days cost
        // 2000, 180 days cost 3600.
        for (int k = 0; k < 15; ++k)
            t[k] = plain;
        t[1] = {140, {10000, 30000, 10000, 20000}, 2800};
        t[2] = {120, {10000, 30000, 20000, 0}, 2400};
        t[4] = t[2];
        t[5] = {180, {20000, 30000, 20000, 20000}, 3600};
        t[6] = t[2];
        t[8] = {60, {10000, 0, 20000, 0}, 1200};
        for (int k = 15; k < 20; ++k)
            t[k] = {0, {10000, 30000, 10000, 0}, 0};
        t[20] = {0, {30000, 30000, 10000, 0}, 0};
        t[21] = t[20];
        t[23] = {0, {30000, 30000, 30000, 0}, 0};
        t[26] = {21, {0, 0, 0, 0}, 0};
        t[27] = {0, {0, 0, 0, 0}, 50};
        return t;
    }();
    return table;
}

bool IsPostHouse(std::uint8_t type)
{
    return type >= CKontor::FirstHouseType && type <= CKontor::LastHouseType;
}

// The link that names the entry in a list, none when the list does not hold it.
std::uint16_t* FindLink(std::vector<BuildingEntry>& entries, std::uint16_t& head, std::uint16_t entry)
{
    // Returning the link instead of the entry lets the caller unlink the head and a later entry in
    // the same way. The pointer may lie inside the array, so it must be used before the pool
    // grows.
    std::uint16_t* link = &head;
    for (std::size_t steps = 0; *link < entries.size() && steps++ < entries.size(); link = &entries[*link].next)
    {
        if (*link == entry)
            return link;
    }
    return nullptr;
}
} // namespace

const CStadtBebauung::BuildingType& CStadtBebauung::GetBuildingType(std::uint8_t type)
{
    // Static, because the method returns a reference that must outlive the call.
    static const Type none{0, {0, 0, 0, 0}, 0};
    return type < BuildingTable().size() ? BuildingTable()[type] : none;
}

// ---- The entry pool

void CStadt::ResetBuildings()
{
    buildings.clear();
    // With a capacity of 0, a free head of 0 already counts as an exhausted pool, so the next
    // AllocBuilding grows it.
    firstFreeEntry = 0;
    firstBuilding = NoEntry;
    entryCapacity = 0;
    buildingWord = 0;
    fortCount = 0;
    eventByte = 0;
    houseCount = 0;
    // The starting count depends on the town index, which spreads the towns over 0 to 15: town 20
    // starts at 4.
    houseTimer = static_cast<std::uint8_t>(ownIndex & 15);
    square.LoadLayout(squareLayout);
}

std::uint16_t CStadt::AllocBuilding()
{
    // The last entry of a grown block links to the index just past the pool, so the free list has
    // run out once its head reaches the capacity. With 128 entries, taking entry 127 leaves the
    // head at 128, and the next call grows the pool to 256 and hands out 128.
    if (firstFreeEntry >= entryCapacity || firstFreeEntry >= buildings.size())
    {
        // 65535 ends a list, so the pool stops below it.
        if (entryCapacity > NoEntry - EntryGrowth - 1)
            return NoEntry;
        const std::uint16_t grown = static_cast<std::uint16_t>(entryCapacity + EntryGrowth);
        buildings.resize(grown);
        for (std::uint16_t k = entryCapacity; k < grown; ++k)
        {
            buildings[k] = BuildingEntry{};
            buildings[k].next = static_cast<std::uint16_t>(k + 1);
        }
        firstFreeEntry = entryCapacity;
        entryCapacity = grown;
    }
    const std::uint16_t taken = firstFreeEntry;
    firstFreeEntry = buildings[taken].next;
    // The taken entry must not keep its free-list link, or a list it is appended to would run on
    // into the free entries.
    buildings[taken].next = NoEntry;
    return taken;
}

bool CStadt::FreeBuilding(std::uint16_t entry)
{
    if (entry >= entryCapacity || entry >= buildings.size() || entry == firstFreeEntry)
        return false;
    // Searches the whole pool, free entries included, so an entry that is already free behind
    // another is refused too. The heads of the town's and the posts' lists are not compared here:
    // the caller must have moved them on first.
    if (std::any_of(buildings.begin(), buildings.end(), [&](const BuildingEntry& e) { return e.next == entry; }))
        return false;
    BuildingEntry& e = buildings[entry];
    // The square has to be cleared while row, col and type are still set, since the lines below
    // wipe them.
    if (e.type < SpecialType || e.type == FortType)
        square.ClearArea(e.row, e.col);
    else if (e.type == TownHouseType)
        square.ClearHouse(e.row, e.col);
    e.row = e.col = e.owner = e.type = 255;
    e.daysLeft = 0;
    e.variant = 0;
    e.next = firstFreeEntry;
    firstFreeEntry = entry;
    return true;
}

void CStadt::AppendBuilding(std::uint16_t entry, std::uint16_t& head)
{
    if (entry >= entryCapacity || entry >= buildings.size())
        return;
    // Walks to the link that ends the list, which is the head itself when the list is empty. The
    // entry's own next must already be NoEntry, as AllocBuilding leaves it, because it becomes the
    // new end.
    std::uint16_t* link = &head;
    for (std::size_t steps = 0; *link < buildings.size() && steps++ < buildings.size();)
        link = &buildings[*link].next;
    *link = entry;
}

// ---- Building

bool CStadt::ConstructBuilding(std::uint8_t trader, std::uint8_t row, std::uint8_t col, std::uint8_t variant,
                               std::uint8_t type)
{
    // A null builder means that the town builds for itself. It then needs every material in full
    // from its own stock and pays no money.
    CHaendler* builder = World::GetHaendler(trader);
    const Type& values = GetBuildingType(type);
    std::array<std::int32_t, MaterialCount> missing = values.materials;
    CKontor* post = nullptr;
    if (builder != nullptr)
    {
        if (!builder->HasKontorIn(ownIndex))
            return false;
        // For a player's house the post must exist already, unless the building is the office
        // itself.
        const bool create = !builder->IsPlayerHouse() || type == CKontor::OfficeType;
        post = World::GetKontor(trader, ownIndex, create);
        if (post == nullptr)
            return false;
    }
    else
    {
        for (int m = 0; m < MaterialCount; ++m)
        {
            if (stock.amount[MaterialWares[m]] < missing[m])
                return false;
        }
    }
    // Town houses and stands lie above this limit; UpdateHouses and PlaceStand make their entries
    // themselves.
    if (type > LastBuildingType)
        return false;
    // A full pool refuses before the square or the fort count has changed.
    const std::uint16_t index = AllocBuilding();
    if (index == NoEntry)
        return false;
    // The special type takes an area of 2 by 2, the others 6 by 6.
    square.ReserveArea(row, col, type == SpecialType ? 2 : 6, type == SpecialType ? 2 : 6);
    if (type == FortType)
        ++fortCount;
    // The pool may have grown: the post's lists and the entry are reached by index from here on.
    buildings[index] = {row, col, trader, type, NoEntry, values.days, variant};

    if (builder != nullptr)
    {
        std::int32_t price = values.baseCost;
        for (int m = 0; m < MaterialCount; ++m)
        {
            builder->TakeFromKontor(MaterialWares[m], ownIndex, missing[m]);
            // Whatever is left in missing after the post has been asked is bought at the town's
            // market price on top of the base cost. The loop at the end takes the same amounts out
            // of the town's stock.
            if (missing[m] > 0)
                price += GetGoodsBuyPrice(MaterialWares[m], ownIndex, missing[m], trader, 0);
        }
        builder->money -= price;
        builder->BookBuilding(-price);
        if (type < CGewerbe::KindCount)
            AppendBuilding(index, post->firstBusiness);
        else if (IsPostHouse(type))
        {
            // Houses go to the front of their list, while businesses and offices go to the end.
            buildings[index].next = post->firstHouse;
            post->firstHouse = index;
        }
        else if (type == CKontor::OfficeType)
        {
            // An office has no days of building, whatever its row in the table says.
            buildings[index].daysLeft = 0;
            AppendBuilding(index, post->firstOffice);
        }
        else
        {
            // Among the buildings a trader adds to the town's own list, only a fort keeps its
            // builder as owner.
            if (type != FortType)
                buildings[index].owner = 255;
            AppendBuilding(index, firstBuilding);
        }
        if (type <= CKontor::OfficeType)
        {
            // The post is recalculated only after the new entry is linked, so that the entry is in
            // its lists by then.
            post->Recalculate();
            builder->AddBuildingPoints();
        }
    }
    else
    {
        AppendBuilding(index, firstBuilding);
    }

    for (int m = 0; m < MaterialCount; ++m)
    {
        std::int32_t& held = stock.amount[MaterialWares[m]];
        // The stock stops at 0: with 5000 held and 8000 to take, 0 remains and not -3000.
        held = std::max(held - missing[m], 0);
    }
    NotifyWatchers(*this, EVENT_TOWN_BUILDING, ownIndex, trader, type);
    return true;
}

bool CStadt::AddBusiness(std::uint8_t trader, std::uint8_t type)
{
    const CHaendler* builder = World::GetHaendler(trader);
    if (builder == nullptr || !builder->HasKontorIn(ownIndex))
        return false;
    const CKontor* post = World::GetKontor(trader, ownIndex, false);
    std::uint8_t row = 0;
    std::uint8_t col = 0;
    if (type == 1 && post != nullptr)
    {
        square.FindPlaceSimple(row, col);
        return ConstructBuilding(trader, 0, 0, 0, 1);
    }

    const bool besieged = (situation & STADT_SITUATION_LANDING) != 0;
    const std::uint16_t counter = post != nullptr ? post->businessBuildings : 0;
    bool flagB = false;
    // The flag is set without a post, for businesses and for offices. A post house gets it for any
    // trader whose number differs from the town's index; where the two are equal, it needs more
    // than one business building and no landing. Other types leave it false.
    if (post == nullptr || type < CGewerbe::KindCount || type == CKontor::OfficeType)
        flagB = true;
    else if (IsPostHouse(type))
        flagB = trader != ownIndex || (counter > 1 && !besieged);
    if (post != nullptr)
    {
        // Two numbers the placement of old drew; the draws stay so that every later draw comes out the same.
        SimRandom::GetWorld().Next();
        SimRandom::GetWorld().Next();
    }
    if (!square.FindPlace(row, col, besieged, flagB))
        return false;

    std::uint32_t look = 0;
    if (IsPostHouse(type))
        look = counter & 1;
    else
    {
        // The look of other types is mixed from the state of the world without a random draw, so
        // the generator does not move. Only the low eight bits are passed on: a sum of 4660 gives
        // 52.
        look = World::GetGameTime() + population + static_cast<std::uint32_t>(stock.amount[0]);
        const std::uint8_t towns = World::GetTownCount();
        if (post != nullptr && towns > 0)
        {
            if (const CStadt* other = World::GetStadt(static_cast<std::uint8_t>((post->owner + ownIndex) % towns)))
                look += other->population;
        }
    }
    return ConstructBuilding(trader, 0, 0, static_cast<std::uint8_t>(look), type);
}

void CStadt::RemoveBuilding(std::uint16_t entry)
{
    // Only the town's own list is searched; for an entry in a post's list nothing happens.
    std::uint16_t* link = FindLink(buildings, firstBuilding, entry);
    if (link == nullptr)
        return;
    *link = buildings[entry].next;
    buildings[entry].next = NoEntry;
    const BuildingEntry& e = buildings[entry];
    if (IsPostHouse(e.type) && e.daysLeft != 0)
    {
        static constexpr std::uint16_t ByMood[8] = {20, 40, 60, 80, 100, 120, 120, 120};
        const std::uint16_t r = ByMood[moodLevel < 8 ? moodLevel : 7];
        // These counts are unsigned, so the subtraction stops at 0: 30 less 100 gives 0, where a
        // plain subtraction would wrap to 65466.
        auto lower = [](std::uint16_t& v, std::uint16_t by) { v = static_cast<std::uint16_t>(v > by ? v - by : 0); };
        if (e.daysLeft < r)
        {
            lower(freeHousing, 1);
            lower(housingPlaces, r);
        }
        else
            lower(housingPlaces, e.daysLeft);
        if (housingPlaces < population)
        {
            ReleaseWorkers();
            BalanceHousing();
        }
    }
    // This has to come last: the entry's type and daysLeft are read above, and FreeBuilding
    // refuses an entry that another still links to.
    FreeBuilding(entry);
}

void CStadt::PlaceStand(std::uint8_t trader, std::uint8_t row, std::uint8_t col, std::uint8_t variant)
{
    const CHaendler* owner = World::GetHaendler(trader);
    // At least 50 gold is needed, which equals the base cost of a stand in the table.
    if (owner == nullptr || owner->money <= 49 || row >= CStadtplatz::Rows || col >= CStadtplatz::Columns)
        return;
    const CStadtplatz::Cells cells = square.GetCells();
    // The cells one step up and to the left of the first two corners and of the cells below them are paths.
    auto upLeft = [](std::int64_t c) { return (c & 1) == 0 ? c - 227 : c - 1; };
    std::array<std::int64_t, 4> paths{};
    for (int k = 0; k < 2; ++k)
    {
        const std::int64_t corner =
            static_cast<std::int64_t>(square.corners[k][0]) * CStadtplatz::Columns + square.corners[k][1];
        paths[2 * k] = upLeft(corner);
        paths[2 * k + 1] = upLeft(corner + CStadtplatz::Columns);
    }
    std::int64_t c = static_cast<std::int64_t>(row) * CStadtplatz::Columns + col;
    // A stand covers four cells, and both they and their neighbours up and to the left must hold 6
    // or less. Starting at 1000 the loop visits 1000, 999, 1224 and 1223. All of them are tested
    // before an entry is taken, so a refusal changes nothing.
    for (int i = 0; i < 4; ++i)
    {
        const std::uint8_t* here = cells.At(c);
        const std::uint8_t* beside = cells.At(upLeft(c));
        // A stand that needs a cell outside the grid does not fit.
        if (here == nullptr || beside == nullptr || *here > 6 || *beside > 6 ||
            std::find(paths.begin(), paths.end(), c) != paths.end())
            return;
        c = (c & 1) == 0 ? c - 1 : c + 225;
    }
    const std::uint16_t index = AllocBuilding();
    if (index == NoEntry)
        return;
    square.ReserveStand(row, col);
    // The stand goes to the front of the town's list, finished at once and without an owner.
    buildings[index] = {row, col, 255, StandType, firstBuilding, 0, variant};
    firstBuilding = index;
}

// ---- The town's houses and the days of building

void CStadt::UpdateHouses()
{
    if (IsOwned())
        return;
    // One house for every full 1024 inhabitants and one more: 1023 want 1 house, 1024 want 2 and
    // 5000 want 5. The result is at least 1.
    const std::uint32_t wanted = (population >> 10) + 1u;
    const std::uint32_t day = World::GetDayOfYear();
    if (houseCount < wanted)
    {
        ++houseTimer;
        if (houseTimer > 13 && wanted <= houseCount + 1u)
            return;
        const CStadtplatz::Cells cells = square.GetCells();
        for (std::uint32_t k = 0; k < square.houseSpots.size(); ++k)
        {
            // The first spot tried shifts with the town and the day, and the mask wraps the search
            // round: town 3 on day 10 starts at spot 5, then tries 6, 7, 0 and so on. One call
            // adds one house at most.
            const CStadtplatz::Spot& spot = square.houseSpots[(ownIndex + day + k) & 7];
            const std::uint8_t* cell = cells.At(static_cast<std::int64_t>(spot[0]) * CStadtplatz::Columns + spot[1]);
            if (spot[0] >= CStadtplatz::Rows || cell == nullptr || (*cell & 0x0F) >= 7)
                continue;
            const std::uint16_t index = AllocBuilding();
            if (index == NoEntry)
                break;
            buildings[index] = {spot[0], spot[1], 255, TownHouseType, firstBuilding, 0, spot[2]};
            firstBuilding = index;
            ++houseCount;
            break;
        }
        houseTimer = 0;
    }
    else if (houseCount > wanted)
    {
        ++houseTimer;
        if (houseTimer > 13 && houseCount <= wanted + 1u)
            return;
        // Up to three houses are passed over before one is taken. With k at 3 and two houses, the
        // first round leaves k at 1, the second round passes the first house, and the second house
        // is taken. A round that meets no town house ends the search.
        std::uint32_t k = (ownIndex + day) & 3;
        // Counting the town's houses round the list until k of them are passed.
        std::uint16_t* found = nullptr;
        bool anyHouse = true;
        while (found == nullptr && anyHouse)
        {
            anyHouse = false;
            std::uint16_t* link = &firstBuilding;
            for (std::size_t steps = 0; *link < buildings.size() && steps++ < buildings.size();
                 link = &buildings[*link].next)
            {
                if (buildings[*link].type != TownHouseType)
                    continue;
                anyHouse = true;
                if (k == 0)
                {
                    found = link;
                    break;
                }
                --k;
            }
        }
        if (found == nullptr)
            return;
        // The index is copied first, because the next line overwrites the link it is read through.
        const std::uint16_t index = *found;
        *found = buildings[index].next;
        buildings[index].next = NoEntry;
        FreeBuilding(index);
        --houseCount;
    }
    else
    {
        houseTimer = 0;
    }
}

void CStadt::ProgressConstruction()
{
    // Only the town's own list is advanced here; the lists of the trading posts are not touched.
    const CStadtplatz::Cells cells = square.GetCells();
    const bool besieged = (situation & STADT_SITUATION_LANDING) != 0;
    for (std::size_t i = firstBuilding, steps = 0; i < buildings.size() && steps++ < buildings.size();
         i = buildings[i].next)
    {
        BuildingEntry& e = buildings[i];
        if (e.daysLeft == 0)
            continue;
        // Under siege only the building on cells that allow it goes on.
        const std::uint8_t* cell = cells.At(static_cast<std::int64_t>(e.row) * CStadtplatz::Columns + e.col);
        // During a landing a building moves on only if its cell has the lowest bit set. One whose
        // position has no cell waits, and daysLeft keeps its value until the landing is over.
        if (besieged && (cell == nullptr || (*cell & 1) == 0))
            continue;
        --e.daysLeft;
    }
}

void CStadt::FinishBusinesses()
{
    for (CKontor* post : GetKontore())
    {
        for (std::size_t i = post->firstBusiness, steps = 0; i < buildings.size() && steps++ < buildings.size();
             i = buildings[i].next)
            buildings[i].daysLeft = 0;
        // Runs once per post, after all its businesses are set to finished, so that it works from
        // the final state.
        post->Recalculate();
    }
}
