/*
 * Owns the effects of a sea battle and passes calls on to the ball group, burst or ship they
 * concern. Ships are added by name and then addressed by index; Build creates the shared node and
 * the effects under it, AttachShipEffects refreshes them, and Clear removes the node and the
 * ships. Operations that need the node look it up by name, so no pointer to it is kept between
 * calls.
 */
#include "SeeschlachtEffekt.h"

#include "GanAutoPtr.h"
#include "TransformationNode.h"

#include <cstring>

// All four groups share one splash. Members are constructed in the order of their declaration, so
// m_splash is not yet constructed here and just its address is passed.
CSeeschlachtEffekt::CSeeschlachtEffekt() : m_balls(std::make_unique<SBallGroups>(&m_splash)) {}

CSeeschlachtEffekt::~CSeeschlachtEffekt()
{
    Clear();
}

ITransformationNode* CSeeschlachtEffekt::Node()
{
    return GanAutoPtr<CTransformationNode>::Find(kNode, nullptr);
}

void CSeeschlachtEffekt::Clear()
{
    // A container that never built has put nothing into the engine's world, which may not even be a world yet.
    if (CWorldManager* world = NGantrova::GanAutoPtrLinks().worldManager; world && m_built)
        if (ITransformationNode* node = Node())
            world->DeleteObject(node);
    // A second Clear, such as the destructor's, then leaves the world alone.
    m_built = false;
    m_ships.clear();
}

int CSeeschlachtEffekt::Build(ITransformationNode* parent)
{
    int made = 0;
    // Set before anything is created, so that Clear also removes what an incomplete Build left
    // behind.
    m_built = true;
    ITransformationNode* node = Node();
    if (!node)
    {
        const CMatrix4x3 identity;
        node =
            GanAutoPtr<CTransformationNode>(kNode, NGantrova::SCreateTransformationNode{&identity, &identity, parent});
        if (!node)
            return 0;
        // Applied only to a node made here; one that was found keeps its settings.
        node->Dynamic(true);
        ++made;
    }
    for (int group = 0; group < kGroups; ++group)
        made += m_balls->groups[group].Create(node, group);
    made += m_splash.Create(node, 0);
    // The explosions take the numbers 1 to 3, as the splash above has 0.
    for (int i = 0; i < 3; ++i)
        made += m_explosions[i].Create(node, i + 1);
    made += m_rings.Create(node);
    for (const std::unique_ptr<CShipDataContainer>& ship : m_ships)
        made += ship->Build();
    // Comes last because it works on the objects created above.
    AttachShipEffects();
    return made;
}

void CSeeschlachtEffekt::AttachShipEffects()
{
    ITransformationNode* node = Node();
    if (!node)
        return;
    for (CCannonBalls& group : m_balls->groups)
        group.Release(node);
    for (const std::unique_ptr<CShipDataContainer>& ship : m_ships)
        ship->AttachEffects();
}

int CSeeschlachtEffekt::FindShip(const char* name) const
{
    for (std::size_t i = 0; i < m_ships.size(); ++i)
        if (m_ships[i]->Name() == name)
            return int(i);
    return -1;
}

int CSeeschlachtEffekt::AddShip(const char* name)
{
    const int found = FindShip(name);
    if (found >= 0)
        return found;
    // Each ship has its own allocation, so pointers from Ship stay valid when the vector grows,
    // until Clear. All ships share m_params. The new ship's Build runs with the next Build of the
    // container.
    m_ships.push_back(std::make_unique<CShipDataContainer>(name, &m_params));
    return int(m_ships.size()) - 1;
}

CShipDataContainer* CSeeschlachtEffekt::Ship(int index)
{
    // The sign is tested before the cast. The -1 of a failed FindShip gives null, which the ship
    // setters ignore.
    return index >= 0 && std::size_t(index) < m_ships.size() ? m_ships[std::size_t(index)].get() : nullptr;
}

void CSeeschlachtEffekt::SetCannonCount(int index, int side, int count)
{
    if (CShipDataContainer* ship = Ship(index))
        ship->SetCannonCount(side, count);
}

void CSeeschlachtEffekt::SetBarrelTilt(int index, float angle)
{
    CShipDataContainer* ship = Ship(index);
    if (ship && Node())
        ship->CannonSmoke().SetBarrelTilt(angle);
}

void CSeeschlachtEffekt::SetBarrelTurn(int index, float angle)
{
    CShipDataContainer* ship = Ship(index);
    if (ship && Node())
        ship->CannonSmoke().SetBarrelTurn(angle);
}

void CSeeschlachtEffekt::FireCannons(int index, int side, std::uint32_t key)
{
    CShipDataContainer* ship = Ship(index);
    ITransformationNode* node = Node();
    // The low two bits choose the group and the whole key is passed on: key 6 fires into group 2.
    if (ship && node)
        ship->Fire(Balls(int(key & 3)), node, side, key);
}

void CSeeschlachtEffekt::SetKindParams(std::uint32_t key, float gravity, float speedScale)
{
    Balls(int(key & 3)).SetKindParams(int(key), gravity, speedScale);
}

CCannonBalls::SBallSample* CSeeschlachtEffekt::GetLiveBalls(int group, int& count)
{
    // Balls masks the number with 3, so group 4 means group 0 here and in RemoveMarkedBalls.
    return Balls(group).GetLiveBalls(count);
}

void CSeeschlachtEffekt::RemoveMarkedBalls(int group, int a, int b)
{
    Balls(group).RemoveMarkedBalls(a, b);
}

void CSeeschlachtEffekt::SetHitTester(IBallHitTester* tester)
{
    for (CCannonBalls& group : m_balls->groups)
        group.SetHitTester(tester);
}

std::uint8_t CSeeschlachtEffekt::SetOptionFlag(std::uint8_t flag)
{
    // Every group receives the flag, but only the last group's answer is returned.
    std::uint8_t last = 0;
    for (CCannonBalls& group : m_balls->groups)
        last = group.SetOptionFlag(flag);
    return last;
}

void CSeeschlachtEffekt::FireAtTarget(std::uint32_t shot, const float start[3], const float offset[3])
{
    Balls(int(shot & 3)).FireAtTarget(Node(), shot, start, offset);
}

void CSeeschlachtEffekt::Explode(const float position[4], int kind)
{
    // The cast keeps the index within 0 to 2 for negative kinds too; kind 4 gives explosion 1.
    m_explosions[unsigned(kind) % 3].Splash(position);
}

int CSeeschlachtEffekt::SetDetail(int level)
{
    int last = 0;
    for (const std::unique_ptr<CShipDataContainer>& ship : m_ships)
        last = ship->SetDetail(level);
    return last;
}
