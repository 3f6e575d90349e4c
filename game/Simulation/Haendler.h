#pragma once

#include "FixedPoint16.h"
#include "RoutePoints.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CByteReader;
class CByteWriter;
class CHaendlerStatistik;

// Trader kinds (the kind word): 0 a player's house; the bits of a computer house.
enum : std::uint16_t
{
    HAENDLER_KIND_PLAYER = 0,
    HAENDLER_KIND_KEEPS_HOME_REPUTATION = 0x1,
    HAENDLER_KIND_TOWN_HOUSE = 3,
    HAENDLER_KIND_PERSON_NAME = 0x4,
    HAENDLER_KIND_NATION_HOUSE = 5
};

// A trading house: a human player's or one of the computer's. Addressed by its index in the world's trader
// array.
class CHaendler
{
public:
    static constexpr int MaxTowns = 64;
    static constexpr int NationCount = 4;
    static constexpr std::uint32_t MaxRankPoints = 3500;
    static constexpr std::uint32_t FixedSaveSize = 114;
    static constexpr std::uint8_t StatisticsMarker = 0x55;
    static constexpr std::uint16_t NoHomeTown = 255;
    static constexpr std::uint16_t HomeTownLimit = 60;
    // No house may buy a trading-post right beyond this count.
    static constexpr std::uint32_t KontorRightLimit = 0;

    static constexpr std::array<std::uint32_t, 10> RankThresholds = {0, 40, 80, 130, 200, 400, 800, 1400, 2000, 3500};
    static constexpr std::array<std::uint8_t, 10> MaxConvoysByRank = {1, 2, 3, 4, 5, 6, 8, 10, 10, 20};
    static constexpr std::array<std::uint16_t, 14> ShipValueThousands = {10,  19,  27,  36, 40,  70, 120,
                                                                         140, 180, 255, 50, 100, 0,  0};
    static constexpr std::array<std::uint8_t, 14> ShipRankPoints = {4, 6, 6, 8, 8, 10, 10, 10, 12, 14, 6, 10, 0, 0};

    CHaendler();
    ~CHaendler();
    CHaendler(CHaendler&& other) noexcept;
    CHaendler& operator=(CHaendler&& other) noexcept;
    CHaendler(const CHaendler&) = delete;
    CHaendler& operator=(const CHaendler&) = delete;

    // Persistence; the town count is the world's unless given.
    std::uint32_t GetSaveSize() const;
    std::uint32_t GetSaveSize(std::uint8_t townCount) const;
    void Save(CByteWriter& out) const;
    void Save(CByteWriter& out, std::uint8_t townCount) const;
    // Throws CExeptInfo for a short record or a town count beyond the 64 towns a house can know.
    void Load(CByteReader& in, std::uint32_t version);
    void Load(CByteReader& in, std::uint32_t version, std::uint8_t townCount);

    // Queries
    std::uint8_t GetRank() const;
    std::int32_t GetReputation(std::uint32_t nation) const;
    std::uint8_t GetReputationLevel(std::uint32_t nation) const;
    std::int32_t GetReputationInTown(std::uint32_t town) const;
    std::uint8_t GetReputationLevelInTown(std::uint32_t town) const;
    void GetLevelFractionInTown(std::uint32_t town, FixedPoint16& out) const;
    bool KnowsTown(std::uint32_t town) const;
    bool HasKontorIn(std::uint32_t town) const;
    bool HasVisited(std::uint32_t town) const;
    std::uint32_t CountKontorRights() const;
    bool HasLetterOfMarque(std::uint32_t issuer, std::uint32_t target) const;
    bool HasWife() const;
    bool MayAddConvoy() const;
    bool IsLandingAt(std::uint32_t town) const;
    std::uint8_t GetDaysSinceVisit(std::uint32_t town) const;
    std::uint32_t RollRankAmount() const;
    std::uint16_t FindKontor(std::uint32_t town) const;
    bool CanCourtDaughter(std::uint32_t town) const;
    void FormatDisplayName(std::u16string& out) const;
    std::int32_t GetSettlerBonus(std::uint32_t town, std::uint32_t settlers) const;
    bool IsPlayerHouse() const { return kind == HAENDLER_KIND_PLAYER; }
    // A trader of the world's table that is one of the computer's houses.
    static bool IsComputerHouse(std::uint16_t trader);

    // Changes
    void AddRankPoints(FixedPoint16 points);
    // Adds a 16.16 delta to the reputation with a nation (below 4) and applies the reputation rule.
    void ChangeReputation(std::uint32_t nation, std::int32_t delta);
    void ResetRankProgress();
    void ClaimReport(std::uint32_t report);
    void RecalculateAssets();
    // A player house's daily step of the sailor pools of the towns (part of DailyUpdate).
    void RefillSailorPools();
    void IncrementBattleCounter() { ++battleCounter; }
    void StepCappedCounter();
    void StampTime();
    void MarkTownKnown(std::uint32_t town);
    void SetKontorRight(std::uint32_t town);
    void ClearKontorRight(std::uint32_t town);
    void MarkVisited(std::uint32_t town);
    void EnterTown(std::uint32_t town);
    void SetHomeTown(std::uint32_t town);
    std::uint32_t SetStyle(std::uint32_t choice, std::uint32_t mode);
    void Init(std::uint8_t nation, std::uint8_t town, std::uint32_t seed);
    std::uint8_t CheckKontorRight(std::uint32_t town, std::int32_t price) const;
    std::uint8_t CheckKontorRight(std::uint32_t town) const { return CheckKontorRight(town, 0); }
    bool BuyKontorRight(std::uint32_t town, std::int32_t price);
    bool SellKontorRight(std::uint32_t town, std::uint32_t buyer, std::int32_t price);
    // A house that has just received a trading post pulls down the buildings its home nation has no use for.
    void AdjustBusinesses();
    bool BuyLetterOfMarque(std::uint32_t issuer, std::uint32_t target, std::int32_t price);
    bool BuyShip(std::uint32_t town, std::uint16_t ship, std::int32_t price);
    bool SellShip(std::uint32_t town, std::uint16_t ship, std::int32_t price);
    void IssueSellShip(std::uint32_t town, std::uint16_t ship, std::int32_t price) const;
    void AddShipPoints(std::uint32_t points);
    void AddBuildingPoints();
    // Building materials out of the house's post in the town and its waiting convoys there; the amount left is
    // what is still missing.
    void TakeFromKontor(std::uint32_t ware, std::uint32_t town, std::int32_t& amount);
    void AddSettlerBonus(std::uint32_t town, std::uint32_t settlers);
    void EarnFromSale(std::uint32_t town, std::uint32_t ware, std::int32_t amount, std::int32_t quantity, bool flag);
    void PayForPurchase(std::uint32_t town, std::uint32_t ware, std::int32_t amount, std::int32_t quantity, bool flag);
    void PayRepair(std::int32_t amount);
    void AddPlunder(std::int32_t amount);
    std::uint16_t GetHireableSailors(std::uint32_t town, std::uint16_t wanted) const;
    void ConsumeSailorPool(std::uint32_t town, std::uint16_t hired, std::uint16_t wanted);
    void UpdateReputationAfterAttack(std::uint8_t victimKind, std::uint8_t victimNation, std::uint8_t shipType,
                                     std::uint8_t attackKind);
    void UpdateReputationAfterVictory(std::uint8_t defeatedKind, std::uint8_t nation);
    void UpdateReputationAfterTownAttack(std::uint8_t nation, std::uint32_t town);
    void ReviewLettersOfMarque();
    void DailyUpdate(std::uint32_t day);
    // Day 0 of the week: every trading post of the house rotates its weekly counters.
    void WeeklyKontorStep();
    void RebuildConvoyList();
    // Player houses: the day's picture of the fleet and the trading posts in the statistics.
    void TakeSnapshot();

    // Promotion: the first level up to the rank whose quota is not yet reached gets the point.
    void AddPromotionPointA();
    void AddPromotionPointB();
    // What the first short level still lacks, A's counter tested before B's at each level; 0 when the other
    // counter falls short first or nothing is short.
    std::uint32_t GetPromotionShortfallA() const { return GetPromotionShortfall(true); }
    std::uint32_t GetPromotionShortfallB() const { return GetPromotionShortfall(false); }
    // The governor's advice to the house: its goal, the start of the game, its running missions or its
    // promotion; "ERROR" when none applies or there is no text table.
    void GetAdviceText(std::u16string& out) const;
    // The loot and its shares for the screens; computer houses get zeros.
    void CalcLootShares(std::uint16_t ship, std::int32_t& loot, std::int32_t& ownShare, std::int32_t& sharePerSailor,
                        std::int32_t& outScore) const;
    // The end of the game adds the house's worth to its score; a local game stores its era and difficulty.
    void AddFinalScore();

    // Bookings into the statistics block; computer houses keep none.
    void BookWeaponTrade(std::int32_t amount);
    void BookTradeB(std::int32_t amount);
    void BookMisc(std::int32_t amount);
    void BookShipTrade(std::int32_t amount);
    void BookPlunder(std::int32_t amount);
    void BookReward(std::int32_t amount);
    void BookBuilding(std::int32_t amount);
    void BookKontor(std::int32_t amount);
    void BookGambling(std::int32_t amount);
    // The statistics block starts over; it keeps its slot byte, which marks the selected house.
    void ResetStatistics();

    // A new game's houses: only the house's own fields (kind, nations, start town, money). Their first convoy,
    // its ships, captain and activation, and the house's name come with the game set-ups.
    void SetupComputerHouse(std::uint8_t town, std::uint8_t nation, std::uint32_t seed);
    void SetupTownHouse(std::uint8_t town, std::uint32_t seed);

    CHaendlerStatistik* GetStatistics() const { return statistics.get(); }
    void CreateStatistics();

    std::int32_t money = 0;
    std::uint16_t firstShip = 65535;
    std::uint16_t firstKonvoi = 65535;
    std::uint16_t firstKontor = 65535;
    std::uint16_t nextOfNation = 65535;
    std::uint16_t logBookHead = 65535;
    std::uint16_t kind = HAENDLER_KIND_PLAYER;
    std::uint8_t homeNation = 255;
    std::uint8_t startTown = 255;
    // The machine whose player made the house; 0, the host's number, for every house the game made itself.
    std::uint8_t clientNumber = 0;
    // A client's tavern dice as every machine draws them (not saved: every machine starts a session with none):
    // the bet of the game after its first roll (0 between games), the five faces, the winnings since the last ban
    // and when the ban began.
    struct SDiceBook
    {
        std::int32_t bet = 0;
        std::array<std::uint8_t, 5> faces{};
        std::int32_t winnings = 0;
        std::uint32_t banStart = 0;
        bool banned = false;
        // The client's dice commands that have run, and whether the last was taken: its screen waits for them.
        std::uint32_t answered = 0;
        bool taken = false;
    } dice;
    std::array<std::uint8_t, 6> reserved{};
    std::uint8_t stateByte = 1;
    std::int32_t assets = 0;
    std::uint32_t eventFlags = 0;
    std::uint32_t reportBits = 0;
    FixedPoint16 rankPoints;
    std::uint16_t attacksOnKind0 = 0;
    std::uint16_t attacksOnOthers = 0;
    std::uint16_t battleCounter = 0;
    std::uint16_t attacksOnBuccaneers = 0;
    std::uint16_t attacksOnKind2 = 0;
    std::uint16_t ownIndex = 65535;
    std::uint16_t homeTown = NoHomeTown;
    std::uint16_t cappedCounterLimit = 0;
    std::uint16_t cappedCounter = 0;
    std::array<std::uint8_t, NationCount> lettersOfMarque{};
    std::uint8_t firstName = 255;
    std::uint8_t familyName = 255;
    std::uint8_t settingC = 255;
    std::uint8_t settingD = 255;
    std::uint64_t knownTowns = 0;
    std::uint64_t kontorRights = 0;
    std::array<FixedPoint16, NationCount> reputation{};
    std::array<std::uint8_t, MaxTowns> townBytes{};
    std::uint32_t timeStamp = 0;
    std::array<std::uint8_t, MaxTowns> daysSinceVisit;
    std::uint64_t visitedTowns = 0;
    std::unique_ptr<CHaendlerStatistik> statistics;
    CRoutePoints routePoints;
    std::uint16_t lastLink = 65535;
    std::uint16_t spouse = 65535;
    std::uint8_t styleFlag = 0;
    std::uint8_t styleValue = 0;
    std::uint8_t buildingPoints = 0;
    std::uint8_t shipPoints = 0;

private:
    bool IsTown(std::uint32_t town) const;
    // Adds to a statistics counter with 32-bit wrap-around.
    void Book(int counter, std::int32_t amount);
    static std::uint64_t TownBit(std::uint32_t town) { return std::uint64_t{1} << town; }
    void ClampReputation(std::uint32_t nation);
    void DriftReputation();
    std::int32_t GetDailyWages() const;
    // Money plus what the convoys carry and the ships are worth.
    std::int32_t AssetsWith(std::int32_t cash) const;
    std::uint32_t GetPromotionShortfall(bool counterA) const;
    bool HasLetterAgainstFromOther(std::uint32_t target, std::uint32_t nation) const;
    template <class Step> void ForEachKontor(Step step) const;
};
