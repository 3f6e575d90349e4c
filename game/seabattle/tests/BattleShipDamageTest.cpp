/*
 * Checks what gunfire and boarding do to the ships of a sea battle. Hits counted by the scene are
 * turned into a damage command; the later tests skip that command, write pending damage into a
 * BattleShip themselves and let ApplyDamage carry it into the ship's world record and the battle's
 * count of hits by side. Boarding is resolved between two ships and draws from the world's shared
 * random generator, so those tests predict the draws with a copy of it.
 */
#include "BattleTestSupport.h"

#include "CommandRecord.h"
#include "GameSetup.h"
#include "SaveGameInfo.h"

#include <algorithm>
#include <memory>

namespace
{
// A player's convoy (side 0) against a pirate (side 1), fighting in the open sea.
class DamageTest : public BattleTestBase
{
protected:
    void SetUp() override
    {
        BattleTestBase::SetUp();
        // These settings are global and the difficulty test overwrites them, so they are kept here
        // and put back in TearDown; otherwise its last percentages would leak into the next test.
        savedInfo = g_SaveGameInfo;
        g_SaveGameInfo.setupRecord = 0; // difficulty 0
        g_SaveGameInfo.setupA = 0;
        player = AddTrader(0);
        computer = AddTrader(1);
        playerConvoy = AddConvoy(player, {SCHIFF_FREGATTE, SCHIFF_FREGATTE});
        pirateConvoy = AddConvoy(computer, {SCHIFF_FREGATTE, SCHIFF_FREGATTE});
        World::GetKonvoi(pirateConvoy)->kind = CONVOY_PIRATE;
        for (std::uint16_t c : {playerConvoy, pirateConvoy})
        {
            for (CSchiff* ship : World::GetKonvoi(c)->GetShips())
            {
                ship->cannons = 20;
                ship->crew = 60;
                ship->hull = ship->maxHull = 400 << 16;
            }
        }
        index = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        battle = Battle(index);
        battle->battleIndex = index;
        battle->parties = {playerConvoy, pirateConvoy};
        battle->firstParty = 0;
        battle->choice = {1, 2};
        battle->stepCounter = 100;
    }
    void TearDown() override
    {
        g_SaveGameInfo = savedInfo;
        BattleTestBase::TearDown();
    }

    // Builds a BattleShip for ship number i of the convoy. The slot's former ship is deleted, so a
    // reference from an earlier Put to the same slot must not be used again. Side 0 goes to
    // playerConvoy alone; a convoy added by a test, such as the towers, lands on side 1.
    BattleShip& Put(std::uint8_t slot, std::uint16_t konvoi, std::size_t i)
    {
        CSchiff* record = World::GetKonvoi(konvoi)->GetShips().at(i);
        BattleShip* ship = new BattleShip(slot, ShipIndex(record), index, konvoi);
        ship->side = konvoi == playerConvoy ? 0 : 1;
        ship->SetPosition(4000 + 100 * slot, 4000, 0);
        delete battle->ships[slot];
        battle->ships[slot] = ship;
        return *ship;
    }

    // Crew, hull, cannons and type live in the world's record, pending damage, flags and gun masks
    // in the BattleShip. A new Put renews only the latter, so a loop that needs a full hull has to
    // refill it.
    static CSchiff& Record(const BattleShip& ship) { return *World::GetSchiff(ship.shipIndex); }

    CBattleCommandNetGame net;
    SaveGameInfo savedInfo;
    std::uint8_t player = 0, computer = 0;
    std::uint16_t playerConvoy = 0, pirateConvoy = 0;
    std::uint16_t index = 0;
    SeaBattle* battle = nullptr;
};
} // namespace

TEST_F(DamageTest, TheScenesHitsBecomeOneDamageCommand)
{
    // Pointing a controller at the battle makes it the viewed one. Controller, scene and sounds
    // are handed to nobody, yet the ship's code reaches them, so they must exist before the call
    // under test.
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    CRecordingSounds sounds;
    BattleShip& ship = Put(3, pirateConvoy, 0);
    scene.hitsA[3] = {2, 0, 0, 0};
    scene.hitsB[3] = {0, 0, 1, 0};
    ship.TakeSceneHits();
    ASSERT_EQ(net.issued.size(), 1u);
    const CommandRecord& sent = net.issued[0];
    EXPECT_EQ(sent.type, std::uint32_t{CmdBattleShipDamage});
    EXPECT_EQ(sent.GetU16(4), index);
    EXPECT_EQ(sent.GetU16(6), 3);
    // Two hits at index 0 and one at index 2, from both arrays, give 150 + 5 = 155 here and 20 +
    // 75 = 95 in a3. In a4 each division is cut off by itself: 39321 + 31440 + 10485 + 7860 =
    // 89106, so merging the terms could change the result.
    EXPECT_EQ(sent.a2, 2u * 75 + 5);
    EXPECT_EQ(sent.a3, 2u * 10 + 75);
    // 60 sailors: a share of 65536 × 60 ÷ 5000 = 786 per 1/5000.
    EXPECT_EQ(sent.a4, std::uint32_t(2 * 15 * 65536 / 50 + 786 * 20 * 2 + 8 * 65536 / 50 + 786 * 10));
    EXPECT_EQ(scene.Named("ExplodeAtFireSpot").size(), 1u);
    ASSERT_EQ(scene.Named("ExplodeAtSail").size(), 1u);
    EXPECT_EQ(scene.Named("ExplodeAtSail")[0].a, 2);
    EXPECT_EQ(sounds.played.size(), 2u) << "one hit sound a shot kind";
}

TEST_F(DamageTest, HitsInTheFirst75StepsAreLost)
{
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    BattleShip& ship = Put(3, pirateConvoy, 0);
    battle->stepCounter = 74;
    scene.hitsA[3] = {5, 0, 0, 0};
    ship.TakeSceneHits();
    // Step 75 is the first that counts, so the silence of this call can only mean that the call at
    // step 74 already emptied the scene's five hits.
    battle->stepCounter = 75;
    ship.TakeSceneHits();
    EXPECT_TRUE(net.issued.empty()) << "the early counts were read and thrown away";
    scene.hitsA[3] = {1, 0, 0, 0};
    ship.TakeSceneHits();
    EXPECT_EQ(net.issued.size(), 1u);
}

TEST_F(DamageTest, ATowersChainShotHitsSetFiresAndCountOnce)
{
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    const std::uint16_t towers = AddConvoy(computer, {SCHIFF_KANONENTURM});
    // The scene knows a tower by 100 plus its tower key, here 104, and not by its slot number 2.
    battle->towerKeys[2] = 4;
    BattleShip& tower = Put(2, towers, 0);
    scene.hitsA[104] = {0, 0, 1, 0};
    tower.TakeSceneHits();
    ASSERT_EQ(net.issued.size(), 1u);
    EXPECT_EQ(net.issued[0].a2, 5u);
    ASSERT_EQ(scene.Named("ExplodeAtFireSpot").size(), 1u);
    EXPECT_EQ(scene.Named("ExplodeAtFireSpot")[0].key, 104u);
    EXPECT_EQ(scene.Named("ExplodeAtFireSpot")[0].a, 2);
}

TEST_F(DamageTest, CrewAndRiggingDamageWaitForHullDamage)
{
    BattleShip& ship = Put(0, playerConvoy, 0);
    const std::int32_t sails = ship.sailPoints;
    ship.pendingSailDamage = 50;
    ship.pendingCrewLoss = 3 << 16;
    // Without pending hull damage nothing is applied and nothing is cleared. Dropping the pending
    // values at this point would lose sail and crew damage that the next hull hit has to bring in.
    ship.ApplyDamage();
    EXPECT_EQ(ship.pendingSailDamage, 50);
    EXPECT_EQ(ship.pendingCrewLoss, 3 << 16);
    EXPECT_EQ(ship.sailPoints, sails);
    EXPECT_EQ(Record(ship).crew, 60);
    EXPECT_EQ(battle->sideHits[1], 0);

    ship.pendingHullDamage = 50; // one hull point
    ship.ApplyDamage();
    EXPECT_EQ(Record(ship).hull, 399 << 16);
    EXPECT_EQ(ship.sailPoints, sails - 10);
    EXPECT_EQ(Record(ship).crew, 57);
    EXPECT_EQ(ship.pendingHullDamage, 0);
    EXPECT_EQ(ship.pendingSailDamage, 0);
    EXPECT_EQ(ship.pendingCrewLoss, 0);
    EXPECT_EQ(battle->sideHits[1], 1) << "side 1 has done damage once";
}

TEST_F(DamageTest, DifficultyMovesTheTradersAndTheOthersDamageApart)
{
    // The two settings work differently. The difficulty in setupRecord pulls the percentages
    // apart, 105 against 95 and then 110 against 90; a settingsA of 1 adds a tenth to the others'
    // damage only, so 100 becomes 110 and 90 becomes 99.
    const struct
    {
        std::uint8_t setup; // the set-up record's difficulty in brackets
        std::uint8_t settingsA;
        std::int32_t traderPercent, otherPercent;
    } cases[] = {
        {0, 0, 100, 100},                  // difficulty 0
        {0, 1, 100, 110}, {4, 0, 105, 95}, // difficulty 1
        {1, 0, 110, 90},                   // difficulty 2
        {1, 1, 110, 99},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "set-up " << int(c.setup) << " byte " << int(c.settingsA));
        g_SaveGameInfo.setupRecord = c.setup;
        g_SaveGameInfo.setupA = c.settingsA;
        for (const bool trader : {true, false})
        {
            BattleShip& ship = trader ? Put(0, playerConvoy, 0) : Put(1, pirateConvoy, 0);
            Record(ship).hull = 400 << 16;
            ship.pendingHullDamage = 5000; // 100 hull points
            ship.ApplyDamage();
            const std::int32_t expected = (100 << 16) * (trader ? c.traderPercent : c.otherPercent) / 100;
            EXPECT_NEAR((400 << 16) - Record(ship).hull, expected, 1) << (trader ? "trader" : "other");
        }
    }
}

TEST_F(DamageTest, GunsGoOneByOneAndTheLastStays)
{
    // Bit n of a mask is the gun at position n of that broadside. The count before the loss picks
    // the side that gives one up, starboard at three guns and larboard at two, so the last gun
    // left is a starboard one.
    const struct
    {
        std::uint8_t cannons;
        std::int32_t hullLeft; // in hull points, of 400
        std::uint8_t cannonsLeft;
        std::uint32_t larboard, starboard;
    } cases[] = {
        {1, 1, 1, 0, 1u << 6},         // a lone gun is never lost
        {2, 140, 2, 1u << 6, 1u << 6}, // the first threshold lies at 400 − 266
        {2, 100, 1, 0, 1u << 6},       // the even count loses larboard
        {2, 1, 1, 0, 1u << 6},         // the last of two stays
        {3, 150, 2, 1u << 6, 1u << 0}, // the odd count loses starboard, its highest gun
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.cannons) << " at " << c.hullLeft);
        World::GetKonvoi(playerConvoy)->GetShips()[0]->cannons = c.cannons;
        World::GetKonvoi(playerConvoy)->GetShips()[0]->hull = 400 << 16;
        BattleShip& ship = Put(0, playerConvoy, 0);
        // A hull point costs 50 units, so the worst case, down to 1 point, needs 399 × 50 = 19950
        // and fits in 16 bits. At 0 the ship would start sinking instead.
        ship.pendingHullDamage = static_cast<std::uint16_t>((400 - c.hullLeft) * 50);
        ship.ApplyDamage();
        EXPECT_EQ(Record(ship).cannons, c.cannonsLeft);
        EXPECT_EQ(ship.gunMask[0], c.larboard);
        EXPECT_EQ(ship.gunMask[1], c.starboard);
    }
}

TEST_F(DamageTest, AViewedShipLosingGunsTellsTheScene)
{
    CBattleController controller;
    controller.battle = index;
    CRecordingShipsScene scene;
    BattleShip& ship = Put(0, playerConvoy, 0);
    ship.pendingHullDamage = 300 * 50;
    ship.ApplyDamage();
    const auto counts = scene.Named("SetCannonCount");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].b, std::popcount(ship.gunMask[0]));
    EXPECT_EQ(counts[1].b, std::popcount(ship.gunMask[1]));
    EXPECT_LT(Record(ship).cannons, 20);
}

TEST_F(DamageTest, SideHitsCountToAtMost127AndAStruckShipMakesThem255)
{
    BattleShip& ship = Put(0, playerConvoy, 0);
    battle->sideHits = {0, 126};
    // One unit is a fiftieth of a hull point but still counts as a hit. It is booked for side 1,
    // which did the damage, not for side 0, which took it.
    ship.pendingHullDamage = 1;
    ship.ApplyDamage();
    EXPECT_EQ(battle->sideHits[1], 127);
    ship.pendingHullDamage = 1;
    ship.ApplyDamage();
    EXPECT_EQ(battle->sideHits[1], 127);
    ship.flags = BATTLESHIP_STRUCK;
    ship.pendingHullDamage = 1;
    ship.ApplyDamage();
    EXPECT_EQ(battle->sideHits[1], 255);
    EXPECT_EQ(battle->sideHits[0], 0);
}

TEST_F(DamageTest, GunfireNeverKillsTheMinimumCrew)
{
    BattleShip& ship = Put(0, playerConvoy, 0);
    ship.pendingHullDamage = 50;
    // Far more than the 60 sailors aboard: the loss is cut so that the minimum crew is left, the
    // same strength at which a boarded ship gives in.
    ship.pendingCrewLoss = 500 << 16;
    ship.ApplyDamage();
    EXPECT_EQ(Record(ship).crew, BattleShipType::Of(SCHIFF_FREGATTE).minCrew);
}

TEST_F(DamageTest, AStruckSideOneShipOfAPlayerIsTakenWithoutAFight)
{
    // The player defends on side 1 against the pirate on side 0.
    battle->parties = {pirateConvoy, playerConvoy};
    battle->choice = {2, 1};
    BattleShip& pirate = Put(0, pirateConvoy, 0);
    pirate.side = 0;
    BattleShip& prey = Put(1, playerConvoy, 0);
    prey.side = 1;
    prey.flags = BATTLESHIP_STRUCK | BATTLESHIP_GRAPPLED;
    pirate.target = 1;
    // False does not mean that the prey is too strong, for ResolveBoarding captures it all the
    // same. It means that no fight takes place, so no random number is drawn.
    EXPECT_FALSE(pirate.CanOvercome(prey, 1));
    const std::uint32_t next = SimRandom(SimRandom::GetWorld()).Next();
    pirate.ResolveBoarding();
    EXPECT_EQ(prey.flags, BATTLESHIP_STRUCK | BATTLESHIP_CAPTURED);
    EXPECT_EQ(SimRandom::GetWorld().Next(), next) << "no fight, no draw";

    // Left to act alone under a boarding order, the pirate's ship must fight it out.
    pirate.autonomous = 1;
    pirate.boardOrder = 1;
    Record(pirate).crew = 200;
    Record(prey).crew = 60;
    prey.flags = BATTLESHIP_STRUCK;
    battle->sideHits[1] = 0;
    EXPECT_FALSE(pirate.CanOvercome(prey, 0)) << "side 1 has not fought: a pirate takes it";
    battle->sideHits[1] = 4;
    EXPECT_TRUE(pirate.CanOvercome(prey, 0));
}

TEST_F(DamageTest, TheBoardingWish)
{
    BattleShip& own = Put(0, playerConvoy, 0);
    BattleShip& enemy = Put(1, pirateConvoy, 0);
    EXPECT_FALSE(own.WantsToBoard(enemy, 0)) << "a player's ship boards only by order";
    own.boardOrder = 1;
    EXPECT_TRUE(own.WantsToBoard(enemy, 0));
    own.target = 2;
    EXPECT_FALSE(own.WantsToBoard(enemy, 0)) << "ordered against another target";

    // The pirate, led by the computer, boards a ship with fewer than half its spare sailors.
    enemy.target = 0;
    Record(enemy).crew = 60;
    Record(own).crew = 24;
    EXPECT_TRUE(enemy.WantsToBoard(own, 0)) << "50 free sailors against 24";
    // The boarder counts its sailors above the minimum, 60 − 10 = 50, but the other ship's whole
    // crew. The comparison is strict: 2 × 24 = 48 is below 50, 2 × 25 = 50 is not.
    Record(own).crew = 25;
    EXPECT_FALSE(enemy.WantsToBoard(own, 0));
    own.flags = BATTLESHIP_STRUCK;
    EXPECT_FALSE(own.WantsToBoard(enemy, 0)) << "a struck ship boards nobody";
}

TEST_F(DamageTest, BoardingCostsBothCrewsThroughTwoDraws)
{
    BattleShip& own = Put(0, playerConvoy, 0);
    BattleShip& enemy = Put(1, pirateConvoy, 0);
    own.target = 1;
    Record(own).crew = 110;
    Record(enemy).crew = 60;
    // The copy makes the same draws in advance without moving the world's generator. The first
    // belongs to the enemy's loss and the second to the own ship's, so their order matters.
    SimRandom reference = SimRandom::GetWorld();
    const std::int32_t r1 = static_cast<std::int32_t>(reference.Next() % 26);
    const std::int32_t r2 = static_cast<std::int32_t>(reference.Next() % 26);
    const std::uint32_t after = reference.Next();
    // Crew losses carry 16 fraction bits, and this is 16 short of one sailor. Even the lowest draw
    // adds 550 × 92 × 40 ÷ 1000 = 2024, so 67544 costs one sailor and leaves 2008 pending. The
    // enemy loses at most 850 × 117 × 40 ÷ 1000 = 3978, a mere fraction, and keeps its 60.
    own.pendingCrewLoss = 0xFFF0;
    own.ResolveBoarding();
    // 100 free sailors against 50.
    const std::int32_t vO = ((200 * 100) / 50 + 3 * (50 + 100)) * (92 + r1) * 40 / 1000;
    const std::int32_t vA = ((200 * 50) / 100 + 3 * (50 + 100)) * (92 + r2) * 40 / 1000;
    EXPECT_EQ(enemy.pendingCrewLoss, vO);
    EXPECT_EQ(own.pendingCrewLoss, (0xFFF0 + vA) & 0xFFFF);
    EXPECT_EQ(Record(own).crew, 110 - ((0xFFF0 + vA) >> 16));
    EXPECT_EQ(Record(enemy).crew, 60);
    EXPECT_EQ(SimRandom::GetWorld().Next(), after);
    EXPECT_EQ(enemy.flags, 0);
}

TEST_F(DamageTest, ASunkShipStartsSinkingOnEveryMachineAndOnlyTheViewerHearsIt)
{
    const std::uint16_t towers = AddConvoy(computer, {SCHIFF_KANONENTURM});
    World::GetKonvoi(towers)->GetShips()[0]->hull = 10 << 16;
    battle->towerKeys[2] = 4;
    const struct
    {
        const char* what;
        bool tower;
        bool viewed;
        std::uint8_t progress;
        std::uint32_t sound;
    } cases[] = {
        {"a ship, unviewed", false, false, 1, 0},
        {"a ship, viewed", false, true, 1, 26},
        {"a tower, unviewed", true, false, 250, 0},
        {"a tower, viewed", true, true, 250, 39},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew in each case and gone at its end, so the unviewed tower case is not still
        // viewed through the controller of the case before it.
        std::unique_ptr<CBattleController> controller;
        if (c.viewed)
        {
            controller = std::make_unique<CBattleController>();
            controller->battle = index;
        }
        CRecordingShipsScene scene;
        CRecordingSounds sounds;
        World::GetKonvoi(pirateConvoy)->GetShips()[0]->hull = 10 << 16;
        BattleShip& ship = c.tower ? Put(2, towers, 0) : Put(2, pirateConvoy, 0);
        ship.flags = BATTLESHIP_STRUCK | BATTLESHIP_GRAPPLED;
        // For the ship this damage takes its 10 hull points to exactly 0, which is already enough
        // to sink it. Code that looks for the struck or grappled flag afterwards finds neither.
        ship.pendingHullDamage = 10 * 50;
        ship.ApplyDamage();
        EXPECT_EQ(ship.flags, BATTLESHIP_SINKING) << "sinking is the only flag left";
        EXPECT_EQ(ship.sinkProgress, c.progress);
        EXPECT_EQ(Record(ship).hull, 0);
        EXPECT_LE(ship.sailPoints, 25 * BattleShipType::Of(Record(ship).type).riggingFactor);
        const bool heard = std::any_of(sounds.played.begin(), sounds.played.end(),
                                       [&](const CRecordingSounds::Sound& s) { return s.sound == c.sound; });
        EXPECT_EQ(heard, c.viewed);
        EXPECT_EQ(scene.Named("RemoveShip").size(), c.tower && c.viewed ? 1u : 0u);
        if (c.tower && c.viewed)
            EXPECT_EQ(scene.Named("RemoveShip")[0].key, 104u);
    }
}

TEST_F(DamageTest, TwoBoardersAtTheirMinimumCrewsGiveInByRecordCrewOrByTheThirdDraw)
{
    const struct
    {
        const char* what;
        std::uint8_t ownType, enemyType;
    } cases[] = {
        {"the smaller crew is taken", SCHIFF_FREGATTE, SCHIFF_PINASSE},
        {"the smaller crew is taken, on either ship", SCHIFF_PINASSE, SCHIFF_FREGATTE},
        {"equal crews: the draw decides", SCHIFF_FREGATTE, SCHIFF_FREGATTE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        World::GetKonvoi(playerConvoy)->GetShips()[0]->type = c.ownType;
        World::GetKonvoi(pirateConvoy)->GetShips()[0]->type = c.enemyType;
        BattleShip& own = Put(0, playerConvoy, 0);
        BattleShip& enemy = Put(1, pirateConvoy, 0);
        Record(own).crew = BattleShipType::Of(c.ownType).minCrew;
        Record(enemy).crew = BattleShipType::Of(c.enemyType).minCrew;
        own.target = 1;
        own.flags = enemy.flags = BATTLESHIP_GRAPPLED;
        SimRandom reference = SimRandom::GetWorld();
        reference.Next();
        reference.Next();
        const bool equal = c.ownType == c.enemyType;
        const std::uint32_t third = reference.Next();
        own.ResolveBoarding();
        BattleShip* taken = &enemy;
        // With no spare sailors on either ship the smaller crew is taken. Equal crews need a third
        // draw: an odd number gives up the boarder, an even one its target.
        if (equal ? third % 2 == 1 : Record(own).crew < Record(enemy).crew)
            taken = &own;
        BattleShip* kept = taken == &own ? &enemy : &own;
        EXPECT_EQ(taken->flags, BATTLESHIP_CAPTURED);
        EXPECT_EQ(kept->flags, BATTLESHIP_GRAPPLED);
        SimRandom after = SimRandom::GetWorld();
        // After two draws the world's next number is the reference's third; after a tie it is the
        // fourth, which reference.Next() supplies only now. One draw too many or too few shows up
        // here.
        EXPECT_EQ(after.Next(), equal ? reference.Next() : third) << "two draws, or three for a tie";
    }
}
