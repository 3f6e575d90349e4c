/*
 * Tests how a house's statistics are saved, loaded from many older layouts and projected to a
 * week. Old records are built by hand, with values that reveal their place: a counter holds its
 * own number and other fields hold markers. Loading such a record shows at once which stored value
 * ended up in which field. HandMade and the loader have to agree on the same version gates, so a
 * change to one needs the other.
 */
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "HaendlerStatistik.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
// The counters of a save in the order they are stored, in their groups.
const std::vector<std::vector<int>> StoredGroups = {
    {1, 2, 3},    {4, 5, 6},    {7, 8, 9},    {10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {25, 26, 27}, {43, 44},
    {28, 29, 30}, {19, 20, 21}, {22, 23, 24}, {31, 32, 33}, {34, 35, 36}, {37, 38, 39}, {40, 41, 42}, {45, 46, 47}};

// These three blocks, twelve counters and three more, don't appear in records before version 17.
bool AbsentBefore17(int n)
{
    return (n >= 7 && n <= 12) || (n >= 19 && n <= 24) || (n >= 31 && n <= 33);
}

// Writers up to version 3 stored two counters of each group of three, and up to version 17 two of 25 to 27.
std::size_t StoredOfGroup(const std::vector<int>& group, std::uint32_t version)
{
    // Testing the first counter is enough, as a group is either absent or present as a whole.
    if (version < 17 && AbsentBefore17(group[0]))
        return 0;
    if (group.size() == 3 && (version <= 3 || (group[0] == 25 && version <= 17)))
        return 2;
    return group.size();
}

// A record as a save of that version holds it: every counter holds its own number, every other value a marker.
std::vector<std::uint8_t> HandMade(std::uint32_t version, std::uint8_t towns, std::uint8_t goal = 1)
{
    CByteWriter w;
    // Before version 107 the town tables have 64 entries whatever the number of towns; later they
    // have one per town.
    const int n = version < 107 ? 64 : towns;
    for (int i = 0; i < n * 4; ++i)
        w.I32(0x10000 + i);
    if (version >= 13)
        for (int i = 0; i < 16; ++i)
            w.I32(0x20000 + i);
    // This table follows the real number of towns in the old versions too, unlike the tables sized
    // by n.
    for (int t = 0; t < towns; ++t)
        w.U8(static_cast<std::uint8_t>(t + 1));
    for (int i = 0; i < 20; ++i)
        w.I16(static_cast<std::int16_t>(i)), w.I16(static_cast<std::int16_t>(-i));
    for (const std::vector<int>& group : StoredGroups)
        for (std::size_t i = 0; i < StoredOfGroup(group, version); ++i)
            w.I32(group[i]);
    for (int i = 0; i < 8; ++i)
        w.U16(static_cast<std::uint16_t>(100 + i));
    w.U16(7);
    w.U8(2), w.U8(3), w.U8(4), w.U8(5);
    w.U32(0xE), w.U32(0xF);
    for (int t = 0; t < n; ++t)
        w.U32(1000 + t);
    if (version >= 19)
        for (int t = 0; t < 2 * n; ++t)
            w.U32(2000 + t);
    if (version >= 27)
        for (int t = 0; t < n; ++t)
            w.U32(3000 + t);
    if (version >= 8)
        w.U8(goal);
    w.U8(9), w.U8(6);
    w.I32(-77);
    for (int i = 0; i < 20; ++i)
        w.U8(static_cast<std::uint8_t>(i));
    for (int i = 0; i < 64; ++i)
        w.U16(static_cast<std::uint16_t>(500 + i));
    for (int i = 0; i < 128; ++i)
        w.U8(static_cast<std::uint8_t>(i));
    return w.Data();
}

CHaendlerStatistik Loaded(const std::vector<std::uint8_t>& bytes, std::uint32_t version, std::uint8_t towns)
{
    CHaendlerStatistik s;
    CByteReader r(bytes);
    s.Load(r, version, towns);
    // Bytes left over would mean that a gate was missed, even if the fields checked later happened
    // to agree.
    EXPECT_EQ(r.Remaining(), 0u) << "version " << version;
    return s;
}
} // namespace

TEST(HaendlerStatistikTest, SaveSizeAndByteExactRoundTrip)
{
    for (std::uint8_t towns : {std::uint8_t{3}, std::uint8_t{64}})
    {
        CHaendlerStatistik s;
        s.Reset(3);
        for (int c = 1; c <= 47; ++c)
            s.CounterAt(c) = c * 11;
        s.goalFlag = true;
        s.score = 123456;
        s.courtshipTime[towns - 1] = 99;
        CByteWriter w;
        s.Save(w, towns);
        EXPECT_EQ(w.Size(), s.GetSaveSize(towns));
        // A town takes 33 bytes, so 61 more towns add 2013: 744 + 2013 = 2757.
        EXPECT_EQ(w.Size(), towns == 3 ? 744u : 2757u);
        // The counters follow the town values, the reputations, the pools and the ware limits.
        const std::size_t counters = 16u * towns + 64 + towns + 80;
        std::int32_t stored = 0;
        // Eighteen counters are stored ahead of number 25, and three more ahead of 43, out of
        // numeric order. With 3 towns the offset is 195 + 72 = 267, which isn't aligned for a
        // 32-bit read, hence the copy.
        std::memcpy(&stored, w.Data().data() + counters + 4 * 18, 4);
        EXPECT_EQ(stored, 25 * 11);
        std::memcpy(&stored, w.Data().data() + counters + 4 * 21, 4);
        EXPECT_EQ(stored, 43 * 11);

        CHaendlerStatistik back = Loaded(w.Data(), 502, towns);
        CByteWriter again;
        back.Save(again, towns);
        EXPECT_EQ(again.Data(), w.Data());
        EXPECT_EQ(back.CounterAt(28), 28 * 11);
    }
}

TEST(HaendlerStatistikTest, WeeklyProjectionOnDayOne)
{
    CHaendlerStatistik s;
    s.CounterAt(3) = 10;
    s.CounterAt(36) = -9;
    s.CounterAt(21) = 5;
    s.WeeklyProjection(1);
    EXPECT_EQ(s.CounterAt(2), 70);
    EXPECT_EQ(s.CounterAt(35), -63);
    // Counter 20 takes over the 5 of counter 21 as it is, without the factor 7 applied to the
    // other two groups.
    EXPECT_EQ(s.CounterAt(20), 5);
    // The second projection starts again from counter 36, still -9, and not from the -63 written
    // before.
    s.WeeklyProjection(4);
    EXPECT_EQ(s.CounterAt(35), -15); // -63 / 4 rounds toward zero
}

TEST(HaendlerStatistikTest, OlderLayoutsLoadWithTheirGates)
{
    // Most of these versions sit next to a change of layout: 3 and 4, 16 to 18 and 106 and 107 lie
    // on both sides of one, while 7, 12 and 26 are the last before one.
    for (std::uint32_t version : {2u, 3u, 4u, 7u, 12u, 16u, 17u, 18u, 26u, 106u, 107u})
    {
        SCOPED_TRACE(version);
        const std::uint8_t towns = 3;
        const CHaendlerStatistik s = Loaded(HandMade(version, towns), version, towns);
        const int n = version < 107 ? 64 : towns;
        EXPECT_EQ(s.townValues[n - 1][3].Raw(), 0x10000 + 4 * n - 1);
        EXPECT_EQ(s.reputationHistory[3][3].Raw(), version >= 13 ? 0x2000F : 0);
        EXPECT_EQ(s.sailorPool[2], 3);
        // The record covers towns 0 to 2 only, so the entry of town 3 shows 250 and nothing from
        // the record.
        EXPECT_EQ(s.sailorPool[3], 250);
        EXPECT_EQ(s.wareLimits[19][1], -19);
        for (int c = 1; c <= 47; ++c)
        {
            // A short group's last counter holds the next value stored: the next group's first, or after
            // the last group the first two fleet figures (100 and 101).
            int expected = version < 17 && AbsentBefore17(c) ? 0 : c;
            if (version <= 3 && c % 3 == 0 && c != 45 && !AbsentBefore17(c))
            {
                // Counter 6 is followed by 13 because 7 to 12 aren't stored, and 18 by 25 for the
                // same reason. The borrowed value is not used up: the next counter still gets it.
                const std::map<int, int> next = {{3, 4},   {6, 13},  {15, 16}, {18, 25}, {27, 43},
                                                 {30, 34}, {36, 37}, {39, 40}, {42, 45}};
                expected = next.at(c);
            }
            if (version <= 3 && c == 47)
                expected = 100 | 101 << 16;
            if (version > 3 && version <= 17 && c == 27)
                expected = 43;
            EXPECT_EQ(s.CounterAt(c), expected) << "counter " << c;
        }
        EXPECT_EQ(s.fleetSnapshot[7], 107);
        EXPECT_EQ(s.largestShipType, 5);
        EXPECT_EQ(s.reservedF, 0xFu);
        EXPECT_EQ(s.courtshipTime[n - 1], 1000u + n - 1);
        // Two tables of n entries are stored one after the other, so this one begins at marker
        // 2000 + n.
        EXPECT_EQ(s.townTableH[0], version >= 19 ? 2000u + n : 0u);
        EXPECT_EQ(s.townTableI[0], version >= 27 ? 3000u : 0u);
        EXPECT_EQ(s.goalFlag, version >= 8);
        EXPECT_EQ(s.townsTaken, 6);
        EXPECT_EQ(s.score, -77);
        EXPECT_EQ(s.promotionB[9], 19);
        EXPECT_EQ(s.visitLevel[63], 127);
        EXPECT_EQ(s.workValue, 0u);
    }
}

TEST(HaendlerStatistikTest, AnyNonZeroGoalByteLoadsAsSet)
{
    for (std::uint8_t goal : {std::uint8_t{127}, std::uint8_t{1}, std::uint8_t{200}, std::uint8_t{0}})
    {
        const CHaendlerStatistik s = Loaded(HandMade(502, 2, goal), 502, 2);
        EXPECT_EQ(s.goalFlag, goal != 0) << int(goal);
    }
}

TEST(HaendlerStatistikTest, AShortOldRecordIsRefusedAndChangesNothing)
{
    for (std::uint32_t version : {2u, 16u, 106u})
    {
        std::vector<std::uint8_t> bytes = HandMade(version, 3);
        // The missing byte is the very last, so the load fails only after nearly everything was
        // read. The old values survive only if Load fills the object after the whole record has
        // been read.
        bytes.pop_back();
        CHaendlerStatistik s;
        s.score = 42;
        CByteReader r(bytes);
        EXPECT_THROW(s.Load(r, version, 3), CExeptInfo) << version;
        EXPECT_EQ(s.score, 42);
        EXPECT_EQ(s.convoyList[0], 0xFEFE);
    }
}
