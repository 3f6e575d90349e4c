/*
 * Advances a 32-bit state held per thread, wrapping on overflow; from seed 1 the first result is
 * 41.
 */
#include "Rand.h"

namespace NWin32
{
namespace
{
thread_local std::uint32_t g_state = 1;
} // namespace

int Rand()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void SRand(std::uint32_t seed)
{
    g_state = seed;
}
} // namespace NWin32
