#pragma once

#include "FixedPoint16.h"
#include "FixedPoint32.h"
#include "StadtBebauung.h"
#include "StadtDatenRecord.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class CByteReader;
class CByteWriter;
class CKontor;

// A town: market, buildings and square, and its own people lists and mood. At most 64 live in the world's town
// table, addressed by index.
class CStadt : public CStadtBebauung
{
public:
    static constexpr std::uint8_t MaxTowns = 64;
    static constexpr std::uint32_t OwnSaveSize = 27;
    // Towns below this index stand where the town file puts them.
    static constexpr std::uint8_t FixedTownCount = 60;
    static constexpr std::uint8_t HideoutSlotBase = 64;

    CStadt();
    ~CStadt() override;

    std::uint32_t GetSaveSize();
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo when the record ends early or holds a table larger than it may.
    void Load(CByteReader& in, std::uint32_t version);

    // The fixed data of town n from the town file; false when the town does not exist there.
    static bool ReadTownData(StadtDatenRecord& out, std::uint8_t n);

    std::int32_t GetPositionX() const;
    std::int32_t GetPositionY() const;
    void SetOwnerTrader(std::uint32_t trader);
    void AssignMapSlot(std::uint8_t slot);
    void SetSituationFlags(std::uint32_t bits);
    void ClearSituationFlags(std::uint32_t bits);
    void SetStrengthLevel(std::int8_t level);
    void SetBusinessAllowed(std::uint32_t kind, bool on);
    // A founded town takes its name into the registry's list.
    void AssignFoundedName(std::u16string_view name);
    bool IsReputationLow() const;
    std::uint32_t TakeCash();

    // ---- The day, once in the town's own slot of it. The steps run in a fixed order and draw from the world
    // generator in it, so every machine of a game computes the same day.
    void DailyUpdate();
    void ConsumeGoods();
    void UpdateThresholds();
    void UpdateMood();
    void UpdateMoodLevel();
    void Grow();
    void ReleaseWorkers();
    void HireWorkers();
    void RefillSettlers();
    void UpdateSailors();
    void UpdateWeapons();
    // The town's people whose time is over leave; the others of type 1 are counted.
    std::uint32_t CheckNPCs();
    // The link of the tavern chain that holds the captain (the chain's head or a captain's next); null when he
    // does not wait here.
    std::uint16_t* TavernLink(std::uint16_t captain);
    void CheckHousingShortage();
    void UpdatePopulationFlags();
    // A new game's stock, and the hand-over of a founded town to its owner with the given buildings per
    // business kind.
    void InitStock();
    void HandOver(const std::array<std::uint8_t, 15>& counts);
    // After a change of owner: a town house of its own and a fresh mood.
    void ResetForNewOwner(std::uint16_t mask, std::uint16_t founding, std::uint32_t seed);
    void SetCaptured();

    // ---- Buildings and the square
    void ResetBuildings();
    bool ConstructBuilding(std::uint8_t trader, std::uint8_t row, std::uint8_t col, std::uint8_t variant,
                           std::uint8_t type);
    bool AddBusiness(std::uint8_t trader, std::uint8_t type);
    void RemoveBuilding(std::uint16_t entry);
    void PlaceStand(std::uint8_t trader, std::uint8_t row, std::uint8_t col, std::uint8_t variant);
    void UpdateHouses();
    void ProgressConstruction();
    void FinishBusinesses();
    // The entry pool: NoEntry when the pool cannot grow.
    std::uint16_t AllocBuilding();
    // Refused for an index outside the pool, the free list's head or an entry still linked behind another.
    bool FreeBuilding(std::uint16_t entry);
    void AppendBuilding(std::uint16_t entry, std::uint16_t& head);

    // Market
    FixedPoint16 GetSupplyLevel(std::uint32_t ware) const;
    std::uint32_t GetExportQuota(std::uint32_t ware) const;
    std::uint8_t GetStockClass(std::uint32_t ware) const;
    // Settlers the town could still take, and settlers beyond those its posts want (whole settlers).
    std::uint16_t GetPopulationRoom() const;
    std::uint16_t GetPopulationSurplus() const;
    std::uint16_t GetSailorsForHire() const { return sailors; }
    // Settlers the town would take in, could sell, and has room for (whole settlers).
    std::uint16_t GetSettlerDemand() const;
    std::uint16_t GetSettlersForSale() const;
    std::uint16_t GetSettlerRoom() const;

    // ---- Services for the traders and convoys that use the town
    // What the shipyard pays the trader for the ship; 0xFFFFFFFF for an invalid ship or trader.
    std::uint32_t GetShipSalePrice(std::uint16_t ship, std::uint16_t trader) const;
    bool StockShipyard();
    // The price of repairing the missing hull (16.16) for an owner of that reputation level in the town.
    static std::int32_t RepairPrice(std::int64_t missingHull, std::uint8_t level);
    // False for a convoy that is not waiting, or whose owner cannot pay; second stays 0.
    bool GetRepairCost(std::int32_t& cost, std::int32_t& second, std::uint16_t konvoi, bool flag) const;
    bool RepairConvoy(std::uint16_t konvoi);
    void EnterTown(std::uint16_t trader);
    // A new person of the town offers one of the mission programs that would start for the trader here.
    void OfferMissionPerson(std::uint8_t trader);
    void LeaveTown(std::uint16_t trader);
    std::uint32_t CountIdleConvoys(std::uint16_t trader) const;
    // The trading posts of the town in chain order; a damaged chain is cut where it comes round again.
    std::vector<CKontor*> GetKontore() const;
    // Residents one house of a trading post holds at the town's mood.
    std::uint16_t GetHouseCapacity() const;
    // Houses the inhabitants without a place in the trading posts' houses, or takes out those without a home.
    void BalanceHousing();
    void HireSailors(std::uint32_t trader, std::uint16_t count);
    void SetSailors(std::uint16_t count) { sailors = count; }

    // SeaObject
    void MarkVisible() override;
    void TickInHarbour() override;
    std::int32_t GetSpeed() override;
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return false; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}

    // Prices. They read the town and never change it: the caller moves goods and money afterwards.
    static std::int32_t GetGoodsBuyPrice(std::uint32_t ware, std::uint32_t town, std::int32_t amount,
                                         std::uint16_t trader, std::uint32_t bargain);
    static std::int32_t GetGoodsSellPrice(std::uint32_t ware, std::uint32_t town, std::int32_t amount,
                                          std::uint16_t trader, std::uint32_t bargain);
    static std::int32_t GetWeaponBuyPrice(std::uint8_t town, std::uint8_t kind, std::int32_t pieces);
    static std::int32_t GetWeaponSellPrice(std::uint8_t town, std::uint8_t kind, std::int32_t pieces);
    static void GetUnitPrice(FixedPoint32& out, std::uint32_t town, std::uint32_t ware, bool buying,
                             std::uint16_t trader, std::int32_t stockLevel);
    static std::int32_t GetSellableAmount(std::int16_t target, std::uint32_t ware, std::uint32_t town,
                                          std::uint8_t trader, std::uint32_t bargain);
    static std::int32_t GetBuyableAmount(std::int16_t target, std::uint32_t ware, std::uint32_t town,
                                         std::uint8_t trader, std::uint32_t bargain);
    static void GetAffordableGoods(std::uint32_t ware, std::uint32_t town, std::int32_t money, std::int32_t& price,
                                   std::int32_t& amount, std::uint16_t trader, std::uint32_t bargain);
    static void GetAffordableWeapons(std::uint8_t town, std::uint8_t kind, std::int32_t money, std::int32_t& pieces,
                                     std::int32_t& price);
    // The wares (bit w for ware w) of which the town holds enough to offer another town: a trade from it of any
    // other ware weighs 0. 0 for a town that is not there.
    static std::uint32_t WaresToOffer(std::uint32_t town);
    static std::int32_t EvaluateTrade(std::uint32_t source, std::uint32_t destination, std::uint32_t ware,
                                      FixedPoint32& margin, std::int32_t days, std::int32_t largest,
                                      std::uint16_t trader);
    // The same between two towns at hand, for a trader with the given money.
    static std::int32_t EvaluateTrade(const CStadt& source, const CStadt& destination, std::uint32_t ware,
                                      FixedPoint32& margin, std::int32_t days, std::int32_t largest,
                                      std::int32_t money);
    // The town the prices above read for a town index, or nullptr.
    static CStadt* PriceTown(std::uint32_t town);
    FixedPoint16 GetPriceFactor(std::uint16_t trader, std::uint32_t ware, bool buying) const;

    std::uint16_t firstShip = 65535;
    std::uint16_t firstKonvoi = 65535;
    std::uint16_t firstShipyardShip = 65535;
    std::uint16_t firstCaptain = 65535;
    std::uint16_t firstNPC = 65535;
    std::uint16_t sailors = 0;
    std::uint16_t hireLimit = 65535;
    std::uint16_t governor = 65535;
    std::uint16_t crowdedDays = 0;
    std::int16_t mood = 0;
    std::int16_t moodTarget = 0;
    std::uint8_t moodLevel = 4;
    std::uint8_t shortageDays = 0;
    std::uint8_t levelHold = 0;
    std::uint8_t spareByte = 255;
    // One bit per nation in each word, which the missions read as that nation's standing in the town. No part
    // of the world sets them, and the town's record holds no bytes for them.
    std::array<std::uint16_t, 2> nationWords{};

private:
    void ReadRecord(CByteReader& in, std::uint32_t version);
    void EmitChangedIfKnown();
    // Need of a ware for a day: the businesses' use and the people's consumption.
    std::int32_t GetNeed(std::uint32_t ware) const;
    bool IsOwned() const;
    void PlaceOnSea(std::int16_t px, std::int16_t py);
};
