#include "Anchorage.h"

#include <gtest/gtest.h>

namespace
{
TEST(AnchorageTest, KeysTakeTheHintThenTheFreeSlotsThenTheLowerPriorities)
{
    CAnchorage table;
    table.SetCount(4);
    const struct
    {
        int key, priority, slot;
    } steps[] = {
        {10, 1, 0},
        {11, 2, 1},
        {12, 1, 2},
        {13, 4, 3},
        // Full: a priority of 3 takes the first slot held at 1 or 2, and keeps 3.
        {14, 3, 0},
        // Nothing is held below 1; 5 finds the first slot below it.
        {15, 1, -1},
        {16, 5, 0},
        // Outside 1 to 5 nothing is taken from anyone.
        {17, 6, -1},
        {18, 0, -1},
    };
    for (const auto& s : steps)
    {
        EXPECT_EQ(s.slot, table.Acquire(s.key, s.priority)) << s.key;
        if (s.slot >= 0)
        {
            EXPECT_EQ(s.key, table.Key(s.slot)) << s.key;
            EXPECT_EQ(s.priority, table.Priority(s.slot)) << s.key;
        }
    }
    EXPECT_EQ(11, table.Key(1));
    EXPECT_EQ(12, table.Key(2));
    EXPECT_EQ(13, table.Key(3));
}

TEST(AnchorageTest, AFreedSlotIsHandedOutNextBeforeAnyOtherFreeOne)
{
    CAnchorage table;
    table.SetCount(4);
    for (int key = 0; key < 3; ++key)
        ASSERT_EQ(key, table.Acquire(100 + key, 1));
    EXPECT_EQ(0, table.Free(100));
    EXPECT_EQ(2, table.Free(102));
    EXPECT_EQ(2, table.Hint());
    // Slots 0 and 3 are free too; the last freed one comes first, then the first free one.
    EXPECT_EQ(2, table.Acquire(200, 1));
    EXPECT_EQ(0, table.Acquire(201, 1));
    EXPECT_EQ(3, table.Acquire(202, 1));
}

TEST(AnchorageTest, AnAbsentKeyIsNeitherTouchedNorFreed)
{
    CAnchorage table;
    table.SetCount(4);
    ASSERT_EQ(0, table.Acquire(7, 2));
    EXPECT_EQ(0, table.Touch(7));
    EXPECT_EQ(0, table.Mark(0));
    EXPECT_EQ(1, table.Mark(1));
    EXPECT_EQ(-1, table.Touch(8));
    EXPECT_EQ(4, table.Free(8)) << "the count";
    EXPECT_EQ(7, table.Key(0));
    EXPECT_EQ(2, table.Priority(0));
    EXPECT_EQ(0, table.Hint());
    // A key beyond the count takes no part.
    table.SetCount(0);
    EXPECT_EQ(-1, table.Touch(7));
    EXPECT_EQ(0, table.Free(7));
    EXPECT_EQ(7, table.Key(0));
}

TEST(AnchorageTest, ResetFreesEverySlot)
{
    CAnchorage table;
    table.SetCount(3);
    table.Acquire(1, 3);
    table.Touch(1);
    table.Reset();
    EXPECT_EQ(0, table.Count());
    EXPECT_EQ(-1, table.Key(0));
    EXPECT_EQ(0, table.Priority(0));
    EXPECT_EQ(1, table.Mark(0));
    EXPECT_EQ(-1, table.Acquire(2, 1)) << "no slot takes part";
}

// The searches run over the counted slots, so a count beyond the table's 256 must not reach past it.
TEST(AnchorageTest, ACountAboveTheTableIsTheTable)
{
    CAnchorage table;
    table.SetCount(300);
    EXPECT_EQ(CAnchorage::kSlots, table.Count());
    for (int key = 0; key < CAnchorage::kSlots; ++key)
        ASSERT_EQ(key, table.Acquire(key, 2));
    EXPECT_EQ(-1, table.Acquire(999, 2)) << "all 256 held at 2";
    EXPECT_EQ(0, table.Acquire(999, 3));
    EXPECT_EQ(CAnchorage::kSlots, table.Free(12345));
    table.SetCount(-5);
    EXPECT_EQ(0, table.Count());
}
} // namespace
