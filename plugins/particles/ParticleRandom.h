#pragma once

#include <cstdint>

// The emitters' one Mersenne Twister (MT19937), seeded on its first use with 4357 by the 69069 rule and never
// again. It is the plug-in's own: particles are scene work and draw nothing from the world's generators.
class CParticleRandom
{
public:
    std::uint32_t Next();
    // a + (b - a) * r * 2^-32 with the next output r.
    float Uniform(float a, float b);
    bool Seeded() const { return m_seeded; }

private:
    void Seed();
    void Generate();

    static constexpr unsigned kWords = 624;
    std::uint32_t m_state[kWords] = {};
    unsigned m_index = kWords;
    bool m_seeded = false;
};
