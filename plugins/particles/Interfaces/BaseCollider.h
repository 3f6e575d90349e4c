#pragma once

#include "BaseForce.h"

// The bounce settings of the colliders; applying changes nothing.
class CBaseCollider : public CBaseForce
{
public:
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "Damping", "SpeedClamp" and "SpeedClampActive".
    void Save(CXMLONode& element) const override;

    // The fraction of the speed a bounce takes away.
    virtual float Damping() const { return m_damping; }
    virtual void Damping(float fraction) { m_damping = fraction; }
    // A bounce slower than the clamp stops on the plane, while the clamp is active.
    virtual float SpeedClamp() const { return m_speedClamp; }
    virtual void SpeedClamp(float speed) { m_speedClamp = speed; }
    virtual void SpeedClampActive(bool on) { m_speedClampActive = on; }
    virtual bool SpeedClampActive() const { return m_speedClampActive; }

protected:
    CBaseCollider(const char* name, CTransformationNode* parent, CDynamicParticleAnimator* animator);
    // The default bounce settings.
    CBaseCollider(const CBaseCollider& source, CTransformationNode* parent, const char* name);
    CBaseCollider(CXMLINode& element, CTransformationNode* parent);

    float m_damping = 0.0f;
    float m_speedClamp = 0.0f;
    bool m_speedClampActive = false;
};
