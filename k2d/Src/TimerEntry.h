/*
 * Holds one timer's target, timing and state bits, which the timer manager changes in place;
 * kDeleted only marks an entry, which stays listed until the manager frees it.
 */
#pragma once

#include <cstdint>

namespace NK2dLib
{
class CObject;

// One timer; its address is the timer's handle.
class CTimerEntry
{
public:
    static constexpr std::uint8_t kRepeating = 1;
    static constexpr std::uint8_t kPaused = 2;
    static constexpr std::uint8_t kDeleted = 4;

    bool IsRepeating() const { return (flags & kRepeating) != 0; }
    bool IsPaused() const { return (flags & kPaused) != 0; }
    bool IsDeleted() const { return (flags & kDeleted) != 0; }

    CObject* target = nullptr;
    // Time gathered towards interval, in the same unit.
    std::uint32_t elapsed = 0;
    std::uint32_t interval = 0;
    std::uint32_t userId = 0;
    std::uint8_t flags = 0;
};
} // namespace NK2dLib
