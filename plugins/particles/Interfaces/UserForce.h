/*
 * Leaves the force on a particle batch to an object the host supplies, given at creation or later
 * through Callback. Only a plain pointer is kept and no destructor is declared, so the object's
 * lifetime stays with the host.
 */
#pragma once

#include "BaseForce.h"
#include "ParticleCallbacks.h"

// Hands every batch to the host's callback.
class CUserForce : public CBaseForce
{
public:
    static constexpr const char* kTypeText = ".?AVCUserForce@@";

    CUserForce(const char* name, const NGantrova::SCreateUserForce& record);
    // No callback.
    CUserForce(const CUserForce& source, CTransformationNode* parent, const char* name);
    CUserForce(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Apply(SParticleBatch& batch) override;

    NGantrova::CUserForceCallback* Callback() const { return m_callback; }
    // Takes effect from the next Apply; the former object is neither told nor deleted.
    void Callback(NGantrova::CUserForceCallback* callback) { m_callback = callback; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    NGantrova::CUserForceCallback* m_callback = nullptr;
};
