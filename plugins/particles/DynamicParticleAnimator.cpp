/*
 * Ages, moves and expires particles that live in a ring over the pool's records. AddParticle
 * appends at the tail, StepBatch advances a batch and lets the attached forces act on it, and
 * ExpireParticles frees records from the head. Age is a fraction of the lifetime, running from 0
 * to 1, so the expiry test does not depend on the lifetime in seconds. Transform expires after
 * each world step, and drawing does so again with a threshold fitted to the frame.
 */
#include "DynamicParticleAnimator.h"

#include "BaseForce.h"
#include "GanSceneParser.h"
#include "ParticleBatch.h"
#include "ParticleObjects.h"
#include "ParticlePlugIn.h"
#include "ResrcBaseParticlePool.h"
#include "TransformationNode.h"

#include <cstring>

namespace
{
void MakeParentDynamic(CTransformationNode* parent)
{
    if (parent)
        parent->Dynamic(true);
}
} // namespace

CDynamicParticleAnimator::CDynamicParticleAnimator(const char* name, CTransformationNode* parent)
    : CBaseParticleAnimator(name, parent, NGantrova::OBJECT_DYNAMIC_BOUNDS)
{
    MakeParentDynamic(parent);
}

CDynamicParticleAnimator::CDynamicParticleAnimator(const CDynamicParticleAnimator& source, CTransformationNode* parent,
                                                   const char* name)
    : CBaseParticleAnimator(source, parent, name), m_lifeTime(source.m_lifeTime),
      m_reciprocalLifeTime(source.m_reciprocalLifeTime), m_moveParticles(source.m_moveParticles)
{
    m_flags |= NGantrova::OBJECT_DYNAMIC_BOUNDS;
    MakeParentDynamic(parent);
}

CDynamicParticleAnimator::CDynamicParticleAnimator(CXMLINode& element, CTransformationNode* parent)
    : CBaseParticleAnimator(element, parent)
{
    float lifeTime = 1.0f;
    element.ExactAttribute(lifeTime, "LifeTime");
    element.ExactAttribute(m_damping, "Damping");
    LifeTime(lifeTime);
}

bool CDynamicParticleAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_DYNAMICPARTICLEANIMATOR || CBaseParticleAnimator::WhoAreYou(kind);
}

void CDynamicParticleAnimator::Save(CXMLONode& element) const
{
    CBaseParticleAnimator::Save(element);
    element.AddAttribute("LifeTime", m_lifeTime, 1.0f);
    element.AddAttribute("Damping", m_damping, 0.0f);
}

// The base goes first because it simulates the step; the ages compared with the full lifetime are
// then the new ones.
void CDynamicParticleAnimator::Transform()
{
    CBaseParticleAnimator::Transform();
    ExpireParticles(1.0f);
}

void CDynamicParticleAnimator::LifeTime(float seconds)
{
    // A lifetime of 0 turns ageing off: with a reciprocal of 0 the age never grows, and the
    // division is avoided. A lifetime of 4 seconds gives 0.25, the age gained per second.
    if (seconds == 0.0f)
    {
        m_lifeTime = 1.0f;
        m_reciprocalLifeTime = 0.0f;
        return;
    }
    m_lifeTime = seconds;
    m_reciprocalLifeTime = 1.0f / seconds;
}

unsigned CDynamicParticleAnimator::_Render(const SRenderModifier&) const
{
    return 0;
}

unsigned CDynamicParticleAnimator::_Render(const scratchvector<CBaseLight*>& lights, CFloat) const
{
    const SParticleTiming timing = TimeWeights();
    // With a step of 0.02 s, a lifetime of 2 s and a new weight of 0.25, x is 0.0075 and ages from
    // 0.9925 up are dropped. At weight 1 the threshold is 1, as in Transform.
    const float x = timing.stepSeconds * m_reciprocalLifeTime * (1.0f - timing.newWeight);
    // Drawing drops what would have expired by the frame's moment; the ring is the one thing a draw changes.
    const_cast<CDynamicParticleAnimator*>(this)->ExpireParticles(1.0f - x);
    return RenderWithTiming(lights, timing);
}

// Walks from the oldest particle and stops at the first that is neither too old nor flagged dead.
// A dead particle behind a living one therefore keeps its record until the head reaches it.
void CDynamicParticleAnimator::ExpireParticles(float threshold)
{
    // Only layouts that store the age and the flags can expire anything.
    if (!m_pool || m_pool->Layout() < 2 || m_liveCount == 0)
        return;
    const unsigned capacity = m_pool->ParticleCount();
    unsigned expired = 0;
    for (unsigned index = m_ringHead; expired < m_liveCount; index = index + 1 == capacity ? 0 : index + 1)
    {
        const std::uint8_t* record = m_pool->Record(index);
        float age;
        std::uint32_t flags;
        std::memcpy(&age, record + NParticleLayout::kAge, 4);
        std::memcpy(&flags, record + NParticleLayout::kFlags, 4);
        if (!(age >= threshold) && !(flags & SParticle::FLAG_DEAD))
            break;
        ++expired;
    }
    m_liveCount -= expired;
    // Freeing 5 records from head 98 in a ring of 100 moves the head to 3.
    m_ringHead = unsigned((std::uint64_t(m_ringHead) + expired) % capacity);
}

std::uint8_t* CDynamicParticleAnimator::AddParticle(const SParticleSpawn& spawn)
{
    // Written as a negated range so that a NaN age is refused as well.
    if (!(spawn.age >= 0.0f && spawn.age < 1.0f) || !m_pool || m_pool->Layout() < 2)
        return nullptr;
    const unsigned capacity = m_pool->ParticleCount();
    // In 64 bits: a ring of 65,538 records or more would wrap the product and take almost nothing.
    if (m_liveCount >= (std::uint64_t(m_fillLimit) * capacity) >> 16)
        return nullptr;
    ++m_liveCount;
    // The record after the youngest. Head and count are each within the capacity, so one
    // subtraction is enough to wrap: head 98 with 4 live in a ring of 100 gives 101, then 1.
    unsigned index = m_ringHead + m_liveCount - 1;
    if (index >= capacity)
        index -= capacity;
    std::uint8_t* record = m_pool->Record(index);
    const float zero = 0.0f;
    const std::uint32_t noFlags = 0;
    std::memcpy(record + NParticleLayout::kPosition, &spawn.position, 16);
    // Both positions start equal, so nothing of the record's former particle remains as a previous
    // position.
    std::memcpy(record + NParticleLayout::kPreviousPosition, &spawn.position, 16);
    std::memcpy(record + NParticleLayout::kVelocity, &spawn.velocity, 16);
    std::memcpy(record + NParticleLayout::kAge, &zero, 4);
    std::memcpy(record + NParticleLayout::kFlags, &noFlags, 4);
    return record;
}

// The position moves with the velocity from before damping and forces, so what a force adds to the
// velocity first shows in the next step.
void CDynamicParticleAnimator::StepBatch(SParticleBatch& batch)
{
    const float d = batch.timing.stepSeconds;
    float k = 1.0f - m_damping * d;
    // Strong damping must stop a particle, not turn it round: damping 60 at a step of 0.02 s would
    // give -0.2.
    if (k < 0.0f)
        k = 0.0f;
    for (unsigned i = 0; i < batch.count; ++i)
    {
        SParticle& p = batch.particles[i];
        p.age += d * m_reciprocalLifeTime;
        p.previousPosition = p.position;
        if (m_moveParticles)
            p.position = CVector(p.position.x + p.velocity.x * d, p.position.y + p.velocity.y * d,
                                 p.position.z + p.velocity.z * d, p.position.w + p.velocity.w * d);
        p.velocity.x *= k;
        p.velocity.y *= k;
        p.velocity.z *= k;
    }
    for (std::size_t f = 0; f < m_forces.size(); ++f)
        if (m_forces[f]->IsActive())
            m_forces[f]->Apply(batch);
    // Measured after the forces, which may have changed positions. The box travels in the batch
    // and is published only once no particles remain to be read.
    for (unsigned i = 0; i < batch.count; ++i)
        ExtendParticleBox(batch.boxMin, batch.boxMax, batch.particles[i].position);
    if (batch.remaining == 0)
        UpdateBounds(batch.boxMin, batch.boxMax);
}

void CDynamicParticleAnimator::ProcessBatch(SParticleBatch& batch)
{
    StepBatch(batch);
}

void CDynamicParticleAnimator::UpdateBounds(const CVector& boxMin, const CVector& boxMax)
{
    const CVector center((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f,
                         1.0f);
    const CVector half((boxMax.x - boxMin.x) * 0.5f, (boxMax.y - boxMin.y) * 0.5f, (boxMax.z - boxMin.z) * 0.5f,
                       (boxMax.w - boxMin.w) * 0.5f);
    m_worldBox.center = center;
    m_worldBox.extent = half;
    CMatrix4x4 inverse;
    if (m_parent)
        CMatrix4x3::AffineInverse(m_parent->FinalTrfm(), inverse);
    // The w of 1 lets the translation act on the center; the 0 below keeps it out of the extent,
    // which is a size.
    m_center = NParticleSystem::TimesMatrix(CVector(center.x, center.y, center.z, 1.0f), inverse);
    m_extent = NParticleSystem::TimesMatrix(CVector(half.x, half.y, half.z, 0.0f), inverse);
}
