#pragma once

// The extension's own random numbers: MT19937, never seeded by anyone, so every run draws the same sequence and
// a shown battle draws the same numbers as the simulation's unshown one (nothing here takes the world's).

#include <cstdint>

class MersenneTwister
{
public:
    static constexpr int kWords = 624;

    // The count of -1 marks a generator that was never seeded; the first word seeds it.
    constexpr MersenneTwister() = default;
    // A generator of its own, seeded by the same rule with the seed, its lowest bit set.
    explicit MersenneTwister(std::uint32_t seed) { Seed(seed); }

    std::uint32_t Next();
    // Regenerates the state (seeding it first when it never was) and returns its first word.
    std::uint32_t Reload();

    // The one generator of the process.
    static MersenneTwister& Instance();

private:
    void Seed(std::uint32_t seed);

    std::uint32_t m_state[kWords] = {};
    int m_next = 0;
    int m_left = -1;
};

// The next word of the process's generator times 2^-32 times the scale; the rounding of the word to a float can
// reach the scale itself.
float RandomFloat(float scale);
