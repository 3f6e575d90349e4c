#include "ArenaShipsFixture.h"
#include "ByteAngle.h"
#include "Captain.h"

#include <cmath>

namespace
{
class BattleShipSailingTest : public ArenaShipsTest
{
protected:
    // A frigate in open water: sailing quality 11, top speed 80, so m = 11 · 820 and one acceleration is 302.
    BattleShip& Frigate(std::uint8_t heading = 0) { return Put(0, SCHIFF_FREGATTE, 4000, 4000, heading); }

    // The scene heard that these (key, broadside) pairs show all their guns again, and nothing else of the guns.
    static void ExpectReloaded(const CRecordingShipsScene& scene,
                               const std::vector<std::pair<std::uint32_t, std::int32_t>>& expected)
    {
        std::vector<std::pair<std::uint32_t, std::int32_t>> told;
        for (const CRecordingShipsScene::Call& call : scene.Named("SetCannonCount"))
        {
            EXPECT_EQ(call.b, -1);
            told.emplace_back(call.key, call.a);
        }
        EXPECT_EQ(told, expected);
    }
};
} // namespace

TEST_F(BattleShipSailingTest, WindSpeedFollowsTheWindAngleSailAndStrength)
{
    const struct
    {
        std::uint8_t type;
        std::uint8_t windDirection; // the ship heads 0
        std::uint8_t sail;
        std::uint8_t strength;
        std::int32_t speed;
    } cases[] = {
        {SCHIFF_FREGATTE, 0, 200, 40, 9020 * 200 * 40 / 500}, // from astern: the whole m · sail · S ÷ 500
        {SCHIFF_FREGATTE, 64, 200, 40, (9020 - 1126) * 16},   // from the beam: (m >> 4) · 64³ >> 17 = 1126
        {SCHIFF_FREGATTE, 192, 200, 40, (9020 - 1126) * 16},  // the other beam alike
        {SCHIFF_FREGATTE, 128, 200, 40, (9020 - 9008) * 16},  // from ahead: only what the shift leaves of m
        {SCHIFF_BARKE, 128, 200, 40, 1},                      // m = 12 · 820 is a multiple of 16: nothing is left
        {SCHIFF_FREGATTE, 0, 100, 40, 9020 * 100 * 40 / 500}, // half sail
        {SCHIFF_FREGATTE, 0, 200, 0, 1},                      // a calm: the least speed
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Put(0, c.type, 4000, 4000, 0);
        ship.sail = c.sail;
        // One unit short of the wind speed: the step reaches it exactly whatever the acceleration.
        ship.speed = c.speed - 1;
        ship.Move(c.windDirection, c.strength, 0);
        EXPECT_EQ(ship.speed, c.speed) << "type " << int(c.type) << ", wind " << int(c.windDirection) << ", sail "
                                       << int(c.sail) << ", strength " << int(c.strength);
    }
}

TEST_F(BattleShipSailingTest, SpeedChangesByAtMostOneAccelerationAndMovesTheShip)
{
    BattleShip& ship = Frigate(64); // heading east
    ship.Move(64, 40, 0);
    EXPECT_EQ(ship.speed, 302) << "from a standstill by one acceleration";
    EXPECT_EQ(ship.velocityX, (302 >> 8) * 65536 >> 8);
    EXPECT_EQ(ship.velocityY, 0);
    EXPECT_EQ(ship.x, (4000 << 16) + ship.velocityX);
    EXPECT_EQ(ship.prevX, 4000);
    EXPECT_EQ(ship.prevHeading, 64);

    // With the sail struck the ship drifts: the wind speed is 1 and the ship slows by one acceleration a step.
    ship.sail = 0;
    ship.speed = 144320;
    ship.Move(64, 40, 0);
    EXPECT_EQ(ship.speed, 144320 - 302);
    for (int step = 0; step < 1000; ++step)
        ship.Move(64, 40, 0);
    EXPECT_EQ(ship.speed, 1);
}

TEST_F(BattleShipSailingTest, VelocityPointsAlongTheHeading)
{
    for (const std::uint8_t heading : {0, 32, 64, 128, 200})
    {
        BattleShip& ship = Frigate(heading);
        ship.speed = 512 << 16;
        ship.sail = 200;
        ship.Move(heading, 255, 0);
        EXPECT_EQ(ship.speed, (512 << 16) - 302);
        const std::int32_t v = ship.speed >> 8;
        EXPECT_EQ(ship.velocityX, (v * ByteSin(heading)) >> 8) << int(heading);
        EXPECT_EQ(ship.velocityY, (-v * ByteSin(heading + 64)) >> 8) << int(heading);
        EXPECT_EQ(ship.x, (4000 << 16) + ship.velocityX);
        EXPECT_EQ(ship.y, (4000 << 16) + ship.velocityY);
    }
}

TEST_F(BattleShipSailingTest, AShipHeldByItsMissionNeitherMovesNorTurnsButStillReloads)
{
    CRecordingShipsScene scene;
    BattleShip& ship = Frigate(0);
    Record(ship).missionFlags = 1;
    ship.steerX = 5000;
    ship.steerY = 4000;
    ship.Move(0, 40, 1);
    EXPECT_EQ(ship.x, 4000 << 16);
    EXPECT_EQ(ship.speed, 0);
    EXPECT_EQ(ship.prevHeading, 0);
    ship.TurnToward(64);
    EXPECT_EQ(ship.heading, 0);
    // Its broadside is worked off as any other's.
    ship.reloadStart[1] = 2;
    ship.reload[1] = 2;
    ship.Update();
    ship.Update();
    EXPECT_EQ(ship.reload[1], 0);
    ExpectReloaded(scene, {{0, 1}});

    // Any other value of the byte does not hold the ship.
    Record(ship).missionFlags = 2;
    ship.Move(0, 40, 0);
    EXPECT_EQ(ship.speed, 302);
}

TEST_F(BattleShipSailingTest, TurningSnapsToTheMiddleOfTheByteAngleWithinOneRate)
{
    BattleShip& ship = Frigate(0);
    // At a standstill: vmax = 11 · 40 · 164000 ÷ 500 + 1, t = (50 + 50) · 80 · 4 ÷ 100 = 320, rate = 160 · 0.4.
    ASSERT_EQ(ship.GetTurnRate(), 64);
    ship.heading = 10 * 256 + 100;
    ship.TurnToward(10);
    EXPECT_EQ(ship.heading, 10 * 256 + 128) << "28 below one rate";

    ship.heading = 10 * 256 + 28;
    ship.TurnToward(10);
    EXPECT_EQ(ship.heading, 10 * 256 + 28 + 64) << "100 away: one rate to starboard";
    ship.heading = 10 * 256 + 228;
    ship.TurnToward(10);
    EXPECT_EQ(ship.heading, 10 * 256 + 228 - 64) << "100 away the other way: one rate to larboard";

    // Across north the short way wraps.
    ship.heading = 250 * 256;
    ship.TurnToward(5);
    EXPECT_EQ(ship.heading, 250 * 256 + 64);
}

TEST_F(BattleShipSailingTest, TurningHeelsTheShipBySpeed)
{
    BattleShip& ship = Frigate(0);
    ship.speed = 65536;
    ship.TurnToward(64);
    EXPECT_EQ(ship.heel, 40) << "√65536 · 40 ÷ 256 to starboard";
    ship.heel = 0;
    ship.TurnToward(192);
    EXPECT_EQ(ship.heel, -40) << "to larboard";
    ship.speed = 0;
    ship.TurnToward(64);
    EXPECT_EQ(ship.heel, -40) << "at a standstill the turn does not heel";
}

TEST_F(BattleShipSailingTest, TheShortWayRoundIsLeftWhenItSweepsThroughDanger)
{
    BattleShip& ship = Frigate(0);
    const std::int32_t rate = ship.GetTurnRate();
    // Danger on the short way to starboard, none on the long way.
    ship.dangerMap[10] = 40;
    ship.TurnToward(20);
    EXPECT_EQ(ship.heading, static_cast<std::uint16_t>(-rate)) << "the long way to larboard";

    // Danger on both ways: the longer way needs clearly more danger-free turning to be taken.
    ship.heading = 0;
    ship.dangerMap.fill(0);
    ship.dangerMap[10] = 40;
    ship.dangerMap[200] = 40;
    ship.TurnToward(20);
    EXPECT_EQ(ship.heading, rate) << "equal danger: the short way";
}

TEST_F(BattleShipSailingTest, AContactShakeLocksTheRudderUntilItHasCountedDown)
{
    BattleShip& ship = Frigate(0);
    ship.turnLock = 2;
    ship.TurnToward(64);
    EXPECT_EQ(ship.heading, 0);
    ship.Update();
    ship.TurnToward(64);
    EXPECT_EQ(ship.heading, 0);
    ship.Update();
    EXPECT_EQ(ship.turnLock, 0);
    ship.TurnToward(64);
    EXPECT_EQ(ship.heading, 64);
    ship.Update();
    EXPECT_EQ(ship.turnLock, 0) << "does not count below 0";
}

TEST_F(BattleShipSailingTest, ASinkingShipTurnsOnTheSpotUntilItsProgressEnds)
{
    BattleShip& ship = Frigate(0);
    ship.flags = BATTLESHIP_SINKING;
    ship.sinkProgress = 1;
    ship.Update();
    EXPECT_EQ(ship.heading, 48);
    EXPECT_EQ(ship.sinkProgress, 2);
    for (int step = 0; step < 400; ++step)
        ship.Update();
    EXPECT_EQ(ship.sinkProgress, 250);
    EXPECT_EQ(ship.heading, 249 * 48);

    BattleShip& afloat = Put(1, SCHIFF_BRIGG, 5000, 5000, 0);
    afloat.Update();
    EXPECT_EQ(afloat.heading, 0);
}

TEST_F(BattleShipSailingTest, HousekeepingOfOneStep)
{
    BattleShip& ship = Frigate(0);
    ship.dangerMap.fill(7);
    ship.sail = 100;
    ship.sailTarget = 200;
    ship.heel = -1000;
    ship.orderTime = 3;
    ship.Update();
    for (std::uint8_t v : ship.dangerMap)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(ship.sail, 102);
    EXPECT_EQ(ship.heel, -961) << "× 100 ÷ 104 towards 0";
    EXPECT_EQ(ship.tickParity, 1);
    EXPECT_EQ(ship.orderTime, 3u) << "a computer house's ship keeps its order time";
    ship.sailTarget = 101;
    ship.Update();
    EXPECT_EQ(ship.sail, 101) << "the last step takes the target";
    EXPECT_EQ(ship.tickParity, 0);

    // A player's ship always counts as freshly ordered.
    BattleShip& own = Put(1, SCHIFF_BRIGG, 5000, 5000, 0, 0);
    own.Update();
    EXPECT_EQ(own.orderTime, battle->stepCounter);

    // A captured ship keeps its sail and counts its wreck down.
    ship.flags = BATTLESHIP_CAPTURED;
    ship.sailTarget = 0;
    ship.wreckTimer = 5;
    ship.Update();
    EXPECT_EQ(ship.sail, 101);
    EXPECT_EQ(ship.wreckTimer, 4);
}

TEST_F(BattleShipSailingTest, ABroadsideReloadsAndTellsTheSceneWhenReady)
{
    CRecordingShipsScene scene;
    BattleShip& ship = Frigate(0);
    ship.gunMask[0] = 0x7; // three guns
    ship.reloadStart[0] = 5;
    ship.reload[0] = 5;
    for (int step = 0; step < 4; ++step)
        ship.Update();
    EXPECT_EQ(ship.reload[0], 1);
    ExpectReloaded(scene, {});
    ship.Update();
    EXPECT_EQ(ship.reload[0], 0);
    ExpectReloaded(scene, {{0, 0}}); // though nobody views the battle
    ship.Update();
    ExpectReloaded(scene, {{0, 0}});
}

TEST_F(BattleShipSailingTest, SailingSpeedFactor)
{
    const struct
    {
        std::int32_t hullPercent;
        std::int32_t sailPoints;   // of 1800 for a frigate
        std::int32_t captainSkill; // −1 for none
        std::int32_t factor;
    } cases[] = {
        {100, 1800, -1, 11},
        {62, 1800, -1, 11}, // p = 61
        {60, 1800, -1, 11 * 2880 / 100 >> 5},
        {40, 1800, -1, 11 * 2560 / 100 >> 5},
        {20, 1800, -1, 11 * 1920 / 100 >> 5},
        {100, 0, -1, 11 * 1280 / 100 >> 5},                    // no rigging: × 0.4, held at 0.4 q
        {100, 1350, -1, 11 * 32 * 85 / 100 >> 5},              // 75 of 100
        {100, 900, -1, 11 * 32 * 70 / 100 >> 5},               // 50
        {100, 450, -1, 11 * 32 * 55 / 100 >> 5},               // 25
        {100, 1800, 0, 11},                                    // a captain of skill 0 changes nothing
        {100, 1800, 100, 11},                                  // a good one cannot pass q
        {20, 1800, 25, 75 * (11 * 1920 / 100) * 2 / 100 >> 5}, // but makes up for some damage
        {20, 450, -1, 11 * 1280 / 100 >> 5},                   // both at once, held at 0.4 q
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Frigate(0);
        CSchiff& record = Record(ship);
        record.hull = static_cast<std::int32_t>(std::int64_t{record.maxHull} * c.hullPercent / 100);
        ship.sailPoints = c.sailPoints;
        CKonvoi* konvoi = World::GetKonvoi(theirs);
        konvoi->captain = 0xFFFF;
        if (c.captainSkill >= 0)
        {
            konvoi->captain = World::AddCaptain();
            World::GetCaptain(konvoi->captain)->skill2 = static_cast<std::uint8_t>(c.captainSkill);
        }
        EXPECT_EQ(ship.GetSailingSpeed(0), c.factor)
            << c.hullPercent << "% hull, " << c.sailPoints << " sail points, captain " << c.captainSkill;
    }
}

TEST_F(BattleShipSailingTest, SailingSpeedIsAskedOfTheShipInTheSlot)
{
    BattleShip& frigate = Frigate(0);
    Put(3, SCHIFF_LINIENSCHIFF, 6000, 6000);
    EXPECT_EQ(frigate.GetSailingSpeed(3), 14);
    EXPECT_EQ(frigate.GetSailingSpeed(7), 0) << "an empty slot";
    EXPECT_EQ(frigate.GetSailingSpeed(65535), 0);
}

TEST_F(BattleShipSailingTest, TurnRateGrowsWithSpeedAndFallsWithTheHull)
{
    BattleShip& ship = Frigate(0);
    EXPECT_EQ(ship.GetTurnRate(), 64) << "0.2 t at a standstill";
    ship.speed = 144321; // vmax at wind strength 40
    EXPECT_EQ(ship.GetTurnRate(), 128) << "0.4 t at full speed";
    ship.speed = 2 * 144321;
    EXPECT_EQ(ship.GetTurnRate(), 128) << "a faster ship is its own vmax";
    ship.speed = 0;
    Record(ship).hull = 0;
    EXPECT_EQ(ship.GetTurnRate(), 32) << "t = 50 · 80 · 4 ÷ 100 without a hull";
    World::GetKonvoi(theirs)->captain = World::AddCaptain();
    World::GetCaptain(World::GetKonvoi(theirs)->captain)->skill2 = 100;
    EXPECT_EQ(ship.GetTurnRate(), 96) << "a captain of skill 100 triples it";
}

TEST_F(BattleShipSailingTest, AShipWithoutAMaximumHullTurnsAsAnUndamagedOne)
{
    BattleShip& sound = Frigate(0);
    const std::int32_t rate = sound.GetTurnRate();
    BattleShip& crafted = Put(1, SCHIFF_FREGATTE, 5000, 5000, 0);
    Record(crafted).maxHull = 0;
    EXPECT_EQ(crafted.GetTurnRate(), rate);
    crafted.TurnToward(64);
    EXPECT_EQ(crafted.heading, rate);
    EXPECT_EQ(crafted.GetSailingSpeed(1), 11);
}

TEST_F(BattleShipSailingTest, SpeedGauge)
{
    BattleShip& ship = Frigate(0);
    ship.speed = 144320;
    EXPECT_EQ(ship.GetSpeedGauge(), 144320 * 5 / 80 / 820);
    battle->windStrength = 0;
    EXPECT_EQ(ship.GetSpeedGauge(), 0);
}

TEST_F(BattleShipSailingTest, SteeringTurnsTowardsTheSteeringPoint)
{
    BattleShip& ship = Frigate(0);
    ship.steerX = 5000; // due east
    ship.steerY = 4000;
    ship.Move(0, 40, 0);
    EXPECT_EQ(ship.heading, 64) << "one rate towards 64";
    // Within one byte angle of the course the helm stays.
    ship.heading = 63 << 8;
    ship.Move(0, 40, 0);
    EXPECT_EQ(ship.heading, 63 << 8);
    // Without a steering point the ship keeps its course.
    ship.steerX = -1;
    ship.heading = 100 << 8;
    ship.Move(0, 40, 0);
    EXPECT_EQ(ship.heading, 100 << 8);
}

TEST_F(BattleShipSailingTest, UpwindCoursesAreTackedCloseHauled)
{
    BattleShip& ship = Frigate(10);
    ship.sailTarget = 100;
    // Wind blowing towards 128: a steering point far to the north lies dead upwind (course − wind = 128).
    ship.steerX = 4000;
    ship.steerY = 2000;
    ship.Move(128, 40, 1);
    EXPECT_EQ(ship.sailTarget, 150) << "far off: more sail";
    // (heading − wind) = 138 ≥ 128: the close-hauled course wind + 161 = 33, to starboard.
    EXPECT_EQ(ship.heading, 10 * 256 + 64);

    BattleShip& other = Put(1, SCHIFF_FREGATTE, 4000, 4000, 250);
    other.sailTarget = 200;
    other.steerX = 4000;
    other.steerY = 2000;
    other.Move(128, 40, 1);
    EXPECT_EQ(other.sailTarget, 200) << "full sail stays full";
    // (heading − wind) = 122: the close-hauled course wind + 95 = 223, to larboard.
    EXPECT_EQ(other.heading, 250 * 256 - 64);

    // Without tack mode the ship heads straight into the wind.
    BattleShip& straight = Put(2, SCHIFF_FREGATTE, 4000, 4000, 10);
    straight.steerX = 4000;
    straight.steerY = 2000;
    straight.sailTarget = 100;
    straight.Move(128, 40, 0);
    EXPECT_EQ(straight.heading, 10 * 256 - 64);
    EXPECT_EQ(straight.sailTarget, 100);
}

TEST_F(BattleShipSailingTest, ANearlyStoppedShipUnderFullSailTacks)
{
    BattleShip& ship = Frigate(10);
    ship.sail = 200;
    ship.sailTarget = 150;
    ship.steerX = 4000;
    ship.steerY = 2000;
    // Wind from dead ahead of the ship: it cannot gather 200 under full sail and tacks though not asked to; the
    // course north lies upwind (course − wind = 118) and (heading − wind) = 128 picks wind + 161 = 43.
    ship.Move(138, 40, 0);
    EXPECT_EQ(ship.speed, 192);
    EXPECT_EQ(ship.heading, 10 * 256 + 64);
    EXPECT_EQ(ship.sailTarget, 200);
}

TEST_F(BattleShipSailingTest, ADangerousCourseGivesWayToTheNearestFreeOne)
{
    BattleShip& ship = Frigate(0);
    ship.steerX = 5000;
    ship.steerY = 4000; // course 64
    for (int a = 0; a <= 128; ++a)
        ship.dangerMap[a] = 50;
    ship.dangerMap[41] = 10;
    // Nothing free within ±64: the least dangerous direction, 41, is taken, and turned to the short way.
    ship.Move(0, 40, 0);
    EXPECT_EQ(ship.heading, 64);
    EXPECT_EQ(ship.sailTarget, 200);

    // A ship with a target that must turn a quarter away takes in sail.
    BattleShip& hunter = Put(2, SCHIFF_FREGATTE, 4000, 4000, 0);
    hunter.target = 1;
    for (int a = 192; a <= 320; ++a)
        hunter.dangerMap[a & 255] = 50;
    hunter.dangerMap[64] = 20;
    hunter.Move(0, 40, 0);
    EXPECT_EQ(hunter.sailTarget, 150) << "course 64, a quarter from the heading";
    EXPECT_EQ(hunter.heading, 64);

    // Free neighbours of the course stop the search at once: the course is only nudged towards the heading.
    BattleShip& other = Put(1, SCHIFF_FREGATTE, 4000, 4000, 0);
    other.steerX = 5000;
    other.steerY = 4000;
    other.dangerMap[64] = 50;
    other.heading = 32 << 8;
    other.Move(0, 40, 0);
    EXPECT_EQ(other.heading, (32 << 8) + other.GetTurnRate()) << "course 64 − 2: still to starboard";
}

TEST_F(BattleShipSailingTest, DangerOnTheLeftBendsAFreeCourse)
{
    BattleShip& ship = Frigate(64);
    ship.steerX = 5000;
    ship.steerY = 4000; // course 64, free
    ship.heading = (64 << 8) + 128;
    // Danger to larboard: L = Σ (100 − i) for i = 1..91 = 4914, so the course moves by √(4914 ÷ 24) = 14.
    for (int i = 1; i <= 91; ++i)
        ship.dangerMap[(64 - i) & 255] = 100;
    ship.Move(64, 40, 0);
    EXPECT_EQ(ship.heading, (64 << 8) + 128 - ship.GetTurnRate()) << "towards 50";
}

TEST_F(BattleShipSailingTest, SailIsShortenedNearTheSteeringPointWithMuchLeftToTurn)
{
    const struct
    {
        std::int16_t steerX, steerY;
        std::uint8_t sailTarget;
        std::uint8_t expected;
    } cases[] = {
        {4000, 4000, 200, 150}, // on the point: less sail
        {4000, 4000, 0, 0},     // never below 0
        {4000, 3500, 100, 150}, // dead ahead, 500 away: no turn left, more sail
        {4200, 3999, 200, 150}, // abeam 200 away (the ship has made 3999 by then): t = 200 → towards 50
        {4200, 3999, 0, 50},    {4030, 3999, 100, 50}, // abeam 30 away: t < 140, down
        {4000, 4300, 50, 100},                         // astern the sine is −1 and t = r: 301 → towards 100
        {4030, 4000, 100, 150}, // course 65: the turn counts as 64 − 65, whose small sine makes t large
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Frigate(0);
        ship.steerX = c.steerX;
        ship.steerY = c.steerY;
        ship.sailTarget = c.sailTarget;
        ship.Move(0, 40, 1);
        EXPECT_EQ(ship.sailTarget, c.expected) << c.steerX << ", " << c.steerY << " from " << int(c.sailTarget);
    }
}

namespace
{
// How many numbers the world generator gave since it was seeded with the seed; takes one more itself.
int DrawsSince(std::uint32_t seed)
{
    const std::uint32_t next = SimRandom::GetWorld().Next();
    SimRandom reference;
    reference.Seed(seed);
    for (int k = 0; k < 64; ++k)
        if (reference.Next() == next)
            return k;
    return -1;
}
} // namespace

TEST_F(BattleShipSailingTest, ABroadsideOfGGunsFiresGShotsOnePerStepFromTheNextStepOn)
{
    // An unviewed shot draws two numbers from the world generator and nothing else in the step does.
    BattleShip& ship = Put(0, SCHIFF_FREGATTE, 4000, 4000, 0);
    Put(1, SCHIFF_BRIGG, 4000, 3000, 0, 0);
    Record(ship).missionFlags = 1; // held in place, it still fires
    ship.gunMask[1] = 0x15;        // three guns
    ship.OrderBroadside(4000, 3000, 1, 1);
    ASSERT_GT(ship.reload[1], 3);
    const std::uint16_t countdown = ship.reload[1];
    std::vector<int> draws;
    for (int step = 0; step < countdown + 2; ++step)
    {
        SimRandom::GetWorld().Seed(900 + step);
        ship.Update();
        draws.push_back(DrawsSince(900 + step));
    }
    std::vector<int> expected(countdown + 2, 0);
    expected[0] = expected[1] = expected[2] = 2;
    EXPECT_EQ(draws, expected);

    // A cannon tower's guns belong to the town and fire through its own operation.
    BattleShip& tower = Put(2, SCHIFF_KANONENTURM, 5000, 5000, 0);
    tower.gunMask[0] = 1;
    tower.reload[0] = tower.reloadStart[0] = 5;
    SimRandom::GetWorld().Seed(77);
    tower.Update();
    EXPECT_EQ(DrawsSince(77), 0);
}
