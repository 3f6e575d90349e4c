#pragma once

// Which live cannon balls hit a ship or a cannon tower, counted per shot kind. A zone is a sphere about the midpoint
// of the ship's node and its flag pole, whose radius squared is half the squared distance between the two; a
// tower's radius comes from the ships interface and its test is horizontal only.

#include "CannonBalls.h"

#include <array>
#include <cstdint>

class ITransformationNode;

struct SShipHitZone
{
    // The counters of one zone test, one per shot kind.
    using SCounters = std::array<std::int32_t, 4>;

    // The node is the ship's; its "FQ1_Shape1" or, failing that, "KLokShape" is the reference. Without
    // "FQ1_Shape1" the radius is 0, so no ball hits the zone.
    void Setup(ITransformationNode* ship);
    // Counts each ball of the other side, not fired by the zone itself, that lies in the zone at index kind &
    // 0xFFF of the ship counters (tower counters for zone ids whose low 12 bits are above 99) and marks it used
    // up (-1). A kind index the counters do not hold ends the ball and counts nothing. Returns 0.
    int TestShots(CCannonBalls::SBallSample* samples, int count, SCounters& shipCounters, SCounters& towerCounters,
                  std::uint32_t zoneId) const;

    float radiusSquared = 0.0001f;
    ITransformationNode* shipNode = nullptr;
    ITransformationNode* referenceNode = nullptr;
};
