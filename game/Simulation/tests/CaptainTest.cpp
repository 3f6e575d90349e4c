/*
 * Checks how a captain is reset, created, named, paid, placed and saved, mostly by predicting
 * exact results instead of ranges. The fixture seeds the world's generator and a private reference
 * generator alike, so a test can repeat the draws an initialiser should make and work out the
 * date, skills and names from them. A final comparison of the next value from both generators then
 * proves that no draw was added or left out. World, game time, the world generator and the name
 * registry are global state, so setup and teardown reset the first three, and tests that compare
 * registry names clear the registry first.
 */
#include "Captain.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Konvoi.h"
#include "Namensregister.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Large enough that the subtraction in BirthDate cannot wrap below zero: at most 1023 * 1825 +
// 3737600 = 5604575 is taken from 16777216.
constexpr std::uint32_t Now = 0x01000000;

class CaptainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game time is set after the reset and must equal Now, because BirthDate computes the
        // expected dates from that constant. Both seeds must match, or every comparison against
        // m_reference fails.
        World::Reset();
        World::SetGameTime(Now);
        SimRandom::GetWorld().Seed(12345);
        m_reference.Seed(12345);
    }
    void TearDown() override
    {
        // The world and its generator outlive the fixture, so without this a later test would
        // start with leftover towns, convoys or generator state.
        World::Reset();
        SimRandom::ResetWorld();
    }

    // Only the low ten bits of the draw count. A draw of 1025 masks to 1 and gives 16777216 - 1825
    // - 3737600 = 13037791.
    static std::uint32_t BirthDate(std::uint32_t draw) { return Now - (draw & 1023) * 1825 - 3737600; }

    // A second generator with the same seed: the draws the initialisers must make, in order.
    SimRandom m_reference;
};

TEST_F(CaptainTest, ResetKeepsOnlyTheIndex)
{
    CCaptain c;
    // Values other than the reset ones are stored first, so that a field Reset forgets shows up.
    // The empty marks are 65535 or 255 and not 0 where 0 is itself usable, as with nation 0 or
    // town 0.
    c.index = 7;
    c.next = 3;
    c.place = 2;
    c.skill0 = 4;
    c.date = 9;
    c.owner = 1;
    c.flags = 3;
    c.tradeExperience = 20;
    c.reserveWord = 5;
    c.Reset();
    EXPECT_EQ(c.index, 7);
    EXPECT_EQ(c.next, 65535);
    EXPECT_EQ(c.place, 65535);
    EXPECT_EQ(c.skill0, 0);
    EXPECT_EQ(c.date, 0xFFFFFFFFu);
    EXPECT_EQ(c.owner, 255);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.tradeExperience, 0);
    EXPECT_EQ(c.reserveWord, 0);
    EXPECT_EQ(c.nation, 255);
    EXPECT_EQ(c.firstName, 255);
}

TEST_F(CaptainTest, InitRandomDrawsDateThenOnePerPointThenNothingForGivenNames)
{
    struct Case
    {
        std::uint32_t level;
        std::uint32_t nation;
        std::uint8_t expectedNation;
    };
    // The level is capped at 15 points, so 20 behaves like 15. Nations 0 to 3 are kept, while 4
    // and 7 fall back to 0.
    const Case cases[] = {{0, 2, 2}, {1, 1, 1}, {7, 3, 3}, {12, 0, 0}, {15, 7, 0}, {20, 4, 0}};
    for (const Case& c : cases)
    {
        // Both generators restart together for each case, so a mismatch in one level does not
        // spill over into the next.
        SimRandom::GetWorld().Seed(777 + c.level);
        m_reference.Seed(777 + c.level);
        CCaptain captain;
        captain.InitRandom(c.level, c.nation, 0x1265);

        // The same draws worked independently: date, then one draw per point while two or more skills can rise.
        const std::uint32_t date = BirthDate(m_reference.Next());
        std::uint32_t skills[3] = {0, 0, 0}; // skill 2, skill 0, skill 1
        // Holds the skills that can still rise, as indices into skills; the first count entries
        // are valid. The starting order matters because a draw selects a position in this list,
        // not a skill number.
        int order[3] = {0, 1, 2};
        int count = 3;
        const std::uint32_t points = c.level > 15 ? 15 : c.level;
        for (std::uint32_t p = 0; p < points; ++p)
        {
            int pick = 0;
            // With a single skill left there is nothing to choose, so no draw is made. Drawing
            // here anyway would put the reference out of step.
            if (count >= 2)
                pick = static_cast<int>(m_reference.Next() % static_cast<std::uint32_t>(count));
            if (++skills[order[pick]] == 5)
            {
                // A skill that reaches 5 leaves the list and the later ones move up, keeping their
                // order. If 0 is removed from {0, 1, 2}, position 0 now means 1; filling the gap
                // with the last entry would make it 2 and change the later picks.
                for (int i = pick; i + 1 < count; ++i)
                    order[i] = order[i + 1];
                --count;
            }
        }
        EXPECT_EQ(captain.date, date) << c.level;
        EXPECT_EQ(captain.skill2, skills[0]) << c.level;
        EXPECT_EQ(captain.skill0, skills[1]) << c.level;
        EXPECT_EQ(captain.skill1, skills[2]) << c.level;
        EXPECT_EQ(captain.GetLevel(), points) << c.level;
        EXPECT_EQ(captain.nation, c.expectedNation) << c.level;
        EXPECT_EQ(captain.firstName, 0x12);
        EXPECT_EQ(captain.familyName, 0x65);
        // Both generators stand at the same place afterwards: no draw more, no draw less.
        EXPECT_EQ(SimRandom::GetWorld().Next(), m_reference.Next()) << c.level;
    }
}

TEST_F(CaptainTest, InitRandomWithLevelFifteenOrMoreGivesAllFives)
{
    // Fifteen points fill three skills of at most 5 completely, so the result is the same whatever
    // the draws are, and no reseeding is needed.
    for (std::uint32_t level : {15u, 20u, 255u})
    {
        CCaptain captain;
        captain.InitRandom(level, 1, 0x0101);
        EXPECT_EQ(captain.skill0, 5);
        EXPECT_EQ(captain.skill1, 5);
        EXPECT_EQ(captain.skill2, 5);
    }
}

TEST_F(CaptainTest, InitRandomWithLevelZeroMakesOnlyTheDateDraw)
{
    CCaptain captain;
    // The name pair is given and there are no points to spread, which leaves the date as the sole
    // reason to draw.
    captain.InitRandom(0, 1, 0x0203);
    EXPECT_EQ(captain.date, BirthDate(m_reference.Next()));
    EXPECT_EQ(captain.GetLevel(), 0u);
    EXPECT_EQ(SimRandom::GetWorld().Next(), m_reference.Next());
}

TEST_F(CaptainTest, InitForConvoyDrawsOnce)
{
    CCaptain captain;
    captain.InitForConvoy(CONVOY_PIRATE, 9);
    EXPECT_EQ(captain.date, BirthDate(m_reference.Next()));
    EXPECT_EQ(captain.nation, 9) << "no range check";
    EXPECT_EQ(captain.firstName, 255);
    EXPECT_EQ(captain.familyName, 255);
    EXPECT_EQ(captain.flags, CAPTAIN_FLAG_FIXED);
    EXPECT_EQ(captain.skill0, 4);
    EXPECT_EQ(captain.skill1, 4);
    EXPECT_EQ(captain.skill2, 4);
    // This comparison takes one value from each generator, so they remain in step for the loop
    // below.
    EXPECT_EQ(SimRandom::GetWorld().Next(), m_reference.Next());

    for (int kind : {0, 10, 12})
    {
        CCaptain plain;
        plain.InitForConvoy(static_cast<std::uint8_t>(kind), 1);
        EXPECT_EQ(plain.date, BirthDate(m_reference.Next()));
        EXPECT_EQ(plain.GetLevel(), 0u);
        EXPECT_EQ(plain.flags, 0);
        EXPECT_EQ(plain.nation, 1);
    }
}

// The names come from the registry, drawn with the one draw of the date: a registry of the same uses, given the
// same seed, picks the same names.
TEST_F(CaptainTest, InitForConvoyDrawsItsNamesByKind)
{
    // Picks depend on how often names are already in use, so the global registry has to start as
    // empty as the reference one. Both then record the same picks in the same order through the
    // loop.
    CNamensregister::Get().Clear();
    CNamensregister reference;
    for (std::uint8_t kind : {CONVOY_PLAYER, CONVOY_AI_TRADER, CONVOY_TRANSPORT, CONVOY_TREASURE, CONVOY_MISSION,
                              CONVOY_TOWN, CONVOY_PLAYER_PIRATE})
    {
        CCaptain captain;
        captain.InitForConvoy(kind, 2);
        // One value feeds the date, the names and, for a player pirate, the skills, so it is kept
        // in r and not drawn again.
        const std::uint32_t r = m_reference.Next();
        std::uint8_t first = 255;
        std::uint8_t family = 255;
        reference.PickPersonName(first, family, r, 2);
        EXPECT_EQ(captain.date, BirthDate(r)) << int(kind);
        EXPECT_EQ(captain.firstName, first) << int(kind);
        EXPECT_EQ(captain.familyName, family) << int(kind);
        EXPECT_GE(captain.familyName, 50);
        EXPECT_LT(captain.familyName, 74);
        EXPECT_EQ(captain.nation, 2);
        if (kind == CONVOY_PLAYER_PIRATE)
        {
            // Different parts of r set the skills. For r = 291, 291 % 6 gives skill0 = 3, bit 4 is
            // clear so skill2 = 0, and bit 8 is set so skill1 = 1.
            EXPECT_EQ(captain.skill0, r % 6);
            EXPECT_EQ(captain.skill2, (r >> 4) & 1);
            EXPECT_EQ(captain.skill1, (r >> 8) & 1);
            EXPECT_EQ(captain.flags, CAPTAIN_FLAG_MISSION);
        }
        else
        {
            EXPECT_EQ(captain.GetLevel(), 0u) << int(kind);
            EXPECT_EQ(captain.flags, 0) << int(kind);
        }
    }
    EXPECT_EQ(SimRandom::GetWorld().Next(), m_reference.Next()) << "one draw each";
}

TEST_F(CaptainTest, PirateCaptainsGetTheirFixedNames)
{
    CNamensregister::Get().Clear();
    struct Case
    {
        std::uint8_t kind;
        std::uint8_t nation;
        std::uint8_t family;
    };
    // The order of the rows matters: the second buccaneer of nation 1 gets 11 because the first
    // has already used 10, while nation 3 counts separately from 30.
    const Case cases[] = {
        {CONVOY_BUCCANEER, 1, 10}, // the nation's rotating pirate name
        {CONVOY_BUCCANEER, 1, 11},
        {CONVOY_BUCCANEER, 3, 30},
        {CONVOY_UNIQUE_PIRATE, 0, World::GetUPReportCount()},
        {CONVOY_PIRATE, 2, 255},
    };
    for (const Case& c : cases)
    {
        CCaptain captain;
        captain.InitForConvoy(c.kind, c.nation);
        EXPECT_EQ(captain.date, BirthDate(m_reference.Next()));
        EXPECT_EQ(captain.firstName, 255);
        EXPECT_EQ(captain.familyName, c.family) << int(c.kind);
        EXPECT_EQ(captain.flags, CAPTAIN_FLAG_FIXED);
        EXPECT_EQ(captain.GetLevel(), 12u);
    }
    EXPECT_EQ(SimRandom::GetWorld().Next(), m_reference.Next());
}

TEST_F(CaptainTest, InitRandomPicksANameOfTheNationWithAThirdDraw)
{
    CNamensregister::Get().Clear();
    CNamensregister reference;
    CCaptain captain;
    captain.InitRandom(0, 3, 65535);
    EXPECT_EQ(captain.date, BirthDate(m_reference.Next()));
    std::uint8_t first = 255;
    std::uint8_t family = 255;
    // At level 0 no point draws come between, so the name draw follows the date directly. It is
    // reduced modulo 100 before the pick, unlike in InitForConvoy, which passes its draw whole.
    reference.PickPersonName(first, family, m_reference.Next() % 100, 3);
    EXPECT_EQ(captain.firstName, first);
    EXPECT_EQ(captain.familyName, family);
    EXPECT_EQ(captain.nation, 3);
    EXPECT_EQ(CNamensregister::Get().GetFamilyNameUses(family), 1) << "the pick is counted";
    EXPECT_EQ(SimRandom::GetWorld().Next(), m_reference.Next());
}

// With the registry, every kind of convoy without a captain gets one of its own.
TEST_F(CaptainTest, EveryKindOfConvoyGetsANewCaptain)
{
    CNamensregister::Get().Clear();
    // Relies on the convoy kinds from CONVOY_PLAYER to CONVOY_TOWN having consecutive values.
    for (std::uint8_t kind = CONVOY_PLAYER; kind <= CONVOY_TOWN; ++kind)
    {
        const std::uint16_t k = World::AddKonvoi(10, 10, 255, 255, 0xFFFF, kind);
        CKonvoi* convoy = World::GetKonvoi(k);
        convoy->AddCaptain(0xFFFF);
        // The link is checked in both directions: the convoy's captain index must lead to a live
        // captain, and that captain must name the same convoy.
        const CCaptain* captain = World::GetLiveCaptain(convoy->captain);
        ASSERT_NE(captain, nullptr) << int(kind);
        EXPECT_EQ(captain->GetConvoy(), k);
    }
}

TEST_F(CaptainTest, AddSkill)
{
    struct Case
    {
        std::uint32_t which;
        std::uint8_t before;
        std::int32_t delta;
        std::uint8_t after;
    };
    // The bit 4 test takes precedence over the cap: 3 + 13 = 16 is above 5 yet gives 0, while 4 +
    // 3 = 7 has bit 4 clear and is cut to 5.
    const Case cases[] = {
        {1, 0, -1, 0},                               // negative: bit 4 of 255 is set
        {0, 4, 3, 5},                                // above 5
        {2, 2, 2, 4},  {0, 5, -5, 0}, {1, 3, 13, 0}, // 16 has bit 4 set
    };
    for (const Case& c : cases)
    {
        CCaptain captain;
        std::uint8_t* skill = c.which == 0 ? &captain.skill0 : c.which == 1 ? &captain.skill1 : &captain.skill2;
        *skill = c.before;
        captain.AddSkill(c.which, c.delta);
        EXPECT_EQ(*skill, c.after) << c.which << " " << int(c.before) << " " << c.delta;
    }
    CCaptain captain;
    captain.skill0 = captain.skill1 = captain.skill2 = 2;
    // Skill numbers stop at 2, so 3 must change nothing and the sum stays 2 + 2 + 2 = 6.
    captain.AddSkill(3, 1);
    EXPECT_EQ(captain.GetLevel(), 6u);
}

TEST_F(CaptainTest, WageShareAndExperience)
{
    CCaptain captain;
    captain.index = 7;
    captain.skill0 = 5;
    EXPECT_EQ(captain.GetSharePercent(), 20u);
    captain.index = 6;
    captain.skill0 = 0;
    EXPECT_EQ(captain.GetSharePercent(), 50u);
    captain.skill0 = 2;
    captain.skill1 = 3;
    captain.skill2 = 1;
    EXPECT_EQ(captain.GetWage(), 35u);

    // Experience stops at 400, shown by one step onto the limit and one against it. At skill0 = 5
    // it no longer grows, even from 10.
    captain.tradeExperience = 399;
    captain.AddTradeExperience();
    EXPECT_EQ(captain.tradeExperience, 400);
    captain.AddTradeExperience();
    EXPECT_EQ(captain.tradeExperience, 400);
    captain.tradeExperience = 10;
    captain.skill0 = 5;
    captain.AddTradeExperience();
    EXPECT_EQ(captain.tradeExperience, 10);
}

TEST_F(CaptainTest, SetNamePair)
{
    CCaptain captain;
    // The high byte is the first name and the low byte the family name. Each is checked on its
    // own: 112 is replaced by 0 while 101 stays, then 110 stays while 103 is replaced.
    captain.SetNamePair(static_cast<std::uint16_t>(112 << 8 | 101));
    EXPECT_EQ(captain.firstName, 0);
    EXPECT_EQ(captain.familyName, 101);
    captain.SetNamePair(static_cast<std::uint16_t>(110 << 8 | 103));
    EXPECT_EQ(captain.firstName, 110);
    EXPECT_EQ(captain.familyName, 0);
}

TEST_F(CaptainTest, PlacesAreSetOnlyFromNowhere)
{
    // Two towns make 0 and 1 valid and 2 the first invalid town; the convoy table must be longer
    // than 3 for index 3 to be accepted below.
    World::AddStadt(new CStadt);
    World::AddStadt(new CStadt);
    World::AddKonvoi(100, 100, 255, 255, 0xFFFF, CONVOY_AI_TRADER);
    ASSERT_GT(World::GetKonvoiTableSize(), 3);
    CCaptain captain;
    captain.SetTown(1);
    // One field holds either kind of place: a town is stored with the top bit set, a convoy as its
    // plain index. The getter for the other kind then returns its empty value, 65535 or 255.
    EXPECT_EQ(captain.place, 0x8001);
    EXPECT_EQ(captain.GetTown(), 1);
    EXPECT_EQ(captain.GetConvoy(), 65535);
    captain.SetConvoy(3);
    EXPECT_EQ(captain.place, 0x8001) << "a captain in a town stays there";
    // Both setters leave an occupied place alone, so it has to be emptied by hand before the
    // captain can move.
    captain.place = CCaptain::Nowhere;
    captain.SetConvoy(3);
    EXPECT_EQ(captain.GetConvoy(), 3);
    EXPECT_EQ(captain.GetTown(), 255);
    captain.SetTown(0);
    EXPECT_EQ(captain.place, 3);
    captain.place = CCaptain::Nowhere;
    captain.SetTown(2);
    captain.SetConvoy(World::GetKonvoiTableSize());
    EXPECT_EQ(captain.place, CCaptain::Nowhere) << "no such town or convoy";
}

TEST_F(CaptainTest, SaveRecordLayout)
{
    CCaptain captain;
    // Nearly every byte differs, so swapped fields or a wrong byte order would show in the record.
    captain.index = 0x0102;
    captain.next = 0x0304;
    captain.place = 0x8005;
    captain.skill2 = 1;
    captain.skill0 = 2;
    captain.skill1 = 3;
    captain.firstName = 40;
    captain.familyName = 41;
    captain.nation = 2;
    captain.date = 0xA1B2C3D4;
    captain.pendingEvent = 0x0607;
    captain.owner = 9;
    captain.reserveWord = 0x0809;
    captain.tradeExperience = 0x0A0B;
    captain.flags = 0x0002;
    CByteWriter out;
    captain.Save(out);
    // The record is 25 bytes with the low byte first, so 0x0102 is written as 02 01. The skills
    // are stored in the order skill2, skill0, skill1.
    const std::vector<std::uint8_t> expected = {0x02, 0x01, 0x04, 0x03, 0x05, 0x80, 1,    2,    3,
                                                40,   41,   2,    0xD4, 0xC3, 0xB2, 0xA1, 0x07, 0x06,
                                                9,    0x09, 0x08, 0x0B, 0x0A, 0x02, 0x00};
    ASSERT_EQ(out.Data(), expected);

    CCaptain loaded;
    CByteReader in(expected);
    loaded.Load(in, 0);
    EXPECT_TRUE(in.AtEnd());
    // Saving the loaded captain again compares all stored fields at once, including any that Load
    // might have put in the wrong member.
    CByteWriter again;
    loaded.Save(again);
    EXPECT_EQ(again.Data(), expected);
}

TEST_F(CaptainTest, ShortRecordThrowsAndChangesNothing)
{
    // One byte short of the 25 that Save writes, so the data runs out only at the end of the
    // record. Had Load stored fields as it read them, index and place would already be 0x1111.
    const std::vector<std::uint8_t> bytes(24, 0x11);
    CCaptain captain;
    captain.index = 4;
    CByteReader in(bytes);
    EXPECT_THROW(captain.Load(in, 0), CByteReaderOverrun);
    EXPECT_EQ(captain.index, 4);
    EXPECT_EQ(captain.place, CCaptain::Nowhere);
}
} // namespace
