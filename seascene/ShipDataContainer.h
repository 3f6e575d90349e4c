#pragma once

// The battle effects of one ship: where its cannons and fire spots sit, the pool the deck fire rises from, and
// the ship's fire and cannon smoke. The ship's node is found anew by its path on every use.

#include "CannonSmoke.h"
#include "DeckFeuer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CBaseResrc;
class CCannonBalls;
class CParticleParams;
class ITransformationNode;

class CShipDataContainer
{
public:
    using SOffset = std::array<float, 4>;

    static constexpr int kLeft = 1;

    // The ship's node is the path below the world root.
    CShipDataContainer(const char* shipName, const CParticleParams* params);
    CShipDataContainer(const CShipDataContainer&) = delete;
    CShipDataContainer& operator=(const CShipDataContainer&) = delete;
    // Gives the fire pool back.
    ~CShipDataContainer();

    // Both sides' cannon offsets anew; false without the ship node.
    bool CollectCannons();
    // The fire spots' offsets and the fire pool anew; false without the ship node, which leaves no pool.
    bool CollectFireSpawns();
    // The ship's fire and smoke objects; the number made, 0 without the ship node.
    int Build();
    // Every frame. A ship whose node has gone drops its pending smoke, which no emitter would let go.
    void AttachEffects();
    // One shot from the side (1 the left, any other the right) into the group under the battle node.
    void Fire(CCannonBalls& group, ITransformationNode* battleNode, int side, std::uint32_t key);
    void SetBarrelTilt(float angle);
    void SetBarrelTurn(float angle);
    // Cuts the side's list to the count; a negative count, as after a reload, keeps every cannon.
    void SetCannonCount(int side, int count);
    int SetDetail(int level);

    const std::string& Name() const { return m_name; }
    const SCannonList& Cannons(int side) const { return side == kLeft ? m_left : m_right; }
    const std::vector<SOffset>& FireSpawns() const { return m_fireSpawns; }
    const CBaseResrc* FirePool() const { return m_firePool; }
    CDeckFeuer& DeckFeuer() { return m_deckFire; }
    CCannonSmoke& CannonSmoke() { return m_smoke; }

private:
    ITransformationNode* ShipNode() const;
    void ReleaseFirePool();

    SCannonList m_left;
    SCannonList m_right;
    std::vector<SOffset> m_fireSpawns;
    std::string m_name;
    CBaseResrc* m_firePool = nullptr;
    CDeckFeuer m_deckFire;
    CCannonSmoke m_smoke;
};
