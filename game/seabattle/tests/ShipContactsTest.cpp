/*
 * Checks what happens when two battleships come near or touch: hull overlap, the push, turn and
 * heel of a collision, grappling for boarding, and the steering that tries to avoid contact. The
 * tests place ships in slots of one battle and call a single stage directly, from HullOverlap and
 * Collide up to HandleShipContact and UpdateContacts. The avoidance tests go from CheckApproach,
 * which chooses strength and width, to MarkAvoidance, which adds them to a ship's danger map and
 * may lower a sail target. Both stages change the ships they work on, so the tests place ships
 * anew or reset fields between cases. The last test compares the width table with the maths
 * library.
 */
#include "ApproachWidth.h"
#include "ArenaShipsFixture.h"
#include "SeaBattleBase.h"

#include <algorithm>
#include <cmath>

namespace
{
// A danger map has 256 entries, one per heading step. Headings and bearings share that scale: 0 is
// north, towards smaller y, 64 is east, and the steps wrap from 255 back to 0.
class ShipContactsTest : public ArenaShipsTest
{
protected:
    // The danger map of ship a after nothing but MarkAvoidance(a, b, height, width).
    std::array<std::uint8_t, 256> PaintedAlone(std::uint8_t a, std::uint8_t b, std::int32_t height, std::int32_t width)
    {
        // MarkAvoidance adds to what the map already holds and can also lower the ship's sail
        // target. Both are therefore saved, the map is emptied for the call, and both are put
        // back. Callers compare the result with the live map of the same ship, and that comparison
        // runs after this helper has returned, so it needs the restored map.
        BattleShip& ship = *battle->ships[a];
        const std::array<std::uint8_t, 256> kept = ship.dangerMap;
        const std::uint8_t sailTarget = ship.sailTarget;
        ship.dangerMap.fill(0);
        battle->MarkAvoidance(a, b, height, width);
        const std::array<std::uint8_t, 256> painted = ship.dangerMap;
        ship.dangerMap = kept;
        ship.sailTarget = sailTarget;
        return painted;
    }

    static bool Clear(const std::array<std::uint8_t, 256>& map)
    {
        for (std::uint8_t v : map)
            if (v != 0)
                return false;
        return true;
    }
};
} // namespace

// UpdateContacts meets the pair once from slot 0 and once from slot 1. A collision adds 8 to
// turnLock, so a value of 8 rather than 16 shows that one of the two visits was ignored.
TEST_F(ShipContactsTest, TwoTouchingShipsOfOneSideCollideOncePerStepFromTheLowerSlot)
{
    // Side by side, 25 apart: the frigate's 19 and the brig's 13 half-beams overlap.
    BattleShip& frigate = Put(0, SCHIFF_FREGATTE, 4000, 4000);
    BattleShip& brig = Put(1, SCHIFF_BRIGG, 4025, 4000);
    battle->BuildExtents();
    battle->UpdateContacts();
    EXPECT_EQ(frigate.turnLock, 8) << "one collision, though the pair is found from both slots";
    EXPECT_EQ(brig.turnLock, 8);
    // Masses 180 + 100 and 80 + 100; offsets −25 and 25 across the ships: (∓2500 ÷ 26) · mOther ÷ mOwn.
    EXPECT_EQ(frigate.heel, 96 * 180 / 280);
    // With 2500 ÷ 26 = 96, the heavier frigate heels 96 · 180 ÷ 280 = 61 and the lighter brig 96 ·
    // 280 ÷ 180 = 149 to the other side. The integer divisions truncate, so the order of
    // multiplying and dividing matters.
    EXPECT_EQ(brig.heel, -(96 * 280 / 180));
    // Positions are fixed point with 16 fraction bits, so a push smaller than one whole unit still
    // shows here.
    EXPECT_NE(frigate.x, 4000 << 16) << "pushed apart";
    EXPECT_NE(brig.x, 4025 << 16);
    EXPECT_LT(frigate.x, 4000 << 16);
    EXPECT_GT(brig.x, 4025 << 16);
    // One push does not separate the hulls, so the second step collides again and the lock grows
    // from 8 to 16.
    battle->UpdateContacts();
    EXPECT_EQ(frigate.turnLock, 16);

    // The higher slot alone does nothing.
    EXPECT_FALSE(battle->Collide(1, 0));
    EXPECT_EQ(brig.turnLock, 16);
}

TEST_F(ShipContactsTest, ShipsApartOrGoneDoNotCollide)
{
    BattleShip& a = Put(0, SCHIFF_FREGATTE, 4000, 4000);
    BattleShip& b = Put(1, SCHIFF_BRIGG, 4060, 4000);
    // The centres are 60 apart, while the half-beams reach only 19 + 13 = 32. At 25 apart, set
    // next, the hulls overlap, so the refusals that follow come from the flags and not from the
    // distance.
    EXPECT_FALSE(battle->Collide(0, 1)) << "the hulls do not touch";
    b.x = 4025 << 16;
    for (const std::uint8_t flag : {BATTLESHIP_GONE, BATTLESHIP_SINKING})
    {
        a.flags = flag;
        EXPECT_FALSE(battle->Collide(0, 1));
        a.flags = 0;
        b.flags = flag;
        EXPECT_FALSE(battle->Collide(0, 1));
        b.flags = 0;
    }
    b.flags = BATTLESHIP_CAPTURED;
    EXPECT_FALSE(battle->Collide(0, 1)) << "a captured hull has no outline";
    // None of the refused collisions may leave a trace. The lock would be a multiple of 8 if one
    // had gone through.
    EXPECT_EQ(a.turnLock, 0);
    b.flags = 0;
    // With the flags cleared the same positions do collide, which proves that the flags caused the
    // refusals above.
    EXPECT_TRUE(battle->Collide(0, 1));
}

// A collision has its full effect on the ships whether or not it is heard. The sound depends on a
// controller showing this battle and on the flags of the two ships.
TEST_F(ShipContactsTest, TheCollisionSoundsOnlyInAViewedBattleAndNotForAGrappledPair)
{
    CRecordingSounds sounds;
    Put(0, SCHIFF_FREGATTE, 4000, 4000);
    Put(1, SCHIFF_BRIGG, 4025, 4000);
    ASSERT_TRUE(battle->Collide(0, 1));
    EXPECT_TRUE(sounds.played.empty()) << "nobody views the battle";

    // The controller is not handed to the battle. Pointing it at this battle's index is enough to
    // make the next collision audible.
    CBattleController controller;
    controller.battle = index;
    ASSERT_TRUE(battle->Collide(0, 1));
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].sound, 27u);
    // Volume and pan come from the lower slot's ship. Its position is read after the collision,
    // which has already pushed it, and is shifted down to whole units.
    EXPECT_EQ(sounds.played[0].volume,
              static_cast<std::uint32_t>(battle->GetVolume(battle->ships[0]->x >> 16, battle->ships[0]->y >> 16)));
    EXPECT_EQ(sounds.played[0].pan, static_cast<std::uint32_t>(battle->GetPan(battle->ships[0]->x >> 16)));

    const struct
    {
        std::uint8_t flagsA, flagsB;
        bool sounds;
    } cases[] = {
        {BATTLESHIP_GRAPPLED, BATTLESHIP_GRAPPLED, false},
        {0, BATTLESHIP_GRAPPLED, false},
        {BATTLESHIP_GRAPPLED | BATTLESHIP_BROADSIDE, BATTLESHIP_BROADSIDE, true}, // only flags of exactly 8 keep quiet
    };
    for (const auto& c : cases)
    {
        // Placing both ships again clears the lock and the push of the previous case, so a
        // turnLock of 8 means exactly one collision in this one.
        Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0).flags = c.flagsA;
        Put(1, SCHIFF_BRIGG, 4025, 4000, 0, 1).flags = c.flagsB;
        sounds.played.clear();
        battle->HandleShipContact(0, 1);
        EXPECT_EQ(battle->ships[0]->turnLock, 8) << "a grappled pair keeps colliding";
        EXPECT_EQ(sounds.played.size(), c.sounds ? 1u : 0u) << int(c.flagsA) << ", " << int(c.flagsB);
    }
}

// The same impact treats the two ships differently, depending on which half of the hull was
// struck: speed is lost by a hit on the bow, but not by one on the stern half.
TEST_F(ShipContactsTest, ABowHitSlowsTheShipASternHitOnlyPushesAndTurns)
{
    // The frigate heads north; its stem pokes 3 units into the stern half of a brig lying across its bow,
    // heading east.
    BattleShip& frigate = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0);
    // The frigate is 210 long, so its stem is at y = 4000 − 105 = 3895. The brig heads east with a
    // half-beam of 13, so its starboard side lies at y = 3885 + 13 = 3898, which gives the 3 units
    // of overlap. The stem's x = 4000 is 40 behind the brig's centre, hence the stern half.
    BattleShip& brig = Put(1, SCHIFF_BRIGG, 4040, 3885, 64);
    for (BattleShip* ship : {&frigate, &brig})
        ship->speed = 2 << 16;
    frigate.velocityY = -(2 << 16);
    brig.velocityX = 2 << 16;
    const std::int32_t brigX = brig.x, brigY = brig.y;
    const std::uint16_t brigHeading = brig.heading;
    ASSERT_TRUE(battle->Collide(0, 1));
    EXPECT_LT(frigate.speed, 2 << 16) << "the bow took the blow";
    EXPECT_GT(frigate.y, 4000 << 16) << "and the frigate stepped back";
    EXPECT_EQ(brig.speed, 2 << 16) << "the stern half was hit";
    EXPECT_TRUE(brig.x != brigX || brig.y != brigY) << "pushed";
    EXPECT_NE(brig.heading, brigHeading) << "turned";
    EXPECT_LT(brig.y, brigY) << "away from the frigate's bow";
}

// Three limits act together: a change of 1500 per impact, a total of 3000 to either side, and a
// turnLock of 24. The boat heels 1500, then 3000, and stays there, while its lock goes 8, 16, 24
// and stays too.
TEST_F(ShipContactsTest, HeelStaysWithinItsBoundsAndOneImpactMovesItBy1500AtMost)
{
    const struct
    {
        std::int32_t offset; // of the ship of the line from the pinnace, across
        std::int16_t heels[4];
    } cases[] = {{30, {1500, 3000, 3000, 3000}}, {-30, {-1500, -3000, -3000, -3000}}};
    for (const auto& c : cases)
    {
        BattleShip& boat = Put(0, SCHIFF_PINASSE, 4000, 4000);
        BattleShip& heavy = Put(1, SCHIFF_LINIENSCHIFF, 4000 + c.offset, 4000);
        // The huge hull value makes the ship of the line so heavy that the mass ratio drives the
        // boat's heel past the limit per impact. The inverse ratio leaves nothing of the heavy
        // ship's own heel after integer division.
        Record(heavy).hull = 20000 << 16;
        const std::uint8_t locks[4] = {8, 16, 24, 24};
        for (int impact = 0; impact < 4; ++impact)
        {
            ASSERT_TRUE(battle->Collide(0, 1)) << impact;
            EXPECT_EQ(boat.heel, c.heels[impact]) << c.offset << ", impact " << impact;
            EXPECT_EQ(boat.turnLock, locks[impact]);
        }
        EXPECT_EQ(heavy.heel, 0) << "the light boat hardly moves the ship of the line";
    }
}

// Both orders of the pair may be passed in, but the call with the higher slot first returns
// without effect. Otherwise a pair visited from both sides would collide twice in one step.
TEST_F(ShipContactsTest, ShipsOfOppositeSidesAreHandledFromTheLowerSlotOnly)
{
    BattleShip& own = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
    BattleShip& enemy = Put(1, SCHIFF_BRIGG, 4025, 4000, 0, 1);
    battle->HandleShipContact(1, 0);
    EXPECT_EQ(own.turnLock, 0);
    battle->HandleShipContact(0, 1);
    EXPECT_EQ(own.turnLock, 8);
    EXPECT_EQ(enemy.turnLock, 8);
    EXPECT_EQ(own.flags & BATTLESHIP_GRAPPLED, 0) << "nobody wants to board";

    own.flags = BATTLESHIP_SINKING;
    battle->HandleShipContact(0, 1);
    EXPECT_EQ(own.turnLock, 8) << "a sinking ship touches nothing";
}

// The order within one contact matters: the ships collide first, while their flags are still free
// of BATTLESHIP_GRAPPLED, so the collision is heard. Only then are they grappled and the boarding
// sounded.
TEST_F(ShipContactsTest, TouchingEnemiesGrappleWhenOneWantsToBoard)
{
    CRecordingSounds sounds;
    CBattleController controller;
    controller.battle = index;
    BattleShip& own = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
    BattleShip& enemy = Put(1, SCHIFF_BRIGG, 4025, 4000, 0, 1);
    // An unrelated target, so that the check below shows grappling overwrites it: the two ships
    // end up with each other's slot as target.
    enemy.target = 7;
    Record(enemy).crew = 200; // far more boarders than twice the frigate's crew
    battle->HandleShipContact(0, 1);
    EXPECT_EQ(own.flags & BATTLESHIP_GRAPPLED, BATTLESHIP_GRAPPLED);
    EXPECT_EQ(enemy.flags & BATTLESHIP_GRAPPLED, BATTLESHIP_GRAPPLED);
    EXPECT_EQ(own.target, 1);
    EXPECT_EQ(enemy.target, 0);
    EXPECT_EQ(own.turnLock, 8) << "they collided first";
    ASSERT_EQ(sounds.played.size(), 1u) << "the collision";
    EXPECT_EQ(sounds.played[0].sound, 27u);
    EXPECT_EQ(sounds.boarding, std::vector<std::uint32_t>{static_cast<std::uint32_t>(battle->GetPan(4000))})
        << "and the boarding, at the first ship's place";

    // Grappled they only collide.
    battle->HandleShipContact(0, 1);
    EXPECT_EQ(own.turnLock, 16);
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(ShipContactsTest, ALifeboatOrATowerNeverStartsABoarding)
{
    for (const std::uint8_t type : {SCHIFF_RETTUNGSBOOT, SCHIFF_KANONENTURM})
    {
        // The small hull is tried in both slots, because the pair is always passed lower slot
        // first and the rule must hold whichever of the two that is.
        for (const bool first : {true, false})
        {
            // The small hull lies across the brig's starboard side.
            BattleShip& small = Put(first ? 0 : 1, type, 4013, 4000, 0, first ? 0 : 1);
            BattleShip& ship = Put(first ? 1 : 0, SCHIFF_BRIGG, 4000, 4000, 0, first ? 1 : 0);
            // Large crews on both sides keep the refusal from being a matter of too few boarders.
            Record(small).crew = 200;
            Record(ship).crew = 200;
            battle->BoardingContact(0, 1);
            EXPECT_EQ(small.turnLock, 0) << int(type) << " does not even collide";
            EXPECT_EQ(ship.turnLock, 0);
            EXPECT_EQ((small.flags | ship.flags) & BATTLESHIP_GRAPPLED, 0);
            // Collide succeeds from the same positions, so it was the ship type and not a gap
            // between the hulls that stopped BoardingContact.
            EXPECT_TRUE(battle->Collide(0, 1)) << "though the hulls touch";
        }
    }
}

TEST_F(ShipContactsTest, HullOverlapFindsTheContactPoint)
{
    BattleShip& a = Put(0, SCHIFF_PINASSE, 1000, 1000);
    BattleShip& b = Put(1, SCHIFF_PINASSE, 1020, 1000);
    std::int32_t cx = 0, cy = 0;
    ASSERT_TRUE(battle->HullOverlap(0, 1, cx, cy));
    // The bounds are the area both hulls share: x from 1020 − 13 = 1007 to 1000 + 13 = 1013, and y
    // within 53 of the centre, half the pinnace's length.
    EXPECT_GE(cx, 1007);
    EXPECT_LE(cx, 1013);
    EXPECT_GE(cy, 947);
    EXPECT_LE(cy, 1053);
    EXPECT_TRUE(battle->HullOverlap(1, 0, cx, cy)) << "either order";

    b.x = 1027 << 16; // the beams 13 + 13 only touch
    EXPECT_FALSE(battle->HullOverlap(0, 1, cx, cy));
    // At 1026 the left side lies at 1026 − 13 = 1013, exactly on the other's right side at 1000 +
    // 13 = 1013, and a shared line counts as overlap. One unit further there is none.
    b.x = 1026 << 16;
    EXPECT_TRUE(battle->HullOverlap(0, 1, cx, cy));

    // Turned a quarter the pinnace lies across the other's bow.
    // Its starboard side (y = 963) crosses both sides of the other's bow.
    b.SetPosition(1000, 950, 64);
    EXPECT_TRUE(battle->HullOverlap(0, 1, cx, cy));
    // The turned hull's side lies at y = 950 + 13 = 963. It meets the two sides of the bow at
    // equal distances left and right of x = 1000, so the contact point falls on the centre line.
    EXPECT_EQ(cx, 1000);
    EXPECT_EQ(cy, 963);
    // A captured ship is left out of the overlap test itself, so everything built on it sees no
    // contact either.
    a.flags = BATTLESHIP_CAPTURED;
    EXPECT_FALSE(battle->HullOverlap(0, 1, cx, cy));
}

// The segment runs from (x0, y0) to (x1, y1), and the position on it is counted in 256ths. In the
// first row 100 · 222 ÷ 256 = 86, so the hit is reported at 986, one short of the side at 987.
TEST_F(ShipContactsTest, HitEdgeFindsTheFirstEdgeOnTheSegment)
{
    const struct
    {
        std::uint8_t heading;
        std::int32_t x0, y0, x1, y1;
        bool hit;
        std::int32_t hx, hy, edge;
    } cases[] = {
        // From the west onto the left side (x = 987): u = 8091 · 256 ÷ 9300 = 222.
        {0, 900, 1000, 1000, 1000, true, 986, 1000, 4},
        {0, 1100, 1000, 1000, 1000, true, 1013, 1000, 2}, // from the east onto the right side
        {0, 1000, 1200, 1000, 1000, true, 1000, 1053, 3}, // from astern onto the stern
        {64, 1000, 900, 1000, 1000, true, 1000, 986, 4},  // turned east, its left side faces north
        {0, 900, 1000, 800, 1000, false, 800, 1000, 7},   // away from the hull: the end point, the edge kept
    };
    for (const auto& c : cases)
    {
        Put(0, SCHIFF_PINASSE, 1000, 1000, c.heading);
        // The edge starts at 7, which is none of the edges expected from a hit, so the last row
        // can show that a miss leaves it untouched.
        std::int32_t hx = 0, hy = 0, edge = 7;
        EXPECT_EQ(battle->HitEdge(0, c.x0, c.y0, c.x1, c.y1, hx, hy, edge), c.hit) << c.x0 << ", " << c.y0;
        EXPECT_EQ(hx, c.hx) << c.x0 << ", " << c.y0;
        EXPECT_EQ(hy, c.hy) << c.x0 << ", " << c.y0;
        EXPECT_EQ(edge, c.edge) << c.x0 << ", " << c.y0;
    }
}

TEST_F(ShipContactsTest, MarkAvoidancePaintsATriangleAroundTheBearing)
{
    BattleShip& a = Put(0, SCHIFF_FREGATTE, 4000, 4000);
    Put(1, SCHIFF_BRIGG, 4300, 4000, 128); // due east, another course
    battle->MarkAvoidance(0, 1, 10, 4);
    std::array<std::uint8_t, 256> expected{};
    const std::uint8_t slope[] = {16, 6, 3, 1, 0}; // the bearing itself twice
    // The triangle falls off equally to both sides of bearing 64. Entries from 60 to 68 are filled
    // here, and all others must stay 0.
    for (int i = 0; i < 5; ++i)
        expected[64 + i] = expected[64 - i] = slope[i];
    expected[64] = 16;
    EXPECT_EQ(a.dangerMap, expected);

    // Entries saturate at 255; a bearing of 0 paints across the wrap.
    a.dangerMap.fill(0);
    battle->ships[1]->SetPosition(4000, 3000, 128);
    battle->MarkAvoidance(0, 1, 200, 2);
    EXPECT_EQ(a.dangerMap[0], 202);
    EXPECT_GT(a.dangerMap[255], 0);
    EXPECT_GT(a.dangerMap[1], 0);
    battle->MarkAvoidance(0, 1, 200, 2);
    // The first call left 202, and adding the same amount again would give 404. A byte that
    // wrapped instead of stopping at 255 would turn the most dangerous heading into a moderate
    // one.
    EXPECT_EQ(a.dangerMap[0], 255);
    const std::array<std::uint8_t, 256> before = a.dangerMap;
    battle->MarkAvoidance(0, 1, 200, 0);
    EXPECT_EQ(a.dangerMap, before) << "no width paints nothing";
}

// CheckApproach scales two values that depend on distance: a height by f and a width by g. Each
// row names the relation between the ships that selects the pair of factors, or 0 where A is meant
// to close in and paints nothing.
TEST_F(ShipContactsTest, ApproachFactorsBySidesTargetsAndOrders)
{
    // 300 apart: r = 6 · 210 ÷ 5 + 180 = 432.
    const double q = 300.0 / 432;
    const double w = std::acos(q) * 40.74357153563169 * 1.5;
    const double u = 1.5 - q;
    const struct
    {
        const char* name;
        std::uint8_t sideB;
        std::uint8_t flagsA, flagsB;
        bool targetsB, boardOrder, autonomous;
        double f, g; // f 0: no painting
        std::uint8_t crewA = 40, crewB = 40;
        bool targetsA = false;
    } cases[] = {
        {"same side", 0, 0, 0, false, false, false, 28, 1},
        {"same side, B grappled", 0, 0, BATTLESHIP_GRAPPLED, false, false, false, 20, 0.75},
        {"same side, A's target", 0, 0, 0, true, false, false, 16, 0.75},
        {"same side, B captured", 0, 0, BATTLESHIP_CAPTURED, false, false, false, 16, 0.75},
        {"enemy, A withdrawing", 1, BATTLESHIP_WITHDRAWING, 0, true, false, false, 40, 1},
        {"enemy, neither target nor boarding", 1, 0, 0, false, false, false, 32, 1},
        {"enemy, A's target it will not board", 1, 0, BATTLESHIP_GRAPPLED, true, false, false, 24, 0.75},
        {"enemy, A ordered to board", 1, 0, 0, false, true, false, 0, 0},
        {"enemy, A boarding on its own", 1, 0, 0, false, true, true, 32, 1},
        // A ship with a crew of 200 wants to board one of 40.
        {"enemy, each other's target, B would board", 1, 0, 0, true, false, false, 36, 1, 40, 200, true},
        {"enemy, A would board its target", 1, 0, 0, true, false, false, 0, 0, 200, 40},
        {"enemy, A would board a grappled ship", 1, 0, BATTLESHIP_GRAPPLED, false, false, false, 20, 0.75, 200, 40},
        {"enemy, A would board a captured ship", 1, 0, BATTLESHIP_CAPTURED, false, false, false, 16, 0.75, 200, 40},
        {"enemy, A would board another", 1, 0, 0, false, false, false, 24, 0.75, 200, 40},
    };
    for (const auto& c : cases)
    {
        BattleShip& a = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
        BattleShip& b = Put(1, SCHIFF_BRIGG, 4300, 4000, 128, c.sideB);
        a.flags = c.flagsA;
        b.flags = c.flagsB;
        // 65535 stands for no target. It has to be written in each case, since slot 0 is a valid
        // target.
        a.target = c.targetsB ? 1 : 65535;
        b.target = c.targetsA ? 0 : 65535;
        Record(a).crew = c.crewA;
        Record(b).crew = c.crewB;
        a.boardOrder = c.boardOrder ? 1 : 0;
        a.autonomous = c.autonomous ? 1 : 0;
        battle->CheckApproach(0, 1);
        if (c.f == 0)
            EXPECT_TRUE(Clear(a.dangerMap)) << c.name;
        else
            EXPECT_EQ(a.dangerMap,
                      PaintedAlone(0, 1, static_cast<std::int32_t>(u * c.f), static_cast<std::int32_t>(w * c.g)))
                << c.name;
        EXPECT_TRUE(Clear(b.dangerMap)) << c.name << ": only A's map";
    }
}

TEST_F(ShipContactsTest, NoAvoidanceInATownBattleNearAFreshOrderOrOutOfReach)
{
    BattleShip& a = Put(0, SCHIFF_FREGATTE, 4000, 4000);
    BattleShip& b = Put(1, SCHIFF_BRIGG, 4300, 4000, 128);
    // The order blocks avoidance up to and including 24 steps of age. At 25 the ship steers for
    // itself again.
    a.orderTime = battle->stepCounter - 24;
    battle->CheckApproach(0, 1);
    EXPECT_TRUE(Clear(a.dangerMap)) << "ordered 24 steps ago";
    a.orderTime = battle->stepCounter - 25;
    battle->CheckApproach(0, 1);
    EXPECT_FALSE(Clear(a.dangerMap)) << "ordered 25 steps ago";

    const struct
    {
        const char* name;
        std::uint8_t flagsA, flagsB;
        std::int32_t bx;
    } cases[] = {
        {"A sinking", BATTLESHIP_SINKING, 0, 4300},   {"A gone", BATTLESHIP_GONE, 0, 4300},
        {"A grappled", BATTLESHIP_GRAPPLED, 0, 4300}, {"B gone", 0, BATTLESHIP_GONE, 4300},
        {"B sinking", 0, BATTLESHIP_SINKING, 4300},   {"out of reach", 0, 0, 4432},
    };
    for (const auto& c : cases)
    {
        // Painting accumulates, so the map must be emptied before each case, or an earlier result
        // would hide a refusal.
        a.dangerMap.fill(0);
        a.flags = c.flagsA;
        b.flags = c.flagsB;
        b.SetPosition(c.bx, 4000, 128);
        battle->CheckApproach(0, 1);
        EXPECT_TRUE(Clear(a.dangerMap)) << c.name;
    }

    a.flags = b.flags = 0;
    b.SetPosition(4300, 4000, 128);
    // On its way to board a ship less than 200 away, A steers round nothing.
    BattleShip& prey = Put(2, SCHIFF_BRIGG, 4000, 4199, 0, 0);
    a.target = 2;
    // The large crew makes A want to board its target. The exemption then covers B as well, a ship
    // that is not the prey.
    Record(a).crew = 200;
    a.dangerMap.fill(0);
    battle->CheckApproach(0, 1);
    EXPECT_TRUE(Clear(a.dangerMap)) << "boarding 199 away";
    prey.SetPosition(4000, 4200, 0);
    battle->CheckApproach(0, 1);
    EXPECT_FALSE(Clear(a.dangerMap)) << "boarding 200 away";
    a.dangerMap.fill(0);
    prey.SetPosition(4000, 4199, 0);
    prey.flags = BATTLESHIP_GRAPPLED;
    battle->CheckApproach(0, 1);
    EXPECT_FALSE(Clear(a.dangerMap)) << "its prey is grappled already";
    // Without a target the boarding exemption cannot apply, so the clear map below is due to the
    // town alone.
    a.target = 65535;

    battle->town = AddTownAt(300, 300);
    ASSERT_TRUE(battle->IsTownBattle());
    a.dangerMap.fill(0);
    battle->CheckApproach(0, 1);
    EXPECT_TRUE(Clear(a.dangerMap)) << "a town battle";
}

// MarkAvoidance also decides which of two ships on one course is the follower. If one of them
// targets the other, the hunter follows. If both have other targets, the one farther from its own
// follows, and otherwise the higher slot does. A follower that is faster than its leader loses 100
// of its sail target.
TEST_F(ShipContactsTest, AShipInFileTrimsItsSailsSoAsNotToRamTheShipAhead)
{
    const struct
    {
        const char* name;
        std::uint8_t headingB;
        std::uint8_t sideB;
        std::int32_t speedA, speedB;
        std::uint16_t targetA, targetB;
        std::uint8_t selectedB;
        std::uint8_t sailA, sailB; // the sail targets afterwards, from 200
    } cases[] = {
        {"the higher slot follows", 0, 0, 100, 200, 65535, 65535, 0, 200, 100},
        {"a slower follower keeps its sail", 0, 0, 200, 100, 65535, 65535, 0, 200, 200},
        {"equal speeds", 0, 0, 200, 200, 65535, 65535, 0, 200, 200},
        {"A follows B, its target", 0, 0, 300, 200, 1, 65535, 0, 100, 200},
        {"B follows A, its target", 0, 0, 100, 300, 65535, 0, 0, 200, 100},
        {"headings 0 and 250 count as one course", 250, 0, 100, 200, 65535, 65535, 0, 200, 100},
        {"crossing courses", 128, 0, 100, 200, 65535, 65535, 0, 200, 200},
        {"a selected ship is steered by its player", 0, 0, 100, 200, 65535, 65535, 1, 200, 200},
        {"enemies do not keep file", 0, 1, 100, 200, 65535, 65535, 0, 200, 200},
        // Both with targets: B's lies 500 off, A's 100: B is farther and slows.
        {"both hunting: the farther one", 0, 0, 100, 200, 2, 3, 0, 200, 100},
        {"both hunting: the farther one is slower", 0, 0, 200, 100, 2, 3, 0, 200, 200},
    };
    for (const auto& c : cases)
    {
        BattleShip& a = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
        BattleShip& b = Put(1, SCHIFF_FREGATTE, 4000, 4150, c.headingB, c.sideB);
        Put(2, SCHIFF_BRIGG, 4000, 3900, 0, 1);
        // B's target lies 4650 − 4150 = 500 away and A's 4000 − 3900 = 100, so B counts as the
        // follower in the rows where both hunt.
        Put(3, SCHIFF_BRIGG, 4000, 4650, 0, 1);
        a.speed = c.speedA;
        b.speed = c.speedB;
        a.target = c.targetA;
        b.target = c.targetB;
        b.selected = c.selectedB;
        battle->MarkAvoidance(0, 1, 5, 5);
        EXPECT_EQ(a.sailTarget, c.sailA) << c.name;
        EXPECT_EQ(b.sailTarget, c.sailB) << c.name;
    }

    // 220 or more apart (Manhattan) they sail on.
    BattleShip& a = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0, 0);
    // The distance is 100 + 120 = 220 and nothing happens. At y = 4119 it is 219, and the trim
    // sets in.
    BattleShip& b = Put(1, SCHIFF_FREGATTE, 4100, 4120, 0, 0);
    b.speed = 200;
    battle->MarkAvoidance(0, 1, 5, 5);
    EXPECT_EQ(b.sailTarget, 200);
    b.SetPosition(4100, 4119, 0);
    b.speed = 200;
    battle->MarkAvoidance(0, 1, 5, 5);
    EXPECT_EQ(b.sailTarget, 100);
    // 50 − 100 is held at 0. In an unsigned byte it would otherwise wrap to 206, close to full
    // sail.
    b.sailTarget = 50;
    battle->MarkAvoidance(0, 1, 5, 5);
    EXPECT_EQ(b.sailTarget, 0) << "not below 0";
    EXPECT_EQ(a.sailTarget, 200);
}

// The danger's width comes from a table, the same bits on every machine; it is what the arc cosine of the maths
// library gives here, for every distance below every reach two ship types can make.
TEST(ApproachWidthTable, MatchesTheArcCosineForEveryDistanceTheArenaAllows)
{
    for (std::uint8_t a = 0; a < SCHIFF_TYPE_COUNT; ++a)
    {
        for (std::uint8_t b = 0; b < SCHIFF_TYPE_COUNT; ++b)
        {
            // The longer of the two ships sets the reach, as with the frigate's 432. Distances
            // stop one short of it, so q stays below 1.
            const std::int32_t reach = std::max(6 * BattleShipLength(a) / 5 + 180, 6 * BattleShipLength(b) / 5 + 180);
            for (std::int32_t d = 0; d < reach; ++d)
            {
                const double q = static_cast<double>(d) / reach;
                const double w = std::min(std::acos(q) * 40.74357153563169 * 1.5, 256.0);
                // Truncation makes the comparison strict. At distance 0 the product is 1.5708 ·
                // 40.7436 · 1.5 = 95.9998, so the table must hold 95, and 71 for the narrowed
                // width, not 96 and 72.
                ASSERT_EQ(ApproachWidth(d, reach, false), static_cast<std::int32_t>(w * 1.0))
                    << "types " << int{a} << ", " << int{b} << ", distance " << d;
                ASSERT_EQ(ApproachWidth(d, reach, true), static_cast<std::int32_t>(w * 0.75))
                    << "types " << int{a} << ", " << int{b} << ", distance " << d;
            }
        }
    }
}
