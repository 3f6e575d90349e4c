/*
 * Keeps timers in two lists of owned entries and fires them from Update. A new timer enters the
 * pending list, and the next Update moves it to the active one before any message goes out.
 * Killing only sets a flag, and Update alone frees entries during the manager's life, so a handler
 * may add, reset or kill timers while the active list is being walked.
 */
#include "TimerManager.h"

#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include <vector>

namespace NK2dLib
{
CTimerManager::~CTimerManager()
{
    for (CTimerEntry* entry : m_active)
        delete entry;
    for (CTimerEntry* entry : m_pending)
        delete entry;
}

CTimerEntry* CTimerManager::AddTimer(CObject* target, std::uint32_t interval, bool repeating, bool paused,
                                     std::uint32_t userId)
{
    if (!target || interval == 0)
        return nullptr;
    auto* entry = new CTimerEntry;
    entry->target = target;
    entry->interval = interval;
    entry->userId = userId;
    entry->flags = static_cast<std::uint8_t>((repeating ? CTimerEntry::kRepeating : 0) |
                                             (paused ? CTimerEntry::kPaused : 0));
    m_pending.push_back(entry);
    return entry;
}

// Compares addresses and does not follow the handle, so an unknown one gives false. An entry
// already marked still counts as found until Update frees it.
bool CTimerManager::KillTimer(CTimerEntry* handle)
{
    bool found = false;
    for (auto* list : {&m_active, &m_pending})
        for (CTimerEntry* entry : *list)
            if (entry == handle)
            {
                entry->flags |= CTimerEntry::kDeleted;
                found = true;
            }
    return found;
}

bool CTimerManager::ResetTimer(CTimerEntry* handle, std::uint32_t interval, bool repeating, bool paused,
                               std::uint32_t userId)
{
    if (interval == 0)
        return false;
    for (auto* list : {&m_active, &m_pending})
        for (CTimerEntry* entry : *list)
            if (entry == handle && !entry->IsDeleted())
            {
                entry->elapsed = 0;
                entry->interval = interval;
                entry->userId = userId;
                entry->flags = static_cast<std::uint8_t>((repeating ? CTimerEntry::kRepeating : 0) |
                                                         (paused ? CTimerEntry::kPaused : 0));
                return true;
            }
    return false;
}

void CTimerManager::PauseTimer(CTimerEntry* handle, bool paused)
{
    for (auto* list : {&m_active, &m_pending})
        for (CTimerEntry* entry : *list)
            if (entry == handle && !entry->IsDeleted())
            {
                if (paused)
                    entry->flags |= CTimerEntry::kPaused;
                else
                    entry->flags &= static_cast<std::uint8_t>(~CTimerEntry::kPaused);
            }
}

// Needed before a target dies, since entries keep its bare address and Update sends to it.
void CTimerManager::KillTimersOf(const CObject* object)
{
    for (auto* list : {&m_active, &m_pending})
        for (CTimerEntry* entry : *list)
            if (entry->target == object)
                entry->flags |= CTimerEntry::kDeleted;
}

void CTimerManager::Update(std::uint32_t elapsed)
{
    // Handlers may add timers meanwhile: those go to the pending list and wait for the next update.
    std::list<CTimerEntry*> pending;
    pending.swap(m_pending);
    for (CTimerEntry* entry : pending)
    {
        // Killed before it ever became active, so no list needs cleaning.
        if (entry->IsDeleted())
            delete entry;
        else
            m_active.push_back(entry);
    }

    std::vector<CTimerEntry*> finished;
    for (CTimerEntry* entry : m_active)
    {
        if (entry->IsDeleted())
        {
            finished.push_back(entry);
            continue;
        }
        // Tested before time is added, so a paused timer resumes with the time it had.
        if (entry->IsPaused())
            continue;
        entry->elapsed += elapsed;
        // A long frame can cover several intervals: 250 elapsed at interval 100 gives count 2, two
        // messages for a repeating timer and a remainder of 50.
        const std::uint32_t count = entry->elapsed / entry->interval;
        if (count == 0)
            continue;
        CTimerMessage message(entry, entry->userId);
        SendLibraryMessage(entry->target, message);
        // The flags are read again before each further message, as the handler may have killed the
        // timer.
        for (std::uint32_t i = 1; i < count && entry->IsRepeating() && !entry->IsDeleted(); ++i)
            SendLibraryMessage(entry->target, message);
        if (entry->IsRepeating() && !entry->IsDeleted())
        {
            // A handler may have reset the timer, which zeroes elapsed and may change interval.
            // The used time is then the larger, and 0 is kept instead of an unsigned underflow.
            const std::uint64_t used = static_cast<std::uint64_t>(count) * entry->interval;
            entry->elapsed = used > entry->elapsed ? 0 : entry->elapsed - static_cast<std::uint32_t>(used);
        }
        else
            finished.push_back(entry);
    }
    // Freed only now, because removing entries inside the loop would invalidate its iterator.
    for (CTimerEntry* entry : finished)
    {
        m_active.remove(entry);
        delete entry;
    }
}
} // namespace NK2dLib
