/*
 * Adds a damping value and a speed clamp with its switch to a force, and carries them to and from
 * the scene's XML. Attaching to an animator and detaching again is left to CBaseForce.
 */
#include "BaseCollider.h"

#include "GanSceneParser.h"

CBaseCollider::CBaseCollider(const char* name, CTransformationNode* parent, CDynamicParticleAnimator* animator)
    : CBaseForce(name, parent, animator)
{
}

CBaseCollider::CBaseCollider(const CBaseCollider& source, CTransformationNode* parent, const char* name)
    : CBaseForce(source, parent, name)
{
}

CBaseCollider::CBaseCollider(CXMLINode& element, CTransformationNode* parent) : CBaseForce(element, parent)
{
    // The scene holds the switch as a number: any value but 0 turns it on, and Save writes 1 or 0.
    unsigned clampActive = 0;
    element.ExactAttribute(m_damping, "Damping");
    element.ExactAttribute(m_speedClamp, "SpeedClamp");
    element.ExactAttribute(clampActive, "SpeedClampActive");
    m_speedClampActive = clampActive != 0;
}

bool CBaseCollider::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASECOLLIDER || CBaseForce::WhoAreYou(kind);
}

void CBaseCollider::Save(CXMLONode& element) const
{
    CBaseForce::Save(element);
    element.AddAttribute("Damping", m_damping, 0.0f);
    element.AddAttribute("SpeedClamp", m_speedClamp, 0.0f);
    element.AddAttribute("SpeedClampActive", m_speedClampActive ? 1u : 0u, 0u);
}
