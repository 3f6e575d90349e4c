/*
 * Leaves emission to an object the host supplies, given at creation or later through Callback, and
 * keeps only a plain pointer to it. The class declares no destructor, so it never deletes that
 * object, which has to outlive its use here.
 */
#pragma once

#include "BaseEmitter.h"
#include "ParticleCallbacks.h"
#include "ParticleCreationRecords.h"

// Hands every step to the host's callback, which adds the particles itself.
class CUserEmitter : public CBaseEmitter
{
public:
    static constexpr const char* kTypeText = ".?AVCUserEmitter@@";

    CUserEmitter(const char* name, const NGantrova::SCreateUserEmitter& record);
    // No callback.
    CUserEmitter(const CUserEmitter& source, CTransformationNode* parent, const char* name);
    CUserEmitter(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Emit(CBaseParticleAnimator* animator) override;

    virtual std::uint32_t ActiveTime() const { return m_activeTime; }

    NGantrova::CUserEmitterCallback* Callback() const { return m_callback; }
    // Swaps the pointer and leaves the former object alone; null returns the emitter to the state
    // a copy starts in.
    void Callback(NGantrova::CUserEmitterCallback* callback) { m_callback = callback; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    NGantrova::CUserEmitterCallback* m_callback = nullptr;
};
