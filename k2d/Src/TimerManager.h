#pragma once

#include "TimerEntry.h"

#include <cstdint>
#include <list>

namespace NK2dLib
{
class CObject;

// Millisecond timers in frame time: the frame hands Update its elapsed time, and each timer that has run
// its interval sends message 1 to its target. New timers wait in the pending list until the next update.
class CTimerManager
{
public:
    CTimerManager() = default;
    virtual ~CTimerManager();

    CTimerManager(const CTimerManager&) = delete;
    CTimerManager& operator=(const CTimerManager&) = delete;

    // Null, and nothing made, for a null target or an interval of 0.
    CTimerEntry* AddTimer(CObject* target, std::uint32_t interval, bool repeating, bool paused, std::uint32_t userId);
    // Marks every entry of that address deleted; false when none is known.
    bool KillTimer(CTimerEntry* handle);
    // Restarts the first live entry of that address with new settings; false when none is known or the
    // interval is 0 (a timer never runs with interval 0).
    bool ResetTimer(CTimerEntry* handle, std::uint32_t interval, bool repeating, bool paused, std::uint32_t userId);
    void PauseTimer(CTimerEntry* handle, bool paused);
    void KillTimersOf(const CObject* object);
    void Update(std::uint32_t elapsed);

    std::size_t GetActiveCount() const { return m_active.size(); }
    std::size_t GetPendingCount() const { return m_pending.size(); }

private:
    std::list<CTimerEntry*> m_active;
    std::list<CTimerEntry*> m_pending;
};
} // namespace NK2dLib
