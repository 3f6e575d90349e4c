/*
 * Checks how a battle ship picks a target, aims, chooses its shot, reloads and fires, and how a
 * town's cannon tower does the same. FireAtWill looks for a ship abeam and starts a broadside,
 * which sets the aim and the reload; FireProjectile then fires single guns, using up the convoy's
 * shot and the world's random numbers. Only a machine with a controller on the battle shows and
 * sounds the shots, but the draws must match everywhere. A tower first needs its place, which the
 * viewing machine reads from its scene and sends as a command.
 */
#include "BattleTestSupport.h"

#include "ByteAngle.h"
#include "CommandRecord.h"
#include "Stadt.h"

namespace
{
// A player's convoy (side 0) against a computer house's (side 1) in the world's battle table; the tests place
// the ships by hand.
class GunneryTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        playerConvoy = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_FREGATTE});
        computerConvoy = AddConvoy(computer, {SCHIFF_FREGATTE, SCHIFF_FREGATTE, SCHIFF_FREGATTE});
        for (std::uint16_t c : {playerConvoy, computerConvoy})
        {
            for (CSchiff* ship : World::GetKonvoi(c)->GetShips())
            {
                ship->cannons = 20;
                ship->crew = 60;
                ship->hull = ship->maxHull = 400 << 16;
            }
            // The stock of shot kind n lies at weapons[n + 2]: round shot (0) at 2, grapeshot (1)
            // at 3 and chain shot (2) at 4. Tests that empty a kind rely on this shift.
            for (std::uint32_t k = 2; k <= 4; ++k)
                World::GetKonvoi(c)->weapons[k] = 100;
        }
        index = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        battle = Battle(index);
        battle->battleIndex = index;
        battle->parties = {playerConvoy, computerConvoy};
        battle->firstParty = 0;
        battle->choice = {1, 2};
        battle->stepCounter = 100;
    }

    // The convoy's ship number i as a battle ship in the slot, on the side, at the place.
    BattleShip& Put(std::uint8_t slot, std::uint16_t konvoi, std::size_t i, std::int32_t px, std::int32_t py,
                    std::uint8_t heading = 0)
    {
        CSchiff* record = World::GetKonvoi(konvoi)->GetShips().at(i);
        BattleShip* ship = new BattleShip(slot, ShipIndex(record), index, konvoi);
        ship->side = konvoi == playerConvoy ? 0 : 1;
        // Places are passed in whole units, though the ship keeps x and its velocity with 16
        // fraction bits. The slot's old ship is deleted next, so earlier references to it are
        // dead.
        ship->SetPosition(px, py, heading);
        delete battle->ships[slot];
        battle->ships[slot] = ship;
        return *ship;
    }

    // The world generator's next draw after n draws from where it stands now.
    static std::uint32_t DrawAfter(int n)
    {
        // Working on a copy leaves the world's generator untouched, so a test has to call this
        // before the shots whose draws it wants to predict.
        SimRandom copy = SimRandom::GetWorld();
        for (int i = 0; i < n; ++i)
            copy.Next();
        return copy.Next();
    }

    CBattleCommandNetGame net;
    std::uint8_t player = 0, computer = 0;
    std::uint16_t playerConvoy = 0, computerConvoy = 0;
    std::uint16_t index = 0;
    SeaBattle* battle = nullptr;
};
} // namespace

// Heading 0 points to −y: starboard lies towards +x, larboard towards −x.
TEST_F(GunneryTest, TheNearestShipInABeamSectorTakesTheBroadside)
{
    // Only the nearest ship within one beam's sector matters. A friend at 150 units hides an enemy
    // at 300 on the same beam, but the same enemy is fired at when the friend lies on the other
    // side.
    const struct
    {
        const char* what;
        std::int32_t friendX, enemyX;
        std::int16_t aimedAt; // -1: the broadside stays silent
    } cases[] = {
        {"a friend nearer than the enemy blocks the broadside", 4150, 4300, -1},
        {"the enemy nearer than a friend is fired at", 4300, 4150, 2},
        {"a friend on the other beam does not block", 3800, 4300, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
        Put(1, playerConvoy, 1, c.friendX, 4000);
        Put(2, computerConvoy, 0, c.enemyX, 4000);
        own.FireAtWill(0);
        EXPECT_EQ(own.reload[0], 0) << "no enemy abeam to larboard";
        if (c.aimedAt < 0)
        {
            EXPECT_EQ(own.reload[1], 0);
            continue;
        }
        EXPECT_EQ(own.reload[1], 200) << "a full crew reloads in 200 steps";
        EXPECT_EQ(own.reloadStart[1], 200);
        EXPECT_EQ(own.aimTarget[1], c.aimedAt);
        EXPECT_EQ(own.aimX[1], c.enemyX) << "a ship at rest is aimed at where it is";
        EXPECT_EQ(own.aimY[1], 4000);
    }
}

TEST_F(GunneryTest, AMovingTargetIsLedByTheBallsFlight)
{
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    BattleShip& enemy = Put(1, computerConvoy, 0, 4220, 4000);
    enemy.velocityY = 1 << 16; // one unit a step towards +y
    own.FireAtWill(0);
    // 220 units at 220 a step × 1/20: the ball flies 20 steps, so the aim leads by 20 units.
    EXPECT_EQ(own.aimX[1], 4220);
    EXPECT_EQ(own.aimY[1], 4020);
}

TEST_F(GunneryTest, NoFireBeyondHalfAgainTheRangeAndAimAtTheRangeBeyondIt)
{
    // Round shot reaches 400 units and chain shot 380. Up to one and a half times that, 600 and
    // 570 inclusive, the ship still fires, but the aim is pulled in to the plain range along the
    // same line; at 601 the broadside stays loaded.
    const struct
    {
        std::uint8_t shot;
        std::int32_t distance;
        bool fires;
        std::int32_t aimedDistance;
    } cases[] = {
        {0, 300, true, 300}, {0, 400, true, 400}, {0, 500, true, 400},
        {0, 600, true, 400}, {0, 601, false, 0},  {2, 570, true, 380},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
        Put(1, computerConvoy, 0, 4000 + c.distance, 4000);
        own.ammunition = c.shot;
        own.AimBroadside(1, 4000 + c.distance, 4000, 1);
        EXPECT_EQ(own.reload[1] != 0, c.fires);
        if (c.fires)
        {
            EXPECT_EQ(own.aimX[1], 4000 + c.aimedDistance);
            EXPECT_EQ(own.aimY[1], 4000);
        }
    }
}

TEST_F(GunneryTest, AnAimOutsideTheArcIsTurnedToItsEdge)
{
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    // Straight ahead is 64 off the starboard beam: the aim swings back to 8 before the beam.
    own.AimBroadside(1, 4000, 3700, 1);
    // Angles run 256 to the full circle, so 8 is 11.25 degrees. The aim keeps its distance of 300
    // and only its direction changes: about 294 units to starboard and 59 towards the bow, which
    // is close to (4294, 3941).
    const std::int32_t q = -8;
    EXPECT_EQ(own.aimX[1], 4000 + ((ByteSin(q + 64) * 300) >> 16));
    EXPECT_EQ(own.aimY[1], 4000 + ((ByteSin(q) * 300) >> 16));
    EXPECT_LT(own.aimY[1], 4000) << "towards the bow";
}

TEST_F(GunneryTest, APlayersShipWithoutItsShotHoldsFireUnlessTheComputerSteersItsParty)
{
    World::GetKonvoi(playerConvoy)->weapons[2] = 0;
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    Put(1, computerConvoy, 0, 4200, 4000);
    own.FireAtWill(0);
    EXPECT_EQ(own.reload[1], 0) << "decided by the player: no round shot, no broadside";

    // A choice of 1 leaves the side's decisions to the player and 2 to the computer. Nothing else
    // changes between the two calls, so the empty round shot stock binds only the player's side.
    battle->choice = {2, 2};
    own.FireAtWill(0);
    EXPECT_EQ(own.reload[1], 200) << "steered by the computer it fires all the same";

    // Its next shot choice takes a kind it holds: chain shot before grapeshot.
    std::vector<std::uint8_t> heard;
    // The list is declared before the connection and so outlives it, which the capture by
    // reference needs. Three entries for three calls show that each change is announced once, with
    // the kind finally chosen.
    SigC::ScopedConnection watch = World::Signals().ammunitionChanged.connect(
        [&](std::uint16_t b, std::uint16_t s, std::uint8_t kind)
        {
            EXPECT_EQ(b, index);
            EXPECT_EQ(s, 0);
            heard.push_back(kind);
        });
    own.target = 1;
    own.SelectAmmunition(0);
    EXPECT_EQ(own.ammunition, 2);
    World::GetKonvoi(playerConvoy)->weapons[4] = 0;
    own.SelectAmmunition(0);
    EXPECT_EQ(own.ammunition, 1);
    World::GetKonvoi(playerConvoy)->weapons[3] = 0;
    own.SelectAmmunition(0);
    EXPECT_EQ(own.ammunition, 0) << "with nothing held the wish stands";
    EXPECT_EQ(heard, (std::vector<std::uint8_t>{2, 1, 0}));
}

TEST_F(GunneryTest, AShipMeaningToBoardPrefersChainShot)
{
    World::GetKonvoi(playerConvoy)->weapons[4] = 0;
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    Put(1, computerConvoy, 0, 4200, 4000);
    own.autonomous = 1;
    own.boardOrder = 1;
    own.SelectAmmunition(2);
    EXPECT_EQ(own.ammunition, 1) << "no chain shot: grapeshot next";
    own.boardOrder = 0;
    own.SelectAmmunition(2);
    EXPECT_EQ(own.ammunition, 0) << "without a wish to board: round shot first";
    own.autonomous = 0;
    // The chain shot stock is still empty, yet the wish for kind 2 stands: for such a ship the
    // request is taken as it is and not checked against the hold.
    own.SelectAmmunition(2);
    EXPECT_EQ(own.ammunition, 2) << "a ship left to the player, without a target, keeps the wish";
}

TEST_F(GunneryTest, SwitchingShotCostsAReloadOnlyOnceTheFightHasBegun)
{
    const struct
    {
        const char* what;
        std::uint32_t step;
        std::uint8_t kind;
        std::uint16_t ownSideHits;
        bool reloads;
    } cases[] = {
        {"in the first steps", 5, BATTLE_KIND_SEA, 9, false},
        {"before the own side has hit", 100, BATTLE_KIND_SEA, 0, false},
        {"after the own side has hit", 100, BATTLE_KIND_SEA, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
        battle->stepCounter = c.step;
        battle->battleKind = c.kind;
        // The enemy's 50 hits are there to show that they do not count: only the hits made by the
        // ship's own side make a switch cost time, and even 9 of those do not at step 5.
        battle->sideHits = {c.ownSideHits, 50};
        own.SelectAmmunition(1);
        EXPECT_EQ(own.ammunition, 1);
        // 60 sailors on 20 cannons: 200 − 150 is below the quickest reload of 100 steps.
        EXPECT_EQ(own.reload[0], c.reloads ? 300 : 0);
        EXPECT_EQ(own.reload[1], c.reloads ? 300 : 0);
        EXPECT_EQ(own.reloadStart[0], c.reloads ? 400 : 0);
        own.SelectAmmunition(1);
    }
}

TEST_F(GunneryTest, AShipAtItsMinimumCrewReloadsTwiceAsLong)
{
    CSchiff* record = World::GetKonvoi(playerConvoy)->GetShips()[0];
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    // The minimum crew is a case of its own. The sum used for 20 sailors below, doubled from 150
    // to 300, would give 10 sailors 200 − 25 = 175 and a reload of 350; instead the full 200 steps
    // are doubled to 400.
    record->crew = BattleShipType::Of(SCHIFF_FREGATTE).minCrew;
    own.OrderBroadside(4300, 4000, 1, 1);
    EXPECT_EQ(own.reload[1], 400);
    record->crew = 20; // 200 − 20 × 50 ÷ 20 = 150 steps
    own.OrderBroadside(4300, 4000, 0, 1);
    EXPECT_EQ(own.reload[0], 300);
}

TEST_F(GunneryTest, ForcedFireTakesTheNearestShipOfEitherHalf)
{
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    // Both ahead of the beams: starboard half at 300, larboard half at 250.
    Put(1, computerConvoy, 0, 4100, 3700);
    Put(2, computerConvoy, 1, 3900, 3760);
    own.FireAtWill(0);
    EXPECT_EQ(own.reload[0] + own.reload[1], 0) << "nothing abeam, nothing fired";
    // The argument 1 forces fire: the beam sectors are dropped and each half of the sea around the
    // ship counts. One call still fires one broadside only, the one facing the nearest ship.
    own.FireAtWill(1);
    EXPECT_EQ(own.reload[1], 0);
    EXPECT_EQ(own.aimTarget[0], 2) << "the strictly nearer larboard ship";

    // With the larboard broadside loading, the starboard one takes its own half's ship.
    own.FireAtWill(1);
    EXPECT_EQ(own.aimTarget[1], 1);
}

TEST_F(GunneryTest, AnUnviewedBattleDrawsTwoNumbersPerGunAndUsesTheShot)
{
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    Put(1, computerConvoy, 0, 4200, 4000);
    own.OrderBroadside(4200, 4000, 1, 1);
    // Three guns with two draws each make six, so the number after those must come next. The draws
    // are made although nobody views the battle; skipping them would put this machine out of step
    // with one that does.
    const std::uint32_t expected = DrawAfter(6);
    for (std::uint32_t gun = 0; gun < 3; ++gun)
        own.FireProjectile(gun, 1);
    EXPECT_EQ(SimRandom::GetWorld().Next(), expected);
    EXPECT_EQ(World::GetKonvoi(playerConvoy)->weapons[2], 97);
}

TEST_F(GunneryTest, AViewedShotDrawsAsManyAndHandsTheScenesValues)
{
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    CRecordingSounds sounds;
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    Put(1, computerConvoy, 0, 4200, 4000);
    own.OrderBroadside(4200, 4000, 1, 1);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].sound, 35u) << "20 cannons: 10 a side";
    const std::uint32_t expected = DrawAfter(2);
    own.FireProjectile(0, 1);
    EXPECT_EQ(SimRandom::GetWorld().Next(), expected);
    const auto fired = scene.Named("FireCannons");
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].key, 0u);
    // The first value is the broadside, 1 for starboard, and the second the shot kind, 0 for round
    // shot. A tower's shot is reported the same way with kind 3.
    EXPECT_EQ(fired[0].a, 1);
    EXPECT_EQ(fired[0].b, 0);
    ASSERT_EQ(scene.Named("SetBarrelTilt").size(), 1u);
    ASSERT_EQ(scene.Named("SetBarrelTurn").size(), 1u);
    EXPECT_LE(std::abs(scene.Named("SetBarrelTurn")[0].f), 0.21f + 40 * 5 * 0.00017455053f);
}

TEST_F(GunneryTest, TheGunNumbersFollowTheModels)
{
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    const struct
    {
        std::uint8_t type, broadside, position;
        std::int32_t number;
    } cases[] = {
        {SCHIFF_PINASSE, 0, 0, 5},       {SCHIFF_PINASSE, 1, 3, 4},       {SCHIFF_SCHALUPPE, 0, 5, 8},
        {SCHIFF_BARKE, 1, 1, 10},        {SCHIFF_LINIENSCHIFF, 1, 11, 2}, {SCHIFF_LINIENSCHIFF, 0, 24, 50},
        {SCHIFF_LINIENSCHIFF, 1, 24, 9}, {SCHIFF_BRIGG, 1, 0, 1},         {SCHIFF_BRIGG, 0, 0, 9},
        {SCHIFF_SCHALUPPE, 1, 6, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.broadside) << "/" << int(c.position));
        World::GetKonvoi(playerConvoy)->GetShips()[0]->type = c.type;
        BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
        Put(1, computerConvoy, 0, 4200, 4000);
        // FireProjectile takes the gun's rank among the set bits, not its position. Bit 0 is
        // always set, so any higher position is gun 1; for position 0 both bits are the same and
        // it is gun 0. The expected number is the one the scene is asked for.
        own.gunMask[c.broadside] = (1u << c.position) | (1u << 0);
        scene.calls.clear();
        own.OrderBroadside(4200, 4000, c.broadside, 1);
        own.FireProjectile(c.position == 0 ? 0 : 1, c.broadside);
        const auto parts = scene.Named("CannonRecord");
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].a, c.number);
    }
}

namespace
{
// A town battle: the player attacks a town whose cannon tower stands in slot 1.
class TowerTest : public GunneryTest
{
protected:
    void SetUp() override
    {
        GunneryTest::SetUp();
        battle->town = AddTownAt(300, 300);
        towerConvoy = AddConvoy(computer, {SCHIFF_KANONENTURM});
        CSchiff* record = World::GetKonvoi(towerConvoy)->GetShips()[0];
        record->hull = 100 << 16;
        record->cannons = 1;
        // The tower's convoy replaces the computer's as side 1. Put gives the tower the place (0,
        // 0) but does not mark it as placed, so it starts out waiting. Its scene key is 100 + 7 =
        // 107.
        battle->parties = {playerConvoy, towerConvoy};
        battle->towerKeys[1] = 7;
        Put(0, playerConvoy, 0, 1000, 1000);
        tower = &Put(1, towerConvoy, 0, 0, 0);
    }

    std::uint16_t towerConvoy = 0;
    BattleShip* tower = nullptr;
};
} // namespace

TEST_F(TowerTest, ATowerDoesNothingUntilItsPlaceHasArrived)
{
    tower->OperateTower();
    EXPECT_EQ(tower->reload[1], 0);
    EXPECT_TRUE(net.issued.empty()) << "an unviewed machine does not know the place";

    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    tower->OperateTower();
    EXPECT_TRUE(net.issued.empty()) << "the scene has not placed the tower yet";
    // The first value becomes the battle's x unchanged, and the third is scaled by 0.72 to give y.
    // Reading them only issues the command; the tower is not placed until SetTowerPosition is
    // called, so the second OperateTower neither fires nor sends again.
    scene.positions[107] = {1100.0f, 35.0f, 1250.0f, 0.0f};
    tower->OperateTower();
    tower->OperateTower();
    ASSERT_EQ(net.issued.size(), 1u) << "the place is sent once";
    const CommandRecord& sent = net.issued[0];
    EXPECT_EQ(sent.type, 115u);
    EXPECT_EQ(sent.GetU16(4), index);
    EXPECT_EQ(sent.GetU16(6), 1);
    EXPECT_EQ(static_cast<std::int32_t>(sent.a2), 1100);
    EXPECT_EQ(static_cast<std::int32_t>(sent.a3), 900) << "0.72 × 1250";
    EXPECT_EQ(tower->reload[1], 0) << "even the viewing machine waits for the command";
    EXPECT_TRUE(scene.Named("FireCannons").empty());
}

TEST_F(TowerTest, APlacedTowerFiresAtTheAttackersLastShipWithinItsRangeOnEveryMachine)
{
    const struct
    {
        const char* what;
        std::int32_t targetX;
        bool fires;
    } cases[] = {
        {"within 520 units", 1500, true},
        {"just beyond", 1521, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Slot 0 is put far out of range on purpose. If the tower took the first attacker instead
        // of the last, it would not fire in either case. From x = 1000 the second ship is 500
        // units away, then 521, against a range of 520.
        BattleShip& first = Put(0, playerConvoy, 0, 5000, 5000);
        Put(2, playerConvoy, 1, c.targetX, 900);
        tower->reload = {0, 0};
        battle->SetTowerPosition(1, 1000, 900);
        EXPECT_EQ(tower->x >> 16, 1000);
        tower->OperateTower();
        EXPECT_EQ(tower->reload[1], c.fires ? 200 : 0) << "the last of the attacker's slots is the target";
        (void)first;
    }
    // The shared reload: a tower that has fired waits its 200 steps.
    tower->reload[1] = 5;
    // The value is still 5 afterwards: OperateTower respects the reload but does not count it
    // down.
    tower->OperateTower();
    EXPECT_EQ(tower->reload[1], 5);
}

TEST_F(TowerTest, OnlyTheViewingMachineTurnsTheTurretFiresTheSceneAndHearsIt)
{
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    CRecordingSounds sounds;
    scene.positions[107] = {1000.0f, 35.0f, 1250.0f, 0.0f};
    // The place is set directly, as the command would do it, and agrees with the scene's: 0.72 ×
    // 1250 = 900. The target then lies 300 units away, straight towards +x.
    battle->SetTowerPosition(1, 1000, 900);
    Put(0, playerConvoy, 0, 1300, 900);
    tower->OperateTower();
    EXPECT_EQ(tower->reload[1], 200);
    ASSERT_EQ(scene.Named("SetShipPose").size(), 1u);
    const auto fired = scene.Named("FireCannons");
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].key, 107u);
    EXPECT_EQ(fired[0].a, 1);
    EXPECT_EQ(fired[0].b, 3);
    ASSERT_EQ(scene.Named("SetBarrelTurn").size(), 1u);
    EXPECT_FLOAT_EQ(scene.Named("SetBarrelTurn")[0].f, 1.57f);
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].sound, 22u);
}

TEST_F(TowerTest, ATowerPlaceForAnotherSlotIsIgnored)
{
    battle->SetTowerPosition(0, 1234, 1234);
    EXPECT_EQ(battle->ships[0]->x >> 16, 1000) << "slot 0 holds a ship, not a tower";
    // Slot 5 is empty, so the call has to cope with a missing ship as well as with one that is no
    // tower.
    battle->SetTowerPosition(5, 1234, 1234);
    EXPECT_EQ(tower->towerPlaced, 0);
}

// A ship fires round, grape or chain shot: the towers' shot (3) or any other kind is refused and the ship keeps
// what it had, unheard.
TEST_F(GunneryTest, AShipRefusesTheTowersShotAndKindsBeyondIt)
{
    BattleShip& own = Put(0, playerConvoy, 0, 4000, 4000);
    // Starting from kind 1 makes a refusal visible, since a fall back to round shot would show as
    // 0. The listener is connected only after this change, so its count covers the refused kinds
    // alone.
    own.SelectAmmunition(1);
    ASSERT_EQ(own.ammunition, 1);
    int heard = 0;
    SigC::ScopedConnection watch =
        World::Signals().ammunitionChanged.connect([&](std::uint16_t, std::uint16_t, std::uint8_t) { ++heard; });
    for (const std::uint8_t kind : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{255}})
    {
        own.SelectAmmunition(kind);
        EXPECT_EQ(own.ammunition, 1) << int{kind};
    }
    EXPECT_EQ(heard, 0);
}
