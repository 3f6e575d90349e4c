/*
 * Checks the geometry beneath a battle, from the bottom up. The byte sine and arctangent are
 * compared with references computed in floating point, and the overlap masks with plain box
 * arithmetic while ships move about. Further tests place land in chosen grid cells and compare the
 * resulting turn, speed and damage with worked figures, then check pan and volume. The last group
 * feeds small land patterns to the builder of the obstacle grid. ArenaTest supplies the world and
 * a battle whose slots each test fills before calling BuildExtents.
 */
#include "BattleTestSupport.h"
#include "ByteAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
// The reference tables, made from their definitions.
std::int32_t ReferenceSin(int angle)
{
    const auto entry = [](int k)
    { return static_cast<std::int32_t>(std::lround(65536.0 * std::sin(2 * std::numbers::pi * k / 256))); };
    // Folds any angle into one turn, negative ones too: −64 becomes 192.
    const int a = angle & 255;
    if (a <= 64)
        return entry(a);
    // The second quarter mirrors the first: angle 100 reads entry 28.
    if (a < 128)
        return entry(128 - a);
    if (a <= 192)
        return -entry(a - 128);
    // The last quarter runs backwards with the sign turned: angle 250 gives minus entry 6.
    return -entry(256 - a);
}

int ReferenceAtan2(std::int32_t dx, std::int32_t dy)
{
    // The angle whose tangent is k / 64, in byte angles: k = 64 gives 32, an eighth of a turn.
    const auto entry = [](int k)
    { return static_cast<int>(std::lround(std::atan(k / 64.0) * 128 / std::numbers::pi)); };
    // Only dx decides on the halving, but dy is halved along with it to keep the slope. A small
    // positive dy can reach 0 this way; a negative one stops at −1.
    while (dx < -32767 || dx > 32767)
    {
        dx >>= 1;
        dy >>= 1;
    }
    // Without a slope only the side is left, and (0, 0) counts as left.
    if (dy == 0)
        return dx >= 1 ? 64 : 192;
    const std::int64_t t = static_cast<std::int64_t>(dx) * 65536 / dy;
    const std::int64_t m = t < 0 ? -t : t;
    // Slopes up to 1 read the table directly, steeper ones through the reciprocal. For slope 2, m
    // is 131072, the index 32 and its entry 19, so the angle is 64 − 19 = 45.
    int a = m <= 65536 ? entry(static_cast<int>((m + 512) / 1024))
                       : 64 - entry(static_cast<int>(((1 << 30) / m + 128) / 256));
    if (t < 0)
        a = -a;
    // The slope is the same for opposite directions, so the sign of dy chooses the half. For (1,
    // −1) a is −32 and the result 32.
    return (dy > 0 ? 128 - a : -a) & 255;
}

class ArenaTest : public BattleTestBase
{
protected:
    // A battle outside the world's table, with ships of one convoy put where the test says.
    void SetUp() override
    {
        BattleTestBase::SetUp();
        owner = AddTrader(1);
        konvoi = AddConvoy(owner, {SCHIFF_FREGATTE});
    }

    // Puts a new ship of the shared convoy into a slot. The masks know nothing of it until the
    // test calls BuildExtents.
    BattleShip& AddShip(std::uint8_t slot, std::uint8_t type, std::int32_t px, std::int32_t py,
                        std::uint8_t heading = 0)
    {
        const std::uint16_t ship = World::AddSchiff(World::None8, owner, type);
        auto* b = new BattleShip(slot, ship, 0, konvoi);
        b->SetPosition(px, py, heading);
        battle.ships[slot] = b;
        return *b;
    }

    // Bit k of entry s stands for the pair of s and k, so it must equal bit s of entry k. Empty
    // slots are checked as well.
    void ExpectMasksSound() const
    {
        for (const auto* mask : {&battle.nearMaskX, &battle.nearMaskY, &battle.farMaskX, &battle.farMaskY})
        {
            for (std::uint32_t s = 0; s < 20; ++s)
            {
                EXPECT_EQ((*mask)[s] & (1u << s), 0u) << "slot " << s << " holds its own bit";
                for (std::uint32_t k = 0; k < 20; ++k)
                    EXPECT_EQ(((*mask)[s] >> k) & 1u, ((*mask)[k] >> s) & 1u) << s << " and " << k;
            }
        }
    }

    std::uint8_t owner = 0;
    std::uint16_t konvoi = 0;
    SeaBattle battle;
};
} // namespace

TEST(ByteAngle, SineOfEveryAngleFollowsTheQuarterTable)
{
    for (int a = 0; a < 256; ++a)
    {
        EXPECT_EQ(ByteSin(a), ReferenceSin(a)) << a;
        EXPECT_NEAR(ByteSin(a), 65536.0 * std::sin(2 * std::numbers::pi * a / 256), 1.0) << a;
        // sin(a − 64) is −cos(a), the y part of a heading. For a below 64 the argument is
        // negative, which tests the wrap too.
        EXPECT_NEAR(ByteSin(a - 64), -65536.0 * std::cos(2 * std::numbers::pi * a / 256), 1.0) << a;
    }
    EXPECT_EQ(ByteSin(64), 65536);
    EXPECT_EQ(ByteSin(-64), -65536);
}

TEST(ByteAngle, Atan2GivesBackEveryAngle)
{
    for (int a = 0; a < 256; ++a)
    {
        const double r = 2 * std::numbers::pi * a / 256;
        // The longest forces the halving: 900000 takes five rounds to reach 28125. The other two
        // fit as they are.
        for (const double length : {100.0, 20000.0, 900000.0})
        {
            // Angle 0 points to −y, hence sine for dx and minus cosine for dy.
            const auto dx = static_cast<std::int32_t>(std::lround(length * std::sin(r)));
            const auto dy = static_cast<std::int32_t>(std::lround(-length * std::cos(r)));
            EXPECT_EQ(ByteAtan2(dx, dy), ReferenceAtan2(dx, dy)) << a << " at " << length;
            // Taken modulo 256, an error of −1 shows up as 255, so one step to either side passes.
            const int off = (ByteAtan2(dx, dy) - a + 256) & 255;
            EXPECT_TRUE(off <= 1 || off == 255) << a << " at " << length << " gave " << int(ByteAtan2(dx, dy));
        }
    }
}

TEST(ByteAngle, Atan2EdgeCases)
{
    // In the last case dy goes from −3 over −2 to −1 while dx shrinks to −25000; the slope is then
    // so steep that its reciprocal rounds to 0, leaving exactly 192.
    const struct
    {
        std::int32_t dx, dy;
        int angle;
    } cases[] = {
        {1, 0, 64},         {5000, 0, 64}, {0, 0, 192},  {-3, 0, 192},        {0, -7, 0},
        {0, 9, 128},        {1, -1, 32},   {-1, 1, 160}, {70000, -70000, 32}, // halved twice before the slope
        {65536, 1, 64},                                                       // the halving takes dy to 0
        {-100000, -3, 192},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteAtan2(c.dx, c.dy), c.angle) << c.dx << ", " << c.dy;
}

TEST_F(ArenaTest, MasksFollowTheShipsAndStaySymmetric)
{
    // Where a start and an end meet, the mask keeps what the order says; only pairs with distinct edges are
    // compared.
    const std::uint8_t types[] = {SCHIFF_PINASSE,      SCHIFF_BRIGG, SCHIFF_FREGATTE, SCHIFF_GALEONE,
                                  SCHIFF_LINIENSCHIFF, SCHIFF_BARKE, SCHIFF_FLEUTE,   SCHIFF_KARACKE};
    std::uint32_t seed = 7;
    // A fixed seed gives the same positions and moves on every run, so a failure can be repeated.
    const auto next = [&seed](int range)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % range);
    };
    // Centres start on odd coordinates and later move by even amounts, so they stay odd
    // throughout.
    for (std::uint8_t s = 0; s < 8; ++s)
        AddShip(s, types[s], 2 * next(600) + 3001, 2 * next(600) + 3001);
    battle.BuildExtents();
    for (int step = 0; step < 200; ++step)
    {
        ExpectMasksSound();
        for (std::uint32_t s = 0; s < 8; ++s)
        {
            for (std::uint32_t k = 0; k < 8; ++k)
            {
                if (s == k)
                    continue;
                const BattleShip& a = *battle.ships[s];
                const BattleShip& b = *battle.ships[k];
                // Returns −1 for boxes that just touch, which check then passes over.
                const auto overlap = [](std::int32_t ca, std::int32_t cb, std::int32_t ha, std::int32_t hb) -> int
                {
                    if (ca - ha == cb + hb || cb - hb == ca + ha)
                        return -1;
                    return ca - ha < cb + hb && cb - hb < ca + ha ? 1 : 0;
                };
                const auto check = [](std::uint32_t bit, int expected)
                {
                    if (expected >= 0)
                    {
                        EXPECT_EQ(bit, static_cast<std::uint32_t>(expected));
                    }
                };
                // Near boxes reach half a length from the centre, far boxes a whole length.
                const std::int32_t la = BattleShipLength(a.GetType()), lb = BattleShipLength(b.GetType());
                const std::int32_t ax = a.x >> 16, ay = a.y >> 16, bx = b.x >> 16, by = b.y >> 16;
                check((battle.nearMaskX[s] >> k) & 1, overlap(ax, bx, la / 2, lb / 2));
                check((battle.nearMaskY[s] >> k) & 1, overlap(ay, by, la / 2, lb / 2));
                check((battle.farMaskX[s] >> k) & 1, overlap(ax, bx, la, lb));
                check((battle.farMaskY[s] >> k) & 1, overlap(ay, by, la, lb));
            }
        }
        // Stops at the first bad step, since the later ones would repeat the same failures.
        if (HasFailure())
            return;
        for (std::uint32_t s = 0; s < 8; ++s)
        {
            battle.ships[s]->x += (2 * next(41) - 40) << 16;
            battle.ships[s]->y += (2 * next(41) - 40) << 16;
        }
        // The extents have to take over the new positions before the sorts run, because the sorts
        // bring the masks up to date from them.
        battle.RefreshExtents();
        battle.SortNearX();
        battle.SortNearY();
        battle.SortFarX();
        battle.SortFarY();
    }
}

TEST_F(ArenaTest, BoxesThatTouchDoNotOverlap)
{
    // Frigates are 210 long: near boxes of half side 105.
    AddShip(0, SCHIFF_FREGATTE, 1000, 1000);
    // The near boxes meet at 1105: 1000 + 105 and 1210 − 105. The far ones span 790 to 1210 and
    // 1000 to 1420 and share 210 units.
    AddShip(1, SCHIFF_FREGATTE, 1210, 1000);
    battle.BuildExtents();
    EXPECT_EQ(battle.nearMaskX[0], 0u);
    EXPECT_EQ(battle.farMaskX[0], 2u) << "the far boxes do overlap";
    // Moved one unit closer, they do.
    battle.ships[1]->x -= 1 << 16;
    battle.RefreshExtents();
    battle.SortNearX();
    // Bit 1 stands for slot 1, hence the value 2; slot 1 in turn holds bit 0.
    EXPECT_EQ(battle.nearMaskX[0], 2u);
    EXPECT_EQ(battle.nearMaskX[1], 1u);
    // Back to touching they stay overlapped (equal coordinates do not move); one unit apart they part.
    battle.ships[1]->x += 1 << 16;
    battle.RefreshExtents();
    battle.SortNearX();
    EXPECT_EQ(battle.nearMaskX[0], 2u);
    battle.ships[1]->x += 1 << 16;
    battle.RefreshExtents();
    battle.SortNearX();
    EXPECT_EQ(battle.nearMaskX[0], 0u);
    EXPECT_EQ(battle.nearMaskX[1], 0u);
}

// Both lie on the same spot, where near boxes of any size would overlap.
TEST_F(ArenaTest, BoatsAndTowersHaveNoNearBoxOfTheirOwn)
{
    AddShip(0, SCHIFF_RETTUNGSBOOT, 2000, 2000);
    AddShip(1, SCHIFF_KANONENTURM, 2000, 2000);
    battle.BuildExtents();
    EXPECT_EQ(battle.nearMaskX[0] | battle.nearMaskY[0] | battle.nearMaskX[1] | battle.nearMaskY[1], 0u);
    ExpectMasksSound();
}

TEST_F(ArenaTest, BoatsTowersAndSinkingShipsGetNoCoastContact)
{
    // With land everywhere, any ship that is sampled at all would be damaged, so zeros prove that
    // these three are left out.
    battle.obstacleGrid.fill(1);
    BattleShip& boat = AddShip(0, SCHIFF_RETTUNGSBOOT, 4000, 4000);
    BattleShip& tower = AddShip(1, SCHIFF_KANONENTURM, 5000, 4000);
    BattleShip& sinking = AddShip(2, SCHIFF_FREGATTE, 6000, 4000);
    sinking.flags = BATTLESHIP_SINKING;
    sinking.sinkProgress = 3;
    battle.BuildExtents();
    battle.UpdateContacts();
    for (const BattleShip* ship : {&boat, &tower, &sinking})
    {
        EXPECT_EQ(ship->pendingHullDamage, 0);
        EXPECT_EQ(ship->heading, 0);
    }
}

TEST_F(ArenaTest, ShipOnTheArenaEdgeSamplesOpenWaterBeyondIt)
{
    // The arena is 8000 units across 256 cells, 31.25 to a cell, so x = 8000 already falls into
    // column 256, outside the grid.
    battle.obstacleGrid.fill(1);
    // Bow towards +x on the far edge: every bow sample lies beyond the grid.
    BattleShip& edge = AddShip(0, SCHIFF_FREGATTE, 8000, 4000, 64);
    edge.speed = 3 << 16;
    edge.velocityX = 3 << 16;
    // Wholly beyond the edge: no sample on the grid at all.
    BattleShip& beyond = AddShip(1, SCHIFF_FREGATTE, 8500, 1000, 64);
    CBattleController controller; // viewed: a land sample would sound
    CRecordingSounds sounds;
    battle.battleIndex = controller.battle;
    battle.BuildExtents();
    battle.UpdateContacts();
    EXPECT_EQ(edge.x, 8000 << 16);
    EXPECT_EQ(edge.y, 4000 << 16);
    EXPECT_EQ(edge.speed, 3 << 16) << "no bow sample touched land";
    EXPECT_EQ(beyond.pendingHullDamage, 0);
    EXPECT_EQ(beyond.heading, 64 << 8);
    // Each sample on land costs one point and makes one sound, so both counts must agree.
    EXPECT_EQ(sounds.played.size(), edge.pendingHullDamage) << "only the stern samples on the grid sounded";
}

TEST_F(ArenaTest, BowOnLandSlowsTheShipAndStepsItBack)
{
    // A frigate at the centre heading 0 (bow towards −y): its starboard bow sample (242, length / 4) lies at
    // (3982, 3951), in cell (127, 126), which no other sample shares.
    BattleShip& ship = AddShip(0, SCHIFF_FREGATTE, 4000, 4000);
    ship.speed = 5 << 16;
    ship.velocityY = -(2 << 16);
    // The x cell selects the row of 256: 3982 / 31.25 gives 127 and 3951 / 31.25 gives 126.
    battle.obstacleGrid[127 * 256 + 126] = 1;
    battle.BuildExtents();
    battle.UpdateContacts();
    EXPECT_EQ(ship.pendingHullDamage, 1);
    EXPECT_EQ(ship.heading, 44156 >> 6) << "turned away by sin(114) · 2";
    EXPECT_EQ(ship.speed, 272957) << "v − (17 + 38) · v · 48 / (52 · 38 · 8)";
    // 22078 is sin(114) in 16.16, so the sideways push is the x part of a one-unit shove.
    EXPECT_EQ(ship.x, (4000 << 16) + 22078);
    // Each step back removes a velocity of −2 units, so two of them add 4.
    EXPECT_EQ(ship.y, (4000 << 16) + 61705 + (4 << 16)) << "one unit off the coast, then two steps back";
}

TEST_F(ArenaTest, SternOnLandOnlyTurnsTheShip)
{
    // The stern sample (128, length / 4) of the same frigate lies at (4000, 4052): cell (128, 129).
    BattleShip& ship = AddShip(0, SCHIFF_FREGATTE, 4000, 4000);
    ship.speed = 5 << 16;
    ship.velocityY = -(2 << 16);
    battle.obstacleGrid[128 * 256 + 129] = 1;
    battle.BuildExtents();
    battle.UpdateContacts();
    // 265 of the 65536 heading steps, just over one byte angle.
    EXPECT_EQ(ship.heading, 17000 >> 6);
    EXPECT_EQ(ship.speed, 5 << 16);
    EXPECT_EQ(ship.x, 4000 << 16);
    EXPECT_EQ(ship.y, 4000 << 16);
    EXPECT_EQ(ship.pendingHullDamage, 1);
}

TEST_F(ArenaTest, PanAndVolume)
{
    battle.listenerX = 1000;
    battle.listenerY = 2000;
    const struct
    {
        std::int32_t x;
        // The expected values follow 63 plus a sixteenth of the offset, held between 0 and 127.
        // The division drops towards zero, so −15 still gives 63 and −16 the first step to the
        // left.
        std::int32_t pan;
    } pans[] = {{1000, 63},      {1000 + 1024, 127}, {1000 + 5000, 127}, {1000 + 1008, 126},
                {1000 - 15, 63}, {1000 - 16, 62},    {1000 - 1008, 0},   {-30000, 0}};
    for (const auto& c : pans)
        EXPECT_EQ(battle.GetPan(c.x), c.pan) << c.x;
    EXPECT_EQ(battle.GetVolume(1000, 2000), 100);
    EXPECT_EQ(battle.GetVolume(1000 + 800, 2000), 100);
    EXPECT_EQ(battle.GetVolume(1000, 2000 + 1600), 75);
    // Offsets of 1800 and 2400 make a distance of 3000, where the volume is already at the 31 it
    // keeps far away.
    EXPECT_EQ(battle.GetVolume(1000 + 1800, 2000 + 2400), 31);
    EXPECT_EQ(battle.GetVolume(30000, 30000), 31);
    EXPECT_EQ(battle.GetViewRange(), 8000);
}

// ---------------------------------------------------------------------------------------------------------------
// Collision maps

namespace
{
// A map of 64 × 64 samples; the sample in row r and column c lands at cell (4r + 1, 4c + 1) of the
// 256 × 256 grid.
struct CMap
{
    std::array<std::uint8_t, 4096> bytes{};
    void Land(int row, int column) { bytes[row * 64 + column] = 7; }
    std::vector<std::uint8_t> Grid() const
    {
        // Filled with a value other than 0, so that a cell the builder failed to write would be
        // counted as land.
        std::vector<std::uint8_t> grid(65536, 0xEE);
        SeaBattleBase::BuildObstacleGrid(bytes.data(), grid.data());
        return grid;
    }
};

int LandCells(const std::vector<std::uint8_t>& grid)
{
    return static_cast<int>(std::count_if(grid.begin(), grid.end(), [](std::uint8_t v) { return v != 0; }));
}
} // namespace

TEST(CollisionMap, AllWaterAndLoneLandGiveWater)
{
    CMap map;
    EXPECT_EQ(LandCells(map.Grid()), 0);
    map.Land(20, 40);
    EXPECT_EQ(LandCells(map.Grid()), 0) << "a single land byte is eroded";
}

TEST(CollisionMap, SolidBlockKeepsItsCentreCell)
{
    // Only sample (31, 31) has land on all four sides. It becomes cell (125, 125), and with no
    // kept neighbour nothing is filled in around it.
    CMap map;
    for (int r = 30; r <= 32; ++r)
        for (int c = 30; c <= 32; ++c)
            map.Land(r, c);
    const std::vector<std::uint8_t> grid = map.Grid();
    EXPECT_EQ(LandCells(grid), 1);
    EXPECT_EQ(grid[(4 * 31 + 1) * 256 + 4 * 31 + 1], 1);
}

TEST(CollisionMap, BorderSamplesNeedThreeInnerNeighbours)
{
    CMap map;
    // Rows 0 and 1 land: row 0's samples have their three inner neighbours (the border makes four); row 1's lack
    // the one below; the corners have only two.
    for (int c = 0; c < 64; ++c)
    {
        map.Land(0, c);
        map.Land(1, c);
    }
    const std::vector<std::uint8_t> grid = map.Grid();
    // Grid row 1 holds sample row 0, and column 5 sample column 1; column 7 lies between samples 1
    // and 2.
    EXPECT_EQ(grid[1 * 256 + 5], 1);
    EXPECT_EQ(grid[1 * 256 + 7], 1) << "between two kept samples";
    EXPECT_EQ(grid[0 * 256 + 5], 1) << "the edge row copies its neighbour";
    EXPECT_EQ(grid[5 * 256 + 5], 0) << "row 1 lost its samples";
    EXPECT_EQ(grid[3 * 256 + 5], 0);
    EXPECT_EQ(grid[1 * 256 + 1], 0) << "corner";
    // Column 253 is 4 · 63 + 1, the last sample of the row.
    EXPECT_EQ(grid[1 * 256 + 253], 0) << "corner";
    // The second row is cut off by one water sample below a border sample: that sample goes too.
    CMap notched = map;
    for (int c = 0; c < 64; ++c)
        notched.Land(2, c);
    // Row 2 now supports row 1 from below, so the hole alone decides: sample (0, 10) loses its
    // lower neighbour while (0, 20) keeps all of its own.
    notched.bytes[1 * 64 + 10] = 0;
    const std::vector<std::uint8_t> g2 = notched.Grid();
    EXPECT_EQ(g2[1 * 256 + 4 * 10 + 1], 0);
    EXPECT_EQ(g2[1 * 256 + 4 * 20 + 1], 1);
}

TEST(CollisionMap, LandBetweenKeptSamplesAndWaterBesideThem)
{
    // Columns 20 and 23 are the rims of the block and erode, which leaves columns 21 and 22, at
    // cells 85 and 89 of grid row 85.
    CMap map;
    for (int r = 20; r <= 24; ++r)
        for (int c = 20; c <= 23; ++c)
            map.Land(r, c);
    const std::vector<std::uint8_t> grid = map.Grid();
    // Samples (21, 21) and (21, 22) survive: the three cells between them are land.
    const int row = 4 * 21 + 1;
    for (int c = 4 * 21 + 1; c <= 4 * 22 + 1; ++c)
        EXPECT_EQ(grid[row * 256 + c], 1) << c;
    // Sample (21, 22) and the eroded (21, 23) have water between them.
    EXPECT_EQ(grid[row * 256 + 4 * 22 + 2], 0);
}
