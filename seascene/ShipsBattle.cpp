// The ships interface's battle actions: broadsides and aimed shots, the balls' hits, burning spots, the sinking
// mast, explosions at random spots of a ship, the guns' values and the sailors on deck.
#include "Ships.h"

#include "KeyframeAnimator.h"
#include "MatrixHelpers.h"
#include "MersenneTwister.h"
#include "NumberedName.h"
#include "SeeschlachtEffekt.h"
#include "ShipRecord.h"
#include "ShipsParts.h"
#include "Timer.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
// The most a gun runs out.
constexpr float kMostCannonValue = 4.8f;
// The map's y of the battle's z = 0, and its y per z for the start point and for the target.
constexpr float kMapTop = 2373.0f;
constexpr float kStartDepthScale = 0.7f;
constexpr float kTargetDepthScale = 0.72f;
// A shot leads its target by this many of the target's steps and aims this far above its node.
constexpr float kLeadSteps = 25.0f;
constexpr float kAimHeight = 7.5f;
// A ship without any spot the names can reach still ends its search.
constexpr int kExplosionDraws = 64;
constexpr int kSailNames = 52;
// There are never more areas than sailors, so every area gets a sailor in the first round.
constexpr int kMostWalkAreas = SShipRecord::kSailors;
// In radians, about 58.6 degrees, so neighbouring sailor numbers get places far apart.
constexpr float kSailorTurn = 1.0223f;
constexpr float kSailorSway = 0.08f;

std::string TwiceNumbered(const char* pattern, int first, int second)
{
    // A longer name would be cut to 63 characters and still end in a zero.
    char name[64];
    std::snprintf(name, sizeof name, pattern, first, second);
    return name;
}

// The node's world position in the frame whose inverse world matrix is given.
D3DXVECTOR4 DeckPosition(const ITransformationNode* node, const D3DXMATRIX& inverse)
{
    const float* row = NShipsParts::WorldRow(node);
    const D3DXVECTOR4 world{row[0], row[1], row[2], row[3]};
    D3DXVECTOR4 local;
    TransformVector4(&local, &inverse, &world);
    return local;
}

// The box lies in the hull's frame. Length is its diagonal in the x-z plane, and weight is a
// running count used just while the sailors are shared out.
struct SWalkArea
{
    SShipRecord::SSailorBox box;
    float length;
    float weight;
};

// The area from the first point to the second, its corners ordered along x and along z, each height going with
// its z.
SWalkArea WalkArea(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    SWalkArea area{};
    area.box.xLow = std::fmin(a.x, b.x);
    area.box.xHigh = std::fmax(a.x, b.x);
    // For a = (3, 1, 8) and b = (-2, 2, 4), x runs from -2 to 3, and z from 4 at height 2 to 8 at
    // height 1. The length is the root of 25 + 16, about 6.4. Which corner had which x is not
    // kept.
    const bool aLow = a.z <= b.z;
    area.box.zLow = aLow ? a.z : b.z;
    area.box.heightLow = aLow ? a.y : b.y;
    area.box.zHigh = aLow ? b.z : a.z;
    area.box.heightHigh = aLow ? b.y : a.y;
    const float dx = area.box.xHigh - area.box.xLow;
    const float dz = area.box.zHigh - area.box.zLow;
    area.length = std::sqrt(dx * dx + dz * dz);
    return area;
}
} // namespace

void CShips::SetCannonValue(std::uint32_t key, std::int32_t cannon, float value)
{
    // Gun records run from 1; any other index names no gun of the ship.
    if (cannon < 1 || cannon >= CShipCanonRenderFunktion::kCanons)
        return;
    // Limits the top alone: 6.0 becomes 4.8, while negative values pass unchanged.
    const float limited = value < kMostCannonValue ? value : kMostCannonValue;
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
        {
            record->cannons.cannons[cannon].state = limited;
            // Marks the gun geometry as out of date, in both copies of the ship.
            record->cannons.geometryBuilt = false;
        }
}

void CShips::FireCannons(std::uint32_t key, std::int32_t side, std::int32_t shot)
{
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        // The mirror copy is passed over, or the ship would fire twice.
        if (record->key != int(key) || record->mirrorCopy)
            continue;
        // The balls carry their shooter and its side, by which the hit zones tell friend from foe.
        const std::uint32_t word =
            std::uint32_t(shot) | std::uint32_t(record->key) << 16 | (record->side ? NShipsParts::kKeySideBit : 0u);
        // The word holds the shot in its low 16 bits and the key above them: shot 2 from ship 5 on
        // side 0 gives 0x50002. A shot number of 65536 or more would run into the key.
        m_effekt->FireCannons(record->containerIndex, side & 0xFF, word);
    }
}

void CShips::SetCannonCount(std::uint32_t key, std::int32_t side, std::int32_t count)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key) && !record->mirrorCopy)
            m_effekt->SetCannonCount(record->containerIndex, side, count);
}

void CShips::SetFireCount(std::uint32_t key, std::int32_t fires)
{
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        // A count equal to the stored one ends here, so repeated calls with the same value do not
        // search for the nodes again.
        if (record->key != int(key) || record->mirrorCopy || record->fireCount == fires)
            continue;
        if (CShipDataContainer* data = m_effekt->Ship(record->containerIndex))
            data->DeckFeuer().SetFireCount(fires);
        if (record->shipNode)
            for (int i = 1; i <= NShipsParts::kFireSpots; ++i)
                if (CTransformationNode* spot =
                        NShipsParts::FindNode(NumberedName("FireSpawnShape%d", i).c_str(), record->shipNode))
                    NShipsParts::Switch(spot, fires >= i);
        record->fireCount = fires;
    }
}

void CShips::SinkShip(std::uint32_t key)
{
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        if (record->key != int(key))
            continue;
        // Keeps the sails being reshaped over the next 249 updates, while the mast they hang on
        // comes down. Both copies of the ship sink.
        record->sails.rebuildCounter = 250;
        if (!record->shipNode)
            continue;
        CTransformationNode* mast = GanAutoPtr<CTransformationNode>("Mast", record->shipNode);
        CKeyframeAnimator* fall = GanAutoPtr<CKeyframeAnimator>("Mast", mast);
        // The start time is set before the animator is switched on, so that the fall begins at its
        // first key now and not somewhere along its course.
        fall->StartTime(NShipsParts::World()->WorldTime());
        NShipsParts::Switch(fall, true);
    }
}

void CShips::SetBarrelTilt(std::uint32_t key, float angle)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            m_effekt->SetBarrelTilt(record->containerIndex, angle);
}

void CShips::SetBarrelTurn(std::uint32_t key, float angle)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            m_effekt->SetBarrelTurn(record->containerIndex, angle);
}

void CShips::SetShotParams(std::int32_t shot, float gravity, float speedScale)
{
    m_effekt->SetKindParams(std::uint32_t(shot), gravity, speedScale);
}

// Tries the live balls of each group against the ship's hit zone. The two counter arrays are not
// cleared here, so the caller has to bring them in with the values it wants to start from.
void CShips::CollideBalls(std::uint32_t key, std::array<std::int32_t, 4>& ships, std::array<std::int32_t, 4>& towers)
{
    for (int group = 0; group < CSeeschlachtEffekt::kGroups; ++group)
    {
        int count = 0;
        CCannonBalls::SBallSample* samples = m_effekt->GetLiveBalls(group, count);
        // The zone is told the ship's key together with its side, in the same bit the balls carry
        // for their shooter.
        for (SShipRecord* record = m_records; record; record = record->next)
            if (record->key == int(key) && !record->mirrorCopy)
                record->hitZone.TestShots(samples, count, ships, towers,
                                          key | (record->side ? NShipsParts::kKeySideBit : 0u));
        // Done before the next group is fetched, so balls that struck are gone from their group
        // when this method returns.
        m_effekt->RemoveMarkedBalls(group, 0, 0);
    }
}

// Returns 1 when the point hits the ship, 2 when it hits a tower and 0 for neither or for an
// unknown key. The key must come without the side bit, which is added for the second try.
std::int32_t CShips::TestPoint(float x, float y, float z, float w, std::uint32_t key)
{
    SShipRecord* record = m_records;
    while (record && (record->key != int(key) || record->mirrorCopy))
        record = record->next;
    if (!record)
        return 0;
    // A ball of kind 0 at the point, tried as a shot of either side.
    for (const std::uint32_t zone : {key, key + NShipsParts::kKeySideBit})
    {
        // Sample and counters are made anew for each side, so the first try cannot colour the
        // second.
        CCannonBalls::SBallSample sample = {{0, 0, 0, 0}, {x, y, z, w}, 0};
        SShipHitZone::SCounters ship{}, tower{};
        record->hitZone.TestShots(&sample, 1, ship, tower, zone);
        if (ship[0] != 0)
            return 1;
        // Looked at after the ship, so a point that counts for both is reported as the ship.
        if (tower[0] != 0)
            return 2;
    }
    return 0;
}

std::int32_t CShips::SetEffectDetail(std::int32_t level)
{
    return m_effekt->SetDetail(level);
}

void CShips::SetBallHitTester(IBallHitTester* tester)
{
    m_effekt->SetHitTester(tester);
}

// Queues one shot, which the next Update fires. Nothing is queued, and the caller is not told,
// when the queue is full or the target has no plain record or node.
void CShips::FireAt(std::int32_t shot, const std::array<float, 3>& start, std::uint32_t target)
{
    if (m_shotCount >= kShotQueue)
        return;
    CTransformationNode* normal = NormalGroup();
    if (!normal)
        return;
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        if (record->key != int(target) || record->mirrorCopy)
            continue;
        // Searched for under the plain group, because the mirror copy's node has the same name.
        CTransformationNode* node = NShipsParts::FindNode(NumberedName("Ship%d", record->key).c_str(), normal);
        if (!node)
            continue;
        // The start is a map point (x, map y, height); the ball leads the target by its motion.
        const float* n = NShipsParts::WorldRow(node);
        // A target with heading 0 and speed 0.4 gives a lead of 10, all of it along z, since the
        // sine is 0 and the cosine 1.
        const float lead = record->speed * kLeadSteps;
        // The map's y runs against the battle's z: a map y of 1673 gives a depth of 700 and a
        // start z of 700 / 0.7 = 1000 before the lead.
        const float mapDepth = kMapTop - start[1];
        SQueuedShot& queued = m_shots[m_shotCount++];
        queued.start = {start[0] + std::sin(record->heading) * lead, start[2],
                        mapDepth / kStartDepthScale + std::cos(record->heading) * lead};
        // Measured from the start without its lead, so start and offset together reach past the
        // target by the lead. With start x 100, node x 160 and a lead of 5 along x, 105 + 60 =
        // 165.
        queued.offset = {n[0] - start[0], n[1] - start[2] + kAimHeight, n[2] - mapDepth / kTargetDepthScale};
        queued.shot = std::uint32_t(shot);
        return;
    }
}

std::uint8_t CShips::SetBallOption(std::uint8_t flag)
{
    return m_effekt->SetOptionFlag(flag);
}

// Returns a pointer into the record, which ends with the ship. Null means that the gun number or
// the key is unknown.
const CCanon* CShips::CannonRecord(std::uint32_t key, std::int32_t cannon)
{
    if (cannon < 1 || cannon >= CShipCanonRenderFunktion::kCanons)
        return nullptr;
    // Remembers the last ship asked for, so a run of questions about its guns walks the list once.
    // DestroyRecords and RemoveShip clear the cache before they delete records.
    if (!m_cannonCache || m_cannonCache->key != int(key))
    {
        SShipRecord* record = m_records;
        // Takes the first record with the key, whichever copy it is.
        while (record && record->key != int(key))
            record = record->next;
        if (!record)
            return nullptr;
        m_cannonCache = record;
    }
    return &m_cannonCache->cannons.cannons[cannon];
}

// Draws random node names until the ship has one of them. It fills position only when it returns
// true, so callers must test the result first.
bool CShips::ExplosionSpot(SShipRecord& record, bool sail, unsigned calls, float position[4])
{
    ITransformationNode* ship = record.shipNode;
    if (!ship)
        return false;
    // The call counter moves the seed past its lowest bit, which the seeding sets: two calls within one
    // millisecond never share a generator.
    MersenneTwister draw(GetTickCount() + 2u * calls);
    ITransformationNode* spot = nullptr;
    for (int attempt = 0; attempt < kExplosionDraws && !spot; ++attempt)
    {
        if (!sail)
        {
            // Draws a number from 0 to 9; one the ship has no node for costs an attempt, and the
            // loop draws again.
            spot = NShipsParts::FindNode(NumberedName("FireSpawnShape%d", int(draw.Next() % 10)).c_str(), ship);
            continue;
        }
        // One draw gives both numbers: 13 becomes sail 13 / 4 = 3 and shape 13 % 4 = 1, so
        // SQ3_Shape1.
        const int w = int(draw.Next() % kSailNames);
        spot = NShipsParts::FindNode(TwiceNumbered("SQ%d_Shape%d", w / 4, w % 4).c_str(), ship);
        if (!spot)
        {
            const int v = int(draw.Next() % kSailNames);
            // Here the shape is taken modulo 3, so 17 becomes SD4_Shape2.
            spot = NShipsParts::FindNode(TwiceNumbered("SD%d_Shape%d", v / 4, v % 3).c_str(), ship);
        }
    }
    if (!spot)
        return false;
    const float* row = NShipsParts::WorldRow(spot);
    if (spot->IsActive())
    {
        for (int c = 0; c < 4; ++c)
            position[c] = row[c];
        return true;
    }
    // A spot switched off was left out of the passes: its matrix is still the one within the ship.
    const D3DXVECTOR4 within{row[0], row[1], row[2], row[3]};
    // The ship's own matrix takes the point from the ship's frame into the world.
    D3DXVECTOR4 world;
    TransformVector4(&world, &ship->FinalTrfm(), &within);
    position[0] = world.x;
    position[1] = world.y;
    position[2] = world.z;
    position[3] = world.w;
    return true;
}

void CShips::ExplodeAtSail(std::uint32_t key, std::int32_t kind)
{
    // Counted even when no ship is found; the value feeds the seed in ExplosionSpot.
    const unsigned calls = m_sailExplosions++;
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key) && !record->mirrorCopy)
        {
            float position[4];
            if (ExplosionSpot(*record, true, calls, position))
                m_effekt->Explode(position, kind);
            return;
        }
}

void CShips::ExplodeAtFireSpot(std::uint32_t key, std::int32_t kind)
{
    const unsigned calls = m_fireExplosions++;
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key) && !record->mirrorCopy)
        {
            float position[4];
            if (ExplosionSpot(*record, false, calls, position))
                m_effekt->Explode(position, kind);
            return;
        }
}

void CShips::SetupSailors(std::uint32_t key, std::int32_t sailors, std::int32_t layout)
{
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        if (record->key != int(key) || record->mirrorCopy)
            continue;
        // Places the whole crew and switches it off; the loop below then turns on the first ones.
        // With sailors at 5, numbers 0 to 4 appear.
        SetUpSailors(*record, layout);
        if (!record->shipNode)
            continue;
        for (int i = 0; i < SShipRecord::kSailors; ++i)
        {
            CTransformationNode* sailor = NShipsParts::FindNode(NumberedName("Matrose%d", i).c_str(), record->shipNode);
            if (!sailor)
                break;
            // A count above kSailors shows all of them, and 0 or less shows none.
            NShipsParts::Switch(sailor, i < sailors);
        }
    }
}

// Finds the areas of the chosen layout, shares the sailors out among them and gives each a place
// and a step. It may be called again for another layout: existing sailor nodes are used again and
// start from new places.
void CShips::SetUpSailors(SShipRecord& record, int layout)
{
    ITransformationNode* ship = record.shipNode;
    CTransformationNode* hull = ship ? NShipsParts::FindNode("transform1", ship) : nullptr;
    // A ship without a deck has nobody on it.
    if (!hull)
        return;
    D3DXMATRIX inverse;
    // The sailors hang under the hull, so the areas are worked out in its frame and hold however
    // the ship lies at the moment.
    MatrixInverseAffine(&hull->FinalTrfm(), &inverse);

    SWalkArea areas[kMostWalkAreas] = {};
    int count = 0;
    if (layout == 3)
    {
        // Along the yards of the square sails.
        for (int i = 1; i <= 14 && count < kMostWalkAreas; ++i)
        {
            CTransformationNode* first = NShipsParts::FindNode(TwiceNumbered("SQ%d_Shape%d", i, 1).c_str(), ship);
            if (!first)
                continue;
            CTransformationNode* second =
                GanAutoPtr<CTransformationNode>(TwiceNumbered("SQ%d_Shape%d", i, 2).c_str(), ship);
            const D3DXVECTOR4 a = DeckPosition(first, inverse);
            const D3DXVECTOR4 b = DeckPosition(second, inverse);
            // Keeps a yard only if it runs more along x than along z.
            if (std::fabs(b.x - a.x) > std::fabs(b.z - a.z))
                areas[count++] = WalkArea(a, b);
        }
    }
    else
    {
        // The walks are pairs of nodes, 1 with 2, 3 with 4, up to 29 with 30. The zero is part of
        // the name, so number 11 is "MatrosenLok011".
        for (int i = 1; i < 30 && count < kMostWalkAreas; i += 2)
        {
            CTransformationNode* first = NShipsParts::FindNode(NumberedName("MatrosenLok0%d", i).c_str(), ship);
            if (!first)
                continue;
            CTransformationNode* second =
                GanAutoPtr<CTransformationNode>(NumberedName("MatrosenLok0%d", i + 1).c_str(), ship);
            D3DXVECTOR4 a = DeckPosition(first, inverse);
            D3DXVECTOR4 b = DeckPosition(second, inverse);
            // Layouts 1 and 2 walk across the deck at one end of each walk.
            if (layout == 1)
                a.x = b.x;
            else if (layout == 2)
                b.x = a.x;
            // In layouts 1 and 2 both points now have the same x, so the box has no width and its
            // length is the distance along z.
            areas[count++] = WalkArea(a, b);
        }
    }
    // Stored before the early return, so a ship without areas also records that it has none.
    record.sailorBoxCount = count;
    for (int i = 0; i < count; ++i)
        record.sailorBoxes[i] = areas[i].box;
    if (count == 0)
        return;

    for (int i = 0; i < SShipRecord::kSailors; ++i)
    {
        // One sailor on each area first; the rest go where the most deck is still unwalked.
        int area = i;
        if (i >= count)
        {
            area = 0;
            for (int k = 0; k < count; ++k)
            {
                // Each area gains its length and the chosen one gives its own back, so the others
                // catch up; a tie goes to the lower number. With two areas of length 6 and 2,
                // sailors 2, 3 and 4 go to the first and sailor 5 to the second.
                areas[k].weight += areas[k].length;
                if (areas[k].weight > areas[area].weight)
                    area = k;
            }
            areas[area].weight -= areas[area].length;
        }
        const float a = kSailorTurn * float(i + 1);
        const SShipRecord::SSailorBox& box = areas[area].box;
        CShipMatroseAnimatorFunktion& sailor = record.sailors[i];
        sailor.boxIndex = area;
        // Moving the cosine into 0 to 1 keeps the sailor inside the box. For sailor 0 the angle is
        // 1.0223, which puts him about 76 percent along x and 93 percent along z.
        sailor.x = box.xLow + (std::cos(a) + 1.0f) / 2.0f * (box.xHigh - box.xLow);
        sailor.z = box.zLow + (std::sin(a) + 1.0f) / 2.0f * (box.zHigh - box.zLow);
        // The steps are at most 0.08 either way. The factor sin(10a) varies their size and sign
        // from sailor to sailor; sailor 0 gets about -0.03 in x and -0.05 in z.
        sailor.xStep = std::cos(a) * std::sin(10.0f * a) * kSailorSway;
        sailor.zStep = std::sin(a) * std::sin(10.0f * a) * kSailorSway;

        const std::string name = NumberedName("Matrose%d", i);
        CTransformationNode* node = NShipsParts::FindNode(name.c_str(), ship);
        // Node, model and animator are made once. The animator points at this record's sailor, so
        // the new place and step set above reach it without further work.
        if (!node)
        {
            CTransformationNode* crew = GanAutoPtr<CTransformationNode>("Matrosen", hull);
            node = NShipsParts::NewNode(name.c_str(), crew);
            NShipsParts::World()->LoadScene("Matrose01_X.xml", node);
            if (CUserAnimator* walk = NShipsParts::DriveBy("MatrosenAnimator", node, &sailor))
                walk->Setup(0, 0);
        }
        // The whole crew stays hidden until SetupSailors switches on the number wanted.
        NShipsParts::Switch(node, false);
    }
}
