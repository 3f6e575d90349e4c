#pragma once

#include "GameTime.h"
#include "Schiff.h"
#include "WorldSignals.h"

#include <cstdint>
#include <set>
#include <vector>

class BattleTableEntry;
class CByteReader;
class CByteWriter;
class CAutoorder;
class CCaptain;
class CHaendler;
class CKonvoi;
class CKontor;
class CNation;
class CNPC;
class CPirateIsland;
class CRoutePoints;
class CSchiff;
class CSeamarker;
class CStadt;
class CUnwetter;
class CUPReport;
struct CEreignis;

// What the most asked accessors read, reached inline: pointers into the world's state, set when it is made.
struct WorldHotFields
{
    const GameTime* clock = nullptr;
    const std::vector<CKonvoi*>* konvois = nullptr;
    const std::vector<std::uint8_t>* konvoiFree = nullptr;
    CStadt* const* towns = nullptr;
    const std::uint8_t* townCount = nullptr;
    std::vector<CSchiff>* schiffe = nullptr;
};

// The work a tick hands out, one call per step. The world's own forwards to the parts that do the work; tests
// put a recording one in its place.
class IWorldTickWork
{
public:
    virtual ~IWorldTickWork() = default;
    virtual void StepBattle(BattleTableEntry& entry, std::uint32_t battleSteps) = 0;
    virtual void TraderDailyUpdate(CHaendler& trader, std::uint8_t weekday) = 0;
    virtual void StatisticsDailyStep() = 0;
    virtual void NationRecalcTotals(CNation& nation) = 0;
    virtual void TownStep(CStadt& town) = 0;
    virtual void HarbourListTick() = 0;
    virtual void SeaListMove() = 0;
    virtual void DispatchEvents(GameTime now) = 0;
    virtual void UpdateVisibility() = 0;
};

// One node of the world flag list.
struct WorldFlagEntry
{
    std::uint32_t flags = 0;
    std::uint16_t entity = 0;
    WorldFlagEntry* next = nullptr;
};

// The whole simulated world, once per process. Every collection is a table addressed by index; elements refer to
// each other by index and are chained through index fields; indexes of live elements never move, and a value not
// below a table's size means none.
class World
{
public:
    static constexpr std::uint16_t None16 = 65535;
    static constexpr std::uint8_t None8 = 255;
    static constexpr int MaxTowns = 64;
    static constexpr int NationCount = 4;
    static constexpr int UPReportCount = 20;

    // Growth of the tables: first size and step.
    static constexpr std::uint16_t BattleFirstSize = 8, BattleGrowth = 5;
    static constexpr std::uint16_t KonvoiFirstSize = 32, KonvoiGrowth = 32;
    static constexpr std::uint16_t SchiffFirstSize = 128, SchiffGrowth = 32;
    static constexpr std::uint16_t HaendlerFirstSize = 128, HaendlerGrowth = 16;
    static constexpr std::uint16_t KontorFirstSize = 192, KontorGrowth = 32;
    static constexpr std::uint16_t CaptainFirstSize = 160, CaptainGrowth = 30;
    static constexpr std::uint16_t NPCFirstSize = 30, NPCGrowth = 30;
    static constexpr std::uint8_t PirateIslandFirstSize = 8, PirateIslandGrowth = 8;
    static constexpr std::uint16_t SeamarkerFirstSize = 5, SeamarkerGrowth = 5, SeamarkerMaxSlots = 255;
    static constexpr std::uint16_t UnwetterFirstSize = 32, UnwetterGrowth = 8;
    static constexpr std::uint16_t AutoorderFirstSize = 8, AutoorderGrowth = 8;

    // Lifecycle. The world is built with the process and destroyed at its end; Reset empties it for a new game,
    // before a load and between tests. The date, the signals and their connections stay.
    static void Reset();

    static WorldSignals& Signals();

    // Clock and date
    static GameTime GetGameTime();
    static void SetGameTime(GameTime ticks);
    static std::uint16_t GetDayOfYear();
    static std::uint16_t GetYear();
    static std::uint8_t GetDay();
    static std::uint8_t GetMonth();
    static void SetYear(std::uint16_t year);
    static bool IsNewWorld();
    // The first tick of 1 March of the chosen set-up's start year.
    static GameTime GetStartPhaseEnd();

    // The clock step: advances the clock one tick at a time to the target, running each tick's work in its
    // fixed order. Stop mode 1 runs a single tick.
    static void Tick(GameTime target, std::uint32_t stopMode, std::uint32_t battleSteps);
    // nullptr puts the world's own work back.
    static void SetTickWork(IWorldTickWork* work);
    // The work in place, so that an observer can stand in front of it.
    static IWorldTickWork& GetTickWork();

    // Nations
    static CNation* GetNation(std::uint8_t nation);
    static void SetAlliance(std::uint8_t a, std::uint8_t b, bool on);
    static bool IsAllied(std::uint8_t a, std::uint8_t b);

    // Towns
    static std::uint8_t GetTownCount();
    static CStadt* GetStadt(std::uint8_t town);
    // Takes a made town into the next index of the town table (the town creation and the load fill it so);
    // 255 and the town deleted when the table is full.
    static std::uint8_t AddStadt(CStadt* town);
    static std::uint8_t FindTownAt(std::int16_t x, std::int16_t y);
    // The highest index whose town stands on the point, an empty slot standing on 0,0; 255 for none.
    static std::uint8_t FindLastTownAt(std::int16_t x, std::int16_t y);
    static void MoveTownToNation(std::uint8_t town, std::uint8_t nation);
    // The number of towns whose situation flags carry bit 0 (the colonial towns).
    static std::uint8_t CountTownsWithFlag0();
    // The town's mark of a treasure fleet in its harbour follows its convoys.
    static void UpdateKind7Mark(std::uint8_t town);

    // Battles
    static std::uint16_t GetBattleCount();
    static std::uint16_t FindFreeBattleSlot();
    // Puts an entry made by the battle operations into a free slot; the slot's number.
    static std::uint16_t StoreBattle(BattleTableEntry* entry, std::uint8_t battleKind);
    static BattleTableEntry* GetBattleEntry(std::uint16_t slot);
    static BattleTableEntry* GetBattle(std::uint16_t slot);
    static BattleTableEntry* GetSeaBattle(std::uint16_t slot);
    static void DeleteBattle(std::uint16_t slot);
    // An encounter of the attacker with the defender, or with the town (65535 for none); the battle's slot, or
    // 65535 when the encounter needs no battle or cannot have one now.
    static std::uint16_t CreateSeaBattle(std::uint16_t attacker, std::uint16_t defender, std::uint16_t town);
    // A landing of the convoy at the town, placed next to the town; its slot.
    static std::uint16_t CreateTownLanding(std::uint16_t konvoi, std::uint8_t town);
    // The first battle the trader takes part in; 65535 when none.
    static std::uint16_t FindBattleFor(std::uint8_t trader);

    // Convoys
    static std::uint16_t GetKonvoiTableSize();
    static std::uint16_t GetKonvoiFreeHead();
    static CKonvoi* GetKonvoi(std::uint16_t konvoi);
    static bool IsKonvoiFree(std::uint16_t konvoi);
    // The convoy at that index when its slot is in use; none for a free slot or an index outside the table.
    static CKonvoi* GetLiveKonvoi(std::uint32_t konvoi);
    static std::uint16_t AddKonvoi(std::int16_t x, std::int16_t y, std::uint8_t town, std::uint8_t owner,
                                   std::uint16_t firstShip, std::uint8_t kind);
    static void DeleteKonvoi(std::uint16_t konvoi);
    static void SetConvoyNation(std::uint16_t konvoi, std::uint8_t nation);
    // Moves the convoy from the chain of its old kind to the chain of the new one, then stores the kind.
    static void SetKonvoiKind(std::uint16_t konvoi, std::uint8_t kind);
    static std::uint16_t GetTransportChain();
    static std::uint16_t GetKind38Chain();
    static std::uint16_t GetKind5Chain();
    static std::uint16_t GetKind7Chain();

    // Ships
    static std::uint16_t GetSchiffTableSize();
    static CSchiff* GetSchiff(std::uint16_t ship);
    // The ship at that index when its slot holds one; none for an empty slot or an index outside the table.
    static CSchiff* GetLiveSchiff(std::uint32_t ship);
    // The first empty slot; the empty slots are chained through CSchiff::next.
    static std::uint16_t GetSchiffFreeHead();
    static std::uint16_t AddSchiff(std::uint8_t town, std::uint8_t owner, std::uint8_t type);
    static void DetachSchiff(std::uint16_t ship);

    // Traders and trading posts
    static std::uint16_t GetHaendlerCount();
    static std::uint16_t GetHaendlerCapacity();
    static CHaendler* GetHaendler(std::uint16_t trader);
    static std::uint16_t AddHaendler();
    static void SetHaendlerNation(std::uint16_t trader, std::uint8_t nation, bool keep);
    static std::uint16_t GetKontorTableSize();
    static CKontor* GetKontorByIndex(std::uint16_t post);
    static std::uint16_t AddKontor(std::uint16_t trader, std::uint8_t town);
    static CKontor* GetKontor(std::uint16_t trader, std::uint8_t town, bool create);
    static void MovePlayerKontorLast(std::uint8_t town);
    // Hands a trader's post in a town, with its contents, to another trader, whose post there takes it over.
    static void TransferKontor(std::uint16_t from, std::uint8_t town, std::uint16_t to);
    // The highest rank of the players' houses; in a local session the rank of the local player's house.
    static std::uint8_t GetHighestRank();

    // Captains and people
    static std::uint16_t GetCaptainTableSize();
    static CCaptain* GetCaptain(std::uint16_t captain);
    // The captain at that index when his slot is in use; none for a free slot or an index outside the table.
    static CCaptain* GetLiveCaptain(std::uint32_t captain);
    static std::uint16_t AddCaptain();
    static void ReleaseCaptain(std::uint16_t captain);
    static std::uint16_t GetNPCTableSize();
    static CNPC* GetNPC(std::uint16_t npc);
    static std::uint16_t AddNPC();
    static std::uint16_t GetNPCFreeHead();
    // Takes a living person out of its town: its missions detached, its event dropped, its slot freed and reset.
    static void RemoveNPC(std::uint16_t npc);

    // Pirate islands and storms
    static std::uint8_t GetPirateIslandCount();
    static CPirateIsland* GetPirateIsland(std::uint8_t island);
    static std::uint8_t AddPirateIsland(const std::uint32_t* arguments);
    static std::uint16_t GetUnwetterCount();
    static CUnwetter* GetUnwetter(std::uint16_t storm);
    static std::uint16_t AddUnwetter(const std::uint32_t* arguments);
    static void DeleteUnwetter(std::uint16_t storm);

    // Sea markers
    static std::uint16_t GetSeamarkerTableSize();
    static std::uint16_t GetSeamarkerUsedChain();
    static CSeamarker* GetSeamarker(std::uint16_t marker);
    static std::uint16_t GetSeamarkerFreeHead();
    // Takes a marker from the pool into the used chain; 65535 when all 255 slots are in use.
    static std::uint16_t AddSeamarker();
    // Puts an active marker back into the pool: off the sea, off the used chain, hidden on the chart and reset.
    static void RemoveSeamarker(std::uint16_t id);

    // Automatic orders
    static std::uint16_t GetAutoorderTableSize();
    static bool IsAutoorderIndex(std::uint16_t order);
    static CAutoorder* GetAutoorder(std::uint16_t order);
    static std::uint16_t AddAutoorder();
    static void DeleteAutoorder(std::uint16_t order);

    // Distances: town count x town count entries, row by row; 0 for anything that is not a town.
    static void SetTownDistances(const std::uint16_t* matrix);
    static std::uint16_t GetTownDistance(std::uint8_t a, std::uint8_t b);

    // Unique-pirate reports
    // The record itself, null for an index of 20 or more.
    static CUPReport* GetUPReportRecord(std::uint8_t report);
    static std::uint8_t GetUPReportCount();
    // Repairs record i before the world's own callers use it: a record in use beyond the count is logged to
    // "PR_UPRError.txt" and emptied, a reward above the limit redrawn and a lost town replaced by the nearest.
    // Record 19 and indexes above it are left alone.
    static void CheckUPReports(std::uint8_t report);
    // The record as it stands, for the interface: a check on one machine only would let that machine's world
    // drift from the others'. Null for an index of 20 or more.
    static const CUPReport* PeekUPReport(std::uint8_t report);

    // World flags: one entry per mission instance, at most this many (a new instance's first flags are refused
    // once the list is full).
    static constexpr std::uint8_t MaxFlagEntries = 255;
    static void SetEntityFlags(std::uint32_t bits, std::uint16_t entity);
    static void ClearEntityFlags(std::uint32_t bits, std::uint16_t entity);
    static const WorldFlagEntry* GetFlagListHead();
    static std::uint8_t GetFlagCount();

    // The world's part of a save game: its own fields and one section per table, each closed by '{'. Load
    // reads through the bounded reader and throws CExeptInfo naming the section ("Simulation\\Welt") for a
    // refused image, leaving the world as it was; the version is the save game's.
    static std::uint32_t GetSaveSize();
    static void Save(CByteWriter& out);
    static void Load(CByteReader& in, std::uint32_t version);
    // The distance matrix of the current towns: from "data/TownDistances.ini" when it fits them, otherwise
    // along the routes.
    static void LoadTownDistances();
    static std::uint16_t ComputeTravelDistance(std::uint8_t a, std::uint8_t b);
    // Grows the matrix by the town just added.
    static void ExtendTownDistances();
    static bool ValidateConvoyChains();
    static void RebuildConvoyChains();
    // After a load: the towns, the convoys their states put on a list, the battles, markers, storms and pirate
    // islands go into the two sea-object lists, and the ship slots get the states their chains call for.
    static void RebuildSeaObjectLists();
    // After a load, once the towns and the navigation data are in place: the town-to-town routes the load
    // brought without their points are searched again, as a live object searches them.
    static void SearchLoadedRoutes();

    // Queries
    static bool IsShipTypeAvailable(std::uint8_t type);
    static std::uint8_t MapShipTypeForDisplay(std::uint8_t type);

    // The heads of the ownerless convoy chains and the report count, for the operations that put convoys and
    // reports into them.
    static void SetKind38Chain(std::uint16_t head);
    static void SetKind5Chain(std::uint16_t head);
    static void SetKind7Chain(std::uint16_t head);
    static void SetUPReportCount(std::uint8_t count);
    static void SetNewWorld(bool on);

    // ---- Operations over several tables (WorldOps.cpp)
    // Kinds 3, 4 and 5; a position of all ones is drawn at the map's edge. 65535 when refused.
    static std::uint16_t CreateKonvoi(std::uint8_t kind, std::uint8_t nation, std::uint32_t position,
                                      std::uint8_t ignoreLimit, std::uint8_t scripted);
    static std::uint8_t GetStrongestPlayerShipClass();
    static void BuccaneerCheck();
    static void StartPirates();
    static void FillUPReport(std::uint8_t report, std::uint16_t konvoi);
    static void UpgradeUniquePirate(std::uint8_t report);
    // Record 19 always; another only while its convoy is a valid index.
    static CUPReport* GetUPReport(std::uint8_t report);
    static void SetKonvoiState(std::uint16_t konvoi, std::uint8_t state);
    // A person that stands in the chain of the town it names leaves it first.
    static void MoveNPCToTown(std::uint16_t npc, std::uint8_t town);
    static void GiveBankruptcyAid(std::uint8_t trader);
    static bool RemoveKonvoiFromChain(std::uint16_t* head, std::uint16_t konvoi);
    static bool RemoveSchiffFromOwner(std::uint16_t ship);
    static std::uint8_t PickTownByTravelDays(std::uint8_t town, std::uint8_t fewest, std::uint8_t most,
                                             std::uint8_t mode);
    static std::uint8_t EstimateTravelDays(std::uint8_t a, std::uint8_t b, std::uint16_t konvoi);
    static std::uint64_t CollectPlayerKnownTowns(std::uint64_t& out);
    static bool CanAfford(std::uint8_t trader, std::int32_t amount);
    static std::uint8_t NearestTownToConvoy(std::uint16_t konvoi);
    static void Marry(std::uint8_t trader, std::uint8_t town, std::uint8_t unused);
    static void PayOutLoan(const CEreignis* entry);
    static void FinishCelebration(std::uint16_t npc);
    static std::uint16_t CopyKonvoi(std::uint16_t konvoi);
    static bool SetTownNation(std::uint8_t town, std::uint8_t nation);
    static std::uint8_t FindNearestTown(std::int16_t x, std::int16_t y, std::int16_t radius);
    static void SetNationRelation(std::uint8_t a, std::uint8_t b, std::uint8_t value);
    static void CheckActivationEvents();
    static void ResetStormsShown();
    static std::uint16_t SpawnGuardPatrol(std::uint8_t nation, std::uint16_t konvoi);

    // ---- Set-up of a new world and world events (WorldSetup.cpp)
    static void StartNewWorld(GameTime start);
    // Refused, with nothing changed, for an index that is not the next free one.
    static void CreateTown(std::uint8_t index, std::uint16_t startA, std::uint16_t startB, std::uint8_t situation,
                           std::uint8_t mapSlot, std::uint8_t layout, std::uint8_t nation, std::uint32_t startC);
    static void ScheduleColonialShipEvents();
    static std::uint8_t AddPlayerHaendler(std::uint8_t nation, std::uint8_t town, std::uint8_t settingValue,
                                          std::uint8_t settingFlag, std::uint8_t slot, std::uint16_t random);
    static std::uint8_t FoundTown(std::uint8_t trader, std::uint8_t hideout);
    static std::uint16_t StartTownCrisis(std::uint8_t town, std::uint8_t days);
    static std::uint16_t ScheduleTownReset(std::uint8_t town, std::uint8_t days);
    static void CreateTreasureFleet();
    static std::uint32_t EstimateSailingDays(std::int16_t fromX, std::int16_t fromY, std::int16_t toX, std::int16_t toY,
                                             std::uint16_t konvoi);
    static void FindExitPoint(std::uint8_t town, std::int16_t& x, std::int16_t& y);
    static void AddFinalScores();

    // Start ship type and money of the three player slots.
    struct StartSetting
    {
        std::uint8_t shipType;
        std::uint32_t money;
    };
    static constexpr StartSetting StartSettings[3] = {{2, 20000}, {2, 20000}, {2, 20000}};

private:
    World() = delete;

    // The clock, the convoy table and the towns are asked for in every step of every object at sea; a call into
    // the world's own source for each would cost more than the answer.
    static WorldHotFields s_hot;
    static const WorldHotFields& MakeHotFields();
    static const WorldHotFields& Hot()
    {
        if (s_hot.clock == nullptr) [[unlikely]]
            return MakeHotFields();
        return s_hot;
    }
};

inline GameTime World::GetGameTime()
{
    return *Hot().clock;
}

inline CStadt* World::GetStadt(std::uint8_t town)
{
    const WorldHotFields& h = Hot();
    return town < *h.townCount ? h.towns[town] : nullptr;
}

inline CKonvoi* World::GetKonvoi(std::uint16_t konvoi)
{
    const std::vector<CKonvoi*>& table = *Hot().konvois;
    return konvoi < table.size() ? table[konvoi] : nullptr;
}

inline CSchiff* World::GetSchiff(std::uint16_t ship)
{
    std::vector<CSchiff>& table = *Hot().schiffe;
    return ship < table.size() ? &table[ship] : nullptr;
}

inline CKonvoi* World::GetLiveKonvoi(std::uint32_t konvoi)
{
    const WorldHotFields& h = Hot();
    if (konvoi >= h.konvois->size())
        return nullptr;
    return (*h.konvoiFree)[konvoi] != 0 ? nullptr : (*h.konvois)[konvoi];
}

void PackIndexWord(std::uint16_t& out, std::uint8_t high);
// The hunting ground of a tavern captain's pirate ship: where the harbours of the towns of the nations in the low
// four bits of nations open to the sea, from town (parameter mod town count) on in index order and round; that
// one town's alone when none belongs to them. The points lie off the harbours, so the ship leaves even its own.
void BuildPirateRoute(CRoutePoints& route, std::uint16_t parameter, std::uint8_t nations);
// The due time of the first queued end of the game, 0 when none is queued.
GameTime HasQueuedEventType31();
bool GetAutoRouteFlag();
// Only the tests turn it off, to see the game without the route search.
void SetAutoRouteFlag(bool on);
