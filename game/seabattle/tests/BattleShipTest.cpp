/*
 * Checks how a battle ship is built from its world record, how it is reset for another ship, where
 * it is placed in the formation, and how strong it is. A test makes convoys, sets crew, guns or
 * hull in the records, and only then builds the battle ships, since the constructor takes its
 * starting values from there. Placement draws from the world's random numbers, so those tests run
 * a second generator with the same seed alongside and draw from it in the same order. The last
 * test needs no battle.
 */
#include "BattleTestSupport.h"

#include <cstdlib>

namespace
{
class BattleShipTest : public BattleTestBase
{
protected:
    // A battle in the world's table between a player's convoy and a computer house's, the player's the first
    // party; the test puts its ships into the slots.
    void SetUp() override
    {
        BattleTestBase::SetUp();
        player = AddTrader(0);
        computer = AddTrader(1);
        slot = World::StoreBattle(new SeaBattle(), BATTLE_KIND_SEA);
        battle = Battle(slot);
        battle->battleIndex = slot;
    }

    void SetParties(std::uint16_t first, std::uint16_t second)
    {
        // Placement finds a ship's side by comparing its convoy with the parties, so they have to
        // be set before PlaceInFormation is called.
        battle->parties = {first, second};
        battle->firstParty = 0;
    }

    // Battle ships for every ship of the convoy, from the slot upward.
    void Enter(std::uint16_t konvoi, std::uint8_t from)
    {
        for (CSchiff* ship : World::GetKonvoi(konvoi)->GetShips())
        {
            // The slot number is given to the ship as well as used for the place in the array, so
            // the two agree. Nothing is deleted here; two convoys entered together need ranges
            // that do not overlap, such as 0 and 1 for two towers and 2 for the attacker.
            battle->ships[from] = new BattleShip(from, ShipIndex(ship), slot, konvoi);
            ++from;
        }
    }

    std::uint8_t player = 0, computer = 0;
    std::uint16_t slot = 0;
    SeaBattle* battle = nullptr;
};

std::uint32_t Bits(std::initializer_list<int> positions)
{
    // Position 0 is the lowest bit: Bits({0, 3}) is 1 + 8 = 9.
    std::uint32_t mask = 0;
    for (int p : positions)
        mask |= 1u << p;
    return mask;
}
} // namespace

TEST_F(BattleShipTest, GunsAreSpreadOverBothBroadsides)
{
    const struct
    {
        std::uint8_t type;
        std::uint8_t cannons;
        // Several guns are spread from the first position to the last. Five over eight positions
        // fall on 0, 1.75, 3.5, 5.25 and 7, rounded to 0, 2, 4, 5 and 7. A single gun takes the
        // middle, rounded down: (8 - 1) / 2 = 3.
        std::uint32_t larboard, starboard;
    } cases[] = {
        {SCHIFF_BRIGG, 0, 0, 0},
        {SCHIFF_BRIGG, 1, 0, Bits({3})},              // the middle of 8 positions
        {SCHIFF_PINASSE, 3, Bits({1}), Bits({0, 3})}, // the odd gun goes to starboard
        {SCHIFF_BRIGG, 11, Bits({0, 2, 4, 5, 7}), Bits({0, 1, 3, 4, 6, 7})},
        {SCHIFF_BRIGG, 16, 0xFF, 0xFF},
        {SCHIFF_LINIENSCHIFF, 2, Bits({12}), Bits({12})}, // 25 positions: one gun each, in the middle
        {SCHIFF_KANONENTURM, 1, 0, Bits({0})},
    };
    for (const auto& c : cases)
    {
        const std::uint16_t konvoi = AddConvoy(computer, {c.type});
        CSchiff* ship = World::GetKonvoi(konvoi)->GetShips()[0];
        // The guns must be in the record before the battle ship is built, because the constructor
        // works out both masks.
        ship->cannons = c.cannons;
        BattleShip b(0, ShipIndex(ship), slot, konvoi);
        EXPECT_EQ(b.gunMask[0], c.larboard) << int(c.type) << " with " << int(c.cannons);
        EXPECT_EQ(b.gunMask[1], c.starboard) << int(c.type) << " with " << int(c.cannons);
    }
}

TEST_F(BattleShipTest, ConstructionStartsFromTheShipRecord)
{
    const std::uint16_t konvoi = AddConvoy(computer, {SCHIFF_FREGATTE});
    CSchiff* ship = World::GetKonvoi(konvoi)->GetShips()[0];
    ship->crew = 40;
    ship->cannons = 9;
    ship->hull = 300 << 16;
    BattleShip b(4, ShipIndex(ship), slot, konvoi);
    EXPECT_EQ(b.x, 0) << "the whole position is defined before any placement";
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.startCrew, 40);
    EXPECT_EQ(b.startHull, 300u << 16);
    // The divisor is the number of guns plus one. With 9 guns and 300 hull points a step is 2 *
    // 300 / 10 = 60 points, so the first threshold lies at 240.
    EXPECT_EQ(b.gunLossStep, (2 * (300 << 16)) / 10);
    EXPECT_EQ(b.gunLossThreshold, (300 << 16) - b.gunLossStep);
    EXPECT_EQ(b.sailPoints, 1800);
    EXPECT_EQ(b.owner, computer);
    EXPECT_EQ(b.startOwner, computer);
    // The side stays at 255 until the ship is placed in the formation. In the same way 65535
    // stands for no target and -1 for no steering point.
    EXPECT_EQ(b.side, 255);
    EXPECT_EQ(b.target, 65535);
    EXPECT_EQ(b.wreckTimer, 255);
    EXPECT_EQ(b.steerX, -1);
}

TEST_F(BattleShipTest, AnInvalidConvoyGivesARecordOfAll255)
{
    const std::uint16_t konvoi = AddConvoy(computer, {SCHIFF_FREGATTE});
    // One index lies just past the convoy that was added, the other is the highest a 16-bit index
    // can hold.
    for (const std::uint16_t bad : {std::uint16_t(konvoi + 1), std::uint16_t(65535)})
    {
        // The slot and the battle passed in are not kept either. All bytes are 255, which reads as
        // -1 in signed fields and as the highest value in unsigned ones.
        BattleShip b(2, 0, slot, bad);
        EXPECT_EQ(b.shipIndex, 0xFFFFFFFFu);
        EXPECT_EQ(b.slot, 255);
        EXPECT_EQ(b.x, -1);
        EXPECT_EQ(b.heading, 0xFFFF);
        EXPECT_EQ(b.speed, -1);
        EXPECT_EQ(b.battleIndex, 0xFFFF);
        EXPECT_EQ(b.owner, 255);
        EXPECT_EQ(b.side, 255);
        EXPECT_EQ(b.startHull, 0xFFFFFFFFu);
        EXPECT_EQ(b.gunMask[0], 0xFFFFFFFFu);
        EXPECT_EQ(b.aimTarget[1], -1);
        EXPECT_EQ(b.sinkProgress, 255);
        for (std::uint8_t v : b.dangerMap)
            ASSERT_EQ(v, 255);
    }
}

TEST_F(BattleShipTest, ResetForShipKeepsThePlace)
{
    const std::uint16_t konvoi = AddConvoy(computer, {SCHIFF_FREGATTE, SCHIFF_BRIGG});
    const std::vector<CSchiff*> ships = World::GetKonvoi(konvoi)->GetShips();
    BattleShip b(3, ShipIndex(ships[0]), slot, konvoi);
    b.SetPosition(1200, 1300, 40);
    // This adds a fraction below one whole unit, so the comparison after the reset can tell a kept
    // position from one cut to whole units.
    b.x += 0x1234;
    b.side = 1;
    b.flags = BATTLESHIP_STRUCK;
    ships[1]->crew = 17;
    b.ResetForShip(ShipIndex(ships[1]));
    EXPECT_EQ(b.shipIndex, ShipIndex(ships[1]));
    EXPECT_EQ(b.x, 1200 << 16) << "the fraction is cleared";
    EXPECT_EQ(b.GetHeadingByte(), 40);
    EXPECT_EQ(b.side, 1);
    EXPECT_EQ(b.slot, 3);
    EXPECT_EQ(b.flags, 0);
    EXPECT_EQ(b.startCrew, 17);
    // The table's size is the first index outside it, so this tests the boundary itself.
    b.ResetForShip(World::GetSchiffTableSize());
    EXPECT_EQ(b.shipIndex, ShipIndex(ships[1])) << "an index outside the table changes nothing";
}

TEST_F(BattleShipTest, SevenShipsStandInRowsOfFiveAndTwo)
{
    const std::uint16_t mine = AddConvoy(player, std::vector<std::uint8_t>(7, SCHIFF_FREGATTE));
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_FREGATTE});
    SetParties(mine, theirs);
    // The convoy's heading and the formation's heading use different scales or origins: 16 here
    // becomes 0 there.
    World::GetKonvoi(mine)->heading = 16; // formation heading 0: the bows point towards −y
    Enter(mine, 0);
    SimRandom reference;
    // The comparison holds only while the world's generator starts from the same seed and nothing
    // has drawn from it before the placement.
    reference.Seed(1234);
    // Frigates are 210 long: the first row 500 behind the centre line, the second 1060; the row of two is
    // shifted by 315.
    const struct
    {
        // Neighbours stand 3 * 210 = 630 apart, and each place farther out is half a length, 105,
        // closer to the centre line. Places are filled from the middle, alternating between the
        // sides. The row of two has no middle, hence the shift by half of 630.
        std::int32_t lateral, along;
    } expected[] = {{0, -500}, {-630, -395}, {630, -395}, {-1260, -290}, {1260, -290}, {315, -1060}, {-315, -955}};
    for (std::uint8_t s = 0; s < 7; ++s)
    {
        BattleShip& b = *battle->ships[s];
        b.PlaceInFormation(mine);
        // The first draw belongs to x and the second to y; swapped, the expected places would no
        // longer fit. Each one shifts the ship by -30 to 29 units around its place.
        const std::uint32_t r1 = reference.Next(), r2 = reference.Next();
        EXPECT_EQ(b.side, 0);
        EXPECT_EQ(b.x >> 16, -expected[s].lateral + 4000 - 30 + static_cast<std::int32_t>(r1 % 60)) << int(s);
        EXPECT_EQ(b.y >> 16, -expected[s].along + 4000 - 30 + static_cast<std::int32_t>(r2 % 60)) << int(s);
        EXPECT_EQ(b.GetHeadingByte(), 0);
        EXPECT_EQ(b.course, 0);
        EXPECT_EQ(b.sail, 200);
    }
    EXPECT_EQ(SimRandom::GetWorld().Next(), reference.Next()) << "two draws per ship";
}

TEST_F(BattleShipTest, TheOtherSideFacesTheFirst)
{
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t theirs = AddConvoy(computer, {SCHIFF_BRIGG, SCHIFF_BRIGG});
    SetParties(mine, theirs);
    // Only the first party's heading is set. The second side takes the opposite of the resulting
    // formation heading, whatever its own convoy's heading is.
    World::GetKonvoi(mine)->heading = 16;
    Enter(theirs, 0);
    SimRandom reference;
    reference.Seed(1234);
    for (std::uint8_t s = 0; s < 2; ++s)
    {
        BattleShip& b = *battle->ships[s];
        b.PlaceInFormation(theirs);
        const std::uint32_t r1 = reference.Next(), r2 = reference.Next();
        EXPECT_EQ(b.side, 1);
        // Formation heading 128: the bows point towards +y, the ships stand north of the centre line. A Brigg is
        // 144 long; two in a row are shifted by 216.
        const std::int32_t lateral = 216 + (s == 1 ? -432 : 0);
        // The distance of the front row goes with the ship's length: 290 + 210 = 500 for the
        // frigate, 290 + 144 = 434 for the brig. The second ship is half a length, 72, closer.
        const std::int32_t along = -434 + (s == 1 ? 72 : 0);
        EXPECT_EQ(b.x >> 16, lateral + 3970 + static_cast<std::int32_t>(r1 % 60)) << int(s);
        EXPECT_EQ(b.y >> 16, along + 3970 + static_cast<std::int32_t>(r2 % 60)) << int(s);
        EXPECT_EQ(b.GetHeadingByte(), 128);
    }
}

TEST_F(BattleShipTest, TheTownsTowersKeepTheirPlaceAndDrawNothing)
{
    AddTownAt(300, 300);
    battle->town = 0;
    const std::uint16_t mine = AddConvoy(player, {SCHIFF_FREGATTE});
    const std::uint16_t towers =
        AddConvoy(World::None8, {SCHIFF_KANONENTURM, SCHIFF_KANONENTURM}, 300, 300, CONVOY_TOWN);
    SetParties(mine, towers);
    Enter(towers, 0);
    Enter(mine, 2);
    SimRandom reference;
    reference.Seed(1234);
    battle->ships[0]->PlaceInFormation(towers);
    battle->ships[1]->PlaceInFormation(towers);
    EXPECT_EQ(battle->ships[1]->side, 1);
    // The constructor leaves the position at zero, and it is still zero after the call. So the
    // placement sets a tower's side and leaves its position alone.
    EXPECT_EQ(battle->ships[1]->x, 0);
    EXPECT_EQ(battle->ships[1]->y, 0);
    battle->ships[2]->PlaceInFormation(mine);
    // Two draws are skipped for the one frigate. Had a tower drawn as well, the next numbers would
    // differ.
    reference.Next();
    reference.Next();
    EXPECT_EQ(SimRandom::GetWorld().Next(), reference.Next()) << "only the attacker's ship drew";
    EXPECT_EQ(battle->ships[2]->side, 0);
}

TEST_F(BattleShipTest, StrengthAtMinimumCrewWithoutShotIsASixtyFourth)
{
    const struct
    {
        bool playersShip;
        std::uint8_t crew;
        std::int32_t shot;
        // Hull, 10 men and 5 guns come to 640, and one more man to 641. Minimum crew divides by 8
        // and missing shot divides by 8 again, so both together give 640 / 64 = 10. The division
        // cuts off the rest: 641 / 8 is 80.
        std::int32_t strength;
    } cases[] = {
        {true, 10, 0, 640 / 64}, // the frigate's minimum crew, no shot
        {false, 10, 0, 640 / 8}, // a computer house never runs out of shot
        {true, 10, 30, 640 / 8}, {true, 11, 0, 641 / 8}, {true, 11, 30, 641},
    };
    for (const auto& c : cases)
    {
        const std::uint16_t konvoi = AddConvoy(c.playersShip ? player : computer, {SCHIFF_FREGATTE});
        CSchiff* ship = World::GetKonvoi(konvoi)->GetShips()[0];
        ship->crew = c.crew;
        ship->cannons = 5;
        ship->hull = 1240 << 16; // 620 towards the strength
        // This is the stock in the convoy, not in the ship, so it is set on the convoy before the
        // strength is asked for.
        World::GetKonvoi(konvoi)->weapons[3] = c.shot;
        BattleShip b(0, ShipIndex(ship), slot, konvoi);
        EXPECT_EQ(b.GetStrength(), c.strength) << c.playersShip << " " << int(c.crew) << " " << c.shot;
    }
}

TEST(BattleShipQueries, ShipAndConvoyValues)
{
    CSchiff ship;
    ship.missionFlags = 1;
    EXPECT_EQ(ship.GetMissionFlags(), 1);
    CKonvoi konvoi;
    konvoi.load = 0;
    EXPECT_EQ(konvoi.GetLoad(), 0);
    konvoi.kind = CONVOY_AI_TRADER;
    EXPECT_EQ(konvoi.GetBattleKind(), CONVOY_AI_TRADER);
    // The flag outweighs the stored kind: the field still says AI trader, yet the battle treats
    // the convoy as a pirate.
    konvoi.flags = KONVOI_FLAG_OWNER_CLASS_8;
    EXPECT_EQ(konvoi.GetBattleKind(), CONVOY_PIRATE);
}
