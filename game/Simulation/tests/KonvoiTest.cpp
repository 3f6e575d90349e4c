/*
 * Tests of the convoy class CKonvoi: its binary save record, its mission tags, its clearing, and
 * its bookkeeping of ships. Records are built byte by byte at fixed offsets, loaded through a
 * reader and compared field by field or, after saving, as whole byte strings. Older layouts come
 * from cutting bytes out of the current one, and damaged ones from shortening it. The ship tests
 * work on the global World, which has to be reset around them, and link ships by hand into index
 * lists ended by 65535 before calling the code under test.
 */
#include "Konvoi.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "Haendler.h"
#include "MissionHandler.h"
#include "RecordBytes.h"
#include "RoutePoints.h"
#include "Schiff.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The sea object's record of an object without watches and without a route: 35 bytes.
std::vector<std::uint8_t> PlainSeaObjectRecord()
{
    RecordBytes r(35);
    // Positions are 16.16 fixed point: 0x012C7FFF has the whole part 0x012C = 300 and a fraction
    // just under one half, 0x00C87FFF the whole part 200. The same whole numbers follow as 16-bit
    // values at offsets 8 and 10, so the two forms must be changed together.
    r.U32(0, 0x012C7FFFu).U32(4, 0x00C87FFFu).U16(8, 300).U16(10, 200).U8(22, 8);
    r.U16(25, 0).U16(27, 0).U8(29, 255).U8(30, 255);
    return r.Bytes();
}

// The value depends on the key, so that tags with different keys also differ in their payload and
// a mix-up between tags shows when whole tags are compared.
MissionTag Tag(std::uint16_t key, std::uint8_t keyByte, std::uint8_t kind = 1)
{
    MissionTag t;
    t.kind = kind;
    t.value = 0x01000000u + key;
    t.byte = 0x33;
    t.key = key;
    t.keyByte = keyByte;
    return t;
}

// A convoy record by the offset table, with the given tags (head first).
RecordBytes KonvoiRecord(const std::vector<MissionTag>& tags)
{
    // The first 310 bytes have fixed offsets. After them come 9 bytes per tag, 9 bytes beginning
    // with a 32-bit value and the two debts, 17 bytes of order, and the 35-byte sea object.
    // Without tags that makes 371 bytes, with three tags 398.
    RecordBytes r(310);
    r.U32(0, 120000).U32(4, 3584).U32(8, 45000).U32(12, 293402000).U32(16, 11).U32(20, 12).U32(24, 13);
    // Signed fields are written as their unsigned bit pattern: 0xFFFE at offset 30 has to come
    // back as -2 spare cannons.
    r.U16(28, 40).U16(30, 0xFFFE).U16(32, 120).U16(34, 7).U8(36, 3).U8(37, 97);
    r.U16(38, 0xFFFF).U16(40, 0xFFFF).U16(42, 17).U16(44, 0xFFFF).U8(46, 2).U8(47, 5);
    r.U16(48, 0xFFFF).U16(50, 9).U8(52, 0).U8(53, 4).U8(54, 1).U8(55, 0).U8(56, 1).U8(57, 1).U8(58, 0x21);
    r.U16(59, 44).U32(61, 100).U32(65, 200).U32(69, 293401600).U32(73, 555555).U32(77, 0x50FFFF).U16(81, 0xFFFF);
    // Two pairs of tables lie back to back: 20 entries from 83 and 6 from 163, then 20 from 187
    // and 6 from 267, ending at 291 where the byte fields go on. The entries differ from one
    // another, so a shifted or swapped table cannot pass the round trip.
    for (int w = 0; w < 20; ++w)
    {
        r.U32(83 + 4 * w, 1000u * w);
        r.U32(187 + 4 * w, 0x10000u * (w + 1));
    }
    for (int k = 0; k < 6; ++k)
    {
        r.U32(163 + 4 * k, 10u + k);
        r.U32(267 + 4 * k, 0x8000u * k);
    }
    r.U8(291, 1).U8(292, 5).U8(293, 255).U8(294, 5).U8(295, 250);
    // The tag count at offset 306 is the last fixed field and decides where everything behind the
    // tags begins.
    r.U16(296, 9728).U16(298, 0).U16(300, 0xFFFF).U32(302, 0).U32(306, static_cast<std::uint32_t>(tags.size()));
    std::size_t o = 310;
    for (const MissionTag& t : tags)
    {
        r.U8(o, t.kind).U32(o + 1, t.value).U8(o + 5, t.byte).U16(o + 6, t.key).U8(o + 8, t.keyByte);
        o += 9;
    }
    // From here offsets are relative to the end of the tags. The order is one kind byte and four
    // 32-bit arguments, 17 bytes from o + 9 on.
    r.U32(o, 0x1000).U16(o + 4, static_cast<std::uint16_t>(-3)).U16(o + 6, 2).U8(o + 8, 5);
    r.U8(o + 9, 4).U32(o + 10, 1).U32(o + 14, 2).U32(o + 18, 0xFFFFFFFF).U32(o + 22, 0xFFFFFFFF);
    r.Append(PlainSeaObjectRecord());
    return r;
}

// Drops the bytes [from, from + count) of a record: an older version's layout.
std::vector<std::uint8_t> Without(std::vector<std::uint8_t> bytes, std::size_t from, std::size_t count)
{
    // The vector is a copy, so the caller's record stays whole and can be cut again for another
    // version.
    bytes.erase(bytes.begin() + from, bytes.begin() + from + count);
    return bytes;
}

// World is global state, so it is reset both before and after a test; otherwise a game time set
// here would reach later tests.
class KonvoiTest : public ::testing::Test
{
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

// The tags keep their order through a load, so that a saved game saved again after loading is the same file.
TEST_F(KonvoiTest, SaveRoundTripIsByteExactAndTagsKeepTheirOrder)
{
    // Adding a tag puts it at the head, so a loader that simply added them in file order would end
    // with C, B, A and the comparison of the lists would fail.
    const std::vector<MissionTag> saved = {Tag(1, 0), Tag(2, 0), Tag(3, 7)}; // A, B, C from the head
    const RecordBytes record = KonvoiRecord(saved);
    CKonvoi k;
    CByteReader in(record.Bytes());
    k.Load(in, 502);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(k.capacity, 120000u);
    EXPECT_EQ(k.spareCannons, -2);
    EXPECT_TRUE(k.autoRouteOption);
    EXPECT_EQ(k.cargoValue, 555555);
    EXPECT_EQ(k.rumDebt, -3);
    EXPECT_EQ(k.foodDebt, 2);
    EXPECT_EQ(k.order.kind, 4);
    EXPECT_EQ(k.WholeX(), 300);
    ASSERT_EQ(k.missionTags.size(), 3u);
    EXPECT_EQ(k.missionTagCount, 3u);
    EXPECT_EQ(k.missionTags, saved);

    // 319 is the 310 fixed bytes plus the 9 behind the tags; then 3 tags of 9 bytes, 17 for the
    // order and 35 for the sea object, 398 in all.
    EXPECT_EQ(k.GetSaveSize(), 319u + 27 + 17 + 35);
    CByteWriter out;
    k.Save(out);
    EXPECT_EQ(out.Data(), record.Bytes());
}

TEST_F(KonvoiTest, VersionGates)
{
    // The clock differs from the route start in the record, 293401600, so the checks can tell a
    // stored start from one set to the current time.
    World::SetGameTime(293500000);
    const std::vector<std::uint8_t> current = KonvoiRecord({}).Bytes();

    // 105: no byte at 57, every later field one byte earlier.
    CKonvoi v105;
    // A loader that still expected the byte at 57 would take 0x21 for the option and the following
    // 44 for the hostility, so the hostility check catches a missed gate.
    const std::vector<std::uint8_t> r105 = Without(current, 57, 1);
    CByteReader in105(r105);
    v105.Load(in105, 105);
    EXPECT_TRUE(in105.AtEnd());
    EXPECT_FALSE(v105.autoRouteOption);
    EXPECT_EQ(v105.hostility, 0x21);
    EXPECT_EQ(v105.autoRouteStart, 293401600u);
    EXPECT_EQ(v105.cargoValue, 555555);
    EXPECT_EQ(v105.kind, 1);

    // 24: no cargo value (300,000), the route start from the record.
    CKonvoi v24;
    // The higher offset is cut first; cutting byte 57 first would move the cargo value from 73 to
    // 72.
    const std::vector<std::uint8_t> r24 = Without(Without(current, 73, 4), 57, 1);
    CByteReader in24(r24);
    v24.Load(in24, 24);
    EXPECT_TRUE(in24.AtEnd());
    EXPECT_EQ(v24.autoRouteStart, 293401600u);
    EXPECT_EQ(v24.cargoValue, 300000);
    EXPECT_EQ(v24.morale, 0x50FFFF);

    // 3: no route start either: it becomes now.
    CKonvoi v3;
    // Eight bytes from 69 hold both the route start and the cargo value. The morale behind them is
    // checked to show that reading is in step again after the gap.
    const std::vector<std::uint8_t> r3 = Without(Without(current, 69, 8), 57, 1);
    CByteReader in3(r3);
    v3.Load(in3, 3);
    EXPECT_TRUE(in3.AtEnd());
    EXPECT_EQ(v3.autoRouteStart, 293500000u);
    EXPECT_EQ(v3.cargoValue, 300000);
    EXPECT_EQ(v3.morale, 0x50FFFF);
}

// A record that ends early, or claims more tags than a convoy holds, is refused with the loader's exception.
TEST_F(KonvoiTest, TruncatedAndOversizedRecordsAreRefused)
{
    // With one tag the record has 380 bytes. Two cuts fall in the fixed part, the last drops only
    // the final byte of the sea object, so Load may not change the convoy before the whole record
    // has been read.
    const std::vector<std::uint8_t> current = KonvoiRecord({Tag(1, 0)}).Bytes();
    for (std::size_t cut : {std::size_t{10}, std::size_t{300}, current.size() - 1})
    {
        CKonvoi k;
        // Values that the record does not contain, so that any partial overwrite by the failed
        // load is visible.
        k.capacity = 77;
        k.AddMissionTag(Tag(9, 9));
        std::vector<std::uint8_t> bytes(current.begin(), current.begin() + cut);
        CByteReader in(bytes);
        EXPECT_THROW(k.Load(in, 502), CExeptInfo) << cut;
        EXPECT_EQ(k.capacity, 77u) << "the convoy is left as it was";
        ASSERT_EQ(k.missionTags.size(), 1u);
        EXPECT_EQ(k.missionTags[0].key, 9);
    }
    // Six is the first count above the limit of five; the largest 32-bit value would turn into -1
    // if it were handled as a signed number.
    for (std::uint32_t count : {6u, 0xFFFFFFFFu})
    {
        RecordBytes r = KonvoiRecord({Tag(1, 0)});
        r.U32(306, count);
        CKonvoi k;
        CByteReader in(r.Bytes());
        EXPECT_THROW(k.Load(in, 502), CExeptInfo) << count;
        EXPECT_LE(k.missionTags.size(), 5u);
    }
}

TEST_F(KonvoiTest, AddMissionTagLimitAndDuplicate)
{
    CKonvoi k;
    for (std::uint16_t key = 0; key < 5; ++key)
        EXPECT_TRUE(k.AddMissionTag(Tag(key, 1)));
    EXPECT_FALSE(k.AddMissionTag(Tag(9, 1))) << "a sixth tag";
    EXPECT_EQ(k.missionTagCount, 5u);

    // Key and key byte together identify a tag, the kind does not count: (4, 1) with kind 2 is
    // refused beside (4, 1) with kind 1, while (4, 2) is accepted.
    CKonvoi d;
    EXPECT_TRUE(d.AddMissionTag(Tag(4, 1, 1)));
    EXPECT_FALSE(d.AddMissionTag(Tag(4, 1, 2))) << "same key and key byte";
    EXPECT_TRUE(d.AddMissionTag(Tag(4, 2, 1)));
    EXPECT_EQ(d.missionTags.size(), 2u);
    EXPECT_EQ(d.missionTags[0].keyByte, 2) << "new tags go to the head";
    EXPECT_TRUE(d.HasMissionTag(4, 1, 1));
    // The arguments do not follow the order of Tag: the convoy holds key 4 with key byte 2 and
    // kind 1, yet this is false, because the kind comes before the key byte here.
    EXPECT_FALSE(d.HasMissionTag(4, 2, 1));
    EXPECT_TRUE(d.RemoveMissionTag(4, 1));
    EXPECT_FALSE(d.RemoveMissionTag(4, 1));
    EXPECT_EQ(d.missionTagCount, 1u);
}

// Stands in for the mission system and keeps what is sent, in order of arrival, so that a test can
// look at the events afterwards.
class RecordingMissions : public MissionHandler
{
public:
    std::vector<std::pair<std::uint16_t, MissionEvent>> sent;
    std::uint32_t SendEvent(std::uint16_t instance, const MissionEvent& event) override
    {
        // The event is copied into the list, since the reference need not outlive the call.
        sent.emplace_back(instance, event);
        return 0;
    }
};

// Every watch with the disband bit hears of the end once, before the watches go.
TEST_F(KonvoiTest, ClearSendsOneDisbandEventPerSubscription)
{
    RecordingMissions missions;
    MissionHandler::SetInstance(&missions);
    CKonvoi k;
    k.index = 12;
    k.morale = 0x40000;
    k.kind = CONVOY_PLAYER;
    // Watches are pushed at the head, so the list runs through instances 1, 2, 3 with masks 0x1,
    // 0x2, 0x3. Bit 0x1 is the disband bit; instance 2 lacks it, and so just 1 and 3 are told, in
    // list order.
    k.eventWatches = new SeaEventWatch{0x3, 3, nullptr};
    k.eventWatches = new SeaEventWatch{0x2, 2, k.eventWatches};
    k.eventWatches = new SeaEventWatch{0x1, 1, k.eventWatches};
    k.eventWatchCount = 3;
    k.AddMissionTag(Tag(1, 1));
    k.Clear();
    // The handler is a local object, so it is unhooked before the first ASSERT, which could leave
    // the test early with World code still pointing at it.
    MissionHandler::SetInstance(nullptr);

    ASSERT_EQ(missions.sent.size(), 2u);
    EXPECT_EQ(missions.sent[0].first, 1);
    EXPECT_EQ(missions.sent[1].first, 3);
    for (const auto& [instance, event] : missions.sent)
    {
        EXPECT_EQ(event.words[0], 8u);
        EXPECT_EQ(event.words[1], 1u);
        // The event names the convoy by its index, so Clear must still know the index when it
        // sends.
        EXPECT_EQ(event.words[2], 12u);
        for (std::size_t w = 3; w < event.words.size(); ++w)
            EXPECT_EQ(event.words[w], 0u);
    }
    EXPECT_EQ(k.eventWatches, nullptr);
    EXPECT_EQ(k.eventWatchCount, 0);
    EXPECT_EQ(k.morale, CKonvoi::ClearedMorale);
    EXPECT_EQ(k.kind, 255);
    EXPECT_TRUE(k.missionTags.empty());
    EXPECT_EQ(k.missionTagCount, 0u);
}
} // namespace

namespace
{
// A free slot keeps no route of its own in the save.
TEST(KonvoiSaveTest, AFreeSlotDropsItsRouteBeforeSaving)
{
    CKonvoi k;
    k.route = new CRoutePoints;
    k.route->Append(10, 10);
    k.route->Append(20, 20);
    // The convoy owns the route from here on, so the test does not delete it.
    k.routeOwned = true;
    k.speed = 5;
    ASSERT_EQ(k.state, 255);
    CByteWriter out;
    // Saving changes a free slot: the route is gone and the speed is zero afterwards, and a caller
    // cannot go on using the route pointer.
    k.Save(out);
    EXPECT_EQ(k.route, nullptr);
    EXPECT_EQ(k.speed, 0);
    EXPECT_EQ(out.Size(), 319u + 17 + 35);
    EXPECT_EQ(out.Data().back(), 0) << "no route flag";
}

TEST(KonvoiSaveTest, ConstructedAndClearedValues)
{
    // A new convoy is a free slot: 255 in the byte fields for kind, state, owner and town, 0xFFFF
    // as follow target, and all bits set in the order argument, while the order kind and home
    // point start at zero.
    CKonvoi k;
    EXPECT_EQ(k.morale, 0x64FFFF);
    EXPECT_EQ(k.kind, 255);
    EXPECT_EQ(k.state, 255);
    EXPECT_EQ(k.owner, 255);
    EXPECT_EQ(k.town, 255);
    EXPECT_EQ(k.followTarget, 0xFFFF);
    EXPECT_EQ(k.order.kind, 0);
    EXPECT_EQ(k.order.arguments[3], 0xFFFFFFFFu);
    EXPECT_EQ(k.homePoint[0], 0);
}
} // namespace

namespace
{
// Sets up an ownerless pirate convoy of a frigate and a brig in town 0, with loads and guns chosen
// so that the sums in the tests are easy to follow.
class KonvoiShipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        // The town comes first because the ships are created in town 0 and the convoy refers to it
        // by that index.
        World::AddStadt(new CStadt);
        konvoi = World::AddKonvoi(10, 10, 255, 255, 65535, CONVOY_CLONE);
        CKonvoi* k = World::GetKonvoi(konvoi);
        k->kind = CONVOY_PIRATE;
        k->town = 0;
        fregatte = World::AddSchiff(0, 255, SCHIFF_FREGATTE);
        brigg = World::AddSchiff(0, 255, SCHIFF_BRIGG);
        // Both ships from the town's harbour into the convoy, the frigate first.
        World::GetStadt(0)->firstShip = 65535;
        k->firstShip = fregatte;
        // The town's idle list and the convoy's list share the ship's next field, so a ship can
        // stand in only one of them; the town's head is therefore emptied before the links are
        // rewritten.
        World::GetSchiff(fregatte)->next = brigg;
        World::GetSchiff(brigg)->next = 65535;
        for (std::uint16_t s : {fregatte, brigg})
        {
            World::GetSchiff(s)->convoy = konvoi;
            World::GetSchiff(s)->state = AUF_SEE;
        }
        World::GetSchiff(fregatte)->cannons = 30; // two more than its ports
        World::GetSchiff(fregatte)->crew = 60;
        World::GetSchiff(brigg)->cannons = 10;
        World::GetSchiff(brigg)->crew = 20;
        k->cargo[2] = 5000;
    }
    void TearDown() override { World::Reset(); }

    // Indices into World, not pointers; 65535 stands for no ship.
    std::uint16_t konvoi = 0, fregatte = 0, brigg = 0;
};

TEST_F(KonvoiShipsTest, RecalcCapacityFromTheShips)
{
    CKonvoi* k = World::GetKonvoi(konvoi);
    k->RecalcCapacity();
    EXPECT_EQ(k->shipCount, 2);
    EXPECT_EQ(k->capacity, (90u + 40u) * 2000u);
    EXPECT_EQ(k->cannonSlots, 28 + 16);
    EXPECT_EQ(k->spareCannons, 2) << "the frigate's excess";
    EXPECT_EQ(World::GetSchiff(fregatte)->cannons, 28);
    // Spare guns count too: 28 and 10 aboard plus 2 spare make 40. The load below charges 1000 for
    // each of these 40, giving 45000 with the cargo of 5000.
    EXPECT_EQ(k->weapons[5], 40);
    EXPECT_EQ(k->crew, 80);
    EXPECT_EQ(k->flagshipType, SCHIFF_FREGATTE);
    EXPECT_EQ(k->baseSpeed, std::min(World::GetSchiff(fregatte)->GetSpeed(), World::GetSchiff(brigg)->GetSpeed()));
    // Mended: 260 hull points of 260 are 100 percent, not 260 / (260 / 100) = 130.
    EXPECT_EQ(k->condition, 100);
    // The brig drops from 80 hull points to 40, so 220 of 260 remain, and the division rounds 84.6
    // down to 84.
    World::GetSchiff(brigg)->hull = 40 << 16;
    k->RecalcCapacity();
    EXPECT_EQ(k->condition, 220 * 100 / 260);
    EXPECT_EQ(k->hostility, 0x20) << "an ownerless pirate hunts players";
    EXPECT_EQ(k->load, 5000 + 40 * 1000);
}

// A convoy of one small ship, of fewer than 100 hull points, reports its damage like any other: the hulls are
// measured in their 16.16 values. Only a convoy without ships has no measure and reads as whole.
TEST_F(KonvoiShipsTest, ASmallShipAloneReportsItsDamage)
{
    const struct
    {
        std::uint8_t type;
        std::int32_t percentLeft;
    } cases[] = {
        {SCHIFF_PINASSE, 50}, {SCHIFF_SCHALUPPE, 25}, {SCHIFF_BRIGG, 1}, {SCHIFF_BARKE, 99}, {SCHIFF_BRIGG, 100}};
    for (const auto& c : cases)
    {
        const std::uint16_t index = World::AddKonvoi(10, 10, 255, 255, 65535, CONVOY_CLONE);
        CKonvoi& lone = *World::GetKonvoi(index);
        const std::uint16_t ship = World::AddSchiff(0, 255, c.type);
        CSchiff& s = *World::GetSchiff(ship);
        ASSERT_LT(s.maxHull, 100 << 16) << int(c.type) << ": a small ship";
        // A newly added ship is the head of the town's list, so making its successor the head
        // takes it out before its next field is reused for the convoy.
        World::GetStadt(0)->firstShip = s.next;
        s.next = 65535;
        s.convoy = index;
        lone.firstShip = ship;
        // Computed on the 16.16 value: with fewer than 100 points, 1 percent is less than one
        // whole point and would vanish if the fraction were dropped.
        s.hull = static_cast<std::int32_t>(std::int64_t{s.maxHull} * c.percentLeft / 100);
        lone.RecalcCapacity();
        EXPECT_EQ(lone.condition, c.percentLeft) << int(c.type);
        EXPECT_EQ(lone.capacity % 2, 0u) << int(c.type) << ": the capacity carries no mark of a convoy without ships";
        EXPECT_EQ(lone.capacity, CSchiff::TypeValues(c.type).capacityFactor * 2000u) << int(c.type);
    }
    const std::uint16_t none = World::AddKonvoi(10, 10, 255, 255, 65535, CONVOY_CLONE);
    CKonvoi& shipless = *World::GetKonvoi(none);
    // A value that cannot be mistaken for the result, so the 100 below must come from the
    // recalculation.
    shipless.condition = 7;
    shipless.RecalcCapacity();
    EXPECT_EQ(shipless.condition, 100);
    EXPECT_EQ(shipless.capacity, 1u);
}

// A ship taken out goes to the town's idle ships with its guns and sailors left to the convoy.
TEST_F(KonvoiShipsTest, RemoveSchiffLeavesItInTheTown)
{
    CKonvoi* k = World::GetKonvoi(konvoi);
    k->RemoveSchiff(fregatte);
    const CSchiff* s = World::GetSchiff(fregatte);
    EXPECT_EQ(World::GetStadt(0)->firstShip, fregatte);
    EXPECT_EQ(s->convoy, 0xFFFF);
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(s->cannons, 0);
    EXPECT_EQ(s->crew, 0);
    EXPECT_EQ(k->firstShip, brigg);
    EXPECT_EQ(k->shipCount, 1);
    // The frigate's 30 guns and 60 sailors become spare. The crew total stays at 80, since it
    // counts the spare sailors along with the 20 on the brig.
    EXPECT_EQ(k->spareCannons, 30);
    EXPECT_EQ(k->spareCrew, 60);
    EXPECT_EQ(k->crew, 80);
    EXPECT_EQ(k->capacity, 40u * 2000u) << "a hull of under 100 points is measured like any other";
    EXPECT_EQ(k->condition, 100);

    // A second removal must do nothing; linking the ship into the town's list again would make it
    // its own successor.
    k->RemoveSchiff(fregatte); // no longer in the convoy
    EXPECT_EQ(k->shipCount, 1);
    EXPECT_EQ(World::GetStadt(0)->firstShip, fregatte);
}
// A trader may sell a ship out of a convoy lying in the town; the convoy keeps its other ship.
TEST_F(KonvoiShipsTest, SellShipOutOfAConvoy)
{
    const std::uint16_t trader = World::AddHaendler();
    CHaendler* h = World::GetHaendler(trader);
    CKonvoi* k = World::GetKonvoi(konvoi);
    k->owner = static_cast<std::uint8_t>(trader);
    for (std::uint16_t s : {fregatte, brigg})
        World::GetSchiff(s)->owner = static_cast<std::uint8_t>(trader);
    // A ship stands in its owner's list through nextOfOwner and in the convoy's through next, so a
    // sale has to unlink it from both.
    h->firstShip = fregatte;
    World::GetSchiff(fregatte)->nextOfOwner = brigg;
    World::GetSchiff(brigg)->nextOfOwner = 65535;

    ASSERT_TRUE(h->SellShip(0, fregatte, 500));
    EXPECT_EQ(h->money, 500);
    EXPECT_EQ(h->firstShip, brigg);
    EXPECT_EQ(k->firstShip, brigg);
    EXPECT_EQ(k->shipCount, 1);
    // The sold ship goes to the shipyard's list and not to the idle ships, whose list stays empty.
    EXPECT_EQ(World::GetStadt(0)->firstShipyardShip, fregatte);
    EXPECT_EQ(World::GetStadt(0)->firstShip, 65535);
    EXPECT_EQ(World::GetSchiff(fregatte)->owner, 255);
    k->owner = 255;
}
} // namespace

namespace
{
TEST(KonvoiRecordTest, EveryShortenedRecordIsRefused)
{
    const std::vector<std::uint8_t> record = KonvoiRecord({Tag(1, 0), Tag(2, 0)}).Bytes();
    // The record has 389 bytes with two tags. Cutting at 0 to 388 ends it inside and between
    // fields, including the tags and the order; the full length is left out because it loads.
    for (std::size_t cut = 0; cut < record.size(); ++cut)
    {
        const std::vector<std::uint8_t> bytes(record.begin(), record.begin() + cut);
        CKonvoi k;
        CByteReader in(bytes);
        EXPECT_THROW(k.Load(in, 502), CExeptInfo) << cut;
    }
}
} // namespace
