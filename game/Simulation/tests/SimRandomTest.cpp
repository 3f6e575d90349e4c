/*
 * Compares the simulation's random generator word for word with ReferenceMT, a plain MT19937 that
 * follows the game's seeding rule. The tests draw the same number of words from both, across block
 * borders, and also look at seeding, the never-seeded start and the view of the state. The world
 * generator is shared, so the test that uses it resets it first.
 */
#include "SimRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// MT19937 written after the published reference (genrand with the early multiplicative sgenrand), with the
// game's rule that bit 0 of the seed is always set.
class ReferenceMT
{
public:
    static constexpr int N = 624;
    static constexpr int M = 397;

    // Starts unseeded; "zeroState" models the world generator's zero storage that has never been seeded.
    explicit ReferenceMT(bool zeroState = false) : mti(zeroState ? N : N + 1) {}

    void Seed(std::uint32_t seed)
    {
        mt[0] = seed | 1u;
        // The member itself is the loop counter: it ends at N, which marks the block as used up,
        // so the first Draw after seeding regenerates it.
        for (mti = 1; mti < N; mti++)
        {
            mt[mti] = 69069u * mt[mti - 1];
        }
    }

    std::uint32_t Draw()
    {
        static const std::uint32_t mag01[2] = {0x0u, 0x9908b0dfu};
        std::uint32_t y;
        if (mti >= N)
        {
            // N + 1 means never seeded, while N only means used up. Zero storage starts at N,
            // skips this seeding and regenerates zeros from zeros.
            if (mti == N + 1)
            {
                Seed(4357);
            }
            int kk;
            // The block is regenerated in place, so the order counts. The first 227 words (624 -
            // 397) combine with words further up that are still old.
            for (kk = 0; kk < N - M; kk++)
            {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
                mt[kk] = mt[kk + M] ^ (y >> 1) ^ mag01[mt[kk + 1] & 0x1];
            }
            // From here the partner lies 227 words back and is already new: word 227 uses the new
            // word 0.
            for (; kk < N - 1; kk++)
            {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7fffffffu);
                mt[kk] = mt[kk + (M - N)] ^ (y >> 1) ^ mag01[mt[kk + 1] & 0x1];
            }
            // The last word has no successor, so it wraps round to word 0, which is new by now.
            y = (mt[N - 1] & 0x80000000u) | (mt[0] & 0x7fffffffu);
            mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ mag01[mt[0] & 0x1];
            mti = 0;
        }
        y = mt[mti++];
        // Tempering changes only the local copy; the stored word must stay untempered for the next
        // regeneration.
        y ^= (y >> 11);
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= (y >> 18);
        return y;
    }

private:
    std::uint32_t mt[N] = {};
    int mti;
};

std::vector<std::uint32_t> Draws(SimRandom& r, int n)
{
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i)
    {
        out.push_back(r.Next());
    }
    return out;
}

std::vector<std::uint32_t> Draws(ReferenceMT& r, int n)
{
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i)
    {
        out.push_back(r.Draw());
    }
    return out;
}

// 1877 draws use up three whole blocks and take five words from a fourth, so errors in carrying
// one block into the next show up.
constexpr int ThreeBlocks = 3 * 624 + 5;
} // namespace

TEST(SimRandomTest, SeededSequencesMatchTheReference)
{
    const std::uint32_t seeds[] = {1u, 4357u, 0xDEADBEEFu, 0xFFFFFFFFu, 2u};
    for (std::uint32_t seed : seeds)
    {
        SimRandom r;
        r.Seed(seed);
        ReferenceMT ref;
        ref.Seed(seed);
        EXPECT_EQ(Draws(r, ThreeBlocks), Draws(ref, ThreeBlocks)) << "seed " << seed;
    }
}

TEST(SimRandomTest, BitZeroOfTheSeedIsForced)
{
    SimRandom even;
    even.Seed(4356);
    SimRandom odd;
    odd.Seed(4357);
    EXPECT_EQ(Draws(even, 1000), Draws(odd, 1000));
}

TEST(SimRandomTest, NeverSeededGeneratorSeedsItselfWith4357)
{
    SimRandom unseeded;
    SimRandom seeded;
    seeded.Seed(4357);
    ReferenceMT ref; // the reference's own never-seeded path
    // 700 draws pass the 624 of the first block, so the second is compared too.
    const auto expected = Draws(ref, 700);
    EXPECT_EQ(Draws(unseeded, 700), expected);
    EXPECT_EQ(Draws(seeded, 700), expected);
}

TEST(SimRandomTest, ReloadsOnTheFirstDrawAndEvery624Draws)
{
    SimRandom r;
    r.Seed(123456789);
    // The copy has its own state, so reloading it leaves r alone. Reload returns the first word of
    // a fresh block, which equals r's next draw only when r is due to reload as well.
    SimRandom copy = r;
    EXPECT_EQ(r.Next(), copy.Reload()) << "the first draw after seeding reloads";
    // Starts at 1 because the comparison above already drew the block's first word; 623 more use
    // it up.
    for (int i = 1; i < 624; ++i)
    {
        r.Next();
    }
    copy = r;
    EXPECT_EQ(r.Next(), copy.Reload()) << "the draw after the block's 624 words reloads";
    copy = r;
    EXPECT_NE(r.Next(), copy.Reload()) << "a draw inside a block does not";
}

TEST(SimRandomTest, WorldGeneratorStartsAsZeroStorageAndIsShared)
{
    SimRandom::ResetWorld();
    // Zero storage is not "never seeded": it regenerates a block of zeros.
    ReferenceMT zero(true);
    EXPECT_EQ(Draws(SimRandom::GetWorld(), 10), Draws(zero, 10));

    SimRandom::GetWorld().Seed(87);
    ReferenceMT ref;
    ref.Seed(87);
    const auto expected = Draws(ref, 1300);
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 1300; ++i)
    {
        got.push_back(SimRandom::GetWorld().Next());
    }
    EXPECT_EQ(got, expected);

    SimRandom::ResetWorld();
    EXPECT_EQ(SimRandom::GetWorld().Next(), 0u);
}

TEST(SimRandomTest, TheStateViewShowsTheSeedWordsAndWhatIsLeftToDraw)
{
    SimRandom r;
    r.Seed(4356);
    // Word 0 is the seed with bit 0 set, each further word the one before times 69,069, counted by hand here.
    std::uint32_t word = 4357;
    for (int i = 0; i < SimRandom::StateWords; ++i, word *= 69069u)
        ASSERT_EQ(r.GetStateWords()[i], word) << "word " << i;
    EXPECT_EQ(r.GetUnusedCount(), 0) << "the next draw regenerates the whole state";

    r.Next();
    EXPECT_EQ(r.GetUnusedCount(), 623);
    r.Next();
    EXPECT_EQ(r.GetUnusedCount(), 622);

    // Two generators that drew alike show alike; one draw more on one side shows.
    SimRandom other;
    // The other seed, 4357, gives the same state, as 4356 has bit 0 set on seeding.
    other.Seed(4357);
    other.Next();
    other.Next();
    EXPECT_TRUE(std::equal(r.GetStateWords().begin(), r.GetStateWords().end(), other.GetStateWords().begin()));
    EXPECT_EQ(r.GetUnusedCount(), other.GetUnusedCount());
    other.Next();
    EXPECT_NE(r.GetUnusedCount(), other.GetUnusedCount());
}
