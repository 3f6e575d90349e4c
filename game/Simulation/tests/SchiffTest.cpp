/*
 * Pins down how a CSchiff is saved and loaded and how it works out speed, crew, weapon units,
 * nation and repairs. Tests that need only the ship's own fields build one with Ship() and call it
 * directly. The others first create a CTestWorld and fill its lists of traders, towns, convoys,
 * random numbers or events, which the ship reaches through the indices in its fields. Results are
 * then read from the ship or from the world's convoy data and recorded commands.
 */
#include "Schiff.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "NavTestWorld.h"

#include <gtest/gtest.h>

using namespace NavTest;

namespace
{
// Supplies the identity of a convoy and no behaviour. The values a ship asks its convoy for are
// kept in the test world's konvoiData, keyed by this object's address, so each convoy in a test
// needs its own object and entry.
class CTestKonvoi : public SeaObject
{
public:
    void TickInHarbour() override {}
    std::int32_t GetSpeed() override { return 0; }
    void HitByStorm(std::uint16_t, std::uint32_t) override {}
    bool IsKonvoi() const override { return true; }
    void TickAtSea() override {}
    void OnRouteEnd() override {}
};

// Takes whole points and stores them in 16.16, so 280 points become 280 * 65536. Sails start at
// the hull's maximum, which is also the scale they are measured on.
CSchiff Ship(std::uint8_t type, std::int32_t hullPoints, std::int32_t maxPoints, std::uint16_t state = 0)
{
    CSchiff s;
    s.type = type;
    s.maxHull = maxPoints * 65536;
    s.hull = hullPoints * 65536;
    s.sails = s.maxHull;
    s.state = state;
    return s;
}
} // namespace

TEST(Schiff, SaveRecordLayout)
{
    // Nearly every field gets a value of its own, so that two swapped fields or a reversed byte
    // order would change the expected bytes.
    CSchiff s;
    s.nextOfOwner = 0x0102;
    s.next = 0x0304;
    s.convoy = 0x0506;
    s.owner = 7;
    s.town = 8;
    s.builtAt = 0x0A0B0C0D;
    s.state = 11;
    s.type = 9;
    s.reserved = 0x42;
    // 280 * 65536 is 0x01180000 and is saved low byte first as 00 00 18 01.
    s.maxHull = 280 * 65536;
    s.hull = 0x00FF8000;
    s.sails = -1;
    s.cannons = 50;
    s.crew = 200;
    s.missionFlags = 1;
    s.fullCannons = false;
    // The two flags share one byte. With only fullCrew set, that byte is 2, between the mission
    // flags and the weapon units.
    s.fullCrew = true;
    s.weaponUnits = 99;
    const std::vector<std::uint8_t> expected = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 7,    8,    0x0D, 0x0C, 0x0B,
                                                0x0A, 11,   0,    9,    0x42, 0x00, 0x00, 0x18, 0x01, 0x00, 0x80,
                                                0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 50,   200,  1,    2,    99};
    CByteWriter w;
    s.Save(w);
    EXPECT_EQ(w.Data(), expected);
    EXPECT_EQ(s.GetSaveSize(), 33u);

    CSchiff back;
    CByteReader r(w.Data());
    // Version 24 reads all 33 bytes. Saving the loaded ship again and comparing with the same list
    // shows that no saved field was lost on the way.
    back.Load(r, 24);
    EXPECT_TRUE(r.AtEnd());
    CByteWriter again;
    back.Save(again);
    EXPECT_EQ(again.Data(), expected);
}

TEST(Schiff, OldRecordsHaveNoWeaponUnits)
{
    CSchiff s = Ship(3, 80, 80);
    s.weaponUnits = 17;
    s.fullCannons = true;
    CByteWriter w;
    s.Save(w);
    std::vector<std::uint8_t> old = w.Data();
    // A version 23 record is one byte shorter, 32 instead of 33, as it ends before the weapon
    // units.
    old.pop_back();
    old.push_back(0xEE); // the next record's first byte: must stay unread
    CSchiff back;
    // A non-zero value beforehand shows that loading an old record sets the field to 0 and does
    // not just leave it alone.
    back.weaponUnits = 5;
    CByteReader r(old);
    back.Load(r, 23);
    EXPECT_EQ(r.Offset(), 32u);
    EXPECT_EQ(back.weaponUnits, 0);
    EXPECT_TRUE(back.fullCannons);
    EXPECT_FALSE(back.fullCrew);
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.hull, s.hull);
}

TEST(Schiff, ShortRecordChangesNothing)
{
    CSchiff s = Ship(3, 80, 80);
    CByteWriter w;
    s.Save(w);
    for (std::uint32_t version : {23u, 24u})
    {
        CSchiff target = Ship(5, 1, 2);
        // One byte short for either version: 31 of 32 for version 23, and 32 of 33 for version 24.
        CByteReader r(w.Data().data(), version == 23 ? 31 : 32);
        EXPECT_THROW(target.Load(r, version), CByteReaderOverrun);
        EXPECT_EQ(target.type, 5);
        // Still the one hull point that Ship() gave the target, in 16.16.
        EXPECT_EQ(target.hull, 65536);
    }
}

TEST(Schiff, TypeTables)
{
    // hull factor, min crew, max crew, gun ports, speed base, capacity factor, rank
    const std::uint8_t table[14][7] = {
        {5, 4, 30, 8, 10, 25, 0},       {5, 6, 40, 14, 11, 25, 1},     {8, 6, 50, 16, 11, 40, 2},
        {8, 8, 60, 20, 12, 40, 3},      {12, 8, 80, 16, 10, 60, 4},    {18, 10, 100, 28, 11, 90, 6},
        {20, 10, 120, 36, 10, 100, 8},  {20, 10, 140, 40, 12, 100, 9}, {24, 12, 160, 46, 13, 120, 10},
        {28, 14, 200, 50, 14, 140, 11}, {20, 6, 100, 10, 11, 100, 5},  {18, 10, 140, 40, 12, 60, 7},
        {20, 0, 0, 0, 4, 1, 0},         {8, 0, 0, 1, 0, 1, 5}};
    // The index is the ship type, so the order of the rows matters as much as their numbers.
    for (std::uint8_t t = 0; t < 14; ++t)
    {
        const SchiffTypeValues& v = CSchiff::TypeValues(t);
        const std::uint8_t got[7] = {v.hullFactor, v.minCrew,        v.maxCrew, v.gunPorts,
                                     v.speedBase,  v.capacityFactor, v.rank};
        for (int c = 0; c < 7; ++c)
        {
            EXPECT_EQ(got[c], table[t][c]) << "type " << int(t) << " column " << c;
        }
    }
    // Out of the table: the first type's values, never a read past it.
    EXPECT_EQ(&CSchiff::TypeValues(255), &CSchiff::TypeValues(0));
}

TEST(Schiff, SpeedByHullAndSails)
{
    // The class is 10 for a hull above 60% and drops by one at exactly 60%, 40% and 20%. A hull of
    // 168 of 280 is 60%, so the speed is 14 * 9 * 256 / 10 = 3225 after integer division. State 11
    // is battle, where sails count too: at 25% they pull a full hull down to class 7, while better
    // sails can raise a low hull class.
    struct Case
    {
        const char* name;
        std::uint8_t type;
        std::int32_t hull, maxHull, sails;
        std::uint16_t state;
        std::uint32_t speed;
    };
    // speed = speed base x class x 256 / 10
    const Case cases[] = {
        {"line ship, full hull", 9, 280, 280, 280, 9, 3584},
        {"hull just above 60%", 9, 169, 280, 280, 9, 3584},
        {"hull at 60%: class 9", 9, 168, 280, 280, 9, 14 * 9 * 256 / 10},
        {"hull at 40%: class 8", 9, 112, 280, 280, 9, 14 * 8 * 256 / 10},
        {"hull at 20%: class 7", 9, 56, 280, 280, 9, 14 * 7 * 256 / 10},
        {"torn sails count only in battle", 9, 280, 280, 10, 9, 3584},
        {"battle, sails above 75%", 9, 280, 280, 211, 11, 3584},
        {"battle, sails at 75%: full class stays", 9, 280, 280, 210, 11, 3584},
        {"battle, sails at 50%, hull class 7 raised to 8", 9, 56, 280, 140, 11, 14 * 8 * 256 / 10},
        {"battle, sails above 50% lifts class 7 to 9", 9, 56, 280, 141, 11, 14 * 9 * 256 / 10},
        {"battle, sails at 25%", 9, 280, 280, 70, 11, 14 * 7 * 256 / 10},
        {"battle, no sails", 9, 280, 280, 0, 11, 14 * 6 * 256 / 10},
        {"cannon tower never moves", 13, 80, 80, 80, 9, 0},
        {"lifeboat", 12, 200, 200, 200, 9, 4 * 256},
    };
    for (const Case& c : cases)
    {
        CSchiff s = Ship(c.type, c.hull, c.maxHull, c.state);
        // Replaces the full sails from Ship(), again in whole points of the hull's scale.
        s.sails = c.sails * 65536;
        EXPECT_EQ(s.GetSpeed(), c.speed) << c.name;
    }
}

TEST(Schiff, DisplaySpeed)
{
    for (std::uint16_t state = 0; state <= 16; ++state)
    {
        // States in which the displayed speed is 0. In the others this undamaged ship shows (14 *
        // 10 + 5) / 10 = 14.
        const bool still = state == 0 || state == 3 || state == 4 || state == 5 || state == 6 || state == 10 ||
                           state == 12 || state == 13 || state == 14;
        EXPECT_EQ(Ship(9, 280, 280, state).GetDisplaySpeed(), still ? 0u : 14u) << state;
    }
    // (base x class + 5) / 10, sails not counted even in battle.
    CSchiff battle = Ship(8, 48, 240, 11);
    // A hull of 48 of 240 is 20%, class 7, and type 8 has speed base 13, so (91 + 5) / 10 = 9 is
    // shown. GetSpeed would take the missing sails into account in this state.
    battle.sails = 0;
    EXPECT_EQ(battle.GetDisplaySpeed(), (13u * 7 + 5) / 10);
}

TEST(Schiff, CanSail)
{
    CSchiff s = Ship(9, 280, 280);
    // Type 9 needs at least 14 men, so 13 is the last crew that is too small.
    s.crew = 13;
    EXPECT_FALSE(s.CanSail());
    s.crew = 14;
    EXPECT_TRUE(s.CanSail());
    s.hull = s.maxHull / 10;
    EXPECT_TRUE(s.CanSail());
    // A tenth of the maximum hull is still enough. One 16.16 unit below it, far less than a whole
    // point, is not.
    s.hull = s.maxHull / 10 - 1;
    EXPECT_FALSE(s.CanSail());
}

TEST(Schiff, WeaponUnitsGoToTheConvoyToo)
{
    CTestWorld world;
    CTestKonvoi konvoi;
    world.convoys = {&konvoi};
    world.konvoiData[&konvoi] = CTestWorld::KonvoiData{};
    CSchiff s = Ship(5, 180, 180);
    s.convoy = 0;
    s.weaponUnits = 100;
    // 100 + 200 would be 300, but the ship stops at 255. The convoy gets only the 155 that were
    // really added, which keeps its total in step with its ships; a further unit on the full ship
    // changes neither.
    s.AddWeaponUnits(200);
    EXPECT_EQ(s.weaponUnits, 255);
    EXPECT_EQ(world.Data(konvoi).weapons0, 155);
    s.AddWeaponUnits(1);
    EXPECT_EQ(world.Data(konvoi).weapons0, 155);

    CSchiff ashore = Ship(5, 180, 180);
    // 65535 means the ship is in no convoy. The call then leaves the ship's own units unchanged as
    // well.
    ashore.convoy = 65535;
    ashore.AddWeaponUnits(10);
    EXPECT_EQ(ashore.weaponUnits, 0);
}

TEST(Schiff, RandomCrewFromHalfToFull)
{
    CTestWorld world;
    // Each roll uses the next number. Type 9 holds 200 men, and the crew is 50 plus the number in
    // percent of that: 0 gives 100, 25 gives 150 and 50 gives 200. The 101 also ends at 200, so a
    // large number cannot overfill the ship.
    world.randoms = {0, 50, 101, 25};
    CSchiff s = Ship(9, 280, 280);
    const std::uint8_t expected[] = {100, 200, 200, 150};
    for (std::uint8_t e : expected)
    {
        s.RollRandomAttribute();
        EXPECT_EQ(s.crew, e);
    }
}

TEST(Schiff, Nation)
{
    CTestWorld world;
    world.traders = {CTestWorld::TraderWith(0)};
    world.traders[0].nation = 2;
    world.towns = {CTestWorld::Town{{0, 0}, 3}};
    CTestKonvoi flagged, pirate, owned;
    world.convoys = {&flagged, &pirate, &owned};
    // One variable is reused and copied into the map each time, so the owner set for the third
    // convoy does not reach the first two.
    CTestWorld::KonvoiData d;
    d.flagNation = 1;
    world.konvoiData[&flagged] = d;
    d.flagNation = 4;
    world.konvoiData[&pirate] = d;
    d.flagNation = 5;
    d.owner = 0;
    world.konvoiData[&owned] = d;

    CSchiff s;
    s.owner = 0;
    EXPECT_EQ(s.GetNation(), 2);
    // 255 stands for no owner, so the town's nation is used. Town 9 is not in the list, which
    // leaves the fallback 4.
    s.owner = 255;
    s.town = 0;
    EXPECT_EQ(s.GetNation(), 3);
    s.town = 9;
    EXPECT_EQ(s.GetNation(), 4);
    // In a convoy, the convoy decides. Flags 1 and 4 are returned as they are, while flag 5 leads
    // to the nation of the convoy's owner, here trader 0 with nation 2.
    for (auto [convoy, nation] : {std::pair{0, 1}, std::pair{1, 4}, std::pair{2, 2}})
    {
        s.convoy = static_cast<std::uint16_t>(convoy);
        EXPECT_EQ(s.GetNation(), nation) << convoy;
    }
    // With flag 5 and no owner there is no nation to look up, and the result is again 4.
    world.konvoiData[&owned].owner = 255;
    s.convoy = 2;
    EXPECT_EQ(s.GetNation(), 4);
}

TEST(Schiff, RepairRequestAndEnd)
{
    CTestWorld world;
    world.traders = {CTestWorld::TraderWith(0)};
    world.traders[0].money = 1000;
    CTestWorld::Town town;
    town.repairPrice = 600;
    town.repairDays = 3;
    world.towns = {town};
    CSchiff s = Ship(5, 90, 180);
    s.owner = 0;
    s.town = 0;
    s.convoy = 65535;
    s.RequestRepair(0x1234);
    ASSERT_EQ(world.commands.size(), 1u);
    EXPECT_EQ(world.commands[0].type, 33u);
    EXPECT_EQ(world.commands[0].arg1, 600u);
    // The three days are sent as ticks, 3 * 512 = 1536. The caller's 0x1234 fills the low 16 bits
    // of the third argument, with two zero indices above it.
    EXPECT_EQ(world.commands[0].arg2, 3u * 512);
    EXPECT_EQ(world.commands[0].arg3, 0x1234u | (0u << 16) | (0u << 24));

    // One coin short of the price of 600, so nothing is queued. The money is restored before the
    // next request, so there only state 3 can stop it. The command count therefore stays at one.
    world.traders[0].money = 599;
    s.RequestRepair(1);
    s.state = 3;
    world.traders[0].money = 1000;
    s.RequestRepair(1);
    EXPECT_EQ(world.commands.size(), 1u);

    // In repair ashore: the repair event's time; in a convoy: the convoy's.
    world.shipEvents = {{36, 7, 111}, {37, 8, 222}, {37, 7, 333}};
    // An event matches when its first value is 37 and its second is the ship's number, so 111 and
    // 222 are passed over. Ship 9 has no event and gets 0.
    EXPECT_EQ(s.GetRepairEndTime(7), 333u);
    EXPECT_EQ(s.GetRepairEndTime(9), 0u);
    CTestKonvoi konvoi;
    world.convoys = {&konvoi};
    CTestWorld::KonvoiData d;
    d.repairEnd = 4444;
    world.konvoiData[&konvoi] = d;
    // The event for ship 7 is still listed, but once the ship is in a convoy the convoy's time is
    // taken.
    s.convoy = 0;
    EXPECT_EQ(s.GetRepairEndTime(7), 4444u);
    // Out of repair the answer is 0, although both the event and the convoy's time exist.
    s.state = 0;
    EXPECT_EQ(s.GetRepairEndTime(7), 0u);
}
