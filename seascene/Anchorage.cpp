/*
 * Hands out numbered slots to integer keys, with priorities deciding who gives way once the table
 * is full. Reset sets the count to 0, so SetCount has to follow it before Acquire can succeed.
 * Free leaves its slot as the hint that Acquire tries first.
 */
#include "Anchorage.h"

namespace
{
constexpr int kFree = -1;
constexpr int kLowestPriority = 1;
constexpr int kHighestPriority = 5;
} // namespace

void CAnchorage::SetCount(int count)
{
    // The searches run over the first count slots, which the table must hold.
    m_count = count < 0 ? 0 : count > kSlots ? kSlots : count;
}

void CAnchorage::Reset()
{
    m_count = 0;
    for (int i = 0; i < kSlots; ++i)
    {
        m_keys[i] = kFree;
        m_priorities[i] = 0;
        m_marks[i] = 1;
    }
    m_hint = 0;
}

int CAnchorage::Acquire(int key, int priority)
{
    const auto take = [&](int slot, int p)
    {
        m_keys[slot] = key;
        m_priorities[slot] = p;
        return slot;
    };
    // A hint beyond the count would hand out a slot that no search finds again.
    if (m_hint < m_count && m_keys[m_hint] == kFree)
        return take(m_hint, priority);
    for (int i = 0; i < m_count; ++i)
        if (m_keys[i] == kFree)
            return take(i, priority);
    // Priority matters only when no slot is free. A request of 4 against priorities 4, 3, 1 takes
    // slot 1, the first lower one rather than the lowest, and overwrites its key.
    if (priority < kLowestPriority || priority > kHighestPriority)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_priorities[i] < priority)
            return take(i, priority);
    return -1;
}

int CAnchorage::Find(int key) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_keys[i] == key)
            return i;
    return -1;
}

int CAnchorage::Touch(int key)
{
    const int slot = Find(key);
    if (slot >= 0)
        m_marks[slot] = 0;
    return slot;
}

int CAnchorage::Free(int key)
{
    const int slot = Find(key);
    // An unknown key yields m_count, one past the slots in use.
    if (slot < 0)
        return m_count;
    m_keys[slot] = kFree;
    m_hint = slot;
    return slot;
}
