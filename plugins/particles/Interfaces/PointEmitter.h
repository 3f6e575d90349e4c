#pragma once

#include "BirthRateBasedEmitter.h"
#include "Matrix4x4.h"
#include "ParticleCreationRecords.h"

// Emits from its node's origin along its local z axis, at a random speed.
class CPointEmitter : public CBirthRateBasedEmitter
{
public:
    static constexpr const char* kTypeText = ".?AVCPointEmitter@@";

    CPointEmitter(const char* name, const NGantrova::SCreateEmitter& record);
    // The birth rate, the speeds and the animator; the identity emitter matrix and counts 0.
    CPointEmitter(const CPointEmitter& source, CTransformationNode* parent, const char* name);
    CPointEmitter(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "SpeedMin" and "SpeedMax".
    void Save(CXMLONode& element) const override;
    void Emit(CBaseParticleAnimator* animator) override;

    virtual void Speed(float minimum, float maximum);
    virtual void Speed(float* minimum, float* maximum) const;
    virtual const CMatrix4x4* EmitterMatrix() const { return &m_emitterMatrix; }
    virtual void EmitterMatrix(const CMatrix4x4& matrix) { m_emitterMatrix = matrix; }

protected:
    const char* _TypeText() const override { return kTypeText; }
    // The parent node's world matrix times the emitter matrix.
    CMatrix4x4 EmissionMatrix() const;
    // The parent node's world translation row.
    CVector EmissionOrigin() const;

    float m_speedMin = 0.0f;
    float m_speedMax = 1.0f;
    CMatrix4x4 m_emitterMatrix;
};
