#pragma once

#include "MissionEvent.h"

#include <cstdint>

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

private:
    std::uint16_t m_slotCount = 0;
};
