#pragma once

#include "BaseForce.h"

// A constant acceleration added to every particle's velocity.
class CGravityForce : public CBaseForce
{
public:
    static constexpr const char* kTypeText = ".?AVCGravityForce@@";

    CGravityForce(const char* name, const NGantrova::SCreateForce& record);
    CGravityForce(const CGravityForce& source, CTransformationNode* parent, const char* name);
    CGravityForce(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "Gravity".
    void Save(CXMLONode& element) const override;
    // Only while active.
    void Apply(SParticleBatch& batch) override;

    // Units per second squared.
    virtual const CVector* Gravity() const { return &m_gravity; }
    virtual void Gravity(const CVector& gravity) { m_gravity = gravity; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    CVector m_gravity{0, 0, 0, 0};
};
