/*
 * Applies a constant acceleration to a batch of particles by adding gravity times the step length
 * to each velocity. Positions are left alone, since the animator has already moved the particles
 * when it calls the forces.
 */
#include "GravityForce.h"

#include "GanSceneParser.h"
#include "ParticleBatch.h"
#include "TransformationNode.h"

CGravityForce::CGravityForce(const char* name, const NGantrova::SCreateForce& record)
    : CBaseForce(name, static_cast<CTransformationNode*>(record.parent), record.animator)
{
}

CGravityForce::CGravityForce(const CGravityForce& source, CTransformationNode* parent, const char* name)
    : CBaseForce(source, parent, name), m_gravity(source.m_gravity)
{
}

CGravityForce::CGravityForce(CXMLINode& element, CTransformationNode* parent) : CBaseForce(element, parent)
{
    element.ExactAttribute(m_gravity, "Gravity");
}

IBaseObject* CGravityForce::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new CGravityForce(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CGravityForce::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_GRAVITYFORCE || CBaseForce::WhoAreYou(kind);
}

void CGravityForce::Save(CXMLONode& element) const
{
    CBaseForce::Save(element);
    // Zero gravity is passed as the default value, matching a force that reads no such attribute.
    element.AddAttribute("Gravity", m_gravity, CVector(0, 0, 0, 0));
}

void CGravityForce::Apply(SParticleBatch& batch)
{
    if (!_IsActive())
        return;
    const float d = batch.timing.stepSeconds;
    // The same for the whole batch, so it is computed once: -9.81 over a step of 0.02 s adds
    // -0.1962.
    const CVector step(m_gravity.x * d, m_gravity.y * d, m_gravity.z * d, m_gravity.w * d);
    for (unsigned i = 0; i < batch.count; ++i)
    {
        CVector& v = batch.particles[i].velocity;
        v = CVector(v.x + step.x, v.y + step.y, v.z + step.z, v.w + step.w);
    }
}
