#pragma once

#include "MissionEvent.h"

class MissionInstance;
struct MissionProgram;

#include <cstdint>

class CByteReader;
class CByteWriter;

// Runs the mission programs as mission instances. One handler serves the program; tests may put their own in
// its place.
class MissionHandler
{
public:
    MissionHandler() = default;
    virtual ~MissionHandler() = default;
    MissionHandler(const MissionHandler&) = delete;
    MissionHandler& operator=(const MissionHandler&) = delete;

    // The handler the game uses; SetInstance(nullptr) puts the program's own back.
    static MissionHandler& Get();
    static void SetInstance(MissionHandler* handler);

    // The instance's answer to the event; 0 without effect when the slot is outside the instance table or not
    // in use.
    virtual std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event);

    // The size of the instance table; the world flag list takes only entity numbers below it.
    virtual std::uint16_t GetInstanceCount() const { return m_slotCount; }

    // Ends every instance and forgets the table, as before a load or a new game.
    void Clear();

    // The mission section of a save game. No mission program runs in this build, so the section is that of a
    // handler with ten free slots and no pending activation; a section that holds a running mission or a
    // pending activation is refused with CExeptInfo rather than dropped.
    std::uint32_t GetSaveSize() const;
    void SaveState(CByteWriter& out) const;
    void LoadState(CByteReader& in, std::uint32_t version);

    // The first instance of the global mission list, chained through the instances' offer links; none without
    // an instance table.
    virtual std::uint16_t GetGlobalListHead() const { return 65535; }

    // The instance in that slot; none for a slot outside the table or a free one.
    virtual MissionInstance* GetInstance(std::uint16_t instance);
    // Takes the instance off the chain of the person (or the global list) that offers it.
    virtual void DetachFromNpc(std::uint16_t instance);

    // The program table and the starts of the offer code. No program is loaded in this build, so there is
    // nothing to find, to try or to start.
    virtual const MissionProgram* GetProgram(std::uint16_t) const { return nullptr; }
    virtual std::uint16_t FindProgram(std::uint16_t, std::uint32_t) const { return 65535; }
    virtual bool IsActivationPending(std::uint16_t) const { return false; }
    virtual bool CanStart(const MissionProgram&, std::uint16_t, std::uint8_t) { return false; }
    virtual std::uint32_t GetRunningCount(std::uint16_t) const { return 0; }
    // The new instance's slot, 65535 when it did not start.
    virtual std::uint16_t StartMission(std::uint16_t, std::uint8_t, std::uint16_t, const MissionEvent*) { return 65535; }
    virtual const MissionProgram* GetInstanceProgram(std::uint16_t) const { return nullptr; }

private:
    std::uint16_t m_slotCount = 0;
};
