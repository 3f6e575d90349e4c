#pragma once

#include "Particle.h"
#include "Visible3DObject.h"

#include <cstdint>
#include <vector>

class CBaseEmitter;
class CBaseForce;
class CResrcBaseParticlePool;
struct SParticleBatch;

// A particle system: a pool used as a ring of live particles, the emitters that feed it and the forces that act
// on it. Every world step emits, moves the particles in batches and bounds them; every draw weighs the frame
// between two steps, sorts when asked and hands the particles to the renderer's draw operations. It does not own
// its emitters and forces; they hold a pointer back to it and leave its lists when they go.
class CBaseParticleAnimator : public CVisible3DObject
{
public:
    enum EZSort : int
    {
        ZSORT_NONE = 1,
        ZSORT_BACK_TO_FRONT = 2,
        ZSORT_FRONT_TO_BACK = 3,
    };
    static constexpr std::uint32_t kFullFillLimit = 0xFFFF;

    // Gives the pool back and clears the animator of everything still attached.
    ~CBaseParticleAnimator() override;

    // Loads a pool that is not loaded yet, files or adjusts the box, and simulates once per world step.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The visible object, then "ZSort" for the two sorting modes.
    void Save(CXMLONode& element) const override;

    unsigned _Render(const SRenderModifier& modifier) const override;
    // Sorts when asked and calls the draw operations with the frame's timing.
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lodScale) const override;
    virtual int ZSort() const { return m_zSort; }
    virtual void ZSort(int mode) { m_zSort = mode; }
    virtual std::uint32_t FillLimit() const { return m_fillLimit; }
    // At most 0xFFFF, the whole ring less one record.
    virtual void FillLimit(std::uint32_t limit) { m_fillLimit = limit < kFullFillLimit ? limit : kFullFillLimit; }
    // The new stored record, or null when it is refused (age outside [0, 1), the ring full).
    virtual std::uint8_t* AddParticle(const SParticleSpawn& spawn) = 0;
    // The renderers draw here; the base draws nothing. Return the primitives drawn.
    virtual unsigned RenderParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing) const;
    virtual unsigned RenderSortedParticles(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing,
                                           const SParticleSortEntry* entries, unsigned count) const;
    virtual void ProcessBatch(SParticleBatch& batch) = 0;

    // INVALIDPARAM for one already in the list.
    void AttachEmitter(CBaseEmitter* emitter);
    // Removes the first equal entry, keeping the order; one not in the list changes nothing.
    void DetachEmitter(CBaseEmitter* emitter);
    void AttachForce(CBaseForce* force);
    void DetachForce(CBaseForce* force);
    const std::vector<CBaseEmitter*>& Emitters() const { return m_emitters; }
    const std::vector<CBaseForce*>& Forces() const { return m_forces; }

    // The ring's storage; the animator holds one reference to it.
    CResrcBaseParticlePool* Pool() const { return m_pool; }
    // Takes over the caller's reference and gives the old pool back; the ring starts empty.
    void SetPool(CResrcBaseParticlePool* pool);
    // The pool index of the oldest live particle and the number of live particles.
    std::uint32_t RingHead() const { return m_ringHead; }
    std::uint32_t LiveCount() const { return m_liveCount; }
    void _SetRing(std::uint32_t head, std::uint32_t liveCount)
    {
        m_ringHead = head;
        m_liveCount = liveCount;
    }

    // Emits, then moves every live particle once in batches of SParticleBatch::kSize.
    void Simulate();
    // The frame's weights between the last step and the next one.
    SParticleTiming TimeWeights() const;
    // The bounds of the positions of all the pool's records, all four components.
    void PoolBounds(CVector& boxMin, CVector& boxMax) const;
    // The object's own box from a box in its space, the world box left as it is.
    void LocalBoundsFromBox(const CVector& boxMin, const CVector& boxMax);

protected:
    // Flags as given; the default box and no collision mesh.
    CBaseParticleAnimator(const char* name, CTransformationNode* parent, std::uint32_t flags);
    // The visible object, the sorting mode and the fill limit; no pool, no particles, nothing attached.
    CBaseParticleAnimator(const CBaseParticleAnimator& source, CTransformationNode* parent, const char* name);
    // The visible object and "ZSort".
    CBaseParticleAnimator(CXMLINode& element, CTransformationNode* parent);

    // What _Render does after the timing: the draw, sorted or not.
    unsigned RenderWithTiming(const scratchvector<CBaseLight*>& lights, const SParticleTiming& timing) const;
    // Reads the next particles of the ring into the batch, split at the ring's end.
    void ReadBatch(SParticleBatch& batch, unsigned count) const;

    CResrcBaseParticlePool* m_pool = nullptr;
    std::uint32_t m_ringHead = 0;
    std::uint32_t m_liveCount = 0;
    std::uint32_t m_fillLimit = kFullFillLimit;
    int m_zSort = ZSORT_NONE;
    std::vector<CBaseForce*> m_forces;
    std::vector<CBaseEmitter*> m_emitters;
};
