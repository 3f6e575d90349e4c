/*
 * Drives single ships through BattleShip::Think and checks what the tactics leave behind in flags,
 * target, course, steering point and sail. A test places ships in the slots of one shared battle,
 * sets the totals of both sides and the step counter, thinks once or many times, and compares.
 * Those totals are written by hand, so they must be set before the step that reads them. World
 * records hold crew, guns and hull, while the battle ship holds place and orders, so a case often
 * has to prepare both. Slots must be emptied before the next case fills them again.
 */
#include "BattleTestSupport.h"

#include "ByteAngle.h"
#include "NotBuiltYet.h"

#include <cmath>

namespace
{
class BattleShipTacticsTest : public BattleTestBase
{
protected:
    // An open-sea battle of a player's convoy (the first party, side 0) against a computer house's (side 1); the
    // test puts the ships into the slots and decides who steers.
    void SetUp() override
    {
        // GoogleTest calls the most derived SetUp, so the base's preparation runs here only
        // because it is called by name; it has to come before the first trader is added.
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        // The battle goes into the world's table first and is then fetched by its index, because
        // the battle ships are constructed with that number and not with a pointer.
        index = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        battle = Battle(index);
        battle->battleIndex = index;
        mine = AddConvoy(player, {SCHIFF_PINASSE});
        theirs = AddConvoy(computer, {SCHIFF_PINASSE});
        // With the first party at 0, the player's convoy is side 0 and the other one side 1. A
        // choice of 1 leaves a side's ships to the player's orders, a choice of 2 hands them to
        // the tactics; several tests below change the pair for that reason.
        battle->parties = {mine, theirs};
        battle->firstParty = 0;
        battle->choice = {1, 2};
        battle->windStrength = 40;
    }

    // A battle ship of a new ship of the convoy's owner with 20 men and 10 guns in the slot, on the side, at
    // (px, py) heading north.
    BattleShip& Ship(std::uint8_t slot, std::uint8_t sideOf, std::int32_t px, std::int32_t py,
                     std::uint8_t type = SCHIFF_BRIGG)
    {
        // The owner is read from the convoy, so side, convoy and owner of the new ship agree. The
        // convoy's own pinnace from SetUp stays out of the slots.
        const std::uint16_t konvoi = sideOf == 0 ? mine : theirs;
        const std::uint8_t owner = World::GetKonvoi(konvoi)->owner;
        const std::uint16_t record = World::AddSchiff(World::None8, owner, type);
        World::GetKonvoi(konvoi)->AddSchiff(record);
        World::GetSchiff(record)->crew = 20;
        World::GetSchiff(record)->cannons = 10;
        // The slot is overwritten without deleting what it held, so the caller has to clear it
        // first when a case is repeated.
        battle->ships[slot] = new BattleShip(slot, record, index, konvoi);
        BattleShip& ship = *battle->ships[slot];
        ship.side = sideOf;
        ship.SetPosition(px, py, 0);
        return ship;
    }

    // One step of the ship's thinking. Until the sailing, gunnery and boarding exist their first call ends the
    // step; what the tactics decide before it is what these tests look at.
    static void Think(BattleShip& ship)
    {
        // Just the one exception type is swallowed. Whatever the ship had decided before the throw
        // stays in its fields and can be compared.
        try
        {
            ship.Think();
        }
        catch (const CNotBuiltYet&)
        {
        }
    }

    // The record is the world's own object and not a copy, so a change of guns, crew or hull
    // through it is what the next step of thinking sees.
    static CSchiff& Record(const BattleShip& ship) { return *World::GetSchiff(ship.shipIndex); }

    std::uint8_t player = 0, computer = 0;
    std::uint16_t index = 0, mine = 0, theirs = 0;
    SeaBattle* battle = nullptr;
};
} // namespace

TEST_F(BattleShipTacticsTest, AShipWithinTenUnitsOfAnEdgeIsGone)
{
    // The field is 8000 units wide and high. A distance of 9 to an edge is too little and 10 is
    // enough: 7991 leaves 8000 - 7991 = 9 and is gone, 7990 leaves 10 and stays. A place beyond
    // the edge, such as -5, counts as gone too.
    const struct
    {
        std::int32_t px, py;
        bool gone;
    } cases[] = {{9, 4000, true},     {10, 4000, false},  {4000, 9, true},     {4000, 10, false}, {7991, 4000, true},
                 {7990, 4000, false}, {4000, 7991, true}, {4000, 7990, false}, {-5, -5, true},    {4000, 4000, false}};
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, 0, c.px, c.py);
        // Both selection marks are set beforehand, since a ship that is gone must also lose its
        // selection while one that stays must keep it.
        ship.selected = 1;
        ship.selectedLocal = 1;
        Think(ship);
        EXPECT_EQ((ship.flags & BATTLESHIP_GONE) != 0, c.gone) << c.px << ", " << c.py;
        EXPECT_EQ(ship.selected, c.gone ? 0 : 1);
        EXPECT_EQ(ship.selectedLocal, c.gone ? 0 : 1);
        delete battle->ships[0];
        battle->ships[0] = nullptr;
    }
}

TEST_F(BattleShipTacticsTest, AnUndamagedComputerShipWaitsBeforeItWithdraws)
{
    // The wait depends on the guns: with guns the ship holds out through step 250 and withdraws at
    // 251, without guns it holds out through 100 and withdraws at 101. A hit ends the wait, so
    // even step 1 is enough then.
    const struct
    {
        std::uint8_t cannons;
        std::uint32_t step;
        bool hit;
        bool withdraws;
    } cases[] = {
        {10, 1, false, false}, {10, 250, false, false}, {10, 251, false, true}, {0, 100, false, false},
        {0, 101, false, true}, {10, 1, true, true},     {0, 1, true, true},
    };
    for (const auto& c : cases)
    {
        BattleShip& enemy = Ship(0, 0, 4000, 4000);
        BattleShip& ship = Ship(1, 1, 4000, 3000);
        Record(ship).cannons = c.cannons;
        // Hull is kept with 16 fractional bits, so this takes off one whole point, which is
        // already enough to count as damaged.
        if (c.hit)
            Record(ship).hull -= 1 << 16;
        // Side 1 is four times weaker than side 0.
        battle->sideStrength = {400, 99};
        // Crews and boarders are even, which leaves strength as the reason to withdraw: 4 * 99 =
        // 396 is still below 400.
        battle->sideMaxCrew = {10, 10};
        battle->sideMaxBoarders = {20, 20};
        battle->stepCounter = c.step;
        Think(ship);
        EXPECT_EQ((ship.flags & BATTLESHIP_WITHDRAWING) != 0, c.withdraws)
            << int(c.cannons) << " cannons at step " << c.step << (c.hit ? " hit" : "");
        (void)enemy;
        delete battle->ships[0];
        delete battle->ships[1];
        battle->ships = {};
    }
}

TEST_F(BattleShipTacticsTest, TheWithdrawalIsDecidedEverySecondStepAndOnlyForComputerShips)
{
    BattleShip& enemy = Ship(0, 0, 4000, 4000);
    BattleShip& ship = Ship(1, 1, 4000, 3000);
    Record(ship).cannons = 10;
    battle->sideStrength = {400, 99};
    // Step 300 lies past the wait of 250 steps for an undamaged ship with guns, so the outcome
    // turns on the parity alone.
    battle->stepCounter = 300;
    // Parity 1 skips the decision and parity 0 makes it. Other tests here set 1 to keep a
    // withdrawal from being decided or cleared while they look at something else.
    ship.tickParity = 1;
    Think(ship);
    EXPECT_EQ(ship.flags & BATTLESHIP_WITHDRAWING, 0);
    ship.tickParity = 0;
    Think(ship);
    EXPECT_NE(ship.flags & BATTLESHIP_WITHDRAWING, 0);
    // Even match: the flag is cleared again.
    battle->sideStrength = {100, 100};
    battle->sideMaxCrew = {10, 10};
    battle->sideMaxBoarders = {20, 20};
    Think(ship);
    EXPECT_EQ(ship.flags & BATTLESHIP_WITHDRAWING, 0);

    // The player's own ship is never withdrawn by the tactics.
    enemy.flags = 0;
    // The ship is hit, forty times weaker and even set autonomous, which would be ample reason for
    // a computer ship; its side's choice of 1 still keeps the tactics from withdrawing it.
    Record(enemy).hull -= 1 << 16;
    battle->sideStrength = {10, 400};
    enemy.autonomous = 1;
    Think(enemy);
    EXPECT_EQ(enemy.flags & BATTLESHIP_WITHDRAWING, 0);
}

TEST_F(BattleShipTacticsTest, APlayersShipWhoseTargetSinksHoldsHeadingAndSail)
{
    BattleShip& ship = Ship(0, 0, 4000, 4000);
    BattleShip& enemy = Ship(1, 1, 4000, 3500);
    // The heading carries its 256 directions in the high byte, so this is direction 37. The course
    // of -1 means that none has been ordered yet.
    ship.heading = 37 << 8;
    ship.course = -1;
    ship.sail = 150;
    ship.sailTarget = 50;
    ship.target = 1;
    enemy.flags |= BATTLESHIP_SINKING;
    Think(ship);
    EXPECT_EQ(ship.target, 65535);
    // The sail target takes over the sail set at that moment, 150, instead of the older order of
    // 50, so the ship neither gains nor loses canvas.
    EXPECT_EQ(ship.sailTarget, 150);
    EXPECT_EQ(ship.course, 37);
    // The course now equals the heading, so there is nothing to turn towards and the steering
    // point stays unset, which a negative x marks.
    EXPECT_LT(ship.steerX, 0);
}

TEST_F(BattleShipTacticsTest, GrappledShipsSwingSideBySideAndDriftToTheirDistance)
{
    // Wind and sail are both zero, so the movement measured at the end comes from the grapple.
    battle->windStrength = 0;
    const struct
    {
        std::int32_t ex, ey;
        std::uint8_t heading;
    } cases[] = {{4000, 3800, 10}, {4100, 4000, 200}, {3960, 3990, 120}};
    for (const auto& c : cases)
    {
        BattleShip& held = Ship(0, 0, c.ex, c.ey, SCHIFF_PINASSE);
        BattleShip& ship = Ship(1, 1, 4000, 4000, SCHIFF_BRIGG);
        ship.heading = static_cast<std::uint16_t>(c.heading << 8);
        ship.sail = 0;
        ship.flags = BATTLESHIP_GRAPPLED;
        ship.target = 0;
        held.target = 1;
        held.flags = BATTLESHIP_GRAPPLED;
        // Only the second ship thinks; the held one stays put as the fixed point. The swing and
        // the drift take small steps, and the loop gives them time to settle before anything is
        // measured.
        for (int step = 0; step < 6000; ++step)
            Think(ship);
        const std::int32_t dx = (ship.x >> 16) - (held.x >> 16);
        const std::int32_t dy = (ship.y >> 16) - (held.y >> 16);
        // This is the ship's heading relative to the bearing from the held ship, wrapped to a
        // byte. The two accepted values mirror each other, as 256 - 72 = 184, so the ship may
        // settle on either hand.
        const auto u = static_cast<std::uint8_t>(ship.GetHeadingByte() - ByteAtan2(dx, dy));
        EXPECT_TRUE(u == 72 || u == 184) << int(u);
        const auto d = static_cast<std::int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy));
        // The type numbers themselves enter the distance: twice their sum plus 50. The root is cut
        // to a whole number before the comparison.
        EXPECT_EQ(d, 2 * (SCHIFF_PINASSE + SCHIFF_BRIGG) + 50) << c.ex << ", " << c.ey;
        EXPECT_LT(ship.steerX, 0);
        // The slots are emptied before the ships are deleted, so the battle never points at freed
        // memory.
        battle->ships = {};
        delete &held;
        delete &ship;
    }
}

TEST_F(BattleShipTacticsTest, AGrappledShipWhosePartnerIsTakenIsFree)
{
    BattleShip& held = Ship(0, 0, 4000, 3800);
    BattleShip& ship = Ship(1, 1, 4000, 4000);
    ship.flags = BATTLESHIP_GRAPPLED;
    // The target names the partner of the grapple, and the partner's captured flag is what
    // releases this ship.
    ship.target = 0;
    held.flags = BATTLESHIP_CAPTURED;
    const std::int32_t x = ship.x;
    Think(ship);
    EXPECT_EQ(ship.flags & BATTLESHIP_GRAPPLED, 0);
    EXPECT_EQ(ship.x, x);
}

TEST_F(BattleShipTacticsTest, AShipOnItsOwnDropsItsTargetEvery1500Steps)
{
    // The steps lie on both sides of the boundary: 1500 % 1500 is 0 and keeps the target, 1501 %
    // 1500 is 1 and drops it. Step 1 drops it as well, so the count starts with the battle's first
    // step.
    for (const std::uint32_t step : {1u, 2u, 1500u, 1501u, 3000u, 3001u})
    {
        BattleShip& ship = Ship(0, 1, 4000, 4000);
        Ship(1, 0, 4000, 3000);
        ship.target = 1;
        ship.tickParity = 1;
        battle->stepCounter = step;
        Think(ship);
        // A kept target is pursued at once.
        const bool dropped = step % 1500 == 1;
        // A dropped target shows in the steering point, which stays unset in that step.
        EXPECT_EQ(ship.steerX < 0, dropped) << step;
        if (!dropped)
        {
            // An enemy lying still needs no lead, so the steering point is exactly its position.
            EXPECT_EQ(ship.steerX, 4000);
            EXPECT_EQ(ship.steerY, 3000);
        }
        battle->ships = {};
    }
}

TEST_F(BattleShipTacticsTest, WithEveryEnemyOutOfTheFightNoTargetIsChosen)
{
    BattleShip& ship = Ship(0, 1, 4000, 4000);
    // Each enemy carries a single one of these flags, so each flag has to rule out a target by
    // itself.
    const std::uint8_t outOfFight[] = {BATTLESHIP_GONE, BATTLESHIP_SINKING, BATTLESHIP_CAPTURED};
    for (std::uint8_t s = 0; s < 3; ++s)
        Ship(static_cast<std::uint8_t>(s + 1), 0, 4000, 3800 - 100 * s).flags = outOfFight[s];
    // A friend is never a target.
    Ship(4, 1, 4000, 4200);
    // The old target is one of the excluded ships. The choice must overwrite it with 65535, the
    // mark for no target, and not merely leave it standing.
    ship.target = 3;
    ship.ChooseTarget();
    EXPECT_EQ(ship.target, 65535);
}

TEST_F(BattleShipTacticsTest, TheDistantLeadIsUsedOnlyBeyondOneAndAHalfRanges)
{
    // Round shot reaches 400; the target moves one unit a step southward, the ship two.
    const struct
    {
        std::int32_t targetX;
        std::int16_t steerX, steerY;
    } cases[] = {
        // Led by the ball's flight, 702 away: beyond 600, so led by the ship's own speed.
        {1700, 1700, 1403},
        // Led by the ball's flight, 502 away: the middle between the target and its led point.
        {1500, 1500, 1022},
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, 1, 1000, 1000);
        BattleShip& enemy = Ship(1, 0, c.targetX, 1000);
        // Velocity and speed have 16 fractional bits: the enemy makes one unit a step towards +y,
        // the ship two.
        enemy.velocityY = 1 << 16;
        ship.speed = 2 << 16;
        ship.target = 1;
        ship.tickParity = 1;
        // Step 10 is clear of the steps with remainder 1 by 1500, at which the target would be
        // dropped.
        battle->stepCounter = 10;
        Think(ship);
        EXPECT_EQ(ship.steerX, c.steerX) << c.targetX;
        // In the far case 403 steps take the enemy 403 units south and the ship 806 units onward,
        // close to the 808 to that meeting point, hence 1403. In the nearer case the ball's lead
        // is about 44 units, and half of it gives 1022.
        EXPECT_EQ(ship.steerY, c.steerY) << c.targetX;
        EXPECT_EQ(ship.flags & BATTLESHIP_BROADSIDE, 0);
        battle->ships = {};
        delete &ship;
        delete &enemy;
    }
}

TEST_F(BattleShipTacticsTest, WithinRangeAnEnemyIsFoughtBroadsideAndAFriendIsFollowed)
{
    BattleShip& ship = Ship(0, 1, 4000, 4000);
    // The enemy is 300 units away, inside the 400 that round shot reaches, and the friend in slot
    // 2 is just as far off on the other side.
    Ship(1, 0, 4000, 3700);
    Ship(2, 1, 4000, 4300);
    ship.target = 1;
    ship.tickParity = 1;
    battle->stepCounter = 10;
    Think(ship);
    EXPECT_NE(ship.flags & BATTLESHIP_BROADSIDE, 0);

    // The player's ship told to follow a friend stops steering once it is close.
    BattleShip& follower = Ship(3, 1, 4000, 4100);
    // Side 1 now obeys the player's orders, which makes a friend in the target a ship to follow;
    // under the tactics a friend is not chosen.
    battle->choice = {2, 1};
    follower.target = 2;
    Think(follower);
    EXPECT_LT(follower.steerX, 0);
    EXPECT_EQ(follower.flags & BATTLESHIP_BROADSIDE, 0);
}

TEST_F(BattleShipTacticsTest, AWithdrawingShipSailsStraightForTheBorder)
{
    // The steering point is where the line of flight meets the border. From (2000, 3000) with the
    // enemy at (3000, 3500) the way leads by (-1000, -500); twice that reaches x = 0 at y = 2000.
    // In the bottom zone the line starts at the centre (4000, 4000): (2000, 3700) scaled by 300 /
    // 3700 adds 162 to 6000.
    const struct
    {
        std::int32_t px, py, enemyX, enemyY;
        std::int16_t steerX, steerY;
    } cases[] = {
        {300, 4000, 4000, 4000, 0, 4000},     // in the edge zone: away from the centre
        {2000, 3000, 3000, 3500, 0, 2000},    // away from the enemy, onto the left border
        {4000, 2000, 4000, 4000, 4000, 0},    // straight up
        {2000, 1000, 3000, 3000, 1500, 0},    // cut at the top border
        {6000, 7700, 4000, 4000, 6162, 8000}, // in the zone at the bottom
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, 1, c.px, c.py);
        ship.flags = BATTLESHIP_WITHDRAWING;
        ship.tickParity = 1;
        // The ship is on side 1, so the first element is the enemy's centre. The second belongs to
        // its own side and is left at zero.
        battle->sideCentroidX = {c.enemyX, 0};
        battle->sideCentroidY = {c.enemyY, 0};
        Think(ship);
        EXPECT_EQ(ship.steerX, c.steerX) << c.px << ", " << c.py;
        EXPECT_EQ(ship.steerY, c.steerY) << c.px << ", " << c.py;
        battle->ships = {};
        delete &ship;
    }
}

TEST_F(BattleShipTacticsTest, APlayersShipWithoutOrdersHoldsItsCourse)
{
    // Directions run clockwise from north in 256 steps, so 64 is east and 192 west. The steering
    // point is set 64 units ahead on the course: east from (4000, 4000) gives (4064, 4000). When
    // the heading already equals the course, no point is set.
    const struct
    {
        std::int16_t course;
        std::uint8_t heading;
        std::int16_t steerX, steerY;
    } cases[] = {
        {64, 0, 4064, 4000}, {0, 64, 4000, 3936}, {128, 0, 4000, 4064}, {192, 0, 3936, 4000}, {64, 64, -1, -1},
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, 0, 4000, 4000);
        ship.course = c.course;
        ship.heading = static_cast<std::uint16_t>(c.heading << 8);
        ship.steerY = -1;
        Think(ship);
        EXPECT_EQ(ship.steerX, c.steerX) << c.course;
        // An unset point is recognised by its negative x, so y is compared only when there is a
        // point.
        if (c.steerX >= 0)
        {
            EXPECT_EQ(ship.steerY, c.steerY) << c.course;
        }
        battle->ships = {};
        delete &ship;
    }
}

TEST_F(BattleShipTacticsTest, ACapturedShipDriftsToAStop)
{
    BattleShip& ship = Ship(0, 1, 4000, 4000);
    ship.flags = BATTLESHIP_CAPTURED;
    ship.speed = 1600;
    // Think is called directly, without the helper's catch, so the step of a captured ship has to
    // run to its end.
    ship.Think();
    // One step takes 100 raw units off the speed, a small fraction of one unit of distance.
    EXPECT_EQ(ship.speed, 1500);
    EXPECT_EQ(ship.sailPoints, 26 * BattleShipType::Of(SCHIFF_BRIGG).riggingFactor);
}

TEST_F(BattleShipTacticsTest, ASinkingShipLosesItsWay)
{
    BattleShip& ship = Ship(0, 1, 4000, 4000);
    ship.sinkProgress = 3;
    ship.flags = BATTLESHIP_SINKING;
    // The speed is set to exactly one step's slowing at this progress, so it must end at zero. The
    // division comes before the doubling; in another order the whole-number result could differ by
    // one.
    const std::int32_t slowing = (BattleShipType::Of(SCHIFF_BRIGG).topSpeed * 378 / 100) * 2;
    ship.speed = slowing;
    ship.steerX = 100;
    ship.Think();
    EXPECT_EQ(ship.speed, 0);
    EXPECT_LT(ship.steerX, 0);
}

TEST_F(BattleShipTacticsTest, TheWithdrawalWeighsBothSidesStrengthCrewsAndTheHull)
{
    const struct
    {
        const char* what;
        std::uint8_t side;
        // The limits lie just past whole multiples. 201 is more than twice 100, so side 0
        // withdraws with 19 boarders and stays with 20. 401 is more than four times 100, and there
        // even 100 boarders do not keep it.
        std::int32_t s0, s1;
        std::int16_t c0, c1, b0, b1;
        std::int32_t hullShare; // of four quarters of the maximum, less one raw unit when negative
        std::uint8_t cannons, crew;
        // These are compared with the masked flag directly, which works because the withdrawing
        // bit has the value 1. Side 1, weaker and short of boarders, keeps whichever state it had,
        // even with the hull below a quarter.
        std::uint8_t before, after;
    } cases[] = {
        {"side 0 much weaker, few boarders", 0, 100, 201, 10, 10, 19, 20, 4, 10, 20, 0, 1},
        {"side 0 weaker, enough boarders", 0, 100, 201, 10, 10, 20, 20, 4, 10, 20, 1, 0},
        {"side 0 four times weaker", 0, 100, 401, 10, 10, 100, 20, 4, 10, 20, 0, 1},
        {"side 0 outnumbered by crews", 0, 100, 100, 10, 10, 3, 20, 4, 10, 20, 0, 1},
        {"side 0 below a quarter hull", 0, 100, 100, 10, 10, 20, 20, -1, 10, 20, 0, 1},
        {"side 0 without guns, small crew", 0, 100, 100, 10, 10, 20, 20, 4, 0, 19, 0, 1},
        {"side 0 without guns, crew enough", 0, 100, 100, 10, 10, 20, 20, 4, 0, 20, 1, 0},
        {"side 1 outnumbered by crews", 1, 100, 100, 10, 10, 20, 3, 4, 10, 20, 0, 1},
        {"side 1 four times weaker", 1, 401, 100, 10, 10, 20, 20, 4, 10, 20, 0, 1},
        {"side 1 weaker, few boarders: kept", 1, 201, 100, 10, 10, 20, 19, -1, 10, 20, 0, 0},
        {"side 1 weaker, few boarders: kept withdrawing", 1, 201, 100, 10, 10, 20, 19, 4, 10, 20, 1, 1},
        {"side 1 below a quarter hull", 1, 100, 100, 10, 10, 20, 20, -1, 10, 20, 0, 1},
        {"side 1 even", 1, 100, 100, 10, 10, 20, 20, 4, 10, 20, 1, 0},
    };
    // Side 0 is the player's, so without a choice of 2 for it the tactics would decide nothing for
    // that side's rows.
    battle->choice = {2, 2};
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, c.side, 4000, 4000);
        CSchiff& record = Record(ship);
        record.maxHull = 400 << 16;
        // The quarter of 400 is 100, and one raw unit less falls below it. The other hull is 399
        // and not 400, because an undamaged ship at step 10 would still be waiting.
        record.hull = c.hullShare < 0 ? (100 << 16) - 1 : (399 << 16);
        record.cannons = c.cannons;
        record.crew = c.crew;
        ship.flags = c.before;
        ship.tickParity = 0;
        battle->sideStrength = {c.s0, c.s1};
        battle->sideMaxCrew = {c.c0, c.c1};
        battle->sideMaxBoarders = {c.b0, c.b1};
        battle->stepCounter = 10;
        Think(ship);
        EXPECT_EQ(ship.flags & BATTLESHIP_WITHDRAWING, c.after) << c.what;
        battle->ships = {};
        delete &ship;
    }
}

TEST_F(BattleShipTacticsTest, SomeConvoysNeverWithdrawByThemselves)
{
    battle->choice = {2, 2};
    const struct
    {
        std::uint8_t kind;
        std::uint32_t flags;
        std::uint8_t side;
        bool decides;
    } cases[] = {
        {CONVOY_AI_TRADER, 0, 0, true},    {CONVOY_PIRATE, 0, 0, false},        {CONVOY_BUCCANEER, 0, 0, false},
        {CONVOY_TREASURE, 0, 0, false},    {CONVOY_PIRATE, 0, 1, true},         {CONVOY_UNIQUE_PIRATE, 0, 1, false},
        {CONVOY_AI_TRADER, 0x8, 1, false}, {CONVOY_AI_TRADER, 0x100, 1, false}, {CONVOY_AI_TRADER, 0x100, 0, false},
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, c.side, 4000, 4000);
        // Kind and flags are written anew in each case, since the convoys outlive the ships and
        // would otherwise carry the last case's values over.
        CKonvoi* party = World::GetKonvoi(c.side == 0 ? mine : theirs);
        party->kind = c.kind;
        party->flags = c.flags;
        Record(ship).hull -= 1 << 16;
        // The ship's side is more than four times weaker in each row, 401 against 10, and the ship
        // is hit. What remains to decide the outcome is the convoy: a pirate stays on side 0 but
        // may withdraw on side 1.
        battle->sideStrength =
            c.side == 0 ? std::array<std::int32_t, 2>{10, 401} : std::array<std::int32_t, 2>{401, 10};
        battle->stepCounter = 10;
        Think(ship);
        EXPECT_EQ((ship.flags & BATTLESHIP_WITHDRAWING) != 0, c.decides) << int(c.kind) << " " << c.flags;
        battle->ships = {};
        delete &ship;
    }
}

TEST_F(BattleShipTacticsTest, AStruckComputerShipFightsAgainWhenItsEnemiesHitHard)
{
    const struct
    {
        // This is the kind of the trader who owns the ship, not the kind of a convoy as in the
        // previous test.
        std::uint16_t kind;
        std::uint16_t hits;
        bool fightsAgain;
    } cases[] = {{1, 255, true}, {1, 254, false}, {0, 255, false}};
    for (const auto& c : cases)
    {
        World::GetHaendler(computer)->kind = c.kind;
        BattleShip& ship = Ship(0, 1, 4000, 4000);
        ship.flags = BATTLESHIP_STRUCK;
        ship.sailTarget = 200;
        // The ship is on side 1, so the hits are entered for the opposing side. 255 is enough to
        // make it fight again and 254 is not.
        battle->sideHits = {c.hits, 0};
        Think(ship);
        EXPECT_EQ((ship.flags & BATTLESHIP_STRUCK) == 0, c.fightsAgain) << c.kind << " " << c.hits;
        if (!c.fightsAgain)
        {
            // A struck ship takes in its sails and drifts.
            EXPECT_EQ(ship.sailTarget, 0);
            EXPECT_LT(ship.steerX, 0);
        }
        battle->ships = {};
        delete &ship;
    }
}

TEST_F(BattleShipTacticsTest, NearTheEdgeThePursuitMarksTheWaysOutAsDangerous)
{
    const struct
    {
        std::int32_t px, py, tx, ty;
        // Danger grows by one for each unit inside a zone 400 deep along the edge. At x = 300 the
        // ship is 400 - 300 = 100 deep, at y = 7800 it is 400 - 200 = 200 deep. In the corner it
        // is 300 deep on two sides, which is held at 255, the most a byte can carry.
        std::uint8_t upTo63, upTo127, upTo191, upTo255;
    } cases[] = {
        {300, 4000, 1300, 4000, 0, 0, 100, 100},  // left: directions 128..255
        {4000, 7800, 4000, 6800, 0, 200, 200, 0}, // bottom: 64..191
        {7700, 4000, 6700, 4000, 100, 100, 0, 0}, // right: 0..127
        {4000, 390, 4000, 1390, 10, 0, 0, 10},    // top: 192..255 and 0..63
        {100, 100, 1100, 1100, 255, 0, 255, 255}, // a corner, deeper than 255
        {4000, 4000, 4000, 3000, 0, 0, 0, 0},     // the open sea
    };
    for (const auto& c : cases)
    {
        BattleShip& ship = Ship(0, 1, c.px, c.py);
        Ship(1, 0, c.tx, c.ty);
        ship.target = 1;
        ship.tickParity = 1;
        battle->stepCounter = 10;
        Think(ship);
        // The first and last direction of each quarter are read, so a border shifted by a single
        // direction would show.
        EXPECT_EQ(ship.dangerMap[0], c.upTo63) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[63], c.upTo63) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[64], c.upTo127) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[127], c.upTo127) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[128], c.upTo191) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[191], c.upTo191) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[192], c.upTo255) << c.px << ", " << c.py;
        EXPECT_EQ(ship.dangerMap[255], c.upTo255) << c.px << ", " << c.py;
        // The loop takes the slots by reference; otherwise the null would go into a copy and the
        // battle would keep freed pointers.
        for (BattleShip*& s : battle->ships)
        {
            delete s;
            s = nullptr;
        }
    }
}
