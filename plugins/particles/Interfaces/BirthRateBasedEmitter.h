#pragma once

#include "BaseEmitter.h"

// Turns a birth rate in particles per second into a whole number of particles per step, carrying the fractions.
class CBirthRateBasedEmitter : public CBaseEmitter
{
public:
    static constexpr std::uint32_t kDefaultBirthRate = 30u << 16;

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "BirtRate".
    void Save(CXMLONode& element) const override;
    // The time base and the particles due this step.
    void Emit(CBaseParticleAnimator* animator) override;

    virtual float BirthRate() const { return float(m_birthRate) * (1.0f / 65536.0f); }
    // Stored in 16.16, rounded; the count due so far follows without emitting.
    virtual void BirthRate(float perSecond);

    std::uint32_t BirthRateFixed() const { return m_birthRate; }
    int ToEmit() const { return m_toEmit; }

protected:
    CBirthRateBasedEmitter(const char* name, CTransformationNode* parent, CBaseParticleAnimator* animator);
    CBirthRateBasedEmitter(const CBirthRateBasedEmitter& source, CTransformationNode* parent, const char* name);
    CBirthRateBasedEmitter(CXMLINode& element, CTransformationNode* parent);

    // The particles due for the active time, in 64 bits so that long runs do not wrap.
    std::uint32_t CountDue() const;

    std::uint32_t m_birthRate = kDefaultBirthRate;
    int m_toEmit = 0;
};
