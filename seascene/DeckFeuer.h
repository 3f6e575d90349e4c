#pragma once

// The fire on a burning ship: a pool emitter lets flames rise from the ship's fire spots, the callback naming
// which spot comes next.

#include "ParticleCallbacks.h"

class CParticleParams;
class CShipDataContainer;
class ITransformationNode;

class CDeckFeuer : public NGantrova::CSpawnCallback
{
public:
    static constexpr const char* kRenderer = "ShipFire";
    static constexpr const char* kEmitter = "FireEmitter";

    explicit CDeckFeuer(const CParticleParams* params);
    CDeckFeuer(const CDeckFeuer&) = delete;
    CDeckFeuer& operator=(const CDeckFeuer&) = delete;
    virtual ~CDeckFeuer() = default;

    // The fire renderer and, over the container's fire pool, its emitter under the ship node, each made when
    // absent; the number made.
    int Create(ITransformationNode* shipNode, CShipDataContainer& container);
    // Every frame: the shared fire settings, and the emitter burning as many spots as there are fires.
    void Update(ITransformationNode* shipNode, CShipDataContainer& container);
    int NextIndex(CPoolEmitter* emitter, unsigned count) override;
    // 0, 1 or 2: 1000, 250 or 10 particles for a renderer made later; the count now kept.
    int SetDetail(int level);

    // How many of the ship's fire spots burn.
    void SetFireCount(int fires) { m_fires = fires; }
    int FireCount() const { return m_fires; }
    int ParticleCount() const { return m_particles; }

private:
    int m_particles = 1000;
    int m_spawnIndex = 0;
    const CParticleParams* m_params;
    int m_fires = 0;
};
