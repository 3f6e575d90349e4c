// How the ships interface puts the battle on screen: the coast, the ships with their wakes and their mirror
// images in that order, the removal of ships the game stopped placing, the hull looks, and where on the screen
// the battle view finds its ships. The view looks down at a fixed tilt: world z times 0.7 is screen y.
#include "Ships.h"

#include "3DObject.h"
#include "DirectionalLight.h"
#include "IEffectContainer.h"
#include "NumberedName.h"
#include "Renderer3D.h"
#include "ShipRecord.h"
#include "ShipsParts.h"
#include "Vector.h"
#include "WakeTrail.h"
#include "Water.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The pick rectangle reaches this far beyond its sides and stops this far within its top and bottom.
constexpr float kPickMargin = 15.0f;
// A rectangle smaller than this in both directions is a click.
constexpr float kClickSize = 20.0f;
constexpr int kWakeSegments = SShipRecord::kWakePoints - 1;
// A wake lays its next pair when the ship has moved this far, times its hull's width.
constexpr float kWakeStep = 30.0f;
constexpr float kWakeReach = 60.0f;
// Steps after which a pair starts to fade faster.
constexpr float kWakeAgeSteps = 30.0f;
constexpr int kFloatsPerVertex = 8;

float Truncatable(float value)
{
    constexpr float kLowest = -2147483648.0f;
    constexpr float kHighest = 2147483520.0f;
    return value >= kLowest ? (value <= kHighest ? value : kHighest) : (value < kLowest ? kLowest : 0.0f);
}

// Where the shown ship is: its target moved back along its heading by the distance it still trails.
void ShownPoint(const SShipRecord& record, float& x, float& z)
{
    const float behind = record.speed * record.lag;
    x = record.targetX - std::sin(record.heading) * behind;
    z = record.targetZ - std::cos(record.heading) * behind;
}

// One wake vertex: x, height, z, the fade's grey in all four bytes, and the two texture pairs across the wake
// (0 at its edges, 1 on its centre line) and along it.
float* PutWakeVertex(float* out, float x, float z, float height, float fade, float across)
{
    const auto grey = static_cast<DWORD>(int(100.0f - 100.0f * fade));
    const DWORD colour = grey | grey << 8 | grey << 16 | grey << 24;
    out[0] = x;
    out[1] = height;
    out[2] = z;
    std::memcpy(&out[3], &colour, sizeof colour);
    out[4] = across;
    out[5] = 1.0f - fade;
    out[6] = across;
    out[7] = 5.5f - 6.25f * fade;
    return out + kFloatsPerVertex;
}
} // namespace

void CShips::PointSun()
{
    if (CDirectionalLight* sun = GanAutoPtr<CDirectionalLight>::Find(NShipsParts::kSunName, nullptr))
        sun->Direction(CVector(20.0f, -40.4f, 18.0f, 0.0f));
}

void CShips::RenderCoast()
{
    PointSun();
    if (CTransformationNode* coast = CoastGroup())
        NGantrovaExtension::EngineLinks().renderer3D->RenderNode(coast);
    RemoveUntouched();
}

void CShips::RenderShips()
{
    PointSun();
    if (float* out = m_wake->Lock())
    {
        int floats = 0;
        int wakes = 0;
        for (SShipRecord* record = m_records; record && wakes < kMostWakes; record = record->next)
        {
            // Towers, the coast and the game's own extra objects (keys with bit 30) leave no wake, nor does a
            // ship that heels.
            if (record->mirrorCopy || record->tower || record->roll != 0.0f ||
                std::uint32_t(record->key) >= NShipsParts::kCoastKey)
                continue;
            floats += FillWake(*record, out + floats);
            ++wakes;
        }
        m_wake->Unlock(floats);
        m_wake->Render();
    }
    MirrorGroup();
    if (CTransformationNode* normal = NormalGroup())
        NGantrovaExtension::EngineLinks().renderer3D->RenderNode(normal);
    RemoveUntouched();
}

void CShips::RenderMirror()
{
    if (!m_normalGroup)
        m_normalGroup = GanAutoPtr<CTransformationNode>(NShipsParts::kNormalName, nullptr);
    if (!m_mirrorGroup)
        m_mirrorGroup = GanAutoPtr<CTransformationNode>(NShipsParts::kMirrorName, nullptr);
    NGantrovaExtension::EngineLinks().renderer3D->RenderNode(m_mirrorGroup);
}

void CShips::RemoveUntouched()
{
    if (m_autoRemove)
        for (;;)
        {
            SShipRecord* record = m_records;
            while (record && (record->mirrorCopy || record->updated))
                record = record->next;
            if (!record)
                break;
            // Marked as visited: a tower keeps its record when its node goes.
            record->updated = 1;
            RemoveShip(std::uint32_t(record->key));
        }
    for (SShipRecord* record = m_records; record; record = record->next)
        record->updated = 0;
}

int CShips::FillWake(SShipRecord& record, float* out)
{
    if (++record.lastField < 0)
        return 0;
    const float cx = record.currentX;
    const float cz = record.currentZ;
    const float sx = record.wakeWidthScale;
    const float sz = record.wakeLengthScale;
    const float dx = cx - record.lastWakeX;
    const float dz = cz - record.lastWakeZ;
    float e = std::sqrt(dx * dx + dz * dz) / kWakeStep / sx;
    auto& left = record.wakeLeft;
    auto& right = record.wakeRight;
    int* keys = record.wakeKeys;

    // Far enough: a new pair at the front. A hull without width steps every time.
    if (!(e < 1.0f))
    {
        record.lastWakeX = cx;
        record.lastWakeZ = cz;
        for (int i = SShipRecord::kWakePoints - 1; i > 0; --i)
        {
            std::memcpy(left[i], left[i - 1], sizeof left[i]);
            std::memcpy(right[i], right[i - 1], sizeof right[i]);
            keys[i] = keys[i - 1];
        }
        if (keys[0] == SShipRecord::kWakeKeyUnset)
            for (int i = 1; i < SShipRecord::kWakePoints; ++i)
            {
                std::memcpy(left[i], left[0], sizeof left[i]);
                std::memcpy(right[i], right[0], sizeof right[i]);
                keys[i] = SShipRecord::kWakeKeyUnset;
            }
        keys[0] = record.stepCounter;
        e = 0.0f;
    }
    const float s = std::sin(record.heading) * kWakeReach;
    const float c = std::cos(record.heading) * kWakeReach;
    left[0][0] = cx + (s + c) * sz;
    left[0][1] = cz + (c - s) * sx;
    right[0][0] = cx + (s - c) * sz;
    right[0][1] = cz + (c + s) * sx;
    // Kept as the rule stands, though a new pair has just set e back: a move far enough to be a jump restarts
    // the wake in SetShipPose.
    if (e > 4.0f)
        for (int i = 1; i < SShipRecord::kWakePoints; ++i)
        {
            std::memcpy(left[i], left[0], sizeof left[i]);
            std::memcpy(right[i], right[0], sizeof right[i]);
            keys[i] = keys[0];
        }

    // Pairs fade out towards the wake's end, the older ones faster.
    const auto fadeOf = [&](int i)
    {
        const float age = float(record.stepCounter - keys[i]) / kWakeAgeSteps;
        const float fade = (float(i) + e + std::fmax(0.0f, age - 1.0f)) / float(kWakeSegments);
        return fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
    };
    CWater* water = m_motion.water;
    const auto put = [&](float* at, float x, float z, float fade, float across)
    { return PutWakeVertex(at, x, z, water ? water->HeightAt(x, z) : 0.0f, fade, across); };
    float* at = out;
    for (int i = 0; i < kWakeSegments; ++i)
    {
        const int j = i + 1;
        const float fi = fadeOf(i);
        const float fj = fadeOf(j);
        const float ci[2] = {(left[i][0] + right[i][0]) / 2.0f, (left[i][1] + right[i][1]) / 2.0f};
        const float cj[2] = {(left[j][0] + right[j][0]) / 2.0f, (left[j][1] + right[j][1]) / 2.0f};
        // Two triangles between the left edge and the centre line, two between the centre line and the right.
        at = put(at, left[i][0], left[i][1], fi, 0.0f);
        at = put(at, ci[0], ci[1], fi, 1.0f);
        at = put(at, left[j][0], left[j][1], fj, 0.0f);
        at = put(at, ci[0], ci[1], fi, 1.0f);
        at = put(at, cj[0], cj[1], fj, 1.0f);
        at = put(at, left[j][0], left[j][1], fj, 0.0f);
        at = put(at, ci[0], ci[1], fi, 1.0f);
        at = put(at, right[i][0], right[i][1], fi, 0.0f);
        at = put(at, cj[0], cj[1], fj, 1.0f);
        at = put(at, right[i][0], right[i][1], fi, 0.0f);
        at = put(at, right[j][0], right[j][1], fj, 0.0f);
        at = put(at, cj[0], cj[1], fj, 1.0f);
    }
    return int(at - out);
}

std::int32_t CShips::PickShips(float x1, float y1, float x2, float y2, std::uint32_t* keys, std::int32_t capacity,
                               float e, float f)
{
    m_pickE = e;
    m_pickF = f;
    if (x1 == x2 && y1 == y2)
    {
        if (m_normalGroup)
            static_cast<ITransformationNode*>(m_normalGroup)->Transform();
        return 0;
    }
    const float left = std::fmin(x1, x2) - kPickMargin;
    const float right = std::fmax(x1, x2) + kPickMargin;
    // Screen y grows downwards from f at z = 0.
    const float nearest = f - (std::fmax(y1, y2) - kPickMargin);
    const float farthest = f - (std::fmin(y1, y2) + kPickMargin);
    std::int32_t found = 0;
    for (const SShipRecord* record = m_records; record; record = record->next)
    {
        if (record->mirrorCopy)
            continue;
        float px = 0.0f, pz = 0.0f;
        ShownPoint(*record, px, pz);
        const float depth = kScreenDepthScale * pz;
        if (px < left || px > right || depth < nearest || depth > farthest)
            continue;
        if (keys && found < capacity)
            keys[found] = std::uint32_t(record->key);
        ++found;
    }
    if (found != 0)
        return found;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // A click that met no ship tries its centre alone.
    if (dx * dx < kClickSize * kClickSize && dy * dy < kClickSize * kClickSize)
        return PickShips((x1 + x2) / 2.0f, (y1 + y2) / 2.0f, (x1 + x2) / 2.0f, (y1 + y2) / 2.0f, keys, capacity, e, f);
    return 0;
}

std::int32_t CShips::PickShipsInRect(const std::array<float, 4>& rectangle, std::uint32_t* keys, std::int32_t capacity,
                                     float e, float f)
{
    return PickShips(rectangle[0], rectangle[1], rectangle[2], rectangle[3], keys, capacity, e, f);
}

void CShips::ShipScreenPositions(std::uint32_t* keys, std::int32_t count, float e, float f)
{
    m_pickE = e;
    m_pickF = f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::uint32_t key = keys[i];
        for (const SShipRecord* record = m_records; record; record = record->next)
        {
            if (record->mirrorCopy || record->key != int(key))
                continue;
            CTransformationNode* ship = NShipsParts::FindNode(NumberedName("Ship%d", record->key).c_str(), nullptr);
            if (!ship)
                continue;
            const float* hull = NShipsParts::WorldRow(GanAutoPtr<CTransformationNode>("transform1", ship));
            const float* top = NShipsParts::WorldRow(GanAutoPtr<CTransformationNode>("FQ1_Shape1", ship));
            float squared = 0.0f;
            for (int k = 0; k < 4; ++k)
                squared += (top[k] - hull[k]) * (top[k] - hull[k]);
            const float mast = std::sqrt(squared) * kScreenDepthScale;
            float px = 0.0f, pz = 0.0f;
            ShownPoint(*record, px, pz);
            const auto x = std::int32_t(Truncatable(px));
            const auto y = std::int32_t(Truncatable(f - (pz * kScreenDepthScale + mast)));
            // Only the low half carries y: a ship above the screen's top keeps its x.
            keys[i] = std::uint32_t(x) << 16 | (std::uint32_t(y) & 0xFFFFu);
        }
    }
}

void CShips::SetHullTexture(std::uint32_t key, std::int32_t level)
{
    const int clamped = level < 0 ? 0 : level > 4 ? 4 : level;
    const std::string file = NumberedName("ships\\Z%d.vyr", clamped);
    const std::string name = NumberedName("Ship%d", int(key));
    for (CTransformationNode* group : {NormalGroup(), MirrorGroup()})
    {
        CTransformationNode* ship = group ? NShipsParts::FindNode(name.c_str(), group) : nullptr;
        if (!ship)
            continue;
        C3DObject* hull = GanAutoPtr<C3DObject>("Rumpf", ship);
        const unsigned containers = hull->EffectContainerNumber();
        for (unsigned c = 0; c < containers && c < 2; ++c)
        {
            NGantrova::IEffectContainer* container = hull->EffectContainer(c);
            // A hull effect without a second texture has no place for the look.
            if (container->TextureNumber() > 1)
                container->Texture(file.c_str(), 1);
        }
    }
}

std::array<float, 4> CShips::ShipPosition(std::uint32_t key)
{
    const auto row = [](const ITransformationNode* node)
    {
        const float* r = NShipsParts::WorldRow(node);
        return std::array<float, 4>{r[0], r[1], r[2], r[3]};
    };
    if (key >= NShipsParts::kFirstTowerKey)
    {
        for (const SShipRecord* record = m_records; record; record = record->next)
            if (record->tower && record->key == int(key))
                return record->shipNode ? row(record->shipNode) : std::array<float, 4>{};
        return {};
    }
    if (CTransformationNode* ship = NShipsParts::FindNode(NumberedName("Ship%d", int(key)).c_str(), nullptr))
        return row(ship);
    return {};
}
