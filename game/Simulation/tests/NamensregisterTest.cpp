/*
 * Exercises the name registry, which turns a kind and a number into a text, keeps sixteen custom
 * person names and a growing list of ship and town names, picks names for new persons and formats
 * the names of convoys, houses and towns. Registry and world are shared statics, so the fixture
 * empties both around each test. Expected texts are fake ones that spell out the text number and
 * its arguments, such as T5369(T7061(),T6243()), which shows the text chosen and what was put into
 * it. State is compared through the bytes of a save, which the load tests also build by hand or
 * damage.
 */
#include "Namensregister.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "ExeptInfo.h"
#include "FakeTextApplication.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "NPC.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Converts at run time, so an expectation can be joined from a literal and std::to_string before
// it becomes UTF-16.
std::u16string U(const std::string& s)
{
    return CFakeTextApplication::Ascii(s);
}

class NamensregisterTest : public ::testing::Test
{
protected:
    // The registry and the world outlive a test, so names, captains or towns left behind would
    // shift the numbers the next test expects. Both are emptied before and after.
    void SetUp() override
    {
        World::Reset();
        Names().Clear();
    }
    void TearDown() override
    {
        Names().Clear();
        World::Reset();
    }
    static CNamensregister& Names() { return CNamensregister::Get(); }
    // The output starts as "stale", so a lookup that returns without writing it cannot pass for a
    // result.
    std::u16string Name(std::uint32_t kind, std::uint32_t number) const
    {
        std::u16string out = u"stale";
        Names().GetName(kind, number, out);
        return out;
    }
    // The bytes serve as a snapshot: two equal saves mean the same custom names, list, capacity
    // and rotation counters. The use counts are not part of them.
    static std::vector<std::uint8_t> Saved(const CNamensregister& names)
    {
        CByteWriter out;
        names.Save(out);
        return out.Take();
    }
    // The start of a save: no custom names, then the kind-2 list with room for capacity and "Hope" in it.
    static void WriteHopeList(CByteWriter& out, std::uint16_t capacity)
    {
        // The section opens with three 16-bit values in this order: custom name count, list
        // capacity, list count.
        out.U16(0);
        out.U16(capacity);
        out.U16(1);
        std::u16string entry = u"Hope";
        // An entry takes 21 characters in the save, twenty for the name and a closing 0, so "Hope"
        // is followed by 17 zeros.
        entry.resize(21, 0);
        out.Utf16(entry);
    }

    // As a member it exists from before SetUp until after TearDown.
    CFakeTextApplication m_texts;
};

TEST_F(NamensregisterTest, NamesByKindAndNumber)
{
    struct Case
    {
        std::uint32_t kind, number, text;
    };
    // Ranges are probed at both edges. A text number is the range's first text plus the distance
    // from its first number: kind 0, number 229 lies in the range from 130, so 4431 + 99 = 4530.
    // Kinds 8 and 9 read like 0 and 1. Past the end most kinds give text 0, but kind 3 falls back
    // to 5753 and kind 5 to its first text, 6927. Numbers 111 of kind 0 and 103 of kind 1 are
    // custom slot 0, empty here.
    const Case cases[] = {
        {0, 0, 7060},   {0, 110, 7170}, {0, 111, 0},    {0, 129, 0},   {0, 130, 4431}, {0, 229, 4530},  {0, 230, 0},
        {8, 5, 7065},   {1, 0, 6241},   {1, 102, 6343}, {1, 103, 0},   {1, 130, 4222}, {1, 229, 4321},  {9, 229, 4321},
        {1, 230, 0},    {2, 0, 0},      {3, 0, 5146},   {3, 49, 5195}, {3, 50, 5753},  {3, 1000, 5753}, {4, 0, 6439},
        {4, 19, 6458},  {4, 20, 0},     {5, 0, 6927},   {5, 59, 6986}, {5, 60, 6927},  {5, 255, 6927},  {6, 0, 0},
        {7, 0, 0},      {10, 0, 6222},  {10, 3, 6225},  {10, 4, 0},    {11, 0, 6549},  {11, 9, 6558},   {11, 10, 4225},
        {11, 13, 4228}, {11, 14, 0},    {12, 0, 6524},  {12, 9, 6533}, {12, 10, 0},    {13, 0, 5449},   {13, 19, 5468},
        {13, 20, 0},    {14, 0, 0},     {255, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Name(c.kind, c.number), FakeText(c.text)) << c.kind << " " << c.number;
}

TEST_F(NamensregisterTest, CountsByKind)
{
    Names().AddName(0, u"Anne");
    Names().AddName(2, u"Hope");
    World::AddStadt(new CStadt);
    // One custom name raises both person kinds, 111 + 1 and 103 + 1, because they share the slots;
    // 8 and 9 follow them. Kind 2 counts the list entry and kind 5 the one town added. Kinds 11 to
    // 13 count 0 although GetName has texts for them.
    const std::uint32_t expected[] = {112, 104, 1, 50, 20, 1, 1, 0, 112, 104, 4, 0, 0, 0, 0};
    for (std::uint32_t kind = 0; kind < std::size(expected); ++kind)
        EXPECT_EQ(Names().GetNameCount(kind), expected[kind]) << kind;
}

TEST_F(NamensregisterTest, CustomNamesShareTheirSixteenSlots)
{
    // The number returned is the count of fixed names plus the slot: 111 + 0 for a first name in
    // slot 0, then 103 + 1 for a family name in slot 1.
    EXPECT_EQ(Names().AddName(0, u"Anne"), 111);
    EXPECT_EQ(Names().AddName(1, u"Bonny"), 104);
    // Kind 3 takes no new names. The refusal, 65535, uses up no slot: the next first name below
    // still gets slot 2, number 113.
    EXPECT_EQ(Names().AddName(3, u"x"), 65535);
    EXPECT_EQ(Name(0, 111), u"Anne");
    EXPECT_EQ(Name(1, 104), u"Bonny");
    EXPECT_EQ(Name(0, 112), u"Bonny") << "slot 1 is first name 112 as well";
    EXPECT_EQ(Name(1, 103), u"Anne");
    EXPECT_EQ(Name(0, 113), FakeText(0)) << "slot 2 is not in use";
    EXPECT_EQ(Names().AddName(0, std::u16string(40, u'n')), 113);
    // A custom name is cut to 31 characters; its slot in the save has 32, the last for the closing
    // 0.
    EXPECT_EQ(Name(0, 113), std::u16string(31, u'n'));
}

// Sixteen slots are all there is: the seventeenth name is refused and nothing moves.
TEST_F(NamensregisterTest, ASeventeenthCustomNameIsRefused)
{
    // The kinds alternate, yet the slots fill in one sequence. The last name, i = 15, is a family
    // name in slot 15 and so has number 103 + 15 = 118.
    for (int i = 0; i < 16; ++i)
        Names().AddName(i % 2, U("n" + std::to_string(i)));
    const std::vector<std::uint8_t> before = Saved(Names());
    EXPECT_EQ(Names().AddName(0, u"late"), 65535);
    EXPECT_EQ(Names().AddName(1, u"late"), 65535);
    EXPECT_EQ(Names().GetCustomCount(), 16);
    // Comparing whole saves also catches a refused name that overwrote a slot or raised a count.
    EXPECT_EQ(Saved(Names()), before);
    EXPECT_EQ(Name(1, 118), u"n15");
}

TEST_F(NamensregisterTest, AFullListGrowsByTenAndKeepsItsEntries)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Names().AddName(2, U("ship" + std::to_string(i))), i);
    EXPECT_EQ(Names().GetListCapacity(), 10);
    // The tenth entry still fitted the capacity of 10. This one makes the list grow, so the ten
    // older entries are read back afterwards to show that they came along under their old numbers.
    EXPECT_EQ(Names().AddName(2, u"eleventh"), 10);
    EXPECT_EQ(Names().GetListCapacity(), 20);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Name(2, i), U("ship" + std::to_string(i)));
    EXPECT_EQ(Name(2, 10), u"eleventh");
    EXPECT_EQ(Names().AddName(2, std::u16string(30, u'w')), 11);
    EXPECT_EQ(Name(2, 11), std::u16string(20, u'w')) << "an entry holds twenty characters";
}

// AppendToListName takes the entry, a position and the characters. It writes only when the
// position is exactly the current end of the name, so a piece that comes twice or out of order
// changes nothing.
TEST_F(NamensregisterTest, AppendingContinuesAnEntryOnlyAtItsEnd)
{
    struct Case
    {
        std::u16string start;
        std::uint32_t position;
        std::u16string characters;
        std::u16string after;
    };
    // The rows near the limit show the cut: 18 characters plus "bcdef" leave room for "bc" only,
    // and a full entry of 20 takes nothing. A 0 among the characters ends the text there, so
    // "c\0d" adds just "c".
    const Case cases[] = {
        {u"Ab", 2, u"cd", u"Abcd"},
        {u"Ab", 3, u"cd", u"Ab"},  // past the end
        {u"Ab", 1, u"cd", u"Ab"},  // a character that is not 0
        {u"Ab", 0, u"cd", u"Ab"},  // non-zero position 0
        {u"Ab", 21, u"cd", u"Ab"}, // beyond the entry
        {u"Ab", 255, u"cd", u"Ab"},
        {u"", 0, u"Sea", u"Sea"},
        {std::u16string(18, u'a'), 18, u"bcdef", std::u16string(18, u'a') + u"bc"},
        {std::u16string(20, u'a'), 20, u"b", std::u16string(20, u'a')},
        {u"Ab", 2, std::u16string(u"c\0d", 3), u"Abc"},
    };
    for (const Case& c : cases)
    {
        // Emptying the list first makes each start text entry 0 again, the one appended to and
        // read.
        Names().Clear();
        Names().AddName(2, c.start);
        Names().AppendToListName(0, c.position, c.characters);
        EXPECT_EQ(Name(2, 0), c.after) << c.position;
    }
    Names().AppendToListName(1, 0, u"x");
    EXPECT_EQ(Names().GetListCount(), 1) << "an entry not in the list is left alone";
}

TEST_F(NamensregisterTest, TownNamesOfFoundedTowns)
{
    // Towns 0 to 59 have fixed texts, so 62 towns are needed to get two, 60 and 61, that lie
    // beyond them.
    for (int i = 0; i < 62; ++i)
        World::AddStadt(new CStadt);
    // The first trader after a reset has index 0, which the unnamed town gives as its owner below.
    // Family name 7 is text 6241 + 7 = 6248, the argument expected inside T4423.
    CHaendler* founder = World::GetHaendler(World::AddHaendler());
    founder->familyName = 7;
    CStadt* named = World::GetStadt(60);
    named->nameIndex = Names().AddName(2, u"Libertalia");
    CStadt* unnamed = World::GetStadt(61);
    unnamed->ownerTrader = 0;
    EXPECT_EQ(Name(5, 60), u"Libertalia");
    EXPECT_EQ(Name(5, 61), U("T4423(T6248())"));
    EXPECT_EQ(Name(5, 62), FakeText(6927)) << "not a town";
    EXPECT_EQ(Name(5, 59), FakeText(6986)) << "a fixed town keeps its text";
}

TEST_F(NamensregisterTest, RecountUsesCountsCaptainsAndTraders)
{
    CCaptain* a = World::GetCaptain(World::AddCaptain());
    a->firstName = 5;
    a->familyName = 7;
    CCaptain* b = World::GetCaptain(World::AddCaptain());
    b->firstName = 120; // not counted, nor its family name
    b->familyName = 8;
    CCaptain* c = World::GetCaptain(World::AddCaptain());
    // The family number 200 lies outside the fixed names but does not keep the first name from
    // counting, so name 5 reaches 2 together with the first captain.
    c->firstName = 5;
    c->familyName = 200;
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    // For a trader the family name counts even though the first name is out of range, unlike the
    // second captain above.
    h->firstName = 200;
    h->familyName = 9;
    Names().RecountUses();
    EXPECT_EQ(Names().GetFirstNameUses(5), 2);
    EXPECT_EQ(Names().GetFamilyNameUses(7), 1);
    EXPECT_EQ(Names().GetFamilyNameUses(8), 0);
    EXPECT_EQ(Names().GetFamilyNameUses(9), 1);
}

// With every use at 0 the whole range of 24 ties: k = seed mod 24.
TEST_F(NamensregisterTest, PickPersonNameFollowsTheTieRule)
{
    // The expected values stand family first, in the order they are drawn: the first name's scores
    // depend on the family already picked. PickPersonName takes its outputs the other way round.
    struct Case
    {
        std::uint32_t seed;
        std::uint8_t family, first;
    };
    // Family: k 0 and 1 take name 0, k 2 the first further tie. First names: the family name's own score is 3,
    // its neighbour's 1, so 22 names tie at 0 from name 2 on, and the swapped seed picks among them.
    const Case cases[] = {
        {0, 0, 2},   // k = 0; swapped seed 0
        {1, 0, 17},  // k = 1 keeps the first; swapped 0x10: 16 mod 22, the sixteenth tie from name 2
        {26, 1, 16}, // k = 2, the first further tie; swapped 0xA1 = 161: 161 mod 21 = 14, from name 3
    };
    for (const Case& c : cases)
    {
        // Each pick raises the uses of its two names. With no persons in the world the recount
        // brings them all back to 0, without which the next row would not start from a full tie.
        Names().RecountUses();
        // 255 lies outside every nation's names, so an output left unwritten shows up.
        std::uint8_t first = 255;
        std::uint8_t family = 255;
        Names().PickPersonName(first, family, c.seed, 0);
        EXPECT_EQ(family, c.family) << c.seed;
        EXPECT_EQ(first, c.first) << c.seed;
        EXPECT_EQ(Names().GetFamilyNameUses(family), 1);
        EXPECT_EQ(Names().GetFirstNameUses(first), 1);
    }
}

TEST_F(NamensregisterTest, PickPersonNameWithFamilyOneSkipsTheRaisedNames)
{
    // seed 2: family k = 2 gives name 1; first-name scores 1 (name 0), 3 (name 1), 1 (name 2), 0 from 3 to 23:
    // 21 ties; swapped seed 0x20 = 32, k = 32 mod 21 = 11, the tenth further tie after name 3.
    std::uint8_t first = 255;
    std::uint8_t family = 255;
    Names().PickPersonName(first, family, 2, 0);
    EXPECT_EQ(family, 1);
    // The first tie is name 3 and k = 11 is the eleventh, so 3 + 10 = 13.
    EXPECT_EQ(first, 13);
}

TEST_F(NamensregisterTest, CaptainsAndGovernorsOfTheFamilyPenaliseTheirFirstNames)
{
    // Family 0 for seed 0; its first names 2 and 3 are worn by a captain and a governor of that family.
    CCaptain* captain = World::GetCaptain(World::AddCaptain());
    captain->firstName = 30; // another nation's first name: not counted in England's range
    captain->familyName = 0;
    CCaptain* namesake = World::GetCaptain(World::AddCaptain());
    namesake->firstName = 2;
    namesake->familyName = 0;
    auto* town = new CStadt;
    World::AddStadt(town);
    const std::uint16_t npc = World::AddNPC();
    World::GetNPC(npc)->firstName = 3;
    World::GetNPC(npc)->familyName = 0;
    // The NPC counts as a governor through this link from the town.
    town->governor = npc;
    std::uint8_t first = 255;
    std::uint8_t family = 255;
    // A recount before this call would count family 0 for both captains and break the full tie
    // that lets seed 0 pick it. The penalties for their first names need no recount. Seed 0 then
    // takes the first name still at score 0, which is 4.
    Names().PickPersonName(first, family, 0, 0);
    EXPECT_EQ(family, 0) << "no recount: every use is 0";
    EXPECT_EQ(first, 4) << "2 and 3 are penalised, 0 and 1 raised";
}

TEST_F(NamensregisterTest, SpainNeverGetsName99)
{
    // Spain, nation 3, starts at 75 and draws from 24 names, 75 to 98. The large odd factor wraps
    // in 32 bits and spreads the seeds over the whole range.
    for (std::uint32_t seed = 0; seed < 600; ++seed)
    {
        std::uint8_t first = 255;
        std::uint8_t family = 255;
        Names().PickPersonName(first, family, seed * 2654435761u, 3);
        ASSERT_GE(family, 75);
        ASSERT_LT(family, 99);
        ASSERT_GE(first, 75);
        ASSERT_LT(first, 99);
    }
    // The start values must survive the call, since a number that is no nation leaves both outputs
    // alone.
    std::uint8_t first = 7;
    std::uint8_t family = 7;
    Names().PickPersonName(first, family, 1, 4);
    EXPECT_EQ(first, 7) << "no nation, no pick";
    EXPECT_EQ(family, 7);
}

TEST_F(NamensregisterTest, NationNameIndexAndRotation)
{
    // Nation 2 starts at 50 and 27 mod 25 = 2, which gives 52. Nation 4 does not exist and gives
    // 0.
    EXPECT_EQ(CNamensregister::GetNationNameIndex(2, 27), 52u);
    EXPECT_EQ(CNamensregister::GetNationNameIndex(4, 27), 0u);
    // The sequence starts at ten times the argument. Both loops run one call past the wrap, so the
    // last call must return the first number again: 10 after ten calls for 1, and 30 after twenty
    // for 3.
    for (std::uint32_t i = 0; i < 11; ++i)
        EXPECT_EQ(Names().NextRotatingIndex(1), 10 + i % 10);
    for (std::uint32_t i = 0; i < 21; ++i)
        EXPECT_EQ(Names().NextRotatingIndex(3), 30 + i % 20);
    EXPECT_EQ(Names().NextRotatingIndex(5), 50u);
    EXPECT_EQ(Names().NextRotatingIndex(0), 0u);
}

TEST_F(NamensregisterTest, FormatNameByFlagsAndKinds)
{
    // Adds a new convoy for each row; earlier ones stay in the world, so its index is returned
    // instead of assumed.
    auto convoy = [](std::uint8_t kind, std::uint32_t flags, std::int32_t treasure, bool withCaptain)
    {
        const std::uint16_t k = World::AddKonvoi(10, 10, 255, 255, 0xFFFF, kind);
        CKonvoi* c = World::GetKonvoi(k);
        c->flags = flags;
        c->treasure = treasure;
        if (withCaptain)
        {
            const std::uint16_t index = World::AddCaptain();
            CCaptain* captain = World::GetCaptain(index);
            captain->firstName = 1;
            captain->familyName = 2;
            // The link is set on both sides: the captain's place names the convoy and the convoy's
            // captain names him.
            captain->place = k;
            c->captain = index;
        }
        return k;
    };
    // First name 1 is text 7060 + 1 and family name 2 is 6241 + 2, joined by a space.
    const std::u16string person = U("T7061() T6243()");
    struct Case
    {
        std::uint8_t kind;
        std::uint32_t flags;
        std::int32_t treasure;
        bool captain;
        bool shortForm;
        std::u16string text;
    };
    // The flags are looked at before the kind: a player's convoy with 0x8 reads T4496, without
    // flags it carries its captain's name. Treasure can change the text for a computer trader.
    // Short forms carry no name as argument. Without a captain the player's convoy has an empty
    // name, and the 0x8 form loses its argument but keeps its text.
    const Case cases[] = {
        {CONVOY_PLAYER, 0x8, 0, true, false, U("T4496(") + person + u")"},
        {CONVOY_AI_TRADER, 0x8, 200, true, false, U("T4499(") + person + u")"},
        {CONVOY_AI_TRADER, 0x8, 100, true, true, U("T4501()")},
        {CONVOY_PLAYER, 0x2000, 0, true, false, U("T4488(") + person + u")"},
        {CONVOY_AI_TRADER, 0x2000, 1000, true, true, U("T4495()")},
        {CONVOY_PLAYER, 0x100, 0, true, false, U("T4504()")},
        {CONVOY_AI_TRADER, 0, 130, true, false, U("T4507()")},
        {CONVOY_AI_TRADER, 0, -5, true, true, U("T4509()")},
        {CONVOY_PIRATE, 0, 0, true, false, U("T4504()")},
        {CONVOY_BUCCANEER, 0, 255, true, false, U("T4488(T5148())")},
        {CONVOY_BUCCANEER, 0, 0, true, true, U("T4492()")},
        {CONVOY_UNIQUE_PIRATE, 0, 0, true, false, U("T4521(T6441())")},
        {CONVOY_UNIQUE_PIRATE, 0, 0, true, true, U("T4522()")},
        {CONVOY_TRANSPORT, 0, 200, true, false, U("T4513()")},
        {CONVOY_TRANSPORT, 0, 0, true, true, U("T4517()")},
        {CONVOY_TREASURE, 0, 0, true, false, U("T5237()")},
        {CONVOY_TREASURE, 0, 0, true, true, U("T4527()")},
        {CONVOY_PLAYER, 0, 0, true, false, U("T5369(T7061(),T6243())")},
        {CONVOY_PLAYER, 0, 0, false, false, u""},
        {CONVOY_PLAYER, 0x8, 0, false, false, U("T4496()")},
    };
    for (const Case& c : cases)
    {
        const std::uint16_t k = convoy(c.kind, c.flags, c.treasure, c.captain);
        std::u16string out = u"stale";
        Names().FormatName(c.shortForm, k, out);
        EXPECT_EQ(out, c.text) << int(c.kind) << " " << c.flags << " " << c.treasure;
    }

    const std::uint16_t named = convoy(CONVOY_PLAYER, 0, 0, true);
    // The same convoy without a list name would read T5369(T7061(),T6243()); the name from the
    // list goes before that.
    World::GetKonvoi(named)->name = Names().AddName(2, u"Hope");
    std::u16string out;
    Names().FormatName(false, named, out);
    EXPECT_EQ(out, u"Hope");
    out = u"stale";
    // The table size is the first index past the last convoy. The output must be emptied, not left
    // at "stale".
    Names().FormatName(false, World::GetKonvoiTableSize(), out);
    EXPECT_EQ(out, u"") << "no convoy";
}

TEST_F(NamensregisterTest, SaveAndLoadGiveTheSameBytes)
{
    Names().AddName(0, u"Anne");
    Names().AddName(1, u"Bonny");
    Names().AddName(2, u"Hope");
    Names().AddName(2, u"Fortune");
    // Moves two counters off zero so that the save holds values that would be noticed if lost.
    // Counter 3 stands at 2, hence 30 + 2 = 32 after loading.
    Names().NextRotatingIndex(0);
    Names().NextRotatingIndex(3);
    Names().NextRotatingIndex(3);
    const std::vector<std::uint8_t> saved = Saved(Names());
    // Ten bytes are three 16-bit counts and four rotation counters. A custom name takes 32
    // characters or 64 bytes, a list entry 21 characters or 42 bytes. Only entries in use are
    // written, not the whole capacity of 10.
    ASSERT_EQ(saved.size(), 10u + 64 * 2 + 42 * 2);
    EXPECT_EQ(saved.size(), Names().GetSaveSize());
    EXPECT_EQ(saved[2], 10) << "the capacity";

    // A second registry holds none of these names, so what it returns can only come from the
    // bytes.
    CNamensregister loaded;
    CByteReader in(saved);
    loaded.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(Saved(loaded), saved);
    std::u16string name;
    loaded.GetName(2, 1, name);
    EXPECT_EQ(name, u"Fortune");
    EXPECT_EQ(loaded.NextRotatingIndex(3), 32u);
}

TEST_F(NamensregisterTest, ASaveWithSeventeenCustomNamesLoadsSixteen)
{
    CByteWriter out;
    // Seventeen custom names are announced and really follow, with an empty list of capacity 0
    // behind the count.
    out.U16(17);
    out.U16(0);
    out.U16(0);
    for (int i = 0; i < 17; ++i)
    {
        std::u16string name = U("c" + std::to_string(i));
        name.resize(32, 0);
        out.Utf16(name);
    }
    // Written low byte first, this sets the four rotation counters to 1, 2, 3 and 4, so counter 0
    // next returns 1. Had the seventeenth name not been read past, its characters would land here.
    out.U32(0x04030201);
    CByteReader in(out.Data());
    Names().Load(in, 23);
    EXPECT_TRUE(in.AtEnd()) << "the seventeenth is skipped, the counters read";
    EXPECT_EQ(Names().GetCustomCount(), 16);
    EXPECT_EQ(Name(0, 126), u"c15");
    EXPECT_EQ(Names().NextRotatingIndex(0), 1u);
}

TEST_F(NamensregisterTest, BeforeVersion23ThereAreNoRotationCounters)
{
    CByteWriter out;
    WriteHopeList(out, 10);
    out.U8(9); // the next section's first byte
    CByteReader in(out.Data());
    // Version 22 ends after the list. The 9 must stay unread for whatever follows, and the
    // counters start at 0, so 2 gives 20.
    Names().Load(in, 22);
    EXPECT_EQ(in.Remaining(), 1u);
    EXPECT_EQ(Names().NextRotatingIndex(2), 20u);
    EXPECT_EQ(Name(2, 0), u"Hope");
    EXPECT_EQ(Names().GetListCapacity(), 10);
}

// A save may name a capacity far above its entries; the list keeps it, fills it and saves it as it came.
TEST_F(NamensregisterTest, ALargeSavedCapacityIsKeptAndFilledWithoutGrowing)
{
    CByteWriter out;
    WriteHopeList(out, 65535);
    // The four rotation counters. The length is given because the bytes themselves are zeros.
    out.Bytes("\0\0\0\0", 4);
    CByteReader in(out.Data());
    Names().Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(Names().GetListCapacity(), 65535);
    EXPECT_EQ(Saved(Names()), out.Data());
    // One entry is in use, so the new one gets number 1 and the capacity stays as it was.
    EXPECT_EQ(Names().AddName(2, u"Fortune"), 1);
    EXPECT_EQ(Names().GetListCapacity(), 65535) << "room was left, nothing grows";
    EXPECT_EQ(Names().GetNameCount(2), 2u);
    EXPECT_EQ(Name(2, 0), u"Hope");
    EXPECT_EQ(Name(2, 1), u"Fortune");
}

TEST_F(NamensregisterTest, LoadingRecountsTheUses)
{
    CCaptain* a = World::GetCaptain(World::AddCaptain());
    a->firstName = 5;
    a->familyName = 7;
    // An empty registry's save carries no names and no use counts, so the counts checked below can
    // only come from the captain in the world, recounted by Load.
    CNamensregister empty;
    const std::vector<std::uint8_t> saved = Saved(empty);
    CByteReader in(saved);
    Names().Load(in, 502);
    EXPECT_EQ(Names().GetFirstNameUses(5), 1);
    EXPECT_EQ(Names().GetFamilyNameUses(7), 1);
}

// A list count above the capacity, a count the section cannot hold, and a section cut anywhere are refused
// with the loader's exception, and the registry stays as it was.
TEST_F(NamensregisterTest, ADamagedSectionIsRefusedAndChangesNothing)
{
    Names().AddName(0, u"Anne");
    Names().AddName(2, u"Hope");
    const std::vector<std::uint8_t> before = Saved(Names());

    CNamensregister source;
    source.AddName(1, u"Bonny");
    source.AddName(2, u"Fortune");
    source.AddName(2, u"Grace");
    const std::vector<std::uint8_t> good = Saved(source);

    std::vector<std::vector<std::uint8_t>> hostile;
    // Tries every length from 0 to one byte short of the full 10 + 64 + 84 = 158, so the cut falls
    // inside each field once.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        hostile.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<std::uint8_t> countAboveCapacity = good;
    countAboveCapacity[2] = 1; // capacity 1, count 2
    countAboveCapacity[3] = 0;
    hostile.push_back(countAboveCapacity);
    std::vector<std::uint8_t> hugeCount = good;
    // Capacity and count both become 65535, which satisfies count <= capacity. The section is
    // refused because 65535 entries of 42 bytes are not there.
    hugeCount[2] = hugeCount[3] = hugeCount[4] = hugeCount[5] = 0xFF;
    hostile.push_back(hugeCount);
    std::vector<std::uint8_t> hugeCustom = good;
    // Custom names beyond sixteen are allowed but still have to be present, and 65535 of them are
    // not.
    hugeCustom[0] = hugeCustom[1] = 0xFF;
    hostile.push_back(hugeCustom);

    for (const std::vector<std::uint8_t>& bytes : hostile)
    {
        CByteReader in(bytes);
        try
        {
            Names().Load(in, 502);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        }
        catch (const CExeptInfo& e)
        {
            EXPECT_STREQ(e.GetSourceFile(), "Simulation\\Namensregister");
            EXPECT_STREQ(e.GetMessage(), "Namensregister");
        }
        // Checked after each attempt, so a load that fills some fields before it fails is caught
        // at the input that caused it.
        EXPECT_EQ(Saved(Names()), before);
    }
}
TEST_F(NamensregisterTest, DisplayNamesOfHouses)
{
    struct Case
    {
        std::uint16_t kind;
        std::string text;
    };
    // First name 4 is text 7064 and family name 9 is text 6250. The town house ignores both and
    // uses its index 0 as a town number, whose text is 6927.
    const Case cases[] = {
        {HAENDLER_KIND_PLAYER, "T5370(T7064(),T6250())"},
        {HAENDLER_KIND_TOWN_HOUSE, "T5371(T6927())"}, // kind bit 2 clear: the house's own index as a town
        {HAENDLER_KIND_NATION_HOUSE, "T5370(T7064(),T6250())"},
        {HAENDLER_KIND_PERSON_NAME, "T5370(T7064(),T6250())"},
    };
    for (const Case& c : cases)
    {
        // Makes the house number 0 again in each row, which the town house row relies on.
        World::Reset();
        CHaendler* h = World::GetHaendler(World::AddHaendler());
        h->kind = c.kind;
        h->firstName = 4;
        h->familyName = 9;
        std::u16string out;
        h->FormatDisplayName(out);
        EXPECT_EQ(out, U(c.text)) << c.kind;
    }
}

TEST_F(NamensregisterTest, AFoundedTownTakesItsNameIntoTheList)
{
    // Takes entry 0, so that the founded town's name has to get index 1.
    Names().AddName(2, u"Hope");
    CStadt founded;
    founded.situation = STADT_SITUATION_FOUNDED;
    founded.AssignFoundedName(u"Libertalia");
    EXPECT_EQ(founded.nameIndex, 1);
    EXPECT_EQ(Name(2, 1), u"Libertalia");
    // Without the founded situation the call changes nothing: the index stays 65535 and the list
    // still has two entries.
    CStadt fixed;
    fixed.AssignFoundedName(u"Nowhere");
    EXPECT_EQ(fixed.nameIndex, 65535);
    EXPECT_EQ(Names().GetListCount(), 2);
}
} // namespace
