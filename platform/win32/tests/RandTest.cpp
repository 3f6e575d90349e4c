/*
 * Checks the random number generator in three ways: against fixed values for seed 1, in a new
 * thread, and against a second implementation for other seeds. Both generators take the same seed
 * and are then drawn in step, so the first difference shows its seed and position.
 */
#include "Rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace
{
// The published generator, written out here on its own: 32-bit state, multiplier 214013, increment
// 2531011, output bits 16 to 30.
struct SReference
{
    std::uint32_t state;
    int Next()
    {
        // Unsigned arithmetic wraps at 2^32, which is the modulus the generator needs.
        state = state * 214013u + 2531011u;
        return static_cast<int>(state >> 16 & 0x7FFF);
    }
};
} // namespace

TEST(Rand, SeedOneGoldenValues)
{
    // By hand: 1 * 214013 + 2531011 = 2745024, >> 16 = 41; 2745024 * 214013 + 2531011 = 587473352323,
    // mod 2^32 = 3357800067, >> 16 = 51235, low 15 bits 18467.
    NWin32::SRand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(NWin32::Rand(), value);
}

TEST(Rand, EachThreadStartsAtSeedOne)
{
    // Outside the generator's range, so 41 can only come from the thread.
    int first = -1;
    std::thread([&] { first = NWin32::Rand(); }).join();
    EXPECT_EQ(first, 41);
}

TEST(Rand, MatchesTheReferenceForOtherSeeds)
{
    for (std::uint32_t seed : {0u, 12345u, 0xFFFFFFFFu})
    {
        NWin32::SRand(seed);
        SReference reference{seed};
        for (int i = 0; i < 2000; ++i)
        {
            const int value = NWin32::Rand();
            ASSERT_EQ(value, reference.Next()) << "seed " << seed << " draw " << i;
            ASSERT_GE(value, 0);
            ASSERT_LE(value, NWin32::RandMax);
        }
    }
    // Seed 0 by hand: 2531011 >> 16 = 38.
    NWin32::SRand(0);
    EXPECT_EQ(NWin32::Rand(), 38);
}
