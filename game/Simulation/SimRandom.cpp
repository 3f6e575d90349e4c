/*
 * Seeds and regenerates the block of 624 words that Next draws from. Next counts m_left down and
 * calls Reload once it falls below zero; Reload hands out word 0 itself.
 */
#include "SimRandom.h"

namespace
{
constexpr int MiddleOffset = 397;
constexpr std::uint32_t Matrix = 0x9908B0DFu;
constexpr std::uint32_t UpperMask = 0x80000000u;
constexpr std::uint32_t LowerMask = 0x7FFFFFFFu;
constexpr std::uint32_t DefaultSeed = 4357;
constexpr std::int32_t NeverSeeded = -2;
} // namespace

constinit SimRandom SimRandom::s_world{SimRandom::ZeroStorage{}};

SimRandom::SimRandom() : m_state{}, m_next(0), m_left(NeverSeeded) {}

void SimRandom::Seed(std::uint32_t seed)
{
    // Forcing the seed odd makes 4356 and 4357 give the same sequence.
    std::uint32_t x = seed | 1u;
    m_state[0] = x;
    for (int i = 1; i < StateWords; ++i)
    {
        x *= 69069u;
        m_state[i] = x;
    }
    m_left = 0;
}

std::uint32_t SimRandom::Reload()
{
    if (m_left < -1)
    {
        Seed(DefaultSeed);
    }
    m_left = StateWords - 1;
    m_next = 1;
    // In place: the first 227 words mix with the old block, the rest with words already regenerated, and the
    // last pairs with the new word 0.
    for (int k = 0; k < StateWords; ++k)
    {
        const std::uint32_t following = m_state[(k + 1) % StateWords];
        const std::uint32_t y = (m_state[k] & UpperMask) | (following & LowerMask);
        m_state[k] = m_state[(k + MiddleOffset) % StateWords] ^ (y >> 1) ^ ((following & 1u) ? Matrix : 0u);
    }
    return Temper(m_state[0]);
}

SimRandom& SimRandom::GetWorld()
{
    return s_world;
}

// With m_left at 0 the next draw skips the default seed and regenerates from zeros, so the
// generator yields only 0 until Seed is called.
void SimRandom::ResetWorld()
{
    s_world = SimRandom(ZeroStorage{});
}
