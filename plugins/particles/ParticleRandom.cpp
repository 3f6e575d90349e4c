/*
 * Produces 32-bit random numbers from a block of 624 words. Next seeds on the first call, renews
 * the whole block when it is used up and tempers one word per call. There is no locking, and each
 * draw moves the sequence on for the other users.
 */
#include "ParticleRandom.h"

namespace
{
constexpr unsigned kTwistOffset = 397;
constexpr std::uint32_t kMatrixA = 0x9908B0DFu;
constexpr std::uint32_t kUpperBit = 0x80000000u;
constexpr std::uint32_t kLowerBits = 0x7FFFFFFFu;
} // namespace

void CParticleRandom::Seed()
{
    m_state[0] = 4357u;
    for (unsigned i = 1; i < kWords; ++i)
        m_state[i] = 69069u * m_state[i - 1];
    // Marks the block as used up, so Next generates before it hands out a word.
    m_index = kWords;
    m_seeded = true;
}

void CParticleRandom::Generate()
{
    // Works in place and in rising order: from i = 227 on, i + 397 wraps round to words already
    // renewed in this pass.
    for (unsigned i = 0; i < kWords; ++i)
    {
        const std::uint32_t y = (m_state[i] & kUpperBit) | (m_state[(i + 1) % kWords] & kLowerBits);
        m_state[i] = m_state[(i + kTwistOffset) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

std::uint32_t CParticleRandom::Next()
{
    if (!m_seeded)
        Seed();
    if (m_index >= kWords)
        Generate();
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

float CParticleRandom::Uniform(float a, float b)
{
    const double r = double(Next()) * (1.0 / 4294967296.0);
    return static_cast<float>(double(a) + double(b - a) * r);
}
