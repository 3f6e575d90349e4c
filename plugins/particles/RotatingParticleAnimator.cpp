/*
 * Animates particles that spin about an axis of their own. AddParticle gives a new record its
 * starting orientation and spin, and ProcessBatch turns each particle by one time step before
 * StepBatch handles the batch. The spin data exists just in pools of layout 3 or more.
 */
#include "RotatingParticleAnimator.h"

#include "ParticleBatch.h"
#include "ResrcBaseParticlePool.h"

#include <cmath>
#include <cstring>

CRotatingParticleAnimator::CRotatingParticleAnimator(const char* name, CTransformationNode* parent)
    : CDynamicParticleAnimator(name, parent)
{
}

CRotatingParticleAnimator::CRotatingParticleAnimator(const CRotatingParticleAnimator& source,
                                                     CTransformationNode* parent, const char* name)
    : CDynamicParticleAnimator(source, parent, name)
{
}

CRotatingParticleAnimator::CRotatingParticleAnimator(CXMLINode& element, CTransformationNode* parent)
    : CDynamicParticleAnimator(element, parent)
{
}

bool CRotatingParticleAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_ROTATINGPARTICLEANIMATOR || CDynamicParticleAnimator::WhoAreYou(kind);
}

std::uint8_t* CRotatingParticleAnimator::AddParticle(const SParticleSpawn& spawn)
{
    std::uint8_t* record = CDynamicParticleAnimator::AddParticle(spawn);
    // A pool without the orientations keeps only what the dynamic animator writes.
    if (!record || m_pool->Layout() < 3)
        return record;
    const float identity[4] = {0, 0, 0, 1};
    const float axisSpin[4] = {1, 0, 0, 5.5f};
    // Previous and current orientation start out equal, so a new particle shows no turn before its
    // first step.
    std::memcpy(record + NParticleLayout::kPreviousOrientation, identity, 16);
    std::memcpy(record + NParticleLayout::kOrientation, identity, 16);
    // One 16-byte copy fills both the axis, here x, and the spin behind it, in radians per second.
    std::memcpy(record + NParticleLayout::kAxisSpin, axisSpin, 16);
    return record;
}

void CRotatingParticleAnimator::ProcessBatch(SParticleBatch& batch)
{
    const float d = batch.timing.stepSeconds;
    for (unsigned i = 0; i < batch.count; ++i)
    {
        SParticle& p = batch.particles[i];
        // Saved before the turn, so the pair spans exactly this step.
        p.previousOrientation = p.orientation;
        // A quaternion takes half the angle: spin 5.5 over a step of 0.02 s turns by 0.11 radians,
        // so h is 0.055. From the identity this gives about (0.055, 0, 0, 0.998) about x. The axis
        // must have unit length, or the orientation's length would drift.
        const float h = 0.5f * p.spin * d;
        const float s = std::sin(h), c = std::cos(h);
        const float rx = p.axis[0] * s, ry = p.axis[1] * s, rz = p.axis[2] * s;
        const CQuaternion q = p.orientation;
        // The orientation on the left; not renormalised.
        p.orientation = CQuaternion(q.w * rx + q.x * c + q.y * rz - q.z * ry, q.w * ry + q.y * c + q.z * rx - q.x * rz,
                                    q.w * rz + q.z * c + q.x * ry - q.y * rx, q.w * c - q.x * rx - q.y * ry - q.z * rz);
    }
    StepBatch(batch);
}
