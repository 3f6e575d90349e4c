// The ship record's start values and the animator functions' matrices, on a node that keeps what it is given
// and a sea that answers with a known tilt.
#include "ShipRecord.h"
#include "LocalNode.h"
#include "Matrix4x3.h"
#include "Ships.h"
#include "Water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A sea whose seat is a known tilt, recording what it was asked.
class CTiltedWater : public CWater
{
public:
    // Answers with a rotation about x of cosine 0.8 and sine 0.6, placed at the first point's x
    // and z at height 2. The arguments are copied because the caller's arrays may be gone when the
    // test looks at them.
    void FloatMatrix(float out[16], const float p0[2], const float p1[2], const float p2[2], float scale) override
    {
        const float answer[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, p0[0], 2.0f, p0[1], 1};
        for (int i = 0; i < 16; ++i)
            out[i] = answer[i];
        points.assign({p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]});
        heightScale = scale;
        ++calls;
    }
    std::vector<float> points;
    float heightScale = 0.0f;
    int calls = 0;
};

using SMatrix = D3DMATRIX;

SMatrix Identity()
{
    SMatrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// The rotation tables in row-vector layout.
SMatrix Ry(float a)
{
    SMatrix m = Identity();
    m.m[0][0] = std::cos(a);
    m.m[0][2] = -std::sin(a);
    m.m[2][0] = std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

// A quarter turn carries +y to +z.
SMatrix Rx(float a)
{
    SMatrix m = Identity();
    m.m[1][1] = std::cos(a);
    m.m[1][2] = std::sin(a);
    m.m[2][1] = -std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

// A quarter turn carries +x to +y.
SMatrix Rz(float a)
{
    SMatrix m = Identity();
    m.m[0][0] = std::cos(a);
    m.m[0][1] = std::sin(a);
    m.m[1][0] = -std::sin(a);
    m.m[1][1] = std::cos(a);
    return m;
}

// With row vectors the offset sits in the last row.
SMatrix Translation(float x, float y, float z)
{
    SMatrix m = Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

SMatrix Scale(float x, float y, float z)
{
    SMatrix m = Identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

// a applied first, then b.
SMatrix operator*(const SMatrix& a, const SMatrix& b)
{
    SMatrix out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // Summed in double and rounded once per element, which keeps the expected products of
            // several matrices well inside ExpectMatrix's tolerance.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[row][k]) * b.m[k][column];
            out.m[row][column] = static_cast<float>(sum);
        }
    return out;
}

void ExpectMatrix(const SMatrix& expected, const D3DMATRIX& actual, const std::string& what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(expected.m[row][column], actual.m[row][column], 1e-5) << what << " " << row << column;
}

class ShipRecordTest : public ::testing::Test
{
protected:
    // The animators inside a record reach its values through pointers, so they have to be wired
    // before the first Animate. Both records read the same settings; the second one is marked as
    // the mirror copy.
    ShipRecordTest()
    {
        for (SShipRecord* record : {&m_ship, &m_mirror})
        {
            record->shipMotion.record = record;
            record->shipMotion.settings = &m_settings;
            record->wake.record = record;
            record->fire.record = record;
            for (auto& sailor : record->sailors)
                sailor.record = record;
        }
        m_mirror.mirrorCopy = 1;
    }

    SShipMotionSettings m_settings;
    SShipRecord m_ship;
    SShipRecord m_mirror;
    CLocalNode m_node;
};
} // namespace

TEST_F(ShipRecordTest, ANewRecordHoldsItsStartValues)
{
    const SShipRecord record;
    EXPECT_EQ(1, record.damageLevel);
    EXPECT_EQ(0, record.player);
    EXPECT_EQ(8, record.flagCell);
    EXPECT_EQ(-50, record.lastField);
    EXPECT_EQ(1, record.updated);
    EXPECT_EQ(0, record.tower);
    EXPECT_EQ(0, record.side);
    EXPECT_EQ(0.0f, record.pitch);
    EXPECT_EQ(0.0f, record.roll);
    EXPECT_EQ(0.0f, record.wakeStrength);
    EXPECT_EQ(1.0f, record.wakeWidthScale);
    EXPECT_EQ(1.0f, record.wakeLengthScale);
    EXPECT_EQ(nullptr, record.shipNode);
    EXPECT_EQ(0, record.shipMotion.isStatic);
}

TEST_F(ShipRecordTest, ARollPastTheLimitSinksTheShip)
{
    // The drawn roll is held between -1.3 and 1.3, and what goes beyond sinks the ship 50 units
    // per radian: 1.5 gives 0.2 * 50 = 10 and -1.4 gives 0.1 * 50 = 5. Exactly 1.3 does not sink.
    const struct
    {
        float roll;
        float drawn;
        float sink;
    } cases[] = {{1.5f, 1.3f, 10.0f}, {-1.4f, -1.3f, 5.0f}, {0.4f, 0.4f, 0.0f}, {1.3f, 1.3f, 0.0f}};
    for (const auto& c : cases)
    {
        // At x = 0 the sea is not asked.
        m_ship.targetX = 0.0f;
        m_ship.targetZ = 50.0f;
        m_ship.roll = c.roll;
        m_ship.pitch = 0.1f;
        m_ship.shipMotion.Animate(&m_node, 0.0f);
        // Pitch turns about z first, then roll about x, and the sinking comes last so that it runs
        // straight down.
        ExpectMatrix(Rz(0.1f) * Rx(c.drawn) * Translation(0.0f, -c.sink, 0.0f), m_node.local,
                     "roll " + std::to_string(c.roll));
    }
    // The position follows the target even though the sea was not asked.
    EXPECT_EQ(50.0f, m_ship.currentZ);
}

TEST_F(ShipRecordTest, TheSeaSeatsOnlyAShipWhoseThreePointsLieOnItsPositiveQuarter)
{
    CTiltedWater sea;
    m_settings.water = &sea;
    m_settings.animatorFloat = 0.75f;
    m_ship.heading = 0.3f;
    m_ship.targetX = 0.0f;
    m_ship.targetZ = 40.0f;
    m_ship.shipMotion.Animate(&m_node, 0.0f);
    // An x of exactly 0 does not count as positive.
    EXPECT_EQ(0, sea.calls);
    ExpectMatrix(Identity(), m_node.local, "at x = 0");

    m_ship.targetX = 30.0f;
    m_ship.shipMotion.Animate(&m_node, 0.0f);
    ASSERT_EQ(1, sea.calls);
    const float h = 0.3f;
    // The ship's own position, a point 4 ahead along (sin h, cos h) and a point 1 to the side
    // along (cos h, -sin h).
    const std::vector<float> points = {
        30.0f, 40.0f, 30.0f + 4.0f * std::sin(h), 40.0f + 4.0f * std::cos(h), 30.0f + std::cos(h), 40.0f - std::sin(h)};
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_FLOAT_EQ(points[i], sea.points[i]) << i;
    EXPECT_EQ(0.75f, sea.heightScale);
    // The sea's answer is used as it stands. No further turn by the heading is expected, since the
    // three points already carry it.
    SMatrix seat = Identity();
    seat.m[1][1] = 0.8f;
    seat.m[1][2] = 0.6f;
    seat.m[2][1] = -0.6f;
    seat.m[2][2] = 0.8f;
    seat.m[3][0] = 30.0f;
    seat.m[3][1] = 2.0f;
    seat.m[3][2] = 40.0f;
    ExpectMatrix(seat, m_node.local, "seated");
}

TEST_F(ShipRecordTest, AStaticShipOnlyTurnsToItsHeading)
{
    // The values below would each show in a moving ship's matrix or position; here the heading
    // alone may come through.
    m_ship.shipMotion.isStatic = 1;
    m_ship.heading = 2.1f;
    m_ship.roll = 1.5f;
    m_ship.pitch = 0.4f;
    m_ship.targetX = 99.0f;
    m_ship.shipMotion.Animate(&m_node, 0.5f);
    ExpectMatrix(Ry(2.1f), m_node.local, "static");
    // Even the target position is not taken over.
    EXPECT_EQ(0.0f, m_ship.currentX);
}

TEST_F(ShipRecordTest, TheMirrorCopyIsMirroredInYBeforeTheTranslation)
{
    SMatrix groups = Rx(0.2f) * Translation(5.0f, 1.0f, -2.0f);
    m_settings.normalGroup = groups;
    m_settings.mirrorGroup = groups;
    m_ship.shipMotion.Animate(&m_node, 0.0f);
    // A copy, because the second Animate writes to the same node.
    const CMatrix4x3 normal = m_node.local;
    m_mirror.shipMotion.Animate(&m_node, 0.0f);
    // A scale on the left changes the sign of row 1 alone, so the translation in row 3 stays as it
    // was.
    ExpectMatrix(Scale(1.0f, -1.0f, 1.0f) * normal, m_node.local, "mirror");
    EXPECT_NEAR(-normal.m[1][1], m_node.local.m[1][1], 1e-6);
    EXPECT_NEAR(normal.m[3][0], m_node.local.m[3][0], 1e-6);
}

TEST_F(ShipRecordTest, MatricesAAndBEndTheNormalAndTheMirrorProducts)
{
    EXPECT_TRUE(CMatrix4x3(m_settings.normalGroup).IsIdentity());
    EXPECT_TRUE(CMatrix4x3(m_settings.mirrorGroup).IsIdentity());
    EXPECT_EQ(0.5f, m_settings.animatorFloat);
    EXPECT_EQ(nullptr, m_settings.water);
    const SMatrix a = Ry(0.5f) * Translation(1.0f, 2.0f, 3.0f);
    const SMatrix b = Rz(-0.3f) * Translation(-4.0f, 0.0f, 7.0f);
    m_settings.normalGroup = a;
    m_settings.mirrorGroup = b;
    m_ship.pitch = m_mirror.pitch = 0.25f;
    m_ship.roll = m_mirror.roll = 1.4f;
    m_ship.shipMotion.Animate(&m_node, 0.0f);
    // The roll of 1.4 is drawn as 1.3 and sinks the ship by 0.1 * 50 = 5.
    ExpectMatrix(Rz(0.25f) * Rx(1.3f) * Translation(0.0f, -5.0f, 0.0f) * a, m_node.local, "normal");
    m_mirror.shipMotion.Animate(&m_node, 0.0f);
    // The flip stands between the rotations and the sinking. Placed after the sinking, it would
    // lift the mirror copy by 5 instead.
    ExpectMatrix(Rz(0.25f) * Rx(1.3f) * Scale(1.0f, -1.0f, 1.0f) * Translation(0.0f, -5.0f, 0.0f) * b, m_node.local,
                 "mirror");
}

TEST_F(ShipRecordTest, TheWakeScalesWithItsStrength)
{
    m_ship.wakeStrength = 0.5f;
    m_ship.wakeWidthScale = 3.0f;
    m_ship.wakeLengthScale = 4.0f;
    m_ship.wake.Animate(&m_node, 0.0f);
    // Strength multiplies every axis: 0.5 * 3 across, 0.5 * 4 along, and the bare 0.5 for the
    // height.
    ExpectMatrix(Scale(1.5f, 0.5f, 2.0f), m_node.local, "wake");
}

TEST_F(ShipRecordTest, FiresStayUpright)
{
    m_ship.pitch = 0.2f;
    m_ship.roll = 1.5f;
    m_ship.heading = 1.0f;
    m_ship.fire.Animate(&m_node, 0.0f);
    // The last turn is a quarter turn less the heading, 1.570796 - 1. The roll is limited as for
    // the ship, but a fire does not sink.
    ExpectMatrix(Rz(0.2f) * Rx(1.3f) * Ry(0.570796f), m_node.local, "fire");
    m_ship.roll = -2.0f;
    m_ship.fire.Animate(&m_node, 0.0f);
    ExpectMatrix(Rz(0.2f) * Rx(-1.3f) * Ry(0.570796f), m_node.local, "fire rolled over");
}

TEST_F(ShipRecordTest, SailorsTurnAtTheEdgeOfTheirBoxAndFaceTheirWay)
{
    // Low x, low z and the height there, then high x, high z and the height there: the walkway
    // rises from 3 at z = 0 to 5 at z = 4.
    m_ship.sailorBoxes[2] = {0.0f, 0.0f, 3.0f, 10.0f, 4.0f, 5.0f};
    m_ship.heading = 0.5f;
    auto& sailor = m_ship.sailors[7];
    sailor.boxIndex = 2;
    sailor.x = 9.5f;
    sailor.z = 1.0f;
    sailor.xStep = 1.0f;
    sailor.zStep = 0.5f;
    sailor.Animate(&m_node, 0.0f);
    // 9.5 + 1 would leave the box at 10, so the step is reversed and x waits for one call, while z
    // moves on by itself.
    EXPECT_EQ(-1.0f, sailor.xStep);
    EXPECT_EQ(9.5f, sailor.x);
    EXPECT_EQ(1.5f, sailor.z);
    // Walking towards +z with a positive heading.
    SMatrix facing = Ry(3.14159f - 0.5f);
    facing.m[3][0] = 9.5f;
    // z = 1.5 is 0.375 of the way across, which gives a height of 3.75.
    facing.m[3][1] = 0.625f * 3.0f + 0.375f * 5.0f;
    facing.m[3][2] = 1.5f;
    ExpectMatrix(facing, m_node.local, "towards +z");

    sailor.z = 0.2f;
    sailor.zStep = -0.5f;
    sailor.Animate(&m_node, 0.0f);
    // 0.2 - 0.5 falls below the low edge, so this time z waits and x takes the step reversed
    // before, to 8.5.
    EXPECT_EQ(0.5f, sailor.zStep);
    EXPECT_FLOAT_EQ(0.2f, sailor.z);
    EXPECT_EQ(8.5f, sailor.x);
    // The facing follows the step after the turn, which is positive again, hence the same angle as
    // before.
    SMatrix back = Ry(3.14159f - 0.5f);
    back.m[3][0] = 8.5f;
    back.m[3][1] = 0.95f * 3.0f + 0.05f * 5.0f;
    back.m[3][2] = 0.2f;
    ExpectMatrix(back, m_node.local, "turned at z low");

    sailor.zStep = -0.25f;
    sailor.z = 2.0f;
    sailor.Animate(&m_node, 0.0f);
    // With a negative z step the half turn is left out and only the heading is undone.
    SMatrix away = Ry(-0.5f);
    away.m[3][0] = 7.5f;
    away.m[3][1] = (1.0f - 1.75f / 4.0f) * 3.0f + 1.75f / 4.0f * 5.0f;
    away.m[3][2] = 1.75f;
    ExpectMatrix(away, m_node.local, "towards -z");
}

TEST_F(ShipRecordTest, ASailorOnABoxAlongXAloneWalksAtItsLowHeight)
{
    // Regression: a box with no z span used to give a height of not-a-number.
    m_ship.sailorBoxes[0] = {-5.0f, 2.0f, 3.0f, 5.0f, 2.0f, 7.0f};
    auto& sailor = m_ship.sailors[0];
    sailor.x = 0.0f;
    sailor.z = 2.0f;
    sailor.xStep = 0.5f;
    sailor.zStep = 0.0f;
    for (int step = 0; step < 3; ++step)
    {
        sailor.Animate(&m_node, 0.0f);
        EXPECT_EQ(3.0f, m_node.local.m[3][1]) << step;
        EXPECT_EQ(2.0f, m_node.local.m[3][2]) << step;
    }
    // Three steps of 0.5 from 0.
    EXPECT_EQ(1.5f, m_node.local.m[3][0]);
}

TEST(ShipsMotionSettingsTest, TheShipsInterfaceKeepsWhatEveryShipMotionReads)
{
    CShips ships;
    // A reference, so what the setters below store can be seen through it without asking again.
    const SShipMotionSettings& settings = ships.MotionSettings();
    EXPECT_TRUE(CMatrix4x3(settings.normalGroup).IsIdentity());
    EXPECT_TRUE(CMatrix4x3(settings.mirrorGroup).IsIdentity());
    EXPECT_EQ(0.5f, settings.animatorFloat);
    EXPECT_EQ(nullptr, settings.water);
    const SMatrix a = Ry(0.5f) * Translation(1.0f, 2.0f, 3.0f);
    const SMatrix b = Rz(-0.3f);
    ships.SetMatrices(&a, &b);
    ships.SetAnimatorFloat(0.2f);
    CTiltedWater sea;
    ships._SetWater(&sea);
    ExpectMatrix(a, settings.normalGroup, "A");
    ExpectMatrix(b, settings.mirrorGroup, "B");
    EXPECT_EQ(0.2f, settings.animatorFloat);
    EXPECT_EQ(&sea, settings.water);

    // A ship read through the interface ends with matrix A.
    SShipRecord ship;
    ship.owner = &ships;
    ship.shipMotion.record = &ship;
    ship.shipMotion.owner = &ships;
    // The ship gets the address of the interface's settings, so a later change there reaches it on
    // its next Animate.
    ship.shipMotion.settings = &ships.MotionSettings();
    CLocalNode node;
    ship.shipMotion.Animate(&node, 0.0f);
    // All motion values are still at their start, so nothing but A is left in the product.
    ExpectMatrix(a, node.local, "through the interface");
}
