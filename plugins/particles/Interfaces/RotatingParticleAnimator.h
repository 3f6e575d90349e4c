#pragma once

#include "DynamicParticleAnimator.h"

// Dynamic particles that also spin about their own axes; their pool keeps the orientations (layout 3).
class CRotatingParticleAnimator : public CDynamicParticleAnimator
{
public:
    CRotatingParticleAnimator(const char* name, CTransformationNode* parent);
    CRotatingParticleAnimator(const CRotatingParticleAnimator& source, CTransformationNode* parent, const char* name);
    CRotatingParticleAnimator(CXMLINode& element, CTransformationNode* parent);

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Also the identity orientations, the axis (1, 0, 0) and 5.5 radians per second.
    std::uint8_t* AddParticle(const SParticleSpawn& spawn) override;
    // Turns every particle by its spin, then the dynamic step.
    void ProcessBatch(SParticleBatch& batch) override;
};
