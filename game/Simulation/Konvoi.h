#pragma once

#include "FixedPoint32.h"
#include "GameTime.h"
#include "KonvoiAuftrag.h"
#include "MissionTag.h"
#include "SeaObject.h"

#include <array>
#include <cstdint>
#include <list>
#include <vector>

class CAutoorder;
class CByteReader;
class CByteWriter;
class CHaendler;
class CRoutePoints;
class CStadt;
class CSchiff;

// Convoy kinds (the kind byte); the names are the game's own.
enum : std::uint8_t
{
    CONVOY_NONE = 0,
    CONVOY_PLAYER = 1,
    CONVOY_AI_TRADER = 2,
    CONVOY_PIRATE = 3,
    CONVOY_BUCCANEER = 4,
    CONVOY_UNIQUE_PIRATE = 5,
    CONVOY_TRANSPORT = 6,
    CONVOY_TREASURE = 7,
    CONVOY_PLAYER_PIRATE = 8,
    CONVOY_MISSION = 9,
    CONVOY_CLONE = 10,
    CONVOY_TOWN = 11
};

// Convoy states (the state byte); a cleared convoy has 255.
enum : std::uint8_t
{
    WARTEND = 0,
    AUSLAUF = 1,
    ZUHAFEN = 2,
    REPAIRS = 3,
    AUSBAU = 4,
    NEUBAU = 5,
    LANDUNG = 6,
    LANDE_AN = 7,
    LANDE_AB = 8,
    AUF_SEE = 9,
    GESUNKEN = 10,
    SEESCHLACHT = 11,
    BESIEGT = 12,
    INSEL = 13,
    INSELREP = 14,
    FLIEHEND = 15,
    UNUSED = 16,
    KONVOI_STATE_CLEARED = 255
};

// Bits of CKonvoi::flags.
enum : std::uint32_t
{
    KONVOI_FLAG_NATION_NOTICE = 0x1,
    KONVOI_FLAG_LONG_STAY = 0x4,
    KONVOI_FLAG_TO_MAP_EDGE = 0x8,
    KONVOI_FLAG_STARTED_TO_EDGE = 0x10,
    KONVOI_FLAG_OWNER_CLASS_8 = 0x100,
    KONVOI_FLAG_IN_TRANSFER = 0x200,
    KONVOI_FLAG_SPLIT_OFF = 0x400,
    KONVOI_FLAG_SHIPWRECKED = 0x800,
    KONVOI_FLAG_MISSION_MADE = 0x1000,
    KONVOI_FLAG_CLAIMED = 0x4000,
    // A mission's raiding fleet, made in a harbour.
    KONVOI_FLAG_MISSION_RAIDER = 0x8000
};

// Mission event bits that a convoy sends to the missions watching it.
constexpr std::uint32_t EVENT_CONVOY_DISBAND = 0x1;
constexpr std::uint32_t EVENT_CONVOY_ENTER_TOWN = 0x2;
constexpr std::uint32_t EVENT_CONVOY_HITSTORM = 0x10;
constexpr std::uint32_t EVENT_CONVOY_ROUTE_END = 0x1000;

// One candidate cargo of a trade voyage. The ware is the low byte of a word whose other bits are all 1 (255:
// none); reverse is 1 when the trade runs from the other town to this one.
struct TradeOption
{
    std::uint32_t ware = 0xFFFFFFFFu;
    FixedPoint32 score;
    std::int32_t amount = 0;
    std::uint8_t reverse = 0;
};
// A plan holds one entry per ware 0-18; entry 20 stays empty and stands for no trade.
using TradePlan = std::array<TradeOption, 21>;
constexpr std::uint32_t NoTrade = 20;
// -1 when the first entry comes first: the higher score, on equal scores the smaller ware word.
int CompareTradeOptions(const TradeOption& a, const TradeOption& b);

// A group of up to ten ships that sail, trade and fight together. Convoys live in the world's convoy table and
// are addressed everywhere by their index there.
class CKonvoi : public SeaObject
{
public:
    static constexpr int WareCount = 20;
    static constexpr int WeaponCount = 6;
    // The weapon kind of the cannons: they take cargo room and are shared over the ships' gun ports.
    static constexpr std::uint32_t CannonKind = 5;
    static constexpr std::uint32_t MaxMissionTags = 5;
    static constexpr std::uint32_t MaxShips = 10;
    static constexpr std::int32_t ClearedMorale = 0x64FFFF;
    // Save versions at which the record gained fields.
    static constexpr std::uint32_t VersionAutoRouteOption = 106;
    static constexpr std::uint32_t VersionAutoRouteStart = 4;
    static constexpr std::uint32_t LastVersionWithoutCargoValue = 24;
    static constexpr std::int32_t DefaultCargoValue = 300000;
    // What each ware but the settlers weighs in the cargo value and the worth of a convoy.
    static constexpr std::int32_t CargoWeight[19] = {8,  20, 26, 20, 37, 30, 24, 14, 4, 40,
                                                     80, 20, 40, 13, 10, 50, 30, 20, 40};

    CKonvoi();
    ~CKonvoi() override;

    // Returns the slot to the empty state when the world deletes the convoy.
    void Clear();

    std::uint32_t GetSaveSize();
    void Save(CByteWriter& out);
    // Throws CExeptInfo for a record that ends early or claims more mission tags than a convoy can hold.
    void Load(CByteReader& in, std::uint32_t version);

    bool AddMissionTag(const MissionTag& tag);
    bool RemoveMissionTag(std::uint16_t key, std::uint8_t keyByte);
    bool HasMissionTag(std::uint16_t key, std::uint8_t kind, std::uint8_t keyByte) const;

    void SetFollowTarget(std::uint16_t target);
    // Takes a ship lying with the convoy in a town out of it; a convoy left without ships is dissolved.
    void RemoveSchiff(std::uint16_t ship);
    // The convoy's totals from its ships.
    void RecalcCapacity();
    // The worth of a trader's convoy without the excluded ship; 0 for every other convoy.
    std::int32_t CalcAttackStrength(std::uint16_t excludedShip) const;

    std::uint8_t GetOwner() const { return owner; }
    // The town where the convoy lies; none at sea.
    CStadt* GetStadt() const;
    // The trader who owns the convoy; none for an owner outside the trader table.
    CHaendler* GetHaendler() const;
    std::uint32_t GetFlags() const { return flags; }
    // 0: the convoy carries no cargo and no cannons.
    std::int32_t GetLoad() const { return load; }
    // The kind the battle treats the convoy as: a convoy flying the pirates' flag fights as a pirate.
    std::uint8_t GetBattleKind() const
    {
        return (flags & KONVOI_FLAG_OWNER_CLASS_8) != 0 ? std::uint8_t{CONVOY_PIRATE} : kind;
    }
    // Whether the convoy's order aims at that convoy.
    bool IsOrderTarget(std::uint16_t konvoi) const;

    // SeaObject
    // The step of a convoy on the harbour list: waiting, leaving, entering, landing.
    void TickInHarbour() override;
    // The slowest ship's speed, a tenth less at full load; 0xFFFF without ships.
    std::int32_t GetSpeed() override;
    void HitByStorm(std::uint16_t stormIndex, std::uint32_t damage) override;
    bool IsKonvoi() const override { return true; }
    void TickAtSea() override;
    // Arrival at a town, or what a convoy of each kind does where its route ends at sea.
    void OnRouteEnd() override;

    // Movement
    // Plans a route to a map point and starts the voyage; false when the convoy cannot sail.
    bool SetCourse(std::int16_t x, std::int16_t y);
    bool SetCourseToTown(std::uint8_t townIndex);
    // Sails a prepared route of way points.
    void StartRoute(const CRoutePoints& points);
    // The convoy's stance: kind 1, 3 or 4 with its hostility, anything else a peaceful trader; the loop flag
    // lets the route repeat.
    void SetStance(std::uint8_t newKind, std::uint8_t newHostility, bool loop);
    // Seats the spare crew and cannons on the ships and cuts the cargo to the capacity.
    void StowForDeparture();
    void CalcArrivalTime();
    GameTime GetRepairEndTime() const;
    CAutoorder* GetAutoorder() const;
    std::uint16_t TakeAutoRouteDays();
    void SetState(std::uint8_t newState);
    void SetTown(std::uint8_t newTown);
    // At sea in the given list, after a battle.
    void PlaceAtPosition(SeaObject* list);
    void MoveTo(std::int16_t px, std::int16_t py);
    void PutIntoTown(std::uint8_t townIndex);
    std::int32_t DistanceSquaredTo(std::uint16_t konvoi) const;
    bool IsApproaching(const SeaObject& object) const;
    void ResetDepartureTime();
    bool IsReadyToAct() const;
    bool CanBeEngaged() const;
    void SetBattleImmunity();
    void SetEncounterDelay() { encounterDelay = 128; }
    // Wakes the convoy after a delay through the event queue.
    void ScheduleActivation(std::uint32_t delay, std::uint8_t argument);
    bool AttachControlEvent(std::uint16_t event, std::uint8_t newHostility);
    void StartRepair(std::uint32_t days);
    void FinishRepair(bool restore);
    void NotifyTownSignal(std::uint8_t newTown);
    void OnCreatedInTown();
    bool IsLocalPlayers() const;

    // A player's convoy makes what it sees visible.
    void MarkSightings();
    void ClearConvoyLists();
    // Decisions at sea and in harbour whose own work is still to come: each does the least that keeps its caller
    // right (see its definition).
    void PiratePatrol();
    void BuccaneerPatrol();
    void HomePointPatrol();
    void SeekRepair();
    // The harbour decisions of the ownerless fleets (kinds 2, 4, 6 and 7).
    void HarbourStay();
    // Refills thin crews; repair tells whether the ships are mended during the stay.
    void RefitInHarbour(std::uint32_t& stay, bool& repair);
    // A computer house's convoy buys a cargo and sails to the best town.
    void PlanTradeVoyage();
    // Fills the plan for a voyage from town self to town other; the best ware, or NoTrade.
    std::uint32_t EvaluateTradeTown(std::uint8_t self, std::uint8_t other, TradePlan& plan);
    // The same, with the wares town self has to offer (CStadt::WaresToOffer) asked once for every other town.
    std::uint32_t EvaluateTradeTown(std::uint8_t self, std::uint8_t other, TradePlan& plan, std::uint32_t offeredHere);
    // What a voyage's weighing reads of the convoy and its house, the same for every town weighed.
    struct STradeVoyageFacts
    {
        std::uint8_t self = 255;
        const CStadt* here = nullptr;
        std::uint32_t offeredHere = 0;
        std::int32_t free = 0;
        std::uint32_t speed = 0;
        const CHaendler* trader = nullptr;
        // The house whose money pays, as the price reckoning finds it.
        const CHaendler* payer = nullptr;
    };
    STradeVoyageFacts TradeVoyageFacts(std::uint8_t self, std::uint32_t offeredHere) const;
    std::uint32_t WeighTradeTown(const STradeVoyageFacts& facts, std::uint8_t other, TradePlan& plan) const;
    std::uint32_t GetTravelSpeed() const { return baseSpeed * 39u; }
    // 0 to 4, from the whole points of the morale taken as a signed byte.
    std::uint8_t GetMoraleLevel() const;
    // The stops of the treasure fleet, from its start to its end.
    static constexpr std::array<std::uint8_t, 21> TreasureRoute = {0,  1,  2,  21, 22, 23, 24, 27, 26, 55, 54,
                                                                    53, 52, 51, 50, 49, 48, 47, 45, 46, 43};
    // A beaten buccaneer's captain comes aboard as a captive for 30 to 49 days.
    void TakeCaptive(std::uint16_t captainIndex);
    void ReleaseCaptives();

    // Cargo and trade. Amounts of goods are thousandths of a cargo unit, weapons pieces; buying, selling and
    // loading from a trading post move whole units only.
    std::int32_t GetFreeCapacity() const;
    void AddCargo(std::uint32_t ware, std::int32_t amount);
    void AddCargoWithValue(std::uint32_t ware, std::int32_t amount, std::int32_t value);
    std::int32_t TakeCargo(std::uint32_t ware, std::int32_t amount);
    void RemoveCargo(std::uint32_t ware, std::int32_t amount);
    void GetCargoPrice(std::uint32_t ware, std::uint32_t& out) const;
    // The average purchase price of one unit, rounded; 0 for a ware beyond the settlers. What the trade shows.
    std::uint16_t GetUnitPrice(std::uint32_t ware) const;
    // The whole part of the recorded price, which is per thousandth of a unit in 16.16: a thousandth of the
    // price of a unit, 0 below 1,000 a unit. 0 for a ware beyond the settlers.
    std::uint16_t GetAveragePrice(std::uint32_t ware) const;
    std::int32_t BuyGoods(std::uint32_t ware, std::int32_t amount);
    std::int32_t SellGoods(std::uint32_t ware, std::int32_t amount, bool release);
    void SellAllCargo(bool release);
    std::int32_t LoadFromKontor(std::uint32_t ware, std::int32_t amount);
    std::int32_t UnloadToKontor(std::uint32_t ware, std::int32_t amount);
    std::int32_t TransferGoods(std::uint16_t partner, std::uint32_t ware, std::int32_t amount);

    std::int32_t GetWeaponCount(std::uint32_t kind) const;
    void AddWeapons(std::uint32_t kind, std::int32_t amount);
    void AddWeaponsWithValue(std::uint32_t kind, std::int32_t amount, std::int32_t value);
    // True, and nothing taken, when the stock is short.
    bool ConsumeWeapon(std::uint32_t kind, std::int32_t amount);
    std::uint32_t GetWeaponUnitValue(std::uint32_t kind) const;
    std::int32_t BuyWeapons(std::uint32_t kind, std::int32_t amount);
    std::int32_t SellWeapons(std::uint32_t kind, std::int32_t amount);
    std::int32_t LoadWeaponsFromKontor(std::uint32_t kind, std::int32_t amount);
    std::int32_t UnloadWeaponsToKontor(std::uint32_t kind, std::int32_t amount);
    std::int32_t TransferWeapons(std::uint16_t partner, std::uint32_t kind, std::int32_t amount);

    // The player's trade requests: each becomes a command that runs on every machine.
    void IssueCargoIn(std::uint32_t ware, std::int32_t amount) const;
    void IssueCargoOut(std::uint32_t ware, std::int32_t amount) const;
    void IssueKontorCargoIn(std::uint32_t ware, std::int32_t amount) const;
    void IssueKontorCargoOut(std::uint32_t ware, std::int32_t amount) const;
    void IssueWeaponsIn(std::uint32_t kind, std::int32_t amount) const;
    void IssueWeaponsOut(std::uint32_t kind, std::int32_t amount) const;
    void IssueKontorWeaponsIn(std::uint32_t kind, std::int32_t amount) const;
    void IssueKontorWeaponsOut(std::uint32_t kind, std::int32_t amount) const;
    void IssueGoodsTransfer(std::uint16_t partner, std::uint32_t ware, std::int32_t amount) const;
    void IssueWeaponTransfer(std::uint16_t partner, std::uint32_t kind, std::int32_t amount) const;
    void IssueDisband() const;

    // Ships, crew and captain.
    // The ships of the chain in order. A chain that runs into a loop is cut where it comes round again.
    std::vector<CSchiff*> GetShips() const;
    void AddSchiff(std::uint16_t ship);
    bool UnlinkShip(std::uint16_t ship);
    void UpdateShipStats();
    bool BalanceCrew();
    void HireCrew(std::int32_t amount);
    bool HireCrewForAI();
    std::uint16_t GetMaxCrew() const;
    std::uint16_t GetMinCrew() const;
    std::uint16_t GetLargestShip() const;
    std::uint8_t GetDisplaySpeed() const;
    bool CanBoard() const;
    void EquipShot();
    void ReequipSingleShip(bool half);
    void AddCaptain(std::uint16_t captainIndex);
    // The captain learns from an action: which 0 to 2 is the skill it trains, anything else teaches nothing.
    void UpdateCaptain(std::uint8_t action);
    std::uint8_t GetNation() const;
    void SetFlagNation(std::uint8_t nation);
    std::uint8_t GetKindArgument() const;
    std::uint8_t GetOwnerFlag() const;
    bool HasShip(std::uint16_t ship) const;
    // Tells the local player of problems before a harbour convoy sails; true when it may sail.
    bool CheckReadyToSail();
    // The lifeboat of a shipwrecked trader.
    bool AddNewShip();
    std::uint8_t GetBattleSide() const;
    void ClearHostilityBits();

    // Decisions at sea: orders, encounters and hunting.
    void SetOrder(const CKonvoiAuftrag& newOrder);
    // Ends an order whose target or deadline is gone.
    bool IsOrderValid();
    void ResumeOrder();
    bool IsInOrderArea() const;
    void UpdateEncounters();
    // A town (0x8000 | town) or a convoy to meet, or 65535.
    std::uint16_t ChooseEncounter();
    bool IsTracked(std::uint16_t konvoi) const;
    bool IsInGroup(std::uint16_t konvoi) const;
    bool IsIgnored(std::uint16_t konvoi) const;
    // A convoy the player let pass is not met again until it has left sight.
    void LetPass(std::uint16_t konvoi);
    void SeekPrey(std::uint8_t rankLimit);
    void HuntOrderTarget();
    std::uint32_t GetFightingStrength() const;
    void UpdateHostility();
    void SchedulePrivateerPatrol(std::uint8_t townIndex, std::uint32_t duration, bool nationFlag);

    // Morale, worth and what a battle leaves behind.
    void DailyProvisions();
    // A player's crew lying in harbour rested to the harbour's ceiling.
    void RestInHarbour();
    bool HasProvisions() const;
    void RaiseMorale(std::int32_t amount);
    bool Mutiny();
    // Crew that leaves a convoy in port at its lowest morale.
    void DesertInPort();
    static std::uint32_t GetStartValue(std::uint8_t type, bool half);
    void DivideLoot(std::uint16_t ship);
    // Entries 0-19 the ship's part of the wares, 20-22 of the shot stocks 2-4; 23 and 24 stay 0.
    using ShareRecord = std::array<std::uint32_t, 25>;
    void GetShipCargoShare(std::uint16_t ship, ShareRecord& share) const;
    void LoseCargoInBattle(std::uint16_t copy);
    std::uint16_t SplitAfterBattle();
    void MergeConvoy(std::uint16_t& other);
    bool CaptureShip(std::uint16_t ship, std::uint16_t target);

    // First, beside the sea object's own fields: a convoy's every tick at sea reads these, and its look at its
    // neighbours reads them of each one in sight; together they take one or two cache lines instead of several.
    std::uint32_t nextActionTime = 0;
    std::uint32_t battleImmuneUntil = 0;
    std::uint32_t flags = 0;
    std::int32_t encounterDelay = 0;
    std::uint32_t baseSpeed = 0;
    std::uint16_t index = 0xFFFF;
    std::uint16_t followTarget = 0xFFFF;
    std::uint16_t firstShip = 0xFFFF;
    std::uint8_t owner = 255;
    std::uint8_t state = 255;
    std::uint8_t hostility = 0;
    std::uint8_t kind = 255;
    std::uint8_t flagNation = 255;
    CKonvoiAuftrag order;
    std::uint32_t autoRouteSum1 = 0;
    std::uint32_t autoRouteSum2 = 0;
    std::uint32_t autoRouteStart = 0;
    std::int32_t cargoValue = 0;
    std::int32_t morale = ClearedMorale;
    std::uint32_t capacity = 0;
    std::int32_t load = 0;
    std::uint32_t arrivalTime = 0;
    std::uint32_t lastStormHit = 0;
    std::uint16_t cannonSlots = 0;
    std::int16_t spareCannons = 0;
    std::uint16_t crew = 0;
    std::int16_t spareCrew = 0;
    std::uint8_t shipCount = 0;
    std::uint8_t condition = 0;
    std::uint16_t name = 0xFFFF;
    std::uint16_t autoorder = 0xFFFF;
    std::uint16_t captain = 0xFFFF;
    std::uint16_t pendingEvent = 0xFFFF;
    std::uint16_t nextInTown = 0xFFFF;
    std::uint16_t nextOfOwner = 0xFFFF;
    std::uint8_t town = 255;
    std::uint8_t stateCounter = 255;
    std::uint8_t kindArgument = 255;
    std::uint8_t flagshipType = 255;
    std::uint8_t destinationTown = 255;
    bool autoRoute = false;
    bool routeLoops = false;
    bool enteredTown = false;
    bool autoRouteOption = false;
    std::array<std::int32_t, WareCount> cargo{};
    std::array<std::uint32_t, WareCount> cargoPrice{};
    std::array<std::int32_t, WeaponCount> weapons{};
    std::array<std::uint32_t, WeaponCount> weaponPrice{};
    std::array<std::int16_t, 2> homePoint{};
    std::uint16_t firstCaptive = 0xFFFF;
    std::int32_t treasure = 0;
    // Head first.
    std::vector<MissionTag> missionTags;
    std::uint32_t missionTagCount = 0;
    std::int16_t foodDebt = 0;
    std::int16_t rumDebt = 0;
    std::uint8_t lastTown = 255;
    std::list<std::uint16_t> sightedConvoys;
    std::list<std::uint16_t> contactConvoys;
    std::list<std::uint16_t> ignoredConvoys;

private:
    void ReadRecord(CByteReader& in, std::uint32_t version);
    void Depart();
    void EnterHarbour();
    void EndLanding();
    void ArriveAt(std::uint8_t found);
    void EndRouteAtSea();
    // The step at sea past its common case.
    [[gnu::noinline]] void DecideAtSea();
};
