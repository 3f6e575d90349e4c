/*
 * Checks a pool that hands out slots of one size from blocks of a fixed slot count. Construction
 * makes the first block, Allocate adds another when no slot is free, a freed slot is the next to
 * be reused, and Compact gives back blocks with no slot in use. Total and FreeCount make each of
 * these steps visible.
 */
#include "ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ObjectPoolTest, NewPoolOwnsOneBlock)
{
    CObjectPool pool("CTest", 16, 40);
    EXPECT_EQ(16u, pool.Total());
    EXPECT_EQ(16u, pool.FreeCount());
    EXPECT_STREQ("CTest", pool.Name());
}

TEST(ObjectPoolTest, BlockIsHandedOutFromItsLastSlotAndTheThirdObjectGrows)
{
    CObjectPool pool("CPair", 2, 24);
    auto* first = static_cast<unsigned char*>(pool.Allocate());
    auto* second = static_cast<unsigned char*>(pool.Allocate());
    EXPECT_GT(first, second) << "the block's second slot comes first";
    EXPECT_GE(first - second, 24) << "one slot holds the whole object";
    EXPECT_EQ(2u, pool.Total());
    EXPECT_EQ(0u, pool.FreeCount());
    // Both slots are taken, so this call adds a block of two and uses one of them.
    void* third = pool.Allocate();
    EXPECT_EQ(4u, pool.Total());
    EXPECT_EQ(1u, pool.FreeCount());
    for (void* p : {static_cast<void*>(first), static_cast<void*>(second), third})
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t));
}

TEST(ObjectPoolTest, FreedSlotIsTheNextOneHandedOut)
{
    CObjectPool pool("CReuse", 4, 8);
    void* a = pool.Allocate();
    pool.Allocate();
    pool.Free(a);
    EXPECT_EQ(a, pool.Allocate());
}

TEST(ObjectPoolTest, CompactGivesBackOnlyWhollyFreeBlocks)
{
    CObjectPool pool("CCompact", 2, 16);
    std::vector<void*> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back(pool.Allocate());
    ASSERT_EQ(6u, pool.Total());

    // The newest block (objects 4 and 5) becomes wholly free, the first keeps object 0.
    pool.Free(objects[5]);
    pool.Free(objects[4]);
    pool.Free(objects[1]);
    pool.Compact();
    // The middle block is full and the first still holds object 0, so two blocks of two remain,
    // with the slot of object 1 free.
    EXPECT_EQ(4u, pool.Total());
    EXPECT_EQ(1u, pool.FreeCount());

    // The kept free slot is still handed out, and then the pool grows anew.
    EXPECT_EQ(objects[1], pool.Allocate());
    pool.Allocate();
    EXPECT_EQ(6u, pool.Total());
}

TEST(ObjectPoolTest, CompactOfAnUntouchedPoolEmptiesIt)
{
    CObjectPool pool("CEmpty", 3, 8);
    // This makes two blocks, six slots in all, and none was ever handed out.
    pool.Grow();
    pool.Compact();
    EXPECT_EQ(0u, pool.Total());
    EXPECT_EQ(0u, pool.FreeCount());
    EXPECT_NE(nullptr, pool.Allocate()) << "an empty pool grows on demand";
    EXPECT_EQ(3u, pool.Total());
}
