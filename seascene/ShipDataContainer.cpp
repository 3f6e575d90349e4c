/*
 * Gathers what one ship's battle effects need from its scene nodes and passes each call on to the
 * deck fire and the cannon smoke. Offsets come from a name search that runs twice over the ship's
 * tree, first to size a list and then to fill it. The two effects get this container handed in, so
 * the lists and the pool should be collected before the effects use them. The ship's node is
 * looked up again on each call that needs it, and without it the call does little or nothing.
 */
#include "ShipDataContainer.h"

#include "EngineLinks.h"
#include "GanAutoPtr.h"
#include "ParticleCreationRecords.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcManager.h"
#include "TransformationNode.h"
#include "WildcardMatch.h"

#include <stdexcept>

namespace
{
// One walk over a ship's nodes for the names of a pattern: counts the matches and, given a list, writes their
// offsets from the reference row.
struct SShapeSearch
{
    explicit SShapeSearch(const char* namePattern) : pattern(namePattern) {}

    CaseFoldTable fold{1};
    const char* pattern;
    float reference[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    std::vector<CShipDataContainer::SOffset>* out = nullptr;
};

// Every object of the transformation-node kind is a CTransformationNode, whose chain of bases starts at
// CBaseObject; the check against the interface refuses anything laid out otherwise.
ITransformationNode* AsNode(IBaseObject* object)
{
    auto* node = static_cast<CTransformationNode*>(static_cast<CBaseObject*>(dynamic_cast<void*>(object)));
    return static_cast<IBaseObject*>(node) == object ? node : nullptr;
}

// Depth first, each node before its children; only transformation nodes are matched or entered.
void ShapeSearch(SShapeSearch& search, const ITransformationNode* node)
{
    for (IBaseObject* object = node->FirstObj(); object; object = object->NextObj())
    {
        // A matching node below an object of another kind is never reached, since the walk does
        // not enter such objects.
        if (!object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE))
            continue;
        ITransformationNode* child = AsNode(object);
        if (!child)
            continue;
        char name[64] = {};
        object->DumpName(name);
        if (WildcardMatch(search.fold, search.pattern, name))
        {
            // The count doubles as the write index, so the size check keeps the second walk inside
            // the list.
            if (search.out && search.count < search.out->size())
            {
                const float* row = child->FinalTrfm().m[3];
                CShipDataContainer::SOffset& entry = (*search.out)[search.count];
                for (int i = 0; i < 4; ++i)
                    entry[i] = row[i] - search.reference[i];
            }
            ++search.count;
        }
        // Children are searched whether or not the node itself matched, so nested matches count
        // too.
        ShapeSearch(search, child);
    }
}

// The offsets of the pattern's nodes from the ship node's world position, w = 0, in walk order.
void Collect(const ITransformationNode* ship, const char* pattern, std::vector<CShipDataContainer::SOffset>& list)
{
    // The first walk has no list and only counts. The second starts again at 0 and meets the nodes
    // in the same order. A node 3 to the side of the ship in world x gets 3 as its first value;
    // the axes are the world's, not the ship's.
    SShapeSearch counting(pattern);
    ShapeSearch(counting, ship);
    if (counting.count == 0)
    {
        list.clear();
        return;
    }
    list.resize(counting.count);
    SShapeSearch writing(pattern);
    const float* position = ship->FinalTrfm().m[3];
    for (int i = 0; i < 3; ++i)
        writing.reference[i] = position[i];
    writing.out = &list;
    ShapeSearch(writing, ship);
}

// Throws instead of returning null. ReleaseFirePool, which the destructor runs, reads the link
// itself and so cannot throw from here.
CResrcManager& ResrcManager()
{
    CResrcManager* manager = NGantrovaExtension::EngineLinks().resrcManager;
    if (!manager)
        throw std::logic_error("the ship's fire pool needs the engine's resource manager");
    return *manager;
}
} // namespace

CShipDataContainer::CShipDataContainer(const char* shipName, const CParticleParams* params)
    : m_name(shipName ? shipName : ""), m_deckFire(params), m_smoke(params)
{
}

CShipDataContainer::~CShipDataContainer()
{
    ReleaseFirePool();
}

// With the manager already gone the pointer is only forgotten. Nulling it keeps a second call from
// releasing the pool twice.
void CShipDataContainer::ReleaseFirePool()
{
    if (m_firePool)
        if (CResrcManager* manager = NGantrovaExtension::EngineLinks().resrcManager)
            manager->Release(m_firePool);
    m_firePool = nullptr;
}

ITransformationNode* CShipDataContainer::ShipNode() const
{
    return GanAutoPtr<CTransformationNode>::Find(m_name.c_str(), nullptr);
}

bool CShipDataContainer::CollectCannons()
{
    const ITransformationNode* ship = ShipNode();
    if (!ship)
        return false;
    Collect(ship, "KanoneLShape*", m_left.entries);
    Collect(ship, "KanoneRShape*", m_right.entries);
    return true;
}

bool CShipDataContainer::CollectFireSpawns()
{
    // The old pool goes before the ship is looked for, so a failed call leaves no pool, though the
    // earlier offsets stay in the list.
    ReleaseFirePool();
    const ITransformationNode* ship = ShipNode();
    if (!ship)
        return false;
    Collect(ship, "FireSpawnShape*", m_fireSpawns);
    const std::string poolName = m_name + "_firepool";
    NGantrova::SCreateDynamicParticlePool record{std::uint32_t(m_fireSpawns.size()), 16, 0};
    m_firePool = ResrcManager().GetResource(poolName.c_str(), CResrcDynamicParticlePool::kTypeId, &record, false);
    auto* pool = static_cast<CResrcDynamicParticlePool*>(m_firePool);
    // A pool of that name kept alive elsewhere may hold fewer records than the ship has spots.
    const std::size_t records = pool->ParticleCount();
    for (std::size_t i = 0; i < m_fireSpawns.size() && i < records; ++i)
        pool->WriteRecord(unsigned(i), m_fireSpawns[i].data());
    return true;
}

int CShipDataContainer::Build()
{
    ITransformationNode* ship = ShipNode();
    if (!ship)
        return 0;
    // Held in a variable so that the fire is made before the smoke; the operands of a sum have no
    // fixed order.
    const int fire = m_deckFire.Create(ship, *this);
    return fire + m_smoke.Create(ship, *this);
}

void CShipDataContainer::AttachEffects()
{
    ITransformationNode* ship = ShipNode();
    if (!ship)
    {
        m_smoke.DropPuffs();
        return;
    }
    m_deckFire.Update(ship, *this);
    m_smoke.ApplyParams(ship, *this);
}

void CShipDataContainer::Fire(CCannonBalls& group, ITransformationNode* battleNode, int side, std::uint32_t key)
{
    if (ITransformationNode* ship = ShipNode())
        m_smoke.Fire(ship, battleNode, side == kLeft ? m_left : m_right, side, group, key);
}

void CShipDataContainer::SetBarrelTilt(float angle)
{
    if (ShipNode())
        m_smoke.SetBarrelTilt(angle);
}

void CShipDataContainer::SetBarrelTurn(float angle)
{
    if (ShipNode())
        m_smoke.SetBarrelTurn(angle);
}

void CShipDataContainer::SetCannonCount(int side, int count)
{
    if (count < 0)
        return;
    // Only shortens, from the end of the walk order: of 12 cannons a count of 8 keeps the first 8,
    // while 20 keeps all 12. CollectCannons brings the cut ones back.
    std::vector<SOffset>& entries = side == kLeft ? m_left.entries : m_right.entries;
    if (entries.size() > std::size_t(count))
        entries.resize(std::size_t(count));
}

int CShipDataContainer::SetDetail(int level)
{
    m_smoke.SetDetail(level);
    return m_deckFire.SetDetail(level);
}
