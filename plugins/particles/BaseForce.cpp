/*
 * Links a force in the scene to the dynamic particle animator that it acts on. The animator keeps
 * its own entry for the force, so each change of the link goes through Animator(), and the
 * destructor removes the entry.
 */
#include "BaseForce.h"

#include "DynamicParticleAnimator.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"

#include <string>

namespace
{
constexpr const char* kForceSource = "BaseForce.cpp";
} // namespace

CBaseForce::CBaseForce(const char* name, CTransformationNode* parent, CDynamicParticleAnimator* animator)
    : CBase3DObject(name, parent, 0)
{
    if (animator)
        Animator(animator);
}

CBaseForce::CBaseForce(const CBaseForce& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name)
{
    if (source.m_animator)
        Animator(source.m_animator);
}

CBaseForce::CBaseForce(CXMLINode& element, CTransformationNode* parent) : CBase3DObject(element, parent, 0)
{
    // The path found in the scene element is handed back to AttachTo through the lambda, so a
    // loaded force is linked the same way as one attached by a call.
    NParticleSystem::AttachFromScene(
        *this, element, [this](const char* path) { AttachTo(path); }, kForceSource, __LINE__);
}

CBaseForce::~CBaseForce()
{
    // The animator outlives many of its forces; it must not call one that is gone.
    if (m_animator)
        m_animator->DetachForce(this);
}

bool CBaseForce::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEFORCE || CBase3DObject::WhoAreYou(kind);
}

void CBaseForce::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    NParticleSystem::SaveAnimator(element, m_animator);
}

void CBaseForce::AttachTo(const char* path)
{
    // Asking for the dynamic kind matters: the cast below is unchecked.
    CBaseObject* found = NParticleSystem::FindAttachable(path, NGantrova::RTTI_DYNAMICPARTICLEANIMATOR);
    if (!found)
        NParticleSystem::ThrowUnattached("Force", *this, path, kForceSource, __LINE__);
    Animator(static_cast<CDynamicParticleAnimator*>(found));
}

void CBaseForce::Animator(CDynamicParticleAnimator* animator)
{
    // Detaches first, so a force is never entered with two animators; null leaves it without one.
    if (m_animator)
        m_animator->DetachForce(this);
    m_animator = animator;
    if (animator)
        animator->AttachForce(this);
}

// A plain force leaves the batch as it is.
void CBaseForce::Apply(SParticleBatch&) {}
