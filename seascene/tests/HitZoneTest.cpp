/*
 * Balls are placed by hand around ship and tower zones to check which ones count as hits. The
 * fixture builds the nodes, computes their world places and then lets Setup take each zone's nodes
 * and radius from them, in that order. TestShots goes through an array of ball samples, adds a hit
 * to the ship or tower counters at the index in the ball's kind word, and sets that word to -1.
 * The mark in the shared samples is what keeps a later zone from counting the same ball.
 */
#include "BattleFixture.h"
#include "ShipHitZone.h"

namespace
{
using SSample = CCannonBalls::SBallSample;

// The kind word of a ball: counter index, side bit and the shooter's id.
int Kind(std::uint32_t index, bool side, std::uint32_t shooter)
{
    // Kind(2, true, 7) is 0x00078002: the index in the low bits, the side in bit 15, the shooter
    // from bit 16 on. The small ids used here keep the word from becoming -1, the mark of a
    // used-up ball.
    return int(index | (side ? 0x8000u : 0u) | shooter << 16);
}

SSample Ball(float x, float y, float z, int kind)
{
    return {{0, 0, 0, 0}, {x, y, z, 1}, kind};
}

class HitZoneTest : public BattleEffectsTest
{
protected:
    void SetUp() override
    {
        BattleEffectsTest::SetUp();
        // The ship of key 5 (side 0) at (10, 0, 20), its flag pole 26 above it; a tower of key 100 at (50, 10, 50).
        m_ship = Node("Ship5", Root(), 10, 0, 20);
        Node("FQ1_Shape1", m_ship, 0, 26, 0);
        m_tower = Node("CanonTower0", Root(), 50, 10, 50);
        // Setup measures between world positions, so the transforms have to be computed first.
        Transform();
        m_shipZone.Setup(m_ship);
        m_towerZone.Setup(m_tower);
        // A tower's radius is the ships interface's to set.
        m_towerZone.radiusSquared = 25.0f;
    }

    CTransformationNode* m_ship = nullptr;
    CTransformationNode* m_tower = nullptr;
    SShipHitZone m_shipZone;
    SShipHitZone m_towerZone;
};

TEST_F(HitZoneTest, TheRadiusIsHalfTheSquaredDistanceToTheFlagPole)
{
    CTransformationNode* ship = Node("Ship6", Root(), -3, 1, 2);
    Node("FQ1_Shape1", ship, 3, 26, 4);
    Transform();
    SShipHitZone zone;
    zone.Setup(ship);
    EXPECT_EQ(ship, zone.shipNode);
    // The offsets to the pole give (9 + 676 + 16) / 2 = 350.5; the ship's own place does not
    // enter.
    EXPECT_FLOAT_EQ((3.0f * 3 + 26 * 26 + 4 * 4) / 2.0f, zone.radiusSquared);
    EXPECT_FLOAT_EQ(338.0f, m_shipZone.radiusSquared);
    EXPECT_NE(nullptr, m_shipZone.referenceNode);
}

TEST_F(HitZoneTest, BallsOfTheOtherSideInsideAZoneAreCountedAtTheirKindAndUsedUp)
{
    // The ship's zone is the sphere of radius squared 338 about (10, 13, 20), as far as it reaches within that
    // radius of the pole's top (10, 26, 20) or of the ship's node (10, 0, 20).
    const struct
    {
        const char* what;
        SSample sample;
        bool counted;
        int index;
    } cases[] = {
        {"at the centre", Ball(10, 13, 20, Kind(2, true, 7)), true, 2},
        {"near the pole", Ball(10, 24, 20, Kind(0, true, 7)), true, 0},
        {"near the hull", Ball(14, 2, 20, Kind(3, true, 7)), true, 3},
        {"high bits of the kind are no index", Ball(10, 13, 20, Kind(0x1001, true, 7)), true, 1},
        {"beside the centre, near neither point", Ball(27, 13, 20, Kind(1, true, 7)), false, 0},
        {"above the sphere", Ball(10, 40, 20, Kind(1, true, 7)), false, 0},
        {"of the zone's own side", Ball(10, 13, 20, Kind(1, false, 7)), false, 0},
        {"fired by the zone's own id", Ball(10, 13, 20, Kind(1, true, 5)), false, 0},
        {"used up before", Ball(10, 13, 20, -1), false, 0},
    };
    // The radius is about 18.4. The ball at (14, 2, 20) is 137 squared from the centre and 20 from
    // the hull, so it counts. The one at (27, 13, 20) is 289 from the centre but 458 from either
    // end, so it does not. At (10, 40, 20) the pole is near, 196, but the centre is 729 away.
    for (const auto& c : cases)
    {
        // TestShots writes to the sample, so each case works on a copy and keeps its kind for the
        // comparison below.
        SSample sample = c.sample;
        SShipHitZone::SCounters ships{}, towers{};
        // The return value is 0 for a hit too; the result is in the counters and the kind.
        EXPECT_EQ(0, m_shipZone.TestShots(&sample, 1, ships, towers, 5));
        SShipHitZone::SCounters expected{};
        if (c.counted)
            expected[std::size_t(c.index)] = 1;
        EXPECT_EQ(expected, ships) << c.what;
        EXPECT_EQ(SShipHitZone::SCounters{}, towers) << c.what;
        EXPECT_EQ(c.counted ? -1 : c.sample.kind, sample.kind) << c.what;
    }
}

TEST_F(HitZoneTest, ATowerZoneMeasuresOnlyAcrossTheWater)
{
    SSample samples[] = {
        Ball(53, 200, 53, Kind(1, true, 2)), // 18 across, far above
        Ball(54, 10, 54, Kind(2, true, 2)),  // 32 across
        Ball(50, -40, 46, Kind(3, true, 2)), // 16 across, far below
        Ball(50, 10, 50, Kind(0, false, 2)), // the tower's own side
    };
    SShipHitZone::SCounters ships{}, towers{};
    m_towerZone.TestShots(samples, 4, ships, towers, 100);
    // Of the four balls, those with index 1 and 3 are within 25 squared across x and z; heights of
    // 200 and -40 do not matter.
    EXPECT_EQ((SShipHitZone::SCounters{0, 1, 0, 1}), towers);
    EXPECT_EQ(SShipHitZone::SCounters{}, ships);
    EXPECT_EQ(-1, samples[0].kind);
    EXPECT_NE(-1, samples[1].kind);
    EXPECT_EQ(-1, samples[2].kind);
    EXPECT_NE(-1, samples[3].kind);
}

TEST_F(HitZoneTest, AShipWithoutFlagPoleOrTowerPlaceIsNeverHit)
{
    CTransformationNode* bare = Node("Ship7", Root(), 0, 0, 0);
    CTransformationNode* tower = Node("Ship8", Root(), 30, 0, 0);
    Node("KLokShape", tower, 0, 5, 0);
    Transform();
    for (CTransformationNode* node : {bare, tower})
    {
        SShipHitZone zone;
        zone.Setup(node);
        EXPECT_EQ(0.0f, zone.radiusSquared);
        // The fourth row of the final matrix is the node's world position, so the ball lies at
        // distance zero and a radius of 0 must still refuse it.
        const float* p = node->FinalTrfm().m[3];
        SSample sample = Ball(p[0], p[1], p[2], Kind(1, true, 3));
        SShipHitZone::SCounters ships{}, towers{};
        zone.TestShots(&sample, 1, ships, towers, 7);
        EXPECT_EQ(SShipHitZone::SCounters{}, ships);
        EXPECT_NE(-1, sample.kind);
    }
    SShipHitZone tall;
    tall.Setup(tower);
    // The reference node is found although it gives the ship no radius.
    EXPECT_EQ(GanAutoPtr<CTransformationNode>::Find("KLokShape", tower), tall.referenceNode);
}

TEST_F(HitZoneTest, ABallCountedByOneZoneIsNotCountedByTheNext)
{
    // The same place and pole as the first ship, so both zones cover both balls and the order of
    // the two tests decides who counts them.
    CTransformationNode* other = Node("Ship9", Root(), 10, 0, 20);
    Node("FQ1_Shape1", other, 0, 26, 0);
    Transform();
    SShipHitZone second;
    second.Setup(other);
    SSample samples[] = {Ball(10, 13, 20, Kind(1, true, 3)), Ball(10, 14, 20, Kind(2, true, 3))};
    SShipHitZone::SCounters first{}, next{}, towers{};
    m_shipZone.TestShots(samples, 2, first, towers, 5);
    second.TestShots(samples, 2, next, towers, 9);
    EXPECT_EQ((SShipHitZone::SCounters{0, 1, 1, 0}), first);
    EXPECT_EQ(SShipHitZone::SCounters{}, next);
}

// The counters hold the four shot kinds; a kind word may carry any 12-bit index.
TEST_F(HitZoneTest, AHitOfAKindBeyondTheCountersEndsTheBallAndCountsNothing)
{
    SShipHitZone::SCounters ships{}, towers{};
    // Index 4 is the first past the counters, which end at 3; 0xFFF is the largest 12-bit one.
    SSample samples[] = {Ball(10, 13, 20, Kind(7, true, 3)), Ball(10, 13, 20, Kind(0xFFF, true, 3)),
                         Ball(53, 10, 53, Kind(4, true, 3))};
    m_shipZone.TestShots(samples, 2, ships, towers, 5);
    m_towerZone.TestShots(samples + 2, 1, ships, towers, 100);
    EXPECT_EQ(SShipHitZone::SCounters{}, ships);
    EXPECT_EQ(SShipHitZone::SCounters{}, towers);
    // The hit still uses up the ball, so it cannot fly on into another zone.
    for (const SSample& sample : samples)
        EXPECT_EQ(-1, sample.kind);
}
} // namespace
