/*
 * Drives a vector whose storage comes from the engine's scratch pad and checks its size, capacity
 * and contents against the fill level of the pad. The fixture puts its own 1 KB pad into the
 * global engine state, so a vector in a test draws on that pad and Used() shows what it took.
 * Growth takes a larger block and leaves the old ones in place; the pad falls back to its earlier
 * level when the vector's scope ends.
 */
#include "ScratchVector.h"
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "GenericException.h"
#include "ResrcManager.h"
#include "ScratchPad.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// The error id an action throws as an engine exception, or -1.
long ScratchErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (CGenericException* e)
    {
        const long id = static_cast<long>(e->ErrorCode());
        e->Delete();
        return id;
    }
    return -1;
}

class ScratchVectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown puts the former pad back, because m_pad ends with the fixture and the global
        // state would otherwise point at a dead object.
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        ASSERT_EQ(&m_manager, CResrcManager::EngineManager());
        ASSERT_EQ(&m_pad, m_manager.ScratchPad());
    }
    void TearDown() override { EngineState().scratchPad = m_savedPad; }

    CErrorDataBase m_table;
    CScratchPad m_pad{1};
    CResrcManager m_manager{2, 1000};
    CScratchPad* m_savedPad = nullptr;
    int m_items[200] = {};
};

TEST_F(ScratchVectorTest, AReservedVectorHoldsItsCountWithoutGrowing)
{
    scratchvector<void*> v;
    v.reserve(3);
    void* const block = v.data();
    // 3 pointers are 24 bytes, which the pad rounds to 32.
    EXPECT_EQ(32u, m_pad.Used());
    for (int i = 0; i < 3; ++i)
        v.push_back(&m_items[i]);
    EXPECT_EQ(3u, v.size());
    EXPECT_EQ(3u, v.capacity());
    EXPECT_EQ(block, v.data());
    EXPECT_EQ(32u, m_pad.Used());
    // A reserve below the capacity takes nothing.
    v.reserve(2);
    EXPECT_EQ(32u, m_pad.Used());
}

TEST_F(ScratchVectorTest, GrowthDoublesAndKeepsEveryPointer)
{
    scratchvector<int*> v;
    EXPECT_EQ(0u, m_pad.Used()) << "an empty vector takes nothing";
    // Push 1 makes room for one pointer; pushes 2, 3, 5 and 9 find the vector full and double it.
    // The pad level is the running sum: 16, 16 + 16 = 32, 32 + 32 = 64, 64 + 64 = 128, 128 + 128 =
    // 256.
    const unsigned capacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    // Blocks of 8, 16, 32, 64 and 128 bytes, each rounded to 16 and all kept until the end.
    const unsigned used[] = {16, 32, 64, 64, 128, 128, 128, 128, 256};
    for (unsigned i = 0; i < 9; ++i)
    {
        v.push_back(&m_items[i]);
        EXPECT_EQ(capacities[i], v.capacity()) << i;
        EXPECT_EQ(used[i], m_pad.Used()) << i;
        for (unsigned k = 0; k <= i; ++k)
            ASSERT_EQ(&m_items[k], v[k]) << "after " << i << " pushes";
    }
    unsigned k = 0;
    for (int* p : v)
        EXPECT_EQ(&m_items[k++], p);
    EXPECT_EQ(9u, k);
}

TEST_F(ScratchVectorTest, ThePadIsBackAtItsLevelWhenVectorsEnd)
{
    // Something already lies on the pad, so the vectors must return to a mark above 0 rather than
    // empty the pad.
    m_pad.Alloc(40);
    const unsigned level = m_pad.Used();
    {
        scratchvector<void*> outer;
        for (int i = 0; i < 5; ++i)
            outer.push_back(&m_items[i]);
        const unsigned outerLevel = m_pad.Used();
        EXPECT_GT(outerLevel, level);
        {
            scratchvector<void*> inner(2);
            for (int i = 0; i < 7; ++i)
                inner.push_back(&m_items[10 + i]);
            EXPECT_GT(m_pad.Used(), outerLevel);
        }
        EXPECT_EQ(outerLevel, m_pad.Used());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(&m_items[i], outer[i]);
    }
    EXPECT_EQ(level, m_pad.Used());
    m_pad.Free(40);
}

TEST_F(ScratchVectorTest, AGrowthPastThePadsEndThrowsAndKeepsTheVector)
{
    {
        scratchvector<void*> v;
        // Blocks for 1, 2, 4 … 64 pointers fill the 1 KB pad exactly; the block for 128 does not fit.
        for (int i = 0; i < 64; ++i)
            v.push_back(&m_items[i]);
        // 16 + 16 + 32 + 64 + 128 + 256 + 512 = 1024, since the 8 bytes of the first block are
        // rounded to 16.
        EXPECT_EQ(1024u, m_pad.Used());
        EXPECT_EQ(NGantrova::SCRATCHPAD_OVERFLOW, ScratchErrorOf([&] { v.push_back(&m_items[64]); }));
        EXPECT_EQ(64u, v.size());
        EXPECT_EQ(64u, v.capacity());
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(&m_items[i], v[i]);
        // 0x40000000 pointers of 8 bytes are 2^33 bytes, a product that wraps to 0 in 32 bits; the
        // request must still be refused.
        EXPECT_EQ(NGantrova::SCRATCHPAD_OVERFLOW, ScratchErrorOf([&] { v.reserve(0x40000000u); }));
        EXPECT_EQ(1024u, m_pad.Used());
    }
    EXPECT_EQ(0u, m_pad.Used());
}

TEST_F(ScratchVectorTest, WithoutAPadOnlyTheFirstAllocationFails)
{
    EngineState().scratchPad = nullptr;
    {
        scratchvector<void*> empty;
        EXPECT_TRUE(empty.empty());
    }
    scratchvector<void*> v;
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, ScratchErrorOf([&] { v.push_back(&m_items[0]); }));
    EXPECT_EQ(0u, v.size());
    // The pad returns before v leaves its scope, so v ends with a pad in place, unlike the empty
    // vector above.
    EngineState().scratchPad = &m_pad;
}

TEST_F(ScratchVectorTest, EraseMovesTheLaterElementsForward)
{
    scratchvector<int*> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(&m_items[i]);
    // Items 0 1 2 3 4 become 0 2 3 4, and the second erase leaves 0 2 3. The capacity of 8,
    // reached on the fifth push, outlasts even clear.
    auto at = v.erase(v.begin() + 1);
    EXPECT_EQ(v.begin() + 1, at);
    v.erase(v.end() - 1);
    const std::vector<int*> expected = {&m_items[0], &m_items[2], &m_items[3]};
    EXPECT_EQ(expected, std::vector<int*>(v.begin(), v.end()));
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(8u, v.capacity());
}
} // namespace
