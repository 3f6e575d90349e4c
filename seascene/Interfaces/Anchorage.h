#pragma once

#include <cstdint>

// A fixed table of slots handed out to keys. A key asks with a priority of 1 to 5; when no slot is free, it takes
// the first slot held at a lower priority. Only the first slots of the count take part.
class CAnchorage
{
public:
    static constexpr int kSlots = 256;

    CAnchorage() { Reset(); }
    virtual ~CAnchorage() = default;

    // At most the table's slots.
    virtual void SetCount(int count);
    // Every slot free with priority 0 and mark 1, count 0, hint 0.
    virtual void Reset();
    // The slot the key now holds, or -1.
    virtual int Acquire(int key, int priority);
    // Marks the key's slot (mark 0) and answers it, or -1.
    virtual int Touch(int key);
    // Frees the key's slot, which becomes the hint; answers it, or the count when no slot holds the key.
    virtual int Free(int key);

    int Count() const { return m_count; }
    int Key(int slot) const { return m_keys[slot]; }
    int Priority(int slot) const { return m_priorities[slot]; }
    std::uint8_t Mark(int slot) const { return m_marks[slot]; }
    int Hint() const { return m_hint; }

private:
    int Find(int key) const;

    int m_keys[kSlots];
    int m_priorities[kSlots];
    std::uint8_t m_marks[kSlots];
    int m_count = 0;
    int m_hint = 0;
};
