#pragma once

#include "BaseParticleAnimator.h"

// Particles that age over a life time, move by their velocity, are damped and pushed by forces, leave the ring
// from its head when they expire, and bound the object.
class CDynamicParticleAnimator : public CBaseParticleAnimator
{
public:
    // Also dynamic bounds, and the parent node becomes dynamic.
    CDynamicParticleAnimator(const char* name, CTransformationNode* parent);
    // The life time; damping 0; the motion flag as the source's; dynamic bounds and a dynamic parent node.
    CDynamicParticleAnimator(const CDynamicParticleAnimator& source, CTransformationNode* parent, const char* name);
    // The object's flags as the element has them; "LifeTime" and "Damping".
    CDynamicParticleAnimator(CXMLINode& element, CTransformationNode* parent);

    // The base's transform, then the expired particles go.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "LifeTime" and "Damping".
    void Save(CXMLONode& element) const override;

    unsigned _Render(const SRenderModifier& modifier) const override;
    // Drops the particles that expire before the frame's moment, then draws as the base.
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lodScale) const override;
    std::uint8_t* AddParticle(const SParticleSpawn& spawn) override;
    void ProcessBatch(SParticleBatch& batch) override;
    // 0 gives 1 second without ageing.
    virtual void LifeTime(float seconds);
    virtual float LifeTime() const { return m_lifeTime; }
    virtual float Damping() const { return m_damping; }
    virtual void Damping(float perSecond) { m_damping = perSecond; }
    virtual void MoveParticles(bool on) { m_moveParticles = on; }
    virtual bool MoveParticles() const { return m_moveParticles; }
    // The world box of the positions' bounds, and the object's own box in its parent node's space.
    virtual void UpdateBounds(const CVector& boxMin, const CVector& boxMax);

    // Drops particles from the head while they are at or past the age or dead.
    void ExpireParticles(float threshold);
    float ReciprocalLifeTime() const { return m_reciprocalLifeTime; }

protected:
    // Ages, moves and damps the batch: what the rotating animator adds its spin to.
    void StepBatch(SParticleBatch& batch);

    float m_lifeTime = 1.0f;
    float m_reciprocalLifeTime = 1.0f;
    bool m_moveParticles = true;
    float m_damping = 0.0f;
};
