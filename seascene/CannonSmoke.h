#pragma once

// The smoke of a ship's shots and the shots themselves: each shot leaves a puff that the ship's smoke emitter
// lets go over the next steps, and starts a ball from the gun's mouth.

#include "ParticleCallbacks.h"
#include "d3dx8.h"

#include <array>
#include <cstdint>
#include <vector>

class CCannonBalls;
class CParticleParams;
class CShipDataContainer;
class ITransformationNode;

// Lifts the smoke, the faster the more.
class CMyGravity : public NGantrova::CUserForceCallback
{
public:
    virtual ~CMyGravity() = default;

    void Apply(SParticleSpan& span, CUserForce* force) override;
};

// The offsets of one side's cannons from the ship node and the round-robin index of the next one to fire.
struct SCannonList
{
    std::vector<std::array<float, 4>> entries;
    std::uint32_t next = 0;
};

class CCannonSmoke;

// One shot's smoke still to be let go.
struct SSmokePuff
{
    float position[4] = {0, 0, 0, 0};
    const D3DXMATRIX* side = nullptr;
    unsigned remaining = 0;
    std::uint32_t start = 0; // the emitter's clock at the shot, 16.16 seconds
    CCannonSmoke* owner = nullptr;
};

class CCannonSmoke : public NGantrova::CUserEmitterCallback
{
public:
    static constexpr const char* kRenderer = "CannonSmoke";
    static constexpr const char* kEmitter = "TestEmitter";
    static constexpr const char* kForce = "GravForce";
    // All ships' pending puffs together; a shot beyond them makes neither smoke nor ball.
    static constexpr unsigned kMaxPuffs = 64;

    explicit CCannonSmoke(const CParticleParams* params);
    CCannonSmoke(const CCannonSmoke&) = delete;
    CCannonSmoke& operator=(const CCannonSmoke&) = delete;
    // Drops its pending puffs: no emitter would ever let them go.
    virtual ~CCannonSmoke();

    // The smoke renderer and its emitter under the ship node, each made when absent (the cannons collected
    // first), and the lifting force; the number of renderers and emitters made.
    int Create(ITransformationNode* shipNode, CShipDataContainer& container);
    void ApplyParams(ITransformationNode* shipNode, CShipDataContainer& container);
    void SetBarrelTilt(float angle) { m_tilt = angle; }
    void SetBarrelTurn(float angle) { m_turn = angle; }
    // 0, 1 or 2: 1000, 250 or 10 particles; Create goes back to 1000.
    void SetDetail(int level);
    // One shot from the side's next cannon: its puff, and a ball of the kind into the group under the root.
    void Fire(ITransformationNode* shipNode, ITransformationNode* root, SCannonList& cannons, int side,
              CCannonBalls& balls, std::uint32_t kind);
    void Emit(CUserEmitter* emitter, unsigned activeTime) override;
    // Forgets this smoke's pending puffs, for a ship whose node has gone.
    void DropPuffs();

    // (0, speed, 0, 0) turned by the side matrix and then by the ship's world matrix as a direction. Draws one
    // word of the extension's generator, for an azimuth about the puff's axis that a cone of opening 0 ignores.
    static void PuffVelocity(float velocity[4], const D3DXMATRIX& side, const D3DXMATRIX& world, float speed);

    static const std::vector<SSmokePuff>& Puffs();
    // The latest shot's matrix of side 0 (index 0) or of every other side (index 1).
    static D3DXMATRIX& SideMatrix(int index);

    float BarrelTilt() const { return m_tilt; }
    float BarrelTurn() const { return m_turn; }
    int ParticleCount() const { return m_particles; }

private:
    CMyGravity m_gravity;
    const CParticleParams* m_params;
    float m_tilt = 0.0f;
    float m_turn = 0.0f;
    int m_particles = 1000;
};
