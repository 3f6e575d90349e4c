/*
 * Runs a trading post: its place in the town's building lists, its business nodes and workers, its
 * goods and its trade with the town. The post holds indices into the town's building array, and
 * Recalculate derives storage, places and worker totals from them. Absorb and RemoveBusiness
 * therefore change the links first and call Recalculate afterwards. Trades with the town move
 * goods and money at once, while the two weapon requests only queue a command. Save and Load share
 * one field order, in which owner 255 stands for a free post.
 */
#include "Kontor.h"

#include "AveragePrice.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandRecord.h"
#include "Haendler.h"
#include "NetGame.h"
#include "RecordGuard.h"
#include "Stadt.h"
#include "World.h"

#include <algorithm>

namespace
{
const char* const KontorSourceFile = "Simulation\\Kontor";
// Precedes the business chain and the trade table when they are present. Zero means absent, and
// ReadRecord throws on other values there; for the two flags it accepts any value but zero as set.
constexpr std::uint8_t Marker = 127;
// Buying, selling and removing goods stop below this ware index. Recalculate adds to this entry of
// the town's stock when workers lose their places.
constexpr std::uint32_t KontorSettlers = 19;
constexpr std::uint8_t WeaponItemFlag = 1;

using PlaceCounts = std::array<std::uint16_t, CGewerbe::KindCount>;

bool IsBusinessType(std::uint8_t type)
{
    // Also guards the arrays indexed by kind, which have KindCount entries.
    return type < CGewerbe::KindCount;
}

// The places of the business buildings by kind, finished and under construction, over both lists where they may
// stand.
void CountPlaces(CStadt& town, std::uint16_t businessHead, std::uint16_t officeHead, PlaceCounts& finished,
                 PlaceCounts& building)
{
    finished.fill(0);
    building.fill(0);
    auto count = [&](const BuildingEntry& e)
    {
        if (!IsBusinessType(e.type))
            return;
        // A building with days left counts as under construction, so a kind can have places in
        // both arrays at once.
        PlaceCounts& counts = e.daysLeft > 0 ? building : finished;
        counts[e.type] = static_cast<std::uint16_t>(counts[e.type] + CKontor::PlacesPerBuilding);
    };
    // Both lists are counted because a business may still stand in the office list until
    // Recalculate has sorted them.
    town.ForEachBuilding(businessHead, count);
    town.ForEachBuilding(officeHead, count);
}
} // namespace

CKontor::CKontor()
{
    Clear();
}

CKontor::~CKontor() = default;
CKontor::CKontor(CKontor&&) noexcept = default;
CKontor& CKontor::operator=(CKontor&&) noexcept = default;

// Brings the post to the free state: owner and town 255, and 65535 in the list links, which lies
// outside the building array and so ends a walk at once.
void CKontor::Clear()
{
    stock.Clear();
    extraValue = 0;
    businesses.reset();
    createdAt = World::GetGameTime();
    scratch = 0;
    ownIndex = 65535;
    storageCapacity = 0;
    storageInBuilding = 0;
    storageUsed = 0;
    nextOfTrader = 65535;
    nextInTown = 65535;
    firstBusiness = 65535;
    firstHouse = 65535;
    firstOffice = 65535;
    businessBuildings = 0;
    houseCount = 0;
    workersWanted = 0;
    workers = 0;
    residents = 0;
    housingPlaces = 0;
    housingCapacity = 0;
    freeHousing = 0;
    owner = 255;
    town = 255;
    constructionRate = 2;
    settingA = 255;
    settingB = 255;
    mode = 0;
    materialShortage = false;
    flagB = false;
    flags = 0;
    tradeTable.reset();
    avgPrice.fill(FixedPoint16());
    avgWeaponPrice.fill(FixedPoint16());
    for (auto& pair : weekCounters)
        pair.fill(0);
}

// The methods here that use the town test for null and then leave the post unchanged.
CStadt* CKontor::GetStadt() const
{
    return World::GetStadt(town);
}

std::uint32_t CKontor::CountBusinessNodes() const
{
    std::uint32_t n = 0;
    for (const CGewerbe* node = businesses.get(); node != nullptr; node = node->next.get())
        ++n;
    return n;
}

// ---- Persistence

std::uint32_t CKontor::GetSaveSize() const
{
    // Must take the same branches as Save. A free post writes its owner byte and one 16-bit link,
    // and nothing else.
    if (owner == 255)
        return FreeSaveSize;
    return FixedSaveSize + (businesses ? businesses->GetSaveSize() : 0) + (tradeTable ? TradeTableSaveSize : 0);
}

void CKontor::Save(CByteWriter& out) const
{
    out.U8(owner);
    if (owner == 255)
    {
        out.U16(nextOfTrader);
        return;
    }
    stock.Save(out);
    out.U16(ownIndex);
    out.U32(createdAt);
    // ReadRecord reads these in the same order, so a value moved here must move there too.
    // firstOffice comes before firstBusiness, and residents comes last.
    for (std::uint16_t v : {storageCapacity, storageInBuilding, storageUsed, nextOfTrader, nextInTown, firstOffice,
                            firstBusiness, firstHouse, businessBuildings, houseCount, workersWanted, workers,
                            housingPlaces, housingCapacity, freeHousing, residents})
        out.U16(v);
    out.U8(town);
    out.U8(constructionRate);
    out.U8(settingA);
    out.U8(settingB);
    out.U8(mode);
    out.U8(materialShortage ? Marker : 0);
    out.U8(flagB ? Marker : 0);
    out.U32(flags);
    out.U32(extraValue);
    for (FixedPoint16 p : avgPrice)
        out.I32(p.Raw());
    for (FixedPoint16 p : avgWeaponPrice)
        out.I32(p.Raw());
    for (const auto& pair : weekCounters)
    {
        out.U32(pair[0]);
        out.U32(pair[1]);
    }
    out.U8(businesses ? Marker : 0);
    if (businesses)
        businesses->Save(out);
    out.U8(tradeTable ? Marker : 0);
    if (tradeTable)
    {
        for (std::int32_t v : *tradeTable)
            out.I32(v);
    }
}

void CKontor::Load(CByteReader& in, std::uint32_t version)
{
    // A damaged record must not leave the post half read: a scratch post reads it first.
    CKontor read;
    // If this throws, only the scratch post is lost and the present one keeps its state.
    read.ReadRecord(in, version);
    // A record without a chain or a table leaves the post's own in place.
    if (read.owner != 255)
    {
        // The chain moves into the scratch post and comes back with the assignment below. A free
        // record skips this step, so the old chain and table are dropped with the rest.
        if (!read.businesses)
            read.businesses = std::move(businesses);
        if (!read.tradeTable)
            read.tradeTable = std::move(tradeTable);
    }
    *this = std::move(read);
}

void CKontor::ReadRecord(CByteReader& in, std::uint32_t version)
{
    ReadRecordOrThrow(KontorSourceFile, "Kontor",
                      [&]
                      {
                          owner = in.U8();
                          if (owner == 255)
                          {
                              // Read before Clear, which would reset the links. The record of a
                              // free post holds one link, and both list fields take it.
                              const std::uint16_t next = in.U16();
                              Clear();
                              nextOfTrader = next;
                              nextInTown = next;
                              return;
                          }
                          stock.Load(in, version);
                          ownIndex = in.U16();
                          createdAt = in.U32();
                          storageCapacity = in.U16();
                          storageInBuilding = in.U16();
                          storageUsed = in.U16();
                          nextOfTrader = in.U16();
                          nextInTown = in.U16();
                          firstOffice = in.U16();
                          firstBusiness = in.U16();
                          firstHouse = in.U16();
                          businessBuildings = in.U16();
                          houseCount = in.U16();
                          workersWanted = in.U16();
                          workers = in.U16();
                          housingPlaces = in.U16();
                          // Older records lack the capacity, so it starts equal to the places just
                          // read. That is why housingPlaces must be read first.
                          housingCapacity = version >= VersionHousingCapacity ? in.U16() : housingPlaces;
                          freeHousing = in.U16();
                          residents = in.U16();
                          town = in.U8();
                          constructionRate = in.U8();
                          settingA = in.U8();
                          settingB = in.U8();
                          mode = in.U8();
                          // In older records both flags stay false, as the constructor's Clear
                          // left them.
                          if (version >= VersionFlags)
                          {
                              materialShortage = in.U8() != 0;
                              flagB = in.U8() != 0;
                          }
                          flags = in.U32();
                          extraValue = in.U32();
                          for (FixedPoint16& p : avgPrice)
                              p = FixedPoint16::FromRaw(in.I32());
                          for (FixedPoint16& p : avgWeaponPrice)
                              p = FixedPoint16::FromRaw(in.I32());
                          for (auto& pair : weekCounters)
                          {
                              pair[0] = in.U32();
                              pair[1] = in.U32();
                          }
                          const std::uint8_t chainMarker = in.U8();
                          if (chainMarker == Marker)
                          {
                              // The chain is created for the post's town, so the town byte must
                              // already be read.
                              auto chain = std::make_unique<CGewerbe>(town);
                              chain->Load(in, version);
                              businesses = std::move(chain);
                          }
                          else if (chainMarker != 0)
                          {
                              throw CExeptInfo(KontorSourceFile, "Gewerbeliste");
                          }
                          const std::uint8_t tableMarker = in.U8();
                          if (tableMarker == Marker)
                          {
                              // The whole table is asked for before memory is taken for it.
                              in.Require(TradeTableSaveSize);
                              auto table = std::make_unique<std::array<std::int32_t, TradeTableSize>>();
                              for (std::int32_t& v : *table)
                                  v = in.I32();
                              tradeTable = std::move(table);
                          }
                          else if (tableMarker != 0)
                          {
                              throw CExeptInfo(KontorSourceFile, "nach Gewerbeliste");
                          }
                          // Older saves counted storage in offices of 200.
                          if (version < VersionStorage400)
                          {
                              // Whole offices are counted first and then scaled: 500 gives 2
                              // offices, so the result is 2 * StoragePerOffice and the remainder
                              // is dropped.
                              storageCapacity = static_cast<std::uint16_t>(storageCapacity / 200 * StoragePerOffice);
                              storageInBuilding =
                                  static_cast<std::uint16_t>(storageInBuilding / 200 * StoragePerOffice);
                          }
                          // The record does not hold this field.
                          scratch = 0;
                      });
}

// ---- Buildings and businesses

void CKontor::Recalculate()
{
    // Rebuilds the derived numbers in three stages. The building lists are sorted and counted, the
    // business nodes are matched to the places found, and workers without a place go to new nodes
    // or back to the town. It can change the town's population and stock, so it is more than a
    // recount.
    CStadt* stadt = GetStadt();
    if (stadt == nullptr)
        return;
    PlaceCounts finished{};
    PlaceCounts building{};
    // Counting covers both lists together, so moving buildings between them below does not change
    // the result.
    CountPlaces(*stadt, firstBusiness, firstOffice, finished, building);
    storageCapacity = 0;
    storageInBuilding = 0;
    businessBuildings = 0;
    // Bounds both walks: an index outside the array ends the list, and the step count stops a list
    // that runs in a circle.
    const std::size_t entries = stadt->buildings.size();
    // Offices found among the businesses go to the office list, businesses among the offices to the business list.
    std::size_t steps = 0;
    // link points at the index that leads to the current building, either the list head or the
    // previous building's next, so unlinking needs no special case for the first one.
    for (std::uint16_t* link = &firstBusiness; *link < entries && steps++ < entries;)
    {
        BuildingEntry& e = stadt->buildings[*link];
        if (e.type == OfficeType)
        {
            const std::uint16_t moved = *link;
            *link = e.next;
            // The office goes to the front of the office list, where the second walk counts its
            // storage. The walk does not advance, because *link already names the following
            // building.
            e.next = firstOffice;
            firstOffice = moved;
            continue;
        }
        if (IsBusinessType(e.type))
            ++businessBuildings;
        link = &e.next;
    }
    steps = 0;
    for (std::uint16_t* link = &firstOffice; *link < entries && steps++ < entries;)
    {
        BuildingEntry& e = stadt->buildings[*link];
        if (IsBusinessType(e.type))
        {
            const std::uint16_t moved = *link;
            *link = e.next;
            e.next = firstBusiness;
            firstBusiness = moved;
            // Counted here because the walk over the business list is already over.
            ++businessBuildings;
            continue;
        }
        if (e.type == OfficeType)
        {
            std::uint16_t& storage = e.daysLeft > 0 ? storageInBuilding : storageCapacity;
            storage = static_cast<std::uint16_t>(storage + StoragePerOffice);
        }
        link = &e.next;
    }

    CountHouses(stadt->GetHouseCapacity(), false);

    workers = 0;
    // Collects the workers that lose their place, first from dropped nodes and then from nodes
    // with too few places.
    std::uint32_t left = 0;
    for (std::unique_ptr<CGewerbe>* link = &businesses; *link;)
    {
        CGewerbe& node = **link;
        const std::uint8_t k = node.kind;
        // No buildings of its kind, or a second node of a kind already handled.
        if (k >= CGewerbe::KindCount || (finished[k] == 0 && building[k] == 0))
        {
            // Taking the node out destroys it, so its workers are saved first. link stays where it
            // is and now holds the next node.
            left += node.workers;
            *link = std::move(node.next);
            continue;
        }
        node.finishedPlaces = finished[k];
        node.placesInConstruction = building[k];
        // Zero marks the kind as handled: a second node of the kind is dropped above, and the last
        // loop creates no new node for it.
        finished[k] = building[k] = 0;
        const std::uint16_t places = static_cast<std::uint16_t>(node.finishedPlaces + node.placesInConstruction);
        // An existing node may keep workers for places still under construction. With 20 finished
        // places, 10 in construction and 45 workers, 30 stay and 15 go to left.
        if (places < node.workers)
        {
            left += node.workers - places;
            node.workers = places;
        }
        workers = static_cast<std::uint16_t>(workers + node.workers);
        link = &node.next;
    }
    // New nodes are appended, so the existing nodes keep their order.
    std::unique_ptr<CGewerbe>* tail = &businesses;
    while (*tail)
        tail = &(*tail)->next;
    for (std::uint8_t k = 0; k < CGewerbe::KindCount; ++k)
    {
        // Only kinds with buildings but no node still have a count here.
        if (finished[k] == 0 && building[k] == 0)
            continue;
        auto node = std::make_unique<CGewerbe>(town);
        node->kind = k;
        node->outputPercent = 100;
        // Bit k of the town's mask stands for kind k.
        node->specialProduction = (stadt->productionMask & (1u << k)) != 0;
        node->finishedPlaces = finished[k];
        node->placesInConstruction = building[k];
        // A new node takes workers for finished places only. With 15 left and 20 finished places
        // it takes all 15; with 10 finished places, 5 remain for the next new kind.
        const std::uint32_t taken = std::min<std::uint32_t>(finished[k], left);
        node->workers = static_cast<std::uint16_t>(taken);
        left -= taken;
        workers = static_cast<std::uint16_t>(workers + taken);
        *tail = std::move(node);
        tail = &(*tail)->next;
    }

    if (left > 0)
    {
        // For 5 workers still left the population drops by 20, but not below zero, and the town's
        // stock entry grows by 5000.
        stadt->population = static_cast<std::uint16_t>(
            std::max<std::int32_t>(stadt->population - 4 * static_cast<std::int32_t>(left), 0));
        stadt->stock.amount[KontorSettlers] += static_cast<std::int32_t>(1000 * left);
        // Comes last, so that housing is balanced against the reduced population.
        stadt->BalanceHousing();
    }
}

// Takes over the buildings, goods and workers of another post in the same town. The other post
// ends up without building links, but its stock amounts keep their values.
void CKontor::Absorb(CKontor& other)
{
    CStadt* stadt = GetStadt();
    // The links of both posts must index the same town's building array, and joining a post to
    // itself would tie its lists into a circle.
    if (stadt == nullptr || &other == this || other.town != town)
        return;
    const std::size_t entries = stadt->buildings.size();
    // The other's businesses and offices go in front of this post's own.
    auto prefix = [&](std::uint16_t& mine, std::uint16_t& theirs)
    {
        // Stays null for an empty list, and then this post's head is not touched. Otherwise theirs
        // 7, 9 before mine 3 becomes 7, 9, 3.
        BuildingEntry* last = nullptr;
        stadt->ForEachBuilding(theirs,
                               [&](BuildingEntry& e)
                               {
                                   e.owner = owner;
                                   last = &e;
                               });
        if (last == nullptr)
            return;
        last->next = mine;
        mine = theirs;
        theirs = 65535;
    };
    prefix(firstBusiness, other.firstBusiness);
    prefix(firstOffice, other.firstOffice);

    // The houses stay in order of their size; of equal ones the other's come first.
    std::uint16_t theirs = other.firstHouse;
    // A pass moves on by one building in either this list or the other's, hence the limit of twice
    // the array size.
    std::size_t steps = 0;
    // Both lists must already be ordered by type. Own types 5 and 9 with theirs 5 and 7 give their
    // 5, own 5, their 7, own 9.
    std::uint16_t* link = &firstHouse;
    while (theirs < entries && steps++ < 2 * entries)
    {
        BuildingEntry& moved = stadt->buildings[theirs];
        if (*link < entries && moved.type > stadt->buildings[*link].type)
        {
            link = &stadt->buildings[*link].next;
            continue;
        }
        const std::uint16_t index = theirs;
        // The next index is taken before the building's link is overwritten.
        theirs = moved.next;
        moved.owner = owner;
        // An end index outside the array is normalised to 65535.
        moved.next = *link < entries ? *link : 65535;
        *link = index;
        // The search goes on behind the inserted building, since the next one of the other list is
        // not smaller.
        link = &moved.next;
    }
    other.firstHouse = 65535;

    for (int w = 0; w < CLagerbestand::WareCount; ++w)
    {
        stock.amount[w] += other.stock.amount[w];
        stock.dailyUse[w] += other.stock.dailyUse[w];
        stock.dailyOutput[w] += other.stock.dailyOutput[w];
    }
    // Must follow the list changes and come before the workers move: it creates nodes for kinds
    // that only the other post had, and the loop below needs them as targets.
    Recalculate();

    for (CGewerbe* theirNode = other.businesses.get(); theirNode != nullptr; theirNode = theirNode->next.get())
    {
        for (CGewerbe* mine = businesses.get(); mine != nullptr; mine = mine->next.get())
        {
            if (mine->kind != theirNode->kind)
                continue;
            // The post's total grows together with the node, and the other node is emptied so that
            // its workers are not counted twice. A kind without a match keeps its workers in the
            // other post.
            mine->workers = static_cast<std::uint16_t>(mine->workers + theirNode->workers);
            workers = static_cast<std::uint16_t>(workers + theirNode->workers);
            theirNode->workers = 0;
            break;
        }
    }
}

void CKontor::WeeklyStep()
{
    for (auto& pair : weekCounters)
    {
        // Copy first, then clear: entry 1 keeps the finished week and entry 0 starts the new one.
        pair[1] = pair[0];
        pair[0] = 0;
    }
}

bool CKontor::RemoveBusiness(std::uint8_t type, std::uint8_t row, std::uint8_t col)
{
    CStadt* stadt = GetStadt();
    if (stadt == nullptr || firstBusiness >= stadt->buildings.size() || !IsBusinessType(type))
        return false;
    // The whole list is counted even after a match, because the rule on the last building below
    // needs the total.
    std::uint32_t ofType = 0;
    const BuildingEntry* found = nullptr;
    stadt->ForEachBuilding(firstBusiness,
                           [&](const BuildingEntry& e)
                           {
                               if (e.type != type)
                                   return;
                               ++ofType;
                               // A row of 128 or more means any position, so the first building of
                               // the type in the list is taken. Otherwise row and column must both
                               // match.
                               if (found == nullptr && (row >= 128 || (e.row == row && e.col == col)))
                                   found = &e;
                           });
    // A town's own house keeps at least one building of each business its town is known for.
    if (owner == town && (stadt->productionMask & (1u << type)) != 0 && ofType < 2)
        return false;
    if (found == nullptr)
        return false;
    // found points into the building array, so the difference is its index.
    const auto index = static_cast<std::uint16_t>(found - stadt->buildings.data());
    std::uint16_t* link = &firstBusiness;
    // Ends without a bound because found was reached through this same list.
    while (*link != index)
        link = &stadt->buildings[*link].next;
    *link = found->next;
    // Unlinked before FreeBuilding is asked, since that call refuses a building that something
    // still names.
    stadt->buildings[index].next = 65535;
    if (!stadt->FreeBuilding(index))
    {
        // Still named elsewhere: it stays in the list where it was.
        stadt->buildings[index].next = *link;
        *link = index;
        return false;
    }
    // Updates places and storage, and workers of the removed building move on or return to the
    // town.
    Recalculate();
    return true;
}

// ---- Goods and weapons

void CKontor::AddGoods(std::uint32_t ware, std::int32_t amount, std::int32_t price)
{
    if (amount <= 0 || ware >= CLagerbestand::WareCount)
        return;
    std::int32_t& held = stock.amount[ware];
    // The average is folded with the amount held before the delivery, so held may grow only
    // afterwards.
    avgPrice[ware] =
        FixedPoint16::FromRaw(static_cast<std::int32_t>(FoldedAverageRaw(avgPrice[ware].Raw(), held, amount, price)));
    held += amount;
    // Storage counts whole thousands: an amount of 1500 adds 1.
    storageUsed = static_cast<std::uint16_t>(storageUsed + amount / 1000);
}

void CKontor::RemoveGoods(std::uint32_t ware, std::int32_t amount)
{
    if (ware >= KontorSettlers || amount < 0)
        return;
    std::int32_t& held = stock.amount[ware];
    held -= amount;
    // An emptied stock also loses its average, so old prices do not weigh on the next delivery.
    if (held < 1)
    {
        held = 0;
        avgPrice[ware] = FixedPoint16();
    }
    // Held at zero because a negative result would wrap in the 16-bit field.
    storageUsed = static_cast<std::uint16_t>(std::max<std::int32_t>(storageUsed - amount / 1000, 0));
}

FixedPoint16 CKontor::GetAvgPrice(std::uint32_t ware) const
{
    // Only the low byte selects the ware, so 259 reads ware 3. Indices beyond the wares give a
    // default value.
    const std::uint32_t w = ware % 256;
    return w < CLagerbestand::WareCount ? avgPrice[w] : FixedPoint16();
}

FixedPoint16 CKontor::AddWeapons(std::uint32_t kind, std::int32_t pieces, std::int32_t price)
{
    if (kind >= CLagerbestand::WeaponCount)
        return FixedPoint16();
    // With fewer than one piece nothing changes and the call just returns the current average.
    if (pieces >= 1)
    {
        std::int32_t& held = stock.weaponAmount[kind];
        avgWeaponPrice[kind] = FixedPoint16::FromRaw(
            static_cast<std::int32_t>(FoldedAverageRaw(avgWeaponPrice[kind].Raw(), held, pieces, price)));
        held += pieces;
    }
    return avgWeaponPrice[kind];
}

FixedPoint16 CKontor::GetWeaponValue(std::uint32_t kind) const
{
    if (kind >= CLagerbestand::WeaponCount)
        return FixedPoint16();
    // Only the returned copy is raised by 0x8000; the stored average stays as it is.
    return FixedPoint16::FromRaw(avgWeaponPrice[kind].Raw() + 0x8000);
}

// Returns the amount bought, or 0 when nothing changes hands.
std::int32_t CKontor::BuyFromTown(std::uint32_t ware, std::int32_t amount, bool booking)
{
    CStadt* stadt = GetStadt();
    CHaendler* trader = World::GetHaendler(owner);
    if (ware >= KontorSettlers || stadt == nullptr || trader == nullptr)
        return 0;
    std::int32_t n = std::min(stadt->stock.amount[ware], amount);
    // Only whole thousands are bought: 3700 becomes 3000, and anything under 1000 buys nothing.
    n = n / 1000 * 1000;
    if (n < 1)
        return 0;
    std::int32_t price = CStadt::GetGoodsBuyPrice(ware, town, n, owner, 0);
    if (price > trader->money)
    {
        // Asks what the trader's money covers, which may leave no amount at all, so n is tested
        // again.
        CStadt::GetAffordableGoods(ware, town, trader->money, price, n, owner, 0);
        if (n < 1)
            return 0;
    }
    trader->PayForPurchase(town, ware, price, n, booking);
    stadt->stock.amount[ware] -= n;
    // AddGoods gets the price of the whole amount and updates stock, average and storage together.
    AddGoods(ware, n, price);
    return n;
}

// Unlike BuyFromTown this returns what is left in the post's stock, not the amount traded. An
// invalid ware, town or trader gives 0.
std::int32_t CKontor::SellToTown(std::uint32_t ware, std::int32_t amount, bool booking)
{
    CStadt* stadt = GetStadt();
    CHaendler* trader = World::GetHaendler(owner);
    if (ware >= KontorSettlers || stadt == nullptr || trader == nullptr)
        return 0;
    const std::int32_t n = std::min(stock.amount[ware], amount);
    if (n < 1)
        return stock.amount[ware];
    const std::uint32_t bargain = trader->styleValue == 0 ? 5 : 0;
    const std::int32_t price = CStadt::GetGoodsSellPrice(ware, town, n, owner, bargain);
    trader->EarnFromSale(town, ware, price, n, booking);
    // Goes through RemoveGoods so that storage and average price follow the stock.
    RemoveGoods(ware, n);
    stadt->stock.amount[ware] += n;
    return stock.amount[ware];
}

// Returns the pieces bought. Weapons count in single pieces, so nothing is rounded and storageUsed
// does not change.
std::int32_t CKontor::BuyWeaponsFromTown(std::uint32_t kind, std::int32_t pieces)
{
    CStadt* stadt = GetStadt();
    CHaendler* trader = World::GetHaendler(owner);
    if (kind >= CLagerbestand::WeaponCount || stadt == nullptr || trader == nullptr)
        return 0;
    std::int32_t n = std::min(pieces, stadt->weapons[kind]);
    if (n < 1)
        return 0;
    const auto k = static_cast<std::uint8_t>(kind);
    std::int32_t price = CStadt::GetWeaponBuyPrice(town, k, n);
    if (price > trader->money)
    {
        CStadt::GetAffordableWeapons(town, k, trader->money, n, price);
        if (n < 1)
            return 0;
    }
    // The booking takes an expense as a negative amount; the trader's money is changed separately
    // on the next line.
    trader->BookWeaponTrade(-price);
    trader->money -= price;
    stock.weaponAmount[kind] += n;
    stadt->weapons[kind] -= n;
    return n;
}

std::int32_t CKontor::SellWeaponsToTown(std::uint32_t kind, std::int32_t pieces)
{
    CStadt* stadt = GetStadt();
    CHaendler* trader = World::GetHaendler(owner);
    // Tested first because the returns below index the weapon stock. An unknown kind gives -1,
    // which differs from an empty stock's 0.
    if (kind >= CLagerbestand::WeaponCount)
        return -1;
    if (stadt == nullptr || trader == nullptr)
        return stock.weaponAmount[kind];
    const std::int32_t n = std::min(pieces, stock.weaponAmount[kind]);
    if (n < 1)
        return stock.weaponAmount[kind];
    const std::int32_t price = CStadt::GetWeaponSellPrice(town, static_cast<std::uint8_t>(kind), n);
    trader->BookWeaponTrade(price);
    trader->money += price;
    stock.weaponAmount[kind] -= n;
    stadt->weapons[kind] += n;
    // As with goods, the average ends with the last piece.
    if (stock.weaponAmount[kind] == 0)
        avgWeaponPrice[kind] = FixedPoint16();
    return stock.weaponAmount[kind];
}

namespace
{
// Builds one command for both directions and queues it; the post itself is not changed here.
void IssueWeaponTrade(const CKontor& post, std::uint32_t kind, std::int32_t pieces)
{
    CommandRecord record;
    record.Reset();
    record.type = CmdKontorTradeGoods;
    record.a1 = 0;
    record.SetU16(4, post.ownIndex);
    record.SetU8(6, static_cast<std::uint8_t>(kind));
    // Marks the kind in byte 6 as a weapon.
    record.SetU8(7, WeaponItemFlag);
    // The sign survives the cast as a bit pattern: a sale of 5 is sent as 0xFFFFFFFB, which reads
    // as -5 when taken as signed.
    record.a2 = static_cast<std::uint32_t>(pieces);
    GetNetGame().EnqueueCommand(record);
}
} // namespace

void CKontor::RequestWeaponPurchase(std::uint32_t kind, std::int32_t pieces) const
{
    IssueWeaponTrade(*this, kind, pieces);
}

void CKontor::RequestWeaponSale(std::uint32_t kind, std::int32_t pieces) const
{
    // A negative count means a sale, so callers pass a positive number here as well.
    IssueWeaponTrade(*this, kind, -pieces);
}
