// The coast of a town battle: up to four pattern scenes around the battle area, their towers, of which the marked
// ones get a cannon and a record of their own, and the animators that move and turn the whole coast as one.
#include "Ships.h"

#include "NumberedName.h"
#include "SeeschlachtEffekt.h"
#include "ShipRecord.h"
#include "ShipsParts.h"
#include "Vector.h"

#include <cstdio>
#include <string>

namespace
{
constexpr int kCoastSlots = 4;
constexpr int kTowerPositions = 32;
// The key offset of the cannon tower found at each position of the running numbering.
constexpr int kTowerKeyOffsets[kTowerPositions] = {1,  0,  6,  5,  4,  3,  2,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// The coast stands wherever its animators put it, for as long as a battle lasts.
constexpr unsigned kForever = 0xFFFFFFFFu;
const char* const kAboveWaterName = "Terr";
const char* const kTurnAbove = "KuestenRanimator1";
const char* const kTurnBelow = "KuestenRanimator2";
const char* const kMoveAbove = "Kuestenanimator1";
const char* const kMoveBelow = "Kuestenanimator2";

std::string PatternFile(int pattern, int slot)
{
    char name[64];
    std::snprintf(name, sizeof name, "Pattern%d_%d.xml", pattern, slot);
    return name;
}
} // namespace

void CShips::BuildCoast(std::uint32_t patterns, std::uint32_t towers)
{
    CWorldManager* world = NShipsParts::World();
    NShipsParts::NewNode(NShipsParts::kCoastName, world->WorldRoot());
    CTransformationNode* coast = GanAutoPtr<CTransformationNode>(NShipsParts::kCoastName, nullptr);
    CTransformationNode* normal = GanAutoPtr<CTransformationNode>(NShipsParts::kNormalName, nullptr);
    CTransformationNode* terrain = NShipsParts::NewNode("Terrain", coast);

    CTransformationNode* slots[kCoastSlots] = {};
    for (int s = 0; s < kCoastSlots; ++s)
    {
        const int pattern = int(patterns >> (8 * s) & 0xFF);
        if (pattern == 0)
            continue;
        slots[s] = NShipsParts::NewNode(NumberedName("Terrain%d", s + 1).c_str(), terrain);
        world->LoadScene(PatternFile(pattern, s + 1).c_str(), slots[s]);
        world->DeleteObject(GanAutoPtr<CBaseObject>("Collider", slots[s]));
    }
    // The towers' stands take their places before the cannons are set on them.
    static_cast<ITransformationNode*>(coast)->Transform();

    // The towers are numbered through the slots: a slot's towers follow those of the slots before it.
    int lastFound[kCoastSlots - 1] = {0, 0, 0};
    int cannonTowers = 0;
    for (int n = 0; n < kTowerPositions; ++n)
    {
        CTransformationNode* tower = nullptr;
        bool scenery = false;
        int slot = 0;
        for (; slot < kCoastSlots && !tower; ++slot)
        {
            if (!slots[slot])
                continue;
            const int number = slot == 0 ? n + 1 : n - lastFound[slot - 1] + 1;
            tower = NShipsParts::FindNode(NumberedName("Turm%d", number).c_str(), slots[slot]);
            scenery = !tower;
            if (!tower)
                tower = NShipsParts::FindNode(NumberedName("Turm_Sichtbar%d", number).c_str(), slots[slot]);
        }
        if (!tower)
            break;
        --slot;
        if (slot < kCoastSlots - 1)
            lastFound[slot] = n + 1;

        if ((towers >> n & 1u) == 0)
        {
            // A marked-off tower is taken away unless it is only there to be seen.
            if (!scenery)
                world->DeleteObject(tower);
            continue;
        }
        CTransformationNode* stand = NShipsParts::FindNode("KLokShape", tower);
        if (!stand)
            continue;
        SShipRecord& record = NewRecord(NShipsParts::kFirstTowerKey + std::uint32_t(kTowerKeyOffsets[n]), -1, false);
        record.tower = 1;
        // The turret only turns to its heading.
        record.shipMotion.isStatic = 1;
        const std::string name = NumberedName("CanonTower%d", cannonTowers++);
        CTransformationNode* gun = NShipsParts::NewNode(name.c_str(), stand);
        world->LoadScene("Kanone.xml", gun);
        ITransformationNode* node = gun;
        node->Dynamic(true);
        node->Transform();
        record.shipNode = gun;
        // Set up on the loaded cannon, whose flag pole gives the zone its reach.
        record.hitZone.Setup(gun);
        if (CUserAnimator* turn = NShipsParts::DriveBy("TurmCanonAni", gun, &record.shipMotion))
            turn->Setup(0, 0);
        record.containerIndex = m_effekt->AddShip(name.c_str());
    }

    // Each pattern's part above the water is drawn with the ships.
    CTransformationNode* above = NShipsParts::NewNode(kAboveWaterName, normal);
    for (int s = 1; s <= kCoastSlots; ++s)
    {
        CTransformationNode* part = NShipsParts::NewNode(NumberedName("Terr%d", s).c_str(), above);
        const std::string path = NumberedName("Terrain%d|Ueberwasser", s);
        static_cast<IBaseObject*>(GanAutoPtr<CBaseObject>(path.c_str(), terrain))->RelinkObject(part);
    }

    GanAutoPtr<CRotationAnimator>(kTurnAbove, NGantrova::SCreateRotationAnimator{1, above});
    GanAutoPtr<CRotationAnimator>(kTurnBelow, NGantrova::SCreateRotationAnimator{1, coast});
    GanAutoPtr<CTransScaleAnimator>(kMoveAbove, NGantrova::SCreateTransScaleAnimator{0, above});
    GanAutoPtr<CTransScaleAnimator>(kMoveBelow, NGantrova::SCreateTransScaleAnimator{0, coast});

    // The towers' keys close up from 100, in the order of their first keys.
    std::uint32_t next = NShipsParts::kFirstTowerKey;
    for (int offset = 0; offset < kTowerPositions; ++offset)
    {
        const int first = int(NShipsParts::kFirstTowerKey) + offset;
        for (SShipRecord* record = m_records; record; record = record->next)
            if (record->tower && record->key == first)
            {
                record->key = int(next++);
                break;
            }
    }
}

void CShips::PlaceCoast(const std::array<float, 3>& position, float heading)
{
    // All four are looked up first: a coast without them is not moved at all.
    CRotationAnimator* turns[2] = {GanAutoPtr<CRotationAnimator>(kTurnAbove, nullptr),
                                   GanAutoPtr<CRotationAnimator>(kTurnBelow, nullptr)};
    CTransScaleAnimator* moves[2] = {GanAutoPtr<CTransScaleAnimator>(kMoveAbove, nullptr),
                                     GanAutoPtr<CTransScaleAnimator>(kMoveBelow, nullptr)};
    for (CRotationAnimator* turn : turns)
        turn->Setup(0, kForever, CFloat(heading), CFloat(heading));
    const CVector at(position[0], position[1], position[2], 0.0f);
    for (CTransScaleAnimator* move : moves)
        move->Setup(0, kForever, at, at);
}

bool CShips::IsCoastAt(float, float)
{
    return false;
}

CPatternCollider* CShips::PatternCollider()
{
    return &m_collider;
}
