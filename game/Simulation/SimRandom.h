#pragma once

#include <cstdint>
#include <span>

// The simulation's Mersenne Twister (MT19937 with the old multiplicative seeding). Every machine of a network game
// draws the same numbers in the same order from the one world generator; short-lived local generators give
// repeatable sequences of their own.
class SimRandom
{
public:
    static constexpr int StateWords = 624;

    // A generator nobody has seeded: its first draw seeds it with 4357.
    SimRandom();

    void Seed(std::uint32_t seed);

    std::uint32_t Next()
    {
        --m_left;
        if (m_left < 0)
        {
            return Reload();
        }
        return Temper(m_state[m_next++]);
    }

    std::uint32_t Reload();

    // What the run summary and the state check compare between machines: the state words and how many of them
    // are left to draw before the next regeneration (0 or less: the next draw regenerates).
    std::span<const std::uint32_t, StateWords> GetStateWords() const
    {
        return std::span<const std::uint32_t, StateWords>(m_state, StateWords);
    }
    std::int32_t GetUnusedCount() const { return m_left; }

    // The process-wide world generator. It starts as zero storage (left 0, every word 0), exactly as the
    // program's static object does before the first seed.
    static SimRandom& GetWorld();
    static void ResetWorld();

private:
    struct ZeroStorage
    {
    };
    explicit constexpr SimRandom(ZeroStorage) : m_state{}, m_next(0), m_left(0) {}

    static std::uint32_t Temper(std::uint32_t y)
    {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

    // The 625th word is spare; it keeps the record the size the program has always had.
    std::uint32_t m_state[StateWords + 1];
    std::uint32_t m_next;
    std::int32_t m_left;

    static SimRandom s_world;
};
