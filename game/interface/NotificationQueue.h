#pragma once

#include <cstdint>
#include <deque>

// The player notifications waiting for their dialog. The front entry is the one being shown; a queued
// notification keeps a single-player game from resuming.
class NotificationQueue
{
public:
    struct Entry
    {
        std::uint8_t kind = 0;
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        std::uint32_t c = 0;
    };

    static constexpr std::uint8_t UrgentKind = 23;

    // Nothing happens while no in-game controller exists. Kind 23 goes to the front, behind the entry
    // being shown. A notification that becomes the front entry is dispatched at once.
    void Push(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    bool IsEmpty() const { return m_entries.empty(); }
    std::size_t Size() const { return m_entries.size(); }
    const Entry& Front() const { return m_entries.front(); }
    const Entry& At(std::size_t index) const { return m_entries[index]; }
    // The shown notification has been answered: the next one comes to the front and is dispatched.
    void PopFront();
    // The application was rebuilt and its teardown closed the shown notification's dialog: the front entry is
    // dispatched again. Nothing while the queue is empty or no controller exists.
    void Reshow();
    void Clear() { m_entries.clear(); }

private:
    void DispatchFront();

    std::deque<Entry> m_entries;
};
