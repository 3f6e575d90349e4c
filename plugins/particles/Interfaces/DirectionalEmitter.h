#pragma once

#include "PointEmitter.h"

// Emits into random directions within a cone of angles around the y axis.
class CDirectionalEmitter : public CPointEmitter
{
public:
    static constexpr const char* kTypeText = ".?AVCDirectionalEmitter@@";

    CDirectionalEmitter(const char* name, const NGantrova::SCreateEmitter& record);
    CDirectionalEmitter(const CDirectionalEmitter& source, CTransformationNode* parent, const char* name);
    CDirectionalEmitter(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "MinAng" and "MaxAng".
    void Save(CXMLONode& element) const override;
    void Emit(CBaseParticleAnimator* animator) override;

    virtual void Angles(float minimum, float maximum);
    virtual void Angles(float* minimum, float* maximum) const;

protected:
    const char* _TypeText() const override { return kTypeText; }
    // A random velocity within the cone, turned by the emission matrix.
    CVector Direction(const CMatrix4x4& emission) const;

    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
};
