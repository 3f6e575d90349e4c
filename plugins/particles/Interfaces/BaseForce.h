#pragma once

#include "Base3DObject.h"
#include "ParticleCreationRecords.h"

class CDynamicParticleAnimator;
struct SParticleBatch;

// A scene object that changes the particles of one dynamic particle animator in every step, after they moved, in
// the order of attachment. Either side may go first: the force leaves its animator's list when it goes, and an
// animator that goes clears the force's pointer to it.
class CBaseForce : public CBase3DObject
{
public:
    ~CBaseForce() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object, then "Animator" with the animator's name when attached.
    void Save(CXMLONode& element) const override;

    // The dynamic particle animator the world manager finds under the path from the root; NO_PARENT for none.
    virtual void AttachTo(const char* path);
    // Leaves the current animator and joins the new one (INVALIDPARAM when already in its list).
    virtual void Animator(CDynamicParticleAnimator* animator);
    virtual CDynamicParticleAnimator* Animator() const { return m_animator; }
    // The base changes nothing.
    virtual void Apply(SParticleBatch& batch);

    void _ClearAnimator() { m_animator = nullptr; }

protected:
    CBaseForce(const char* name, CTransformationNode* parent, CDynamicParticleAnimator* animator);
    // The bounding data; attached to the source's animator.
    CBaseForce(const CBaseForce& source, CTransformationNode* parent, const char* name);
    // The 3D object; an "Animator" path attaches.
    CBaseForce(CXMLINode& element, CTransformationNode* parent);

    CDynamicParticleAnimator* m_animator = nullptr;
};
