#pragma once

#include "Base3DObject.h"

#include <cstdint>

class CBaseParticleAnimator;

// A scene object that feeds new particles into one particle animator, which calls it once per step before it
// moves its particles. Each side may go before the other: the emitter leaves its animator's list when it goes,
// and an animator that goes clears the emitter's pointer to it.
class CBaseEmitter : public CBase3DObject
{
public:
    ~CBaseEmitter() override;

    // On activation the count and the active time start again at 0.
    void Active(bool on) override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object, then "Animator" with the animator's name when attached.
    void Save(CXMLONode& element) const override;

    // The particle animator the world manager finds under the path from the root; NO_PARENT for none.
    virtual void AttachTo(const char* path);
    // Leaves the current animator and joins the new one (INVALIDPARAM when already in its list).
    virtual void Animator(CBaseParticleAnimator* animator);
    virtual CBaseParticleAnimator* Animator() const { return m_animator; }
    // The base advances the active time only.
    virtual void Emit(CBaseParticleAnimator* animator);

    std::uint32_t ActiveTimeFixed() const { return m_activeTime; }
    std::uint32_t EmittedCount() const { return m_emitted; }
    // The animator goes: the emitter is left unattached.
    void _ClearAnimator() { m_animator = nullptr; }

protected:
    CBaseEmitter(const char* name, CTransformationNode* parent, CBaseParticleAnimator* animator);
    // The bounding data and the animator; counts 0.
    CBaseEmitter(const CBaseEmitter& source, CTransformationNode* parent, const char* name);
    // The 3D object; an "Animator" path attaches.
    CBaseEmitter(CXMLINode& element, CTransformationNode* parent);

    // Adds one step of the world manager's step length to the active time.
    void AdvanceTime();
    std::uint32_t m_emitted = 0;
    std::uint32_t m_activeTime = 0; // seconds, 16.16
    CBaseParticleAnimator* m_animator = nullptr;
};
