#pragma once

#include "DirectionalEmitter.h"
#include "ParticleCallbacks.h"

class CResrcBaseParticlePool;

// Takes its start positions from the records of a pool, one after another or at random, and emits from them as
// the directional emitter does.
class CPoolEmitter : public CDirectionalEmitter
{
public:
    static constexpr const char* kTypeText = ".?AVCPoolEmitter@@";
    enum : std::uint32_t
    {
        PROC_IN_ORDER = 0x1,
        PROC_RANDOM = 0x2,
        PROC_CALLBACK = 0x4,
        PROC_STOP_AT_END = 0x10,
        PROC_DEFAULT = 0x21,
    };

    // The pool named by the record, which must exist (type 201).
    CPoolEmitter(const char* name, const NGantrova::SCreatePoolEmitter& record);
    // Shares the pool; the default pool state and no spawn callback.
    CPoolEmitter(const CPoolEmitter& source, CTransformationNode* parent, const char* name);
    // The "PoolState" child, then the pool it names.
    CPoolEmitter(CXMLINode& element, CTransformationNode* parent);
    // Gives the pool back.
    ~CPoolEmitter() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "PoolState" with what differs from the defaults.
    void Save(CXMLONode& element) const override;
    // Nothing while inactive, without a pool or stopped.
    void Emit(CBaseParticleAnimator* animator) override;

    virtual CResrcBaseParticlePool* Pool() const { return m_pool; }
    // Takes a reference of its own and gives the old pool back.
    virtual void Pool(CResrcBaseParticlePool* pool);
    virtual std::uint32_t ProcFlags() const { return m_procFlags; }
    virtual void ProcFlags(std::uint32_t flags) { m_procFlags = flags; }
    virtual std::uint32_t StepAdd() const { return m_stepAdd; }
    virtual void StepAdd(std::uint32_t increment) { m_stepAdd = increment; }
    virtual void PoolIndex(int index) { m_poolIndex = index; }
    virtual int PoolIndex() const { return m_poolIndex; }
    virtual NGantrova::CSpawnCallback* SpawnCallback() const { return m_spawnCallback; }
    virtual void SpawnCallback(NGantrova::CSpawnCallback* callback) { m_spawnCallback = callback; }
    // Back to the pool's start, for the in-order walk only.
    virtual void Restart();

    // The index of the next particle's record.
    int NextPoolIndex(unsigned count);
    std::uint32_t StepAccumulator() const { return m_step; }
    std::uint32_t Stopped() const { return m_stopped; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    CResrcBaseParticlePool* m_pool = nullptr;
    std::uint32_t m_procFlags = PROC_DEFAULT;
    std::uint32_t m_step = 0;          // 16.16
    std::uint32_t m_stepAdd = 0x10000; // 16.16
    int m_poolIndex = 0;
    std::uint32_t m_stopped = 0;
    NGantrova::CSpawnCallback* m_spawnCallback = nullptr;
};
