/*
 * Links an emitter in the scene to the particle animator it feeds, and keeps its running time.
 * Both sides hold the link, so constructors and AttachTo go through Animator(), which updates
 * both, and the destructor takes the emitter off again.
 */
#include "BaseEmitter.h"

#include "BaseParticleAnimator.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "WorldManager.h"

#include <string>

namespace
{
constexpr const char* kEmitterSource = "BaseEmitter.cpp";
} // namespace

CBaseEmitter::CBaseEmitter(const char* name, CTransformationNode* parent, CBaseParticleAnimator* animator)
    : CBase3DObject(name, parent, 0)
{
    if (animator)
        Animator(animator);
}

CBaseEmitter::CBaseEmitter(const CBaseEmitter& source, CTransformationNode* parent, const char* name)
    : CBase3DObject(source, parent, name)
{
    // The copy joins the same animator as an emitter of its own, so that its destructor has
    // something to detach.
    if (source.m_animator)
        Animator(source.m_animator);
}

CBaseEmitter::CBaseEmitter(CXMLINode& element, CTransformationNode* parent) : CBase3DObject(element, parent, 0)
{
    NParticleSystem::AttachFromScene(
        *this, element, [this](const char* path) { AttachTo(path); }, kEmitterSource, __LINE__);
}

CBaseEmitter::~CBaseEmitter()
{
    // The animator outlives many of its emitters; it must not call one that is gone.
    if (m_animator)
        m_animator->DetachEmitter(this);
}

void CBaseEmitter::Active(bool on)
{
    // Switching on an emitter that is already active must not restart its count and time.
    if (on == (_IsActive() != 0))
        return;
    CBase3DObject::Active(on);
    if (on)
    {
        m_emitted = 0;
        m_activeTime = 0;
    }
}

bool CBaseEmitter::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEEMITTER || CBase3DObject::WhoAreYou(kind);
}

void CBaseEmitter::Save(CXMLONode& element) const
{
    CBase3DObject::Save(element);
    NParticleSystem::SaveAnimator(element, m_animator);
}

void CBaseEmitter::AttachTo(const char* path)
{
    // The search asks for this kind of object, which is what allows the static_cast below.
    CBaseObject* found = NParticleSystem::FindAttachable(path, NGantrova::RTTI_BASEPARTICLEANIMATOR);
    if (!found)
        NParticleSystem::ThrowUnattached("Emitter", *this, path, kEmitterSource, __LINE__);
    Animator(static_cast<CBaseParticleAnimator*>(found));
}

void CBaseEmitter::Animator(CBaseParticleAnimator* animator)
{
    // The old animator is told before the pointer is overwritten, or it would keep calling this
    // emitter. Passing null only detaches.
    if (m_animator)
        m_animator->DetachEmitter(this);
    m_animator = animator;
    if (animator)
        animator->AttachEmitter(this);
}

void CBaseEmitter::AdvanceTime()
{
    // Turns thousandths into 16.16 fixed point and drops the remainder: a step of 1000 adds 65536,
    // a step of 20 adds 1310.
    m_activeTime += (NParticleSystem::WorldManager().StepLength() << 16) / 1000u;
}

// The base creates no particles and only moves the time on.
void CBaseEmitter::Emit(CBaseParticleAnimator*)
{
    AdvanceTime();
}
