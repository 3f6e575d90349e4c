/*
 * Declares a light that extends the point light with a direction, a falloff and two angles, phi
 * and theta. The four values are protected and reached through overloaded virtual accessors, where
 * the overload with an argument sets and the one without reads. The cloning, kind, saving and
 * enabling overrides let code holding a base pointer treat it like other lights.
 */
#pragma once

#include "PointLight.h"

// A point light that shines in a cone about its direction.
class CSpotLight : public CPointLight
{
public:
    static constexpr const char* kTypeText = ".?AVCSpotLight@@";
    static constexpr float kDefaultPhi = 0.785398f;
    // Half of kDefaultPhi: 0.785398 is a quarter of pi and 0.392699 an eighth.
    static constexpr float kDefaultTheta = 0.392699f;

    CSpotLight(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    CSpotLight(const CSpotLight& source, CTransformationNode* parent, const char* name);
    CSpotLight(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    HRESULT Enable() override;

    virtual void Direction(const CVector& value);
    virtual const CVector& Direction() const { return m_direction; }
    virtual void Falloff(const CFloat& value);
    virtual const CFloat& Falloff() const { return m_falloff; }
    virtual void Phi(const CFloat& value);
    virtual const CFloat& Phi() const { return m_phi; }
    virtual void Theta(const CFloat& value);
    virtual const CFloat& Theta() const { return m_theta; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    CFloat m_falloff;
    CFloat m_phi;
    CFloat m_theta;
    CVector m_direction;
};
