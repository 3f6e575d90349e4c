/*
 * Tests ball samples against one zone and adds the hits to the caller's counters. Setup fixes the
 * nodes and the radius once, while TestShots reads the nodes' world positions on each call, so the
 * zone follows a moving ship. A sample that hits is marked in the caller's array, which later
 * tests of the same array then pass over.
 */
#include "ShipHitZone.h"

#include "GanAutoPtr.h"
#include "TransformationNode.h"

namespace
{
// The position row of the node's world matrix, all four components.
std::array<float, 4> WorldRow(const ITransformationNode* node)
{
    const float* row = node->FinalTrfm().m[3];
    return {row[0], row[1], row[2], row[3]};
}

float SquaredDistance(const float* a, const std::array<float, 4>& b)
{
    float sum = 0.0f;
    for (int c = 0; c < 4; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

constexpr std::uint32_t kSideBit = 0x8000;
constexpr std::uint32_t kIndexMask = 0xFFF;
constexpr std::uint32_t kHighestShipId = 99;
} // namespace

void SShipHitZone::Setup(ITransformationNode* ship)
{
    shipNode = ship;
    referenceNode = GanAutoPtr<CTransformationNode>::Find("FQ1_Shape1", ship);
    if (referenceNode)
    {
        const std::array<float, 4> reference = WorldRow(referenceNode);
        // Nodes 10 apart give 100 / 2 = 50, a radius of about 7.07, so the sphere about the
        // midpoint reaches past both nodes, which lie 5 from it.
        radiusSquared = SquaredDistance(WorldRow(ship).data(), reference) / 2.0f;
        return;
    }
    referenceNode = GanAutoPtr<CTransformationNode>::Find("KLokShape", ship);
    radiusSquared = 0.0f;
}

int SShipHitZone::TestShots(CCannonBalls::SBallSample* samples, int count, SCounters& shipCounters,
                            SCounters& towerCounters, std::uint32_t zoneId) const
{
    if (!shipNode)
        return 0;
    const std::array<float, 4> n = WorldRow(shipNode);
    const bool tower = (zoneId & kIndexMask) > kHighestShipId;
    // A zone without its reference node is a point that no ball can lie closer to than the radius 0.
    const std::array<float, 4> r = referenceNode ? WorldRow(referenceNode) : n;
    std::array<float, 4> centre;
    for (int c = 0; c < 4; ++c)
        centre[c] = (n[c] + r[c]) / 2.0f;
    SCounters& counters = tower ? towerCounters : shipCounters;
    for (int i = 0; i < count; ++i)
    {
        CCannonBalls::SBallSample& sample = samples[i];
        if (sample.kind == -1)
            continue;
        const auto kind = static_cast<std::uint32_t>(sample.kind);
        // Bit 15 is the side and the high half names the shooter. A kind of 0x00038001 has the bit
        // set, so zone 5 is tested and zone 3 is skipped as its own shooter.
        if (((kind ^ zoneId) & kSideBit) == 0 || zoneId == kind >> 16)
            continue;
        const float* p = sample.current;
        bool hit = false;
        if (tower)
            hit = (p[0] - n[0]) * (p[0] - n[0]) + (p[2] - n[2]) * (p[2] - n[2]) < radiusSquared;
        else
            hit = SquaredDistance(p, centre) < radiusSquared &&
                  (SquaredDistance(p, r) < radiusSquared || SquaredDistance(p, n) < radiusSquared);
        if (!hit)
            continue;
        // The counters hold the four shot kinds; a ball of any other kind index is used up uncounted.
        const std::uint32_t index = kind & kIndexMask;
        if (index < counters.size())
            ++counters[index];
        sample.kind = -1;
    }
    return 0;
}
