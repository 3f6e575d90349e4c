/*
 * Keeps particles in a pool used as a ring, steps them through time and draws them through hooks
 * for derived classes. Transform calls Simulate when the world's current time and world time
 * differ; Simulate lets the emitters run, then copies the live span out of the pool in batches,
 * has ProcessBatch work on each and writes it back. Drawing takes its weights between two steps
 * from TimeWeights, then goes straight to RenderParticles or, with a sort mode set, through a
 * depth sort to RenderSortedParticles. Both paths share m_ringHead and m_liveCount: the live
 * particles start at the head and wrap from the last slot to slot 0.
 */
#include "BaseParticleAnimator.h"

#include "BaseEmitter.h"
#include "BaseForce.h"
#include "ErrorId.h"
#include "GanSceneParser.h"
#include "ParticleBatch.h"
#include "ParticlePlugIn.h"
#include "Renderer3D.h"
#include "ResrcBaseParticlePool.h"
#include "ScratchPad.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
constexpr const char* kAnimatorSource = "BaseParticleAnimator.cpp";
constexpr const char* kBackToFront = "Back_to_front";
constexpr const char* kFrontToBack = "Front_to_back";

// The sort entries: from the scratch pad when they fit there, else from the heap, and given back on every way
// out, a throwing draw included.
class CSortRoom
{
public:
    CSortRoom(CScratchPad* pad, unsigned count) : m_pad(pad)
    {
        // The product is taken in 64 bits so that a large count cannot wrap. The limit is tested
        // before the cast to unsigned, so Round never sees a size that was cut short.
        const std::uint64_t bytes = std::uint64_t(count) * sizeof(SParticleSortEntry);
        if (pad && bytes <= 0x7FFFFFFFu && pad->Used() + CScratchPad::Round(unsigned(bytes)) <= pad->Capacity())
        {
            m_padBytes = unsigned(bytes);
            m_entries = static_cast<SParticleSortEntry*>(pad->Alloc(m_padBytes));
        }
        else
        {
            // A count of zero still gets one entry, so Entries() points at real storage here too.
            m_heap.reset(new SParticleSortEntry[count ? count : 1]);
            m_entries = m_heap.get();
        }
    }
    ~CSortRoom()
    {
        // An empty m_heap tells that the pad served the request. Free gets the byte count that
        // went to Alloc, so both must stay the same.
        if (m_pad && !m_heap)
            m_pad->Free(m_padBytes);
    }
    CSortRoom(const CSortRoom&) = delete;
    CSortRoom& operator=(const CSortRoom&) = delete;

    SParticleSortEntry* Entries() const { return m_entries; }

private:
    CScratchPad* m_pad;
    unsigned m_padBytes = 0;
    std::unique_ptr<SParticleSortEntry[]> m_heap;
    SParticleSortEntry* m_entries = nullptr;
};
} // namespace

CBaseParticleAnimator::CBaseParticleAnimator(const char* name, CTransformationNode* parent, std::uint32_t flags)
    : CVisible3DObject(name, parent, flags, CVector(0, 0, 0, 1), CVector(1, 1, 1, 0), nullptr)
{
}

// Copies the settings only. Pool, emitters and forces stay with the source, and a derived class
// has to give the copy a pool of its own.
CBaseParticleAnimator::CBaseParticleAnimator(const CBaseParticleAnimator& source, CTransformationNode* parent,
                                             const char* name)
    : CVisible3DObject(source, parent, name), m_fillLimit(source.m_fillLimit), m_zSort(source.m_zSort)
{
}

CBaseParticleAnimator::CBaseParticleAnimator(CXMLINode& element, CTransformationNode* parent)
    : CVisible3DObject(element, parent)
{
    // The buffer starts as an empty string, so an element without a known mode matches neither
    // name and m_zSort keeps its initial value.
    char mode[256] = "";
    element.ExactAttribute(mode, "ZSort");
    if (std::strcmp(mode, kBackToFront) == 0)
        m_zSort = ZSORT_BACK_TO_FRONT;
    else if (std::strcmp(mode, kFrontToBack) == 0)
        m_zSort = ZSORT_FRONT_TO_BACK;
}

CBaseParticleAnimator::~CBaseParticleAnimator()
{
    // Emitters and forces outlive their animator; they must not call it afterwards.
    for (CBaseEmitter* emitter : m_emitters)
        emitter->_ClearAnimator();
    for (CBaseForce* force : m_forces)
        force->_ClearAnimator();
    // The animator holds a reference to its pool and returns it here, unless the resource manager
    // is no longer there to take it.
    if (m_pool)
        if (CResrcManager* manager = NParticleSystem::EngineLinks().resrcManager)
            manager->Release(m_pool);
}

// Takes over the caller's reference to the pool, which is released on the next SetPool or in the
// destructor. Null is accepted and leaves the animator without a pool.
void CBaseParticleAnimator::SetPool(CResrcBaseParticlePool* pool)
{
    CResrcBaseParticlePool* old = m_pool;
    m_pool = pool;
    // Head and live count index the old pool, so they go back to zero: the new pool starts with no
    // live particles.
    m_ringHead = 0;
    m_liveCount = 0;
    if (old)
        NParticleSystem::ResrcManager().Release(old);
}

bool CBaseParticleAnimator::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEPARTICLEANIMATOR || CVisible3DObject::WhoAreYou(kind);
}

void CBaseParticleAnimator::Save(CXMLONode& element) const
{
    CVisible3DObject::Save(element);
    if (m_zSort == ZSORT_BACK_TO_FRONT)
        element.AddAttribute("ZSort", kBackToFront, "");
    else if (m_zSort == ZSORT_FRONT_TO_BACK)
        element.AddAttribute("ZSort", kFrontToBack, "");
}

void CBaseParticleAnimator::Transform()
{
    // This comes before Simulate, which reads and writes the pool further down.
    if (m_pool && m_pool->IsSuspended())
        m_pool->Ping();
    CWorldManager& world = NParticleSystem::WorldManager();
    // With dynamic bounds the box is the particles' own, written by the last step, and is only filed anew.
    if (m_flags & NGantrova::OBJECT_DYNAMIC_BOUNDS)
        _ReportMovedBox();
    else
        CBase3DObject::Transform();
    if (world._CurrentTime() != world.WorldTime())
        Simulate();
}

// Copies the next count particles into the batch, in two reads when the span runs past the end of
// the ring. With capacity 100, ringIndex 90 and count 32, slots 90 to 99 come first and slots 0 to
// 21 follow. The count must not exceed batch.remaining, or the unsigned subtraction below wraps.
void CBaseParticleAnimator::ReadBatch(SParticleBatch& batch, unsigned count) const
{
    const unsigned first = std::min(count, batch.capacity - batch.ringIndex);
    m_pool->Read(batch.particles, batch.ringIndex, first);
    if (count > first)
        m_pool->Read(batch.particles + first, 0, count - first);
    batch.count = count;
    batch.remaining -= count;
}

// Runs one step. Without a parent that has the dynamic flag, or without a pool, nothing happens
// and the emitters are not called either.
void CBaseParticleAnimator::Simulate()
{
    if (!m_parent || !(m_parent->_Flags() & FLAG_DYNAMIC) || !m_pool)
        return;
    // By index: an emitter may leave the list while it emits.
    for (std::size_t i = 0; i < m_emitters.size(); ++i)
        m_emitters[i]->Emit(this);

    SParticleBatch batch;
    batch.pool = m_pool;
    // Head and live count are read after the emitters have run, so whatever emission changes in
    // them already counts in this step.
    batch.ringIndex = m_ringHead;
    batch.capacity = m_pool->ParticleCount();
    batch.remaining = m_liveCount;
    // Simulation works on the full step, hence the fixed weights 0 and 1. The factor 0.001 turns
    // milliseconds into seconds, so a step of 40 gives 0.04.
    batch.timing = {0.0f, 1.0f, float(NParticleSystem::WorldManager().StepLength()) * 0.001f};
    // Leaving here protects the lines below: the box starts from particles[0], and the ring index
    // is taken modulo the capacity.
    if (batch.remaining == 0 || batch.capacity == 0)
        return;
    ReadBatch(batch, std::min(batch.remaining, SParticleBatch::kSize));
    // Starting from a real particle instead of zero keeps the origin from being drawn into the
    // box.
    batch.boxMin = batch.boxMax = batch.particles[0].position;
    while (batch.count != 0)
    {
        ProcessBatch(batch);
        // The write must split at the same place as the read, so ringIndex moves on only after
        // both parts are back in the pool.
        const unsigned first = std::min(batch.count, batch.capacity - batch.ringIndex);
        m_pool->Write(batch.particles, batch.ringIndex, first);
        if (batch.count > first)
            m_pool->Write(batch.particles + first, 0, batch.count - first);
        batch.ringIndex = (batch.ringIndex + batch.count) % batch.capacity;
        // A count of zero ends the loop once no particles are left to read.
        if (batch.remaining == 0)
            batch.count = 0;
        else
            ReadBatch(batch, std::min(batch.remaining, SParticleBatch::kSize));
    }
}

// Tells how far the world stands between two steps. With a step of 40 ms and 10 ms to go until the
// next one, t is 0.25 and the result is {0.75, 0.25, 0.04}.
SParticleTiming CBaseParticleAnimator::TimeWeights() const
{
    CWorldManager& world = NParticleSystem::WorldManager();
    const float s = float(world.StepLength()) * 0.001f;
    // The signed 64-bit difference turns negative when the next step time has already passed; the
    // clamp then makes it 0 instead of a huge unsigned value.
    const float ahead = float(std::int64_t(world._NextStepTime()) - std::int64_t(world.WorldTime()));
    float t = ahead * 0.001f / s;
    t = std::clamp(t, 0.0f, 1.0f);
    return {1.0f - t, t, s};
}

unsigned CBaseParticleAnimator::_Render(const SRenderModifier&) const
{
    return 0;
}

unsigned CBaseParticleAnimator::_Render(const scratchvector<CBaseLight*>& lights, CFloat) const
{
    return RenderWithTiming(lights, TimeWeights());
}

unsigned CBaseParticleAnimator::RenderWithTiming(const scratchvector<CBaseLight*>& lights,
                                                 const SParticleTiming& timing) const
{
    if (m_zSort != ZSORT_BACK_TO_FRONT && m_zSort != ZSORT_FRONT_TO_BACK)
        return RenderParticles(lights, timing);
    // The sorted hook is called even with nothing to draw, so overrides must accept null entries
    // and a count of 0.
    if (!m_pool || m_liveCount == 0)
        return RenderSortedParticles(lights, timing, nullptr, 0);
    CRenderer3D* renderer = NParticleSystem::EngineLinks().renderer3D;
    if (!renderer)
        NParticleSystem::Throw(NGantrova::NULL_POINTER_USAGE, kAnimatorSource, __LINE__, "No 3D renderer\n");
    const CMatrix4x4& view = *renderer->ViewMatrix();
    const unsigned capacity = m_pool->ParticleCount();
    CSortRoom room(NParticleSystem::EngineLinks().scratchPad, m_liveCount);
    SParticleSortEntry* entries = room.Entries();
    // Walks the ring from the head. The comparison wraps the index to 0 after the last slot
    // without a division.
    for (unsigned i = 0, index = m_ringHead; i < m_liveCount; ++i, index = index + 1 == capacity ? 0 : index + 1)
    {
        const std::uint8_t* record = m_pool->Record(index);
        float p[4];
        // The position is the first four floats of a record. The entry keeps only a pointer to the
        // record, so the pool must stay unchanged until the draw is done.
        std::memcpy(p, record, sizeof p);
        // This is the z of position times view for row vectors, so only the view's third column is
        // needed.
        entries[i] = {record, this,
                      p[0] * view.m[0][2] + p[1] * view.m[1][2] + p[2] * view.m[2][2] + p[3] * view.m[3][2]};
    }
    // With a left-handed view a larger z is farther away, so descending depth draws the far
    // particles first. std::sort is not stable: particles of equal depth may change places between
    // frames.
    if (m_zSort == ZSORT_BACK_TO_FRONT)
        std::sort(entries, entries + m_liveCount,
                  [](const SParticleSortEntry& a, const SParticleSortEntry& b) { return a.depth > b.depth; });
    else
        std::sort(entries, entries + m_liveCount,
                  [](const SParticleSortEntry& a, const SParticleSortEntry& b) { return a.depth < b.depth; });
    return RenderSortedParticles(lights, timing, entries, m_liveCount);
}

unsigned CBaseParticleAnimator::RenderParticles(const scratchvector<CBaseLight*>&, const SParticleTiming&) const
{
    return 0;
}

unsigned CBaseParticleAnimator::RenderSortedParticles(const scratchvector<CBaseLight*>&, const SParticleTiming&,
                                                      const SParticleSortEntry*, unsigned) const
{
    return 0;
}

// The list must hold an emitter once only: a second entry would make it emit twice a step, and
// DetachEmitter removes just one.
void CBaseParticleAnimator::AttachEmitter(CBaseEmitter* emitter)
{
    if (std::find(m_emitters.begin(), m_emitters.end(), emitter) != m_emitters.end())
        NParticleSystem::Throw(NGantrova::INVALIDPARAM, kAnimatorSource, __LINE__, "Emitter already attached\n");
    m_emitters.push_back(emitter);
}

// An emitter that is not in the list is ignored. Erasing moves the later ones down a place, which
// matters to the loop in Simulate.
void CBaseParticleAnimator::DetachEmitter(CBaseEmitter* emitter)
{
    const auto found = std::find(m_emitters.begin(), m_emitters.end(), emitter);
    if (found != m_emitters.end())
        m_emitters.erase(found);
}

void CBaseParticleAnimator::AttachForce(CBaseForce* force)
{
    if (std::find(m_forces.begin(), m_forces.end(), force) != m_forces.end())
        NParticleSystem::Throw(NGantrova::INVALIDPARAM, kAnimatorSource, __LINE__, "Force already attached\n");
    m_forces.push_back(force);
}

void CBaseParticleAnimator::DetachForce(CBaseForce* force)
{
    const auto found = std::find(m_forces.begin(), m_forces.end(), force);
    if (found != m_forces.end())
        m_forces.erase(found);
}

// Spans every slot of the pool, live or not, and gives a zero box when there is no pool or it has
// no slots.
void CBaseParticleAnimator::PoolBounds(CVector& boxMin, CVector& boxMax) const
{
    boxMin = boxMax = CVector(0, 0, 0, 0);
    if (!m_pool || m_pool->ParticleCount() == 0)
        return;
    float p[4];
    std::memcpy(p, m_pool->Record(0), sizeof p);
    boxMin = boxMax = CVector(p[0], p[1], p[2], p[3]);
    for (unsigned i = 1; i < m_pool->ParticleCount(); ++i)
    {
        std::memcpy(p, m_pool->Record(i), sizeof p);
        ExtendParticleBox(boxMin, boxMax, CVector(p[0], p[1], p[2], p[3]));
    }
}

// Turns corners into centre and half size: x from -2 to 6 becomes centre 2 and extent 4.
void CBaseParticleAnimator::LocalBoundsFromBox(const CVector& boxMin, const CVector& boxMax)
{
    m_center = CVector((boxMin.x + boxMax.x) * 0.5f, (boxMin.y + boxMax.y) * 0.5f, (boxMin.z + boxMax.z) * 0.5f, 1.0f);
    m_extent = CVector((boxMax.x - boxMin.x) * 0.5f, (boxMax.y - boxMin.y) * 0.5f, (boxMax.z - boxMin.z) * 0.5f,
                       (boxMax.w - boxMin.w) * 0.5f);
}
