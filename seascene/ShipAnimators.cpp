/*
 * Computes a new local matrix for a node on each step from its ship's record. The steps are
 * chained with Then, which applies its first matrix first, as row vectors require. The ship and
 * its fires share the same clamped roll, while the sailor also carries his own position and step
 * from one call to the next. The record must be set before the first call, and for a moving ship
 * the settings too.
 */
#include "ShipAnimators.h"

#include "ITransformationNode.h"
#include "Matrix4x3.h"
#include "MatrixHelpers.h"
#include "ShipRecord.h"
#include "Water.h"

#include <cmath>

namespace
{
// Past this the ship is drawn no further over and sinks instead.
constexpr float kMaxRoll = 1.3f;
// A roll of 1.5 is 0.2 past the limit and lowers the ship by 10; a roll of -1.5 does the same.
constexpr float kSinkPerRadian = 50.0f;

D3DXMATRIX Turn(float angle, int axis)
{
    D3DXMATRIX m;
    MatrixRotationAxis(&m, &angle, axis);
    return m;
}

D3DXMATRIX Then(const D3DXMATRIX& first, const D3DXMATRIX& second)
{
    D3DXMATRIX product;
    MatrixMultiplyAffine(&product, &first, &second);
    return product;
}

void SetLocal(ITransformationNode* node, const D3DXMATRIX& m)
{
    node->LocalTrfm(CMatrix4x3(m));
}

float ClampedRoll(float roll)
{
    return roll > kMaxRoll ? kMaxRoll : roll < -kMaxRoll ? -kMaxRoll : roll;
}
} // namespace

void CShipAnimatorFunktion::Animate(ITransformationNode* node, float)
{
    SShipRecord& ship = *record;
    if (isStatic)
    {
        SetLocal(node, Turn(ship.heading, 1));
        return;
    }
    ship.currentX = ship.targetX;
    ship.currentZ = ship.targetZ;
    const float x = ship.currentX;
    const float z = ship.currentZ;
    const float h = ship.heading;
    const float centre[2] = {x, z};
    // At heading 0 the bow point lies 4 ahead in z and the side point 1 along x. The heading
    // enters a moving ship's matrix only through these points.
    const float bow[2] = {x + 4.0f * std::sin(h), z + 4.0f * std::cos(h)};
    const float side[2] = {x + std::cos(h), z - std::sin(h)};

    // Stays the identity when the sea is not asked.
    D3DXMATRIX water;
    MatrixIdentity(&water);
    CWater* sea = settings->water;
    // The sea is only asked on its positive quarter, where its grid lies.
    if (sea && x > 0.0f && z > 0.0f && bow[0] > 0.0f && bow[1] > 0.0f && side[0] > 0.0f)
        sea->FloatMatrix(&water.m[0][0], centre, bow, side, settings->animatorFloat);

    float sink = 0.0f;
    // The sinking needs the full roll, so the clamping has to come after it.
    float roll = ship.roll;
    if (roll > kMaxRoll)
        sink = (roll - kMaxRoll) * kSinkPerRadian;
    else if (roll < -kMaxRoll)
        sink = (roll + kMaxRoll) * -kSinkPerRadian;
    roll = ClampedRoll(roll);

    D3DXMATRIX m = Then(Turn(ship.pitch, 2), Turn(roll, 0));
    // The reflection follows the tilt and precedes the lowering, so the tilt is mirrored but the
    // sinking still points down.
    if (ship.mirrorCopy)
    {
        D3DXMATRIX mirror;
        MatrixIdentity(&mirror);
        mirror.m[1][1] = -1.0f;
        m = Then(m, mirror);
    }
    D3DXMATRIX lowered;
    MatrixIdentity(&lowered);
    lowered.m[3][1] = -sink;
    m = Then(Then(m, lowered), water);
    m = Then(m, ship.mirrorCopy ? settings->mirrorGroup : settings->normalGroup);
    SetLocal(node, m);
}

void CShipWakeAnimatorFunktion::Animate(ITransformationNode* node, float)
{
    const SShipRecord& ship = *record;
    const float s = ship.wakeStrength;
    D3DXMATRIX m;
    MatrixIdentity(&m);
    // Strength scales all three axes: strength 0.5 with width 2 and length 3 gives 1, 0.5 and 1.5.
    // Strength 0 shrinks the wake to a point.
    m.m[0][0] = ship.wakeWidthScale * s;
    m.m[1][1] = s;
    m.m[2][2] = ship.wakeLengthScale * s;
    SetLocal(node, m);
}

void CShipFireAnimatorFunktion::Animate(ITransformationNode* node, float)
{
    const SShipRecord& ship = *record;
    const D3DXMATRIX m =
        Then(Then(Turn(ship.pitch, 2), Turn(ClampedRoll(ship.roll), 0)), Turn(1.570796f - ship.heading, 1));
    SetLocal(node, m);
}

void CShipMatroseAnimatorFunktion::Animate(ITransformationNode* node, float)
{
    const SShipRecord::SSailorBox& box = record->sailorBoxes[boxIndex];
    x += xStep;
    z += zStep;
    // Reaching a limit reverses the step and takes it back: with the limit at 10, a step from 9 to
    // 10 ends at 9 and the next goes to 8.
    if (x <= box.xLow || x >= box.xHigh)
    {
        xStep = -xStep;
        x += xStep;
    }
    if (z <= box.zLow || z >= box.zHigh)
    {
        zStep = -zStep;
        z += zStep;
    }
    // A box along x alone has no z span: the deck is taken at its low height.
    const float span = box.zHigh - box.zLow;
    // The deck height follows z linearly: a quarter of the way between heights 2 and 6 gives 3.
    const float f = span != 0.0f ? (z - box.zLow) / span : 0.0f;
    const float y = (1.0f - f) * box.heightLow + f * box.heightHigh;
    const float h = record->heading;
    D3DXMATRIX m = Turn(zStep * h < 0.0f ? -h : 3.14159f - h, 1);
    // Writing the position into the fourth row moves the sailor after the turn, so he turns on the
    // spot.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    SetLocal(node, m);
}
