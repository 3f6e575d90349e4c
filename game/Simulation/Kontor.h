#pragma once

#include "FixedPoint16.h"
#include "FixedPoint32.h"
#include "Gewerbe.h"
#include "Lagerbestand.h"

#include <array>
#include <cstdint>
#include <memory>

class CByteReader;
class CByteWriter;
class CStadt;

// A trader's trading post in one town, addressed by its index in the world's post table: a warehouse with its
// own goods record, the businesses with their workers, the houses of the workers' families and the offices that
// give storage. Chained into its trader's posts and into its town's posts.
class CKontor
{
public:
    static constexpr std::uint32_t FreeSaveSize = 3;
    // The goods record and the fixed fields, without the business chain and the trade table.
    static constexpr std::uint32_t FixedSaveSize = CLagerbestand::SaveSize + 208;
    static constexpr int TradeTableSize = 80;
    static constexpr std::uint32_t TradeTableSaveSize = 4 * TradeTableSize;
    static constexpr std::uint16_t PlacesPerBuilding = 30;
    static constexpr std::uint16_t StoragePerOffice = 400;
    static constexpr std::uint8_t OfficeType = 21;
    static constexpr std::uint8_t FirstHouseType = 15;
    static constexpr std::uint8_t LastHouseType = 20;
    static constexpr std::array<std::uint8_t, 6> HouseLevelLimit = {20, 40, 60, 80, 100, 120};
    // Versions of the save below which a field is absent or counted otherwise.
    static constexpr std::uint32_t VersionFlags = 2;
    static constexpr std::uint32_t VersionHousingCapacity = 10;
    static constexpr std::uint32_t VersionStorage400 = 30;

    CKontor();
    ~CKontor();
    CKontor(CKontor&&) noexcept;
    CKontor& operator=(CKontor&&) noexcept;

    // An unused post: nothing stored, no businesses and no table. The weapons stay.
    void Clear();

    std::uint32_t GetSaveSize() const;
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo for a short record, a marker other than 0 and 127 or a damaged business chain; the post is
    // then as it was.
    void Load(CByteReader& in, std::uint32_t version);

    // Counts the buildings again and fits the business nodes to them; workers without a place go back to the town.
    void Recalculate();
    // Takes over another post in the same town: its buildings, goods and workers.
    void Absorb(CKontor& other);
    void WeeklyStep();
    // Pulls down a business building of the type: the first one (row 128 and above) or the one at (row, col).
    bool RemoveBusiness(std::uint8_t type, std::uint8_t row, std::uint8_t col);

    // ---- The post's day, labour and housing.
    void DailyUpdate();
    // A computer house's post keeps three weeks of its businesses' use in store and trades what lies beyond.
    void KeepStock();
    // The new game's staffing: the post's places and free places, and workers from its free housing.
    void CountWorkers(std::uint16_t& population, std::uint16_t& places, std::uint16_t& free);
    // Takes on workers for the businesses: the share by the owner's kind of what the post wants.
    void AddWorkers(FixedPoint32 computerShare, FixedPoint32 playerShare, std::uint32_t& available,
                    std::uint16_t& notTaken);
    // Lets workers go: num / den of each business's workers, counted whole through the accumulator.
    void ReduceWorkers(FixedPoint32& accumulator, std::uint32_t num, std::uint32_t den);
    // Residents moving into the post's houses out of the town's pool of homeless, and out of them again.
    void MoveIn(FixedPoint32& pool, std::int32_t homeless, std::uint16_t freeTotal, std::uint16_t capacity);
    void MoveOut(std::int32_t& remaining, std::int32_t deficit, std::uint16_t population, std::uint16_t capacity);
    // The new game's residents, spread over the houses so that the first are the fullest.
    void SpreadResidents();

    // Goods, in thousandths of a unit, with their total price in gold.
    void AddGoods(std::uint32_t ware, std::int32_t amount, std::int32_t price);
    void AddGoodsAtNoCost(std::uint32_t ware, std::int32_t amount) { AddGoods(ware, amount, 0); }
    void RemoveGoods(std::uint32_t ware, std::int32_t amount);
    // The average purchase price of a ware (taken modulo 256), gold per thousandth.
    FixedPoint16 GetAvgPrice(std::uint32_t ware) const;
    // Weapons in pieces; returns the kind's new average price.
    FixedPoint16 AddWeapons(std::uint32_t kind, std::int32_t pieces, std::int32_t price);
    // The average price of a weapon kind plus one half, so that its whole part is the rounded price.
    FixedPoint16 GetWeaponValue(std::uint32_t kind) const;

    // Trade with the post's town, paid and booked by the owner.
    std::int32_t BuyFromTown(std::uint32_t ware, std::int32_t amount, bool booking);
    std::int32_t SellToTown(std::uint32_t ware, std::int32_t amount, bool booking);
    std::int32_t BuyWeaponsFromTown(std::uint32_t kind, std::int32_t pieces);
    std::int32_t SellWeaponsToTown(std::uint32_t kind, std::int32_t pieces);
    // The player's requests: a command that runs on every machine.
    void RequestWeaponPurchase(std::uint32_t kind, std::int32_t pieces) const;
    void RequestWeaponSale(std::uint32_t kind, std::int32_t pieces) const;

    CStadt* GetStadt() const;
    std::uint32_t CountBusinessNodes() const;

    CLagerbestand stock;
    std::uint32_t extraValue = 0;
    std::unique_ptr<CGewerbe> businesses;
    std::uint32_t createdAt = 0;
    std::uint32_t scratch = 0;
    std::uint16_t ownIndex = 65535;
    std::uint16_t storageCapacity = 0;
    std::uint16_t storageInBuilding = 0;
    std::uint16_t storageUsed = 0;
    std::uint16_t nextOfTrader = 65535;
    std::uint16_t nextInTown = 65535;
    std::uint16_t firstBusiness = 65535;
    std::uint16_t firstHouse = 65535;
    std::uint16_t firstOffice = 65535;
    std::uint16_t businessBuildings = 0;
    std::uint16_t houseCount = 0;
    std::uint16_t workersWanted = 0;
    std::uint16_t workers = 0;
    std::uint16_t residents = 0;
    std::uint16_t housingPlaces = 0;
    std::uint16_t housingCapacity = 0;
    std::uint16_t freeHousing = 0;
    std::uint8_t owner = 255;
    std::uint8_t town = 255;
    std::uint8_t constructionRate = 2;
    std::uint8_t settingA = 255;
    std::uint8_t settingB = 255;
    std::uint8_t mode = 0;
    bool materialShortage = false;
    bool flagB = false;
    std::uint32_t flags = 0;
    std::unique_ptr<std::array<std::int32_t, TradeTableSize>> tradeTable;
    std::array<FixedPoint16, CLagerbestand::WareCount> avgPrice{};
    std::array<FixedPoint16, CLagerbestand::WeaponCount> avgWeaponPrice{};
    // This week and last week, pair by pair.
    std::array<std::array<std::uint32_t, 2>, 6> weekCounters{};

private:
    void ReadRecord(CByteReader& in, std::uint32_t version);
    // Counts the houses of the house list again; with every entry counted, their capacity too.
    void CountHouses(std::uint16_t capacity, bool everyEntry);
};
