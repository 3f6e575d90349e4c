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

    // The mission section of a save game. A section that does not hold together is refused with CExeptInfo
    // before anything changes.
    std::uint32_t GetSaveSize() const;
    void SaveState(CByteWriter& out) const;
    void LoadState(CByteReader& in, std::uint32_t version);

private:
    void MakeSlots(std::uint16_t count);
    bool Grow();
    void UnlinkActive(std::uint16_t slot);
    static bool UnlinkOffer(std::uint16_t& head, std::uint16_t slot, std::vector<std::unique_ptr<MissionInstance>>& table);

    std::vector<MissionProgram> m_programs;
    std::vector<std::unique_ptr<MissionInstance>> m_instances;
    std::uint16_t m_runningCount = 0;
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
