#pragma once

#include "MissionEvent.h"
#include "MissionProgram.h"

#include <cstdint>
#include <forward_list>
#include <map>
#include <memory>
#include <vector>

class CByteReader;
class CByteWriter;
class MissionInstance;
class SimRandom;
struct CEreignis;

// A scratch array that a program allocates.
struct MissionArray
{
    std::uint16_t ownIndex = 65535;
    std::uint32_t count = 0;
    std::vector<std::int32_t> values;
    std::uint16_t freeLink = 65535;
};

// Runs the mission programs as mission instances. One handler serves the program; tests may put their own in
// its place.
class MissionHandler
{
public:
    static constexpr std::uint16_t None = 65535;
    static constexpr std::uint16_t SlotGrowth = 10;
    static constexpr std::uint16_t ArrayGrowth = 10;
    static constexpr std::uint32_t MaxArrayElements = 65536;
    static constexpr const char* SourceFile = "Missions\\MissionHandler";

    MissionHandler();
    virtual ~MissionHandler();
    MissionHandler(const MissionHandler&) = delete;
    MissionHandler& operator=(const MissionHandler&) = delete;

    // The handler the game uses; SetInstance(nullptr) puts the program's own back.
    static MissionHandler& Get();
    static void SetInstance(MissionHandler* handler);

    // Clears, makes ten free slots and loads every program; the number of programs loaded. A program of a
    // wrong compiler version throws CExeptInfo.
    std::uint32_t Init();
    // Ends every instance and forgets the table and the programs, as before a load or a new game.
    void Clear();
    bool IsLoaded() const { return m_loaded != 0; }

    // Programs.
    std::uint32_t LoadMissionPrograms();
    std::uint16_t FindProgram(std::uint16_t id, std::uint32_t programClass) const;
    const MissionProgram* GetProgram(std::uint16_t index) const;
    // Tests and the loader put programs in the table.
    std::uint16_t AddProgram(const MissionProgram& program);
    std::uint16_t GetProgramTableSize() const { return static_cast<std::uint16_t>(m_programs.size()); }

    // Instances.
    std::uint16_t StartMission(std::uint16_t giver, std::uint8_t trader, std::uint16_t programId,
                               const MissionEvent* block = nullptr);
    std::uint32_t RunInstance(std::uint16_t slot);
    // The instance's answer to the event; 0 without effect when the slot is outside the instance table or not
    // in use.
    virtual std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event);
    bool AnswerOffer(std::uint16_t slot, std::uint8_t trader, std::uint32_t answer, std::uint32_t extra);
    bool EndInstance(std::uint16_t slot);
    bool CanStart(const MissionProgram& program, std::uint16_t giver, std::uint8_t trader);
    // The instance in that slot; none for a slot outside the table or a free one.
    virtual MissionInstance* GetInstance(std::uint16_t instance);
    const MissionProgram* GetInstanceProgram(std::uint16_t slot);
    // Takes the instance off the chain of the person (or the global list) that offers it, then ends it or
    // tells it the person is gone.
    virtual void DetachFromNpc(std::uint16_t instance, std::uint16_t person);
    std::uint16_t GetRunningCount(std::uint16_t programId) const;

    // The size of the instance table; the world flag list takes only entity numbers below it.
    virtual std::uint16_t GetInstanceCount() const { return m_slotCount; }
    std::uint16_t GetRunningInstances() const { return m_runningCount; }
    std::uint16_t GetFreeHead() const { return m_freeHead; }
    std::uint16_t GetActiveHead() const { return m_activeHead; }
    // The first instance of the global mission list, chained through the instances' offer links.
    virtual std::uint16_t GetGlobalListHead() const { return m_globalHead; }
    // The slot object itself, free or not; none outside the table.
    MissionInstance* GetSlot(std::uint16_t slot);

    // Scratch arrays.
    std::uint16_t AllocArray(std::uint32_t count);
    std::uint32_t GetArrayValue(std::uint16_t array, std::uint32_t element) const;
    void SetArrayValue(std::uint16_t array, std::uint32_t element, std::uint32_t value);
    void FreeArray(std::uint16_t array);

    // Scheduled events and activations.
    void RemoveScheduledEvent(std::uint16_t slot, std::uint16_t queueIndex);
    void ScheduleActivation(std::uint16_t programId, std::uint32_t days);
    bool IsActivationPending(std::uint16_t programId) const;
    void CancelActivation(std::uint16_t programId);
    // A scheduled mission event come due: delivers it; true when it stays queued for its next run.
    bool DeliverScheduledEvent(CEreignis& entry, std::uint16_t queueIndex);

    // World operations of the programs (MissionWorldOps.cpp, MissionTownOps.cpp). Each changes the world
    // directly, inside the tick, the same on every machine.
    // A generator of its own for one operation, seeded as the world's is, so that one game time draws alike on
    // every machine.
    static SimRandom TimeSeededRandom();
    // The world's tables of ships, convoys and persons grow for a program only up to this many entries, so that
    // a program that creates without end leaves the rest of their 16-bit indices to the world.
    static constexpr std::uint16_t MissionTableCeiling = 32768;
    // Whether a program may still create ships, convoys or persons: each of those tables has a free entry or
    // is below the ceiling.
    static bool MayCreate();
    // Treasure maps: a marker index, -1 (or 65535 for the pick) when refused.
    std::int32_t CreateTreasureMap(std::uint8_t owner, std::uint32_t value);
    std::int32_t CreatePlainTreasureMap(std::uint8_t owner);
    std::uint16_t PickOpenTreasureMap(std::uint8_t trader);
    std::int32_t PickMissingPiece(std::uint16_t marker);
    void RevealPiece(std::uint16_t marker, std::uint32_t piece);
    // Ships and convoys of the missions: an index, -1 (65535 for a fleet) when refused.
    void EquipShip(std::uint16_t ship, std::uint8_t cannonMode, std::uint8_t crewMode);
    std::uint16_t CreateMissionConvoy(std::uint8_t town, std::int16_t x, std::int16_t y, std::uint8_t type,
                                      std::uint8_t cannonMode, std::uint8_t crewMode, std::uint8_t nation,
                                      std::uint16_t captainArgument);
    std::int32_t AddMissionShip(std::uint16_t convoy, std::uint8_t type, std::uint8_t cannonMode,
                                std::uint8_t crewMode);
    std::uint16_t CreateMissionFleet(std::uint8_t town, std::int16_t x, std::int16_t y, std::uint8_t nation,
                                     std::uint16_t captainArgument, std::uint8_t strength);
    std::uint16_t CreateConvoyOfKind(std::uint8_t kind, std::int16_t x, std::int16_t y, std::uint8_t last);
    // Log-book messages of the missions.
    void FinishMissionMessage(std::uint16_t slot, std::uint8_t trader, std::uint16_t message, bool success,
                              bool append);
    void AppendAmountToMessage(std::uint16_t message, std::uint32_t amount);
    void AppendMissionText(std::uint16_t slot, std::uint16_t message, std::uint32_t text);
    void SetMissionText(std::uint16_t slot, std::uint16_t message, std::uint32_t text);
    void RefreshMessageHint(std::uint16_t message);
    // Persons, towns and routes.
    static std::uint32_t GetWareMissionValue(std::uint32_t ware);
    std::uint32_t GetTownBasicStock(std::uint8_t town) const;
    void GetTownWorstSupplied(std::uint8_t town, std::int32_t& ware1, std::int32_t& figure1, std::int32_t& ware2,
                              std::int32_t& figure2) const;
    // The town and the nation are a program's whole values: one out of range makes no person.
    std::int32_t CreateMissionPerson(std::uint16_t slot, std::uint8_t trader, std::int32_t town, std::int32_t nation,
                                     std::uint32_t endDate);
    // A mission person without an end-date event, in the tavern unless the location says otherwise.
    std::int32_t CreateTavernPerson(std::uint16_t slot, std::uint8_t trader, std::int32_t town, std::int32_t nation,
                                    std::uint32_t endDate, std::uint8_t location = 0);
    void SetPersonEndDate(std::uint16_t slot, std::uint16_t person, std::uint32_t endDate);
    std::uint16_t PickMissionPersonName(std::uint8_t nation, std::uint32_t seed);
    // The list gets the start town and the towns drawn after it; the number of towns, 255 when a place found
    // no town, 0 for an invalid start town.
    std::uint8_t BuildTownRoute(std::vector<std::int32_t>& list, std::uint8_t start, std::uint8_t length,
                                std::int32_t fewestDays, std::int32_t mostDays, bool repeats);
    std::int32_t FindRandomTown(std::uint8_t nation, std::int32_t bound1, std::int32_t bound2, std::int32_t bound3,
                                std::uint32_t mask);
    // The workers taken out of the town's posts (all, or the trader's one), back to its settlers.
    std::int32_t ReduceTownBusinesses(std::uint8_t town, std::uint32_t percentage, std::uint16_t amount,
                                      std::uint8_t trader);

    // The mission section of a save game. A section that does not hold together is refused with CExeptInfo
    // before anything changes.
    std::uint32_t GetSaveSize() const;
    void SaveState(CByteWriter& out) const;
    void LoadState(CByteReader& in, std::uint32_t version);

private:
    void MakeSlots(std::uint16_t count);
    bool Grow();
    void UnlinkActive(std::uint16_t slot);
    void ReleaseFailedStart(std::uint16_t slot);
    void ReleaseArrays();
    static bool UnlinkOffer(std::uint16_t& head, std::uint16_t slot, std::vector<std::unique_ptr<MissionInstance>>& table);

    std::vector<MissionProgram> m_programs;
    std::vector<std::unique_ptr<MissionInstance>> m_instances;
    std::uint16_t m_runningCount = 0;
    // Slots whose start event runs, and those of them that an end reached in it.
    std::map<std::uint16_t, bool> m_starting;
    std::uint16_t m_slotCount = 0;
    std::uint16_t m_freeHead = 0;
    std::uint16_t m_activeHead = None;
    std::uint8_t m_loaded = 0;
    std::uint16_t m_globalHead = None;
    std::forward_list<std::uint16_t> m_pending;
    std::map<std::uint16_t, std::uint16_t> m_runningPerProgram;
    std::vector<MissionArray> m_arrays;
    std::uint16_t m_arrayFreeHead = None;
};
