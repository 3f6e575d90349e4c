/*
 * Produces 32-bit random words in blocks of 624: Next hands out tempered words until the block is
 * used up, then Reload regenerates the state in place.
 */
#include "MersenneTwister.h"

namespace
{
constexpr int kShift = 397;
constexpr std::uint32_t kMatrix = 0x9908B0DFu;
constexpr std::uint32_t kUpper = 0x80000000u;
constexpr std::uint32_t kLower = 0x7FFFFFFFu;
constexpr std::uint32_t kSeed = 4357u;
constexpr std::uint32_t kSeedFactor = 69069u;

std::uint32_t Temper(std::uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

// Zero-initialised at load, before any constructor runs.
constinit MersenneTwister g_random;
} // namespace

std::uint32_t MersenneTwister::Next()
{
    // An unseeded count of -1 drops to -2 here, which makes Reload seed; a seeded or used-up 0
    // drops to -1 and only regenerates.
    if (--m_left < 0)
        return Reload();
    return Temper(m_state[m_next++]);
}

std::uint32_t MersenneTwister::Reload()
{
    if (m_left < -1)
        Seed(kSeed);
    for (int k = 0; k < kWords; ++k)
    {
        const std::uint32_t y = (m_state[k] & kUpper) | (m_state[(k + 1) % kWords] & kLower);
        // The order matters: from k = 227 on, the word 397 places ahead wraps round to one already
        // regenerated.
        m_state[k] = m_state[(k + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    m_next = 1;
    m_left = kWords - 1;
    return Temper(m_state[0]);
}

void MersenneTwister::Seed(std::uint32_t seed)
{
    // An odd start times an odd factor keeps every word odd, so the state cannot become all zero.
    m_state[0] = seed | 1u;
    for (int i = 1; i < kWords; ++i)
        m_state[i] = kSeedFactor * m_state[i - 1];
    // Seeded: the next word regenerates the state without seeding it again.
    m_left = 0;
}

MersenneTwister& MersenneTwister::Instance()
{
    return g_random;
}

float RandomFloat(float scale)
{
    return static_cast<float>(MersenneTwister::Instance().Next()) * 0x1p-32f * scale;
}
