#include "Haendler.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Captain.h"
#include "ExeptInfo.h"
#include "HaendlerStatistik.h"
#include "Konvoi.h"
#include "Nation.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "RecordBytes.h"
#include "Schiff.h"
#include "ScopedConnection.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "UPReport.h"
#include "World.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// 1.0 in 16.16 fixed point. Writing 40 * One - 1 gives the largest value that is still below 40,
// which is how the edges of thresholds are tested.
constexpr std::int32_t One = 65536;

// The cast cuts towards zero, so 27.5 is exact but 9.9 becomes raw 648806, slightly below 9.9.
// Expected values with a fraction go through this function too, so both sides are cut in the same
// way.
FixedPoint16 Rep(double v)
{
    return FixedPoint16::FromRaw(static_cast<std::int32_t>(v * 65536.0));
}

// Several tests use town 0 or 1 as a literal, which holds because SetUp empties World and the
// first town added gets index 0.
class HaendlerTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }

    CHaendler& AddTrader(std::uint16_t kind)
    {
        CHaendler* h = World::GetHaendler(World::AddHaendler());
        h->kind = kind;
        return *h;
    }
    // The town is allocated here and handed to World; the tests keep only a reference and never
    // delete it.
    CStadt& AddTown(std::uint8_t nation)
    {
        auto* town = new CStadt;
        town->nation = nation;
        World::AddStadt(town);
        return *town;
    }
    // Relations are stored once per direction, so both nations' entries are written. 1 means war
    // and 2 means peace; setting one side alone would leave the two nations disagreeing.
    static void SetWar(std::uint8_t a, std::uint8_t b, bool war)
    {
        World::GetNation(a)->relations[b] = war ? 1 : 2;
        World::GetNation(b)->relations[a] = war ? 1 : 2;
    }
};

// The rank is the highest level whose threshold the whole rank points reach.
TEST_F(HaendlerTest, RankThresholds)
{
    struct Case
    {
        std::int32_t raw;
        std::uint8_t rank;
    };
    // The pairs sit on both sides of a threshold: 40 * One - 656 is 39.99 and stays at rank 0, 40
    // * One is rank 1, and 80 * One - 1 is still rank 1. A rank function that rounded the points
    // up would fail on the cases one raw unit short.
    const Case cases[] = {{0, 0},         {40 * One - 656, 0}, // 39.99
                          {40 * One, 1},  {80 * One - 1, 1},   {130 * One, 3}, {2000 * One - 1, 7}, {3500 * One - 1, 8},
                          {3500 * One, 9}};
    CHaendler& h = AddTrader(5);
    for (const Case& c : cases)
    {
        h.rankPoints = FixedPoint16::FromRaw(c.raw);
        EXPECT_EQ(h.GetRank(), c.rank) << c.raw;
    }
}

TEST_F(HaendlerTest, RankPointsStopAt3500AndIgnoreNegativeAmounts)
{
    CHaendler& h = AddTrader(5);
    h.rankPoints = FixedPoint16::FromInt(3500);
    h.AddRankPoints(FixedPoint16::FromInt(10));
    EXPECT_EQ(h.rankPoints.Raw(), 3500 * One);
    EXPECT_EQ(h.GetRank(), 9);

    // 3499.5 + 2 would be 3501.5, so the sum is cut to 3500. This covers a sum that crosses the
    // limit, while the block above starts on it.
    h.rankPoints = FixedPoint16::FromRaw(3499 * One + One / 2);
    h.AddRankPoints(FixedPoint16::FromInt(2));
    EXPECT_EQ(h.rankPoints.Raw(), 3500 * One);

    // A negative amount is ignored instead of subtracted: the points stay at 3500 and do not
    // become 3495.
    h.AddRankPoints(FixedPoint16::FromInt(-5));
    EXPECT_EQ(h.rankPoints.Raw(), 3500 * One);
}

// A player's house that rises a rank is told so (message 21 with the new rank).
class RecordingNetGame : public NetGame
{
public:
    struct Message
    {
        std::uint8_t kind, trader;
        std::uint32_t third, w, v;
    };
    std::vector<Message> messages;
    std::vector<CommandRecord> commands;
    void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t third, std::uint32_t w,
                     std::uint32_t v) override
    {
        messages.push_back({kind, trader, third, w, v});
    }
    void EnqueueCommand(const CommandRecord& record) override { commands.push_back(record); }
};

TEST_F(HaendlerTest, RisingARankTellsThePlayer)
{
    RecordingNetGame net;
    // The registered object is a local of this test, so it has to be taken out again before the
    // function returns.
    SetNetGame(&net);
    CHaendler& player = AddTrader(HAENDLER_KIND_PLAYER);
    player.rankPoints = FixedPoint16::FromInt(39);
    // 39 + 0.5 is 39.5, whose whole part 39 is short of the 40 needed for rank 1, so no message
    // may appear yet. The second half point reaches 40 exactly.
    player.AddRankPoints(FixedPoint16::FromRaw(One / 2));
    EXPECT_TRUE(net.messages.empty());
    player.AddRankPoints(FixedPoint16::FromRaw(One / 2));
    // Unregistered before the ASSERT, because a failed ASSERT returns from the test at once and
    // would leave a pointer to the destroyed local.
    SetNetGame(nullptr);
    ASSERT_EQ(net.messages.size(), 1u);
    EXPECT_EQ(net.messages[0].kind, 21);
    EXPECT_EQ(net.messages[0].trader, player.ownIndex);
    EXPECT_EQ(net.messages[0].v, 1u);
}

// Drift moves only values above 40.0 or below 31.0.
TEST_F(HaendlerTest, ReputationDriftEdges)
{
    struct Case
    {
        std::int32_t before;
        std::int32_t after;
    };
    // The downward step is 6553 raw (about 0.1) and the upward step 3277 (about 0.05). So 40 * One
    // + 6554 ends at 40 * One + 1, and 0 ends at 3277. The exact values 40 and 31 do not move,
    // since both limits belong to the resting range.
    const Case cases[] = {{40 * One, 40 * One},        {40 * One + 6554, 40 * One + 1},
                          {31 * One, 31 * One},        {31 * One - 1, 31 * One - 1 + 3277},
                          {60 * One, 60 * One - 6553}, {0, 3277}};
    for (const Case& c : cases)
    {
        // A new house for each case, so money, counters and reputation changed by an earlier daily
        // update cannot affect the next.
        CHaendler& h = AddTrader(5);
        h.homeNation = 0;
        h.money = 50000; // not a case for the bankruptcy aid
        h.reputation[2] = FixedPoint16::FromRaw(c.before);
        h.DailyUpdate(1);
        EXPECT_EQ(h.reputation[2].Raw(), c.after) << c.before;
    }
}

// After a change a value stays within 0..60; a player's home nation never reads 20 or less.
TEST_F(HaendlerTest, ReputationClamp)
{
    // Nation 0 is put at peace with the other three, so their reaction to an attack on it is a
    // loss and not a reward.
    SetWar(0, 1, false);
    SetWar(0, 2, false);
    SetWar(0, 3, false);
    CHaendler& player = AddTrader(HAENDLER_KIND_PLAYER);
    player.homeNation = 0;
    player.reputation = {Rep(24), Rep(3), Rep(59.5), Rep(30)};
    // The victim's nation 0 takes 5.0 off: 24 becomes 19. The nations at peace with it take 2.5
    // off: 3 becomes 0.5 and 59.5 becomes 57. Only the first result needs correcting, because for
    // a player the home nation may not read 20 or less.
    player.UpdateReputationAfterAttack(CONVOY_PLAYER, 0, SCHIFF_FREGATTE, 0);
    EXPECT_EQ(player.reputation[0].Raw(), 21 * One); // 19.0 raised for the home nation
    EXPECT_EQ(player.reputation[1].Raw(), Rep(0.5).Raw());
    EXPECT_EQ(player.reputation[2].Raw(), Rep(57).Raw());

    CHaendler& house = AddTrader(5);
    house.homeNation = 0;
    // The same attack by a house that is not a player's. Home nation 0 stays at 19 with no lift to
    // 21, and nation 1 starts at 2, so that 2 - 2.5 falls below zero and has to be clamped.
    house.reputation = {Rep(24), Rep(2), Rep(59.5), Rep(30)};
    house.UpdateReputationAfterAttack(CONVOY_PLAYER, 0, SCHIFF_FREGATTE, 0);
    EXPECT_EQ(house.reputation[0].Raw(), 19 * One);
    EXPECT_EQ(house.reputation[1].Raw(), 0); // a computer house falls to 0
    // Set back to 59.5 so that the victory's gain would pass 60 and meets the upper limit.
    house.reputation[2] = Rep(59.5);
    house.UpdateReputationAfterVictory(CONVOY_UNIQUE_PIRATE, 4);
    EXPECT_EQ(house.reputation[2].Raw(), 60 * One);
    // The single count comes from the attack above, whose last argument was 0; the victory does
    // not add to it.
    EXPECT_EQ(house.attacksOnKind0, 1);
}

TEST_F(HaendlerTest, AttackOnACannonTowerChangesNothing)
{
    CHaendler& h = AddTrader(5);
    h.reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};
    // With a cannon tower as the victim, the house returns without touching reputation or the
    // attack counters, although the victim sails as a buccaneer under nation 1.
    h.UpdateReputationAfterAttack(CONVOY_BUCCANEER, 1, SCHIFF_KANONENTURM, 0);
    EXPECT_EQ(h.reputation[1].Raw(), 30 * One);
    EXPECT_EQ(h.attacksOnKind0 + h.attacksOnBuccaneers, 0);
}

// Letters of marque: a nation at war with the victim rewards its own letter; a nation at peace forgives the
// attack only when a letter from a nation not at war with it covers the victim.
TEST_F(HaendlerTest, LetterOfMarqueRules)
{
    SetWar(0, 3, true); // England and Spain at war
    SetWar(1, 3, false);
    SetWar(2, 3, false);
    SetWar(0, 1, false);
    SetWar(0, 2, true);
    SetWar(1, 2, false);
    CHaendler& h = AddTrader(5);
    h.reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};

    // Nations run from 0 to 3, so an issuer of 4 is refused.
    EXPECT_FALSE(h.BuyLetterOfMarque(4, 3, 100));
    h.money = 1000;
    // The first argument is the nation that issues the letter, the second the nation it is aimed
    // at. The price is taken from the money: 1000 - 100 leaves 900.
    ASSERT_TRUE(h.BuyLetterOfMarque(0, 3, 100));
    EXPECT_EQ(h.money, 900);
    EXPECT_FALSE(h.BuyLetterOfMarque(0, 3, 100)) << "a letter already held";
    EXPECT_TRUE(h.HasLetterOfMarque(0, 3));
    // A letter works in one direction: England's letter against Spain is not Spain's letter
    // against England.
    EXPECT_FALSE(h.HasLetterOfMarque(3, 0));
    EXPECT_FALSE(h.HasLetterOfMarque(0, 4));

    // One attack on a Spanish ship takes the four nations down four different paths from the same
    // 30: Spain -5, England +1, France unchanged, Holland -2.5.
    h.UpdateReputationAfterAttack(CONVOY_PLAYER, 3, SCHIFF_FREGATTE, 0);
    EXPECT_EQ(h.reputation[3].Raw(), 25 * One); // the victim
    EXPECT_EQ(h.reputation[0].Raw(), 31 * One); // at war, its own letter
    EXPECT_EQ(h.reputation[1].Raw(), 30 * One); // at peace with Spain, England's letter and not at war with England
    EXPECT_EQ(h.reputation[2].Raw(), Rep(27.5).Raw()); // at peace, but at war with England: the letter does not count

    CHaendler& poor = AddTrader(5);
    // 9.9 is just under the 10 that a letter requires. The price is 0, so lack of money cannot be
    // the reason for the refusal.
    poor.reputation = {Rep(9.9), Rep(30), Rep(30), Rep(30)};
    EXPECT_FALSE(poor.BuyLetterOfMarque(0, 3, 0));
}

TEST_F(HaendlerTest, ReviewRevokesLettersOfLowReputationAndOfPeace)
{
    // England's letters are tested with one war and one peace. France is at war with Spain, so its
    // letter can be lost only through the low reputation.
    SetWar(0, 3, true);
    SetWar(0, 2, false);
    SetWar(1, 3, true);
    CHaendler& player = AddTrader(HAENDLER_KIND_PLAYER);
    player.reputation = {Rep(30), Rep(9), Rep(30), Rep(30)};
    // The index is the issuing nation and each bit a target nation. Nation 0 starts with bits 2
    // and 3 (value 12) and should keep only bit 3 (value 8); nation 1 starts with bit 3 and should
    // end with 0.
    player.lettersOfMarque = {static_cast<std::uint8_t>((1 << 3) | (1 << 2)), 1 << 3, 0, 0};
    player.ReviewLettersOfMarque();
    EXPECT_EQ(player.lettersOfMarque[0], 1 << 3); // peace with Holland ends that letter
    EXPECT_EQ(player.lettersOfMarque[1], 0);      // reputation below 10 ends all of France's
}

// The trading-post right limit is 0: a paid purchase is refused with 4, a free grant succeeds.
TEST_F(HaendlerTest, KontorRightRules)
{
    AddTown(0);
    AddTown(0);
    CHaendler& h = AddTrader(HAENDLER_KIND_PLAYER);
    // Plenty of money and the highest reputation with each nation, so that neither can cause the
    // refusals below.
    h.money = 1000000;
    h.reputation = {Rep(60), Rep(60), Rep(60), Rep(60)};
    // 255 is the answer for a town that does not exist; only towns 0 and 1 were added.
    EXPECT_EQ(h.CheckKontorRight(5), 255);
    EXPECT_EQ(h.CheckKontorRight(0), 4);
    // A refused purchase must change nothing: the money stays whole and no right is recorded.
    EXPECT_FALSE(h.BuyKontorRight(0, 5000));
    EXPECT_EQ(h.money, 1000000);
    EXPECT_FALSE(h.HasKontorIn(0));
    // A price of 0 makes this a grant, which passes the limit that stopped the paid purchase.
    EXPECT_TRUE(h.BuyKontorRight(1, 0));
    EXPECT_TRUE(h.HasKontorIn(1));
    // 3 reports that the house already holds this right, and here it takes precedence over the
    // limit's 4.
    EXPECT_EQ(h.CheckKontorRight(1), 3);
    EXPECT_FALSE(h.BuyKontorRight(9, 0));
    EXPECT_EQ(h.CountKontorRights(), 1u);
    // The home town's right is not counted once a second right is held.
    h.BuyKontorRight(0, 0);
    EXPECT_EQ(h.CountKontorRights(), 2u);
    // Two rights are held, for towns 0 and 1. Making town 1 the home town takes its right out of
    // the count, so 2 becomes 1.
    h.homeTown = 1;
    EXPECT_EQ(h.CountKontorRights(), 1u);
}

// Selling into a shipyard that already offers the type removes the ship from the world; otherwise the shipyard
// offers it.
TEST_F(HaendlerTest, SellShipIntoAShipyard)
{
    CStadt& town = AddTown(0);
    CHaendler& h = AddTrader(HAENDLER_KIND_PLAYER);
    // Owner 255 means the ship belongs to no house. AddSchiff puts it in the town's ordinary ship
    // list, from which it is moved by hand.
    const std::uint16_t offered = World::AddSchiff(0, 255, SCHIFF_FREGATTE);
    // Move the town's ship into its shipyard list.
    town.firstShip = World::GetSchiff(offered)->next;
    // The link has to be cut after it was copied to the town above. Left in place, the shipyard
    // list would run on into the town's ordinary ships; cut earlier, the rest of that list would
    // be lost.
    World::GetSchiff(offered)->next = 65535;
    town.firstShipyardShip = offered;

    const std::uint16_t same = World::AddSchiff(0, static_cast<std::uint8_t>(h.ownIndex), SCHIFF_FREGATTE);
    const std::uint16_t other = World::AddSchiff(0, static_cast<std::uint8_t>(h.ownIndex), SCHIFF_BRIGG);

    // The shipyard already offers a Fregatte, so the sold one vanishes: its slot is marked
    // SCHIFF_NONE and the shipyard list still starts with the old offer. The house is left with
    // the Brigg as its first ship.
    ASSERT_TRUE(h.SellShip(0, same, 7000));
    EXPECT_EQ(h.money, 7000);
    EXPECT_EQ(World::GetSchiff(same)->type, SCHIFF_NONE);
    EXPECT_EQ(town.firstShipyardShip, offered);
    EXPECT_EQ(h.firstShip, other);

    // No Brigg is on offer, so this one goes to the front of the shipyard list, links to the older
    // offer and loses its owner. Both the house's and the town's ordinary lists are then empty,
    // which 65535 marks.
    ASSERT_TRUE(h.SellShip(0, other, 3000));
    EXPECT_EQ(h.money, 10000);
    EXPECT_EQ(town.firstShipyardShip, other);
    EXPECT_EQ(World::GetSchiff(other)->next, offered);
    EXPECT_EQ(World::GetSchiff(other)->owner, 255);
    EXPECT_EQ(h.firstShip, 65535);
    EXPECT_EQ(town.firstShip, 65535);

    EXPECT_FALSE(h.SellShip(1, offered, 1)) << "no such town";
}

// The record by offset: 114 bytes plus two per town, the statistics behind their marker.
RecordBytes TraderRecord(std::uint8_t n)
{
    // Fixed parts and town parts alternate: 95 bytes, n bytes, 14 bytes, n bytes, 5 bytes. That is
    // why offsets grow by n after the first town part and by 2n after the second. With three towns
    // the second part starts at 112 and the record has 120 bytes.
    RecordBytes r(114 + 2 * n);
    r.U32(0, static_cast<std::uint32_t>(-1234)).U16(4, 5).U16(6, 10).U16(8, 11).U16(10, 12);
    r.U8(12, 2).U8(13, 1).U16(14, 99);
    for (int i = 0; i < 7; ++i)
        r.U8(16 + i, 0x70 + i);
    r.U8(23, 1).U16(24, 3).U16(26, 0).U32(28, 130 * One + 5);
    r.U32(32, 0x5).U32(36, 0x80000000u).U32(40, 0x7).U32(44, 0x1);
    r.U8(48, 0x8).U8(49, 0).U8(50, 0x1).U8(51, 0);
    // The byte 255 at offset 52 is the home town's "none", which the loader widens to 65535 in
    // memory.
    r.U8(52, 255).U32(53, 0x5).U16(57, 10).U16(59, 4).U32(61, 0x3);
    // Five attack counters with the values 20 to 24 at offsets 65 to 73. The fifth, 24 at offset
    // 73, is the one older saves lack.
    for (int i = 0; i < 5; ++i)
        r.U16(65 + 2 * i, 20 + i);
    r.U8(75, 6).U8(76, 7).U8(77, 8).U8(78, 9);
    for (int i = 0; i < 4; ++i)
        r.U32(79 + 4 * i, (30 + i) * One);
    for (int t = 0; t < n; ++t)
        r.U8(95 + t, 0x40 + t);
    r.U32(95 + n, 0x2).U32(99 + n, 0);
    r.U16(103 + n, 65535).U32(105 + n, 293401600);
    for (int t = 0; t < n; ++t)
        r.U8(109 + n + t, 3 * t);
    // The last byte is the statistics marker. 0 means that no block follows, so the record ends
    // here.
    r.U8(109 + 2 * n, 1).U8(110 + 2 * n, 2).U8(111 + 2 * n, 40).U8(112 + 2 * n, 5).U8(113 + 2 * n, 0);
    return r;
}

TEST_F(HaendlerTest, SaveRoundTripWithoutTownsAndWithSeveral)
{
    // Zero towns checks that both town parts may be empty and that the fixed parts then follow
    // each other directly.
    for (std::uint8_t n : {0, 3})
    {
        const RecordBytes record = TraderRecord(n);
        CHaendler h;
        CByteReader in(record.Bytes());
        h.Load(in, 502, n);
        // The loader must use up exactly the bytes of the record; a field read too wide or left
        // out would show here.
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(h.homeTown, 65535) << "255 comes back as none";
        EXPECT_EQ(h.money, -1234);
        EXPECT_EQ(h.attacksOnKind2, 24);
        EXPECT_EQ(h.GetStatistics(), nullptr);
        EXPECT_EQ(h.lastLink, 65535);
        EXPECT_EQ(h.GetSaveSize(n), 114u + 2 * n);
        CByteWriter out;
        h.Save(out, n);
        // Comparing the whole output also covers the fields that are not checked one by one above,
        // since a lost or swapped value changes the bytes.
        EXPECT_EQ(out.Data(), record.Bytes()) << int(n);
    }
}

TEST_F(HaendlerTest, StatisticsTravelBehindTheirMarker)
{
    CHaendler h;
    h.CreateStatistics();
    h.GetStatistics()->Reset(3);
    h.GetStatistics()->score = 777;
    h.GetStatistics()->sailorPool[2] = 17;
    h.GetStatistics()->goalFlag = true;
    // 114 fixed bytes, two for each of three towns, and a statistics block of 744 bytes: 864 in
    // all.
    EXPECT_EQ(h.GetSaveSize(3), 114u + 6 + 744);
    CByteWriter out;
    h.Save(out, 3);
    ASSERT_EQ(out.Size(), 114u + 6 + 744);
    // The marker is the last byte before the block, at 113 + 2 * 3 = 119. 0x55 announces that
    // statistics follow.
    EXPECT_EQ(out.Data()[113 + 6], 0x55);

    CHaendler loaded;
    CByteReader in(out.Data());
    loaded.Load(in, 502, 3);
    ASSERT_NE(loaded.GetStatistics(), nullptr);
    EXPECT_EQ(loaded.GetStatistics()->score, 777);
    EXPECT_EQ(loaded.GetStatistics()->sailorPool[2], 17);
    // The save holds pools for three towns only. Slot 40 lies beyond them and has to read as a
    // full pool of 250 after loading.
    EXPECT_EQ(loaded.GetStatistics()->sailorPool[40], 250);
    EXPECT_TRUE(loaded.GetStatistics()->goalFlag);
    CByteWriter again;
    loaded.Save(again, 3);
    EXPECT_EQ(again.Data(), out.Data());

    // A zero marker frees a block the house had.
    CByteWriter plain;
    // A house without statistics writes a zero marker, so its record can be used to test loading
    // over a house that has a block.
    CHaendler().Save(plain, 3);
    CByteReader plainIn(plain.Data());
    loaded.Load(plainIn, 502, 3);
    EXPECT_EQ(loaded.GetStatistics(), nullptr);
}

// Before version 107 the per-town parts cover 64 towns, the day counters in four bytes each; before 502 the
// fifth attack counter is missing.
TEST_F(HaendlerTest, Version105ReadsSixtyFourTowns)
{
    const std::uint8_t n = 3;
    // Built for zero towns, so its town parts are empty and the fixed parts can be cut out at
    // constant offsets. The old town parts of 64 entries are put in by hand.
    const RecordBytes current = TraderRecord(0);
    std::vector<std::uint8_t> bytes(current.Bytes().begin(), current.Bytes().begin() + 73);
    // Continues at offset 75 and so leaves out the two bytes of the fifth counter at 73, which
    // this version did not have.
    bytes.insert(bytes.end(), current.Bytes().begin() + 75, current.Bytes().begin() + 95);
    for (int t = 0; t < 64; ++t)
        bytes.push_back(static_cast<std::uint8_t>(t));
    const std::vector<std::uint8_t> middle(current.Bytes().begin() + 95, current.Bytes().begin() + 109);
    bytes.insert(bytes.end(), middle.begin(), middle.end());
    for (int t = 0; t < 64; ++t)
    {
        // Only the low part of each word carries the day count; 0xABCD in the upper half is filler
        // that must not reach the result. Bytes are written lowest first. The remainder by 21
        // makes slot 20 hold 20 and slot 21 hold 0.
        const std::uint32_t word = 0xABCD0000u | (t % 21);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    }
    bytes.insert(bytes.end(), {1, 2, 40, 5, 0});

    CHaendler h;
    CByteReader in(bytes);
    // Three towns are passed, yet the loader must still take 64 entries from each town part, or
    // AtEnd fails and later fields shift.
    h.Load(in, 105, n);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(h.attacksOnKind2, 0);
    // This value follows the missing counter directly, so reading 6 proves that the loader did not
    // skip two bytes for it.
    EXPECT_EQ(h.firstName, 6);
    // Slots beyond the three towns are filled from the file as well.
    EXPECT_EQ(h.townBytes[63], 63);
    EXPECT_EQ(h.daysSinceVisit[20], 20);
    EXPECT_EQ(h.daysSinceVisit[21], 0);
    EXPECT_EQ(h.buildingPoints, 5);
}

// Damaged saves are refused with the loader's exception and the house keeps what it had.
TEST_F(HaendlerTest, TruncatedAndOversizedRecordsAreRefused)
{
    const RecordBytes record = TraderRecord(3);
    std::vector<std::uint8_t> shortBytes = record.Bytes();
    shortBytes.pop_back();
    CHaendler h;
    // A value that differs from the -1234 in the record. If the loader wrote into the house before
    // finding the damage, the money would no longer be 55.
    h.money = 55;
    CByteReader in(shortBytes);
    EXPECT_THROW(h.Load(in, 502, 3), CExeptInfo);
    EXPECT_EQ(h.money, 55);

    CByteReader again(record.Bytes());
    // The record is complete here; the town count of 65 alone, one above the 64 a save can cover,
    // causes the refusal.
    EXPECT_THROW(h.Load(again, 502, 65), CExeptInfo);
    EXPECT_EQ(h.money, 55);

    std::vector<std::uint8_t> marked = record.Bytes();
    marked.back() = 0x55; // a statistics block that is not there
    CByteReader markedIn(marked);
    EXPECT_THROW(h.Load(markedIn, 502, 3), CExeptInfo);
    EXPECT_EQ(h.money, 55);
}
} // namespace

namespace
{
class HaendlerWorldTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

TEST_F(HaendlerWorldTest, ClaimReportCreditsTheHouse)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->kind = 5;
    // Claiming report 5 has three effects: bit 5 is set in the house, the world's record names the
    // house as the claimant, and 20 rank points are added.
    h->ClaimReport(5);
    EXPECT_EQ(h->reportBits, 1u << 5);
    EXPECT_EQ(World::GetUPReportRecord(5)->trader, h->ownIndex);
    EXPECT_EQ(h->rankPoints.Raw(), 20 * 65536);
    // A number of 20 is not accepted, so the bits keep their earlier value.
    h->ClaimReport(20);
    EXPECT_EQ(h->reportBits, 1u << 5);
}

// Money and its bookings come from packets and files: past the ends of 32 bits they wrap as every peer's do.
TEST_F(HaendlerWorldTest, MoneyAndBookingsWrapAtTheEndsOf32Bits)
{
    World::AddStadt(new CStadt);
    constexpr std::int32_t Max = 2147483647;
    // Written as -Max - 1 because the positive literal 2147483648 does not fit into 32 bits.
    constexpr std::int32_t Min = -Max - 1;
    struct Case
    {
        const char* what;
        std::function<void(CHaendler&)> act;
        std::int32_t money, moneyAfter;
        int counter;
        std::int32_t booked, bookedAfter;
    };
    // Both the money and the counter are placed close to an end. In the sale, Max - 5 + 10 passes
    // the top by 5 and lands on Min + 4, while the booking Max + 10 lands on Min + 9. In the last
    // case -1 + Min passes the bottom by one and becomes Max. Plain signed addition would be
    // undefined behaviour here, so a correct result depends on wrapping arithmetic in the house.
    const Case cases[] = {
        {"sale", [](CHaendler& h) { h.EarnFromSale(0, 0, 10, 1, true); }, Max - 5, Min + 4,
         CHaendlerStatistik::TradeBIncome, Max, Min + 9},
        {"purchase", [](CHaendler& h) { h.PayForPurchase(0, 0, 10, 1, false); }, Min + 5, Max - 4,
         CHaendlerStatistik::TradeAExpense, Max, Min + 9},
        {"repair", [](CHaendler& h) { h.PayRepair(10); }, Min + 3, Max - 6, CHaendlerStatistik::ShipBooking,
         Min + 2, Max - 7},
        {"plunder", [](CHaendler& h) { h.AddPlunder(100); }, Max, Min + 99, CHaendlerStatistik::PlunderBooking,
         Max - 1, Min + 98},
        {"reward", [](CHaendler& h) { h.BookReward(5); }, 7, 7, CHaendlerStatistik::RewardBooking, Max, Min + 4},
        {"the lowest booking", [](CHaendler& h) { h.BookShipTrade(Min); }, 0, 0,
         CHaendlerStatistik::ShipBooking, -1, Max},
    };
    for (const Case& c : cases)
    {
        CHaendler& h = *World::GetHaendler(World::AddHaendler());
        h.CreateStatistics();
        h.money = c.money;
        // CounterAt returns a reference, so the starting value can be placed directly before the
        // action runs.
        h.GetStatistics()->CounterAt(c.counter) = c.booked;
        c.act(h);
        EXPECT_EQ(h.money, c.moneyAfter) << c.what;
        EXPECT_EQ(h.GetStatistics()->CounterAt(c.counter), c.bookedAfter) << c.what;
    }
}

TEST_F(HaendlerWorldTest, FindKontorNeedsTheRightAndThePost)
{
    auto* town = new CStadt;
    World::AddStadt(town);
    const std::uint16_t a = World::AddHaendler();
    const std::uint16_t b = World::AddHaendler();
    CHaendler* h = World::GetHaendler(a);
    World::GetHaendler(b)->kind = 5;
    h->kind = 5;
    // The other house's post is created first in the same town. A search that took the first post
    // it met, without checking the owner, would return the wrong index.
    World::AddKontor(b, 0);
    const std::uint16_t own = World::AddKontor(a, 0);
    // The post already exists, so the missing right alone hides it; setting the right below makes
    // the same post visible.
    EXPECT_EQ(h->FindKontor(0), 65535) << "no right";
    h->SetKontorRight(0);
    EXPECT_EQ(h->FindKontor(0), own);
    EXPECT_EQ(h->FindKontor(1), 65535);
}

// The daily refill of the sailor pools: a pool above the town's sailors is full again; otherwise it grows by
// (mood class + 10) x population / 500, or by half the sailors and five when that is more than the sailors.
TEST_F(HaendlerWorldTest, DailySailorPoolRefill)
{
    struct Case
    {
        std::uint8_t pool;
        std::uint16_t sailors, population;
        std::uint8_t moodLevel;
        std::uint8_t after;
    };
    // Case 2: (4 + 10) x 1000 / 500 = 28, and 10 + 28 = 38. Case 3: 15 x 5000 / 500 = 150 exceeds
    // the 20 sailors, so the gain is 20 / 2 + 5 = 15, giving 25. Case 4 gains 127 + 5 = 132 and is
    // cut at 250. The last two show that a town without sailors leaves the pool unchanged, even at
    // 245.
    const Case cases[] = {{100, 50, 1000, 4, 250},  {10, 50, 1000, 4, 38},  {10, 20, 5000, 5, 25},
                          {240, 255, 9000, 6, 250}, {245, 0, 1000, 4, 245}, {0, 0, 0, 4, 0}};
    for (const Case& c : cases)
    {
        // Reset inside the loop, so that the one town and the one house have index 0 in each case.
        World::Reset();
        auto* town = new CStadt;
        town->sailors = c.sailors;
        town->population = c.population;
        town->moodLevel = c.moodLevel;
        World::AddStadt(town);
        CHaendler* h = World::GetHaendler(World::AddHaendler());
        h->CreateStatistics();
        h->GetStatistics()->sailorPool[0] = c.pool;
        h->RefillSailorPools();
        EXPECT_EQ(h->GetStatistics()->sailorPool[0], c.after) << int(c.pool) << " " << c.sailors;
    }
}

TEST_F(HaendlerWorldTest, HireableSailorsAndThePool)
{
    auto* town = new CStadt;
    town->nation = 1;
    World::AddStadt(town);
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    // Without a statistics block there is no pool to consult, and 250 serves as the limit: 300 is
    // cut to 250, 30 passes unchanged.
    EXPECT_EQ(h->GetHireableSailors(0, 300), 250) << "without statistics";
    EXPECT_EQ(h->GetHireableSailors(0, 30), 30);
    h->CreateStatistics();
    h->GetStatistics()->sailorPool[0] = 40;
    // Index 1 matches the town's nation, since it is that nation's opinion that decides how many
    // sailors can be hired.
    h->reputation[1] = FixedPoint16::FromInt(45); // level 3
    EXPECT_EQ(h->GetHireableSailors(0, 50), 30);
    // The pool ends at 18, which is the 30 that could be hired less the 12 taken; 40 - 12 would
    // have been 28.
    h->ConsumeSailorPool(0, 12, 50);
    EXPECT_EQ(h->GetStatistics()->sailorPool[0], 18);
    // Taking more than the pool holds stops at 0. The pool is a small counter, and a wrap below
    // zero would make it look nearly full.
    h->ConsumeSailorPool(0, 100, 50);
    EXPECT_EQ(h->GetStatistics()->sailorPool[0], 0);
}

TEST_F(HaendlerWorldTest, AssetsCountMoneyAndShips)
{
    auto* town = new CStadt;
    World::AddStadt(town);
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->kind = 5;
    h->money = 5000;
    World::AddSchiff(0, static_cast<std::uint8_t>(h->ownIndex), SCHIFF_GALEONE);
    World::AddSchiff(0, static_cast<std::uint8_t>(h->ownIndex), SCHIFF_PINASSE);
    h->RecalculateAssets();
    // The money, a Galeone at 180000 and a Pinasse at 10000 make 195000.
    EXPECT_EQ(h->assets, 5000 + 180000 + 10000);
}

TEST_F(HaendlerWorldTest, BuyShipFromTheShipyard)
{
    CStadt* town = new CStadt;
    World::AddStadt(town);
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    const std::uint16_t ship = World::AddSchiff(0, 255, SCHIFF_LINIENSCHIFF);
    // The new ship heads the town's ordinary list. Its successor is saved as the new head before
    // the ship's own link is cut and the ship is put on offer.
    town->firstShip = World::GetSchiff(ship)->next;
    World::GetSchiff(ship)->next = 65535;
    town->firstShipyardShip = ship;

    h->money = 100;
    EXPECT_FALSE(h->BuyShip(0, ship, 1000)) << "not enough money";
    h->money = 5000;
    // A purchase moves the ship from the shipyard list to the town's ordinary list and to the
    // house's own list, so three list heads and the owner change together.
    ASSERT_TRUE(h->BuyShip(0, ship, 1000));
    EXPECT_EQ(h->money, 4000);
    EXPECT_EQ(town->firstShipyardShip, 65535);
    EXPECT_EQ(town->firstShip, ship);
    EXPECT_EQ(h->firstShip, ship);
    EXPECT_EQ(World::GetSchiff(ship)->owner, h->ownIndex);
    // A Linienschiff is worth 14 ship points, and the same amount is added to the rank points.
    EXPECT_EQ(h->rankPoints.Raw(), 14 * 65536);
    EXPECT_EQ(h->shipPoints, 14);
    // The price of 1 is affordable, so the refusal comes from the ship no longer being in the
    // shipyard list.
    EXPECT_FALSE(h->BuyShip(0, ship, 1)) << "no longer offered";
}

TEST_F(HaendlerWorldTest, ShipPointsStopAtOneHundred)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->shipPoints = 95;
    // 95 + 14 would be 109, so only 5 points fit under the limit of 100. The rank rises by those 5
    // and not by 14, and the next call adds nothing.
    h->AddShipPoints(14);
    EXPECT_EQ(h->shipPoints, 100);
    EXPECT_EQ(h->rankPoints.Raw(), 5 * 65536);
    h->AddShipPoints(14);
    EXPECT_EQ(h->rankPoints.Raw(), 5 * 65536);
    // Thirty calls against a limit of 25: each counted point brings 4 rank points, so 25 x 4 = 100
    // are added and the last five calls have no effect.
    for (int i = 0; i < 30; ++i)
        h->AddBuildingPoints();
    EXPECT_EQ(h->buildingPoints, 25);
    EXPECT_EQ(h->rankPoints.Raw(), (5 + 100) * 65536);
}
} // namespace

namespace
{
class HaendlerTownsTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override
    {
        // A test here registers a local net game and does not remove it itself. By now that local
        // is gone, so the pointer is cleared before anything else can use it.
        SetNetGame(nullptr);
        World::Reset();
    }
    // The town's index is the order of the calls, which the tests use as literal numbers.
    static CStadt& Town(std::uint8_t nation, std::int16_t x, std::int16_t y)
    {
        auto* town = new CStadt;
        town->nation = nation;
        town->PlaceAt(x, y);
        World::AddStadt(town);
        return *town;
    }
};

// A new house knows its start town and the four nearest towns of that town's nation; the small random part of
// the key (below 4096) cannot reorder towns this far apart.
TEST_F(HaendlerTownsTest, InitKnowsTheStartTownAndItsFourNearest)
{
    Town(1, 1000, 1000);               // 0: start
    Town(1, 1000 + 500, 1000);         // 1
    Town(1, 1000, 1000 + 700);         // 2
    Town(2, 1010, 1000);               // 3: another nation
    Town(1, 1000 - 900, 1000);         // 4
    Town(1, 1000, 1000 - 1100);        // 5
    Town(1, 1000 + 1300, 1000);        // 6: fifth nearest
    Town(1, 1000 + 2000, 1000 + 2000); // 7
    CHaendler* player = World::GetHaendler(World::AddHaendler());
    player->homeNation = 1;
    player->Init(1, 0, 12345);
    // Bits 0, 1, 2, 4 and 5. Town 3 is closest of all at distance 10 but belongs to another
    // nation, and town 6 at 1300 comes after the four at 500, 700, 900 and 1100.
    EXPECT_EQ(player->knownTowns, 0b110111u);
    for (std::uint8_t t : {0, 1, 2, 4, 5})
    {
        EXPECT_TRUE(World::GetStadt(t)->situation & STADT_SITUATION_KNOWN) << int(t);
        EXPECT_TRUE(player->HasVisited(t)) << int(t);
    }
    EXPECT_FALSE(World::GetStadt(6)->situation & STADT_SITUATION_KNOWN);
    EXPECT_FALSE(player->HasVisited(6));
    // The home nation starts at 60 and another nation at 35.
    EXPECT_EQ(player->GetReputation(1), 60);
    EXPECT_EQ(player->GetReputation(0), 35);
    EXPECT_EQ(player->startTown, 0);

    CHaendler* house = World::GetHaendler(World::AddHaendler());
    house->kind = HAENDLER_KIND_KEEPS_HOME_REPUTATION;
    house->Init(3, 0, 1);
    EXPECT_EQ(house->GetReputation(3), 60);
    EXPECT_EQ(house->visitedTowns, 0u) << "only players' houses visit at start";
}

TEST_F(HaendlerTownsTest, TownMasksIgnoreTownsThatDoNotExist)
{
    Town(0, 100, 100);
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->MarkTownKnown(0);
    // Only town 0 exists, so this call and the one for town 5 must leave the masks unchanged.
    h->MarkTownKnown(1);
    h->SetKontorRight(5);
    EXPECT_EQ(h->knownTowns, 1u);
    EXPECT_EQ(h->kontorRights, 0u);
    EXPECT_FALSE(h->KnowsTown(1));
    // The queries answer differently for a missing town: it is not known, but it counts as
    // visited, and its days since the last visit read 0.
    EXPECT_TRUE(h->HasVisited(1)) << "an invalid town counts as visited";
    EXPECT_FALSE(h->HasVisited(0));
    // 255 stands for a town the house has never entered. EnterTown sets the count to 0 and also
    // raises bit 2 of the event flags.
    EXPECT_EQ(h->GetDaysSinceVisit(0), 255);
    h->EnterTown(0);
    EXPECT_EQ(h->GetDaysSinceVisit(0), 0);
    EXPECT_EQ(h->eventFlags & 0x4, 0x4u);
    EXPECT_EQ(h->GetDaysSinceVisit(1), 0);
}

// Only a founded town can become a home town, only once, and the local player's is announced.
TEST_F(HaendlerTownsTest, SetHomeTown)
{
    RecordingNetGame net;
    SetNetGame(&net);
    CStadt& plain = Town(0, 100, 100);
    CStadt& founded = Town(0, 200, 100);
    founded.situation = STADT_SITUATION_FOUNDED;
    (void)plain;
    const std::uint16_t index = World::AddHaendler();
    net.SetLocalTraderIndex(index);
    CHaendler* h = World::GetHaendler(index);
    std::vector<std::uint8_t> heard;
    // The handler writes to a local vector. The connection is declared after that vector, so it is
    // destroyed first even if an ASSERT leaves the test early.
    SigC::ScopedConnection c = World::Signals().homeTownSet.connect([&](std::uint8_t t) { heard.push_back(t); });
    // Town 0 is not founded, so the house keeps 255, its value for no home town.
    h->SetHomeTown(0);
    EXPECT_EQ(h->homeTown, 255);
    h->SetHomeTown(1);
    EXPECT_EQ(h->homeTown, 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], 1);
    // Makes sure the town still counts as founded, so that the second call can be refused only
    // because a home town is already set.
    founded.situation |= STADT_SITUATION_FOUNDED;
    h->SetHomeTown(1);
    EXPECT_EQ(heard.size(), 1u) << "already set";
    c.disconnect();
}

TEST_F(HaendlerTownsTest, ConvoyListHoldsTheFirstTen)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->CreateStatistics();
    std::vector<std::uint16_t> made;
    // Twelve convoys for a list of ten. As the newest comes first, slot 0 holds made[11] and slot
    // 9 holds made[2]; the two oldest are left out.
    for (int i = 0; i < 12; ++i)
        made.push_back(World::AddKonvoi(100, 100, 255, static_cast<std::uint8_t>(h->ownIndex), 65535, CONVOY_CLONE));
    h->RebuildConvoyList();
    // Each new convoy heads the owner's chain.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(h->GetStatistics()->convoyList[i], made[11 - i]) << i;
    EXPECT_FALSE(h->MayAddConvoy()) << "rank 0 keeps one convoy";
    // With twelve convoys held, the same house is over the limit of 1 at rank 0 but under the
    // limit of 20 at rank 9.
    h->rankPoints = FixedPoint16::FromInt(3500);
    EXPECT_TRUE(h->MayAddConvoy()) << "rank 9 keeps twenty";
}

TEST_F(HaendlerTownsTest, SetStyleAndRollRankAmount)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    EXPECT_EQ(h->SetStyle(7, 1), 2u);
    EXPECT_EQ(h->styleValue, 1);
    EXPECT_EQ(h->styleFlag, 1);
    h->SetStyle(2, 0);
    EXPECT_EQ(h->styleFlag, 0);

    // The amount is fixed for 256 ticks: the private generator is seeded from the tick's high byte.
    World::SetGameTime(0x12340);
    // Repeats the house's private generator with the same seed, so the expected amount is computed
    // and not written down. The result is a whole number of thousands from 5000 to 24000.
    SimRandom reference;
    reference.Seed(0x2301); // (0x12340 AND 0xFF00) OR 1
    const std::uint32_t expected = (5 + reference.Next() % 20) * 1000;
    EXPECT_EQ(h->RollRankAmount(), expected);
    // 0x12340 and 0x123FF differ only in the low byte, which the mask removes. Both give the seed
    // 0x2301 and therefore the same amount.
    World::SetGameTime(0x123FF);
    EXPECT_EQ(h->RollRankAmount(), expected);
}
} // namespace

namespace
{
TEST(HaendlerStatistikTest, WeeklyProjectionAndCopies)
{
    CHaendlerStatistik s;
    // The slots work in pairs: the running value at 3 is projected into 2 and the one at 36 into
    // 35. Slots 21 and 30 are copied to 20 and 29 without scaling.
    s.CounterAt(3) = 100;
    s.CounterAt(36) = -50;
    s.CounterAt(21) = 9;
    s.CounterAt(30) = 4;
    // The projection is value x 7 / day. On day 1, 100 gives 700 and -50 gives -350.
    s.WeeklyProjection(1);
    EXPECT_EQ(s.CounterAt(2), 700);
    EXPECT_EQ(s.CounterAt(35), -350);
    EXPECT_EQ(s.CounterAt(20), 9);
    EXPECT_EQ(s.CounterAt(29), 4);
    // 700 / 3 is 233 and -350 / 3 is -116, so the division cuts towards zero for negative values
    // too.
    s.WeeklyProjection(3);
    EXPECT_EQ(s.CounterAt(2), 233);
    EXPECT_EQ(s.CounterAt(35), -116);
    // A marker value, so that the check below can tell an untouched slot from one that was written
    // again.
    s.CounterAt(2) = 1;
    s.WeeklyProjection(0);
    EXPECT_EQ(s.CounterAt(2), 1) << "day 0 belongs to the trading posts";
}

TEST(HaendlerStatistikTest, SaveSizeFollowsTheTownCount)
{
    CHaendlerStatistik s;
    // The two sizes differ by 2013 bytes for 61 towns, which is 33 bytes a town on top of 645
    // fixed bytes: 645 + 3 x 33 = 744.
    EXPECT_EQ(s.GetSaveSize(3), 744u);
    EXPECT_EQ(s.GetSaveSize(64), 2757u);
    for (std::uint8_t n : {0, 3, 64})
    {
        CByteWriter out;
        s.Save(out, n);
        EXPECT_EQ(out.Size(), s.GetSaveSize(n));
    }
}
} // namespace

namespace
{
class HaendlerAttackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        // England at war with Spain; everyone else at peace.
        for (std::uint8_t a = 0; a < 4; ++a)
            World::GetNation(a)->relations = {2, 2, 2, 2};
        // War is entered for both directions after the loop has put each pair at peace; before the
        // loop it would be overwritten.
        World::GetNation(0)->relations[3] = 1;
        World::GetNation(3)->relations[0] = 1;
    }
    void TearDown() override { World::Reset(); }
};

// An attack on a town: its nation loses 10; a nation at war gains 5 for its own letter; a nation at peace loses
// 5 unless a letter from a nation it is not at war with covers the attack; the occupier's home nation keeps
// its reputation.
TEST_F(HaendlerAttackTest, TownAttack)
{
    auto* town = new CStadt;
    town->nation = 3;
    World::AddStadt(town);
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->kind = 5;
    h->homeNation = 2;
    h->reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};
    h->lettersOfMarque[0] = 1 << 3;
    // Spain falls by 10 to 20 and England, at war and with its own letter, rises by 5 to 35.
    // France and Holland are at peace with England, so England's letter spares them their loss of
    // 5.
    h->UpdateReputationAfterTownAttack(3, 0);
    EXPECT_EQ(h->reputation[3].Raw(), 20 * One);
    EXPECT_EQ(h->reputation[0].Raw(), 35 * One);
    EXPECT_EQ(h->reputation[1].Raw(), 30 * One); // England's letter covers it
    EXPECT_EQ(h->reputation[2].Raw(), 30 * One);

    h->lettersOfMarque[0] = 0;
    h->reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};
    // Naming the house in this byte makes it the town's occupier. Without the letter Holland would
    // now lose 5 as France does, but as the occupier's home nation it stays at 30.
    town->spareByte = static_cast<std::uint8_t>(h->ownIndex);
    h->UpdateReputationAfterTownAttack(3, 0);
    EXPECT_EQ(h->reputation[0].Raw(), 30 * One) << "at war, without a letter";
    EXPECT_EQ(h->reputation[1].Raw(), 25 * One);
    EXPECT_EQ(h->reputation[2].Raw(), 30 * One) << "the occupier's home nation";
}

TEST_F(HaendlerAttackTest, VictoriesOverPiratesAndBuccaneers)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->kind = 5;
    h->reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};
    // The two pirate victories together bring 2.0, from 30 to 32.
    h->UpdateReputationAfterVictory(CONVOY_PIRATE, 4);
    h->UpdateReputationAfterVictory(CONVOY_PLAYER_PIRATE, 4);
    EXPECT_EQ(h->reputation[2].Raw(), 32 * One);
    // England gains 2.0 and reaches 34, while France at peace with Spain stays at 32.
    h->UpdateReputationAfterVictory(CONVOY_BUCCANEER, 3); // only England is at war with Spain
    EXPECT_EQ(h->reputation[0].Raw(), 34 * One);
    EXPECT_EQ(h->reputation[1].Raw(), 32 * One);
    h->UpdateReputationAfterVictory(CONVOY_TREASURE, 0);
    EXPECT_EQ(h->reputation[1].Raw(), 32 * One);
    // A buccaneer under no nation's flag (4 or above) is at war with every nation: +2.0 with each.
    for (std::uint8_t flag : {4, 200})
    {
        h->reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};
        h->UpdateReputationAfterVictory(CONVOY_BUCCANEER, flag);
        for (std::size_t n = 0; n < 4; ++n)
            EXPECT_EQ(h->reputation[n].Raw(), 32 * One) << "flag " << int{flag} << ", nation " << n;
    }
}

// Attack kind 1 and victims without a nation only count; a buccaneer victim counts twice.
TEST_F(HaendlerAttackTest, AttackCountersAndNoChange)
{
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    h->kind = 5;
    h->reputation = {Rep(30), Rep(30), Rep(30), Rep(30)};
    // Attack kind 1 raises attacksOnOthers, and the buccaneer victim raises its own counter as
    // well. The pirate attacked with kind 2 below raises attacksOnKind2. Neither call moves a
    // reputation.
    h->UpdateReputationAfterAttack(CONVOY_BUCCANEER, 2, SCHIFF_BRIGG, 1);
    h->UpdateReputationAfterAttack(CONVOY_PIRATE, 4, SCHIFF_BRIGG, 2);
    EXPECT_EQ(h->attacksOnOthers, 1);
    EXPECT_EQ(h->attacksOnBuccaneers, 1);
    EXPECT_EQ(h->attacksOnKind2, 1);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(h->reputation[n].Raw(), 30 * One);
}

TEST_F(HaendlerAttackTest, LandingInATown)
{
    auto* town = new CStadt;
    World::AddStadt(town);
    CHaendler* h = World::GetHaendler(World::AddHaendler());
    EXPECT_FALSE(h->IsLandingAt(0));
    // The town's own landing flag is enough; the house has no convoy yet.
    town->situation = STADT_SITUATION_LANDING;
    EXPECT_TRUE(h->IsLandingAt(0));
    // Cleared again, so that from here on only the state of the house's convoy can decide the
    // answer.
    town->situation = 0;
    const std::uint16_t k = World::AddKonvoi(10, 10, 255, static_cast<std::uint8_t>(h->ownIndex), 65535, CONVOY_CLONE);
    World::GetKonvoi(k)->town = 0;
    for (std::uint8_t state : {LANDUNG, LANDE_AN, LANDE_AB})
    {
        World::GetKonvoi(k)->state = state;
        EXPECT_TRUE(h->IsLandingAt(0)) << int(state);
    }
    World::GetKonvoi(k)->state = AUF_SEE;
    EXPECT_FALSE(h->IsLandingAt(0));
    EXPECT_FALSE(h->IsLandingAt(3));
    World::GetKonvoi(k)->town = 255;
}
} // namespace

namespace
{
TEST(HaendlerRecordTest, EveryShortenedRecordIsRefused)
{
    CHaendler full;
    full.CreateStatistics();
    CByteWriter out;
    full.Save(out, 3);
    // A reference into the writer's buffer, which stays valid because the writer lives until the
    // end of the test.
    const std::vector<std::uint8_t>& record = out.Data();
    // The full record has 114 + 6 + 744 = 864 bytes, and each shorter length from 0 to 863 must be
    // refused. A cut at 120 is the notable one: the marker has been read, but nothing of the
    // announced block is there.
    for (std::size_t cut = 0; cut < record.size(); ++cut)
    {
        const std::vector<std::uint8_t> bytes(record.begin(), record.begin() + cut);
        CHaendler h;
        CByteReader in(bytes);
        EXPECT_THROW(h.Load(in, 502, 3), CExeptInfo) << cut;
    }
}
} // namespace

namespace
{
class HaendlerDayTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }

    static CHaendler& House(std::uint16_t kind, std::int32_t money)
    {
        CHaendler* h = World::GetHaendler(World::AddHaendler());
        h->kind = kind;
        h->money = money;
        return *h;
    }
    static std::vector<std::uint8_t> Bytes(const CHaendler& h)
    {
        CByteWriter out;
        h.Save(out, 0);
        return out.Data();
    }
};

// A computer house pays three a sailor and each convoy's captain his wage, and counts what its convoys carry
// and its ships are worth.
TEST_F(HaendlerDayTest, AComputerHousePaysSailorsAndCaptainsAndCountsItsConvoys)
{
    CHaendler& h = House(5, 100000);
    const auto owner = static_cast<std::uint8_t>(h.ownIndex);
    const std::uint16_t ship = World::AddSchiff(255, owner, SCHIFF_BRIGG);
    CKonvoi& k = *World::GetKonvoi(World::AddKonvoi(10, 10, 255, owner, ship, CONVOY_AI_TRADER));
    ASSERT_EQ(k.firstShip, ship);
    // The crew counts twice: 40 x 3 = 120 in wages, and 40 x 150 = 6000 in the convoy's worth.
    k.crew = 40;
    CCaptain& captain = *World::GetCaptain(World::AddCaptain());
    captain.skill0 = 2;
    captain.skill1 = 3;
    captain.skill2 = 4;
    k.captain = captain.index;
    k.cargo[0] = 5000;
    // Cargo is counted in thousandths of a unit and the price is 16.16 for one thousandth, so
    // amount times price gives money directly.
    k.cargoPrice[0] = 6554;                // 0.100006 a thousandth
    k.weapons[0] = 10;
    k.weaponPrice[0] = 20u << 16;          // 20 a piece
    k.weapons[1] = 3;
    k.weaponPrice[1] = (7u << 16) + 40000; // 7.61, rounded to 8
    k.weaponPrice[5] = 150u << 16;         // the sailors count at the sixth kind's 150

    // Wages are paid before the assets are counted, so the total below starts from 99830 and not
    // from 100000.
    h.DailyUpdate(2);
    // Wages: 40 x 3 and the captain's (2 + 3 + 4 + 1) x 5.
    EXPECT_EQ(h.money, 100000 - 120 - 50);
    // 5000 x 0.100006 = 500.03, 10 x 20, 3 x 8, 40 x 150 and a Brigg's 27000: 33724 on top of the money.
    EXPECT_EQ(h.assets, 99830 + 33724);
}

// A full hold of wine is worth far more than the 32767 that a 16.16 product holds: 240 units at 0.5 a
// thousandth are 120000.
TEST_F(HaendlerDayTest, ACargoWorthMoreThanSixteenBitsIsCountedWhole)
{
    CHaendler& h = House(5, 100000);
    // The convoy has no ship, so the cargo is the only thing added to the money.
    CKonvoi& k = *World::GetKonvoi(
        World::AddKonvoi(10, 10, 255, static_cast<std::uint8_t>(h.ownIndex), 65535, CONVOY_AI_TRADER));
    // 240000 x 32768 is far beyond 32 bits, so the product has to be formed in a wider type before
    // the 16 fraction bits are dropped.
    k.cargo[15] = 240000;
    k.cargoPrice[15] = 32768;
    h.DailyUpdate(2);
    EXPECT_EQ(h.assets, 100000 + 120000);
}

// A broke house is helped once in a game, from its own day, by the nation it stands best with.
TEST_F(HaendlerDayTest, ABrokeHouseGetsTheAidOnceFromItsDay)
{
    // The message list is a separate singleton, so it is emptied here and at the end in addition
    // to the fixture's reset of World.
    CNachrichtenListe::Get().Reset();
    auto* colony = new CStadt();
    const std::uint8_t town = World::AddStadt(colony);
    colony->situation = STADT_SITUATION_COLONIAL;
    World::MoveTownToNation(town, 2);
    CHaendler& broke = House(HAENDLER_KIND_PLAYER, 0);
    // Nation 2 stands highest at 35 and owns the known colony, so the aid must come from there.
    broke.reputation = {Rep(10), Rep(10), Rep(35), Rep(20)};
    broke.MarkTownKnown(town);

    // The aid raises the money from 0 to 10000 and sets bit 0 of the event flags.
    broke.DailyUpdate(3);
    EXPECT_EQ(broke.money, 10000);
    EXPECT_EQ(broke.eventFlags & 1, 1u);
    const CNachricht* message = CNachrichtenListe::Get().GetRecord(broke.logBookHead);
    // Stops the test on a missing message, because the next lines read through the pointer.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, 1);
    EXPECT_EQ(message->senderA, town);
    EXPECT_EQ(message->parameters[0], town);

    // Broke again on the following day, with the same nation still willing. The flag set by the
    // first aid is what keeps the money at 0.
    broke.money = 0;
    broke.DailyUpdate(4);
    EXPECT_EQ(broke.money, 0) << "once in a game";
    CNachrichtenListe::Get().Reset();
}
} // namespace
